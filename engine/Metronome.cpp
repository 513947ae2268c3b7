#include "engine/Metronome.h"

#include <cmath>

const std::array<Metronome::ClickSound, Metronome::numClickSounds> Metronome::clickSounds {{
    { "Click", Metronome::sine,      1000.0,  800.0, 30.0, 20.0, 0.40f },
    { "Beep",  Metronome::triangle,  1320.0,  990.0, 36.0, 26.0, 0.34f },
    { "Wood",  Metronome::noisySine, 2100.0, 1700.0, 14.0, 11.0, 0.55f },
    { "Tick",  Metronome::sine,      2400.0, 1900.0, 10.0,  7.0, 0.32f },
}};

namespace
{
    // A subdivision click is shorter and quieter than a beat.
    constexpr double subdivisionLengthScale = 0.6;
    constexpr float subdivisionLevelScale = 0.45f;

    double positiveModulo (double value, double modulus) noexcept
    {
        const auto result = std::fmod (value, modulus);
        return result < 0.0 ? result + modulus : result;
    }
}

Metronome::Metronome() = default;

void Metronome::resetCounters() noexcept
{
    samplesSinceBeat = 0.0;
    samplesSinceSubdivision = 0.0;
    subdivisionClicksGiven = 0;
    beatCount = 0;
    barCount = 0;
    click.remaining = 0;
    click.startOffset = 0;
}

void Metronome::prepare (double newSampleRate)
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    computeSamplesPerBeat (bpm.load (std::memory_order_relaxed),
                           juce::jlimit (1, 32, denominator.load (std::memory_order_relaxed)));
    resetCounters();
}

void Metronome::computeSamplesPerBeat (double tempo, int beatDenominator) noexcept
{
    samplesPerBeat = 60.0 / juce::jmax (1.0, tempo) * sampleRate * 4.0 / juce::jmax (1, beatDenominator);
    samplesPerBeatTempo = tempo;
    samplesPerBeatDenominator = beatDenominator;
}

void Metronome::setRunning (bool shouldRun) noexcept
{
    const auto wasRunning = running.exchange (shouldRun);

    if (shouldRun && ! wasRunning)
        resetRequested.store (true);
}

void Metronome::setTimeSignature (int newNumerator, int newDenominator) noexcept
{
    numerator.store (juce::jlimit (1, 16, newNumerator), std::memory_order_relaxed);
    denominator.store (juce::jlimit (1, 32, newDenominator), std::memory_order_relaxed);
}

//==============================================================================
void Metronome::triggerClick (int sampleOffset, bool accented, bool subdivisionClick) noexcept
{
    const auto& row = clickSounds[(size_t) juce::jlimit (0, numClickSounds - 1, sound.load (std::memory_order_relaxed))];
    const auto useAccent = accented && accent.load (std::memory_order_relaxed);

    auto lengthMs = useAccent ? row.accentMs : row.normalMs;
    auto level = row.level;

    if (subdivisionClick)
    {
        lengthMs *= subdivisionLengthScale;
        level *= subdivisionLevelScale;
    }

    click.length = juce::jmax (1, (int) (lengthMs * sampleRate * 0.001));
    click.remaining = click.length;
    click.startOffset = juce::jmax (0, sampleOffset);
    click.phase = 0.0;
    click.frequency = useAccent ? row.accentHz : row.normalHz;
    click.level = level;
    click.waveform = row.waveform;
}

void Metronome::startClickAt (juce::AudioBuffer<float>& buffer, int offset, bool accented, bool subdivisionClick) noexcept
{
    // Let the click that is still sounding play up to the new one, so that two clicks falling
    // into one block are both heard.
    renderClick (buffer, offset);
    triggerClick (offset, accented, subdivisionClick);
}

void Metronome::renderClick (juce::AudioBuffer<float>& buffer, int end) noexcept
{
    end = juce::jmin (end, buffer.getNumSamples());

    if (click.remaining <= 0 || click.startOffset >= end)
        return;

    const auto phaseStep = juce::MathConstants<double>::twoPi * click.frequency / sampleRate;
    const auto gain = click.level * volume.load (std::memory_order_relaxed);
    const auto numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = click.startOffset; i < end && click.remaining > 0; ++i)
    {
        const auto envelope = (float) click.remaining / (float) juce::jmax (click.length, 1);
        const auto s = std::sin (click.phase);
        float wave = 0.0f;

        switch (click.waveform)
        {
            case triangle:  wave = (float) (std::asin (s) * 2.0 / juce::MathConstants<double>::pi); break;
            case noisySine: wave = (float) s * (2.0f * noise.nextFloat() - 1.0f); break;
            default:        wave = (float) s; break;
        }

        click.phase += phaseStep;
        const auto sample = wave * gain * envelope;

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] += sample;

        --click.remaining;
    }

    click.startOffset = end;
}

void Metronome::finishBlock (juce::AudioBuffer<float>& buffer, int n, bool isRunning) noexcept
{
    if (isRunning)
        renderClick (buffer, n);

    // What is left of the click (or a click set to start beyond this block) carries on from the
    // first sample of the next block.
    click.startOffset = 0;
}

//==============================================================================
void Metronome::process (juce::AudioBuffer<float>& clickBuffer, juce::AudioPlayHead* playHead, int numSamples,
                         const PlayerPositionInfo& position) noexcept
{
    clickBuffer.clear();   // does nothing when it is already clear
    const auto n = juce::jmin (numSamples, clickBuffer.getNumSamples());

    if (n <= 0)
        return;

    bool justReset = false;

    if (resetRequested.exchange (false))
    {
        resetCounters();
        beatIndex.store (0, std::memory_order_relaxed);
        barIndex.store (0, std::memory_order_relaxed);
        beatPhase.store (0.0f, std::memory_order_relaxed);
        lastHostQuarter = -1.0e300;
        lastHostPpq = -1.0e300;
        lastFileBeatKey = -1;
        justReset = true;
    }

    const auto isRunning = running.load (std::memory_order_relaxed);

    if (hostSync.load (std::memory_order_relaxed) && playHead != nullptr)
    {
        if (const auto info = playHead->getPosition())
        {
            const auto hostBpm = info->getBpm();
            const auto ppq = info->getPpqPosition();

            if (hostBpm.hasValue() && *hostBpm > 0.0 && ppq.hasValue() && info->getIsPlaying())
            {
                processHostClock (*info, *hostBpm, *ppq, clickBuffer, n, isRunning);
                return;
            }
        }
    }

    if (position.valid)
    {
        processFileClock (position, clickBuffer, n, isRunning);
        return;
    }

    processOwnClock (clickBuffer, n, isRunning, justReset);
}

void Metronome::processHostClock (const juce::AudioPlayHead::PositionInfo& info, double hostBpm, double ppq,
                                  juce::AudioBuffer<float>& buffer, int n, bool isRunning) noexcept
{
    // Host positions count quarter notes, so a beat here is always a quarter.
    const auto spb = 60.0 / hostBpm * sampleRate;
    effectiveBpm.store (hostBpm, std::memory_order_relaxed);
    clockSource.store (hostClock, std::memory_order_relaxed);
    following.store (true, std::memory_order_relaxed);

    int hostNumerator = numerator.load (std::memory_order_relaxed);
    int hostDenominator = denominator.load (std::memory_order_relaxed);

    if (const auto signature = info.getTimeSignature())
    {
        hostNumerator = signature->numerator;
        hostDenominator = signature->denominator;
    }

    hostNumerator = juce::jlimit (1, 16, hostNumerator);
    hostDenominator = juce::jlimit (1, 32, hostDenominator);
    effectiveNumerator.store (hostNumerator, std::memory_order_relaxed);
    effectiveDenominator.store (hostDenominator, std::memory_order_relaxed);

    const auto quartersPerBar = hostNumerator * 4.0 / hostDenominator;
    const auto inBar = positiveModulo (ppq, quartersPerBar);
    beatIndex.store (juce::jlimit (0, hostNumerator - 1, (int) std::floor (hostDenominator * inBar * 0.25)), std::memory_order_relaxed);
    barIndex.store ((int) std::floor (ppq / juce::jmax (quartersPerBar, 1.0e-9)), std::memory_order_relaxed);
    beatPhase.store ((float) (ppq - std::floor (ppq)), std::memory_order_relaxed);

    // A transport that jumped back may play the last clicked quarter again.
    if (ppq < lastHostPpq)
        lastHostQuarter = -1.0e300;

    lastHostPpq = ppq;

    // The first whole quarter from half a sample before the block start on, not clicked yet. It
    // clicks in this block when it comes no later than the block's end, at its nearest sample but
    // at most the block's last one: a quarter in the last half sample is not left to the next
    // block, whose position may already be past it (hosts jitter by a sample or so). A quarter
    // right at the start (the transport just started there) clicks at once, and the remembered
    // quarter keeps one near a boundary from clicking twice.
    auto quarter = std::ceil (ppq - 0.5 / spb);

    if (quarter == lastHostQuarter)
        quarter += 1.0;

    if (quarter <= ppq + n / spb)
    {
        const auto offset = juce::jlimit ((juce::int64) 0, (juce::int64) n - 1, (juce::int64) std::floor ((quarter - ppq) * spb + 0.5));
        lastHostQuarter = quarter;
        beatCounter.fetch_add (1, std::memory_order_relaxed);

        if (isRunning)
            startClickAt (buffer, (int) offset, positiveModulo (quarter, quartersPerBar) < 0.5, false);
    }

    finishBlock (buffer, n, isRunning);
}

void Metronome::processFileClock (const PlayerPositionInfo& info, juce::AudioBuffer<float>& buffer, int n, bool isRunning) noexcept
{
    const auto fileNumerator = juce::jlimit (1, 16, info.numerator);
    const auto fileDenominator = juce::jlimit (1, 32, info.denominator);
    const auto spb = 60.0 / juce::jmax (info.bpm, 1.0) * sampleRate * 4.0 / fileDenominator;

    effectiveBpm.store (info.bpm, std::memory_order_relaxed);
    clockSource.store (fileClock, std::memory_order_relaxed);
    following.store (info.tempoKnown, std::memory_order_relaxed);
    effectiveNumerator.store (fileNumerator, std::memory_order_relaxed);
    effectiveDenominator.store (fileDenominator, std::memory_order_relaxed);

    const auto beat = juce::jlimit (0.0, (double) fileNumerator, info.beatInBar);
    const auto wholeBeats = std::floor (beat);
    const auto bar = juce::jmax (0, info.bar);
    const auto phase = beat - wholeBeats;
    const auto beatInBar = juce::jlimit (0, fileNumerator - 1, (int) wholeBeats);
    beatIndex.store (beatInBar, std::memory_order_relaxed);
    barIndex.store (bar, std::memory_order_relaxed);
    beatPhase.store ((float) phase, std::memory_order_relaxed);

    if (info.jumpCount != lastJumpCount)
    {
        // The player sought: cut the click and let the lights jump at once.
        lastJumpCount = info.jumpCount;
        click.remaining = 0;
        lastFileBeatKey = -1;
        beatCounter.fetch_add (1, std::memory_order_relaxed);
    }

    // One key per beat of the file, so a beat on a block boundary clicks once; the downbeat
    // after the last beat of a bar belongs to the next bar.
    const auto keyOf = [bar, fileNumerator] (double beatNumber)
    {
        const auto whole = (int) beatNumber;
        return whole >= fileNumerator ? (juce::int64) (bar + 1) * 64
                                      : (juce::int64) bar * 64 + whole;
    };

    // As on the host clock: the first whole beat from half a sample before the block start on,
    // clicked in this block when it comes no later than the block's end.
    const auto samplesPerFileBeat = juce::jmax (spb, 1.0);
    auto nextBeat = std::ceil (beat - 0.5 / samplesPerFileBeat);

    if (keyOf (nextBeat) == lastFileBeatKey)
        nextBeat += 1.0;

    if (nextBeat <= beat + n / samplesPerFileBeat)
    {
        const auto offset = juce::jlimit ((juce::int64) 0, (juce::int64) n - 1,
                                          (juce::int64) std::floor ((nextBeat - beat) * samplesPerFileBeat + 0.5));
        lastFileBeatKey = keyOf (nextBeat);
        beatCounter.fetch_add (1, std::memory_order_relaxed);

        if (isRunning)
        {
            const auto startsBar = nextBeat >= fileNumerator - 1.0e-9 || nextBeat < 1.0e-9;
            startClickAt (buffer, (int) offset, startsBar, false);
        }
    }

    // Keep the own clock aligned, so it carries on seamlessly when the file stops.
    beatCount = beatInBar;
    barCount = bar;
    subdivisionClicksGiven = 0;
    samplesPerBeat = spb;
    samplesSinceBeat = phase * spb;
    samplesSinceSubdivision = samplesSinceBeat;
    samplesPerBeatTempo = info.bpm;
    samplesPerBeatDenominator = fileDenominator;

    finishBlock (buffer, n, isRunning);
}

void Metronome::processOwnClock (juce::AudioBuffer<float>& buffer, int n, bool isRunning, bool justReset) noexcept
{
    const auto tempo = bpm.load (std::memory_order_relaxed);
    const auto beatsPerBar = juce::jlimit (1, 16, numerator.load (std::memory_order_relaxed));
    const auto beatUnit = juce::jlimit (1, 32, denominator.load (std::memory_order_relaxed));

    clockSource.store (ownClock, std::memory_order_relaxed);
    following.store (false, std::memory_order_relaxed);
    effectiveBpm.store (tempo, std::memory_order_relaxed);
    effectiveNumerator.store (beatsPerBar, std::memory_order_relaxed);
    effectiveDenominator.store (beatUnit, std::memory_order_relaxed);

    if (! isRunning)
    {
        beatIndex.store (0, std::memory_order_relaxed);
        beatPhase.store (0.0f, std::memory_order_relaxed);
        return;
    }

    if (std::abs (tempo - samplesPerBeatTempo) > 0.000001 || beatUnit != samplesPerBeatDenominator)
    {
        // A tempo change keeps the part of the beat already elapsed.
        const auto previous = samplesPerBeat;
        computeSamplesPerBeat (tempo, beatUnit);
        const auto scale = previous > 0.0 ? samplesPerBeat / previous : 0.0;
        samplesSinceBeat *= scale;
        samplesSinceSubdivision *= scale;
    }

    if (justReset)
    {
        beatIndex.store (0, std::memory_order_relaxed);
        barIndex.store (0, std::memory_order_relaxed);
        beatCounter.fetch_add (1, std::memory_order_relaxed);
        startClickAt (buffer, 0, true, false);
    }

    const auto clicksPerBeat = juce::jmax (1, subdivision.load (std::memory_order_relaxed));
    const auto subdivisionLength = samplesPerBeat / clicksPerBeat;

    // Each sample is tested before it is counted, so the beat after a click at sample s falls
    // exactly samples-per-beat later.
    for (int i = 0; i < n; ++i)
    {
        if (samplesSinceBeat >= samplesPerBeat)
        {
            samplesSinceBeat -= samplesPerBeat;
            samplesSinceSubdivision = samplesSinceBeat;
            subdivisionClicksGiven = 0;
            beatCount = (beatCount + 1) % beatsPerBar;

            if (beatCount == 0)
                ++barCount;

            beatIndex.store (beatCount, std::memory_order_relaxed);
            barIndex.store (barCount, std::memory_order_relaxed);
            beatCounter.fetch_add (1, std::memory_order_relaxed);
            startClickAt (buffer, i, beatCount == 0, false);
        }
        else if (clicksPerBeat > 1 && subdivisionClicksGiven < clicksPerBeat - 1
                 && samplesSinceSubdivision >= subdivisionLength)
        {
            ++subdivisionClicksGiven;
            samplesSinceSubdivision -= subdivisionLength;
            startClickAt (buffer, i, false, true);
        }

        samplesSinceBeat += 1.0;
        samplesSinceSubdivision += 1.0;
    }

    beatPhase.store ((float) juce::jlimit (0.0, 1.0, samplesSinceBeat / samplesPerBeat), std::memory_order_relaxed);
    finishBlock (buffer, n, true);
}
