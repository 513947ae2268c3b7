#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

/** The last 32768 frames of the stereo source mix, for the analysis widgets.

    The block callback writes; widgets read on the message thread without locks and accept a
    torn frame at the seam. The storage is allocated once, at construction. */
class AnalysisTap final
{
public:
    static constexpr int capacity = 32768;

    AnalysisTap();

    /** Audio thread. Mono buffers feed both sides; a block longer than the ring simply wraps. */
    void write (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Stores the rate only when it is above zero. */
    void setSampleRate (double rate) noexcept;
    double getSampleRate() const noexcept       { return sampleRate.load (std::memory_order_relaxed); }

    /** Copies the newest numFrames frames (at most 32768), oldest first. Before the first write
        both destinations get zeros and the result is false. */
    bool readLatest (float* destLeft, float* destRight, int numFrames) const noexcept;

    bool hasData() const noexcept               { return written.load (std::memory_order_acquire); }

private:
    static constexpr int mask = capacity - 1;

    std::vector<float> left, right;
    std::atomic<int> writeIndex { 0 };
    std::atomic<bool> written { false };
    std::atomic<double> sampleRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalysisTap)
};
