/*
 * Turns frames of samples into per-bin levels in dB, with a smoothed curve and held peaks.
 * setOrder builds the transform, window and bin arrays, and the constructor calls it so that
 * processFrame has them from the start. processFrame windows and transforms the samples, measures
 * the time since the previous frame, then updates level, smoothed level and peak for each bin in
 * that order, as the later ones depend on the earlier.
 */
#include "analysis/SpectrumAnalyser.h"

#include <cmath>

SpectrumAnalyser::SpectrumAnalyser (Clock clockToUse)
    : clock (clockToUse ? std::move (clockToUse) : Clock ([] { return juce::Time::getMillisecondCounterHiRes(); }))
{
    setOrder (11);
}

void SpectrumAnalyser::setOrder (int newOrder)
{
    newOrder = juce::jlimit (minOrder, maxOrder, newOrder);

    // The null test lets the first call build even if order already holds the requested value.
    if (newOrder == order && fft != nullptr)
        return;

    order = newOrder;
    fftSize = 1 << order;
    fft = std::make_unique<juce::dsp::FFT> (order);

    const auto n = (size_t) fftSize;
    window.assign (n, 0.0f);
    double sum = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        // Dividing by n - 1 makes both ends 0 and the mean slightly less than 0.5, so the scale
        // comes from the actual sum: for 2048 it is 2048 / 1023.5.
        window[i] = 0.5f - 0.5f * std::cos (2.0f * 3.1415927f * (float) i / (float) (n - 1));
        sum += (double) window[i];
    }

    // Unit mean, so that the 2 / N magnitude scale reads a full-scale sine as 0 dB.
    const auto scale = (float) ((double) n / sum);

    for (auto& w : window)
        w *= scale;

    fftBuffer.assign (2 * n, 0.0f);
    // A new size changes which frequency a bin stands for, so the old curves and holds are
    // dropped.
    levelDb.assign (n / 2, floorDb);
    smoothedDb.assign (n / 2, floorDb);
    peakDb.assign (n / 2, floorDb);
    peakHoldLeft.assign (n / 2, 0.0f);
}

void SpectrumAnalyser::processFrame (const float* samples, int count) noexcept
{
    const auto n = fftSize;
    // The transform works in place, so the last frame's results must go; this also zero-pads a
    // short frame.
    std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);

    if (samples != nullptr && count > 0)
        std::copy (samples, samples + juce::jmin (n, count), fftBuffer.begin());

    juce::FloatVectorOperations::multiply (fftBuffer.data(), window.data(), juce::jmin ((int) window.size(), n));

    // Only bins below N/2 are read, so the transform may leave the negative half out.
    fft->performFrequencyOnlyForwardTransform (fftBuffer.data(), true);

    const auto now = clock();
    auto dt = lastFrameMs > 0.0 ? (now - lastFrameMs) * 0.001 : 1.0 / 60.0;
    lastFrameMs = now;
    // The upper limit stops a stall from dropping the curves at one stroke; the lower one keeps
    // them falling when two time stamps coincide.
    dt = juce::jlimit (1.0 / 240.0, 0.1, dt);

    const auto bins = n / 2;

    if (bins < 1)
        return;

    // The rates are in dB per 1/60 s, so a frame of 1/30 s falls twice as far.
    const auto fall = (float) (dt * 60.0) * fallRate;
    const auto peakFall = (float) (dt * 60.0) * peakFallRate;
    const auto scale = 2.0f / (float) n;

    for (int i = 0; i < bins; ++i)
    {
        const auto magnitude = scale * fftBuffer[(size_t) i];
        const auto level = magnitude > 0.0f ? juce::jmax (20.0f * std::log10 (magnitude), floorDb) : floorDb;
        levelDb[(size_t) i] = level;

        auto& smoothed = smoothedDb[(size_t) i];
        // Rises at once and falls by at most one step, without passing below the current level.
        smoothed = level > smoothed ? level : juce::jmax (smoothed - fall, level);

        auto& peak = peakDb[(size_t) i];
        auto& hold = peakHoldLeft[(size_t) i];

        if (level > peak)
        {
            peak = level;
            hold = peakHoldSeconds;
        }
        else if (hold > 0.0f)
        {
            hold -= (float) dt;
        }
        else
        {
            // Once the hold has run out, the peak sinks no lower than the smoothed value just
            // updated above.
            peak = juce::jmax (peak - peakFall, smoothed);
        }
    }
}
