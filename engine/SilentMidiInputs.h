#pragma once

#include "instruments/MidiInputDevices.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** Holds open the MIDI inputs the user silenced and queues what they send, so the block callback
    can show those notes without playing them.

    The framework's MIDI threads queue messages; the audio thread drains each block's share into
    a MIDI buffer without taking a lock (producers serialise among themselves on a spin lock that
    the audio thread never touches). Messages are dropped while draining is disarmed, that is
    outside the processor's prepare/release bracket, and when the queue is full. */
class SilentMidiInputs final : public juce::MidiInputCallback
{
public:
    /** Messages the queue holds between two blocks; system exclusive messages longer than
        maxMessageBytes are not queued (only channel messages matter for what is shown). */
    static constexpr int queueCapacity = 2048;
    static constexpr int maxMessageBytes = 32;

    /** devices: where inputs are listed and opened; the system's by default. */
    explicit SilentMidiInputs (std::unique_ptr<MidiInputDevices> devices = MidiInputDevices::createSystemDevices());
    ~SilentMidiInputs() override;

    /** Message thread. Closes open inputs that are not wanted and opens wanted ones that are not
        open; a device that fails to open is skipped silently. Returns whether the list changed. */
    bool reconcile (const juce::Array<juce::MidiDeviceInfo>& wanted);

    /** Message thread. Stops and releases every open input. */
    void closeAll();

    bool isOpen (const juce::String& identifier) const;
    int getNumOpenInputs() const noexcept           { return (int) openInputs.size(); }

    /** Framework MIDI threads. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Arms draining at a sample rate, with an empty queue. Only while no block is processed. */
    void prepare (double sampleRate);

    /** Disarms draining and empties the queue. Only while no block is processed. */
    void release();

    bool isArmed() const noexcept                   { return armed.load (std::memory_order_acquire); }

    /** Audio thread. Moves the messages that arrived since the previous block into buffer,
        spread over the block by arrival time. Give the buffer enough room in prepare
        (juce::MidiBuffer::ensureSize) so that adding to it does not allocate. */
    void drainInto (juce::MidiBuffer& buffer, int numSamples) noexcept;

private:
    struct QueuedMessage
    {
        double timeMs = 0.0;   // arrival, on juce::Time::getMillisecondCounterHiRes
        int numBytes = 0;
        juce::uint8 bytes[maxMessageBytes] {};
    };

    void clearQueue();

    std::unique_ptr<MidiInputDevices> devices;
    std::vector<std::unique_ptr<MidiInputPort>> openInputs;   // message thread only

    std::array<QueuedMessage, queueCapacity> queue;
    juce::AbstractFifo fifo { queueCapacity };
    juce::SpinLock producerLock;
    std::atomic<bool> armed { false };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<double> lastDrainMs { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SilentMidiInputs)
};
