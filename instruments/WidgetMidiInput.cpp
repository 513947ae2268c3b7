/*
 * Keeps a table of atomics in step with one MIDI port, for a widget that polls it without a lock.
 * setDevice stores which device is wanted and tries it once; the timer then repeats open until it
 * succeeds, so a missing device is a normal state. Messages write the atomics, the getters read
 * them, and close puts them back to zero once the port is gone.
 */
#include "instruments/WidgetMidiInput.h"

#include "platform/CrashSignals.h"

WidgetMidiInput::WidgetMidiInput (std::unique_ptr<MidiInputDevices> devicesToUse)
    : devices (std::move (devicesToUse))
{
    for (auto& v : velocities)
        v.store (0, std::memory_order_relaxed);

    startTimer (watchIntervalMs);
}

WidgetMidiInput::~WidgetMidiInput()
{
    stopTimer();
    close();
}

void WidgetMidiInput::setDevice (const juce::String& identifier, const juce::String& name)
{
    deviceIdentifier = identifier;
    deviceName = name;
    // Closed even when the same device is chosen again, so notes held on the old port do not
    // linger.
    close();

    if (deviceIdentifier.isNotEmpty())
        open();
}

bool WidgetMidiInput::open()
{
    const auto available = devices->getAvailableDevices();
    juce::String identifier;

    for (const auto& info : available)
    {
        if (info.identifier == deviceIdentifier)
        {
            identifier = info.identifier;
            break;
        }
    }

    if (identifier.isEmpty() && deviceName.isNotEmpty())
    {
        for (const auto& info : available)
        {
            if (info.name == deviceName)
            {
                identifier = info.identifier;
                break;
            }
        }
    }

    if (identifier.isEmpty())
        return false;

    auto opened = devices->openDevice (identifier, this);

    if (opened == nullptr)
        return false;

    if (device != nullptr)
        device->stop();

    device = std::move (opened);
    device->start();
    // After a match by name this differs from deviceIdentifier. timerCallback looks for this one,
    // as looking for the stored one would close a working port at every tick.
    openIdentifier = identifier;
    openFlag.store (true, std::memory_order_release);
    return true;
}

void WidgetMidiInput::close()
{
    // The port is released before the values are cleared: once it is gone no message of it is
    // still being handled, so nothing it sent can land after the clear.
    if (device != nullptr)
    {
        device->stop();
        device.reset();
    }

    openIdentifier.clear();
    openFlag.store (false, std::memory_order_release);
    pitchBend.store (0, std::memory_order_relaxed);
    modWheel.store (0, std::memory_order_relaxed);
    clearNotes();
}

void WidgetMidiInput::clearNotes() noexcept
{
    for (auto& v : velocities)
        v.store (0, std::memory_order_relaxed);

    // One bump covers all 128 stores. Atomic addition wraps at the int limit, so compare counts
    // for equality, not order.
    changeCounter.fetch_add (1, std::memory_order_release);
}

int WidgetMidiInput::getChangeCounter() const
{
    return changeCounter.load (std::memory_order_acquire);
}

int WidgetMidiInput::getVelocity (int note) const
{
    return juce::isPositiveAndBelow (note, 128) ? (int) velocities[(size_t) note].load (std::memory_order_relaxed) : 0;
}

// Bend and wheel messages leave the counter alone, so these two have to be polled on their own.
int WidgetMidiInput::getPitchBend() const   { return pitchBend.load (std::memory_order_relaxed); }
int WidgetMidiInput::getModWheel() const    { return modWheel.load (std::memory_order_relaxed); }
bool WidgetMidiInput::isOpen() const        { return openFlag.load (std::memory_order_acquire); }

// On the framework's MIDI input thread, which gets its alternate signal stack with the first message.
void WidgetMidiInput::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    platform::ensureAlternateSignalStack();

    const auto setVelocity = [this] (int note, int velocity)
    {
        // Data bytes of a well-formed message are 7-bit; anything else names no key.
        if (! juce::isPositiveAndBelow (note, 128))
            return;

        velocities[(size_t) note].store ((juce::uint8) juce::jlimit (0, 127, velocity), std::memory_order_relaxed);
        changeCounter.fetch_add (1, std::memory_order_release);
    };

    // A note-on with velocity 0 means note-off in MIDI: false keeps it out of this branch and true
    // lets isNoteOff take it, so note 60 with velocity 0 stores 0.
    if (message.isNoteOn (false))
    {
        setVelocity (message.getNoteNumber(), message.getVelocity());
    }
    else if (message.isNoteOff (true))
    {
        setVelocity (message.getNoteNumber(), 0);
    }
    else if (message.isPitchWheel())
    {
        // The raw value runs from 0 to 16383: 0 gives -8192, 8192 gives 0 and 16383 gives 8191.
        pitchBend.store (juce::jlimit (-8192, 8191, message.getPitchWheelValue() - 8192), std::memory_order_relaxed);
    }
    else if (message.isController())
    {
        const auto controller = message.getControllerNumber();

        if (controller == 1)
        {
            modWheel.store (juce::jlimit (0, 127, message.getControllerValue()), std::memory_order_relaxed);
        }
        else if (controller == 121)
        {
            // Reset All Controllers: held notes stay as they are.
            pitchBend.store (0, std::memory_order_relaxed);
            modWheel.store (0, std::memory_order_relaxed);
        }
        else if (controller == 123 || controller == 120)
        {
            clearNotes();
        }
    }
}

void WidgetMidiInput::timerCallback()
{
    if (deviceIdentifier.isEmpty())
        return;

    if (isOpen())
    {
        bool stillListed = false;

        for (const auto& info : devices->getAvailableDevices())
            stillListed = stillListed || info.identifier == openIdentifier;

        if (! stillListed)
            close();
    }

    // Asked again rather than as an else, so a device that moved to another port is found by name
    // in the same tick.
    if (! isOpen())
        open();
}
