#pragma once

namespace resampling
{

/** Per-channel state of the five-point Lagrange resampler: the last five input samples in a
    circular history and the sub-sample position of the next output. */
struct LagrangeState
{
    static constexpr int historySize = 5;

    float history[historySize] {};
    double position = 1.0;   // 1.0 means "take a new input sample before the next output"
    int historyIndex = 0;    // where the oldest sample sits, 0..4

    void reset() noexcept;
};

/** Produces count output samples from input, read from its start, stepping ratio input samples
    per output sample, and returns how many input samples it consumed.

    The caller supplies at least count * ratio + 2 input samples; the function never reads past
    numInput (should the caller's sizing ever be wrong it feeds zeros instead). This is the same
    interpolation as juce::LagrangeInterpolator, usable on plain per-channel state. */
int resampleFractional (LagrangeState& state, double ratio, float* output, int count,
                        const float* input, int numInput) noexcept;

} // namespace resampling
