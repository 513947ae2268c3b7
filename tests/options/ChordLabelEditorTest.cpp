/*
 * Drives a ChordLabelEditor without a window: chords go in through loadCapture, mouse events are
 * handed straight to the editor, and button and control handlers are called directly. Click points
 * come from bounds that the latest layout stored, so a chord is loaded before anything is aimed
 * at. The fixture counts the editor's callbacks, which lets a test tell an edit that refreshes
 * from a click that changes nothing. The later tests run through widths or themes and inspect the
 * layout or the painted pixels.
 */
#include "options/ChordLabelEditor.h"
#include "ui/ColourContrast.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

#include "support/Gallery.h"

#include "support/MouseEvents.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
    struct EditorTest : public ::testing::Test
    {
        EditorTest()
        {
            // The fonts come first because a layout measures text to size its chips and columns.
            // The callbacks are attached after the sizing, so nothing it sets off is counted.
            loadEmbeddedFonts();
            editor.setSize (560, 700);
            editor.onLayoutChanged = [this] { ++layoutChanges; };
            editor.onSave = [this] { ++saves; };
            editor.onCancel = [this] { ++cancels; };
            editor.onRecapture = [this] { ++recaptures; };
        }

        // Calls mouseDown on the editor itself, so no hit testing takes place and a child lying
        // over the point would not receive the click.
        void clickAt (juce::Point<int> point)
        {
            editor.mouseDown (mouseEventAt (editor, (float) point.x, (float) point.y));
        }

        // Clicks the first cell with this kind and value. It returns straight after the click
        // because an edit can rebuild the cells being walked. A missing cell is a non-fatal
        // failure, so the test carries on.
        void clickCell (int kind, int value)
        {
            for (const auto& cell : editor.model.cells)
            {
                if (cell.kind == kind && cell.value == value)
                {
                    clickAt (cell.bounds.getCentre());
                    return;
                }
            }

            ADD_FAILURE() << "no cell " << kind << " " << value;
        }

        ChordLabelEditor editor;
        int layoutChanges = 0, saves = 0, cancels = 0, recaptures = 0;
    };
}

TEST_F (EditorTest, LoadingRefreshesOnceAndShowsTheShapeOnTheKeyboard)
{
    editor.loadCapture ({ 67, 64, 60 }, std::nullopt);
    EXPECT_EQ (layoutChanges, 1);
    // The keyboard is given semitone distances, not MIDI numbers: 60, 64 and 67 become 0, 4 and 7,
    // and further down a lone 62 becomes 0 rather than its pitch class 2.
    EXPECT_EQ (editor.keyboard.getNotes(), (std::set<int> { 0, 4, 7 }));
    EXPECT_TRUE (editor.saveButton.isEnabled());
    // 72 is the 14 px top margin, 48 px of readout and a 10 px gap.
    EXPECT_EQ (editor.model.chips[0].bounds.getY(), 72);

    // A single note: nothing to save, and the keyboard shows the one note.
    editor.loadCapture ({ 62 }, std::nullopt);
    EXPECT_FALSE (editor.saveButton.isEnabled());
    EXPECT_EQ (editor.keyboard.getNotes(), (std::set<int> { 0 }));

    editor.loadCapture ({}, std::nullopt);
    EXPECT_TRUE (editor.keyboard.getNotes().empty());
    EXPECT_FALSE (editor.saveButton.isEnabled());
}

TEST_F (EditorTest, ScopeChoiceComesFromTheDefinitionWithoutNotice)
{
    auto definition = ChordDefinition::fromReading (ChordReading(), { 60, 64, 67 });
    definition.session = true;
    editor.loadCapture ({ 60, 64, 67 }, definition);
    EXPECT_TRUE (editor.model.sessionOnly);
    EXPECT_EQ (editor.scopeControl.getSelectedIndex(), 1);

    // The user's choice only sets the flag: no layout, no callback.
    layoutChanges = 0;
    editor.scopeControl.onChange (0);
    EXPECT_FALSE (editor.model.sessionOnly);
    EXPECT_EQ (layoutChanges, 0);
    EXPECT_EQ (saves + cancels + recaptures, 0);

    editor.loadCapture ({ 60, 64, 67 }, std::nullopt);
    EXPECT_FALSE (editor.model.sessionOnly);
    EXPECT_EQ (editor.scopeControl.getSelectedIndex(), 0);
}

TEST_F (EditorTest, ButtonsAndRecaptureAreaFireTheirCallbacks)
{
    editor.loadCapture ({ 60, 64, 67 }, std::nullopt);

    editor.saveButton.onClick();
    editor.cancelButton.onClick();
    EXPECT_EQ (saves, 1);
    EXPECT_EQ (cancels, 1);

    clickAt (editor.layout.recaptureArea.getCentre());
    EXPECT_EQ (recaptures, 1);

    // Without the readout the area is gone and the click does nothing.
    editor.setShowsReadout (false);
    // The area is empty now, so the point is worked out from where it was. It is 170 px wide and
    // ends 14 px from the right edge, so at a width of 560 it spanned x 376 to 546 and y 14 to 62,
    // and (460, 38) falls inside.
    clickAt ({ editor.getWidth() - 100, 38 });
    EXPECT_EQ (recaptures, 1);

    // Unset callbacks lose only their action.
    editor.onSave = nullptr;
    editor.onCancel = nullptr;
    // Calling an empty std::function throws, so simply getting past these two calls is the check.
    editor.saveButton.onClick();
    editor.cancelButton.onClick();
}

TEST_F (EditorTest, EditsRefreshAndNoOpsDoNot)
{
    editor.loadCapture ({ 60, 64, 67 }, std::nullopt);
    layoutChanges = 0;

    // The root cell that already is the root, and a click on empty space.
    clickCell (LabelEditorCellKind::root, 0);
    clickAt ({ 3, editor.getHeight() - 3 });
    EXPECT_EQ (layoutChanges, 0);

    // From here each accepted click adds exactly one refresh: the new root makes 1, opening the
    // quality grid 2, opening the tones grid 3 and adding the tone 4.
    clickCell (LabelEditorCellKind::root, 4);
    EXPECT_EQ (layoutChanges, 1);
    EXPECT_EQ (editor.model.definition.root, 4);

    // The quality chip opens its grid; the current quality's cell is a no-op.
    clickAt (editor.model.chips[1].bounds.getCentre());
    EXPECT_EQ (layoutChanges, 2);
    EXPECT_EQ (editor.model.tab, LabelEditorCellKind::quality);
    const auto current = editor.model.definition.quality;

    for (const auto& cell : editor.model.cells)
        if (cell.selected)
            clickAt (cell.bounds.getCentre());

    EXPECT_EQ (layoutChanges, 2);
    EXPECT_EQ (editor.model.definition.quality, current);

    // The add chip opens the tones grid; a tone cell adds the tone and selects it.
    clickAt (editor.layout.addChip.getCentre());
    EXPECT_EQ (layoutChanges, 3);
    EXPECT_EQ (editor.model.tab, LabelEditorCellKind::tone);
    clickCell (LabelEditorCellKind::tone, 2);
    EXPECT_EQ (layoutChanges, 4);
    EXPECT_EQ (editor.model.selectedTone, 2);
}

TEST_F (EditorTest, NamingRefreshesOnlyOnAChange)
{
    editor.loadCapture ({ 60, 64, 67 }, std::nullopt);
    layoutChanges = 0;

    // A new editor already names with 0 and 0, so this call changes nothing.
    editor.setNaming (0, 0);
    EXPECT_EQ (layoutChanges, 0);

    editor.setNaming (1, 0);
    EXPECT_EQ (layoutChanges, 1);
    EXPECT_EQ (editor.model.chips[0].value, "Do");

    editor.setNaming (1, 7);
    EXPECT_EQ (layoutChanges, 2);
}

TEST_F (EditorTest, CornersAndReadoutSwitches)
{
    editor.loadCapture ({ 60, 64, 67 }, std::nullopt);
    // take returns the repaints since the previous take, so each call also clears the count for
    // the next step.
    auto& repaints = RepaintCounter::installOn (editor);
    layoutChanges = 0;

    editor.setRoundedCorners (true);
    EXPECT_GT (repaints.take(), 0);
    editor.setRoundedCorners (true);
    EXPECT_EQ (repaints.take(), 0);
    EXPECT_EQ (layoutChanges, 0);

    editor.setShowsReadout (true);
    EXPECT_EQ (layoutChanges, 0);
    editor.setShowsReadout (false);
    EXPECT_EQ (layoutChanges, 1);
    EXPECT_FALSE (editor.keyboard.isVisible());
}

TEST_F (EditorTest, HoverTracksCellsChipsAndTheAddChip)
{
    editor.loadCapture ({ 60, 64, 67 }, std::nullopt);
    auto& repaints = RepaintCounter::installOn (editor);

    const auto move = [this] (juce::Point<int> p) { editor.mouseMove (mouseEventAt (editor, (float) p.x, (float) p.y)); };

    move (editor.model.cells[3].bounds.getCentre());
    EXPECT_EQ (editor.hoverCell, 3);
    EXPECT_EQ (editor.hoverChip, -1);
    EXPECT_EQ (editor.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_GT (repaints.take(), 0);

    // Moving within the same cell repaints nothing.
    move (editor.model.cells[3].bounds.getCentre().translated (1, 1));
    EXPECT_EQ (repaints.take(), 0);

    move (editor.model.chips[1].bounds.getCentre());
    EXPECT_EQ (editor.hoverCell, -1);
    EXPECT_EQ (editor.hoverChip, 1);

    move (editor.layout.addChip.getCentre());
    // The add chip is not among the model's chips and has no index there, so it is reported as -2,
    // distinct from the -1 for nothing hovered.
    EXPECT_EQ (editor.hoverChip, -2);

    move ({ 2, 2 });
    EXPECT_EQ (editor.hoverChip, -1);
    EXPECT_EQ (editor.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    move (editor.model.cells[0].bounds.getCentre());
    repaints.take();
    editor.mouseExit (mouseEventAt (editor, 0, 0));
    EXPECT_EQ (editor.hoverCell, -1);
    EXPECT_GT (repaints.take(), 0);
    editor.mouseExit (mouseEventAt (editor, 0, 0));
    EXPECT_EQ (repaints.take(), 0);
}

TEST_F (EditorTest, LookAndFeelChangeLaysOutWithoutRebuilding)
{
    editor.loadCapture ({ 60, 64, 67 }, std::nullopt);
    // A marker that no rebuild would produce: rebuilding the chips would put the root's name back,
    // so its survival shows that only the layout ran again.
    editor.model.chips[0].value = "kept";
    layoutChanges = 0;

    juce::LookAndFeel_V4 other;
    editor.setLookAndFeel (&other);
    EXPECT_EQ (layoutChanges, 1);
    EXPECT_EQ (editor.model.chips[0].value, "kept");
    // The local look and feel is destroyed when this test ends, before the fixture's editor, and
    // JUCE requires that no component still uses it by then.
    editor.setLookAndFeel (nullptr);
}

//==============================================================================
namespace
{
    /** Chords whose names run long in the readout: A flat over C, and C7(#11) over E. */
    const std::vector<std::vector<int>> longNamedChords { { 48, 56, 63 }, { 52, 60, 64, 66, 70 } };

    /** The editor's own paint (without its children) on a picture wider than the editor, so that
        anything drawn past its right edge shows. */
    juce::Image paintWithRoomToTheRight (ChordLabelEditor& editor, int room, float scale = 1.0f)
    {
        // The picture starts fully transparent, so any pixel with alpha was painted. Calling paint
        // directly skips the clipping to the component's bounds that JUCE applies when it paints a
        // component tree, which lets overflow reach the extra room. A 312 px editor with 300 px of
        // room gives 612 px.
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) (editor.getWidth() + room) * scale),
                           juce::roundToInt ((float) editor.getHeight() * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paint (g);
        return image;
    }
}

TEST_F (EditorTest, NothingIsDrawnPastTheRightEdgeAtAnyCardWidth)
{
    // From the narrowest card (320 px, less the dialog's inset) up.
    for (const auto& notes : longNamedChords)
    {
        editor.loadCapture (notes, std::nullopt);

        for (int width = 312; width <= 640; width += 8)
        {
            SCOPED_TRACE (juce::String (width) + " px, " + editor.model.definitionSymbol());
            editor.setSize (width, editor.preferredHeight (width));
            const auto image = paintWithRoomToTheRight (editor, 300);
            int inkPastTheEdge = 0;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = width; x < image.getWidth(); ++x)
                    inkPastTheEdge += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

            EXPECT_EQ (inkPastTheEdge, 0);
        }
    }
}

TEST_F (EditorTest, TheReadoutColumnsWrapBelowTheKeyboardInsteadOfBeingCut)
{
    const auto captionFont = ChordLabelModel::readoutLabelFont();

    for (const auto& notes : longNamedChords)
    {
        editor.loadCapture (notes, std::nullopt);
        const auto yoursWidth = juce::jmax (captionFont.getStringWidth (ChordLabelModel::yoursCaption),
                                            ChordLabelModel::yoursFont().getStringWidth (editor.model.definitionSymbol()));
        const auto readingWidth = juce::jmax (captionFont.getStringWidth (ChordLabelModel::readingCaption),
                                              ChordLabelModel::readingFont().getStringWidth (editor.model.readingText()));

        for (int width = 312; width <= 700; width += 4)
        {
            SCOPED_TRACE (juce::String (width) + " px, " + editor.model.definitionSymbol());
            editor.setSize (width, editor.preferredHeight (width));
            const auto& layout = editor.layout;

            // An exact match means the text keeps its full width at this size: a column that does
            // not fit has to change rows instead of shrinking.
            EXPECT_EQ (layout.yoursColumn.getWidth(), yoursWidth);
            EXPECT_EQ (layout.readingColumn.getWidth(), readingWidth);
            EXPECT_LE (layout.yoursColumn.getRight(), width - 14);
            EXPECT_LE (layout.readingColumn.getRight(), width - 14);
            EXPECT_FALSE (layout.readingColumn.intersects (layout.keyboard));
            EXPECT_FALSE (layout.readingColumn.intersects (layout.readoutArrow));
            EXPECT_FALSE (layout.readoutArrow.intersects (layout.yoursColumn));

            // The chips start below the last readout row.
            EXPECT_EQ (editor.model.chips[0].bounds.getY(), layout.readout.getBottom() + 10);
            // The check above would also pass if the readout's height left out a wrapped row; this
            // one ties the chips to the column itself.
            EXPECT_GE (editor.model.chips[0].bounds.getY(), layout.yoursColumn.getBottom());
        }

        // Wide, everything sits on the keyboard's row with the recapture hint; at the narrowest
        // card the columns have a row below it.
        editor.setSize (640, editor.preferredHeight (640));
        EXPECT_EQ (editor.layout.yoursColumn.getY(), 14);
        EXPECT_TRUE (editor.layout.recaptureHintShown);
        editor.setSize (312, editor.preferredHeight (312));
        EXPECT_GT (editor.layout.yoursColumn.getY(), 14);
        EXPECT_FALSE (editor.layout.recaptureHintShown);
    }
}

TEST_F (EditorTest, SelectedGridCellsReadInBothThemesWhateverTheAccent)
{
    const juce::uint32 accents[] { 0xFFFF5B5Bu, 0xFF3B82F6u, 0xFFEAB308u, 0xFF3DDC8Au, 0xFFFFFFFFu, 0xFF7C3AEDu };

    for (int mode : { 0, 1 })
    {
        for (auto accent : accents)
        {
            SCOPED_TRACE ((mode == 0 ? "dark " : "light ") + juce::String::toHexString ((juce::int64) accent));
            applyThemeSolid (mode, juce::Colour (accent));
            editor.loadCapture ({ 60, 64, 67 }, std::nullopt);
            editor.setSize (560, editor.preferredHeight (560));

            const auto image = paintWithRoomToTheRight (editor, 0, 2.0f);
            int selected = 0;

            for (const auto& cell : editor.model.cells)
            {
                if (! cell.selected)
                    continue;

                ++selected;
                // Cell bounds are in editor units and the picture has twice the pixels. A cell at
                // (15, 146) of 56 by 30 becomes (30, 292) of 112 by 60: the fill is read at (34,
                // 347), near the lower left corner, and the label is looked for in x 50 to 121 and
                // y 298 to 345.
                const auto b = cell.bounds * 2;
                const auto fill = image.getPixelAt (b.getX() + 4, b.getBottom() - 5);
                // 1 is the contrast of a colour with itself. Taking the maximum lets the solid
                // part of a stroke decide, since antialiased edge pixels blend into the fill and
                // score lower.
                auto best = 1.0f;

                for (int y = b.getY() + 6; y < b.getBottom() - 6; ++y)
                    for (int x = b.getX() + 20; x < b.getRight() - 20; ++x)
                        best = juce::jmax (best, contrastRatio (image.getPixelAt (x, y), fill));

                EXPECT_GE (best, 4.5f) << cell.label;
            }

            EXPECT_GT (selected, 0);

            // The file name holds the theme but not the accent, so saving every accent would
            // overwrite the same file.
            if (accent == accents[0])
                tonefold::test::saveGalleryPng (image, juce::String ("chord-label-selected-cell-")
                                                       + (mode == 0 ? "dark" : "light") + ".png");
        }
    }

    // The theme outlives the fixture: without this call the light theme with the last accent would
    // stay in force for tests run later in the same process.
    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}
