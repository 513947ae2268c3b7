#include "OptionsPanelHarness.h"

#include "options/LayoutRoutines.h"

#include "support/MouseEvents.h"

using namespace tonefold::test;

namespace
{
    /** A measurer that records what it was asked and answers 15 px per started 100 px of a
        text's length at 6 px a character. */
    struct FakeMeasurer
    {
        struct Call
        {
            juce::String text;
            float fontHeight;
            int width;
        };

        int operator() (const juce::String& text, const juce::Font& font, int width)
        {
            calls->push_back ({ text, font.getHeight(), width });
            const auto textWidth = text.length() * 6;
            return 15 * juce::jmax (1, (textWidth + width - 1) / width);
        }

        std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
    };

    const juce::Rectangle<int> pageArea { 28, 80, 544, 19896 };
}

TEST (PageLayoutKitTest, PageAreaKeepsMarginsAndAMinimumWidth)
{
    EXPECT_EQ (optionsPageArea (600), juce::Rectangle<int> (28, 80, 544, 19896));
    EXPECT_EQ (optionsPageArea (331), juce::Rectangle<int> (28, 80, 275, 19896));
    EXPECT_EQ (optionsPageArea (200), juce::Rectangle<int> (28, 80, 264, 19896));
    EXPECT_EQ (optionsContentWidth (200), 320);
    EXPECT_EQ (optionsContentWidth (600), 600);
}

TEST (PageLayoutKitTest, CardsStartBelowTheirHeaderAndDivideTheirRows)
{
    std::vector<SettingsCard> cards;
    CardBuilder builder (pageArea, cards);

    builder.beginCard ("Audio");
    EXPECT_EQ (builder.nextRow (46), juce::Rectangle<int> (44, 110, 512, 46));
    EXPECT_EQ (builder.nextRow (46), juce::Rectangle<int> (44, 156, 512, 46));
    EXPECT_EQ (builder.continueRow (20), juce::Rectangle<int> (44, 202, 512, 20));
    EXPECT_EQ (builder.nextRow (46), juce::Rectangle<int> (44, 222, 512, 46));
    builder.endCard();

    builder.beginCard ({});
    EXPECT_EQ (builder.nextRow (46), juce::Rectangle<int> (44, 268 + 10 + 16 + 12, 512, 46));
    builder.endCard();

    ASSERT_EQ (cards.size(), 2u);
    EXPECT_EQ (cards[0].bounds, juce::Rectangle<int> (28, 80, 544, 268 + 10 - 80));
    EXPECT_EQ (cards[0].title, "Audio");
    EXPECT_EQ (cards[0].dividerYs, (std::vector<int> { 156, 222 }));
    EXPECT_EQ (cards[1].bounds, juce::Rectangle<int> (28, 294, 544, 12 + 46 + 10));
    EXPECT_TRUE (cards[1].title.isEmpty());
    EXPECT_TRUE (cards[1].dividerYs.empty());
    EXPECT_EQ (builder.area.getY(), 294 + 68 + 16);
}

TEST (PageLayoutKitTest, RowsNeverOutgrowTheAreaAndNarrowAreasGiveEmptyRows)
{
    std::vector<SettingsCard> cards;
    CardBuilder builder ({ 0, 0, 32, 100 }, cards);

    builder.beginCard ("T");
    EXPECT_EQ (builder.nextRow (46), juce::Rectangle<int> (16, 30, 0, 46));
    EXPECT_EQ (builder.nextRow (46), juce::Rectangle<int> (16, 76, 0, 24));
    EXPECT_EQ (builder.nextRow (46), juce::Rectangle<int> (16, 100, 0, 0));
    EXPECT_EQ (builder.nextRow (-5), juce::Rectangle<int> (16, 100, 0, 0));
    builder.endCard();

    ASSERT_EQ (cards.size(), 1u);
    EXPECT_EQ (cards[0].bounds, juce::Rectangle<int> (0, 0, 32, 100));
    EXPECT_EQ (builder.area.getHeight(), 0);

    std::vector<SettingsCard> more;
    CardBuilder wide ({ 0, 0, 33, 100 }, more);
    wide.beginCard ({});
    EXPECT_EQ (wide.nextRow (10).getWidth(), 1);
}

TEST (PageLayoutKitTest, LabelsAndControlsShareTheirRow)
{
    const struct
    {
        int rowWidth, labelWidth, controlWidth;
        int expectedLabel, expectedControl;
    } cases[] {
        { 400, 140, 200, 140, 200 },
        { 340, 140, 200, 140, 200 },
        { 300, 140, 200, 140, 160 },   // the control gives way first...
        { 200, 140, 200, 100, 100 },   // ...down to half the row each
        { 100, 140, 30, 70, 30 },      // a narrow control keeps its width
        { 0, 140, 200, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rowWidth);
        const juce::Rectangle<int> row (44, 100, c.rowWidth, 46);
        const auto bounds = labelAndControlBounds (row, c.labelWidth, c.controlWidth);

        EXPECT_EQ (bounds.label, juce::Rectangle<int> (44, 113, c.expectedLabel, 20));
        EXPECT_EQ (bounds.control, juce::Rectangle<int> (44 + c.expectedLabel, 108, c.expectedControl, 30));
    }
}

TEST (PageLayoutKitTest, ToggleRowsPutTheSwitchRightAndMeasureTheirDescription)
{
    EXPECT_EQ (toggleRowBounds ({ 44, 100, 512, 46 }).toggle, juce::Rectangle<int> (518, 112, 38, 21));
    EXPECT_EQ (toggleRowBounds ({ 44, 100, 512, 46 }).text, juce::Rectangle<int> (44, 100, 466, 46));
    EXPECT_EQ (toggleRowBounds ({ 44, 100, 30, 46 }).toggle, juce::Rectangle<int> (44, 112, 38, 21));
    EXPECT_EQ (toggleRowBounds ({ 44, 100, 30, 46 }).text.getWidth(), 0);
    EXPECT_EQ (toggleRowBounds ({ 44, 100, 42, 46 }).text.getWidth(), 0);

    FakeMeasurer measure;
    EXPECT_EQ (toggleRowHeight ({}, 512, measure), 46);
    EXPECT_TRUE (measure.calls->empty());

    // Title line round (13.5 × 1.22) = 16, the description, and 29 px of padding.
    EXPECT_EQ (toggleRowHeight (juce::String::repeatedString ("x", 100), 512, measure), 16 + 30 + 29);
    ASSERT_EQ (measure.calls->size(), 1u);
    EXPECT_EQ (measure.calls->back().width, 512 - 54);
    EXPECT_FLOAT_EQ (measure.calls->back().fontHeight, 12.0f);

    toggleRowHeight ("short", 100, measure);
    EXPECT_EQ (measure.calls->back().width, 80);

    EXPECT_EQ (smallTextHeight ({}, 300, measure), 0);
    EXPECT_EQ (smallTextHeight ("help", 300, measure), 15 + 6);
    EXPECT_FLOAT_EQ (measure.calls->back().fontHeight, 11.0f);
    smallTextHeight ("help", 20, measure);
    EXPECT_EQ (measure.calls->back().width, 80);
}

TEST (PageLayoutKitTest, RowTextsLeaveRoomForTheirControl)
{
    FakeMeasurer measure;
    std::vector<SettingsCard> cards;
    CardBuilder builder (pageArea, cards);
    builder.beginCard ({});

    // Without a control: measured 12 px inside the text, 44 px narrower than the area.
    const auto plain = takeRowText (builder, juce::String::repeatedString ("x", 100), 0, measure);
    EXPECT_EQ (measure.calls->back().width, 500);
    EXPECT_EQ (plain.text, juce::Rectangle<int> (44, 92, 512, 30 + 24));
    EXPECT_TRUE (plain.control.isEmpty());
    EXPECT_FALSE (builder.firstRow);
    EXPECT_TRUE (builder.dividerYs.empty());

    // With a 120 px control: the text narrows by the control and a 12 px gap.
    const auto withControl = takeRowText (builder, "short", 120, measure);
    EXPECT_EQ (measure.calls->back().width, 544 - 44 - 132);
    EXPECT_EQ (withControl.text, juce::Rectangle<int> (44, 146, 512 - 120 - 12, 15 + 24));
    EXPECT_EQ (withControl.control, juce::Rectangle<int> (44 + 392, 146 + 5, 120, 28));
    EXPECT_EQ (builder.area.getY(), 185);
    EXPECT_TRUE (builder.dividerYs.empty());

    // A row is at least 34 px high.
    const auto noText = [] (const juce::String&, const juce::Font&, int) { return 0; };
    EXPECT_EQ (takeRowText (builder, {}, 0, noText).text.getHeight(), 34);

    // A control wider than the row is centred on the room there is.
    std::vector<SettingsCard> narrowCards;
    CardBuilder narrow ({ 0, 0, 100, 1000 }, narrowCards);
    const auto squeezed = takeRowText (narrow, "text", 120, measure);
    EXPECT_EQ (measure.calls->back().width, 80);
    EXPECT_EQ (squeezed.control, juce::Rectangle<int> (16 + (68 - 120) / 2, 5, 120, 28));
    EXPECT_EQ (squeezed.text.getWidth(), 0);

    // The row never outgrows the area.
    std::vector<SettingsCard> shortCards;
    CardBuilder low ({ 0, 0, 300, 20 }, shortCards);
    EXPECT_EQ (takeRowText (low, "text", 0, measure).text.getHeight(), 20);
    EXPECT_EQ (low.area.getHeight(), 0);
}

TEST (PageLayoutKitTest, NotesStandOutsideCardsWithTheirOwnMargins)
{
    FakeMeasurer measure;
    auto area = pageArea;

    const auto note = takeNote (area, juce::String::repeatedString ("x", 100), measure);
    EXPECT_EQ (measure.calls->back().width, 544 - 47);
    EXPECT_EQ (note, juce::Rectangle<int> (28, 80, 544, 30 + 26));
    EXPECT_EQ (area.getY(), 80 + 56 + 18);

    EXPECT_EQ (takeNote (area, "x", measure).getHeight(), 44);   // at least 44 high

    juce::Rectangle<int> low (0, 0, 60, 50);
    EXPECT_EQ (takeNote (low, "x", measure), juce::Rectangle<int> (0, 0, 60, 44));
    EXPECT_EQ (measure.calls->back().width, 80);
    EXPECT_EQ (low.getHeight(), 0);   // 6 px were left; the gap takes only those

    juce::Rectangle<int> tiny (0, 0, 60, 30);
    EXPECT_EQ (takeNote (tiny, "x", measure).getHeight(), 30);
}

TEST (PageLayoutKitTest, WrappedTextHeightsWithTheEmbeddedFonts)
{
    loadEmbeddedFonts();
    const auto small = uiFont (12.0f, 400);
    const auto sentence = juce::String ("Keeps the last chord on screen after you let go of the keys, until you play the next one.");

    EXPECT_EQ (measureWrappedTextHeight ({}, small, 300), 0);
    EXPECT_EQ (measureWrappedTextHeight ("text", small, 0), 0);
    EXPECT_EQ (measureWrappedTextHeight ("text", small, -4), 0);

    // round (12 × 1.22) = 15 and round (11 × 1.22) = 13 px a line.
    EXPECT_EQ (measureWrappedTextHeight ("Hold last chord", small, 300), 15);
    EXPECT_EQ (measureWrappedTextHeight ("Hold last chord", uiFont (11.0f, 400), 300), 13);
    EXPECT_EQ (measureWrappedTextHeight (sentence, small, 600), 15);
    EXPECT_EQ (measureWrappedTextHeight (sentence, small, 300), 30);
    EXPECT_EQ (measureWrappedTextHeight (sentence, small, 120), 60);

    EXPECT_EQ (toggleTitleFont().getHeight(), 13.5f);
    EXPECT_EQ (toggleRowHeight (sentence, 512, measureWrappedTextHeight), 16 + 15 + 29);
    EXPECT_EQ (toggleRowHeight (sentence, 300, measureWrappedTextHeight), 16 + 30 + 29);
}

namespace
{
    /** The lines of a text as drawWrappedText paints it at a width; fullSize is false when a glyph
        was squeezed or shrunk, or a drawn one reaches past the width, and complete false when a
        character of the text is missing (an ellipsis in its place). */
    int drawnLines (const juce::String& text, const juce::Font& font, int width, bool& fullSize, bool& complete)
    {
        const auto drawn = arrangeWrappedText (text, font, width);
        fullSize = true;
        juce::String characters;

        for (const auto& glyph : drawn)
        {
            fullSize = fullSize && std::abs (glyph.getBounds().getHeight() - font.getHeight()) < 0.01f;

            // A space at a line's end may hang past the width; nothing that is drawn does.
            if (glyph.isWhitespace())
                continue;

            fullSize = fullSize && glyph.getLeft() >= 0.0f && glyph.getRight() <= (float) width + 0.01f;
            characters << juce::String::charToString (glyph.getCharacter());
        }

        complete = characters == text.removeCharacters (" ");
        return wrappedLineCount (drawn);
    }
}

TEST (PageLayoutKitTest, MeasuredTextDrawsInTheSameLinesAtFullSize)
{
    loadEmbeddedFonts();
    const auto font = descriptionFont();
    const auto text = juce::String ("When the pedal is down, released keys keep sounding and stay part of the chord "
                                    "until the pedal comes up again, as on a piano.");

    // At the measured width the text keeps every character on the measured lines at full size...
    for (int width = 80; width <= 700; width += 1)
    {
        SCOPED_TRACE (width);
        const auto height = measureWrappedTextHeight (text, font, width);
        bool fullSize = false, complete = false;
        EXPECT_EQ (drawnLines (text, font, width, fullSize, complete) * 15, height);
        EXPECT_TRUE (fullSize);
        EXPECT_TRUE (complete);
    }

    // ...and so it does in a toggle row, where the description is drawn beside the switch, a
    // little wider than it was measured.
    for (int rowWidth = 134; rowWidth <= 760; rowWidth += 1)
    {
        SCOPED_TRACE (rowWidth);
        const auto rowHeight = toggleRowHeight (text, rowWidth, measureWrappedTextHeight);
        const auto textArea = toggleRowBounds ({ 0, 0, rowWidth, rowHeight }).text;
        bool fullSize = false, complete = false;
        EXPECT_LE (drawnLines (text, font, textArea.getWidth(), fullSize, complete) * 15, rowHeight - 16 - 29);
        EXPECT_TRUE (fullSize);
        EXPECT_TRUE (complete);
    }

    // A word wider than the width is broken inside rather than cut.
    bool fullSize = false, complete = false;
    EXPECT_GT (drawnLines ("Supercalifragilistic", font, 40, fullSize, complete), 1);
    EXPECT_TRUE (fullSize);
    EXPECT_TRUE (complete);
}

TEST (PageLayoutKitTest, CardAndSwatchGrids)
{
    const struct
    {
        int width, columns;
    } widths[] { { 374, 3 }, { 373, 2 }, { 246, 2 }, { 245, 1 }, { 40, 1 } };

    for (const auto& w : widths)
    {
        SCOPED_TRACE (w.width);
        const auto cells = makeCardGrid (7, { 10, 20, w.width, 500 }, 60);
        ASSERT_EQ (cells.size(), 7u);

        const auto rows = (7 + w.columns - 1) / w.columns;
        EXPECT_EQ (cardGridHeight (7, w.width, 60), 70 * rows - 10);
        EXPECT_EQ (cells.back().getBottom() - 20, cardGridHeight (7, w.width, 60));

        // Columns tile the width exactly with 10 px gaps.
        EXPECT_EQ (cells[0].getX(), 10);
        EXPECT_EQ (cells[(size_t) w.columns - 1].getRight(), 10 + w.width);
        if (w.columns > 1)
        {
            EXPECT_EQ (cells[1].getX(), cells[0].getRight() + 10);
        }

        // The next row starts 10 px below the first.
        EXPECT_EQ (cells[(size_t) w.columns].getY(), 20 + 70);
    }

    EXPECT_EQ (makeCardGrid (3, { 0, 0, 400, 100 }, 50)[1], juce::Rectangle<int> (136, 0, 127, 50));
    EXPECT_EQ (cardGridHeight (0, 400, 50), 0);

    // Swatches: 26 px squares on a 34 px pitch; a width of 34 × n − 8 holds n columns.
    const auto swatches = makeSwatchGrid (9, { 5, 6, 34 * 4 - 8, 200 });
    EXPECT_EQ (swatches[3], juce::Rectangle<int> (5 + 102, 6, 26, 26));
    EXPECT_EQ (swatches[4], juce::Rectangle<int> (5, 40, 26, 26));
    EXPECT_EQ (swatchGridHeight (9, 34 * 4 - 8), 3 * 34 - 8);
    EXPECT_EQ (swatchGridHeight (9, 34 * 4 - 9), 3 * 34 - 8);   // 3 columns: still 3 rows
    EXPECT_EQ (swatchGridHeight (10, 34 * 4 - 9), 4 * 34 - 8);
    EXPECT_EQ (swatchGridHeight (0, 100), 26);
    EXPECT_EQ (makeSwatchGrid (2, { 0, 0, 0, 0 })[1], juce::Rectangle<int> (0, 34, 26, 26));
}

TEST (PageLayoutKitTest, RowLabelsLookSecondary)
{
    applyTheme (1, AccentPaint());
    juce::Label label;
    styleRowLabel (label);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), ThemePalette::textSecondary);
    EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    applyTheme (0, AccentPaint());
}

TEST (PageLayoutKitTest, OnlyPlacedControlsShowAndTheContentFillsTheViewport)
{
    // Declared before the panel, which lays its page out again while it is torn down.
    juce::Label placed, unplaced;
    ToggleSwitch toggle;
    PanelSetUp<ScriptedPagePanel> setUp;
    auto& panel = setUp.panel;
    panel.content.addAndMakeVisible (placed);
    panel.content.addAndMakeVisible (unplaced);
    panel.content.addAndMakeVisible (toggle);

    auto rows = 1;
    panel.pageLayout = [&] (OptionsPanel& p, CardBuilder& builder)
    {
        builder.beginCard ("Card");
        for (int i = 0; i < rows; ++i)
            p.placeComponent (placed, builder.nextRow (46));
        p.addToggleRow (builder.nextRow (p.toggleRowHeight ({}, 300)), "Switch", {}, toggle);
        builder.endCard();
    };

    panel.refresh();
    EXPECT_TRUE (placed.isVisible());
    EXPECT_TRUE (toggle.isVisible());
    EXPECT_FALSE (unplaced.isVisible());
    EXPECT_EQ (panel.laidOutComponents.size(), 2u);

    // A short page is exactly as tall as the viewport.
    EXPECT_EQ (panel.content.getHeight(), panel.viewport.getHeight());
    EXPECT_EQ (panel.content.getWidth(), 820 - 208 - 12);

    // A long one ends 24 px below its last card.
    rows = 30;
    panel.refresh();
    ASSERT_EQ (panel.cards.size(), 1u);
    EXPECT_EQ (panel.content.getHeight(), panel.cards[0].bounds.getBottom() + 16 + 24);

    // Another page places nothing: everything hides, nothing is left to paint or click.
    panel.pageLayout = nullptr;
    panel.selectPage (OptionsPageId::support);
    EXPECT_FALSE (placed.isVisible());
    EXPECT_FALSE (toggle.isVisible());
    EXPECT_TRUE (panel.cards.empty() && panel.textItems.empty() && panel.toggleRows.empty());
    EXPECT_EQ (panel.pageTitleText, "Support");
    EXPECT_EQ (panel.pageSubtitleText, "");

    // A viewport narrower than 332 px still lays the page out 320 px wide.
    panel.setSize (208 + 300, 640);
    EXPECT_EQ (panel.content.getWidth(), 320);
}

TEST (PageLayoutKitTest, AClickOnAToggleRowsTextFlipsItsSwitchOnce)
{
    ToggleSwitch first, second;
    PanelSetUp<ScriptedPagePanel> setUp;
    auto& panel = setUp.panel;
    panel.content.addChildComponent (first);
    panel.content.addChildComponent (second);

    std::vector<bool> firstCalls, secondCalls;
    first.onChange = [&] (bool on) { firstCalls.push_back (on); };
    second.onChange = [&] (bool on) { secondCalls.push_back (on); };

    panel.pageLayout = [&] (OptionsPanel& p, CardBuilder& builder)
    {
        builder.beginCard ({});
        const auto description = juce::String ("Notes held by the pedal count as part of the chord.");
        const auto width = builder.area.getWidth() - 32;
        p.addToggleRow (builder.nextRow (p.toggleRowHeight (description, width)), "Sustain pedal", description, first);
        p.addToggleRow (builder.nextRow (p.toggleRowHeight ({}, width)), "Keep bass note", {}, second);
        builder.endCard();
    };
    panel.refresh();

    ASSERT_EQ (panel.toggleRows.size(), 2u);
    const auto firstText = panel.toggleRows[0].bounds;
    const auto secondText = panel.toggleRows[1].bounds;
    EXPECT_EQ (secondText.getHeight(), 46);
    EXPECT_EQ (second.getY(), secondText.getY() + 12);

    const auto clickContent = [&] (juce::Point<int> p)
    { panel.content.mouseDown (mouseEventAt (panel.content, (float) p.x, (float) p.y)); };

    clickContent (firstText.getCentre());
    EXPECT_EQ (firstCalls, (std::vector<bool> { true }));
    EXPECT_TRUE (first.isOn());
    EXPECT_TRUE (secondCalls.empty());

    clickContent (secondText.getTopLeft());
    clickContent (firstText.getBottomLeft() + juce::Point<int> (0, -1));
    EXPECT_EQ (firstCalls, (std::vector<bool> { true, false }));
    EXPECT_EQ (secondCalls, (std::vector<bool> { true }));

    // Outside the rows (the page header, the gap between text and switch) nothing flips.
    clickContent ({ 100, 30 });
    clickContent ({ firstText.getRight() + 2, firstText.getCentreY() });
    EXPECT_EQ (firstCalls.size(), 2u);

    // The switch itself still takes its own clicks.
    first.mouseUp (mouseEventAt (first, 10.0f, 10.0f));
    EXPECT_EQ (firstCalls, (std::vector<bool> { true, false, true }));

    // A disabled switch ignores clicks on its row too.
    second.setEnabled (false);
    clickContent (secondText.getCentre());
    EXPECT_EQ (secondCalls.size(), 1u);
}

TEST (PageLayoutKitTest, ContentPaintsCardsDividersAndTexts)
{
    PanelSetUp<ScriptedPagePanel> setUp;
    auto& panel = setUp.panel;
    panel.pageLayout = [&] (OptionsPanel& p, CardBuilder& builder)
    {
        builder.beginCard ({});
        builder.nextRow (46);
        builder.nextRow (46);
        builder.endCard();
        p.addNote (builder.area, "A note.");
    };
    panel.refresh();

    ASSERT_EQ (panel.cards.size(), 1u);
    const auto card = panel.cards[0].bounds;
    const auto dividerY = panel.cards[0].dividerYs.at (0);
    const auto image = panel.content.createComponentSnapshot (panel.content.getLocalBounds(), true, 1.0f);

    // A card without a title draws none, but its divider.
    for (int x = card.getX() + 16; x < card.getX() + 200; ++x)
        for (int y = card.getY() + 4; y < card.getY() + 26; ++y)
            ASSERT_EQ (image.getPixelAt (x, y), ThemePalette::wellBackground) << x << ", " << y;

    const auto divider = image.getPixelAt (card.getCentreX(), dividerY);
    EXPECT_NE (divider, ThemePalette::wellBackground);
    EXPECT_EQ (image.getPixelAt (card.getX() + 8, dividerY), ThemePalette::wellBackground);
    EXPECT_EQ (image.getPixelAt (card.getCentreX(), dividerY + 1), ThemePalette::wellBackground);

    ASSERT_EQ (panel.textItems.size(), 1u);
    const auto note = panel.textItems[0].bounds;
    EXPECT_EQ (image.getPixelAt (note.getX() + 18, note.getY() + 21), ThemePalette::accent);
}
