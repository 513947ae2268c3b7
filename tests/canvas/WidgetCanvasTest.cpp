/*
 * Exercises the widget canvas from the owner's side: adding, selecting, edit mode, stacking order,
 * the frame menu, duplicating, deleting and layout. The fixture turns most owner callbacks into
 * short log strings, and a test acts on the canvas, then compares the drained log with the exact
 * calls it expects, so a surplus or missing callback fails as surely as a wrong state. Many tests
 * are tables of steps or cases; in the step tables each row starts from the state the previous row
 * left. The timing and popup tests need the message loop to run, while the rest call the canvas
 * directly.
 */
#include "canvas/WidgetCanvas.h"

#include "canvas/WidgetCatalogue.h"

#include "support/FakeWidgetMidiSource.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/TestWidgets.h"

#include <gtest/gtest.h>

using tonefold::test::makeTestWidgetFactory;
using tonefold::test::RecordingTestWidget;
using tonefold::test::runMessagesUntil;
using tonefold::test::ScopedFakeWidgetMidiSources;

namespace
{
    /** A 1200 x 800 canvas (cells of 100 x 100 px on the 12 x 8 grid) of recording test widgets,
        with every owner callback logged. */
    class WidgetCanvasTest : public ::testing::Test
    {
    protected:
        WidgetCanvasTest()
        {
            // Every widget the factory makes should also be a RecordingTestWidget, since the tests
            // cast to that type without a check.
            canvas = std::make_unique<WidgetCanvas> (makeTestWidgetFactory (&made, { "custom" }));
            canvas->setBounds (0, 0, 1200, 800);

            // The callbacks are attached after the canvas has its size, so nothing the first
            // layout does can appear in the log.
            canvas->onEditModeChanged = [this] (bool on) { log.add (on ? "edit on" : "edit off"); };
            canvas->onLayoutChanged = [this] { log.add ("layout"); };
            // The font is added to the entry only when there is one, so a widget without a font
            // logs just "selected chordName". The widget pointer is kept until the next single
            // selection; "cleared" does not reset it.
            canvas->onSelectionChanged = [this] (VizWidget* w, const juce::String& type, const juce::String& font)
            {
                log.add ("selected " + type + (font.isNotEmpty() ? " " + font : juce::String()));
                selectedWidget = w;
            };
            canvas->onSelectionCleared = [this] { log.add ("cleared"); };
            canvas->onWidgetSettingsRequested = [this] (VizWidget*, const juce::String& type, const juce::String&)
            {
                log.add ("settings " + type);
            };
        }

        RecordingTestWidget* add (const juce::String& type, float gx, float gy, float gw, float gh)
        {
            // An unknown type gives null, and the cast keeps it null, so a caller can still test
            // the result.
            return static_cast<RecordingTestWidget*> (canvas->addWidget (type, gx, gy, gw, gh, {}));
        }

        WidgetFrame* frame (int index)   { return canvas->getFrame (index); }

        /** The frames' type ids in z-order, back first. */
        juce::StringArray order()
        {
            // What is read is the widget's component name, not the frame's typeId. Frames from
            // addLettered therefore show up here as "A", "B" and so on, though all of them are of
            // type chordName.
            juce::StringArray ids;
            for (int i = 0; i < canvas->getNumFrames(); ++i)
                ids.add (frame (i)->getWidget()->getName());
            return ids;
        }

        /** Adds frames named by letters (the widget's component name), each 2 x 2 cells. */
        void addLettered (const juce::String& letters)
        {
            // Letter i starts at column i and is two cells wide, so neighbours overlap: A covers
            // columns 0 to 2 and B columns 1 to 3.
            for (int i = 0; i < letters.length(); ++i)
                add ("chordName", (float) i, 0.0f, 2.0f, 2.0f)->setName (letters.substring (i, i + 1));
        }

        // Returns the log and empties it in one step, so each check sees only what happened since
        // the last call. Tests also call it without using the result, to drop entries from their
        // setup.
        juce::StringArray take()   { return std::exchange (log, {}); }

        std::vector<RecordingTestWidget*> made;
        std::unique_ptr<WidgetCanvas> canvas;
        juce::StringArray log;
        VizWidget* selectedWidget = nullptr;
    };

    juce::StringArray strings (std::initializer_list<const char*> items)
    {
        juce::StringArray result;
        for (auto* s : items)
            result.add (s);
        return result;
    }

    juce::StringArray childOrder (juce::Component& parent)
    {
        // Reads the order from the component tree rather than from the canvas's own list.
        // Comparing it with order() shows that the two stay in step, which matters because JUCE
        // paints children in tree order, the last one on top.
        juce::StringArray ids;
        for (auto* child : parent.getChildren())
            if (auto* f = dynamic_cast<WidgetFrame*> (child))
                ids.add (f->getWidget()->getName());
        return ids;
    }
}

//==============================================================================
TEST_F (WidgetCanvasTest, AnUnknownTypeAddsNothing)
{
    // A different case, a trailing space and an empty string are all refused, so type ids have to
    // match exactly.
    for (auto* type : { "nope", "Keyboard", "keyboard ", "" })
    {
        SCOPED_TRACE (type);
        EXPECT_EQ (canvas->addWidget (type, 0, 0, 2, 1, {}), nullptr);
    }

    EXPECT_EQ (canvas->getNumFrames(), 0);
    EXPECT_EQ (canvas->getNumChildComponents(), 0);
    EXPECT_TRUE (take().isEmpty());

    // The palette route is stricter than addWidget: it refuses "custom", which addWidget accepts
    // in the next test.
    canvas->addWidgetOfType ("nope");
    canvas->addWidgetOfType ("custom"); // made by the factory, but not a catalogue type
    EXPECT_EQ (canvas->getNumFrames(), 0);
}

TEST_F (WidgetCanvasTest, AddingAdoptsTheWidgetInANewFrontFrame)
{
    // The key is set while the canvas is still empty, so the canvas has to remember it and pass it
    // to widgets added later.
    canvas->setKeyIndexAll (5);
    auto* first = add ("keyboard", 1.0f, 2.0f, 3.0f, 1.5f);
    ASSERT_NE (first, nullptr);

    auto* f = frame (0);
    EXPECT_EQ (f->getWidget(), first);
    EXPECT_EQ (f->typeId, "keyboard");
    EXPECT_EQ (f->displayName, "Keyboard");
    // The minimum width is 4 columns, yet this frame was added with 3 and keeps them: adding does
    // not enlarge a frame to its minimum.
    EXPECT_EQ (f->minGw, 4);
    EXPECT_EQ (f->minGh, 1);
    EXPECT_FLOAT_EQ (f->gx, 1.0f);
    EXPECT_FLOAT_EQ (f->gh, 1.5f);
    // With cells of 100 px, (1, 2, 3, 1.5) in grid units becomes (100, 200, 300, 150) in pixels.
    EXPECT_EQ (f->getBounds(), juce::Rectangle<int> (100, 200, 300, 150));
    EXPECT_EQ (f->getParentComponent(), canvas.get());
    EXPECT_TRUE (f->isVisible());
    EXPECT_FALSE (f->isInEditMode());

    EXPECT_EQ (first->host, static_cast<CanvasHost*> (canvas.get()));
    // The uid has the shape of a dashed UUID: 32 hex digits and 4 hyphens make 36 characters.
    EXPECT_EQ (first->uid.length(), 36);
    EXPECT_EQ (first->uid.retainCharacters ("-").length(), 4);
    EXPECT_EQ (first->getKeyIndex(), 5);
    EXPECT_GE (first->namingCalls, 1);      // the naming is pushed
    EXPECT_TRUE (first->colourMaps.empty()); // no colour map yet
    EXPECT_TRUE (first->getFontName().isEmpty());

    // With a colour map, in edit mode, with a font: each reaches the new widget; it goes in front.
    canvas->colourMap = 3;
    canvas->setEditMode (true);
    auto* second = static_cast<RecordingTestWidget*> (canvas->addWidget ("padGrid", 0, 0, 2, 2, "IBM Plex Mono"));
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->colourMaps, std::vector<int> { 3 });
    EXPECT_EQ (second->getFontName(), "IBM Plex Mono");
    EXPECT_EQ (second->fontCalls, 1);
    EXPECT_NE (second->uid, first->uid);
    EXPECT_EQ (frame (1)->getWidget(), second);
    EXPECT_TRUE (frame (1)->isInEditMode());
    // The child index equals the frame index, so the newest frame is also the topmost component.
    EXPECT_EQ (canvas->getChildComponent (1), frame (1));

    // A type the factory makes but the catalogue lacks: its id as its name, 1 x 1 minimum.
    ASSERT_NE (add ("custom", 0, 0, 1, 1), nullptr);
    EXPECT_EQ (frame (2)->displayName, "custom");
    EXPECT_EQ (frame (2)->minGw, 1);
    EXPECT_EQ (frame (2)->minGh, 1);

    // Adding records nothing with the owner but the edit mode switch.
    EXPECT_EQ (take(), strings ({ "edit on" }));
}

TEST_F (WidgetCanvasTest, WidgetRequestsReachTheOwnerUnchanged)
{
    std::vector<int> keys;
    const VizWidget::ChordLabelRequest* forwarded = nullptr;
    canvas->onKeyChosen = [&] (int index) { keys.push_back (index); };
    canvas->onChordLabelRequest = [&] (const VizWidget::ChordLabelRequest& r) { forwarded = &r; };

    auto* widget = add ("chordName", 0, 0, 4, 2);
    widget->onKeyChosen (7);
    EXPECT_EQ (keys, std::vector<int> { 7 });

    VizWidget::ChordLabelRequest request;
    request.action = VizWidget::ChordLabelRequest::UseDetected;
    request.notes = { 60, 64, 67 };
    widget->onChordLabelRequest (request);
    // Comparing addresses shows that the owner is handed the very same request object, not a copy
    // of it.
    EXPECT_EQ (forwarded, &request);

    // Without owner callbacks the widget's calls go nowhere, safely.
    canvas->onKeyChosen = nullptr;
    canvas->onChordLabelRequest = nullptr;
    widget->onKeyChosen (3);
    widget->onChordLabelRequest (request);
}

TEST_F (WidgetCanvasTest, ThePaletteAddsAtTheDefaultSizeCentredWithTheStoredDefaults)
{
    struct Case
    {
        const char* type;
        float gx, gy, gw, gh;
    };

    // The position follows from the default size on the 12 x 8 grid: gx = (12 - gw) / 2 and gy =
    // (8 - gh) / 2. For the metronome, 5 x 1, that is 3.5 and 3.5; the keyboard fills all 12
    // columns and so starts at 0.
    const Case cases[] {
        { "chordName", 4.0f, 3.0f, 4.0f, 2.0f },
        { "metronome", 3.5f, 3.5f, 5.0f, 1.0f },
        { "keyboard", 0.0f, 3.5f, 12.0f, 1.0f },
        { "spectrogram", 2.0f, 2.0f, 8.0f, 4.0f },
    };

    // The callback below hands out a pointer to this local element, so it has to live as long as
    // the canvas may ask for defaults.
    juce::XmlElement chordDefaults ("chordName");
    chordDefaults.setAttribute ("testValue", 7);
    chordDefaults.setAttribute ("glowMode", 1);
    chordDefaults.setAttribute ("glowAmount", 0.5);
    chordDefaults.setAttribute ("accentPaint", "FF3366FF");

    juce::StringArray asked;
    canvas->getWidgetDefaults = [&] (const juce::String& type) -> const juce::XmlElement*
    {
        asked.add (type);
        return type == "chordName" ? &chordDefaults : nullptr;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        canvas->addWidgetOfType (c.type);

        auto* f = frame (canvas->getNumFrames() - 1);
        EXPECT_EQ (f->typeId, c.type);
        EXPECT_FLOAT_EQ (f->gx, c.gx);
        EXPECT_FLOAT_EQ (f->gy, c.gy);
        EXPECT_FLOAT_EQ (f->gw, c.gw);
        EXPECT_FLOAT_EQ (f->gh, c.gh);
        EXPECT_EQ (canvas->getSelection(), std::vector<WidgetFrame*> { f });
        // The new frame is selected alone, which gives one "selected" entry. No "layout" entry
        // comes with it.
        EXPECT_EQ (take(), juce::StringArray (juce::String ("selected ") + c.type));
        EXPECT_EQ (selectedWidget, f->getWidget());
    }

    // The defaults are asked for once per added widget, also for types that have none.
    EXPECT_EQ (asked, strings ({ "chordName", "metronome", "keyboard", "spectrogram" }));

    auto* chord = static_cast<RecordingTestWidget*> (frame (0)->getWidget());
    EXPECT_EQ (chord->testValue, 7);
    EXPECT_EQ (chord->getGlowMode(), 1);
    EXPECT_FLOAT_EQ (chord->getGlowAmount(), 0.5f);
    EXPECT_EQ (chord->getAccentPaint(), "FF3366FF");
    EXPECT_TRUE (chord->getFontName().isEmpty()); // absent attributes change nothing

    // When the owner returns null for the defaults, the widget's load is not called at all, rather
    // than being called with an empty element.
    auto* metronome = static_cast<RecordingTestWidget*> (frame (1)->getWidget());
    EXPECT_EQ (metronome->loadCalls, 0);
}

//==============================================================================
TEST_F (WidgetCanvasTest, SelectionRulesAndTheCallbackOnEverySync)
{
    addLettered ("AB");
    auto* a = frame (0);
    auto* b = frame (1);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

    // The steps run on one canvas without a reset, so each row's expected selection depends on the
    // rows above it. A new row in the middle can change what the later ones should expect.
    struct Step
    {
        const char* what;
        std::function<void()> action;
        std::vector<WidgetFrame*> expected;
        juce::StringArray callbacks;
    };

    // "selected" is sent when exactly one frame is selected. Two selected frames give "cleared",
    // because there is no single widget to report, and so does going from some to none. Going from
    // empty to empty is silent, but a sync with one frame selected reports it again even when
    // nothing changed.
    const Step steps[] {
        { "click A", [&] { canvas->handleFrameClick (a, {}); }, { a }, strings ({ "selected chordName" }) },
        { "shift-click B", [&] { canvas->handleFrameClick (b, shift); }, { a, b }, strings ({ "cleared" }) },
        { "plain click on a member keeps the group", [&] { canvas->handleFrameClick (a, {}); }, { a, b }, strings ({ "cleared" }) },
        { "ctrl-click A toggles it off", [&] { canvas->handleFrameClick (a, ctrl); }, { b }, strings ({ "selected chordName" }) },
        { "plain click on A selects it alone", [&] { canvas->handleFrameClick (a, {}); }, { a }, strings ({ "selected chordName" }) },
        { "sync again, unchanged", [&] { canvas->syncSelection(); }, { a }, strings ({ "selected chordName" }) },
        { "a click on no frame", [&] { canvas->handleFrameClick (nullptr, {}); }, {}, strings ({ "cleared" }) },
        { "again on an empty selection", [&] { canvas->handleFrameClick (nullptr, {}); }, {}, {} },
        { "select all", [&] { canvas->selectAll(); }, { a, b }, strings ({ "cleared" }) },
        { "select only B", [&] { canvas->selectOnly (b); }, { b }, strings ({ "selected chordName" }) },
        { "select only nothing", [&] { canvas->selectOnly (nullptr); }, {}, strings ({ "cleared" }) },
        { "clear an empty selection", [&] { canvas->clearSelection(); }, {}, {} },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.action();
        EXPECT_EQ (canvas->getSelection(), step.expected);
        EXPECT_EQ (take(), step.callbacks);

        // Each frame carries its own selected flag, so it is checked against the canvas's list
        // after every step; the two must not drift apart.
        for (auto* f : { a, b })
            EXPECT_EQ (f->isSelected(), std::find (step.expected.begin(), step.expected.end(), f) != step.expected.end());
    }
}

TEST_F (WidgetCanvasTest, APressRecordsWhereEverySelectedFrameBegan)
{
    addLettered ("ABC");
    canvas->setEditMode (true);
    canvas->selectAll();

    // Frame 1 is moved by hand after the selection was made. Its start values can then match only
    // if they are recorded at the press, not when the frame was selected.
    frame (1)->gx = 5.5f;
    frame (1)->setBounds (550, 10, 200, 200);
    canvas->handleFrameClick (frame (1), {});

    // A plain click on a member keeps the whole group, so a drag of one frame needs the starting
    // place of all three. Both the pixel bounds and the grid position are recorded.
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (frame (i)->dragStartBounds, frame (i)->getBounds());
        EXPECT_FLOAT_EQ (frame (i)->dragStartGx, frame (i)->gx);
        EXPECT_FLOAT_EQ (frame (i)->dragStartGy, frame (i)->gy);
    }

    // The frame's own press goes through the same route, and the gear follows the selection.
    canvas->clearSelection();
    // (100, 100) is in the frame's own coordinates, the middle of its 200 x 200 px.
    frame (2)->mouseDown (mouseEventAt (*frame (2), 100, 100));
    EXPECT_EQ (canvas->getSelection(), std::vector<WidgetFrame*> { frame (2) });
    EXPECT_TRUE (frame (2)->getGearButton().isVisible());
    EXPECT_FALSE (frame (1)->getGearButton().isVisible());

    // A double click (or the gear) asks the owner for the widget's settings.
    take();
    frame (2)->mouseDoubleClick (mouseDoubleClickAt (*frame (2), 100, 100));
    EXPECT_EQ (take(), strings ({ "settings chordName" }));
}

TEST_F (WidgetCanvasTest, EditModeReachesEveryFrameAndLeavingItClearsTheSelection)
{
    addLettered ("AB");
    canvas->setEditMode (true);
    EXPECT_TRUE (canvas->isInEditMode());
    EXPECT_TRUE (frame (0)->isInEditMode() && frame (1)->isInEditMode());
    EXPECT_EQ (take(), strings ({ "edit on" }));

    canvas->selectAll();
    take();

    // A press on an empty spot in edit mode deselects.
    canvas->mouseDown (mouseEventAt (*canvas, 1100, 700));
    // A and B reach only to x = 300 and y = 200, so a press at (1100, 700) hits no frame.
    EXPECT_TRUE (canvas->getSelection().empty());
    EXPECT_EQ (take(), strings ({ "cleared" }));
    EXPECT_FALSE (canvas->isPressArmed());

    canvas->selectAll();
    take();
    canvas->setEditMode (false);
    EXPECT_TRUE (canvas->getSelection().empty());
    EXPECT_FALSE (frame (0)->isInEditMode());
    // The order counts: the selection is cleared first, and only then does the owner hear that
    // edit mode is off.
    EXPECT_EQ (take(), strings ({ "cleared", "edit off" }));

    // Leaving with nothing selected: no selection callback.
    canvas->setEditMode (false);
    // Edit mode was off already, and the owner is told again: setEditMode reports every call, not
    // only a change.
    EXPECT_EQ (take(), strings ({ "edit off" }));
}

TEST_F (WidgetCanvasTest, PressAndHoldEntersEditModeUnlessDraggedOrReleased)
{
    // The framework's timer thread wakes at least every 100 ms and counts a new timer from its
    // last wake, so the hold may end that much early. A loaded machine can also stretch a wait
    // of the test's past the hold: what the test checks before the hold it checks only while
    // the hold cannot have ended yet, and a release the load made late is tried again.
    const auto earliestHoldEnd = (juce::uint32) WidgetCanvas::pressAndHoldMs - 110;
    // Unsigned subtraction gives the right interval even when the millisecond counter wraps round
    // to 0 between the two readings.
    const auto elapsedSince = [] (juce::uint32 start) { return juce::Time::getMillisecondCounter() - start; };

    // Released before the hold ends: nothing, then or later.
    for (int attempt = 0;; ++attempt)
    {
        // Ten attempts are the limit, so a machine that is always too slow fails the test instead
        // of looping for ever.
        ASSERT_LT (attempt, 10);
        const auto pressed = juce::Time::getMillisecondCounter();
        canvas->mouseDown (mouseEventAt (*canvas, 600, 400));
        EXPECT_TRUE (canvas->isPressArmed());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
        // This is worked out before mouseUp, as it must describe the moment of release. Both parts
        // are needed: the hold must not have fired, and too little time must have passed for it to
        // be due.
        const auto releasedInTime = ! canvas->isInEditMode() && elapsedSince (pressed) < earliestHoldEnd;
        canvas->mouseUp (mouseEventAt (*canvas, 600, 400, {}));
        EXPECT_FALSE (canvas->isPressArmed());

        if (! releasedInTime)
        {
            // A late attempt may have switched edit mode on, and a press in edit mode does not
            // arm. Mode and log are reset so that the next attempt starts like the first.
            canvas->setEditMode (false);
            take();
            continue;
        }

        // Waiting on after the release shows that the hold was really stopped, and does not merely
        // fire later.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        EXPECT_FALSE (canvas->isInEditMode());
        EXPECT_TRUE (take().isEmpty());
        break;
    }

    // Dragged: nothing.
    canvas->mouseDown (mouseEventAt (*canvas, 600, 400));
    // The 40 px drag disarms the press at once, while the button is still down; the long wait then
    // shows that no hold is left running.
    canvas->mouseDrag (mouseDragEventAt (*canvas, 600, 400, 640, 400));
    EXPECT_FALSE (canvas->isPressArmed());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (800);
    EXPECT_FALSE (canvas->isInEditMode());
    EXPECT_TRUE (take().isEmpty());

    // Held: edit mode after the hold time, not before.
    const auto start = juce::Time::getMillisecondCounter();
    canvas->mouseDown (mouseEventAt (*canvas, 600, 400));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);

    // The mode is read before the clock. If the clock then still shows less than the earliest hold
    // end, the reading was surely taken before the hold could end. Read the other way round, the
    // hold could fire between the two and fail the test for no reason.
    if (const auto inEditMode = canvas->isInEditMode(); elapsedSince (start) < earliestHoldEnd)
    {
        EXPECT_FALSE (inEditMode);
        EXPECT_TRUE (canvas->isPressArmed());
    }

    // The 5000 ms are only an upper limit for a slow machine; the wait ends as soon as edit mode
    // is on. The lower bound is checked on the next line.
    ASSERT_TRUE (runMessagesUntil ([&] { return canvas->isInEditMode(); }, 5000));
    EXPECT_GE (elapsedSince (start), earliestHoldEnd);
    EXPECT_FALSE (canvas->isPressArmed());
    EXPECT_EQ (take(), strings ({ "edit on" }));

    // In edit mode a press does not arm.
    canvas->mouseDown (mouseEventAt (*canvas, 600, 400));
    EXPECT_FALSE (canvas->isPressArmed());
}

//==============================================================================
TEST_F (WidgetCanvasTest, SingleMovesInZOrderFollowTheChildOrder)
{
    addLettered ("ABCD");

    // The moves add up, each row starting from the order above it. The strings list the frames
    // back first, so the last letter is the one in front.
    struct Step
    {
        const char* frameName;
        int how;
        const char* expected;
        bool moved;
    };

    // forward and backward swap a frame with its direct neighbour: A forward turns ACDB into CADB.
    // A frame already at the end it is sent to stays put and sends no "layout", and 4 and -1,
    // which are none of the four ways, do nothing.
    const Step steps[] {
        { "B", WidgetCanvas::toFront, "ACDB", true },
        { "B", WidgetCanvas::toFront, "ACDB", false },
        { "B", WidgetCanvas::forward, "ACDB", false },
        { "A", WidgetCanvas::forward, "CADB", true },
        { "D", WidgetCanvas::backward, "CDAB", true },
        { "C", WidgetCanvas::backward, "CDAB", false },
        { "C", WidgetCanvas::toBack, "CDAB", false },
        { "B", WidgetCanvas::toBack, "BCDA", true },
        { "A", 4, "BCDA", false },
        { "A", -1, "BCDA", false },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.frameName) + " how " + juce::String (step.how));

        // The frame is looked up by letter in every step, since its index changes as the order
        // does.
        WidgetFrame* target = nullptr;
        for (int i = 0; i < canvas->getNumFrames(); ++i)
            if (frame (i)->getWidget()->getName() == step.frameName)
                target = frame (i);

        canvas->moveInZOrder (target, step.how);
        juce::StringArray letters;
        for (auto ch : juce::String (step.expected))
            letters.add (juce::String::charToString (ch));

        EXPECT_EQ (order(), letters);
        EXPECT_EQ (childOrder (*canvas), letters);
        EXPECT_EQ (take(), step.moved ? strings ({ "layout" }) : juce::StringArray());
    }

    // A frame that is not on the canvas moves nothing.
    WidgetFrame stranger (std::make_unique<RecordingTestWidget> ("chordName"), "chordName", "Chord Name", 1, 1);
    // This frame has a valid widget but was never added, so the canvas has to look for a frame in
    // its own list before moving it.
    canvas->moveInZOrder (&stranger, WidgetCanvas::toFront);
    canvas->moveInZOrder (nullptr, WidgetCanvas::toFront);
    EXPECT_TRUE (take().isEmpty());
}

TEST_F (WidgetCanvasTest, SelectedFramesMoveTogetherAndKeepTheirOrder)
{
    struct Case
    {
        const char* selected;
        int how;
        const char* expected;
        int moves;
    };

    // Every case starts from ABCD, and the order in which the members move decides the result. For
    // BC forward, C has to go first: ABDC, then B gives ADBC. With B first, ACBD would turn back
    // into ABCD. To the back, C also goes first: CABD, then BCAD. For AC backward, A is at the
    // back already, so only C moves and the count is 1.
    const Case cases[] {
        { "BC", WidgetCanvas::toFront, "ADBC", 2 },
        { "BC", WidgetCanvas::forward, "ADBC", 2 },
        { "BC", WidgetCanvas::backward, "BCAD", 2 },
        { "BC", WidgetCanvas::toBack, "BCAD", 2 },
        { "AC", WidgetCanvas::toFront, "BDAC", 2 },
        { "AC", WidgetCanvas::forward, "BADC", 2 },
        { "AC", WidgetCanvas::backward, "ACBD", 1 },
        { "AC", WidgetCanvas::toBack, "ACBD", 2 },
        { "CD", WidgetCanvas::toFront, "ABCD", 2 },   // each moved, and they end where they were
        { "AB", WidgetCanvas::toBack, "ABCD", 2 },
        { "D", WidgetCanvas::forward, "ABCD", 0 },
        { "", WidgetCanvas::toFront, "ABCD", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.selected) + " how " + juce::String (c.how));

        // The frames are rebuilt for each case, which resets both the order and the selection.
        canvas->clearAll();
        addLettered ("ABCD");

        // Selected in reverse, so the selection's own order cannot be what keeps the result.
        const juce::String selected (c.selected);
        // For "BC" this shift-clicks C and then B. The position of a letter in "ABCD" is its frame
        // index, because no frame has moved yet. An empty string makes no click and leaves nothing
        // selected.
        for (int i = selected.length(); --i >= 0;)
            canvas->handleFrameClick (frame (juce::String ("ABCD").indexOf (selected.substring (i, i + 1))),
                                      juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
        take();

        canvas->changeSelectionZOrder (c.how);

        juce::StringArray letters;
        for (auto ch : juce::String (c.expected))
            letters.add (juce::String::charToString (ch));

        EXPECT_EQ (order(), letters);
        EXPECT_EQ (childOrder (*canvas), letters);
        // Each single move sends one "layout", so the size of the log is the number of moves made.
        EXPECT_EQ (take().size(), c.moves);
    }
}

//==============================================================================
TEST_F (WidgetCanvasTest, TheFrameMenuAsData)
{
    // One frame: only the pop-out item.
    add ("chordName", 0, 0, 4, 2);
    auto menu = canvas->buildFrameMenu (frame (0), { 50, 50 });
    EXPECT_EQ (menu.getTexts(), strings ({ "Pop out to window" }));
    ASSERT_NE (menu.findItem (WidgetCanvas::popOutOrBackItem), nullptr);
    EXPECT_TRUE (menu.findItem (WidgetCanvas::popOutOrBackItem)->enabled);
    EXPECT_TRUE (canvas->buildFrameMenu (nullptr, {}).isEmpty());

    // Three frames, overlapping at (150, 150): keyboard (back), pad grid, circle (front).
    canvas->clearAll();
    // In pixels the keyboard covers x 0 to 1200 and y 0 to 200, the pad grid 100 to 500 both ways,
    // and the circle x 100 to 300 and y 0 to 200. These areas explain which names each case below
    // expects.
    add ("keyboard", 0, 0, 12, 2);
    add ("padGrid", 1, 1, 4, 4);
    add ("circleOfFifths", 1, 0, 2, 2);

    struct Case
    {
        int index;
        juce::Point<int> point;
        bool frontEnabled, backEnabled;
        // Despite the menu text, this is every other frame under the point, front first, including
        // those in front of the clicked one: for the keyboard at the back it lists the circle and
        // the pad grid.
        juce::StringArray behind;
    };

    const Case cases[] {
        { 2, { 150, 150 }, false, true, strings ({ "Pad Grid", "Keyboard" }) },
        { 0, { 150, 150 }, true, false, strings ({ "Circle of Fifths", "Pad Grid" }) },
        { 1, { 150, 150 }, true, true, strings ({ "Circle of Fifths", "Keyboard" }) },
        { 1, { 450, 450 }, true, true, {} },          // nothing else under the point
        { 0, { 1150, 50 }, true, false, {} },
        { 2, { 300, 50 }, false, true, strings ({ "Keyboard" }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + " at " + c.point.toString());

        menu = canvas->buildFrameMenu (frame (c.index), c.point);
        auto texts = strings ({ "Pop out to window", "---", "Bring to Front", "Bring Forward", "Send Backward", "Send to Back" });
        if (! c.behind.isEmpty())
            texts.add ("Select behind");

        EXPECT_EQ (menu.getTexts(), texts);
        // Both items towards the front share one condition, not being in front already, and both
        // towards the back share the opposite one.
        EXPECT_EQ (menu.findItem (WidgetCanvas::bringToFrontItem)->enabled, c.frontEnabled);
        EXPECT_EQ (menu.findItem (WidgetCanvas::bringForwardItem)->enabled, c.frontEnabled);
        EXPECT_EQ (menu.findItem (WidgetCanvas::sendBackwardItem)->enabled, c.backEnabled);
        EXPECT_EQ (menu.findItem (WidgetCanvas::sendToBackItem)->enabled, c.backEnabled);

        if (auto* sub = menu.findItemByText ("Select behind"))
        {
            ASSERT_TRUE (sub->isSubMenu());
            juce::StringArray listed;
            for (size_t i = 0; i < sub->subItems.size(); ++i)
            {
                listed.add (sub->subItems[i].text);
                // The ids run on from firstBehindItem in list order, so the handler can turn a
                // result back into a position in this list.
                EXPECT_EQ (sub->subItems[i].id, WidgetCanvas::firstBehindItem + (int) i);
            }
            EXPECT_EQ (listed, c.behind);
        }
    }
}

TEST_F (WidgetCanvasTest, FrameMenuResults)
{
    add ("keyboard", 0, 0, 12, 2);
    add ("padGrid", 1, 1, 4, 4);
    add ("circleOfFifths", 1, 0, 2, 2);
    canvas->setEditMode (true);
    take();

    auto* circle = frame (2);
    auto* pads = frame (1);
    auto* keys = frame (0);

    // Result 0 is a dismissed menu.
    canvas->makeFrameMenuHandler (circle, { 150, 150 }) (0);
    // The handler is called directly with a result, so the outcome of a menu choice is tested
    // without showing a menu.
    EXPECT_TRUE (take().isEmpty());

    // The circle's index goes from 2 to 0 here, and then to 1, 2 and 1 in the steps that follow.
    canvas->makeFrameMenuHandler (circle, { 150, 150 }) (WidgetCanvas::sendToBackItem);
    EXPECT_EQ (canvas->indexOfFrame (circle), 0);
    EXPECT_EQ (take(), strings ({ "layout" }));

    canvas->makeFrameMenuHandler (circle, { 150, 150 }) (WidgetCanvas::bringForwardItem);
    EXPECT_EQ (canvas->indexOfFrame (circle), 1);
    canvas->makeFrameMenuHandler (circle, { 150, 150 }) (WidgetCanvas::bringToFrontItem);
    EXPECT_EQ (canvas->indexOfFrame (circle), 2);
    canvas->makeFrameMenuHandler (circle, { 150, 150 }) (WidgetCanvas::sendBackwardItem);
    EXPECT_EQ (canvas->indexOfFrame (circle), 1);
    take();

    // "Select behind": the n-th frame under the point, front first, selected alone.
    canvas->selectOnly (circle);
    take();
    // The order is now keyboard, circle, pad grid. Leaving out the circle, the frames under the
    // point are, front first, the pad grid and the keyboard, so + 1 picks the keyboard and + 0 the
    // pad grid. + 5 is past the end of the list and leaves the selection as it was.
    canvas->makeFrameMenuHandler (circle, { 150, 150 }) (WidgetCanvas::firstBehindItem + 1);
    EXPECT_EQ (canvas->getSelection(), std::vector<WidgetFrame*> { keys });
    EXPECT_EQ (take(), strings ({ "selected keyboard" }));
    canvas->makeFrameMenuHandler (circle, { 150, 150 }) (WidgetCanvas::firstBehindItem);
    EXPECT_EQ (canvas->getSelection(), std::vector<WidgetFrame*> { pads });
    canvas->makeFrameMenuHandler (circle, { 150, 150 }) (WidgetCanvas::firstBehindItem + 5);
    EXPECT_EQ (canvas->getSelection(), std::vector<WidgetFrame*> { pads });

    // A result for a frame that has gone does nothing.
    auto forPads = canvas->makeFrameMenuHandler (pads, { 150, 150 });
    // The handler was made while the frame still existed. A menu answers later, so the frame may
    // be deleted between the click and the choice, and the handler has to notice that.
    canvas->selectOnly (pads);
    canvas->deleteSelected();
    take();
    forPads (WidgetCanvas::bringToFrontItem);
    forPads (WidgetCanvas::firstBehindItem);
    forPads (WidgetCanvas::popOutOrBackItem);
    EXPECT_TRUE (take().isEmpty());
    EXPECT_FALSE (canvas->hasPopOuts());

    // Nor for a canvas that has gone.
    auto forKeys = canvas->makeFrameMenuHandler (keys, { 150, 150 });
    // After this there is no canvas left to ask, so the two calls pass simply by returning without
    // touching it.
    canvas.reset();
    forKeys (WidgetCanvas::bringToFrontItem);
    forKeys (WidgetCanvas::popOutOrBackItem);
}

TEST_F (WidgetCanvasTest, ARightClickShowsTheMenuAndItsDismissalChangesNothing)
{
    // The right click opens a real popup menu, so the canvas is given a native window and made
    // visible first.
    canvas->addToDesktop (0);
    canvas->setVisible (true);
    add ("chordName", 0, 0, 4, 2);
    add ("padGrid", 2, 0, 4, 2);
    take();

    frame (1)->mouseDown (mouseEventAt (*frame (1), 20, 20, juce::ModifierKeys::rightButtonModifier));
    // The menu appears asynchronously. dismissAllActiveMenus returns true only when there was a
    // menu to close, so polling it both waits for the menu and proves that it was shown.
    ASSERT_TRUE (runMessagesUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 5000));
    // Gives the dismissed menu's result time to arrive, so that an unwanted change would be in the
    // log before it is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (take().isEmpty());
    EXPECT_EQ (canvas->indexOfFrame (frame (1)), 1);

    canvas->removeFromDesktop();
}

//==============================================================================
TEST_F (WidgetCanvasTest, DuplicateCopiesPlaceSettingsStyleAndDevice)
{
    // The fakes must be in place before the first widget is added, as the test later counts one
    // source for each of the six widgets.
    ScopedFakeWidgetMidiSources sources;

    auto* edge = add ("chordName", 8.0f, 2.0f, 4.0f, 2.0f);    // at gx = cols - gw
    add ("padGrid", 0.0f, 7.0f, 4.0f, 2.0f);                   // past the last row
    add ("keyBadge", -3.0f, 1.5f, 2.0f, 1.0f);                 // left of the grid

    // These values are set on the live widget after it was added, so a copy can have them only if
    // it takes them from the original and not from stored defaults.
    edge->testValue = 42;
    edge->instanceValue = "mine";
    edge->setFontName ("IBM Plex Mono");
    edge->setGlow (1, 1.75f);
    edge->setAccentPaint ("0:FF5B8CFF,1:FFFF5BA8");
    edge->setNoteNames (2);
    edge->setMidiInput ("dev-7", "Keys");

    // The key badge is selected first though it is the frontmost frame, which makes the selection
    // order differ from the z-order. The copies are expected in selection order.
    canvas->selectOnly (frame (2));
    canvas->handleFrameClick (frame (0), juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    canvas->handleFrameClick (frame (1), juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    const auto selectionBefore = canvas->getSelection();
    take();

    canvas->duplicateSelected();
    ASSERT_EQ (canvas->getNumFrames(), 6);
    EXPECT_EQ (canvas->getSelection(), selectionBefore);
    // Three copies are made, but the owner hears of one layout change, and the selection stays on
    // the originals.
    EXPECT_EQ (take(), strings ({ "layout" }));

    // A copy goes one cell right and one down, and is then kept inside the 12 x 8 grid. The key
    // badge would land at gx -3 + 1 = -2 and is put at 0. The chord name would be at 9, but its
    // width of 4 allows 8 at most. The pad grid would be at gy 8, and its height of 2 allows 6.
    struct Expected
    {
        const char* type;
        float gx, gy;
    };

    // In selection order: the key badge, then the chord name, then the pad grid.
    const Expected expected[] {
        { "keyBadge", 0.0f, 2.5f },
        { "chordName", 8.0f, 3.0f },
        { "padGrid", 1.0f, 6.0f },
    };

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (expected[i].type);
        // New frames are added in front, so the copies take the indices 3 to 5 after the three
        // originals.
        auto* copy = frame (3 + i);
        EXPECT_EQ (copy->typeId, expected[i].type);
        EXPECT_FLOAT_EQ (copy->gx, expected[i].gx);
        EXPECT_FLOAT_EQ (copy->gy, expected[i].gy);
        EXPECT_FALSE (copy->isSelected());
    }

    auto* copy = static_cast<RecordingTestWidget*> (frame (4)->getWidget());
    EXPECT_NE (copy, edge);
    EXPECT_NE (copy->uid, edge->uid);
    EXPECT_FALSE (copy->uid.isEmpty());
    EXPECT_EQ (copy->testValue, 42);
    EXPECT_EQ (copy->instanceValue, "mine");
    EXPECT_EQ (copy->getFontName(), "IBM Plex Mono");
    EXPECT_EQ (copy->getGlowMode(), 1);
    EXPECT_FLOAT_EQ (copy->getGlowAmount(), 1.75f);
    EXPECT_EQ (copy->getAccentPaint(), "0:FF5B8CFF,1:FFFF5BA8");
    EXPECT_EQ (copy->getParsedAccent().stops.size(), 2u);
    // The accent is set just once on the copy, and its two stops show that the text was parsed as
    // well as stored.
    EXPECT_EQ (copy->accentCalls, 1);
    EXPECT_EQ (copy->getNoteNames(), 2);
    EXPECT_EQ (copy->getMidiDeviceId(), "dev-7");
    EXPECT_EQ (copy->getMidiDeviceName(), "Keys");
    // Sources are listed in the order they were made: three for the originals, then the key badge
    // copy's at 3 and the chord name copy's at 4.
    ASSERT_EQ (sources.made.size(), 6u);
    EXPECT_EQ (sources.made[4]->deviceCalls.size(), 1u); // the chord name copy's own input

    // A copy of a plain widget opens no device.
    auto* plainCopy = static_cast<RecordingTestWidget*> (frame (3)->getWidget());
    EXPECT_TRUE (plainCopy->getMidiDeviceId().isEmpty());
    // A widget without an accent gets no call to set one, not even with an empty text.
    EXPECT_EQ (plainCopy->accentCalls, 0);

    // An empty selection duplicates nothing and tells nothing.
    canvas->clearSelection();
    take();
    canvas->duplicateSelected();
    EXPECT_EQ (canvas->getNumFrames(), 6);
    EXPECT_TRUE (take().isEmpty());
}

TEST_F (WidgetCanvasTest, DeleteRemovesTheSelectedFramesAndTheirWidgets)
{
    addLettered ("ABC");
    // A SafePointer turns null when its component is deleted, so these show that the widgets go
    // together with their frames.
    juce::Component::SafePointer<VizWidget> a (frame (0)->getWidget()), c (frame (2)->getWidget());

    // With nothing selected, the call removes nothing and reports nothing.
    canvas->deleteSelected();
    EXPECT_EQ (canvas->getNumFrames(), 3);
    EXPECT_TRUE (take().isEmpty());

    canvas->selectOnly (frame (0));
    canvas->handleFrameClick (frame (2), juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    take();
    canvas->deleteSelected();

    EXPECT_EQ (order(), strings ({ "B" }));
    EXPECT_EQ (a.getComponent(), nullptr);
    EXPECT_EQ (c.getComponent(), nullptr);
    EXPECT_TRUE (canvas->getSelection().empty());
    EXPECT_EQ (canvas->getNumChildComponents(), 1);
    // The selection is reported as cleared before the layout change is, and two deleted frames
    // give one "layout".
    EXPECT_EQ (take(), strings ({ "cleared", "layout" }));
}

TEST_F (WidgetCanvasTest, ClearAllBringsEverythingBackAndDeletesEveryFrame)
{
    addLettered ("ABC");
    canvas->popOut (frame (1));
    canvas->selectAll();
    take();
    // Makes sure that a window is really open, as otherwise the check after clearAll would prove
    // nothing.
    ASSERT_TRUE (canvas->hasPopOuts());

    canvas->clearAll();
    EXPECT_EQ (canvas->getNumFrames(), 0);
    EXPECT_FALSE (canvas->hasPopOuts());
    EXPECT_TRUE (canvas->getSelection().empty());
    // The owner hears only of the lost selection: clearAll sends no "layout", neither for the
    // frame brought back nor for the deleted ones.
    EXPECT_EQ (take(), strings ({ "cleared" }));
}

//==============================================================================
TEST_F (WidgetCanvasTest, HostQueries)
{
    auto* pads = add ("padGrid", 1.0f, 2.0f, 4.0f, 4.0f);
    add ("keyboard", 0.0f, 6.0f, 12.0f, 2.0f);
    auto* secondPads = add ("padGrid", 6.5f, 0.5f, 2.0f, 2.0f);
    // The calls go through the CanvasHost interface, which is the type the widgets hold for their
    // canvas.
    CanvasHost& host = *canvas;

    const auto records = host.listFramesOfType ("padGrid");
    // The keyboard lies between the two pad grids and is left out, and the records keep the order
    // of the frames.
    ASSERT_EQ (records.size(), 2u);
    EXPECT_EQ (records[0].widget, pads);
    EXPECT_EQ (records[0].uid, pads->uid);
    EXPECT_FLOAT_EQ (records[0].gx, 1.0f);
    EXPECT_FLOAT_EQ (records[0].gy, 2.0f);
    EXPECT_EQ (records[1].widget, secondPads);
    EXPECT_FLOAT_EQ (records[1].gx, 6.5f);
    EXPECT_TRUE (host.listFramesOfType ("PadGrid").empty());

    EXPECT_EQ (host.findWidgetByUid (secondPads->uid), secondPads);
    EXPECT_EQ (host.findWidgetByUid ("no such uid"), nullptr);

    // An empty uid finds nothing, even when a widget has one; a shared uid finds the first.
    secondPads->uid = {};
    EXPECT_EQ (host.findWidgetByUid ({}), nullptr);
    secondPads->uid = pads->uid;
    EXPECT_EQ (host.findWidgetByUid (pads->uid), pads);

    take();
    // Only the pixels are disturbed here; the grid position stays. layoutChanged has to compute
    // the bounds again from the grid, (1, 2, 4, 4) giving (100, 200, 400, 400), and then tell the
    // owner.
    frame (0)->setBounds (0, 0, 5, 5);
    host.layoutChanged();
    EXPECT_EQ (frame (0)->getBounds(), juce::Rectangle<int> (100, 200, 400, 400));
    EXPECT_EQ (take(), strings ({ "layout" }));
}

TEST_F (WidgetCanvasTest, LayoutTurnsCellsIntoPixelsAndFollowsAnchors)
{
    canvas->setBounds (0, 0, 1000, 700); // cells of 83.33 x 87.5 px
    auto* keys = add ("keyboard", 1.5f, 6.0f, 9.0f, 2.0f);
    auto* roll = add ("pianoRoll", 0.0f, 1.0f, 12.0f, 5.0f);
    auto* lost = add ("pianoRoll", 2.0f, 0.0f, 3.0f, 1.0f);
    // The roll is anchored to the keyboard by uid, while the third frame names a uid that no
    // widget has.
    roll->anchorId = keys->uid;
    lost->anchorId = "gone";

    EXPECT_EQ (canvas->gridToPixels (1.5f, 6.0f, 9.0f, 2.0f), juce::Rectangle<int> (125, 525, 750, 175));
    // Each value is rounded by itself: 0.5 columns are 41.67 px and become 42, 0.25 rows are
    // 21.875 and become 22, and a size of 0.1 gives 8.33 and 8.75, so 8 and 9.
    EXPECT_EQ (canvas->gridToPixels (0.5f, 0.25f, 0.1f, 0.1f), juce::Rectangle<int> (42, 22, 8, 9));

    canvas->layoutFrames();
    // An anchored frame takes over the column and width of its anchor, here 1.5 and 9 instead of 0
    // and 12. Its row and height remain its own. The frame's grid values are changed too, not only
    // its pixels.
    EXPECT_FLOAT_EQ (frame (1)->gx, 1.5f);
    EXPECT_FLOAT_EQ (frame (1)->gw, 9.0f);
    EXPECT_FLOAT_EQ (frame (1)->gy, 1.0f);
    EXPECT_EQ (frame (1)->getBounds(), juce::Rectangle<int> (125, 88, 750, 438));
    // An anchor that cannot be found is ignored, and the frame keeps its own column and width.
    EXPECT_FLOAT_EQ (frame (2)->gx, 2.0f);
    EXPECT_FLOAT_EQ (frame (2)->gw, 3.0f);

    // A resize of the canvas lays the frames out again.
    canvas->setBounds (0, 0, 1200, 800);
    // Cells are 100 px again, so 1.5 and 9 columns give 150 and 900. layoutFrames is not called
    // here; setBounds alone brings this about.
    EXPECT_EQ (frame (0)->getBounds(), juce::Rectangle<int> (150, 600, 900, 200));
}
