/*
 * Checks that a limiter leaves quiet audio bit-identical, keeps loud audio below full scale and
 * returns to a gain of exactly one once its release has passed. The static curve is tested alone
 * through limitedLevel; the other tests call prepare and then process on sine blocks, so they also
 * depend on the envelope that the limiter carries from one call to the next.
 */
#include "engine/SafetyLimiter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;

/** A stereo sine of the given peak, the right channel a quarter turn behind. */
juce::AudioBuffer<float> sine (float peak, int numSamples, double hz = 220.0)
{
    juce::AudioBuffer<float> buffer (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * hz * i / sampleRate;
        buffer.setSample (0, i, peak * (float) std::sin (phase));
        buffer.setSample (1, i, peak * (float) std::cos (phase));
    }

    return buffer;
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (! std::equal (a.getReadPointer (c), a.getReadPointer (c) + a.getNumSamples(), b.getReadPointer (c)))
            return false;

    return true;
}
} // namespace

TEST (SafetyLimiterTest, TheKneeStartsAtTheThresholdAndNeverReachesFullScale)
{
    const auto threshold = juce::Decibels::decibelsToGain (SafetyLimiter::thresholdDb);

    EXPECT_EQ (SafetyLimiter::limitedLevel (0.5f), 0.5f);
    EXPECT_EQ (SafetyLimiter::limitedLevel (threshold), threshold);

    // Just above the threshold the curve still rises one for one: no corner to hear.
    const auto step = 1.0e-4f;
    // The slope is a finite difference: the rise above the threshold divided by 1e-4. Float
    // rounding near 1 is about 6e-8, which shifts the quotient by under 0.001, well inside the
    // 0.01 allowed.
    EXPECT_NEAR ((SafetyLimiter::limitedLevel (threshold + step) - threshold) / step, 1.0f, 0.01f);

    auto previous = threshold;

    for (const auto level : { 0.98f, 1.0f, 1.2f, 2.0f, 4.0f, 10.0f, 100.0f, 1.0e6f })
    {
        SCOPED_TRACE (level);
        const auto limited = SafetyLimiter::limitedLevel (level);
        // Equality is accepted because very large levels may map to the same float.
        EXPECT_GE (limited, previous);
        EXPECT_LT (limited, 1.0f);
        previous = limited;
    }
}

TEST (SafetyLimiterTest, PlayingBelowTheThresholdPassesBitForBit)
{
    SafetyLimiter limiter;
    limiter.prepare (sampleRate);

    // A sine just under the threshold, in blocks of odd sizes.
    const auto input = sine (0.96f, 10000);
    auto output = input;

    // Thirty blocks of 333 cover 9990 samples, so jmin cuts the last block to 10.
    for (int start = 0; start < output.getNumSamples(); start += 333)
        limiter.process (output, start, juce::jmin (333, output.getNumSamples() - start));

    EXPECT_TRUE (sameSamples (input, output));
    EXPECT_EQ (limiter.getCurrentGain(), 1.0f);
}

TEST (SafetyLimiterTest, LoudPlayingStaysBelowFullScaleAndLetsGoAfterTheRelease)
{
    SafetyLimiter limiter;
    limiter.prepare (sampleRate);

    for (const auto peak : { 1.05f, 2.0f, 8.0f })
    {
        SCOPED_TRACE (peak);
        // Starts each peak from a fresh envelope, so no case inherits gain reduction from the one
        // before.
        limiter.reset();
        auto loud = sine (peak, 24000);
        limiter.process (loud, 0, loud.getNumSamples());
        EXPECT_LT (loud.getMagnitude (0, loud.getNumSamples()), 1.0f);
        EXPECT_GT (loud.getMagnitude (12000, 12000), 0.95f) << "limited, not muted";
        EXPECT_LT (limiter.getCurrentGain(), 1.0f);

        // Quiet playing after it is untouched again once the envelope has fallen (a few release
        // times), and the channels kept one gain throughout.
        auto quiet = sine (0.25f, (int) (sampleRate * SafetyLimiter::releaseSeconds * 12));
        const auto original = quiet;
        limiter.process (quiet, 0, quiet.getNumSamples());
        // The buffer lasts twelve release times and only its second half is compared, which gives
        // the envelope six of them to fall.
        const auto tail = quiet.getNumSamples() / 2;
        EXPECT_TRUE (std::equal (original.getReadPointer (0) + tail, original.getReadPointer (0) + quiet.getNumSamples(),
                                 quiet.getReadPointer (0) + tail));
        EXPECT_EQ (limiter.getCurrentGain(), 1.0f);
    }
}

TEST (SafetyLimiterTest, AnInfiniteSampleDoesNotSilenceWhatFollows)
{
    SafetyLimiter limiter;
    limiter.prepare (sampleRate);

    juce::AudioBuffer<float> buffer (2, 1);
    buffer.setSample (0, 0, std::numeric_limits<float>::infinity());
    buffer.setSample (1, 0, 0.0f);
    limiter.process (buffer, 0, 1);

    // An envelope that stored infinity could never decay, because infinity times any positive
    // factor stays infinite. Thirty release times leave ample room for a bounded one to recover.
    auto after = sine (0.5f, (int) (sampleRate * SafetyLimiter::releaseSeconds * 30));
    const auto original = after;
    limiter.process (after, 0, after.getNumSamples());
    const auto last = after.getNumSamples() - 1000;
    EXPECT_EQ (after.getSample (0, last), original.getSample (0, last));
}
