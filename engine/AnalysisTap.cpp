#include "engine/AnalysisTap.h"

#include <cmath>

namespace
{
    // Readers overlap the writer by design; relaxed atomic accesses keep that well defined.
    inline void storeSample (float& where, float value) noexcept
    {
        std::atomic_ref<float> (where).store (value, std::memory_order_relaxed);
    }

    // A single inf or NaN from a hosted plug-in or a captured source would stay in the widgets'
    // filter and smoothing state for good; the analysis hears it as silence instead.
    inline float finiteOrZero (float value) noexcept
    {
        return std::isfinite (value) ? value : 0.0f;
    }

    inline float loadSample (const float& where) noexcept
    {
        return std::atomic_ref<float> (const_cast<float&> (where)).load (std::memory_order_relaxed);
    }
}

AnalysisTap::AnalysisTap()
    : left ((size_t) capacity, 0.0f),
      right ((size_t) capacity, 0.0f)
{
}

void AnalysisTap::write (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.getNumChannels() <= 0 || numSamples <= 0)
        return;

    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (numSamples <= 0)
        return;

    const auto* sourceLeft = buffer.getReadPointer (0);
    const auto* sourceRight = buffer.getReadPointer (buffer.getNumChannels() >= 2 ? 1 : 0);
    const auto total = framesWritten.load (std::memory_order_relaxed);

    // Announce the frames before touching their slots. The fence orders this store before every
    // sample store below; a reader that sees one of those samples also sees the claim.
    framesClaimed.store (total + numSamples, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    // Of a block longer than the ring only the last frames would survive anyway.
    const auto skip = juce::jmax (0, numSamples - capacity);

    for (int i = skip; i < numSamples; ++i)
    {
        const auto index = (size_t) ((total + i) & mask);
        storeSample (left[index], finiteOrZero (sourceLeft[i]));
        storeSample (right[index], finiteOrZero (sourceRight[i]));
    }

    framesWritten.store (total + numSamples, std::memory_order_release);
}

void AnalysisTap::setSampleRate (double rate) noexcept
{
    if (rate > 0.0)
        sampleRate.store (rate, std::memory_order_relaxed);
}

void AnalysisTap::copyOut (float* destLeft, float* destRight, int64_t first, int count) const noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto index = (size_t) ((first + i) & mask);

        if (destLeft != nullptr)
            destLeft[i] = loadSample (left[index]);

        if (destRight != nullptr)
            destRight[i] = loadSample (right[index]);
    }
}

bool AnalysisTap::readLatest (float* destLeft, float* destRight, int numFrames) const noexcept
{
    if (numFrames <= 0)
        return false;

    numFrames = juce::jmin (numFrames, capacity);
    const auto total = framesWritten.load (std::memory_order_acquire);

    if (total <= 0)
    {
        if (destLeft != nullptr)
            juce::FloatVectorOperations::clear (destLeft, numFrames);

        if (destRight != nullptr)
            juce::FloatVectorOperations::clear (destRight, numFrames);

        return false;
    }

    // Slots never written since construction hold zeros, so a short history reads zeros first.
    copyOut (destLeft, destRight, total - numFrames, numFrames);
    return true;
}

bool AnalysisTap::readLatestWithMid (std::vector<float>& destLeft, std::vector<float>& destRight,
                                     std::vector<float>& mid, int count) const
{
    count = juce::jlimit (1, capacity, count);
    destLeft.resize ((size_t) count);
    destRight.resize ((size_t) count);
    mid.resize ((size_t) count);

    const auto result = readLatest (destLeft.data(), destRight.data(), count);

    for (size_t i = 0; i < (size_t) count; ++i)
        mid[i] = (destLeft[i] + destRight[i]) * 0.5f;

    return result;
}

AnalysisTap::ReadResult AnalysisTap::readSince (Cursor& cursor, float* destLeft, float* destRight,
                                                int maxFrames) const noexcept
{
    ReadResult result;
    const auto total = framesWritten.load (std::memory_order_acquire);

    if (cursor.next < 0)
    {
        const auto firstRead = juce::jlimit (1, capacity, juce::roundToInt (getSampleRate() / 60.0));
        cursor.next = juce::jmax ((int64_t) 0, total - firstRead);
    }

    // A cursor from the future (it cannot come from this tap) starts again at the newest frame.
    if (cursor.next > total)
        cursor.next = total;

    // Frames older than one ring are gone for certain.
    const auto oldestKept = total - capacity;

    if (cursor.next < oldestKept)
    {
        result.skipped = oldestKept - cursor.next;
        cursor.next = oldestKept;
    }

    const auto count = (int) juce::jmin ((int64_t) juce::jlimit (0, capacity, maxFrames), total - cursor.next);

    if (count <= 0)
        return result;

    copyOut (destLeft, destRight, cursor.next, count);

    // Whatever the writer claimed meanwhile may have replaced the oldest frames of the copy: those
    // count as skipped, and the rest moves to the front.
    std::atomic_thread_fence (std::memory_order_acquire);
    const auto claimed = framesClaimed.load (std::memory_order_relaxed);
    const auto torn = (int) juce::jlimit ((int64_t) 0, (int64_t) count, claimed - capacity - cursor.next);

    if (torn > 0)
    {
        const auto kept = count - torn;

        if (destLeft != nullptr && kept > 0)
            std::memmove (destLeft, destLeft + torn, sizeof (float) * (size_t) kept);

        if (destRight != nullptr && kept > 0)
            std::memmove (destRight, destRight + torn, sizeof (float) * (size_t) kept);

        result.skipped += torn;
    }

    result.frames = count - torn;
    cursor.next += count;
    return result;
}
