#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

/** The sample storage of an AudioRing, detached from it: built off the audio thread by
    AudioRing::allocate and exchanged by AudioRing::swapIn. */
struct AudioRingStorage
{
    juce::HeapBlock<float> samples;   // numChannels * capacity values, channel-major
    int capacity = 0;                 // frames per channel, a power of two (0 when empty)
    int numChannels = 0;
};

/** A multichannel float history ring with a power-of-two capacity.

    One writer (the audio thread) appends blocks; any number of readers on other threads take the
    most recent frames or follow a cursor of their own. Readers never block the writer: a reader
    that copies while the writer overwrites the oldest frames may get a mixture of old and new
    samples, which the clip grab and the video audio pull accept. The total frame count is the one
    value readers synchronise on; every read position is derived from a single snapshot of it, so
    a reader never pairs a fresh write position with a stale count. */
class AudioRing final
{
public:
    AudioRing() = default;

    /** Builds zeroed storage for at least `seconds` (1..600) at sampleRate, never below 32768
        frames. Allocates: never call it on the audio thread. */
    static AudioRingStorage allocate (double sampleRate, double seconds, int channels);

    /** Installs new storage and hands back the previous one for the caller to release.
        Only while no write can run (processing suspended or not started). */
    AudioRingStorage swapIn (AudioRingStorage storage, double sampleRate);

    /** allocate + swapIn, releasing the old storage. Same threading rule as swapIn. */
    void reconfigure (double sampleRate, double seconds, int channels);

    /** Forgets what was written (the samples stay). Only while no write can run. */
    void reset() noexcept;

    /** Audio thread only. Appends numFrames frames; a block longer than the ring keeps only its
        first capacity frames. Ring channels beyond numChannels, or with a null source, keep their
        old content. */
    void write (const float* const* channels, int numChannels, int numFrames) noexcept;

    /** Copies the newest frames, right-aligned: the newest frame always lands in the last sample.
        Missing history is zero-filled at the front. Returns the number of real frames. */
    int readLatest (float* const* dest, int numDest, int numFrames) const noexcept;

    /** Copies up to numFrames frames starting at the caller's absolute frame position and
        advances it. A cursor that fell behind the oldest kept frame is moved up to it first. */
    int readFrom (int64_t& cursor, float* const* dest, int numDest, int numFrames) const noexcept;

    int getCapacity() const noexcept                { return capacity; }
    int getNumChannels() const noexcept             { return numChannels; }
    double getSampleRate() const noexcept           { return sampleRate; }
    int64_t getTotalWritten() const noexcept        { return totalWritten.load (std::memory_order_acquire); }

private:
    void copyOut (float* dest, int channel, int start, int count) const noexcept;

    int capacity = 0;
    int mask = 0;
    int numChannels = 0;
    juce::HeapBlock<float> samples;
    std::atomic<int> writeIndex { 0 };            // written by the writer only
    std::atomic<int64_t> totalWritten { 0 };      // published after the samples it counts
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRing)
};
