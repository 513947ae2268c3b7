/*
 * Checks gradient editing at two levels: functions that work on a plain vector of stops, and the
 * editor component driven by mouse events, keys and button clicks. The component tests build an
 * EditorSetUp, open a gradient, act on the editor and compare its state with what the callbacks
 * recorded. Opening comes first, since handles and selection belong to the opened gradient.
 * Opening a gradient or pressing a handle records no change, so the size of the changes list tells
 * how many edits an action made.
 */
#include "OptionsPanelHarness.h"

#include "options/GradientEditor.h"
#include "support/MouseEvents.h"

using namespace tonefold::test;

namespace
{
    SavedGradient twoStops()
    {
        return { "g1", "Two", { { 0.0f, 0xFF000000u }, { 1.0f, 0xFFFFFFFFu } } };
    }

    // The callbacks capture this, so a set-up must stay where it was built and not be copied or
    // moved. The theme is declared before the editor, so it is in force for the whole life of the
    // editor.
    struct EditorSetUp
    {
        explicit EditorSetUp (int width = 500) : theme (0)
        {
            editor.setSize (width, GradientEditor::editorHeight);
            editor.onChange = [this] (const SavedGradient& g) { changes.push_back (g); };
            editor.onSave = [this] (const SavedGradient& g) { saved.push_back (g); };
            editor.onCancel = [this] { ++cancels; };
        }

        ThemeScope theme;
        GradientEditor editor;
        std::vector<SavedGradient> changes, saved;
        int cancels = 0;

        juce::Point<int> handleCentre (int i) const { return editor.getHandleBounds()[(size_t) i].getCentre(); }
    };
}

TEST (GradientStopsTest, NewGradientFromSolidAndGradientAccents)
{
    AccentPaint solid;
    solid.colour = 0xFF5B8CFFu;
    const auto fromSolid = newGradientStops (solid);
    ASSERT_EQ (fromSolid.size(), 2u);
    // The darker end scales the accent's channels by about 0.62: 91, 140 and 255 become 56, 87 and
    // 159. The lighter end moves them towards 255: 91 becomes 137, 140 becomes 172 and 255 stays.
    EXPECT_EQ (fromSolid[0].colour, 0xFF38579Fu);
    EXPECT_EQ (fromSolid[1].colour, 0xFF89ACFFu);
    EXPECT_EQ (fromSolid[0].position, 0.0f);
    EXPECT_EQ (fromSolid[1].position, 1.0f);

    AccentPaint gradient;
    gradient.stops = { { 0.0f, 0xFF112233u }, { 0.4f, 0xFF445566u }, { 1.0f, 0xFF778899u } };
    const auto fromGradient = newGradientStops (gradient);
    ASSERT_EQ (fromGradient.size(), 3u);
    EXPECT_EQ (fromGradient[1].colour, 0xFF445566u);
}

TEST (GradientStopsTest, AddAndRemoveRespectTheLimits)
{
    std::vector<ColourStop> stops { { 0.0f, 0xFF000000u }, { 1.0f, 0xFFFFFFFFu } };
    // Two stops are the minimum: removal returns -1 and leaves the vector as it was.
    EXPECT_EQ (removeStopAt (stops, 0), -1);
    EXPECT_EQ (stops.size(), 2u);

    // Ten additions at 0.05 to 0.5 take the count from 2 to the limit of 12, so the next one is
    // refused for the count and not for its position.
    for (int i = 0; i < 10; ++i)
        EXPECT_GE (addStopAt (stops, 0.05f * (float) (i + 1)), 0);

    EXPECT_EQ (stops.size(), 12u);
    EXPECT_EQ (addStopAt (stops, 0.9f), -1);
    EXPECT_EQ (stops.size(), 12u);

    // Removing the last of twelve returns 10, the last index of the eleven that remain.
    EXPECT_EQ (removeStopAt (stops, 11), 10);
    EXPECT_EQ (removeStopAt (stops, 42), -1);
    // A strip without width gives 0 instead of dividing by zero. Otherwise the result is the
    // offset into the strip over its width, held to 0..1: (500 - 10) / 100 is 4.9 and becomes 1.
    EXPECT_EQ (stripPosition (50, 10, 0), 0.0f);
    EXPECT_EQ (stripPosition (-50, 10, 100), 0.0f);
    EXPECT_EQ (stripPosition (500, 10, 100), 1.0f);
}

TEST (GradientStopsTest, SortingKeepsTheSelectionOnTheMovedStop)
{
    std::vector<ColourStop> stops { { 0.9f, 0xFF0000FFu }, { 0.2f, 0xFFFF0000u }, { 0.5f, 0xFF00FF00u } };
    // The stop at 0.9 moves from index 0 to 2, behind 0.2 and 0.5, and the selection has to follow
    // it. A selection of -1 means none and stays -1.
    EXPECT_EQ (sortStopsKeepingSelection (stops, 0), 2);
    EXPECT_EQ (stops[0].colour, 0xFFFF0000u);
    EXPECT_EQ (sortStopsKeepingSelection (stops, -1), -1);
}

TEST (GradientEditorTest, OpeningNewAndSavedGradients)
{
    EditorSetUp setUp;
    applyThemeSolid (0, juce::Colour (0xFF5B8CFFu));
    setUp.editor.open (nullptr);
    const auto& fresh = setUp.editor.getGradient();
    EXPECT_EQ (fresh.name, "My gradient");
    EXPECT_TRUE (fresh.id.isNotEmpty());
    ASSERT_EQ (fresh.stops.size(), 2u);
    EXPECT_EQ (fresh.stops[0].colour, 0xFF38579Fu);
    EXPECT_EQ (setUp.editor.nameField.getText(), "My gradient");

    // One stop is too few to edit, so opening puts two default stops in its place but keeps the
    // id. Neither this nor filling in a new gradient counts as a change.
    SavedGradient single { "s", "Single", { { 0.3f, 0xFF123456u } } };
    setUp.editor.open (&single);
    ASSERT_EQ (setUp.editor.getGradient().stops.size(), 2u);
    EXPECT_EQ (setUp.editor.getGradient().stops[0].colour, 0xFF5B8CFFu);
    EXPECT_EQ (setUp.editor.getGradient().stops[1].colour, 0xFFFF5B5Bu);
    EXPECT_EQ (setUp.editor.getGradient().id, "s");
    EXPECT_TRUE (setUp.changes.empty());
}

TEST (GradientEditorTest, BoundsAtSeveralWidths)
{
    struct Case { int width, strip, name, remove; };

    // The strip is the width less 24, but at least 80: 500 gives 476, while 90 would give 66 and
    // gets 80. The name takes half the strip up to 220, and the remove button shrinks to nothing
    // as the room runs out.
    for (const auto& c : { Case { 300, 276, 138, 18 }, Case { 500, 476, 220, 120 }, Case { 90, 80, 40, 0 } })
    {
        SCOPED_TRACE (c.width);
        EditorSetUp setUp (c.width);
        auto g = twoStops();
        g.stops.insert (g.stops.begin() + 1, { 0.5f, 0xFF808080u });
        setUp.editor.open (&g);

        EXPECT_EQ (setUp.editor.layout (c.width, false), 206);
        EXPECT_EQ (setUp.editor.getStripBounds(), juce::Rectangle<int> (12, 12, c.strip, 54));
        EXPECT_EQ (setUp.editor.nameField.getBounds(), juce::Rectangle<int> (12, 100, c.name, 26));
        EXPECT_EQ (setUp.editor.removeStopButton.getWidth(), c.remove);
        // A strip narrower than 96 pulls the button in by half the shortfall: for 80 the right
        // edge is 12 + 80 - 16 / 2 = 84.
        EXPECT_EQ (setUp.editor.saveButton.getRight(), 12 + c.strip - juce::jmax (0, 96 - c.strip) / 2);
        EXPECT_EQ (setUp.editor.cancelButton.getRight(), setUp.editor.saveButton.getX() - 8);
        EXPECT_EQ (setUp.editor.getHandleBounds()[1].getCentreX(), 12 + juce::roundToInt (c.strip * 0.5f));
    }
}

TEST (GradientEditorTest, ClickingTheStripAddsAnInvisibleStop)
{
    EditorSetUp setUp;
    auto g = twoStops();
    setUp.editor.open (&g);
    EXPECT_FALSE (setUp.editor.removeStopButton.isVisible());

    const auto strip = setUp.editor.getStripBounds();
    // The strip starts at 12 and is 476 wide, so the press at x = 250 means position 0.5; y = 30
    // lies inside the strip's 12 to 66.
    setUp.editor.mouseDown (mouseEventAt (setUp.editor, (float) strip.getX() + strip.getWidth() * 0.5f, 30.0f));

    const auto& stops = setUp.editor.getGradient().stops;
    ASSERT_EQ (stops.size(), 3u);
    EXPECT_NEAR (stops[1].position, 0.5f, 1.0e-6f);
    // The new stop takes the colour the gradient already had there. The expected value needs a
    // fresh two-stop gradient, because the editor's own already holds the new stop.
    EXPECT_EQ (stops[1].colour, stopsColourAt (twoStops().stops, stops[1].position));
    EXPECT_EQ (setUp.editor.getSelectedStop(), 1);
    EXPECT_TRUE (setUp.editor.removeStopButton.isVisible());
    EXPECT_EQ (setUp.changes.size(), 1u);

    // Full: a click on the strip adds nothing.
    while (setUp.editor.getGradient().stops.size() < 12)
        setUp.editor.addStopAt (0.1f);

    setUp.changes.clear();
    setUp.editor.mouseDown (mouseEventAt (setUp.editor, (float) strip.getX() + 10.0f, 30.0f));
    EXPECT_EQ (setUp.editor.getGradient().stops.size(), 12u);
    EXPECT_TRUE (setUp.changes.empty());
}

TEST (GradientEditorTest, DraggingAcrossStopsKeepsTheSelection)
{
    EditorSetUp setUp;
    SavedGradient g { "g", "Three", { { 0.0f, 0xFFFF0000u }, { 0.5f, 0xFF00FF00u }, { 1.0f, 0xFF0000FFu } } };
    setUp.editor.open (&g);

    const auto first = setUp.handleCentre (0);
    setUp.editor.mouseDown (mouseEventAt (setUp.editor, (float) first.x, (float) first.y));
    EXPECT_TRUE (setUp.editor.isDragging());
    EXPECT_EQ (setUp.editor.getGradient().stops.size(), 3u);

    // 40 px past the strip's end, at 12 + 476 + 40 = 528, so the position has to be held at 1.0.
    const auto right = (float) setUp.editor.getStripBounds().getRight() + 40.0f;
    setUp.editor.mouseDrag (mouseDragEventAt (setUp.editor, (float) first.x, (float) first.y, right, (float) first.y));

    const auto& stops = setUp.editor.getGradient().stops;
    // Sorting is stable: the dragged stop lands before the stop already at the end.
    EXPECT_EQ (stops[0].colour, 0xFF00FF00u);
    EXPECT_EQ (stops[1].colour, 0xFFFF0000u);
    EXPECT_EQ (stops[1].position, 1.0f);
    EXPECT_EQ (setUp.editor.getSelectedStop(), 1);
    EXPECT_EQ (setUp.changes.size(), 1u);

    // A press away from the handles and the strip ends the drag; later drags change nothing.
    setUp.editor.mouseDown (mouseEventAt (setUp.editor, 5.0f, 180.0f));
    setUp.editor.mouseDrag (mouseDragEventAt (setUp.editor, 5.0f, 180.0f, 20.0f, 180.0f));
    EXPECT_EQ (setUp.changes.size(), 1u);
}

TEST (GradientEditorTest, RemovingKeysAndLimits)
{
    EditorSetUp setUp;
    SavedGradient g { "g", "Three", { { 0.0f, 0xFFFF0000u }, { 0.5f, 0xFF00FF00u }, { 1.0f, 0xFF0000FFu } } };
    setUp.editor.open (&g);
    const auto last = setUp.handleCentre (2);
    setUp.editor.mouseDown (mouseEventAt (setUp.editor, (float) last.x, (float) last.y));

    // Returning false lets JUCE offer the key elsewhere, so a letter, or delete together with
    // Shift, must not be consumed.
    EXPECT_FALSE (setUp.editor.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (setUp.editor.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (setUp.editor.getGradient().stops.size(), 3u);

    EXPECT_TRUE (setUp.editor.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (setUp.editor.getGradient().stops.size(), 2u);
    // Index 2 no longer exists, so the selection falls back to the new last stop.
    EXPECT_EQ (setUp.editor.getSelectedStop(), 1);
    EXPECT_FALSE (setUp.editor.removeStopButton.isVisible());

    // At two stops the key is still consumed but removes nothing.
    EXPECT_TRUE (setUp.editor.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (setUp.editor.getGradient().stops.size(), 2u);
    EXPECT_EQ (setUp.changes.size(), 1u);
}

TEST (GradientEditorTest, RecolouringFollowsTheTargetAndSurvivesItsRemoval)
{
    EditorSetUp setUp;
    SavedGradient g { "g", "Three", { { 0.0f, 0xFFFF0000u }, { 0.5f, 0xFF00FF00u }, { 1.0f, 0xFF0000FFu } } };
    juce::Component parent;
    parent.setSize (600, 400);
    parent.addAndMakeVisible (setUp.editor);
    setUp.editor.open (&g);

    const auto middle = setUp.handleCentre (1);
    setUp.editor.mouseDown (mouseEventAt (setUp.editor, (float) middle.x, (float) middle.y));
    setUp.editor.mouseDoubleClick (mouseDoubleClickAt (setUp.editor, (float) middle.x, (float) middle.y));
    auto* selector = setUp.editor.getOpenSelector();
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getCurrentColour().getARGB(), 0xFF00FF00u);

    // The colour is set silently and then announced once, synchronously, so the editor has handled
    // it when pick returns. The captured pointer relies on the editor keeping the selector alive,
    // even after the stop is removed.
    const auto pick = [selector] (juce::uint32 argb)
    {
        selector->setCurrentColour (juce::Colour (argb), juce::dontSendNotification);
        selector->sendSynchronousChangeMessage();
    };

    // Stops stay opaque: the alpha of 0x80 is replaced by 0xFF.
    pick (0x80123456u);
    EXPECT_EQ (setUp.editor.getGradient().stops[1].colour, 0xFF123456u);
    pick (0xFF654321u);
    EXPECT_EQ (setUp.editor.getGradient().stops[1].colour, 0xFF654321u);

    setUp.editor.removeSelectedStop(); // the recoloured middle stop
    // A copy, taken after the removal together with the change count, so the removal's own change
    // is not mistaken for one made by the next pick.
    const auto before = setUp.editor.getGradient().stops;
    const auto changesBefore = setUp.changes.size();
    pick (0xFFABCDEFu);
    // The pick still reports a change, but neither remaining stop may take its colour.
    EXPECT_EQ (setUp.changes.size(), changesBefore + 1);
    EXPECT_EQ (setUp.editor.getGradient().stops.size(), before.size());
    EXPECT_EQ (setUp.editor.getGradient().stops[0].colour, before[0].colour);
    EXPECT_EQ (setUp.editor.getGradient().stops[1].colour, before[1].colour);
}

TEST (GradientEditorTest, SaveTrimsOrNamesAndCancelChangesNothing)
{
    struct Case { const char* typed; const char* stored; };

    for (const auto& c : { Case { "   ", "Gradient" }, Case { "", "Gradient" }, Case { "  Dusk ", "Dusk" } })
    {
        EditorSetUp setUp;
        auto g = twoStops();
        setUp.editor.open (&g);
        setUp.editor.nameField.setText (c.typed, false);
        // triggerClick posts the click instead of running it, so messages have to be run before
        // the callback is seen.
        setUp.editor.saveButton.triggerClick();
        runMessagesUntil ([&setUp] { return ! setUp.saved.empty(); }, 2000);
        ASSERT_EQ (setUp.saved.size(), 1u);
        EXPECT_EQ (setUp.saved[0].name, c.stored);
        EXPECT_EQ (setUp.saved[0].id, "g1");
    }

    EditorSetUp setUp;
    auto g = twoStops();
    setUp.editor.open (&g);
    setUp.editor.cancelButton.triggerClick();
    runMessagesUntil ([&setUp] { return setUp.cancels > 0; }, 2000);
    EXPECT_EQ (setUp.cancels, 1);
    EXPECT_EQ (setUp.editor.getGradient().name, "Two");
}
