/*
 * Carries MIDI from the audio thread to a hardware port through a small queue, and keeps the
 * chosen port open as devices come and go. enqueue appends under a spin lock, drain copies the
 * queue out and hands it to the port, and timerCallback compares the device list with the wanted
 * port and closes or reopens it. Locks nest in one order: choiceLock, then lock, then the queue's
 * spin lock. Taking them in another order could deadlock.
 */
#include "instruments/HardwareMidiOut.h"

#include <thread>

namespace
{
juce::StringArray identifiersOf (const juce::Array<juce::MidiDeviceInfo>& list)
{
    juce::StringArray ids;

    for (const auto& d : list)
        ids.add (d.identifier);

    return ids;
}

// The framework's MIDI buffer stores each event as its sample position (4 bytes), its size (2
// bytes) and its data.
constexpr int bytesPerEvent (int dataSize) noexcept { return 6 + dataSize; }
} // namespace

HardwareMidiOut::HardwareMidiOut (std::unique_ptr<MidiOutputDevices> devicesToUse)
    : devices (std::move (devicesToUse))
{
    // The starting list is the baseline, so the first watch tick reports a change only if
    // something really changed.
    knownDevices = identifiersOf (devices->getAvailableDevices());
    startTimer (1000);
}

HardwareMidiOut::~HardwareMidiOut()
{
    // Both timers call into the port, so they stop before it is closed.
    stopTimer();
    drainer.stopTimer();
    closeDevice();
}

void HardwareMidiOut::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    lockQueue();
    queue.ensureSize ((size_t) queueCapacityBytes);
    unlockQueue();

    drainBuffer.ensureSize ((size_t) queueCapacityBytes);

    if (! drainer.isTimerRunning())
        drainer.startTimer (4);
}

void HardwareMidiOut::release()
{
    drainer.stopTimer();

    {
        const juce::ScopedLock sl (lock);

        if (port != nullptr)
            sendAllNotesOff();
    }

    // What is still queued is dropped; otherwise old notes would sound after the all-notes-off
    // once the drainer runs again. The port itself stays open.
    lockQueue();
    queue.clear();
    queuedCount = 0;
    queuedBytes = 0;
    unlockQueue();
}

void HardwareMidiOut::openDevice (const juce::String& identifier, const juce::String& name)
{
    const juce::ScopedLock choice (choiceLock);
    wantedIdentifier = identifier;

    // An identifier without a name keeps the earlier name as a fallback; both empty clears the
    // choice.
    if (name.isNotEmpty() || identifier.isEmpty())
        wantedName = name;

    closeDevice();

    if (wantedIdentifier.isEmpty() && wantedName.isEmpty())
        return;

    const auto available = devices->getAvailableDevices();
    const juce::MidiDeviceInfo* resolved = nullptr;

    for (const auto& d : available)
        if (d.identifier == wantedIdentifier)
            resolved = &d;

    // The identifier is not listed, so the first device with the wanted name is taken.
    if (resolved == nullptr)
        for (const auto& d : available)
            if (resolved == nullptr && d.name == wantedName)
                resolved = &d;

    if (resolved == nullptr)
        return; // the device watch opens it once it is listed

    // Storing the new identifier lets the next lookup match directly instead of by name.
    if (resolved->identifier != wantedIdentifier)
    {
        wantedIdentifier = resolved->identifier;

        if (onDeviceIdChanged != nullptr)
            onDeviceIdChanged (wantedIdentifier);
    }

    auto newPort = devices->openDevice (resolved->identifier);

    if (newPort == nullptr)
        return;

    {
        const juce::ScopedLock sl (lock);
        port = std::move (newPort);
        port->startBackgroundThread();
        openIdentifier = resolved->identifier;
        open = true;

        // With only an identifier given, the port's own name is remembered, so the port can still
        // be found if its identifier changes.
        if (wantedName.isEmpty())
            wantedName = port->getName();
    }

    if (! isTimerRunning())
        startTimer (1000);
}

void HardwareMidiOut::closeDevice()
{
    const juce::ScopedLock sl (lock);

    if (port == nullptr)
        return;

    // Pedal up and all notes off first, so nothing hangs on the hardware.
    sendAllNotesOff();
    port->stopBackgroundThread();
    port.reset();
    openIdentifier.clear();
    open = false;
}

// The caller holds lock and has checked that port is not null. Two messages on each of 16 channels
// go out at once, bypassing the queue.
void HardwareMidiOut::sendAllNotesOff()
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        port->sendMessageNow (juce::MidiMessage::controllerEvent (channel, 64, 0));
        port->sendMessageNow (juce::MidiMessage::controllerEvent (channel, 123, 0));
    }
}

juce::String HardwareMidiOut::getDeviceName() const
{
    const juce::ScopedLock sl (lock);
    return port != nullptr ? port->getName() : juce::String();
}

void HardwareMidiOut::lockQueue() noexcept
{
    auto tryLock = [this]
    {
        // A failed exchange overwrites expected, so it starts at 0 on each attempt. The acquire
        // pairs with the release store in unlockQueue.
        auto expected = 0;
        return queueLock.compare_exchange_strong (expected, 1, std::memory_order_acquire);
    };

    // The lock is held briefly, so a short spin usually gets it; after 21 failed attempts the
    // thread yields between tries.
    for (int attempt = 0; attempt < 21; ++attempt)
        if (tryLock())
            return;

    while (! tryLock())
        std::this_thread::yield();
}

void HardwareMidiOut::enqueue (const juce::uint8* data, int numBytes) noexcept
{
    if (! open.load (std::memory_order_relaxed) || data == nullptr || numBytes <= 0)
        return;

    lockQueue();

    // Only what fits the reserved room goes in, so adding never allocates.
    if (queuedCount < maxQueuedMessages && queuedBytes + bytesPerEvent (numBytes) <= queueCapacityBytes)
    {
        // A three-byte message counts 6 + 3 = 9 bytes, so 512 of them take 4608 of the 8192.
        queue.addEvent (data, numBytes, 0);
        ++queuedCount;
        queuedBytes += bytesPerEvent (numBytes);
    }

    unlockQueue();
}

void HardwareMidiOut::drain()
{
    // While a port is being opened or closed this tick is skipped; the queue keeps its messages
    // for a later one.
    const juce::ScopedTryLock sl (lock);

    if (! sl.isLocked() || port == nullptr)
        return;

    lockQueue();

    if (queuedCount == 0)
    {
        unlockQueue();
        return;
    }

    // Copying out lets the spin lock go before the port is called, so enqueue waits for the copy
    // at most, not for the send.
    drainBuffer.clear();
    drainBuffer.addEvents (queue, 0, -1, 0);
    queue.clear();
    queuedCount = 0;
    queuedBytes = 0;
    unlockQueue();

    // Every message sits at position 0, so all of them leave 1 ms from now, in queue order.
    port->sendBlockOfMessages (drainBuffer, juce::Time::getMillisecondCounterHiRes() + 1.0, sampleRate.load());
}

void HardwareMidiOut::timerCallback()
{
    auto lost = false, reopened = false, listChanged = false;

    {
        // The lock is re-entrant, so openDevice can take it again below.
        const juce::ScopedLock choice (choiceLock);
        const auto available = devices->getAvailableDevices();
        const auto ids = identifiersOf (available);

        juce::String currentIdentifier;

        {
            const juce::ScopedLock sl (lock);
            currentIdentifier = openIdentifier;
        }

        if (isOpen() && ! ids.contains (currentIdentifier))
        {
            closeDevice();
            lost = true;
        }

        // A port lost in this same tick can reopen at once under its name; then both callbacks
        // run, the loss first.
        if (! isOpen())
        {
            auto listed = wantedIdentifier.isNotEmpty() && ids.contains (wantedIdentifier);

            for (const auto& d : available)
                listed = listed || (wantedName.isNotEmpty() && d.name == wantedName);

            if (listed)
            {
                openDevice (wantedIdentifier, wantedName);
                reopened = isOpen();
            }
        }

        if (ids != knownDevices)
        {
            knownDevices = ids;
            listChanged = true;
        }
    }

    // The callbacks run without the lock, so whatever they do cannot wait on a prepare.
    if (lost && onDeviceLost != nullptr)
        onDeviceLost();

    if (reopened && onDeviceReopened != nullptr)
        onDeviceReopened();

    if (listChanged && onDevicesChanged != nullptr)
        onDevicesChanged();
}
