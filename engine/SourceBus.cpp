/*
 * Buffers captured stereo audio in one ring per slot and mixes it, converted to the output rate,
 * into the audio block. A capture thread fills a ring through write, and the audio thread empties
 * it through mixInto and mixSlot; the two meet only in atomics, with writeIndex advanced by the
 * writer and readIndex by the reader. mixSlot holds back a cushion of frames against uneven
 * delivery, and corrects slow clock drift by resampling slightly faster or slower. prepare must
 * size the rings and scratch arrays before audio flows, and slot settings can change meanwhile
 * because they are atomics too.
 */
#include "engine/SourceBus.h"

#include <cmath>

namespace
{
    // Keeps the rings useful at low output rates: at 8000 Hz a ring still has 16384 frames, about
    // a third of a second of 48000 Hz capture.
    constexpr int minimumSlotCapacity = 16384;
    constexpr int fadeFrames = 32;

    // Extra input frames the five-point interpolator may need beyond count * ratio.
    constexpr int interpolatorMargin = 4;

    // Ring sizes must be powers of two because indices wrap with a bit mask: 44100 gives 65536,
    // while 16384 stays as it is. Stopping at 2^30 keeps the doubling from overflowing an int.
    int nextPowerOfTwoAtLeast (int value) noexcept
    {
        int result = 1;

        while (result < value && result < (1 << 30))
            result *= 2;

        return result;
    }

    // Copies count frames in at most two pieces. With a capacity of 16384, a start of 16380 and a
    // count of 10, four frames come from the end and six from the beginning. start must lie inside
    // the ring and count must not exceed its capacity.
    void copyFromRing (const std::vector<float>& ring, int mask, int start, float* dest, int count) noexcept
    {
        const auto capacity = mask + 1;
        const auto firstPart = juce::jmin (count, capacity - start);

        std::copy (ring.data() + start, ring.data() + start + firstPart, dest);
        std::copy (ring.data(), ring.data() + (count - firstPart), dest + firstPart);
    }
}

//==============================================================================
void SourceBus::Slot::clearRunningState() noexcept
{
    // Writes the indices of both sides, so neither write nor mixSlot may be using the slot
    // meanwhile. The settings (enabled, gain, track mask, capture rate) survive.
    readIndex.store (0, std::memory_order_relaxed);
    writeIndex.store (0, std::memory_order_relaxed);
    interpolatorLeft.reset();
    interpolatorRight.reset();
    started.store (false, std::memory_order_relaxed);
    // Zero makes mixSlot begin again from the smallest cushion.
    cushion = 0;
    relaxCounter = 0;
    largestWrite.store (0, std::memory_order_relaxed);
    smoothedFill = 0.0;
    drift.store (0.0, std::memory_order_relaxed);
    underruns.store (0, std::memory_order_relaxed);
    trims.store (0, std::memory_order_relaxed);
    overruns.store (0, std::memory_order_relaxed);
    lastCushion.store (0, std::memory_order_relaxed);
    lastFill.store (0, std::memory_order_relaxed);
}

//==============================================================================
SourceBus::SourceBus()
{
    slots[appSlot].enabled.store (true);

    for (auto slot : { appSlot, desktopSlot, inputSlot })
        slots[(size_t) slot].trackMask.store (1);
}

// Allocates and replaces the arrays that write and mixInto use, so neither may run at the same
// time. Audio still queued in the slots is discarded.
void SourceBus::prepare (double newSampleRate, int newMaxBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    maxBlockSize = juce::jmax (1, newMaxBlockSize);

    // The output rate sizes the rings even though they hold capture-rate frames: about a second.
    const auto capacity = nextPowerOfTwoAtLeast (juce::jmax (minimumSlotCapacity, (int) juce::jmin (sampleRate, 1.0e9)));

    for (auto& slot : slots)
    {
        slot.capacity = capacity;
        slot.ringLeft.assign ((size_t) capacity, 0.0f);
        slot.ringRight.assign ((size_t) capacity, 0.0f);
        slot.clearRunningState();
    }

    // For blocks of 512 this is 4104 frames; a capture at four times the output rate needs about
    // 2063 of them, drift and margin included.
    const auto scratchLength = (size_t) (8 * maxBlockSize + 8);
    scratchLeft.assign (scratchLength, 0.0f);
    scratchRight.assign (scratchLength, 0.0f);
    resampledLeft.assign ((size_t) maxBlockSize, 0.0f);
    resampledRight.assign ((size_t) maxBlockSize, 0.0f);
}

//==============================================================================
void SourceBus::write (int slotIndex, const float* const* channels, int numChannels, int numFrames, double captureRate) noexcept
{
    if (! isCaptureSlot (slotIndex) || channels == nullptr || numChannels <= 0 || numFrames <= 0)
        return;

    auto& slot = slots[(size_t) slotIndex];

    // A call without a usable rate keeps the last one known.
    if (captureRate > 0.0)
        slot.captureRate.store (captureRate, std::memory_order_relaxed);

    const auto* left = channels[0];
    const auto* right = numChannels >= 2 ? channels[1] : channels[0];

    if (left == nullptr)
        return;

    if (right == nullptr)
        right = left;

    // Recorded before the check for free space, since it measures how unevenly the capture
    // delivers. mixSlot derives its smallest cushion from it, and it only grows until the slot is
    // cleared.
    if (numFrames > slot.largestWrite.load (std::memory_order_relaxed))
        slot.largestWrite.store (numFrames, std::memory_order_relaxed);

    const auto capacity = slot.capacity;
    const auto mask = capacity - 1;
    const auto writeIndex = slot.writeIndex.load (std::memory_order_relaxed);
    // Acquire: the audio thread has finished reading the frames it released.
    const auto readIndex = slot.readIndex.load (std::memory_order_acquire);
    // The mask also corrects a negative difference: with a capacity of 16384, a writeIndex of 10
    // and a readIndex of 16380 give 14. Equal indices mean empty, which is why the ring may not
    // fill completely.
    const auto fill = (writeIndex - readIndex) & mask;
    const auto freeFrames = capacity - 1 - fill;   // one frame always stays empty
    // When space is short the start of the new block is kept and its end dropped; the writer
    // cannot discard old frames, because readIndex belongs to the audio thread.
    const auto n = juce::jmin (freeFrames, numFrames);

    if (n < numFrames)
        slot.overruns.fetch_add (1, std::memory_order_relaxed);

    if (n <= 0)
        return;

    const auto firstPart = juce::jmin (n, capacity - writeIndex);

    std::copy (left, left + firstPart, slot.ringLeft.data() + writeIndex);
    std::copy (left + firstPart, left + n, slot.ringLeft.data());
    std::copy (right, right + firstPart, slot.ringRight.data() + writeIndex);
    std::copy (right + firstPart, right + n, slot.ringRight.data());

    // Release: the frames are in place before the reader can see the new index.
    slot.writeIndex.store ((writeIndex + n) & mask, std::memory_order_release);
}

//==============================================================================
void SourceBus::mixInto (juce::AudioBuffer<float>& mix, juce::AudioBuffer<float>* tracks, int numSamples) noexcept
{
    // Limited to what prepare sized; samples of mix beyond n are left as they were.
    const auto n = juce::jmin (maxBlockSize, numSamples, mix.getNumSamples(), (int) resampledLeft.size());

    if (n <= 0 || mix.getNumChannels() < 2)
        return;

    mix.setNotClear();

    juce::AudioBuffer<float>* trackTargets = nullptr;

    // The track buffer holds four stereo pairs. If it is too small for them, only the main mix is
    // fed.
    if (tracks != nullptr && tracks->getNumChannels() >= 8 && tracks->getNumSamples() >= n)
    {
        trackTargets = tracks;
        trackTargets->setNotClear();
    }

    // Slot 0 has no ring audio to mix and is passed over, as it is in hasActiveSource.
    for (int i = 1; i < numSlots; ++i)
        mixSlot (slots[(size_t) i], n, mix, trackTargets);
}

// Works in a fixed order: derive the cushion's bounds, wait for the pre-fill, update the drift,
// trim or shrink a backlog, then resample and add. Changes to the cushion made along the way count
// from the next block, because target is computed before them.
void SourceBus::mixSlot (Slot& slot, int n, juce::AudioBuffer<float>& mix, juce::AudioBuffer<float>* tracks) noexcept
{
    // Acquire pairs with setEnabled, so a slot reset just before enabling is seen whole.
    if (! slot.enabled.load (std::memory_order_acquire))
    {
        // Makes a slot that is enabled again collect a full target before it sounds.
        slot.started.store (false, std::memory_order_relaxed);
        return;
    }

    const auto captureRate = slot.captureRate.load (std::memory_order_relaxed);
    // Capture frames used per output frame: 44100 Hz into 48000 Hz gives 0.91875.
    const auto ratio = captureRate / sampleRate;

    if (! (captureRate > 0.0) || ! (ratio > 0.0))
        return;

    const auto capacity = slot.capacity;
    const auto mask = capacity - 1;
    const auto writeIndex = slot.writeIndex.load (std::memory_order_acquire);
    auto readIndex = slot.readIndex.load (std::memory_order_relaxed);
    const auto fill = (writeIndex - readIndex) & mask;

    // Cushion bounds (frames of capture audio): at least two of the writer's blocks or 8 ms; the
    // ceiling 150 ms; steps of 4 ms; shrink after about 30 s without trouble.
    const auto largestWrite = slot.largestWrite.load (std::memory_order_relaxed);
    // With both rates at 48000 Hz and blocks and writes of 480 frames: blockInput is 480, the
    // floor 960, the ceiling 7200, the step 480 and relaxBlocks 3000.
    const auto blockInput = (int) std::ceil ((double) n * ratio);
    auto floorFrames = (int) juce::jmax (2.0 * largestWrite, captureRate * 0.008);
    auto ceilingFrames = (int) juce::jmax (4.0 * floorFrames, captureRate * 0.15);
    const auto step = (int) juce::jmax (floorFrames / 2.0, captureRate * 0.004);
    const auto relaxBlocks = (int) juce::jmax (64.0, sampleRate * 30.0 / juce::jmax (1, n));

    // A capture far faster than the output (or writing huge blocks) could ask for a cushion the
    // ring cannot hold, and the slot would never start; keep the target within half the ring.
    const auto largestCushion = juce::jmax (1, (capacity - 1) / 2 - blockInput - interpolatorMargin);
    floorFrames = juce::jmin (floorFrames, largestCushion);
    ceilingFrames = juce::jlimit (floorFrames, juce::jmax (floorFrames, largestCushion), ceilingFrames);

    if (slot.cushion <= 0)
        slot.cushion = floorFrames;

    // The bounds move when the capture rate, block size or largest write changes, so an earlier
    // cushion may lie outside them.
    slot.cushion = juce::jlimit (floorFrames, ceilingFrames, slot.cushion);

    // Measured before the block is taken out, so that about a cushion remains afterwards: 960 +
    // 480 + 4 = 1444 in the example above.
    const auto target = slot.cushion + blockInput + interpolatorMargin;

    // Pre-fill: stay silent until a full target has arrived.
    if (! slot.started.load (std::memory_order_relaxed))
    {
        if (fill < target)
            return;

        slot.started.store (true, std::memory_order_relaxed);
        slot.relaxCounter = 0;
        slot.drift.store (0.0, std::memory_order_relaxed);
        // Starts at the real fill; climbing from zero would look like a shortage and slow the
        // playback.
        slot.smoothedFill = fill;
    }

    // Drift correction: steer the rate so the smoothed backlog settles on the target.
    slot.smoothedFill += ((double) fill - slot.smoothedFill) * 0.002;
    // The error is relative to the cushion and limited to 0.5 percent. A smoothed backlog 480
    // frames over target with a cushion of 960 gives 0.0025, of which drift takes one hundredth
    // per block, so the pitch moves too slowly to jump.
    const auto error = juce::jlimit (-0.005, 0.005, (slot.smoothedFill - target) / juce::jmax (slot.cushion, 1) * 0.005);
    auto drift = slot.drift.load (std::memory_order_relaxed);
    drift += (error - drift) * 0.01;
    slot.drift.store (drift, std::memory_order_relaxed);

    // A positive drift consumes more capture frames per output frame and so works off a surplus; a
    // negative one lets the ring refill.
    const auto stepRatio = (1.0 + drift) * ratio;
    const auto needed = (int) std::ceil ((double) n * stepRatio) + interpolatorMargin;

    slot.lastCushion.store (slot.cushion, std::memory_order_relaxed);
    slot.lastFill.store (fill, std::memory_order_relaxed);

    int available = fill;

    // Drift correction would take long to remove so much delay. With a target of 1444 and a
    // cushion of 960 the limit is 5284, so a fill of 6000 loses its oldest 4556 frames.
    if (fill > target + 4 * slot.cushion)
    {
        // Backlog: drop the oldest frames so that exactly the target remains.
        readIndex = (readIndex + (fill - target)) & mask;
        slot.smoothedFill = target;
        slot.relaxCounter = 0;
        slot.trims.fetch_add (1, std::memory_order_relaxed);
        available = target;
    }
    else if (++slot.relaxCounter >= relaxBlocks)
    {
        // Reached only after relaxBlocks blocks in a row without a trim or an underrun, so latency
        // falls one step at a time.
        slot.cushion = juce::jmax (floorFrames, slot.cushion - step);
        slot.relaxCounter = 0;
    }

    auto produce = n;

    if (available < needed)
    {
        // Plays what the available frames can feed: 250 frames at a step ratio of 1 yield 246
        // outputs. The larger cushion raises the next target, and the slot stays started, so it
        // goes on without a new pre-fill.
        produce = juce::jmax (0, (int) std::floor ((available - interpolatorMargin) / stepRatio));
        slot.relaxCounter = 0;
        slot.cushion = juce::jmin (ceilingFrames, slot.cushion + step);
        slot.underruns.fetch_add (1, std::memory_order_relaxed);
    }

    // Resample through the scratch arrays, a chunk at a time: one chunk normally covers the
    // block, several only when the capture runs more than about eight times the output rate.
    const auto scratchLength = (int) scratchLeft.size();
    int produced = 0;
    int consumed = 0;

    while (produced < produce)
    {
        const auto remaining = produce - produced;
        const auto wanted = (int) std::ceil ((double) remaining * stepRatio) + interpolatorMargin;
        const auto take = juce::jmin (scratchLength, available - consumed, wanted);
        // Never more outputs than the frames copied can feed (the interpolator reads fewer than
        // count * ratio + 1 new samples, so the margin keeps it inside the chunk).
        const auto chunk = juce::jmin (remaining, (int) std::floor ((take - interpolatorMargin) / stepRatio));

        // The frames left cannot feed even one output; they stay in the ring for the next block.
        if (chunk <= 0)
            break;

        const auto chunkStart = (readIndex + consumed) & mask;
        // take includes the margin and may exceed what gets consumed; the unused frames are copied
        // again by the next chunk or block.
        copyFromRing (slot.ringLeft, mask, chunkStart, scratchLeft.data(), take);
        copyFromRing (slot.ringRight, mask, chunkStart, scratchRight.data(), take);

        const auto usedLeft = resampling::resampleFractional (slot.interpolatorLeft, stepRatio, resampledLeft.data() + produced,
                                                              chunk, scratchLeft.data(), take);
        resampling::resampleFractional (slot.interpolatorRight, stepRatio, resampledRight.data() + produced,
                                        chunk, scratchRight.data(), take);

        // Both interpolators are reset together and run with the same ratio and counts, so the
        // left channel's use stands for both. The limit keeps readIndex from passing frames that
        // were never copied.
        consumed += juce::jmin (take, usedLeft);
        produced += chunk;
    }

    // The loop may have stopped early; the fade and the mix must cover only frames written in this
    // block.
    produce = produced;

    // Release: the copied frames may now be overwritten by the writer.
    slot.readIndex.store ((readIndex + consumed) & mask, std::memory_order_release);

    if (produce <= 0)
        return;

    if (produce < n)
    {
        // The block runs dry: fade the last frames to exactly zero rather than click.
        const auto fade = juce::jmin (fadeFrames, produce);

        for (int i = 0; i < fade; ++i)
        {
            // Over 32 frames the factor falls from 31/32 to 0, so the last frame joins the silence
            // after it without a step.
            const auto g = 1.0f - (float) (i + 1) / (float) fade;
            resampledLeft[(size_t) (produce - fade + i)] *= g;
            resampledRight[(size_t) (produce - fade + i)] *= g;
        }
    }

    const auto gain = slot.gain.load (std::memory_order_relaxed);
    // The main mix receives the slot whatever its track mask says.
    mix.addFrom (0, 0, resampledLeft.data(), produce, gain);
    mix.addFrom (1, 0, resampledRight.data(), produce, gain);

    if (tracks != nullptr)
    {
        const auto trackMask = slot.trackMask.load (std::memory_order_relaxed);

        for (int t = 0; t < 4; ++t)
        {
            // Bit t selects channels 2t and 2t + 1: a mask of 5 feeds tracks 0 and 2, that is
            // channels 0, 1, 4 and 5.
            if ((trackMask & (1 << t)) == 0)
                continue;

            tracks->addFrom (2 * t, 0, resampledLeft.data(), produce, gain);
            tracks->addFrom (2 * t + 1, 0, resampledRight.data(), produce, gain);
        }
    }
}

//==============================================================================
void SourceBus::resetSlot (int slotIndex) noexcept
{
    if (! isCaptureSlot (slotIndex))
        return;

    // The slot's writer must be stopped as well as its mixing, since write does not look at the
    // enabled flag.
    slots[(size_t) slotIndex].clearRunningState();
}

SourceSlotStats SourceBus::getSlotStats (int slotIndex) const noexcept
{
    if (! isCaptureSlot (slotIndex))
        return {};

    const auto& slot = slots[(size_t) slotIndex];
    // The values are loaded one by one while audio may be running, so they can stem from different
    // blocks.
    SourceSlotStats stats;
    stats.underruns = slot.underruns.load (std::memory_order_relaxed);
    stats.trims = slot.trims.load (std::memory_order_relaxed);
    stats.overruns = slot.overruns.load (std::memory_order_relaxed);
    stats.cushion = slot.lastCushion.load (std::memory_order_relaxed);
    stats.fill = slot.lastFill.load (std::memory_order_relaxed);
    // A drift of 0.0025 is reported as 2500.
    stats.driftPpm = slot.drift.load (std::memory_order_relaxed) * 1.0e6;
    return stats;
}

//==============================================================================
bool SourceBus::isEnabled (int slot) const noexcept
{
    return isAnySlot (slot) && slots[(size_t) slot].enabled.load (std::memory_order_acquire);
}

void SourceBus::setEnabled (int slot, bool on) noexcept
{
    // Release publishes a resetSlot made earlier on this thread to the audio thread that sees the
    // slot enabled.
    if (isAnySlot (slot))
        slots[(size_t) slot].enabled.store (on, std::memory_order_release);
}

float SourceBus::getGain (int slot) const noexcept
{
    return isAnySlot (slot) ? slots[(size_t) slot].gain.load (std::memory_order_relaxed) : 0.0f;
}

void SourceBus::setGain (int slot, float gain) noexcept
{
    // Takes effect with the next block mixed, without a ramp.
    if (isAnySlot (slot))
        slots[(size_t) slot].gain.store (gain, std::memory_order_relaxed);
}

int SourceBus::getTrackMask (int slot) const noexcept
{
    return isAnySlot (slot) ? slots[(size_t) slot].trackMask.load (std::memory_order_relaxed) : 0;
}

void SourceBus::setTrackMask (int slot, int mask) noexcept
{
    // Only the four track bits are kept, so 0x1F is stored as 0xF.
    if (isAnySlot (slot))
        slots[(size_t) slot].trackMask.store (mask & 0xF, std::memory_order_relaxed);
}

int SourceBus::combinedTrackMask() const noexcept
{
    int combined = 0;

    // Includes slot 0 and disabled slots.
    for (auto& slot : slots)
        combined |= slot.trackMask.load (std::memory_order_relaxed);

    return combined & 0xF;
}

bool SourceBus::hasActiveSource() const noexcept
{
    // Tells only that a slot is enabled, not that audio has arrived in it.
    for (int i = 1; i < numSlots; ++i)
        if (slots[(size_t) i].enabled.load (std::memory_order_relaxed))
            return true;

    return false;
}

int SourceBus::getSlotCapacity (int slot) const noexcept
{
    // The usable space is one frame less, because write keeps one empty.
    return isAnySlot (slot) ? slots[(size_t) slot].capacity : 0;
}

double SourceBus::getCaptureRate (int slot) const noexcept
{
    return isAnySlot (slot) ? slots[(size_t) slot].captureRate.load (std::memory_order_relaxed) : 0.0;
}
