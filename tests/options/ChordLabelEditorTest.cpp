#include "options/ChordLabelEditor.h"
#include "ui/EmbeddedFonts.h"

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
            loadEmbeddedFonts();
            editor.setSize (560, 700);
            editor.onLayoutChanged = [this] { ++layoutChanges; };
            editor.onSave = [this] { ++saves; };
            editor.onCancel = [this] { ++cancels; };
            editor.onRecapture = [this] { ++recaptures; };
        }

        void clickAt (juce::Point<int> point)
        {
            editor.mouseDown (mouseEventAt (editor, (float) point.x, (float) point.y));
        }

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
    EXPECT_EQ (editor.keyboard.getNotes(), (std::set<int> { 0, 4, 7 }));
    EXPECT_TRUE (editor.saveButton.isEnabled());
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
    clickAt ({ editor.getWidth() - 100, 38 });
    EXPECT_EQ (recaptures, 1);

    // Unset callbacks lose only their action.
    editor.onSave = nullptr;
    editor.onCancel = nullptr;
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
    editor.model.chips[0].value = "kept";
    layoutChanges = 0;

    juce::LookAndFeel_V4 other;
    editor.setLookAndFeel (&other);
    EXPECT_EQ (layoutChanges, 1);
    EXPECT_EQ (editor.model.chips[0].value, "kept");
    editor.setLookAndFeel (nullptr);
}
