/*
 * Checks the rectangles that ChordLabelModel::layoutFor works out for a given width against sums
 * done by hand. The layout is a stack in which the readout, the chips, the grid card and the scope
 * row each start from the bottom of the one above, so a change in one height moves all that
 * follows. Text widths depend on the embedded fonts, which have to be loaded first. The last two
 * tests use ChordLabelEditor to compare its stored layout with the height it reports for a width.
 */
#include "options/ChordLabelEditor.h"
#include "ui/EmbeddedFonts.h"

#include <gtest/gtest.h>

namespace
{
    using Rect = juce::Rectangle<int>;

    struct LayoutTest : public ::testing::Test
    {
        void SetUp() override { loadEmbeddedFonts(); }

        ChordLabelModel::LayoutOptions options (int save = 70, int cancel = 60) const
        {
            ChordLabelModel::LayoutOptions o;
            o.saveIdealWidth = save;
            o.cancelIdealWidth = cancel;
            return o;
        }

        // Repeats the model's rule, the wider of the two texts plus 26 px, because the result
        // depends on the fonts and cannot be a fixed number.
        int chipWidth (const LabelEditorChip& chip) const
        {
            return juce::jmax (ChordLabelModel::chipValueFont().getStringWidth (chip.value),
                               ChordLabelModel::chipLabelFont().getStringWidth (chip.label))
                   + 26;
        }

        ChordLabelModel model;
    };
}

TEST_F (LayoutTest, RootGridAtAnOrdinaryWidth)
{
    model.loadCapture ({ 60, 64, 67 }, std::nullopt);
    const auto layout = model.layoutFor (600, options());

    EXPECT_EQ (layout.readout, Rect (14, 14, 572, 48));
    // The keyboard is centred in the readout's height, 14 + (48 - 32) / 2 = 22, and the recapture
    // area ends at the right margin, 586 - 170 = 416.
    EXPECT_EQ (layout.keyboard, Rect (14, 22, 168, 32));
    EXPECT_EQ (layout.recaptureArea, Rect (416, 14, 170, 48));

    // Two chips and the add chip on one row at y 72.
    ASSERT_EQ (layout.chipBounds.size(), 2u);
    const auto first = chipWidth (model.chips[0]);
    EXPECT_EQ (layout.chipBounds[0], Rect (14, 72, first, 32));
    EXPECT_EQ (layout.chipBounds[1].getX(), 14 + first + 8);
    EXPECT_EQ (layout.addChip.getY(), 72);
    EXPECT_EQ (layout.addChip.getWidth(), ChordLabelModel::chipValueFont().getStringWidth ("+ ADD") + 22);
    EXPECT_EQ (layout.chipArea, Rect (14, 72, 572, 32));

    EXPECT_EQ (layout.gridHeading, Rect (14, 116, 572, 30));

    // Grid width 570: ten columns of 56, 57 apart, rows 31 apart from y 146.
    ASSERT_EQ (layout.cellBounds.size(), 12u);
    EXPECT_EQ (layout.cellBounds[0], Rect (15, 146, 56, 30));
    EXPECT_EQ (layout.cellBounds[9], Rect (15 + 9 * 57, 146, 56, 30));
    EXPECT_EQ (layout.cellBounds[10], Rect (15, 177, 56, 30));
    const auto gridEnd = 177 + 31;

    const auto helpHeight = ChordLabelModel::helpTextHeight (model.helpText, 550);
    EXPECT_GT (helpHeight, 0);
    EXPECT_EQ (layout.helpBox, Rect (24, gridEnd + 6, 550, helpHeight));
    // e carries the grid and the help text together; the card adds 6 px above the text and 10 px
    // below it, 16 in all.
    const auto e = gridEnd + helpHeight;
    EXPECT_EQ (layout.gridCard, Rect (14, 116, 572, e - 116 + 16));

    // Scope row: Save at the right (its minimum 92), Cancel 8 px left of it, the scope control 150.
    EXPECT_EQ (layout.scopeRow, Rect (0, e + 28, 600, 46));
    EXPECT_EQ (layout.saveButton, Rect (600 - 14 - 92, e + 36, 92, 30));
    EXPECT_EQ (layout.cancelButton, Rect (600 - 14 - 92 - 8 - 80, e + 36, 80, 30));
    EXPECT_EQ (layout.scopeControl, Rect (14, e + 36, 150, 30));
    EXPECT_EQ (layout.height, e + 74);
}

TEST_F (LayoutTest, IdealButtonWidthsWinOverTheMinimums)
{
    model.loadCapture ({ 60, 64, 67 }, std::nullopt);
    const auto layout = model.layoutFor (600, options (120, 100));
    EXPECT_EQ (layout.saveButton.getWidth(), 120);
    EXPECT_EQ (layout.saveButton.getRight(), 586);
    EXPECT_EQ (layout.cancelButton.getWidth(), 100);
    EXPECT_EQ (layout.cancelButton.getRight(), 586 - 120 - 8);
}

TEST_F (LayoutTest, ScopeControlWidthSteps)
{
    model.loadCapture ({ 60, 64, 67 }, std::nullopt);

    // After Save 92, its gap 8, Cancel 80 and the 12 px gap, A = W - 28 - 192.
    struct Case
    {
        int width, scopeWidth;
    };

    // The widths follow half of A, held between 118 and 150 and never above A itself: 302 halves
    // to 151 and is capped at 150, 301 gives 150 in whole pixels, 236 gives exactly 118, 235
    // halves to 117 and is raised to 118, and 100 is used whole.
    const Case cases[] {
        { 600, 150 },                   // A 380
        { 28 + 192 + 302, 150 },        // A 302
        { 28 + 192 + 301, 301 / 2 },    // A 301
        { 28 + 192 + 236, 118 },        // A 236
        { 28 + 192 + 235, 118 },        // A 235
        { 28 + 192 + 100, 100 },        // A below 118: all of it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        const auto layout = model.layoutFor (c.width, options());
        EXPECT_EQ (layout.scopeControl.getWidth(), c.scopeWidth);
        EXPECT_EQ (layout.scopeControl.getX(), 14);
    }
}

TEST_F (LayoutTest, NarrowWidthsKeepTheFloors)
{
    model.loadCapture ({ 60, 64, 67 }, std::nullopt);

    for (int width : { 148, 120, 40 })
    {
        SCOPED_TRACE (width);
        const auto layout = model.layoutFor (width, options());

        // The content keeps at least 120 px: 148 - 28 is exactly that, while 92 and 12 are raised
        // to it. The right limit is then x = 134, and the 170 px recapture area starts left of the
        // editor at 134 - 170 = -36.
        EXPECT_EQ (layout.readout, Rect (14, 14, 120, 48));
        EXPECT_EQ (layout.recaptureArea, Rect (-36, 14, 170, 48));
        EXPECT_EQ (layout.chipArea.getWidth(), 120);

        // Grid 118 wide in two columns of 58.
        EXPECT_EQ (layout.cellBounds[0].getWidth(), 58);
        EXPECT_EQ (layout.cellBounds[1].getX(), 15 + 59);
        EXPECT_EQ (layout.cellBounds[2].getX(), 15);
        EXPECT_EQ (layout.helpBox.getWidth(), 98);

        // Every chip starts a row of its own once the row passes x 134.
        for (size_t i = 1; i < layout.chipBounds.size(); ++i)
            if (layout.chipBounds[i].getY() == layout.chipBounds[i - 1].getY())
            {
                // Only a chip that follows another on its row has to fit. The first one on a row
                // stays there even when it is too wide.
                EXPECT_LE (layout.chipBounds[i].getRight(), 134);
            }
    }

    // With no content width left the buttons shrink to nothing.
    const auto tiny = model.layoutFor (20, options());
    EXPECT_EQ (tiny.saveButton.getWidth(), 0);
    EXPECT_EQ (tiny.saveButton.getX(), 14);
    EXPECT_EQ (tiny.cancelButton.getWidth(), 0);
    EXPECT_EQ (tiny.scopeControl.getWidth(), 0);

    // 40 px: c = 12, Save takes all of it, Cancel and the scope control nothing.
    const auto small = model.layoutFor (40, options());
    EXPECT_EQ (small.saveButton, Rect (40 - 14 - 12, small.saveButton.getY(), 12, 30));
    EXPECT_EQ (small.cancelButton.getWidth(), 0);
}

TEST_F (LayoutTest, ChipsWrapAtTheRightLimit)
{
    // Many added tones: the chips need several rows at 260 px.
    model.loadCapture ({ 60, 61, 62, 63, 64, 66, 67, 68, 69, 70 }, std::nullopt);
    ASSERT_GE (model.chips.size(), 6u);

    const auto width = 260;
    const auto layout = model.layoutFor (width, options());

    // The chips start 10 px below the readout, which takes more rows for this long name.
    const auto chipTop = layout.readout.getBottom() + 10;
    EXPECT_GT (chipTop, 72);
    auto x = 14, y = chipTop;

    for (size_t i = 0; i < model.chips.size(); ++i)
    {
        const auto w = chipWidth (model.chips[i]);

        // Replays the wrapping step by step. The x > 14 test keeps the first chip of a row from
        // wrapping again, however wide it is, and 40 is the chip height of 32 plus an 8 px gap.
        if (x > 14 && width - 14 < x + w)
        {
            x = 14;
            y += 40;
        }

        SCOPED_TRACE (i);
        EXPECT_EQ (layout.chipBounds[i], Rect (x, y, w, 32));
        x += w + 8;
    }

    EXPECT_GT (y, chipTop);
    const auto lastRow = layout.addChip.getY();
    EXPECT_EQ (layout.chipArea, Rect (14, chipTop, 232, lastRow - chipTop + 32));
    EXPECT_EQ (layout.gridHeading.getY(), lastRow + 44);
    EXPECT_EQ (layout.cellBounds[0].getY(), lastRow + 74);
}

TEST_F (LayoutTest, ToneGridSectionsStackWithTheirHeadings)
{
    ChordDefinition sharpEleven;
    sharpEleven.quality = ChordQuality::Major;
    sharpEleven.intervals = { 0, 4, 6, 7 };
    model.loadCapture ({ 60, 64, 66, 67 }, sharpEleven);
    model.addChipPressed();
    model.rebuildGrid();
    ASSERT_EQ (model.sections.size(), 3u);

    // 400 px: grid 370, six columns of 60.
    const auto layout = model.layoutFor (400, options());
    // 74 is one chip row of 32, a gap of 12 and the card heading of 30, so this holds only while
    // the chips fit on a single row.
    const auto top = layout.readout.getBottom() + 10 + 74;

    EXPECT_EQ (layout.sectionBounds[0], Rect (15, top, 370, 22));
    EXPECT_EQ (layout.cellBounds[0], Rect (15, top + 22, 60, 30));   // 3
    EXPECT_EQ (layout.cellBounds[1], Rect (76, top + 22, 60, 30));   // 5
    // A section is a 22 px heading, 31 px for each row of cells and 4 px of space, hence 22 + 35
    // when it has one row.
    const auto second = top + 22 + 35;
    EXPECT_EQ (layout.sectionBounds[1], Rect (15, second, 370, 22));
    const auto third = second + 22 + 35;
    EXPECT_EQ (layout.sectionBounds[2], Rect (15, third, 370, 22));
    // Six alterations fill one row of six.
    EXPECT_EQ (layout.cellBounds[10], Rect (15 + 5 * 61, third + 22, 60, 30));
    const auto gridEnd = third + 22 + 35;
    EXPECT_EQ (layout.helpBox.getY(), gridEnd + 6);

    // At 300 px (grid 270, four columns) the alterations take two rows.
    const auto narrower = model.layoutFor (300, options());
    const auto thirdRowY = narrower.sectionBounds[2].getY() + 22;
    // The first two sections hold five cells, so index 9 is the fifth alteration and the first on
    // the second row of four.
    EXPECT_EQ (narrower.cellBounds[9], Rect (15, thirdRowY + 31, 66, 30));
    EXPECT_EQ (narrower.helpBox.getY(), thirdRowY + 31 + 35 + 6);
}

TEST_F (LayoutTest, WithoutTheReadoutChipsStartAtTheTop)
{
    ChordLabelEditor editor;
    editor.loadCapture ({ 60, 64, 67 }, std::nullopt);
    const auto withReadout = editor.preferredHeight (500);

    editor.setShowsReadout (false);
    editor.setSize (500, 400);
    // 58 is the readout's 48 px and the 10 px gap below it, which is also how far the chips move
    // up, from 72 to 14.
    EXPECT_EQ (editor.preferredHeight (500), withReadout - 58);
    EXPECT_TRUE (editor.layout.readout.isEmpty());
    EXPECT_TRUE (editor.layout.recaptureArea.isEmpty());
    EXPECT_TRUE (editor.keyboard.getBounds().isEmpty());
    EXPECT_EQ (editor.model.chips[0].bounds.getY(), 14);
}

TEST_F (LayoutTest, PreferredHeightStoresNothing)
{
    ChordLabelEditor editor;
    editor.setSize (500, 600);
    editor.loadCapture ({ 60, 64, 67 }, std::nullopt);
    const auto stored = editor.layout.height;
    const auto chip = editor.model.chips[0].bounds;

    // A different result for 200 px shows that the call did work out another layout; the checks
    // after it show that the stored height and chip bounds stayed those of 500 px.
    EXPECT_NE (editor.preferredHeight (200), stored);
    EXPECT_EQ (editor.layout.height, stored);
    EXPECT_EQ (editor.model.chips[0].bounds, chip);
    EXPECT_EQ (editor.preferredHeight (500), stored);
    EXPECT_EQ (editor.saveButton.getBounds(), editor.layout.saveButton);
}
