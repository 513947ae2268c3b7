/*
 * Feeds tables of text to the number readers and compares the optional results. The rule
 * throughout is that reading goes as far as the text makes sense: no number at all gives 0, while
 * a number that the type cannot hold gives nothing. Callers can therefore tell a value out of
 * range from plain nonsense.
 */
#include "platform/NumbersFromText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::integerFromText;
using platform::numberFromText;

namespace
{
juce::String repeated (const char* piece, int count)
{
    return juce::String::repeatedString (piece, count);
}
} // namespace

TEST (NumbersFromTextTest, IntegersReadAsFarAsTheyGoAndAreAbsentOutOfRange)
{
    struct Case { juce::String text; std::optional<juce::int64> expected; };
    // The two limits of the 64-bit range are read exactly, and one step beyond either is absent.
    // Leading zeros do not count towards the length, so 36 of them before a 7 still give 7.
    const Case cases[] = {
        { "42", 42 },
        { "  -17", -17 },
        { "\t+8", 8 },
        { "12abc", 12 },
        { "3.9", 3 },
        { "abc", 0 },
        { "", 0 },
        { "-", 0 },
        { "+-5", 0 },
        { "--5", 0 },
        { "0000000000000000000000000000000000007", 7 },
        { "9223372036854775807", std::numeric_limits<juce::int64>::max() },
        { "-9223372036854775808", std::numeric_limits<juce::int64>::min() },
        { "9223372036854775808", std::nullopt },
        { "-9223372036854775809", std::nullopt },
        { repeated ("4", 5000), std::nullopt },
        { "-" + repeated ("9", 40) + "x", std::nullopt },
    };

    for (const auto& c : cases)
    {
        // Some of the texts are thousands of characters long, so the trace shows the first 60.
        SCOPED_TRACE (c.text.substring (0, 60));
        EXPECT_EQ (integerFromText (c.text), c.expected);
    }
}

TEST (NumbersFromTextTest, NumbersReadAsFarAsTheyGoAndAreAbsentWhenNotFinite)
{
    struct Case { juce::String text; std::optional<double> expected; };
    // Absence covers both ends: 1e999 is too large, and a 5 after 2000 zeros is too small to be
    // told from 0. "0x10" stops at the x and gives 0.
    const Case cases[] = {
        { "1.5", 1.5 },
        { "  -0.25", -0.25 },
        { "+3", 3.0 },
        { ".5", 0.5 },
        { "5.", 5.0 },
        { "2e3", 2000.0 },
        { "2E-3x", 0.002 },
        { "7e", 7.0 },
        { "120 bpm", 120.0 },
        { "abc", 0.0 },
        { "", 0.0 },
        { "--1", 0.0 },
        { "0x10", 0.0 },
        { "inf", std::nullopt },
        { "-Infinity", std::nullopt },
        { "nan", std::nullopt },
        { "1e999", std::nullopt },
        { "1e9998888" + repeated ("8", 3000), std::nullopt },
        { repeated ("4", 400) + "E44" + repeated ("4", 400), std::nullopt },
        { "0." + repeated ("0", 2000) + "5", std::nullopt },
        { "0." + repeated ("0", 20) + "5", 5.0e-21 },
        { repeated ("1", 30), 1.1111111111111111e29 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substring (0, 60));
        const auto value = numberFromText (c.text);
        // Stops here on a mismatch, so the value is not read below when there is none.
        ASSERT_EQ (value.has_value(), c.expected.has_value());

        if (c.expected.has_value())
        {
            EXPECT_DOUBLE_EQ (*value, *c.expected);
        }
    }
}

TEST (NumbersFromTextTest, NumbersForFloatsAreAbsentBeyondTheFloatRange)
{
    struct Case { juce::String text; std::optional<double> expected; };
    // The largest float is about 3.403e38, so 3.4e38 still fits and 3.5e38 does not.
    const Case cases[] = {
        { "0.7", 0.7 },
        { "-2.5", -2.5 },
        { "abc", 0.0 },
        { "3.4e38", 3.4e38 },
        { "-3.4e38", -3.4e38 },
        { "3.5e38", std::nullopt },
        { "1e39", std::nullopt },
        { "-1e39", std::nullopt },
        { "1e300", std::nullopt },
        { "inf", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto value = platform::floatRangeNumberFromText (c.text);
        ASSERT_EQ (value.has_value(), c.expected.has_value());

        if (c.expected.has_value())
        {
            // An exact comparison, because the result keeps its double precision: 0.7 passed
            // through a float would differ.
            EXPECT_EQ (*value, *c.expected);
            EXPECT_TRUE (std::isfinite ((float) *value));
        }
    }
}
