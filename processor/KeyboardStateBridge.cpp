/*
 * Carries keyboard clicks from the message thread to the audio block and the resulting note state
 * back again. A click enters through the listener callbacks, waits in the FIFO as three raw bytes
 * and is added to a block by processNextMidiBuffer, which also updates audioView and publishes it.
 * The timer then turns differences between the published and the last applied words into calls on
 * the keyboard state. audioView belongs to the audio thread, applied and applying to the message
 * thread.
 */
#include "processor/KeyboardStateBridge.h"

KeyboardStateBridge::KeyboardStateBridge (juce::MidiKeyboardState& state)
    : keyboardState (state)
{
    // Matches applied, which also starts at zero, so a sync before the first block changes
    // nothing.
    for (auto& word : published)
        word.store (0, std::memory_order_relaxed);

    keyboardState.addListener (this);
    startTimer (syncIntervalMs);
}

KeyboardStateBridge::~KeyboardStateBridge()
{
    stopTimer();
    keyboardState.removeListener (this);
}

void KeyboardStateBridge::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    if (! applying)
        pushClick (juce::MidiMessage::noteOn (midiChannel, midiNoteNumber, velocity));
}

void KeyboardStateBridge::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    if (! applying)
        pushClick (juce::MidiMessage::noteOff (midiChannel, midiNoteNumber, velocity));
}

void KeyboardStateBridge::pushClick (const juce::MidiMessage& message)
{
    // A full queue drops the click; it can only fill while no audio runs.
    const auto scope = clickFifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
        return;

    // The single slot lies in one of the two blocks. The scope commits the write when it ends, so
    // the reader cannot see the slot before its bytes are filled in.
    auto& click = clicks[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    const auto* raw = message.getRawData();

    for (int i = 0; i < 3; ++i)
        click.bytes[i] = i < message.getRawDataSize() ? raw[i] : 0;
}

void KeyboardStateBridge::follow (const juce::uint8* data, int size) noexcept
{
    // Read from the raw bytes: a message object of a long SysEx would allocate.
    if (size < 2 || data[0] < 0x80 || data[0] >= 0xf0)
        return;

    const auto type = data[0] & 0xf0;
    // The low nibble is the channel counted from zero: 0x92 is a note-on for channel 3 and gives
    // bit 2, value 4.
    const auto bit = static_cast<juce::uint16> (1u << (data[0] & 0x0f));
    const auto note = (int) data[1];
    const auto velocity = size > 2 ? (int) data[2] : 0;

    // A note-on with velocity 0 falls through to the next branch, as MIDI treats it as a note-off.
    if (type == 0x90 && velocity > 0)
    {
        if (note < 128)
            audioView[(size_t) note] = static_cast<juce::uint16> (audioView[(size_t) note] | bit);
    }
    else if (type == 0x80 || type == 0x90)
    {
        if (note < 128)
            audioView[(size_t) note] = static_cast<juce::uint16> (audioView[(size_t) note] & ~bit);
    }
    else if (type == 0xb0 && note == 123)
    {
        // Controller 123 is All Notes Off: it clears this channel's bit in every note and keeps
        // the other channels' bits.
        for (auto& word : audioView)
            word = static_cast<juce::uint16> (word & ~bit);
    }
}

void KeyboardStateBridge::processNextMidiBuffer (juce::MidiBuffer& buffer, int startSample, int numSamples, bool injectClicks)
{
    for (const auto metadata : buffer)
        follow (metadata.data, metadata.numBytes);

    // Otherwise the clicks stay queued for a later call.
    if (injectClicks && numSamples > 0)
    {
        // The ready clicks may wrap round the ring: five clicks from index 254 come as slots 254
        // to 255 and then 0 to 2.
        const auto scope = clickFifo.read (clickFifo.getNumReady());

        auto inject = [&] (int start, int count)
        {
            for (int i = start; i < start + count; ++i)
            {
                const auto& click = clicks[(size_t) i];
                const auto size = juce::MidiMessage::getMessageLengthFromFirstByte (click.bytes[0]);
                buffer.addEvent (click.bytes, size, startSample);
                follow (click.bytes, size);
            }
        };

        inject (scope.startIndex1, scope.blockSize1);
        inject (scope.startIndex2, scope.blockSize2);
    }

    publish();
}

void KeyboardStateBridge::publish() noexcept
{
    // Words are stored one by one, so a sync may see a mixture of two blocks; a later sync picks
    // up the rest.
    for (size_t n = 0; n < audioView.size(); ++n)
        published[n].store (audioView[n], std::memory_order_relaxed);
}

bool KeyboardStateBridge::isNoteShown (int note) const noexcept
{
    return note >= 0 && note < 128 && audioView[(size_t) note] != 0;
}

void KeyboardStateBridge::syncKeyboardState()
{
    const juce::ScopedValueSetter<bool> applyingScope (applying, true);

    for (int note = 0; note < 128; ++note)
    {
        const auto now = published[(size_t) note].load (std::memory_order_relaxed);
        const auto before = applied[(size_t) note];

        if (now == before)
            continue;

        // Only changes are applied, so a click that the audio thread has not seen yet is not undone.
        for (int channel = 1; channel <= 16; ++channel)
        {
            const auto bit = static_cast<juce::uint16> (1u << (channel - 1));

            if ((now & bit) != 0 && (before & bit) == 0)
                keyboardState.noteOn (channel, note, 1.0f);
            else if ((now & bit) == 0 && (before & bit) != 0)
                keyboardState.noteOff (channel, note, 0.0f);
        }

        // Stores the value compared above, not a fresh load, so a change published meanwhile still
        // differs at the next sync.
        applied[(size_t) note] = now;
    }
}

void KeyboardStateBridge::timerCallback()
{
    syncKeyboardState();
}
