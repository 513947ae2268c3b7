// The block callback: merges the block's MIDI, keeps the held-note state, plays the active sound
// source. Runs on the audio thread: no allocation, no blocking lock, no I/O.

#include "processor/TonefoldProcessor.h"

#include "platform/CrashSignals.h"

#include <cstring>

namespace
{
/** A MIDI event read from its raw bytes, without building a juce::MidiMessage. */
struct MidiEvent
{
    explicit MidiEvent (const juce::MidiMessageMetadata& metadata) noexcept
        : data (metadata.data), size (metadata.numBytes)
    {
    }

    int type() const noexcept { return size > 0 ? (data[0] & 0xf0) : 0; }
    int channel() const noexcept { return size > 0 && data[0] < 0xf0 ? (data[0] & 0x0f) + 1 : 0; }
    int data1() const noexcept { return size > 1 ? data[1] : -1; }
    int data2() const noexcept { return size > 2 ? data[2] : 0; }

    bool isNoteOn() const noexcept { return type() == 0x90 && size > 2 && data[2] > 0; }
    bool isNoteOff() const noexcept { return type() == 0x80 || (type() == 0x90 && size > 2 && data[2] == 0); }
    bool isController (int number) const noexcept { return type() == 0xb0 && data1() == number; }
    bool isPitchBend() const noexcept { return type() == 0xe0 && size > 2; }

    /** The note number of a note message, or -1 when it cannot index a 128-entry table. */
    int note() const noexcept
    {
        const auto n = data1();
        return n >= 0 && n < 128 ? n : -1;
    }

    const juce::uint8* data;
    int size;
};

void setBit (std::array<juce::uint64, 2>& mask, int note, bool on) noexcept
{
    const auto bit = juce::uint64 { 1 } << (note & 63);
    auto& word = mask[(size_t) (note >> 6)];
    word = on ? (word | bit) : (word & ~bit);
}
} // namespace

void TonefoldProcessor::readBlockSettings() noexcept
{
    blockSettings.sustainEnabled = sustainEnabled.load (std::memory_order_relaxed);
    blockSettings.analysisSource = analysisSource.load (std::memory_order_relaxed);
    blockSettings.passInputToOutput = passInputToOutput.load (std::memory_order_relaxed);
    blockSettings.captureSyncMs = captureSyncMs.load (std::memory_order_relaxed);
    blockSettings.playerSyncMetronomeTempo = playerSyncMetronomeTempo.load (std::memory_order_relaxed);
    blockSettings.playerSendToPluginOut = playerSendToPluginOut.load (std::memory_order_relaxed);
    blockSettings.playerInMidiTakes = playerInMidiTakes.load (std::memory_order_relaxed);
}

void TonefoldProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    // A stack overflow on the application's device thread still leaves a crash record. The
    // thread says who it is so that it can be given real-time priority (a host's own threads are
    // the host's business).
    if (wrapperType == wrapperType_Standalone)
    {
        platform::useCallbackSignalStack();
        audioThreadPriority.noteCallingThread();
    }

    audioCallbackCount.fetch_add (1, std::memory_order_relaxed);
    readBlockSettings();

    const auto numSamples = buffer.getNumSamples();
    const auto n = juce::jmin (numSamples, preparedBlockSize, inputCopy.getNumSamples());
    const auto inputs = getTotalNumInputChannels();
    const auto outputs = getTotalNumOutputChannels();

    // Input copy, taken before the buffer is overwritten by the instrument.
    if (inputs > 0 && n > 0)
    {
        if (buffer.hasBeenCleared())
            inputCopy.clear();
        else
            for (int c = 0; c < juce::jmin (2, inputs, buffer.getNumChannels()); ++c)
                inputCopy.copyFrom (c, 0, buffer, c, 0, n);
    }

    // Panic. Its messages go in front of the block's own, so that a note started in this very
    // block is not silenced by the all-notes-off that follows the releases.
    if (releaseAllNotesRequest.exchange (false))
    {
        panicMidi.clear();
        int released = 0;

        for (int k = 0; k < 128; ++k)
        {
            if (! (noteDown[(size_t) k] || sustained[(size_t) k] || keyboardEcho[(size_t) k]))
                continue;

            for (int channel = 1; channel <= 16; ++channel)
                panicMidi.addEvent (juce::MidiMessage::noteOff (channel, k, (juce::uint8) 0), 0);

            ++released;
        }

        for (int channel = 1; channel <= 16; ++channel)
        {
            panicMidi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0);
            panicMidi.addEvent (juce::MidiMessage::controllerEvent (channel, 123, 0), 0);
        }

        // Copied back rather than swapped, so each buffer keeps the room reserved for it.
        panicMidi.addEvents (midi, 0, -1, 0);
        midi.clear();
        midi.addEvents (panicMidi, 0, -1, 0);

        sustainDown = false;
        noteDown.fill (false);
        sustained.fill (false);
        keyboardEcho.fill (false);
        pitchBend.store (0, std::memory_order_relaxed);
        modWheel.store (0, std::memory_order_relaxed);
        releasedNoteCount.fetch_add (released);
    }

    // Silenced inputs: their messages are seen (masks, keyboard, widgets) but never played.
    displayOnlyMidi.clear();

    if (numSamples > 0)
        silentInputs.drainInto (displayOnlyMidi, numSamples);

    if (! displayOnlyMidi.isEmpty())
        midi.addEvents (displayOnlyMidi, 0, -1, 0);

    // What arrived from the device or host (before the on-screen keyboard's events).
    for (const auto metadata : midi)
    {
        const MidiEvent event (metadata);
        const auto note = event.note();

        if (event.isNoteOn() && note >= 0)
        {
            noteVelocity[(size_t) note].store ((juce::uint8) event.data2(), std::memory_order_relaxed);
            noteOnCount.fetch_add (1, std::memory_order_relaxed);
        }

        if (event.isController (64))
        {
            const auto bit = (juce::uint16) (1u << juce::jlimit (0, 15, event.channel() - 1));
            inputSustainChannels = (juce::uint16) (event.data2() >= 64 ? (inputSustainChannels | bit)
                                                                        : (inputSustainChannels & ~bit));
        }

        if (note >= 0 && (event.isNoteOn() || event.isNoteOff()))
            setBit (inputNoteMask, note, event.isNoteOn());
    }

    // In the plug-in, the host's MIDI goes back out without the file's events unless asked.
    const auto keepHostMidi = ! blockSettings.playerSendToPluginOut && ! isStandalone();

    if (keepHostMidi)
    {
        hostMidiCopy.clear();
        hostMidiCopy.addEvents (midi, 0, -1, 0);
    }

    // MIDI file player: its events join the block like live playing; its display-only copies
    // join those of the silenced inputs.
    playerMidi.clear();
    player.process (playerMidi, displayOnlyMidi, numSamples);

    if (! playerMidi.isEmpty())
        mergePlayerMidi (midi);

    // On-screen keyboard: its clicks join the block and its view follows every note.
    keyboardBridge.processNextMidiBuffer (midi, 0, numSamples, true);

    releasePlayerNotesOnUserPlay (midi);

    if (midiRecorder.isRecording())
        recordMidiTake (midi, numSamples);

    // Velocities of everything that plays now, the keyboard's clicks included.
    for (const auto metadata : midi)
    {
        const MidiEvent event (metadata);
        const auto note = event.note();

        if (event.isNoteOn() && note >= 0)
            noteVelocity[(size_t) note].store ((juce::uint8) event.data2(), std::memory_order_relaxed);
    }

    updateNoteState (midi);
    echoSustainedNotesOnKeyboard (numSamples);
    publishMasks();

    buffer.clear();
    renderSoundSource (buffer, instrumentMidiOf (midi), numSamples);

    if (inputs > 0 && n > 0 && blockSettings.passInputToOutput)
        for (int c = 0; c < outputs && c < buffer.getNumChannels(); ++c)
            buffer.addFrom (c, 0, inputCopy, juce::jmin (c, inputs - 1, 1), 0, n);

    // Metronome: it follows the playing file when asked to, otherwise the host or its own tempo.
    const auto position = blockSettings.playerSyncMetronomeTempo ? player.getPositionInfo() : PlayerPositionInfo {};
    buildSourceMixAndFeedTaps (buffer, n, inputs, outputs, position);

    // In a block where the file played, the plug-in's MIDI output is the host's own MIDI.
    if (keepHostMidi && ! playerMidi.isEmpty())
    {
        // Copied rather than swapped, so each buffer keeps the room reserved for it.
        midi.clear();
        midi.addEvents (hostMidiCopy, 0, -1, 0);
    }
}

void TonefoldProcessor::mergePlayerMidi (juce::MidiBuffer& midi)
{
    // The releases the file opens its block with (a pause, a stop, an eject) go in front of the
    // block's own events, so a key struck as the file lets go keeps sounding. The rest of the
    // file's events follow at their positions, in the file's order.
    auto firstOther = playerMidi.cbegin();

    for (; firstOther != playerMidi.cend(); ++firstOther)
    {
        const MidiEvent event (*firstOther);

        if ((*firstOther).samplePosition != 0 || ! (event.isNoteOff() || event.isController (64)))
            break;
    }

    if (firstOther == playerMidi.cbegin() || midi.isEmpty())
    {
        midi.addEvents (playerMidi, 0, -1, 0);
        return;
    }

    // Copied back rather than swapped, so each buffer keeps the room reserved for it.
    panicMidi.clear();

    for (auto it = playerMidi.cbegin(); it != firstOther; ++it)
        panicMidi.addEvent ((*it).data, (*it).numBytes, 0);

    panicMidi.addEvents (midi, 0, -1, 0);

    for (auto it = firstOther; it != playerMidi.cend(); ++it)
        panicMidi.addEvent ((*it).data, (*it).numBytes, (*it).samplePosition);

    midi.clear();
    midi.addEvents (panicMidi, 0, -1, 0);
}

void TonefoldProcessor::releasePlayerNotesOnUserPlay (const juce::MidiBuffer& midi)
{
    // A note played while the file is idle releases the chord the file left sounding, except the
    // notes the user holds.
    if (! playerMidi.isEmpty() || player.playing.load (std::memory_order_relaxed) || ! player.hasSoundingNotes())
        return;

    auto keep = inputNoteMask;
    auto anyNoteOn = false;

    for (const auto metadata : midi)
    {
        const MidiEvent event (metadata);

        if (event.isNoteOn() && event.note() >= 0)
        {
            setBit (keep, event.note(), true);
            anyNoteOn = true;
        }
    }

    if (anyNoteOn)
        player.requestReleaseExcept (keep[0], keep[1], inputSustainChannels);
}

void TonefoldProcessor::recordMidiTake (const juce::MidiBuffer& midi, int numSamples)
{
    // The file's own events stay out of the take unless asked for; they are matched in order.
    const auto skipPlayerEvents = ! playerMidi.isEmpty() && ! blockSettings.playerInMidiTakes;
    auto nextPlayerEvent = playerMidi.cbegin();

    for (const auto metadata : midi)
    {
        if (skipPlayerEvents && nextPlayerEvent != playerMidi.cend())
        {
            const auto candidate = *nextPlayerEvent;

            if (candidate.samplePosition == metadata.samplePosition && candidate.numBytes == metadata.numBytes
                && std::equal (metadata.data, metadata.data + metadata.numBytes, candidate.data))
            {
                ++nextPlayerEvent;
                continue;
            }
        }

        if (metadata.numBytes >= 1 && metadata.numBytes <= 3)
            midiRecorder.push (midiTakeSamplePosition + metadata.samplePosition, metadata.getMessage());
    }

    midiTakeSamplePosition += numSamples;
    midiRecorder.advance (midiTakeSamplePosition);
}

juce::MidiBuffer& TonefoldProcessor::instrumentMidiOf (juce::MidiBuffer& midi)
{
    // Display-only events (silenced inputs, a silent chase) are shown but never played: the
    // instrument gets the block without them, matched in order.
    if (displayOnlyMidi.isEmpty())
        return midi;

    instrumentMidi.clear();
    auto nextHidden = displayOnlyMidi.cbegin();

    for (const auto metadata : midi)
    {
        if (nextHidden != displayOnlyMidi.cend())
        {
            const auto hidden = *nextHidden;

            if (hidden.samplePosition == metadata.samplePosition && hidden.numBytes == metadata.numBytes
                && std::equal (metadata.data, metadata.data + metadata.numBytes, hidden.data))
            {
                ++nextHidden;
                continue;
            }
        }

        instrumentMidi.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
    }

    return instrumentMidi;
}

const juce::MidiBuffer& TonefoldProcessor::synthMidiOf (const juce::MidiBuffer& midi)
{
    // The framework's synthesiser makes a message object of every event, and one of a long SysEx
    // allocates; it plays channel messages only, so it gets the block without the longer ones.
    auto allShort = true;

    for (const auto metadata : midi)
        allShort = allShort && metadata.numBytes <= 3;

    if (allShort)
        return midi;

    synthMidi.clear();

    for (const auto metadata : midi)
        if (metadata.numBytes <= 3)
            synthMidi.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);

    return synthMidi;
}

int TonefoldProcessor::computeCaptureDelay (int captureSyncMs, int blockSize, double sampleRate,
                                            double extraLatencySeconds, int delayLineLength)
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto seconds = captureSyncMs * 0.001 + blockSize / rate + extraLatencySeconds;
    // std::nearbyint rounds ties to even in the default rounding mode.
    const auto delay = (juce::int64) std::nearbyint (seconds * rate);
    const auto longest = juce::jmax (0, delayLineLength - 1 - blockSize - 4);
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) longest, delay);
}

int TonefoldProcessor::currentCaptureDelay() const noexcept
{
    if (! sourceBus.hasActiveSource())
        return 0;

    double extra = 0.0;
    const auto tapRate = inputTap.getSampleRate();

    if (inputTap.isOpen() && tapRate > 0.0)
        extra = juce::jmax (0.0, inputTap.getInputLatency() / tapRate);

    // Desktop audio arrives through the system's loopback, at least 20 ms late.
    if (desktopCaptureEnabled.load (std::memory_order_relaxed))
        extra = juce::jmax (extra, 0.02);

    return computeCaptureDelay (blockSettings.captureSyncMs, preparedBlockSize, preparedSampleRate, extra, delayLine.getNumSamples());
}

void TonefoldProcessor::buildSourceMixAndFeedTaps (juce::AudioBuffer<float>& output, int n, int inputs, int outputs,
                                                   const PlayerPositionInfo& position)
{
    if (n <= 0)
        return;

    // The metronome always runs, so its beat lights move even when its clicks are not heard.
    metronome.process (metronomeOut, isStandalone() ? nullptr : getPlayHead(), n, position);

    // The program's own sound for source-bus slot 0.
    appMix.clear (0, n);

    if (sourceBus.isEnabled (SourceBus::appSlot))
    {
        const auto& source = (blockSettings.analysisSource == 1 && inputs > 0) ? inputCopy : output;
        const auto sourceChannels = source.getNumChannels();
        const auto gain = sourceBus.getGain (SourceBus::appSlot);

        if (sourceChannels > 0)
            for (int c = 0; c < 2; ++c)
                appMix.addFrom (c, 0, source, juce::jmin (c, sourceChannels - 1), 0, n, gain);
    }

    if (metronome.inCapture.load (std::memory_order_relaxed))
        for (int c = 0; c < 2; ++c)
            appMix.addFrom (c, 0, metronomeOut, juce::jmin (c, metronomeOut.getNumChannels() - 1), 0, n);

    // The own sound is delayed to meet the captured sources, which arrive late by their latency.
    sourceMix.clear (0, n);
    const auto delay = currentCaptureDelay();

    if (delay == 0)
    {
        for (int c = 0; c < 2; ++c)
            sourceMix.copyFrom (c, 0, appMix, c, 0, n);
    }
    else
    {
        if (delay != lastCaptureDelay)
        {
            delayLine.clear();
            lastCaptureDelay = delay;
        }

        const auto length = delayLine.getNumSamples();

        for (int c = 0; c < 2; ++c)
        {
            auto* line = delayLine.getWritePointer (c);
            const auto* in = appMix.getReadPointer (c);
            auto* out = sourceMix.getWritePointer (c);

            for (int i = 0; i < n; ++i)
            {
                line[(delayWriteIndex + i) & delayMask] = in[i];
                out[i] = line[(delayWriteIndex + i - delay + length) & delayMask];
            }
        }

        delayWriteIndex = (delayWriteIndex + n) & delayMask;
    }

    // Record tracks, then every running external source into the mix and its tracks.
    trackBuffer.clear (0, n);
    const auto appTracks = sourceBus.getTrackMask (SourceBus::appSlot);

    for (int t = 0; t < 4; ++t)
        if ((appTracks >> t) & 1)
            for (int c = 0; c < 2; ++c)
                trackBuffer.addFrom (2 * t + c, 0, sourceMix, c, 0, n);

    sourceBus.mixInto (sourceMix, &trackBuffer, n);

    // The audible click joins the output only now: it reaches recordings through inCapture alone.
    if (metronome.audible.load (std::memory_order_relaxed))
    {
        for (int c = 0; c < outputs && c < output.getNumChannels(); ++c)
            output.addFrom (c, 0, metronomeOut, juce::jmin (c, metronomeOut.getNumChannels() - 1), 0, n);
    }

    analysisTap.write (sourceMix, n);

    std::array<const float*, 8> trackPointers {};
    const auto tracks = juce::jlimit (0, 4, recordTrackCount);

    for (int i = 0; i < tracks; ++i)
    {
        const auto t = juce::jlimit (0, 3, recordTrackIds[(size_t) i]);
        trackPointers[(size_t) (2 * i)] = trackBuffer.getReadPointer (2 * t);
        trackPointers[(size_t) (2 * i + 1)] = trackBuffer.getReadPointer (2 * t + 1);
    }

    clipRing.write (trackPointers.data(), 2 * tracks, n);

    // The WAV take's writers buffer the block for their disk thread; the recorder counts a block
    // that does not fit as a gap in the take.
    if (recorder.isTakeRunning())
        recorder.pushTracks (trackPointers.data(), 2 * tracks, n);

    if (videoTakeActive.load (std::memory_order_relaxed))
        videoRing.write (trackPointers.data(), 2 * tracks, n);
}

void TonefoldProcessor::updateNoteState (const juce::MidiBuffer& midi)
{
    if (! blockSettings.sustainEnabled)
    {
        sustainDown = false;
        sustained.fill (false);
    }

    for (const auto metadata : midi)
    {
        const MidiEvent event (metadata);

        if (event.isPitchBend())
        {
            pitchBend.store (((event.data2() << 7) | event.data1()) - 8192, std::memory_order_relaxed);
        }
        else if (event.isController (1))
        {
            modWheel.store (event.data2(), std::memory_order_relaxed);
        }
        else if (event.isController (121))
        {
            pitchBend.store (0, std::memory_order_relaxed);
            modWheel.store (0, std::memory_order_relaxed);
        }
        else if (event.isController (64))
        {
            if (event.data2() >= 64)
            {
                sustainDown = true;
            }
            else
            {
                sustainDown = false;
                sustained.fill (false);
            }
        }
        else if (const auto note = event.note(); note >= 0 && event.isNoteOn())
        {
            noteDown[(size_t) note] = true;
            sustained[(size_t) note] = false;
        }
        else if (note >= 0 && event.isNoteOff())
        {
            noteDown[(size_t) note] = false;

            if (blockSettings.sustainEnabled && sustainDown)
                sustained[(size_t) note] = true;
        }
    }
}

void TonefoldProcessor::echoSustainedNotesOnKeyboard (int numSamples)
{
    keyboardSyncMidi.clear();

    for (int k = 0; k < 128; ++k)
    {
        const auto index = (size_t) k;
        const auto shown = keyboardBridge.isNoteShown (k);

        if (noteDown[index])
        {
            keyboardEcho[index] = false;
        }
        else if (sustained[index] && ! shown)
        {
            const auto velocity = noteVelocity[index].load (std::memory_order_relaxed);
            keyboardSyncMidi.addEvent (juce::MidiMessage::noteOn (1, k, (juce::uint8) (velocity == 0 ? 100 : velocity)), 0);
            keyboardEcho[index] = true;
        }
        else if (! sustained[index] && shown && keyboardEcho[index])
        {
            keyboardSyncMidi.addEvent (juce::MidiMessage::noteOff (1, k), 0);
            keyboardEcho[index] = false;
        }
    }

    if (! keyboardSyncMidi.isEmpty())
        keyboardBridge.processNextMidiBuffer (keyboardSyncMidi, 0, numSamples, false);
}

void TonefoldProcessor::publishMasks() noexcept
{
    std::array<juce::uint64, 2> pressed {}, sounding {};

    for (int k = 0; k < 128; ++k)
    {
        const auto bit = juce::uint64 { 1 } << (k & 63);
        const auto word = (size_t) (k >> 6);

        if (noteDown[(size_t) k])
            pressed[word] |= bit;

        if (noteDown[(size_t) k] || sustained[(size_t) k])
            sounding[word] |= bit;
    }

    // Each word is stored whole; readers may see the two words from consecutive blocks.
    soundingMask[0].store (sounding[0], std::memory_order_relaxed);
    soundingMask[1].store (sounding[1], std::memory_order_relaxed);
    pressedMask[0].store (pressed[0], std::memory_order_relaxed);
    pressedMask[1].store (pressed[1], std::memory_order_relaxed);
}

void TonefoldProcessor::renderSoundSource (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& instrumentEvents, int numSamples)
{
    switch (soundSource.load (std::memory_order_relaxed))
    {
        case 0:
        {
            // The sampled instrument plays when it can; otherwise the FM synthesiser takes the block.
            if (! sampledInstrument.render (buffer, instrumentEvents, synth.masterGain))
            {
                // The synthesiser's own lock is only contended by its prepare call, which never
                // overlaps a block; taking it with a try-lock keeps the audio thread from ever
                // waiting. The framework's render re-enters the lock this thread already holds.
                const juce::ScopedTryLock tryLock (synth.getRenderLock());

                if (tryLock.isLocked())
                    synth.renderNextBlock (buffer, synthMidiOf (instrumentEvents), 0, numSamples);
            }

            // Voices add up: a full chord at full velocity would go past full scale.
            instrumentLimiter.process (buffer, 0, numSamples);
            break;
        }

        case 1:
            // A busy or missing plug-in leaves the block silent.
            externalInstrument.render (buffer, instrumentEvents);
            break;

        case 2:
            // The raw bytes go in: a message object of a long SysEx would allocate.
            for (const auto metadata : instrumentEvents)
                hardwareMidiOut.enqueue (metadata.data, metadata.numBytes);

            break;

        default:
            break;
    }
}
