#pragma once

#include "engine/AnalysisTap.h"

#include <JuceHeader.h>

#include <cmath>
#include <functional>
#include <vector>

namespace tonefold::test
{
/** A generated stereo signal: one (left, right) pair per frame index. */
using StereoSignal = std::function<std::pair<float, float> (int frame, double rate)>;

inline StereoSignal sineSignal (double hz, float amplitude = 1.0f)
{
    return [=] (int n, double rate)
    {
        const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * n / rate);
        return std::pair<float, float> { v, v };
    };
}

inline StereoSignal silenceSignal()
{
    return [] (int, double) { return std::pair<float, float> { 0.0f, 0.0f }; };
}

/** Left carries the signal, right its negative. */
inline StereoSignal antiPhase (StereoSignal signal)
{
    return [signal] (int n, double rate)
    {
        const auto v = signal (n, rate).first;
        return std::pair<float, float> { v, -v };
    };
}

/** Only the left channel carries the signal. */
inline StereoSignal leftOnly (StereoSignal signal)
{
    return [signal] (int n, double rate) { return std::pair<float, float> { signal (n, rate).first, 0.0f }; };
}

/** A C major chord (C4, E4, G4, C5) with low noise, the same on both sides. */
inline StereoSignal chordWithNoise (float amplitude = 0.2f)
{
    auto random = std::make_shared<juce::Random> (7);

    return [=] (int n, double rate)
    {
        double v = 0.01 * (random->nextDouble() * 2.0 - 1.0);

        for (auto hz : { 261.63, 329.63, 392.0, 523.25 })
            v += amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * n / rate);

        return std::pair<float, float> { (float) v, (float) v };
    };
}

/** Writes frames of a signal into a tap in blocks of 512, continuing from the tap's own count. */
inline void feedTap (AnalysisTap& tap, const StereoSignal& signal, int numFrames, double rate = 48000.0)
{
    tap.setSampleRate (rate);
    juce::AudioBuffer<float> block (2, 512);
    auto frame = (int) tap.getFramesWritten();

    for (int done = 0; done < numFrames;)
    {
        const auto n = juce::jmin (512, numFrames - done);

        for (int i = 0; i < n; ++i)
        {
            const auto [l, r] = signal (frame + i, rate);
            block.setSample (0, i, l);
            block.setSample (1, i, r);
        }

        tap.write (block, n);
        frame += n;
        done += n;
    }
}

/** A millisecond clock that moves one 60th of a second on every reading. */
struct SteppingClock
{
    double now = 1000.0;
    double step = 1000.0 / 60.0;

    double next()   { now += step; return now; }
};
} // namespace tonefold::test
