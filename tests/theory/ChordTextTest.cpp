/*
 * Checks a text type that keeps short chord names in an inline buffer and longer ones whole
 * elsewhere. Comparing, appending, copying and moving must give the same results on both sides of
 * that limit. Lengths are counted in UTF-8 bytes, not characters.
 */
#include "theory/ChordText.h"

#include <gtest/gtest.h>

namespace
{
TEST (ChordText, HoldsShortTextAndComparesWithEveryStringKind)
{
    ChordText text ("Cm7");
    text.append ("/");
    text.append ('G');

    EXPECT_EQ (text, "Cm7/G");
    EXPECT_EQ (text, juce::String ("Cm7/G"));
    EXPECT_EQ (juce::String ("Cm7/G"), text);
    EXPECT_EQ (text, ChordText ("Cm7/G"));
    EXPECT_NE (text, "Cm7");
    EXPECT_EQ (text.getNumBytes(), 5u);
    EXPECT_STREQ (text.toRawUTF8(), "Cm7/G");
    EXPECT_EQ (text.toString(), "Cm7/G");

    const juce::String converted = text;
    EXPECT_EQ (converted, "Cm7/G");

    text.clear();
    EXPECT_TRUE (text.isEmpty());
    EXPECT_EQ (text, "");
    EXPECT_STREQ (text.toRawUTF8(), "");
}

TEST (ChordText, TextLongerThanTheBufferIsKeptWhole)
{
    const juce::String label = "maj13(#5,b9,#9,11,#11)(add2,4,6)(omit 3)/verylongspellinglabel";
    // Without this the label might fit the buffer and the growth below would go untested.
    ASSERT_GT ((size_t)label.getNumBytesAsUTF8(), ChordText::inlineCapacity);

    ChordText grown;
    int written = 0;

    // Piece by piece, across the buffer's end.
    while (written < label.length())
    {
        // The label has 62 characters, so the ninth piece, from 56, holds only six; substring
        // stops at the end of the text.
        const auto piece = label.substring (written, written + 7);
        grown.append (std::string_view (piece.toRawUTF8(), piece.getNumBytesAsUTF8()));
        written += 7;
        EXPECT_EQ (grown, label.substring (0, written));
    }

    EXPECT_EQ (grown.getNumBytes(), (size_t)label.getNumBytesAsUTF8());
    EXPECT_EQ (grown.toString(), label);
    EXPECT_EQ (ChordText (label), grown) << "made in one step or piece by piece, the same text";

    // The copy owns its text, so shortening it must leave the long original intact.
    auto copy = grown;
    copy = "C";
    EXPECT_EQ (copy, "C");
    EXPECT_EQ (grown.toString(), label);

    const auto moved = std::move (grown);
    EXPECT_EQ (moved.toString(), label);
    EXPECT_TRUE (grown.isEmpty()) << "a moved-from text is empty, not a length without its text";
    EXPECT_EQ (grown, "");
}

TEST (ChordText, KeepsUtf8)
{
    const auto solfege = juce::String (juce::CharPointer_UTF8 ("R\xc3\xa9m7"));
    const ChordText text (solfege);

    EXPECT_EQ (text.toString(), solfege);
    // Four characters but five bytes, as the accented letter takes two.
    EXPECT_EQ (text.getNumBytes(), 5u);
}
} // namespace
