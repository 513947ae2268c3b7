/*
 * Keeps recent audio in one block of memory, each channel a run of capacity samples, and lets
 * readers copy it without locks. write stores the samples and then raises totalWritten; readers
 * load that count first and work out their positions from it. readLatest takes the newest frames,
 * while readFrom continues from a cursor the caller holds. Storage is built apart from the ring by
 * allocate and exchanged by swapIn, which also restarts the counters; reconfigure does both in one
 * call.
 */
#include "engine/AudioRing.h"

namespace
{
    constexpr int minimumCapacity = 32768;
    constexpr int largestCapacity = 1 << 30;   // keeps frame counts and masks inside int32

    // Samples are shared with readers that never synchronise with later overwrites; accessing
    // them as relaxed atomics keeps that well defined (a plain move on the platforms we run on).
    inline void storeSample (float& where, float value) noexcept
    {
        std::atomic_ref<float> (where).store (value, std::memory_order_relaxed);
    }

    inline float loadSample (const float& where) noexcept
    {
        return std::atomic_ref<float> (const_cast<float&> (where)).load (std::memory_order_relaxed);
    }
}

AudioRingStorage AudioRing::allocate (double sampleRate, double seconds, int channels)
{
    AudioRingStorage storage;
    storage.numChannels = channels >= 2 ? channels : 1;

    // A length that is not finite counts as 1 second, and an unusable rate gives 0 frames, which
    // ends at the minimum capacity.
    const auto clampedSeconds = juce::jlimit (1.0, 600.0, std::isfinite (seconds) ? seconds : 1.0);
    const auto rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 0.0;
    const auto frames = juce::jmin ((double) largestCapacity, clampedSeconds * rate);

    int capacity = minimumCapacity;

    // Doubling from a power of two keeps the capacity one, as the index masks require. 10 seconds
    // at 48000 Hz need 480000 frames and get 524288.
    while ((double) capacity < (double) (int64_t) frames && capacity < largestCapacity)
        capacity *= 2;

    storage.capacity = capacity;
    storage.samples.calloc ((size_t) storage.numChannels * (size_t) capacity);

    // A failed allocation is reported as zero capacity, on which write and both read methods
    // return early.
    if (storage.samples == nullptr)
    {
        storage.capacity = 0;
        storage.numChannels = 0;
    }

    return storage;
}

AudioRingStorage AudioRing::swapIn (AudioRingStorage storage, double newSampleRate)
{
    // The old block moves into the result, so the caller decides when and where it is freed.
    AudioRingStorage previous;
    previous.samples.swapWith (samples);
    previous.capacity = capacity;
    previous.numChannels = numChannels;

    // samples is empty after the first swap, so this one takes the new block and leaves nothing
    // behind in the argument.
    samples.swapWith (storage.samples);
    capacity = samples != nullptr ? storage.capacity : 0;
    numChannels = samples != nullptr ? storage.numChannels : 0;
    mask = juce::jmax (0, capacity - 1);

    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    reset();
    return previous;
}

void AudioRing::reconfigure (double newSampleRate, double seconds, int channels)
{
    // The previous block is freed here, when old goes out of scope.
    auto old = swapIn (allocate (newSampleRate, seconds, channels), newSampleRate);
    juce::ignoreUnused (old);
}

void AudioRing::reset() noexcept
{
    // The samples themselves stay in memory, but readers never go past totalWritten, so they are
    // out of reach.
    writeIndex.store (0, std::memory_order_release);
    totalWritten.store (0, std::memory_order_release);
}

void AudioRing::write (const float* const* channels, int numSourceChannels, int numFrames) noexcept
{
    if (capacity <= 0 || channels == nullptr || numSourceChannels <= 0 || numFrames <= 0)
        return;

    const auto n = juce::jmin (numFrames, capacity);
    // A relaxed load is enough only because one thread at a time writes and so sees its own last
    // store.
    const auto start = writeIndex.load (std::memory_order_relaxed);
    // The block is split where the ring ends: with capacity 32768 and start 32700, 100 frames put
    // 68 at the end and 32 at slot 0.
    const auto firstPart = juce::jmin (n, capacity - start);
    const auto channelsToWrite = juce::jmin (numChannels, numSourceChannels);

    for (int c = 0; c < channelsToWrite; ++c)
    {
        const auto* source = channels[c];

        if (source == nullptr)
            continue;

        auto* ring = samples.get() + (size_t) c * (size_t) capacity;

        for (int i = 0; i < firstPart; ++i)
            storeSample (ring[start + i], source[i]);

        for (int i = firstPart; i < n; ++i)
            storeSample (ring[i - firstPart], source[i]);
    }

    // The index goes out before the count; readers only ever look at the count.
    writeIndex.store ((start + n) & mask, std::memory_order_release);
    // Release pairs with the readers' acquire load: whoever sees the new count also sees the
    // samples stored above.
    totalWritten.fetch_add (n, std::memory_order_release);
}

void AudioRing::copyOut (float* dest, int channel, int start, int count) const noexcept
{
    const auto* ring = samples.get() + (size_t) channel * (size_t) capacity;
    const auto firstPart = juce::jmin (count, capacity - start);

    for (int i = 0; i < firstPart; ++i)
        dest[i] = loadSample (ring[start + i]);

    for (int i = firstPart; i < count; ++i)
        dest[i] = loadSample (ring[i - firstPart]);
}

int AudioRing::readLatest (float* const* dest, int numDest, int numFrames) const noexcept
{
    if (capacity <= 0 || dest == nullptr || numDest <= 0 || numFrames <= 0)
        return 0;

    const auto total = totalWritten.load (std::memory_order_acquire);
    // With 200 frames written and 512 asked for, 200 are available and 312 missing: the
    // destination gets 312 zeros and then the audio, so the newest frame is always last.
    const auto available = (int) juce::jmin ((int64_t) capacity, total, (int64_t) numFrames);
    const auto missing = numFrames - available;

    for (int c = 0; c < numDest; ++c)
    {
        if (dest[c] == nullptr)
            continue;

        juce::FloatVectorOperations::clear (dest[c], missing);

        // Destinations beyond the ring's channels become silent over their whole length.
        if (c >= numChannels)
            juce::FloatVectorOperations::clear (dest[c] + missing, available);
    }

    if (available == 0)
        return 0;

    // The write position is the total modulo the capacity: both start at 0 and move together.
    const auto start = (int) ((total - available) & (int64_t) mask);

    for (int c = 0; c < juce::jmin (numChannels, numDest); ++c)
        if (dest[c] != nullptr)
            copyOut (dest[c] + missing, c, start, available);

    return available;
}

int AudioRing::readFrom (int64_t& cursor, float* const* dest, int numDest, int numFrames) const noexcept
{
    if (capacity <= 0 || dest == nullptr || numDest <= 0 || numFrames <= 0)
        return 0;

    const auto total = totalWritten.load (std::memory_order_acquire);
    const auto oldest = juce::jmax ((int64_t) 0, total - capacity);

    // A reader more than one ring behind jumps to the oldest frame still kept. The return value
    // does not show the gap; only the cursor does.
    if (cursor < oldest)
        cursor = oldest;

    if (cursor >= total)
        return 0;

    // Frames beyond numFrames are left for the next call, since the cursor advances just by what
    // was copied.
    const auto n = (int) juce::jmin ((int64_t) numFrames, total - cursor);
    const auto start = (int) (cursor & (int64_t) mask);

    for (int c = 0; c < numDest; ++c)
    {
        if (dest[c] == nullptr)
            continue;

        if (c < numChannels)
            copyOut (dest[c], c, start, n);
        else
            juce::FloatVectorOperations::clear (dest[c], n);
    }

    cursor += n;
    return n;
}
