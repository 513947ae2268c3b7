/*
 * Drives a WidgetCanvas through gestures, single edits and bursts of changes, then checks what its
 * undo and redo stacks hold. A step can come from a gesture, which is judged at its end, from
 * pushUndoSnapshot, called before an edit, or from markEdit, which joins changes that follow each
 * other closely. The fixture gives the canvas a clock that the tests set by hand and counts its
 * change reports, so nothing here waits for real time. Most checks compare a frame's position or
 * the whole layout as text, before and after an undo.
 */
#include "canvas/WidgetCanvas.h"

#include "support/ScopedLayoutFolder.h"
#include "support/TempFolder.h"
#include "support/TestWidgets.h"

#include <gtest/gtest.h>

#include <functional>

using tonefold::test::makeTestWidgetFactory;
using tonefold::test::ScopedLayoutFolder;
using tonefold::test::TempFolder;

namespace
{
// The order of the members matters: layoutFolder is built from root, so root comes first, and the
// canvas is destroyed before the folder its layout is saved in.
class LayoutUndoTest : public ::testing::Test
{
protected:
    LayoutUndoTest()
    {
        canvas = std::make_unique<WidgetCanvas> (makeTestWidgetFactory());
        canvas->setBounds (0, 0, 1200, 800);
        // The canvas reads the test's own counter as its clock, so a test decides exactly how many
        // milliseconds lie between two edits.
        canvas->setMillisecondCounter ([this] { return now; });
        canvas->onLayoutChanged = [this] { ++changes; };
    }

    // Asks the canvas again on each call, because an undo or redo can change which frames exist
    // and a kept pointer could go stale.
    WidgetFrame* frame (int i) { return canvas->getFrame (i); }

    TempFolder root;
    ScopedLayoutFolder layoutFolder { root / "Tonefold" };
    std::unique_ptr<WidgetCanvas> canvas;
    juce::uint32 now = 100000;
    int changes = 0;
};

// The gesture compares the layout at its end with the one at its start. Adding the widget directly
// records no step either, so the counts below start from 0.
TEST_F (LayoutUndoTest, AClickOrADragBackToTheStartRecordsNothing)
{
    canvas->addWidget ("spectrum", 1.0f, 1.0f, 2.0f, 1.0f, {});

    canvas->beginGesture();
    canvas->endGesture();
    EXPECT_EQ (canvas->getNumUndoSteps(), 0);

    // The frame does move here, but the end state equals the start state, so there is nothing an
    // undo could take back.
    canvas->beginGesture();
    frame (0)->gx = 2.0f;
    frame (0)->gx = 1.0f;
    canvas->endGesture();
    EXPECT_EQ (canvas->getNumUndoSteps(), 0);

    canvas->beginGesture();
    frame (0)->gx = 4.0f;
    canvas->endGesture();
    canvas->endGesture(); // a second release records nothing more
    EXPECT_EQ (canvas->getNumUndoSteps(), 1);
}

// The step must hold the state from beginGesture: the save in the middle of the gesture already
// contains gx 5, yet undo has to return to 1.
TEST_F (LayoutUndoTest, UndoAndRedoMoveAFrameBackAndForth)
{
    canvas->addWidget ("spectrum", 1.0f, 1.0f, 2.0f, 1.0f, {});
    canvas->beginGesture();
    frame (0)->gx = 5.0f;
    canvas->saveWorkingLayout();
    canvas->endGesture();

    canvas->undo();
    EXPECT_FLOAT_EQ (frame (0)->gx, 1.0f);
    EXPECT_EQ (canvas->getNumRedoSteps(), 1);
    // The single report comes from the undo; neither the gesture nor saveWorkingLayout has called
    // onLayoutChanged.
    EXPECT_EQ (changes, 1);
    // Undo also brings the saved snapshot up to date. If it stayed at gx 5, a later edit that
    // starts from the saved state would record the wrong layout.
    EXPECT_EQ (canvas->getSavedSnapshot(), layoutText (*canvas->writeLayout (false)));
    EXPECT_TRUE (canvas->getSavedSnapshot().contains ("gx=\"1.0\""));

    canvas->redo();
    EXPECT_FLOAT_EQ (frame (0)->gx, 5.0f);
    EXPECT_EQ (canvas->getNumUndoSteps(), 1);

    canvas->undo();
    canvas->pushUndoSnapshot(); // a new edit empties redo
    EXPECT_EQ (canvas->getNumRedoSteps(), 0);
}

// Snapshot i is taken before edit i and holds gx = i * 0.1. Of the snapshots 0 to 59 the oldest
// ten are dropped, so the last one that can be reached is number 10, with gx 1.0.
TEST_F (LayoutUndoTest, TheUndoStackKeepsFiftySteps)
{
    canvas->addWidget ("spectrum", 0.0f, 0.0f, 2.0f, 1.0f, {});

    for (int i = 0; i < 60; ++i)
    {
        canvas->pushUndoSnapshot();
        frame (0)->gx = (float) (i + 1) * 0.1f;
    }

    EXPECT_EQ (canvas->getNumUndoSteps(), 50);

    for (int i = 0; i < 50; ++i)
        canvas->undo();

    EXPECT_NEAR (frame (0)->gx, 1.0f, 1.0e-5f); // the state before the 11th edit
    const auto changesBefore = changes;
    // An undo on the empty stack must leave redo at 50 and report no change.
    canvas->undo();
    EXPECT_EQ (changes, changesBefore);
    EXPECT_EQ (canvas->getNumRedoSteps(), 50);
}

// The first markEdit of a burst records the state before it, and later calls within 1500 ms of the
// previous one record nothing.
TEST_F (LayoutUndoTest, MarkEditRecordsOneStepPerBurst)
{
    canvas->addWidget ("spectrum", 0.0f, 0.0f, 2.0f, 1.0f, {});
    canvas->markEdit(); // nothing saved yet
    EXPECT_EQ (canvas->getNumUndoSteps(), 0);

    canvas->saveWorkingLayout();
    const auto before = canvas->getSavedSnapshot();

    // Puts the burst well clear of the markEdit above, so its first call cannot be taken as a
    // continuation.
    now += 2000;
    // The loop spans 180 * 16 = 2880 ms, longer than the 1500 ms limit. It gives one step because
    // the limit is measured from the latest call, not from the start of the burst.
    for (int i = 0; i < 180; ++i) // three seconds of a slider at 60 Hz
    {
        canvas->markEdit();
        frame (0)->gx = (float) i * 0.01f;
        canvas->saveWorkingLayout();
        now += 16;
    }

    EXPECT_EQ (canvas->getNumUndoSteps(), 1);

    now += 1500 - 16;    // exactly 1500 ms after the last: still the same burst
    canvas->markEdit();
    EXPECT_EQ (canvas->getNumUndoSteps(), 1);

    // 1600 ms after the previous call is past the limit, so a second step begins. The first undo
    // below takes back that step, the second the whole slider burst.
    now += 1600;
    canvas->markEdit();
    EXPECT_EQ (canvas->getNumUndoSteps(), 2);

    canvas->undo();
    canvas->undo();
    EXPECT_EQ (layoutText (*canvas->writeLayout (false)), before);
}

// The time between two edits has to be an unsigned 32-bit difference: 0x00000100 - 0xffffff00
// wraps to 512. Comparing the two counter values directly would see a huge gap and start a new
// step.
TEST_F (LayoutUndoTest, MarkEditCountsAcrossTheCountersWrap)
{
    canvas->saveWorkingLayout();
    now = 0xffffff00u;
    canvas->markEdit();
    const auto steps = canvas->getNumUndoSteps();

    now = 0x00000100u; // 512 ms later, after the wrap
    canvas->markEdit();
    EXPECT_EQ (canvas->getNumUndoSteps(), steps);

    now += 2000;
    canvas->markEdit();
    EXPECT_EQ (canvas->getNumUndoSteps(), steps + 1);
}

// pushUndoSnapshot drops the start state that beginGesture kept. Otherwise endGesture would find
// the moved frame and add a second step for the same change.
TEST_F (LayoutUndoTest, ADiscreteEditDiscardsAPendingGesture)
{
    canvas->addWidget ("spectrum", 0.0f, 0.0f, 2.0f, 1.0f, {});
    canvas->beginGesture();
    frame (0)->gx = 3.0f;
    canvas->pushUndoSnapshot();
    canvas->endGesture();
    EXPECT_EQ (canvas->getNumUndoSteps(), 1);
}

TEST_F (LayoutUndoTest, UndoKeepsTheLookAndTheAudioElement)
{
    int theme = 0;
    juce::StringArray audioSeen;
    // Stands in for the owner of the canvas: it writes the theme into each layout, and the read
    // hook below would take it back and note any audio element it sees.
    canvas->onWriteLayoutExtras = [&] (juce::XmlElement& layout, bool)
    {
        layout.setAttribute ("themeMode", theme);
        layout.createNewChildElement ("Audio")->setAttribute ("theme", theme);
    };
    canvas->onReadLayoutExtras = [&] (const juce::XmlElement& layout)
    {
        theme = layout.getIntAttribute ("themeMode");
        if (auto* audio = layout.getChildByName ("Audio"))
            audioSeen.add (audio->getStringAttribute ("theme"));
    };

    canvas->pushUndoSnapshot();
    canvas->addWidget ("spectrum", 0.0f, 0.0f, 2.0f, 1.0f, {});
    // The theme changes after the snapshot was taken with theme 0, so an undo that called the read
    // hook would set it back to 0.
    theme = 1;

    canvas->undo();
    EXPECT_EQ (canvas->getNumFrames(), 0);
    EXPECT_EQ (theme, 1);

    // The owner's look and sound (its source, instrument and audio element) are not read back at
    // all: an undo step puts back the widgets only.
    EXPECT_TRUE (audioSeen.isEmpty()) << audioSeen.joinIntoString (",");

    // The redo state was written with theme 1, so the theme alone could not reveal a read here;
    // the empty audioSeen does.
    canvas->redo();
    EXPECT_EQ (canvas->getNumFrames(), 1);
    EXPECT_EQ (theme, 1);
    EXPECT_TRUE (audioSeen.isEmpty());
}

// Two pushes and one undo leave one step on each stack, and the moved frame leaves a gesture that
// would record a step at its end. Clearing has to forget all three.
TEST_F (LayoutUndoTest, ClearingTheHistoryForgetsBothStacksAndTheGesture)
{
    canvas->addWidget ("spectrum", 0.0f, 0.0f, 2.0f, 1.0f, {});
    canvas->pushUndoSnapshot();
    canvas->pushUndoSnapshot();
    canvas->undo();
    canvas->beginGesture();
    frame (0)->gx = 3.0f;

    canvas->clearUndoHistory();
    canvas->endGesture();
    EXPECT_EQ (canvas->getNumUndoSteps(), 0);
    EXPECT_EQ (canvas->getNumRedoSteps(), 0);

    const auto changesBefore = changes;
    canvas->undo();
    canvas->redo();
    EXPECT_EQ (changes, changesBefore);
}
//==============================================================================
TEST_F (LayoutUndoTest, EachCanvasOperationRecordsSavesAndReports)
{
    // One operation on a freshly prepared canvas: the undo steps it adds, whether it writes the
    // layout file, and whether it calls onLayoutChanged at least once.
    struct Case
    {
        const char* name;
        std::function<void (WidgetCanvas&)> operation;
        int steps;
        bool saves, reports;
    };

    const auto selectFirst = [] (WidgetCanvas& c) { c.selectOnly (c.getFrame (0)); };

    // The columns vary independently. A palette add records a step but leaves the saving to its
    // caller, a settings change saves without a report, and the colour map saves without a step.
    // Frame 1 was added last and is already in front, so moving it there does nothing.
    const Case cases[] = {
        { "add from the palette", [] (WidgetCanvas& c) { c.addWidgetOfType ("spectrum"); }, 1, false, false },
        { "delete", [=] (WidgetCanvas& c) { selectFirst (c); c.deleteSelected(); }, 1, true, true },
        { "duplicate", [=] (WidgetCanvas& c) { selectFirst (c); c.duplicateSelected(); }, 1, true, true },
        { "z-order", [] (WidgetCanvas& c) { c.moveInZOrder (c.getFrame (0), WidgetCanvas::toFront); }, 1, true, true },
        { "z-order without a move", [] (WidgetCanvas& c) { c.moveInZOrder (c.getFrame (1), WidgetCanvas::toFront); }, 0, false, false },
        { "glow override", [=] (WidgetCanvas& c) { selectFirst (c); c.setSelectedGlow (1, 0.5f); }, 1, true, true },
        { "font override", [=] (WidgetCanvas& c) { selectFirst (c); c.setSelectedFont ("IBM Plex Mono"); }, 1, true, true },
        { "note names override", [=] (WidgetCanvas& c) { selectFirst (c); c.setSelectedNoteNames (1); }, 1, true, true },
        { "accent override", [=] (WidgetCanvas& c) { selectFirst (c); c.setSelectedAccentPaint ("0.0000:FF00FF00"); }, 1, true, true },
        { "MIDI device override", [=] (WidgetCanvas& c) { selectFirst (c); c.setSelectedMidiInput ("id", "Pad"); }, 1, true, true },
        { "override without a selection", [] (WidgetCanvas& c) { c.setSelectedGlow (1, 0.5f); }, 0, false, false },
        { "settings page", [] (WidgetCanvas& c) { c.getFrame (0)->getWidget()->onSettingsChanged(); }, 1, true, false },
        { "widget asks for a new layout", [] (WidgetCanvas& c) { c.layoutChanged(); }, 0, true, true },
        { "colour map", [] (WidgetCanvas& c) { c.setColourMapAll (3); }, 0, true, false },
        { "plain click", [] (WidgetCanvas& c) { c.handleFrameClick (c.getFrame (0), {}); c.getFrame (0)->onReleased (c.getFrame (0)); }, 0, false, false },
        { "pop out", [] (WidgetCanvas& c) { c.popOut (c.getFrame (0)); }, 0, false, false },
    };

    const auto layoutFile = (root / "Tonefold").getChildFile ("layout.xml");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        canvas->clearAll();
        canvas->addWidget ("spectrum", 0.0f, 0.0f, 2.0f, 1.0f, {});
        canvas->addWidget ("keyboard", 2.0f, 0.0f, 2.0f, 1.0f, {});
        canvas->setEditMode (true);
        // The order of the preparation matters: the save gives the canvas a known saved state but
        // also writes the file, so the file is deleted afterwards, and the history and counter are
        // cleared before the operation runs.
        canvas->saveWorkingLayout();
        canvas->clearUndoHistory();
        layoutFile.deleteFile();
        changes = 0;
        // More than the 1500 ms limit, so a settings change in this case cannot join a burst from
        // the one before.
        now += 5000;

        c.operation (*canvas);

        EXPECT_EQ (canvas->getNumUndoSteps(), c.steps);
        EXPECT_EQ (layoutFile.existsAsFile(), c.saves);
        EXPECT_EQ (changes > 0, c.reports);
        // The pop-out case leaves a frame outside the canvas, which must be back before the next
        // case clears the widgets.
        canvas->bringAllBack();
    }
}

TEST_F (LayoutUndoTest, OneUndoTakesBackOneUserStepWhenAnEditInterruptsABurstOfSettingsChanges)
{
    // A settings change, then another kind of edit 0.3 s later, then another settings change
    // 0.3 s after that: three steps of the user, each taken back by one undo.
    const auto changeSetting = [] (WidgetCanvas& c, int value)
    {
        auto* widget = dynamic_cast<tonefold::test::RecordingTestWidget*> (c.getFrame (0)->getWidget());
        // The value changes before the canvas hears of it, so the state to undo to cannot be read
        // from the widget at that moment and must have been kept earlier.
        widget->testValue = value;
        widget->onSettingsChanged();
    };

    struct Case
    {
        const char* name;
        std::function<void (WidgetCanvas&)> edit;
    };

    const Case cases[] = {
        { "drag", [] (WidgetCanvas& c)
          {
              // Replays the calls of a real drag in order: the press opens the gesture, the start
              // bounds are noted, the frame moves, and the finish closes the gesture.
              auto* f = c.getFrame (1);
              c.handleFrameClick (f, {});
              f->dragStartBounds = f->getBounds();
              f->setTopLeftPosition (f->getX() + 300, f->getY() + 200);
              f->onDragging (f);
              f->onDragFinished (f);
          } },
        { "add from the palette", [] (WidgetCanvas& c)
          {
              c.addWidgetOfType ("keyboard");
              c.saveWorkingLayout();   // as the editor does after a palette add
          } },
        { "delete", [] (WidgetCanvas& c)
          {
              c.selectOnly (c.getFrame (1));
              c.deleteSelected();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        canvas->clearAll();
        canvas->addWidget ("spectrum", 0.0f, 0.0f, 2.0f, 1.0f, {});
        canvas->addWidget ("keyboard", 2.0f, 0.0f, 2.0f, 1.0f, {});
        canvas->setEditMode (true);
        canvas->saveWorkingLayout();
        canvas->clearUndoHistory();
        now += 5000;

        // The three texts are the states that the undos must reach in reverse order. The settings
        // changes are only 600 ms apart, so by time alone they would join; the edit between them
        // has to end the burst.
        const auto start = layoutText (*canvas->writeLayout (false));
        changeSetting (*canvas, 1);
        const auto afterFirst = layoutText (*canvas->writeLayout (false));
        now += 300;
        c.edit (*canvas);
        const auto afterEdit = layoutText (*canvas->writeLayout (false));
        // Without a real change by the edit, the comparisons after the undos could not tell the
        // steps apart.
        ASSERT_NE (afterEdit, afterFirst) << "the edit changed the layout";
        now += 300;
        changeSetting (*canvas, 2);

        EXPECT_EQ (canvas->getNumUndoSteps(), 3);
        canvas->undo();
        EXPECT_EQ (layoutText (*canvas->writeLayout (false)), afterEdit);
        canvas->undo();
        EXPECT_EQ (layoutText (*canvas->writeLayout (false)), afterFirst);
        canvas->undo();
        EXPECT_EQ (layoutText (*canvas->writeLayout (false)), start);
        canvas->bringAllBack();
    }
}

// Checks that the canvas connects the mouse callbacks to the gesture by itself: the test calls
// neither beginGesture nor endGesture.
TEST_F (LayoutUndoTest, APressBeginsAGestureThatAMoveCompletes)
{
    canvas->addWidget ("spectrum", 0.0f, 0.0f, 2.0f, 1.0f, {});
    canvas->setEditMode (true);
    canvas->handleFrameClick (frame (0), {});
    frame (0)->gx = 2.0f;
    frame (0)->onReleased (frame (0));
    EXPECT_EQ (canvas->getNumUndoSteps(), 1);
}
} // namespace
