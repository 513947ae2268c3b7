#pragma once

#include <juce_core/juce_core.h>

/** A second-order Butterworth low-pass section in transposed direct form II, in double. A new
    section passes the signal through unchanged until it is set up. */
struct LowPassBiquad final
{
    /** Computes the coefficients for the corner frequency and clears the state. */
    void setup (double sampleRate, double frequency) noexcept;

    /** Sets the coefficients from the normalised corner w0 = 2 pi f / rate and clears the state. */
    void setupNormalised (double w0) noexcept;

    double process (double x) noexcept
    {
        const auto y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    // Coefficients already divided by a0, then the two state words.
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    JUCE_LEAK_DETECTOR (LowPassBiquad)
};
