/*
 * Carries messages from a changing set of open MIDI ports to the audio block. reconcile and
 * closeAll decide which ports are open; each delivers to handleIncomingMidiMessage, which stamps a
 * message in milliseconds and copies it into a fixed slot, and drainInto turns the stamps into
 * sample positions. The armed flag gates both ends: prepare sets it last, once queue, rate and
 * start time are ready, and release clears it first.
 */
#include "engine/SilentMidiInputs.h"

#include "platform/CrashSignals.h"

SilentMidiInputs::SilentMidiInputs (std::unique_ptr<MidiInputDevices> devicesToUse)
    : devices (std::move (devicesToUse))
{
}

SilentMidiInputs::~SilentMidiInputs()
{
    // The ports call back into this object, and openInputs, declared before the queue, would
    // otherwise be destroyed after it.
    closeAll();
}

bool SilentMidiInputs::reconcile (const juce::Array<juce::MidiDeviceInfo>& wanted)
{
    bool changed = false;

    const auto isWanted = [&wanted] (const juce::String& identifier)
    {
        for (const auto& info : wanted)
            if (info.identifier == identifier)
                return true;

        return false;
    };

    // Runs backwards so that erasing an entry shifts only those already visited.
    for (auto i = (int) openInputs.size(); --i >= 0;)
    {
        if (isWanted (openInputs[(size_t) i]->getIdentifier()))
            continue;

        openInputs[(size_t) i]->stop();
        openInputs.erase (openInputs.begin() + i);
        changed = true;
    }

    for (const auto& info : wanted)
    {
        // isOpen also catches an identifier listed twice, once its first occurrence has been
        // opened.
        if (info.identifier.isEmpty() || isOpen (info.identifier))
            continue;

        if (auto input = devices->openDevice (info.identifier, this))
        {
            input->start();
            openInputs.push_back (std::move (input));
            changed = true;
        }
    }

    return changed;
}

void SilentMidiInputs::closeAll()
{
    for (auto& input : openInputs)
        input->stop();

    openInputs.clear();
}

bool SilentMidiInputs::isOpen (const juce::String& identifier) const
{
    for (const auto& input : openInputs)
        if (input->getIdentifier() == identifier)
            return true;

    return false;
}

// On the framework's MIDI input thread, which gets its alternate signal stack with the first message.
void SilentMidiInputs::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    platform::ensureAlternateSignalStack();

    if (! armed.load (std::memory_order_acquire))
        return;

    const auto size = message.getRawDataSize();

    if (size <= 0 || size > maxMessageBytes)
        return;

    // Inputs may deliver on several threads; they take turns here, the audio thread never does.
    const juce::SpinLock::ScopedLockType lock (producerLock);
    // The slot becomes readable when scope is destroyed: after it is filled and, as scope is
    // declared after lock, before the lock is released.
    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
        return;   // full: the audio thread has not drained for a long while

    auto& slot = queue[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    const auto stamp = message.getTimeStamp();
    // Stamps are in seconds, so 12.5 becomes 12500 ms; a message without one counts as arriving
    // now.
    slot.timeMs = stamp > 0.0 ? stamp * 1000.0 : juce::Time::getMillisecondCounterHiRes();
    slot.numBytes = size;
    std::copy (message.getRawData(), message.getRawData() + size, slot.bytes);
}

void SilentMidiInputs::prepare (double newSampleRate)
{
    clearQueue();
    sampleRate.store (newSampleRate > 0.0 ? newSampleRate : 44100.0, std::memory_order_relaxed);
    // The first drain measures its span from here; from zero, the huge span would squeeze the
    // first messages onto the block's end.
    lastDrainMs.store (juce::Time::getMillisecondCounterHiRes(), std::memory_order_relaxed);
    armed.store (true, std::memory_order_release);
}

void SilentMidiInputs::release()
{
    armed.store (false, std::memory_order_release);
    clearQueue();
    sampleRate.store (44100.0, std::memory_order_relaxed);
}

void SilentMidiInputs::clearQueue()
{
    const juce::SpinLock::ScopedLockType lock (producerLock);
    fifo.reset();
}

void SilentMidiInputs::drainInto (juce::MidiBuffer& buffer, int numSamples) noexcept
{
    if (! armed.load (std::memory_order_acquire) || numSamples <= 0)
        return;

    const auto nowMs = juce::Time::getMillisecondCounterHiRes();
    // Exchanged even when nothing is queued, so the next span starts at this block.
    const auto previousMs = lastDrainMs.exchange (nowMs, std::memory_order_relaxed);
    const auto rate = sampleRate.load (std::memory_order_relaxed);
    const auto ready = fifo.getNumReady();

    if (ready == 0)
        return;

    // The messages arrived during the time since the previous block; that span is laid onto
    // this block, squeezed when it was longer than the block (a late or first callback).
    const auto spanMs = juce::jmax (nowMs - previousMs, 1.0e-3);
    const auto spanSamples = juce::jmax (1.0, spanMs * 0.001 * rate);
    // For 480 samples at 48000 Hz: a 20 ms span is 960 samples, so scale is 0.5 and a message 15
    // ms in lands on 360. A 5 ms span is 240 samples, so shift is 240 and a message 1 ms in lands
    // on 288.
    const auto scale = spanSamples > numSamples ? numSamples / spanSamples : 1.0;
    const auto shift = spanSamples > numSamples ? 0.0 : numSamples - spanSamples;

    const auto scope = fifo.read (ready);

    const auto addRange = [&] (int start, int count)
    {
        for (int i = start; i < start + count; ++i)
        {
            const auto& message = queue[(size_t) i];
            const auto sinceStart = (message.timeMs - previousMs) * 0.001 * rate;
            const auto position = (int) std::floor (shift + sinceStart * scale);
            // Clamped because a stamp can lie just before previousMs or, for a message queued
            // during this call, just after nowMs.
            buffer.addEvent (message.bytes, message.numBytes, juce::jlimit (0, numSamples - 1, position));
        }
    };

    addRange (scope.startIndex1, scope.blockSize1);
    addRange (scope.startIndex2, scope.blockSize2);
}
