#pragma once

#include "instruments/WidgetMidiSource.h"

#include <array>
#include <atomic>
#include <vector>

namespace tonefold::test
{
/** A scripted widget MIDI device. The test plays the MIDI thread through the writer calls, which
    may run on any thread: each value is stored before the counter moves (release), as a real
    device input must do. */
class FakeWidgetMidiSource final : public WidgetMidiSource
{
public:
    struct DeviceCall
    {
        juce::String identifier, name;
    };

    // Message thread, as the widget calls it.
    void setDevice (const juce::String& identifier, const juce::String& name) override
    {
        deviceCalls.push_back ({ identifier, name });
        close();

        if (identifier.isNotEmpty() && opensDevices)
            open.store (true);
    }

    int getChangeCounter() const override        { return counter.load (std::memory_order_acquire); }
    int getVelocity (int note) const override
    {
        return juce::isPositiveAndBelow (note, 128) ? velocities[(size_t) note].load (std::memory_order_relaxed) : 0;
    }
    int getPitchBend() const override            { return pitchBend.load (std::memory_order_relaxed); }
    int getModWheel() const override             { return modWheel.load (std::memory_order_relaxed); }
    bool isOpen() const override                 { return open.load(); }

    // The device's side; any thread.
    void noteOn (int note, int velocity)
    {
        velocities[(size_t) note].store (velocity, std::memory_order_relaxed);
        counter.fetch_add (1, std::memory_order_release);
    }

    void noteOff (int note)                      { noteOn (note, 0); }

    void press (std::initializer_list<int> notes)
    {
        for (auto n : notes)
            noteOn (n, 100);
    }

    void release (std::initializer_list<int> notes)
    {
        for (auto n : notes)
            noteOff (n);
    }

    void releaseAll()
    {
        for (auto& v : velocities)
            v.store (0, std::memory_order_relaxed);

        counter.fetch_add (1, std::memory_order_release);
    }

    void setWheels (int bend, int wheel)
    {
        pitchBend.store (bend, std::memory_order_relaxed);
        modWheel.store (wheel, std::memory_order_relaxed);
    }

    /** Closing clears notes, bend and wheel and moves the counter, as unplugging does. */
    void close()
    {
        open.store (false);
        setWheels (0, 0);
        releaseAll();
    }

    bool opensDevices = true;            // false: every open fails
    std::vector<DeviceCall> deviceCalls; // message thread only

private:
    std::array<std::atomic<int>, 128> velocities {};
    std::atomic<int> counter { 0 };
    std::atomic<int> pitchBend { 0 }, modWheel { 0 };
    std::atomic<bool> open { false };
};

/** Makes every widget built while it lives get a FakeWidgetMidiSource, and keeps a pointer to
    each (valid while its widget lives). Restores the previous maker afterwards. */
class ScopedFakeWidgetMidiSources final
{
public:
    ScopedFakeWidgetMidiSources()
    {
        previous = WidgetMidiSource::setMaker ([this]
        {
            auto source = std::make_unique<FakeWidgetMidiSource>();
            made.push_back (source.get());
            return source;
        });
    }

    ~ScopedFakeWidgetMidiSources()
    {
        WidgetMidiSource::setMaker (std::move (previous));
    }

    FakeWidgetMidiSource& last() const   { return *made.back(); }

    std::vector<FakeWidgetMidiSource*> made;

private:
    WidgetMidiSource::Maker previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedFakeWidgetMidiSources)
};
} // namespace tonefold::test
