#pragma once

#include <juce_dsp/juce_dsp.h>

#include <functional>
#include <memory>
#include <vector>

/** Turns the newest block of mono samples into a magnitude spectrum in dB and keeps, per bin, a
    falling display level and a held peak, independent of the frame rate. Message thread.

    Bin k (0 <= k < N/2) stands for k * sampleRate / N. Levels are dB relative to a full-scale
    sine (about 0 dB for a sine of amplitude 1 on a bin), floored at -100. */
class SpectrumAnalyser final
{
public:
    /** Milliseconds of the high-resolution counter; juce::Time::getMillisecondCounterHiRes unless
        a test steps it. */
    using Clock = std::function<double()>;

    static constexpr int minOrder = 10;
    static constexpr int maxOrder = 14;
    static constexpr float floorDb = -100.0f;
    static constexpr float peakHoldSeconds = 0.75f;

    explicit SpectrumAnalyser (Clock clockToUse = {});

    /** Chooses N = 2^order (order clamped to 10..14) and resets every level and hold. The current
        order again changes nothing. Allocates. */
    void setOrder (int newOrder);

    /** Analyses the newest `count` samples, oldest first (fewer than N are zero-padded, of more
        only the first N are taken). Allocates nothing. */
    void processFrame (const float* samples, int count) noexcept;

    int order = 11;
    int fftSize = 2048;
    float fallRate = 2.4f;          // dB the smoothed level may fall per 1/60 s; the owner keeps it >= 0.01
    float peakFallRate = 1.008f;    // dB the peak falls per 1/60 s once its hold has run out
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window;      // symmetric Hann scaled to unit mean
    std::vector<float> fftBuffer;   // 2N
    std::vector<float> levelDb;     // N/2, this frame
    std::vector<float> smoothedDb;  // N/2, rises at once, falls at fallRate
    std::vector<float> peakDb;      // N/2
    std::vector<float> peakHoldLeft; // N/2, seconds
    double lastFrameMs = 0.0;       // 0: no frame yet

private:
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyser)
};
