#pragma once

#include "instruments/MidiInputDevices.h"
#include "instruments/WidgetMidiSource.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

/** A widget's own MIDI device, opened directly (apart from the application's device manager, so it
    works in the plug-in too): it keeps that device's held notes, pitch bend and mod wheel, and
    checks once a second whether the device went away or came back.

    Threads: the device's messages arrive on its MIDI thread (handleIncomingMidiMessage); setDevice,
    open, close, the timer and the destructor run on the message thread. Every value is an atomic;
    a note change stores the velocity and then bumps the counter with release order, and readers
    load the counter with acquire order before the velocities. */
class WidgetMidiInput final : public WidgetMidiSource,
                              public juce::MidiInputCallback,
                              public juce::Timer
{
public:
    /** How often the device is looked for, in milliseconds. */
    static constexpr int watchIntervalMs = 1000;

    explicit WidgetMidiInput (std::unique_ptr<MidiInputDevices> devices = MidiInputDevices::createSystemDevices());
    ~WidgetMidiInput() override;

    void setDevice (const juce::String& identifier, const juce::String& name) override;

    /** Opens the stored device: the input with the stored identifier or, failing that, the first
        with the stored name (a device plugged into another port comes back under a new
        identifier). False, changing nothing, when none is found or it does not open. */
    bool open();

    /** Releases the device and clears notes, bend and wheel; the counter moves. */
    void close();

    int getChangeCounter() const override;
    int getVelocity (int note) const override;
    int getPitchBend() const override;
    int getModWheel() const override;
    bool isOpen() const override;

    /** The identifier actually opened; empty while closed. Message thread. */
    juce::String getOpenIdentifier() const      { return openIdentifier; }

    /** The device's MIDI thread. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Every watchIntervalMs: closes a device that is no longer listed and (re)opens a closed
        one, unless no device is wanted. */
    void timerCallback() override;

private:
    void clearNotes() noexcept;

    std::unique_ptr<MidiInputDevices> devices;

    // Message thread only.
    std::unique_ptr<MidiInputPort> device;
    juce::String deviceIdentifier, deviceName, openIdentifier;

    std::atomic<bool> openFlag { false };
    std::array<std::atomic<juce::uint8>, 128> velocities {};
    std::atomic<int> changeCounter { 0 };
    std::atomic<int> pitchBend { 0 };   // -8192..8191
    std::atomic<int> modWheel { 0 };    // 0..127

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetMidiInput)
};
