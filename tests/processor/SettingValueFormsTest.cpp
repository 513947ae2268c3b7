/*
 * Checks that the attribute readers return the caller's fallback, not a clipped or wrapped number,
 * when a value does not fit its type, and that a list of saved accents drops only the entry that
 * does not fit.
 */
#include "processor/SettingValueForms.h"

#include <gtest/gtest.h>

#include <limits>

using namespace settingforms;

namespace
{
juce::String repeated (const char* piece, int count)
{
    return juce::String::repeatedString (piece, count);
}
} // namespace

TEST (SettingValueFormsTest, AttributeReadersKeepTheAbsentValueForNumbersOutOfRange)
{
    auto e = juce::parseXML ("<s big=\"" + repeated ("4", 300) + "\" wide=\"3000000000\" tiny=\"-3000000000\""
                             " huge=\"1e9998888\" beyondFloat=\"-1e39\" largestFloat=\"3.4e38\" colour=\"18446744073709551616\" fine=\"4294925147\"/>");
    ASSERT_NE (e, nullptr);

    EXPECT_EQ (readInt (*e, "big", 7), 7);
    EXPECT_EQ (readInt (*e, "wide", 7), 7);
    EXPECT_EQ (readInt (*e, "tiny", 7), 7);
    EXPECT_EQ (readNumber (*e, "huge", 1.5), 1.5);
    EXPECT_EQ (readNumber (*e, "big", 1.5), 1.5);
    EXPECT_EQ (readNumber (*e, "beyondFloat", 1.5), 1.5);
    EXPECT_EQ (readNumber (*e, "largestFloat", 1.5), 3.4e38);
    EXPECT_EQ (readColour (*e, "colour", 0x11223344u), 0x11223344u);
    // 4294925147 is 0xFFFF5B5B: too large for a signed 32-bit integer but within an unsigned one,
    // so it is read.
    EXPECT_EQ (readColour (*e, "fine", 0), 0xFFFF5B5Bu);
    EXPECT_EQ (parseSavedAccents ("1, " + repeated ("9", 50) + " ,2"), (juce::Array<juce::uint32> { 1u, 2u }));
}
