#pragma once

#include "engine/FractionalResampling.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

/** What SourceBus::getSlotStats reports about one capture slot. The counters accumulate from the
    last prepare or resetSlot. */
struct SourceSlotStats
{
    int underruns = 0;
    int trims = 0;
    int overruns = 0;
    int cushion = 0;
    int fill = 0;
    double driftPpm = 0.0;
};

/** Eight slots of external audio for the source mix.

    Slot 0 is the program's own sound (the block callback adds it itself, using only the slot's
    enabled flag, gain and track mask); slot 1 is desktop audio and slot 2 the audio input; slots
    3 to 7 are never enabled. Each of slots 1..7 is a single-producer, single-consumer stereo
    ring: a capture thread writes blocks at its own rate, and once per block the audio thread
    resamples what arrived to the output rate, steering a small rate correction so the backlog
    stays near a cushion that absorbs the capture's jitter. Captured audio only reaches the
    source mix and the record tracks, never the output. */
class SourceBus final
{
public:
    static constexpr int numSlots = 8;
    static constexpr int appSlot = 0;
    static constexpr int desktopSlot = 1;
    static constexpr int inputSlot = 2;

    SourceBus();

    /** Sizes every ring and scratch array. Only while no capture writer and no mix run. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Capture thread of the slot (slots 1..7). Mono input feeds both sides. A block that does
        not fit is cut and counted as an overrun. */
    void write (int slot, const float* const* channels, int numChannels, int numFrames, double captureRate) noexcept;

    /** Audio thread. Adds every running slot 1..7 into mix (two channels) and, when tracks has
        eight channels, into the record tracks chosen by each slot's track mask. */
    void mixInto (juce::AudioBuffer<float>& mix, juce::AudioBuffer<float>* tracks, int numSamples) noexcept;

    /** Message thread, while the slot is disabled and its writer stopped (slots 1..7). */
    void resetSlot (int slot) noexcept;

    SourceSlotStats getSlotStats (int slot) const noexcept;

    // Settings, written on the message thread and read by the audio thread once per block.
    bool isEnabled (int slot) const noexcept;
    void setEnabled (int slot, bool on) noexcept;
    float getGain (int slot) const noexcept;
    void setGain (int slot, float gain) noexcept;
    int getTrackMask (int slot) const noexcept;
    void setTrackMask (int slot, int mask) noexcept;
    int combinedTrackMask() const noexcept;
    bool hasActiveSource() const noexcept;

    double getSampleRate() const noexcept       { return sampleRate; }
    int getMaxBlockSize() const noexcept        { return maxBlockSize; }
    int getSlotCapacity (int slot) const noexcept;
    double getCaptureRate (int slot) const noexcept;

private:
    struct Slot
    {
        std::atomic<bool> enabled { false };
        std::atomic<float> gain { 1.0f };
        std::atomic<double> captureRate { 0.0 };   // written by the capture thread
        std::atomic<int> trackMask { 0 };

        int capacity = 1;
        std::atomic<int> readIndex { 0 };    // moved only by the audio thread
        std::atomic<int> writeIndex { 0 };   // moved only by the slot's writer
        std::vector<float> ringLeft, ringRight;

        // Mixer state, touched only by the audio thread (and by prepare/resetSlot while idle).
        resampling::LagrangeState interpolatorLeft, interpolatorRight;
        std::atomic<bool> started { false };
        int cushion = 0;
        int relaxCounter = 0;
        std::atomic<int> largestWrite { 0 };
        double smoothedFill = 0.0;
        std::atomic<double> drift { 0.0 };

        std::atomic<int> underruns { 0 }, trims { 0 }, overruns { 0 };
        std::atomic<int> lastCushion { 0 }, lastFill { 0 };

        void clearRunningState() noexcept;
    };

    static bool isCaptureSlot (int slot) noexcept    { return slot >= 1 && slot < numSlots; }
    static bool isAnySlot (int slot) noexcept        { return slot >= 0 && slot < numSlots; }

    void mixSlot (Slot&, int n, juce::AudioBuffer<float>& mix, juce::AudioBuffer<float>* tracks) noexcept;

    double sampleRate = 44100.0;
    int maxBlockSize = 512;
    std::array<Slot, numSlots> slots;
    std::vector<float> scratchLeft, scratchRight;
    std::vector<float> resampledLeft, resampledRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceBus)
};
