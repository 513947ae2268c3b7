/*
 * Checks how a WidgetCanvas reaches its widgets: the tick with its wheel values, the chord
 * broadcast, the application-wide pushes and the edits that act on a selection. The fixture puts a
 * real canvas on the desktop because ticking depends on what is showing, and its factory hands out
 * widgets that record their calls. Tests drive the canvas, then read the records back through the
 * raw pointers in the fixture, so those pointers are valid just as long as the canvas keeps its
 * widgets. Several helpers empty a record as they read it, which lets one test run several phases
 * in a row without carrying counts over.
 */
#include "canvas/WidgetCanvas.h"

#include "theory/HoldSettings.h"

#include "support/FakeWidgetMidiSource.h"
#include "support/TestWidgets.h"
#include "support/WindowStates.h"

#include <gtest/gtest.h>

using tonefold::test::FakeWidgetMidiSource;
using tonefold::test::makeTestWidgetFactory;
using tonefold::test::RecordingTestWidget;
using tonefold::test::ScopedFakeWidgetMidiSources;

namespace
{
    /** A canvas on the desktop (so its widgets show) with three test widgets. */
    class CanvasTickTest : public ::testing::Test
    {
    protected:
        // The factory records widgets in creation order, so index 0 is the chord name, 1 the
        // keyboard and 2 the pad grid, both in the list of made widgets and, until the z-order
        // changes, among the canvas's frames. The layout callback is installed last so that the
        // edits made here are not counted.
        CanvasTickTest()
        {
            canvas = std::make_unique<WidgetCanvas> (makeTestWidgetFactory (&made));
            canvas->setBounds (50, 50, 600, 400);
            canvas->addWidget ("chordName", 0, 0, 4, 2, {});
            canvas->addWidget ("keyboard", 0, 6, 12, 2, {});
            canvas->addWidget ("padGrid", 8, 0, 4, 4, {});
            canvas->addToDesktop (0);
            canvas->setVisible (true);
            canvas->onLayoutChanged = [this] { ++layoutCalls; };
        }

        // The canvas goes first, while the fake MIDI sources and the list of widgets still exist.
        // The label-only setting is a free function's state rather than the canvas's, so it is put
        // back to false here or the next test would inherit it.
        ~CanvasTickTest() override
        {
            canvas.reset();
            setHoldLabelOnly (false);
        }

        RecordingTestWidget& widget (int index)   { return *made[(size_t) index]; }

        // Reads and zeroes each counter in one step, so an expectation covers just the ticks since
        // the previous call. A phase that skips this call would leak its ticks into the next one.
        std::vector<int> ticks()
        {
            std::vector<int> counts;
            for (auto* w : made)
                counts.push_back (std::exchange (w->ticks, 0));
            return counts;
        }

        static ChordSnapshot snapshotOf (std::vector<int> notes)
        {
            ChordSnapshot s;
            s.soundingNotes = std::move (notes);
            return s;
        }

        // Declared before the canvas so that it is destroyed after it; the widgets use these
        // sources while they live.
        ScopedFakeWidgetMidiSources sources;
        // Non-owning pointers, in creation order. Reordering frames on the canvas does not reorder
        // this list.
        std::vector<RecordingTestWidget*> made;
        std::unique_ptr<WidgetCanvas> canvas;
        int layoutCalls = 0;
    };
}

TEST_F (CanvasTickTest, OnlyShowingWidgetsAreTicked)
{
    canvas->tickWidgets();
    EXPECT_EQ (ticks(), (std::vector<int> { 1, 1, 1 }));

    // Two different ways of not showing: for index 1 the frame is hidden with the widget inside
    // it, for index 2 the widget itself while its frame stays visible. Either one must stop the
    // tick.
    canvas->getFrame (1)->setVisible (false);
    widget (2).setVisible (false);
    canvas->tickWidgets();
    EXPECT_EQ (ticks(), (std::vector<int> { 1, 0, 0 }));

    canvas->getFrame (1)->setVisible (true);
    widget (2).setVisible (true);

    // A minimised window: nothing on it ticks.
    ASSERT_TRUE (tonefold::test::setWindowIconic (*canvas, true));
    canvas->tickWidgets();
    EXPECT_EQ (ticks(), (std::vector<int> { 0, 0, 0 }));
    // Restoring the window must bring the ticks back, which shows that the zeros above came from
    // the minimised state and not from a lasting stop.
    tonefold::test::setWindowIconic (*canvas, false);
    canvas->tickWidgets();
    EXPECT_EQ (ticks(), (std::vector<int> { 1, 1, 1 }));

    // Nor on a hidden one.
    canvas->setVisible (false);
    canvas->tickWidgets();
    EXPECT_EQ (ticks(), (std::vector<int> { 0, 0, 0 }));

    // Off the desktop nothing shows either.
    canvas->setVisible (true);
    // The canvas is made visible again first, so the missing desktop window is the one remaining
    // reason for the zeros.
    canvas->removeFromDesktop();
    canvas->tickWidgets();
    EXPECT_EQ (ticks(), (std::vector<int> { 0, 0, 0 }));
}

TEST_F (CanvasTickTest, APoppedOutWidgetTicksInItsOwnWindow)
{
    // Popping out moves the first widget to a window of its own. Hiding the canvas afterwards
    // therefore silences widgets 1 and 2 but not widget 0.
    canvas->popOut (canvas->getFrame (0));
    canvas->setVisible (false);

    canvas->tickWidgets();
    EXPECT_EQ (ticks(), (std::vector<int> { 1, 0, 0 }));

    // The popped-out widget follows its own window by the same rule as the canvas: minimised or
    // hidden means no tick. The window is restored before it is hidden, so that each state is
    // tested alone.
    auto* window = canvas->getFrame (0)->getPopOutWindow();
    ASSERT_TRUE (tonefold::test::setWindowIconic (*window, true));
    canvas->tickWidgets();
    EXPECT_EQ (ticks(), (std::vector<int> { 0, 0, 0 }));
    tonefold::test::setWindowIconic (*window, false);

    window->setVisible (false);
    canvas->tickWidgets();
    EXPECT_EQ (ticks(), (std::vector<int> { 0, 0, 0 }));
}

TEST_F (CanvasTickTest, PollWheelsAndTickInThatOrderWithTheRightWheels)
{
    // Choosing an input gives this widget a source of its own, reached below through the same
    // index as the widget. Its wheel values differ from the application's 1200 and 5, so a mix-up
    // between the two would show in the recorded numbers.
    widget (1).setMidiInput ("dev-1", "Keys");
    auto& device = *sources.made[1];
    device.setWheels (-8192, 64);
    device.press ({ 60, 64, 67 });

    canvas->appPitchBend = 1200;
    canvas->appModWheel = 5;
    canvas->tickWidgets();

    // Widgets 0 and 2 have no device, so they get the application's wheels and no chord: their log
    // starts with the wheels.
    for (int i : { 0, 2 })
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (widget (i).callLog, juce::StringArray ({ "wheels", "tick" }));
        ASSERT_EQ (widget (i).wheels.size(), 1u);
        EXPECT_EQ (widget (i).wheels.back().bend, 1200);
        EXPECT_EQ (widget (i).wheels.back().wheel, 5);
    }

    // The widget with a device of its own hears it first, then gets its wheels, then the tick.
    EXPECT_EQ (widget (1).callLog, juce::StringArray ({ "chord", "wheels", "tick" }));
    EXPECT_EQ (widget (1).snapshots.back().soundingNotes, (std::vector<int> { 60, 64, 67 }));
    ASSERT_EQ (widget (1).wheels.size(), 1u);
    EXPECT_EQ (widget (1).wheels.back().bend, -8192);
    EXPECT_EQ (widget (1).wheels.back().wheel, 64);
}

TEST_F (CanvasTickTest, TheBroadcastSkipsWidgetsWithTheirOwnDevice)
{
    widget (1).setMidiInput ("dev-1", "Keys");
    // Unlike the tick, the broadcast does not depend on showing. A hidden widget still gets the
    // chord, so it is up to date when it appears again.
    widget (2).setVisible (false); // not showing, still current

    const auto live = snapshotOf ({ 60, 64 });
    const auto held = snapshotOf ({ 60, 64, 67 });
    canvas->broadcastChord (live, held);

    EXPECT_EQ (widget (0).snapshots.size(), 1u);
    EXPECT_TRUE (widget (1).snapshots.empty());
    EXPECT_EQ (widget (2).snapshots.size(), 1u);

    // Back to the application's MIDI: it takes the broadcast again.
    widget (1).setMidiInput ({}, {});
    canvas->broadcastChord (live, held);
    EXPECT_EQ (widget (1).snapshots.size(), 1u);
}

// The table amounts to: held if the widget wants it and either always holds or the label-only
// setting is off. For example, wanting held with label-only on gives the live chord, unless the
// widget always holds. A widget that does not want the held chord gets the live one whatever the
// other two say.
TEST_F (CanvasTickTest, TheHeldChordRule)
{
    struct Case
    {
        bool wantsHeld, alwaysHolds, labelOnly, expectHeld;
    };

    const Case cases[] {
        { true, false, false, true },
        { true, false, true, false },
        { true, true, true, true },
        { true, true, false, true },
        { false, true, false, false },
        { false, false, false, false },
        { false, true, true, false },
    };

    // The chords differ in length, one note against three, so the delivered snapshot tells which
    // of the two was chosen.
    const auto live = snapshotOf ({ 60 });
    const auto held = snapshotOf ({ 60, 64, 67 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.wantsHeld ? "wants held" : "live only") + (c.alwaysHolds ? ", always holds" : "")
                      + (c.labelOnly ? ", label only" : ""));

        setHoldLabelOnly (c.labelOnly);
        widget (0).wantsHeld = c.wantsHeld;
        widget (0).alwaysHolds = c.alwaysHolds;
        EXPECT_EQ (WidgetCanvas::takesHeldChord (widget (0)), c.expectHeld);

        canvas->broadcastChord (live, held);
        // Taking the snapshots empties the record, which is why exactly one is expected in each
        // round. The rule is checked twice, once by asking the canvas and once by what actually
        // arrives.
        const auto got = widget (0).takeSnapshots();
        ASSERT_EQ (got.size(), 1u);
        EXPECT_EQ (got[0].soundingNotes, c.expectHeld ? held.soundingNotes : live.soundingNotes);
    }
}

//==============================================================================
TEST_F (CanvasTickTest, ApplicationWidePushes)
{
    // A colour map of -1 is stored and given to nobody.
    canvas->setColourMapAll (-1);
    EXPECT_EQ (canvas->colourMap, -1);
    for (auto* w : made)
        EXPECT_TRUE (w->colourMaps.empty());

    canvas->setColourMapAll (4);
    EXPECT_EQ (canvas->colourMap, 4);
    for (auto* w : made)
        EXPECT_EQ (w->colourMaps, std::vector<int> { 4 });

    // The key is stored as given; every widget clamps it, and only changed ones are told.
    widget (1).setKeyIndex (23);
    // Setting the key on widget 1 may itself have counted as a naming change, so the counters
    // start from zero before the push.
    for (auto* w : made)
        w->namingCalls = 0;

    canvas->setKeyIndexAll (30);
    // The canvas keeps 30 while each widget clamps it to 23. Widget 1 already stood at 23, so for
    // it nothing changed and it gets no naming call.
    EXPECT_EQ (canvas->getKeyIndex(), 30);
    for (auto* w : made)
        EXPECT_EQ (w->getKeyIndex(), 23);
    EXPECT_EQ (widget (0).namingCalls, 1);
    EXPECT_EQ (widget (1).namingCalls, 0);

    // A widget added now gets the stored value, clamped by itself.
    auto* late = static_cast<RecordingTestWidget*> (canvas->addWidget ("keyBadge", 0, 2, 2, 1, {}));
    EXPECT_EQ (late->getKeyIndex(), 23);
    // The stored colour map reaches a new widget too, since 4 is a real map and not the -1 that is
    // withheld.
    EXPECT_EQ (late->colourMaps, std::vector<int> { 4 });

    canvas->fontChangedAll();
    canvas->namingChangedAll();
    canvas->accentChangedAll();
    // The naming counter may still hold the call from the key change, so it is a lower bound. The
    // accent push must arrive exactly once.
    for (auto* w : made)
    {
        EXPECT_GE (w->fontCalls, 1);
        EXPECT_GE (w->resizedCalls, 1);
        EXPECT_GE (w->namingCalls, 1);
        EXPECT_EQ (w->accentCalls, 1);
    }

    canvas->repaintAll();
    EXPECT_EQ (layoutCalls, 0); // pushes are not layout edits
}

TEST_F (CanvasTickTest, TheKeyHintIsTheFirstInZOrder)
{
    // With no widget offering a hint the answer is -1. Zero is a valid hint, as the second step
    // shows: widget 1 lies before widget 2 in the order, so its 0 wins over the 9.
    EXPECT_EQ (canvas->findKeyIndexHint(), -1);

    widget (2).keyHint = 9;
    EXPECT_EQ (canvas->findKeyIndexHint(), 9);

    widget (1).keyHint = 0;
    EXPECT_EQ (canvas->findKeyIndexHint(), 0);

    // Moving the frame to the back puts it first in the order, so its widget's 9 is now found
    // before the 0.
    canvas->moveInZOrder (canvas->getFrame (2), WidgetCanvas::toBack);
    EXPECT_EQ (canvas->findKeyIndexHint(), 9);
}

TEST_F (CanvasTickTest, OverridesActOnlyOnASingleSelection)
{
    struct Case
    {
        const char* what;
        std::function<void()> apply;
        std::function<bool (RecordingTestWidget&)> changed;
    };

    // Each case changes a different setting, so what an earlier case left on widget 2 cannot make
    // a later check look changed.
    const Case cases[] {
        { "font", [&] { canvas->setSelectedFont ("IBM Plex Mono"); },
          [] (RecordingTestWidget& w) { return w.getFontName() == "IBM Plex Mono"; } },
        { "glow", [&] { canvas->setSelectedGlow (1, 1.5f); },
          [] (RecordingTestWidget& w) { return w.getGlowMode() == 1 && w.getGlowAmount() == 1.5f; } },
        { "note names", [&] { canvas->setSelectedNoteNames (2); },
          [] (RecordingTestWidget& w) { return w.getNoteNames() == 2; } },
        { "accent", [&] { canvas->setSelectedAccentPaint ("FF00FF00"); },
          [] (RecordingTestWidget& w) { return w.getAccentPaint() == "FF00FF00"; } },
        { "MIDI input", [&] { canvas->setSelectedMidiInput ("dev-2", "Pads"); },
          [] (RecordingTestWidget& w) { return w.getMidiDeviceId() == "dev-2" && w.getMidiDeviceName() == "Pads"; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Nothing selected, and two selected: nothing happens.
        canvas->clearSelection();
        c.apply();
        canvas->selectAll();
        canvas->clearSelection();
        // One plain selection and a shift-click on another frame give a selection of two, for
        // which the setter must do nothing.
        canvas->selectOnly (canvas->getFrame (0));
        canvas->handleFrameClick (canvas->getFrame (1), juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
        c.apply();
        EXPECT_EQ (layoutCalls, 0);
        for (auto* w : made)
            EXPECT_FALSE (c.changed (*w));

        // One selected: that widget alone changes, and the owner hears of it once.
        canvas->selectOnly (canvas->getFrame (2));
        c.apply();
        EXPECT_TRUE (c.changed (widget (2)));
        EXPECT_FALSE (c.changed (widget (0)) || c.changed (widget (1)));
        // Reading the count also resets it, because the next case again expects zero before its
        // single selection.
        EXPECT_EQ (std::exchange (layoutCalls, 0), 1);
    }
}

TEST_F (CanvasTickTest, SaveAsDefaultHandsOverTheSettingsWithoutInstanceValues)
{
    std::vector<std::pair<juce::String, std::unique_ptr<juce::XmlElement>>> saved;
    canvas->onSaveWidgetDefaults = [&] (const juce::String& type, const juce::XmlElement& element)
    {
        // The element arrives by reference, so it is copied to be examined after the callback has
        // returned.
        saved.emplace_back (type, std::make_unique<juce::XmlElement> (element));
    };

    // These values are set on the widget itself and not through the canvas, so the layout count
    // stays at zero to the end.
    auto& pads = widget (2);
    pads.testValue = 12;
    pads.instanceValue = "here";
    pads.setGlow (0, 0.25f);
    pads.setAccentPaint ("FF123456");

    canvas->saveSelectedAsDefault();                      // nothing selected
    canvas->selectAll();
    canvas->saveSelectedAsDefault();                      // three selected
    EXPECT_TRUE (saved.empty());

    canvas->selectOnly (canvas->getFrame (2));
    canvas->saveSelectedAsDefault();
    ASSERT_EQ (saved.size(), 1u);

    const auto& [type, element] = saved.front();
    EXPECT_EQ (type, "padGrid");
    EXPECT_EQ (element->getTagName(), "padGrid");
    EXPECT_EQ (element->getIntAttribute ("testValue"), 12);
    // The value belonging to this one instance is left out, whereas the type's own setting and the
    // shared look are kept. A default that carried it would spread it to later widgets of the
    // type.
    EXPECT_FALSE (element->hasAttribute ("instanceValue"));
    for (auto* attribute : { "font", "glowMode", "glowAmount", "noteNames", "accentPaint" })
        EXPECT_TRUE (element->hasAttribute (attribute)) << attribute;
    EXPECT_EQ (element->getIntAttribute ("glowMode"), 0);
    EXPECT_EQ (element->getStringAttribute ("accentPaint"), "FF123456");
    EXPECT_EQ (layoutCalls, 0);

    // Without an owner callback nothing breaks.
    canvas->onSaveWidgetDefaults = nullptr;
    canvas->saveSelectedAsDefault();
}
