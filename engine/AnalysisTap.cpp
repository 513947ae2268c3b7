#include "engine/AnalysisTap.h"

namespace
{
    // Readers overlap the writer by design; relaxed atomic accesses keep that well defined.
    inline void storeSample (float& where, float value) noexcept
    {
        std::atomic_ref<float> (where).store (value, std::memory_order_relaxed);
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
    const auto* sourceLeft = buffer.getReadPointer (0);
    const auto* sourceRight = buffer.getReadPointer (buffer.getNumChannels() >= 2 ? 1 : 0);
    auto index = writeIndex.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        storeSample (left[(size_t) index], sourceLeft[i]);
        storeSample (right[(size_t) index], sourceRight[i]);
        index = (index + 1) & mask;
    }

    writeIndex.store (index, std::memory_order_release);
    written.store (true, std::memory_order_release);
}

void AnalysisTap::setSampleRate (double rate) noexcept
{
    if (rate > 0.0)
        sampleRate.store (rate, std::memory_order_relaxed);
}

bool AnalysisTap::readLatest (float* destLeft, float* destRight, int numFrames) const noexcept
{
    if (numFrames <= 0)
        return false;

    numFrames = juce::jmin (numFrames, capacity);

    if (! written.load (std::memory_order_acquire))
    {
        if (destLeft != nullptr)
            juce::FloatVectorOperations::clear (destLeft, numFrames);

        if (destRight != nullptr)
            juce::FloatVectorOperations::clear (destRight, numFrames);

        return false;
    }

    const auto start = (writeIndex.load (std::memory_order_acquire) - numFrames) & mask;

    for (int i = 0; i < numFrames; ++i)
    {
        const auto index = (size_t) ((start + i) & mask);

        if (destLeft != nullptr)
            destLeft[i] = loadSample (left[index]);

        if (destRight != nullptr)
            destRight[i] = loadSample (right[index]);
    }

    return true;
}
