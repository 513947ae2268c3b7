#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** What a canvas widget reads of its own MIDI input device: the held notes with their
    velocities, the pitch bend, the mod wheel and a counter that moves whenever the held notes
    change or are cleared.

    Threads: setDevice runs on the message thread. An implementation writes the values from its
    MIDI thread into atomics, each value before it bumps the counter (a release increment); a
    reader on the message thread calls getChangeCounter first (an acquire load) and then reads the
    velocities, so it sees at least every change the counter covers. A change that lands while the
    reader is reading moves the counter again and is picked up at the next poll. */
class WidgetMidiSource
{
public:
    virtual ~WidgetMidiSource() = default;

    /** Stores both (an empty identifier means no own device), closes the open device, which
        clears notes, bend and wheel and bumps the counter, and opens the device with that
        identifier (or, failing that, the first with that name) when the identifier is not
        empty. A device that cannot be opened stays closed without a report. */
    virtual void setDevice (const juce::String& identifier, const juce::String& name) = 0;

    /** Acquire load; read it before the velocities. Wraps around. */
    virtual int getChangeCounter() const = 0;

    /** 0 when the note (0..127) is not held, else its note-on velocity 1..127; 0 for any other
        note number. */
    virtual int getVelocity (int note) const = 0;

    /** The 14-bit pitch-bend value minus 8192: -8192..8191, 0 at rest. */
    virtual int getPitchBend() const = 0;

    /** The last value of controller 1, 0..127. */
    virtual int getModWheel() const = 0;

    /** A device is open at the moment. */
    virtual bool isOpen() const = 0;

    using Maker = std::function<std::unique_ptr<WidgetMidiSource>()>;

    /** A new source from the process-wide maker. The default maker (also when an installed maker
        gives nothing) makes a WidgetMidiInput on the system's MIDI inputs. Message thread. */
    static std::unique_ptr<WidgetMidiSource> create();

    /** Replaces the process-wide maker and returns the previous one; an empty maker restores the
        default. Widgets made earlier keep their sources. */
    static Maker setMaker (Maker maker);
};
