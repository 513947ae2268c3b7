/*
 * Holds the stateless conversions behind the meters: rate comparison, band colours, note names and
 * level scaling.
 */
#include "analysis/MeterHelpers.h"

#include <cmath>

namespace MeterHelpers
{
bool sampleRateMoved (double tapRate, double preparedRate) noexcept
{
    return std::abs (tapRate - preparedRate) > 0.5;
}

juce::Colour bandMixColour (float low, float mid, float high) noexcept
{
    // Cubing lets the strongest band dominate: inputs of 1 and 0.5 weigh 1 and 0.125.
    auto a = low * low * low;
    auto b = mid * mid * mid;
    auto c = high * high * high;
    // The small constant avoids dividing by zero on silence.
    const auto sum = a + b + c + 1.0e-9f;
    a /= sum;
    b /= sum;
    c /= sum;

    auto red = a + 0.15f * b + 0.1f * c;
    auto green = 0.1f * a + b + 0.35f * c;
    auto blue = 0.08f * a + 0.2f * b + c;
    const auto largest = juce::jmax (red, green, blue);

    // Scaling the largest component to 1 leaves the hue to show the mix, not the loudness; silence
    // skips this and stays black.
    if (largest > 1.0e-6f)
    {
        red /= largest;
        green /= largest;
        blue /= largest;
    }

    return juce::Colour::fromFloatRGBA (red, green, blue, 1.0f);
}

juce::String frequencyToNoteName (double hz)
{
    // Written as a negation so that NaN is rejected too.
    if (! (hz > 0.0) || ! std::isfinite (hz))
        return {};

    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // std::round takes halves away from zero; A4 = 440 Hz = note 69.
    const auto note = (int) std::round (12.0 * std::log2 (hz / 440.0) + 69.0);
    const auto octave = note / 12 - 1;
    // The remainder of a negative note is negative; adding 12 keeps the index in 0..11.
    const auto pitchClass = ((note % 12) + 12) % 12;
    return juce::String (names[pitchClass]) + juce::String (octave);
}

float levelToUnit (float decibels, int levelCurve, float brightness) noexcept
{
    // At -48 dB x is 42: the logarithmic curve gives 0.5, the amplitude curve 10^-2.1, about
    // 0.008.
    const auto x = decibels + 90.0f;

    // 10^4.2 is the amplitude ratio of 84 dB, the span from -90 to -6 dB.
    const auto unit = levelCurve == 1 ? juce::jlimit (0.0f, 1.0f, std::pow (10.0f, x / 20.0f) / std::pow (10.0f, 4.2f))
                                      : juce::jlimit (0.0f, 1.0f, x / 84.0f);

    return juce::jlimit (0.0f, 1.0f, (2.0f * brightness + 1.0f) * unit);
}
} // namespace MeterHelpers
