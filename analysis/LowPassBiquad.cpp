/*
 * Derives a low-pass section's coefficients from its corner; retuning a running section also
 * restarts it from rest.
 */
#include "analysis/LowPassBiquad.h"

#include <cmath>

void LowPassBiquad::setup (double sampleRate, double frequency) noexcept
{
    setupNormalised (6.283185307179586 * frequency / sampleRate);
}

void LowPassBiquad::setupNormalised (double w0) noexcept
{
    // Q = 1 / sqrt (2): maximally flat.
    const auto alpha = std::sin (w0) / 1.41421356;
    const auto cosine = std::cos (w0);
    const auto a0 = 1.0 + alpha;

    // b0 + b1 + b2 equals 1 + a1 + a2, so the gain at 0 Hz is 1.
    b0 = (1.0 - cosine) * 0.5 / a0;
    b1 = (1.0 - cosine) / a0;
    b2 = b0;
    a1 = -2.0 * cosine / a0;
    a2 = (1.0 - alpha) / a0;
    s1 = 0.0;
    s2 = 0.0;
}
