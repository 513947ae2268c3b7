#include "options/OptionsPages.h"

#include <gtest/gtest.h>

namespace
{
    /** The sidebar as text: headings upper-cased in brackets, then page titles, in order. */
    std::vector<std::string> sidebarText (const juce::String& fieldText)
    {
        std::vector<std::string> lines;
        int scroll = 0;

        for (const auto& row : sidebarRowsFor (normaliseSearchText (fieldText), scroll, { 0, 0, 208, 582 }))
            lines.push_back ((row.isHeading ? "[" + row.text.toUpperCase() + "]" : row.text).toStdString());

        return lines;
    }

    using Lines = std::vector<std::string>;

    const Lines everyPage { "[AUDIO & MIDI]", "Devices", "Metronome",
                            "[CAPTURE]", "Audio recording", "Video & streaming",
                            "[CHORDS]", "Detection", "Chord definitions",
                            "[APPEARANCE]", "Interface", "Meter gradient", "Text & notes",
                            "[WORKSPACE]", "Layout", "Status bar", "Support" };
}

TEST (OptionsPagesTest, TableHoldsTwelvePagesWhoseIdIsTheirRow)
{
    for (size_t i = 0; i < optionsPages.size(); ++i)
        EXPECT_EQ (optionsPages[i].pageId, (int) i);

    EXPECT_EQ (pageTitle (OptionsPageId::videoStreaming), "Video & streaming");
    EXPECT_EQ (pageSubtitle (OptionsPageId::chordDefinitions),
               "Labels you've defined for specific voicings. Each one applies in every key.");
    EXPECT_EQ (pageSubtitle (OptionsPageId::support), "");
    EXPECT_EQ (pageTitle (12), "");
    EXPECT_EQ (pageTitle (-1), "");

    // The keyword lists repeat some words; they are kept as they are.
    EXPECT_TRUE (juce::String (optionsPages[OptionsPageId::textNotes].keywords).contains ("solfege solfege english"));
    EXPECT_EQ (juce::String (optionsPages[OptionsPageId::videoStreaming].keywords).indexOf ("alpha"), 34);
    EXPECT_TRUE (juce::String (optionsPages[OptionsPageId::videoStreaming].keywords).endsWith ("alpha straight premultiplied premultiply"));
}

TEST (OptionsPagesTest, SearchTextsListTheirPagesUnderTheirHeadings)
{
    const struct
    {
        const char* field;
        Lines expected;
    } cases[] {
        { "", everyPage },
        { " \t  ", everyPage },
        { "\n", everyPage },
        { "midi", { "[AUDIO & MIDI]", "Devices", "[WORKSPACE]", "Status bar" } },
        { "MiDi", { "[AUDIO & MIDI]", "Devices", "[WORKSPACE]", "Status bar" } },
        { "  MIDI  ", { "[AUDIO & MIDI]", "Devices", "[WORKSPACE]", "Status bar" } },
        // A heading waits for the first shown page of its group.
        { "spout", { "[CAPTURE]", "Video & streaming" } },
        { "colour map", { "[APPEARANCE]", "Meter gradient" } },
        { "map\tcolour", { "[APPEARANCE]", "Meter gradient" } },
        { "ramp", { "[APPEARANCE]", "Interface", "Meter gradient" } },
        // Support has no heading of its own: it stays under Workspace.
        { "support", { "[WORKSPACE]", "Support" } },
        { "notices", { "[WORKSPACE]", "Support" } },
        // Titles are searched, subtitles and group headings are not.
        { "chord definitions", { "[CHORDS]", "Chord definitions" } },
        { "hardware", {} },
        { "workspace", {} },
        // Accents are not folded: the keywords spell the word without one.
        { juce::CharPointer_UTF8 ("solf\xc3\xa8ge"), {} },
        { "SOLFEGE", { "[APPEARANCE]", "Text & notes" } },
        { "zzz", {} },
        { "midi zzz", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field);
        EXPECT_EQ (sidebarText (juce::CharPointer_UTF8 (c.field)), c.expected);
    }
}

TEST (OptionsPagesTest, TokensSplitAtEveryKindOfWhiteSpace)
{
    EXPECT_EQ (searchTokens ("a b\tc\nd\re  f"), juce::StringArray ({ "a", "b", "c", "d", "e", "f" }));
    EXPECT_TRUE (searchTokens ("").isEmpty());
    EXPECT_EQ (normaliseSearchText ("  Frame RATE \t"), "frame rate");
}

TEST (OptionsPagesTest, RowsStackWithHeadingsAndGaps)
{
    PageVisibility all;
    all.fill (true);
    std::vector<SidebarRow> rows;
    const auto height = buildSidebar (54, all, &rows);

    // Five headings (20 px, 8 px gap above all but the first) and twelve 34 px page rows.
    EXPECT_EQ (height, 5 * 20 + 4 * 8 + 12 * 34);
    ASSERT_EQ (rows.size(), 17u);

    EXPECT_TRUE (rows[0].isHeading);
    EXPECT_EQ (rows[0].bounds, juce::Rectangle<int> (12, 54, 186, 16));
    EXPECT_EQ (rows[0].pageId, OptionsPageId::devices);
    EXPECT_EQ (rows[1].bounds, juce::Rectangle<int> (10, 74, 188, 32));
    EXPECT_EQ (rows[2].bounds, juce::Rectangle<int> (10, 108, 188, 32));
    EXPECT_EQ (rows[3].bounds, juce::Rectangle<int> (12, 150, 186, 16));
    EXPECT_EQ (rows[3].pageId, OptionsPageId::audioRecording);

    // Without output rows the height is the same.
    EXPECT_EQ (buildSidebar (0, all, nullptr), height);

    PageVisibility none {};
    EXPECT_EQ (buildSidebar (54, none, nullptr), 0);
}

TEST (OptionsPagesTest, ScrollStaysBetweenTheTopAndTheLastRowEndingAboveTheFooter)
{
    // Rows 540 px high in a sidebar of 582: the last row may rise to 8 px above the footer.
    const struct
    {
        int scroll, sidebarHeight, rowsHeight, expected;
    } cases[] {
        { 0, 582, 540, 0 },
        { 100, 582, 540, 0 },
        { -10, 582, 540, -10 },
        { -20, 582, 540, -20 },
        { -500, 582, 540, -20 },
        // Rows shorter than the sidebar never scroll.
        { -30, 800, 540, 0 },
        { -30, 602, 540, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scroll);
        EXPECT_EQ (clampSidebarScroll (c.scroll, c.sidebarHeight, c.rowsHeight), c.expected);
    }

    int scroll = -1000;
    const auto rows = sidebarRowsFor ({}, scroll, { 0, 0, 208, 582 });
    EXPECT_EQ (scroll, -20);
    // The rows' height counts the 2 px below the last row, which then ends 10 px above the footer.
    EXPECT_EQ (rows.back().bounds.getBottom() + 2, 582 - 8);
    EXPECT_EQ (rows.front().bounds.getY(), 54 - 20);

    // No match leaves the offset alone and lists nothing.
    scroll = -7;
    EXPECT_TRUE (sidebarRowsFor ("zzz", scroll, { 0, 0, 208, 582 }).empty());
    EXPECT_EQ (scroll, -7);
}
