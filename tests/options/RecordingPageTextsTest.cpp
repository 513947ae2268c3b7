/*
 * Pins the recording page's texts to exact expectations: how a long path is shortened, what the
 * last-take line and the track summary say, and how a typed sync value is read. The functions are
 * called directly, with no panel built; only the take line needs the disk, since its wording
 * depends on whether the file exists. Three of the four tests walk a table of inputs.
 */
#include "options/RecordingPageTexts.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace tonefold::test;
using namespace RecordingPageTexts;

namespace
{
    // Both marks are spelled as UTF-8 bytes, since a plain char literal given to juce::String
    // should hold ASCII only.
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    const juce::String dot (juce::CharPointer_UTF8 ("\xc2\xb7"));
}

TEST (RecordingPageTextsTest, PathsOf53CharactersOrMoreLoseTheirStart)
{
    const auto path52 = "/" + juce::String::repeatedString ("a", 47) + ".wav";
    const auto path53 = "b" + path52;
    ASSERT_EQ (path52.length(), 52);
    ASSERT_EQ (path53.length(), 53);

    EXPECT_EQ (shortenedPath (path52), path52);
    // The ellipsis replaces one character here: 1 + the last 52 = 53, so a shortened path is as
    // long as the shortest one that gets shortened.
    EXPECT_EQ (shortenedPath (path53), ellipsis + path53.substring (1));
    EXPECT_EQ (shortenedPath (path53).length(), 53);
    EXPECT_EQ (shortenedPath ({}), juce::String());

    // Characters, not bytes: accented names shorten at the same count.
    const auto accented = juce::String (juce::CharPointer_UTF8 ("/\xc3\xa9t\xc3\xa9")) + juce::String::repeatedString ("x", 50);
    // This name has 54 characters in 56 bytes. Keeping the last 52 characters drops "/é", so "téx"
    // follows the ellipsis; counting bytes would drop the "t" as well.
    EXPECT_EQ (shortenedPath (accented).length(), 53);
    EXPECT_TRUE (shortenedPath (accented).startsWith (ellipsis + juce::String (juce::CharPointer_UTF8 ("t\xc3\xa9x"))));
}

TEST (RecordingPageTextsTest, TakeLineNamesOnlyExistingFiles)
{
    TempFolder folder;
    const auto take = folder / "Tonefold Recording 2026-12-14 01-30-00_T1.wav";
    // The file has to exist on disk to be named; these four letters suffice, so the line doesn't
    // depend on a complete recording.
    ASSERT_TRUE (take.replaceWithText ("RIFF"));
    const auto hint = "click to save " + dot + " drag into a DAW";
    // The folder's path differs between machines and the file name alone has 45 characters, so the
    // expected text is shortened in the same way.
    const auto shown = shortenedPath (take.getFullPathName());

    struct Case
    {
        const char* name;
        juce::File file;
        int extraStems;
        juce::String expected;
    };

    const Case cases[] {
        { "one file", take, 0, "Saved to " + shown },
        { "negative extra count", take, -2, "Saved to " + shown },
        { "one stem more", take, 1, "Saved to " + shown + " +1 stems" },
        { "three stems more", take, 3, "Saved to " + shown + " +3 stems" },
        { "a folder", folder.get(), 2, hint },
        { "a missing file", folder / "gone.wav", 1, hint },
        { "no path", juce::File(), 0, hint },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (lastTakeText (c.file, c.extraStems), c.expected);
        EXPECT_EQ (takeLineNamesAFile (c.file), c.expected.startsWith ("Saved to "));
    }
}

TEST (RecordingPageTextsTest, TrackSummaryForNoneOneAndSeveralTracks)
{
    // Indices count from 0 and names from 1, so { 1, 3 } reads "T2, T4". An empty selection reads
    // like track 0 alone.
    const std::pair<juce::Array<int>, juce::String> cases[] {
        { {}, "1 track (T1) " + dot + " one file per take" },
        { { 0 }, "1 track (T1) " + dot + " one file per take" },
        { { 2 }, "1 track (T3) " + dot + " one file per take" },
        { { 1, 3 }, "2 tracks " + dot + " T2, T4 " + dot + " one file each" },
        { { 0, 1, 2, 3 }, "4 tracks " + dot + " T1, T2, T3, T4 " + dot + " one file each" },
    };

    for (const auto& [tracks, expected] : cases)
        EXPECT_EQ (recordTrackSummary (tracks), expected);
}

TEST (RecordingPageTextsTest, TypedCaptureSyncIsReadSaturatedAndClamped)
{
    // 400 digits overflow even a double, so the value has to saturate while it is read.
    const juce::String longDigits = juce::String::repeatedString ("9", 400);

    struct Case
    {
        juce::String typed;
        int current;
        int expected;
    };

    // Results stay within -100 to 200. A lone sign counts as 0, while text without a number keeps
    // the current value. The unit may stand anywhere ("1ms5" gives 15), and a second sign ends the
    // number: "12-3" gives 12, "--5" gives 0.
    const Case cases[] {
        { "150ms", 0, 150 },
        { "  150 ms ", 0, 150 },
        { "150", 7, 150 },
        { "500", 0, 200 },
        { "-250", 0, -100 },
        { "+42", 0, 42 },
        { "+", 12, 0 },
        { "-", 12, 0 },
        { "ms", 12, 12 },
        { "", 12, 12 },
        { "   ", 12, 12 },
        { "abc", 12, 12 },
        { "1 2", 12, 12 },
        { "12.5", 12, 12 },
        { "1e3", 12, 12 },
        { "12-3", 0, 12 },
        { "--5", 30, 0 },
        { "+-5", 30, 0 },
        { "007", 0, 7 },
        { "1ms5", 0, 15 },
        { "2147483648", 0, 200 },
        { "-2147483649", 0, -100 },
        { longDigits, 0, 200 },
        { "-" + longDigits, 0, -100 },
        { "+" + longDigits + "ms", 0, 200 },
        { "0000000000000000000000000000000000000000000000000000012", 0, 12 },
    };

    for (const auto& c : cases)
    {
        // Cut to 40 characters so the 400-digit inputs don't flood a failure message.
        SCOPED_TRACE (c.typed.substring (0, 40).toStdString());
        EXPECT_EQ (parseCaptureSyncText (c.typed, c.current), c.expected);
    }
}
