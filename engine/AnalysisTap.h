#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

/** The last 32768 frames of the stereo source mix, for the analysis widgets.

    The block callback writes; widgets read on the message thread without locks. Window readers
    (readLatest) take the newest frames and accept a torn frame at the seam. Stream readers
    (readSince) follow a cursor of their own and get every frame once, never a torn one: frames the
    writer has overwritten, or may be overwriting, are reported as skipped instead. The storage is
    allocated once, at construction. */
class AnalysisTap final
{
public:
    static constexpr int capacity = 32768;

    /** Where a stream reader stands: the absolute index of the next frame it wants. A default
        cursor has not read yet. */
    struct Cursor
    {
        int64_t next = -1;
    };

    struct ReadResult
    {
        int frames = 0;         // delivered, oldest first
        int64_t skipped = 0;    // frames that were lost before the delivered ones
    };

    AnalysisTap();

    /** Audio thread. Mono buffers feed both sides; of a block longer than the ring only its last
        32768 frames are kept, though all of them are counted. Samples that are not finite are
        stored as 0. */
    void write (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Stores the rate only when it is above zero. */
    void setSampleRate (double rate) noexcept;
    double getSampleRate() const noexcept       { return sampleRate.load (std::memory_order_relaxed); }

    /** Copies the newest numFrames frames (at most 32768), oldest first. Before the first write
        both destinations get zeros and the result is false. */
    bool readLatest (float* destLeft, float* destRight, int numFrames) const noexcept;

    /** readLatest into three growable arrays (resized to count, 1..32768), with
        mid[i] = (left[i] + right[i]) * 0.5. Message thread; allocates only when an array grows. */
    bool readLatestWithMid (std::vector<float>& left, std::vector<float>& right,
                            std::vector<float>& mid, int count) const;

    /** Copies the frames written since the cursor, oldest first, at most maxFrames (and at most
        32768) of them, and moves the cursor past them. Frames left over stay for the next call.
        A cursor that has not read yet starts round (rate / 60) frames before the newest. Frames
        that were overwritten before they could be copied are counted in `skipped`. Either
        destination may be null. */
    ReadResult readSince (Cursor& cursor, float* destLeft, float* destRight, int maxFrames) const noexcept;

    /** Frames written since construction. */
    int64_t getFramesWritten() const noexcept   { return framesWritten.load (std::memory_order_acquire); }

    bool hasData() const noexcept               { return framesWritten.load (std::memory_order_acquire) > 0; }

private:
    static constexpr int mask = capacity - 1;

    void copyOut (float* destLeft, float* destRight, int64_t first, int count) const noexcept;

    std::vector<float> left, right;

    // framesClaimed goes up before a block's samples are stored, framesWritten after them: a
    // reader that copied frames and then sees framesClaimed knows which of them the writer may
    // have touched meanwhile.
    std::atomic<int64_t> framesClaimed { 0 };
    std::atomic<int64_t> framesWritten { 0 };
    std::atomic<double> sampleRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalysisTap)
};
