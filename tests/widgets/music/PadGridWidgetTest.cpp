/*
 * Drives a grid of playable pads and checks the notes it puts into a shared keyboard state, the
 * light level of its pads, its labels, settings and painting. Pointers press pads, which play the
 * base note plus the pad index on channel 1. Light comes from held pointers first, then from the
 * widget's own MIDI device if one is chosen, otherwise from the broadcast chord with velocities
 * looked up through a callback. Fake MIDI sources stand in for devices, and tests that change the
 * theme put a solid one back at their end.
 */
#include "widgets/music/PadGridWidget.h"

#include "canvas/SettingsStack.h"
#include "theory/NoteNames.h"
#include "ui/ColourMaps.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include "support/FakeWidgetMidiSource.h"
#include "support/Gallery.h"
#include "support/SettingsPageGallery.h"
#include "support/MouseEvents.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

#include <map>

using tonefold::test::RepaintCounter;
using tonefold::test::ScopedFakeWidgetMidiSources;

namespace
{
    /** The notes on channel 1 of the keyboard state, ascending. */
    std::vector<int> notesOn (const juce::MidiKeyboardState& state)
    {
        std::vector<int> on;

        for (int note = 0; note < 128; ++note)
            if (state.isNoteOn (1, note))
                on.push_back (note);

        return on;
    }

    // Fills in the sounding notes alone and leaves the other snapshot fields at their defaults.
    ChordSnapshot snapshotOf (std::vector<int> notes)
    {
        ChordSnapshot snapshot;
        snapshot.soundingNotes = std::move (notes);
        return snapshot;
    }

    class PadGridWidgetTest : public ::testing::Test
    {
    protected:
        PadGridWidgetTest()
        {
            // The callback reads the map when it is called, so a test can change velocities after
            // the widget is built. A note that is not in the map counts as velocity 0.
            widget = std::make_unique<PadGridWidget> (state, [this] (int note)
            {
                const auto found = velocities.find (note);
                return found != velocities.end() ? found->second : 0;
            });

            widget->setBounds (0, 0, 400, 400);
        }

        // Uses the geometry of the fixture's widget at its current size and grid, so the point is
        // valid for another widget only if both match.
        juce::Point<float> padCentre (int index) const
        {
            return widget->computeGeometry().padBounds (index).getCentre();
        }

        // Members are destroyed in reverse order, so the keyboard state and the velocity map
        // outlive the widget, whose destructor still sends note-offs and whose callback reads the
        // map.
        juce::MidiKeyboardState state;
        std::map<int, int> velocities;
        ScopedFakeWidgetMidiSources devices;   // before the widget, which takes one
        std::unique_ptr<PadGridWidget> widget;
    };

    using Notes = std::vector<int>;
}

TEST_F (PadGridWidgetTest, CornerPadsPlayTheirNotes)
{
    struct Case
    {
        const char* corner;
        int pad, note;
    };

    // The default base is 36 and the grid is 4 x 4, so the top-left pad is 3 * 4 + 0 = 12 and
    // plays 36 + 12 = 48.
    const Case cases[] { { "bottom-left", 0, 36 }, { "bottom-right", 3, 39 }, { "top-left", 12, 48 }, { "top-right", 15, 51 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.corner);
        widget->handlePointer (0, padCentre (c.pad));
        EXPECT_EQ (widget->padIndexAt (padCentre (c.pad)), c.pad);
        EXPECT_EQ (notesOn (state), Notes { c.note });
        widget->releasePointer (0);
        EXPECT_TRUE (notesOn (state).empty());
    }

    // Pads sit where their index says: column along the row, rows from the bottom.
    const auto top = widget->computeGeometry().padBounds (12);
    // Pad 12 is column 0 of the top row: its cell starts at 0, 0 and half the gap of 10 is left
    // free on each side, which gives 5, 5 and a side of 90.
    EXPECT_EQ (top, juce::Rectangle<float> (5.0f, 5.0f, 90.0f, 90.0f));
}

TEST_F (PadGridWidgetTest, PadIndexOnCellsGapsAndEmptyBands)
{
    struct Case
    {
        int width, height;
        float x, y;
        int pad;
    };

    // 400 x 400: cells of 100, gap 10, so pad 0 covers 5..95 across and 305..395 down.
    const Case cases[] {
        { 400, 400, 50, 350, 0 },
        { 400, 400, 5, 305, 0 },
        { 400, 400, 94.9f, 394.9f, 0 },
        { 400, 400, 95, 350, -1 },       // the right edge belongs to the gap
        { 400, 400, 4.9f, 350, -1 },
        { 400, 400, 100, 350, -1 },      // on the border of two cells
        { 400, 400, 150, 350, 1 },
        { 400, 400, 350, 50, 15 },
        { 400, 400, 250, 150, 10 },
        { 400, 400, -1, 50, -1 },
        { 400, 400, 400, 50, -1 },
        { 400, 400, 50, 400, -1 },
        // Twice as wide as high: square cells of 100, the grid centred between empty bands.
        { 800, 400, 100, 200, -1 },
        { 800, 400, 199, 350, -1 },
        { 800, 400, 250, 350, 0 },
        { 800, 400, 550, 50, 15 },
        { 800, 400, 700, 50, -1 },
    };

    // Rows count from the bottom: x = 250, y = 150 is column 2 and the second row from the top, so
    // row 2 and pad 2 * 4 + 2 = 10. At 800 x 400 the grid begins at x = 200, so pad 0 covers 205
    // to 295 and 199 is still in the band.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " wide at " + juce::String (c.x) + ", " + juce::String (c.y));
        widget->setSize (c.width, c.height);
        EXPECT_EQ (widget->padIndexAt ({ c.x, c.y }), c.pad);
    }

    // A click in a band plays nothing.
    widget->setSize (800, 400);
    widget->mouseDown (mouseEventAt (*widget, 100.0f, 200.0f));
    EXPECT_TRUE (notesOn (state).empty());
    EXPECT_TRUE (widget->getHeldPads().empty());
}

TEST_F (PadGridWidgetTest, DraggingSlidesReleasesInGapsAndLiftingReleases)
{
    // Through the mouse overrides, as the framework calls them.
    widget->mouseDown (mouseEventAt (*widget, padCentre (0).x, padCentre (0).y));
    EXPECT_EQ (notesOn (state), Notes { 36 });

    // A drag inside the pad repeats nothing; to the next pad slides.
    widget->mouseDrag (mouseDragEventAt (*widget, padCentre (0).x, padCentre (0).y, padCentre (0).x + 10, padCentre (0).y));
    // The pointer moved from x = 50 to 60, well within pad 0, so the same note stays held.
    EXPECT_EQ (widget->getHeldPads(), (std::map<int, int> { { 0, 36 } }));
    widget->mouseDrag (mouseDragEventAt (*widget, padCentre (0).x, padCentre (0).y, padCentre (1).x, padCentre (1).y));
    EXPECT_EQ (notesOn (state), Notes { 37 });

    // Into the gap between pads: released, nothing held.
    widget->mouseDrag (mouseDragEventAt (*widget, padCentre (0).x, padCentre (0).y, 200.0f, padCentre (1).y));
    EXPECT_TRUE (notesOn (state).empty());
    EXPECT_TRUE (widget->getHeldPads().empty());

    // Back onto a pad, then out of the widget.
    widget->mouseDrag (mouseDragEventAt (*widget, padCentre (0).x, padCentre (0).y, padCentre (5).x, padCentre (5).y));
    EXPECT_EQ (notesOn (state), Notes { 41 });
    // A point outside the widget is treated like a gap: the note stops, though the button is still
    // down.
    widget->mouseDrag (mouseDragEventAt (*widget, padCentre (0).x, padCentre (0).y, -20.0f, 500.0f));
    EXPECT_TRUE (notesOn (state).empty());

    // Lifting wherever the pointer is releases what it holds.
    widget->mouseDrag (mouseDragEventAt (*widget, padCentre (0).x, padCentre (0).y, padCentre (6).x, padCentre (6).y));
    EXPECT_EQ (notesOn (state), Notes { 42 });
    // The release point 200, 200 is where four cells meet and no pad lies, so the note-off must
    // come from what the pointer holds and not from the pad beneath it.
    widget->mouseUp (mouseDragEventAt (*widget, padCentre (0).x, padCentre (0).y, 200.0f, 200.0f));
    EXPECT_TRUE (notesOn (state).empty());
    EXPECT_TRUE (widget->getHeldPads().empty());
}

TEST_F (PadGridWidgetTest, TwoPointersHoldTwoNotesAndLiftApart)
{
    // Calling handlePointer directly gives each finger its own index, which simulated mouse events
    // would not make as plain.
    widget->handlePointer (0, padCentre (0));
    widget->handlePointer (1, padCentre (5));
    EXPECT_EQ (notesOn (state), (Notes { 36, 41 }));

    // One finger slides while the other stays.
    widget->handlePointer (1, padCentre (6));
    EXPECT_EQ (notesOn (state), (Notes { 36, 42 }));

    widget->releasePointer (0);
    EXPECT_EQ (notesOn (state), Notes { 42 });
    widget->releasePointer (0);   // nothing more to release
    EXPECT_EQ (notesOn (state), Notes { 42 });
    widget->releasePointer (1);
    EXPECT_TRUE (notesOn (state).empty());

    // Two fingers on one pad: the note is released when the first lifts (the keyboard state
    // keeps one flag per note), and the second lift sends a harmless extra note-off.
    widget->handlePointer (0, padCentre (2));
    widget->handlePointer (1, padCentre (2));
    widget->releasePointer (0);
    widget->releasePointer (1);
    EXPECT_TRUE (notesOn (state).empty());
}

TEST_F (PadGridWidgetTest, EveryReleasePathLeavesNoNoteOn)
{
    struct Case
    {
        const char* name;
        std::function<void (PadGridWidget&)> release;
    };

    // Each action either drops the held pads outright or changes the grid, the base or the device
    // while two pads are down.
    const Case cases[] {
        { "releaseAllPads", [] (PadGridWidget& w) { w.releaseAllPads(); } },
        { "a new grid", [] (PadGridWidget& w) { w.setGrid (5, 4); } },
        { "a new base", [] (PadGridWidget& w) { w.setBaseNote (40); } },
        { "a new own device", [] (PadGridWidget& w) { w.setMidiInput ("dev-1", "Keys"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh widget per case starts from the default grid and base. It writes to the same
        // keyboard state as the fixture's widget, which holds nothing at this point.
        PadGridWidget w (state, {});
        w.setBounds (0, 0, 400, 400);
        w.handlePointer (0, padCentre (0));
        // Pointer indices need not be consecutive. Pads 0 and 7 play 36 and 43, which makes the
        // two notes expected below.
        w.handlePointer (3, padCentre (7));
        ASSERT_EQ (notesOn (state).size(), 2u);

        c.release (w);
        EXPECT_TRUE (notesOn (state).empty());
        EXPECT_TRUE (w.getHeldPads().empty());
    }

    // Nothing changes, nothing is released.
    widget->handlePointer (0, padCentre (0));
    // These are the values already in force, so the setters must leave a held note sounding.
    widget->setGrid (4, 4);
    widget->setBaseNote (36);
    widget->setMidiInput ({}, {});
    EXPECT_EQ (notesOn (state), Notes { 36 });

    // The destructor.
    widget.reset();
    EXPECT_TRUE (notesOn (state).empty());
}

TEST_F (PadGridWidgetTest, BaseIsClampedAgainstTheGrid)
{
    struct Case
    {
        const char* name;
        int cols, rows, base, expectedBase, expectedCols, expectedRows;
    };

    // The highest base is 128 - cols * rows, so that the last pad is at most note 127: 128 - 64 =
    // 64 for 8 x 8, 128 - 9 = 119 for 3 x 3, and 128 - 8 = 120 for the 0 x 20 case, which becomes
    // 1 x 8.
    const Case cases[] {
        { "default grid", 4, 4, 60, 60, 4, 4 },
        { "8 x 8 with 100 gives 64", 8, 8, 100, 64, 8, 8 },
        { "8 x 8 with 90 gives 64", 8, 8, 90, 64, 8, 8 },
        { "3 x 3 with 120 gives 119", 3, 3, 120, 119, 3, 3 },
        { "negative gives 0", 4, 4, -7, 0, 4, 4 },
        { "sides below 1 and above 8 are clamped", 0, 20, 127, 120, 1, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PadGridWidget w (state, {});
        // The grid goes first because the base is clamped against the grid in force. Under the
        // default 4 x 4 a base of 120 would stop at 112, and a later 3 x 3 grid would not bring it
        // back to 119.
        w.setGrid (c.cols, c.rows);
        w.setBaseNote (c.base);
        EXPECT_EQ (w.getBaseNote(), c.expectedBase);
        EXPECT_EQ (w.getCols(), c.expectedCols);
        EXPECT_EQ (w.getRows(), c.expectedRows);
        EXPECT_LE (w.getBaseNote() + w.getCols() * w.getRows() - 1, 127);
    }

    // A base that fitted the old grid is pulled down by a bigger one.
    PadGridWidget w (state, {});
    w.setBaseNote (100);
    EXPECT_EQ (w.getBaseNote(), 100);
    w.setGrid (8, 8);
    EXPECT_EQ (w.getBaseNote(), 64);
}

TEST_F (PadGridWidgetTest, PadLevelFromHeldPointerSoundingNotesAndOwnDevice)
{
    // Level is velocity / 127, and a sounding note never drops below 1 / 127. Note 61 is not in
    // the chord and 200 is not a MIDI note, so both give 0.
    velocities = { { 60, 127 }, { 62, 1 }, { 64, 0 }, { 65, 64 } };
    widget->chordChanged (snapshotOf ({ 60, 62, 64, 65 }));

    struct Case
    {
        int note;
        float level;
    };

    const Case sounding[] {
        { 60, 1.0f },
        { 62, 1.0f / 127.0f },
        { 64, 1.0f / 127.0f },    // velocity 0 still lights a little
        { 65, 64.0f / 127.0f },
        { 61, 0.0f },
        { 200, 0.0f },
    };

    for (const auto& c : sounding)
        EXPECT_FLOAT_EQ (widget->padLevel (c.note), c.level) << c.note;

    // A held pad shows the velocity it plays.
    widget->handlePointer (0, padCentre (0));
    // Note 36 is in neither the chord nor the velocity map, so this level comes from the pointer
    // alone.
    EXPECT_FLOAT_EQ (widget->padLevel (36), 100.0f / 127.0f);
    widget->releasePointer (0);

    // Without a velocity callback a sounding note is at 100.
    PadGridWidget plain (state, {});
    plain.chordChanged (snapshotOf ({ 50 }));
    EXPECT_FLOAT_EQ (plain.padLevel (50), 100.0f / 127.0f);

    // With its own device, the device's velocities count and the broadcast notes do not.
    widget->setMidiInput ("dev-1", "Keys");
    // The fixture's widget was built before the plain one above, so its source is the first in the
    // list.
    auto& device = *devices.made.front();
    device.noteOn (70, 90);
    EXPECT_FLOAT_EQ (widget->padLevel (70), 90.0f / 127.0f);
    // Note 60 is still in the last chord with velocity 127, yet it stays dark, because the device
    // has taken over.
    EXPECT_FLOAT_EQ (widget->padLevel (60), 0.0f);
    // 128 is the first number past the MIDI range and must be answered with 0 as well.
    EXPECT_FLOAT_EQ (widget->padLevel (128), 0.0f);

    // ... but a held pointer still wins.
    widget->handlePointer (0, padCentre (0));
    EXPECT_FLOAT_EQ (widget->padLevel (36), 100.0f / 127.0f);
}

TEST_F (PadGridWidgetTest, ChordsAndTheOwnDeviceRepaintAsTheyShould)
{
    auto& repaints = RepaintCounter::installOn (*widget);

    widget->chordChanged (snapshotOf ({ 40, 44 }));
    EXPECT_EQ (widget->getNotes(), (Notes { 40, 44 }));
    EXPECT_GT (repaints.take(), 0);
    // The same notes again must not cost a repaint.
    widget->chordChanged (snapshotOf ({ 40, 44 }));
    EXPECT_EQ (repaints.take(), 0);

    // Without an own device the tick does nothing.
    widget->tick();
    EXPECT_EQ (repaints.take(), 0);

    widget->setMidiInput ("dev-1", "Keys");
    // The count is taken and dropped here, so that repaints caused by choosing the device do not
    // hide whether the tick repaints.
    repaints.take();
    widget->tick();   // the first tick after a device change always repaints
    EXPECT_GT (repaints.take(), 0);
    widget->tick();
    EXPECT_EQ (repaints.take(), 0);

    devices.made.front()->noteOn (60, 80);
    // Device notes reach the screen through the tick, which repaints after a change and stays
    // quiet when nothing has moved, as the two ticks before show.
    widget->tick();
    EXPECT_GT (repaints.take(), 0);

    // Broadcast notes are kept but do not repaint a widget with its own device.
    widget->chordChanged (snapshotOf ({ 50 }));
    EXPECT_EQ (widget->getNotes(), Notes { 50 });
    EXPECT_EQ (repaints.take(), 0);
}

TEST_F (PadGridWidgetTest, LabelsFollowTheModeAndTheKeysSpelling)
{
    EXPECT_EQ (widget->padLabel (0), "");

    widget->setLabelMode (1);
    // Numbers shown to the player start at 1 while indices start at 0, so pad 15 reads 16 and
    // index 16 is already outside the 4 x 4 grid.
    EXPECT_EQ (widget->padLabel (0), "1");
    EXPECT_EQ (widget->padLabel (15), "16");
    EXPECT_EQ (widget->padLabel (16), "");

    // Modes beyond the last are clamped, so 7 becomes 2, the note names used from here on.
    widget->setLabelMode (7);
    EXPECT_EQ (widget->getLabelMode(), 2);

    struct Case
    {
        int keyIndex, pad;
        const char* label;
    };

    // With the base at 36, pad 1 is note 37, pad 3 is 39 and pad 10 is 46. The key decides between
    // sharp and flat, so 37 reads Db2 in E flat major and C#2 in D major.
    const Case cases[] {
        { 0, 0, "C2" },
        { 3, 1, "Db2" },    // E flat major: black keys are flats
        { 2, 1, "C#2" },    // D major: sharps
        { 2, 3, "D#2" },
        { 5, 10, "Bb2" },
    };

    for (const auto& c : cases)
    {
        widget->setKeyIndex (c.keyIndex);
        EXPECT_EQ (widget->padLabel (c.pad), c.label) << c.keyIndex;
    }

    // The widget's own naming style.
    widget->setKeyIndex (0);
    widget->setNoteNames (1);
    EXPECT_EQ (widget->padLabel (0), NoteNames::noteNameWithOctave (36, 4, 1, 0));

    // Pads above note 127 have no label.
    widget->setGrid (8, 8);
    widget->setBaseNote (64);
    // The last pad plays 64 + 63 = 127, the highest MIDI note, and must still be named.
    EXPECT_NE (widget->padLabel (63), "");
}

TEST_F (PadGridWidgetTest, WaitingNoticeWhileTheOwnDeviceIsAbsent)
{
    EXPECT_EQ (widget->waitingNotice(), "");

    // The fake has to refuse before the device is chosen, since choosing it is what tries to open
    // it.
    devices.made.front()->opensDevices = false;
    widget->setMidiInput ("dev-9", "Stage Keys");
    // The literal holds bytes outside ASCII, so it has to go through fromUTF8 to match.
    EXPECT_EQ (widget->waitingNotice(), juce::String::fromUTF8 ("Stage Keys \xe2\x80\x94 waiting for device"));

    // While it waits, only the pointer lights pads.
    widget->chordChanged (snapshotOf ({ 36 }));
    // Note 36 is sounding in the broadcast chord, but a chosen device shuts the chord out even
    // while it is absent.
    EXPECT_FLOAT_EQ (widget->padLevel (36), 0.0f);

    devices.made.front()->opensDevices = true;
    widget->setMidiInput ("dev-10", "Other Keys");
    EXPECT_EQ (widget->waitingNotice(), "");

    // An empty identifier returns the widget to having no device of its own, so there is nothing
    // to wait for.
    widget->setMidiInput ({}, {});
    EXPECT_EQ (widget->waitingNotice(), "");
}

TEST_F (PadGridWidgetTest, AttributesRoundTripWithTheGridReadBeforeTheBase)
{
    widget->setGrid (2, 2);
    widget->setBaseNote (120);   // fits 2 x 2 only
    widget->setLabelMode (2);
    widget->setColourMap (4);

    juce::XmlElement saved ("Widget");
    widget->saveSettings (saved);
    EXPECT_EQ (saved.getStringAttribute ("padCols"), "2");
    EXPECT_EQ (saved.getStringAttribute ("padRows"), "2");
    EXPECT_EQ (saved.getStringAttribute ("padBase"), "120");
    EXPECT_EQ (saved.getStringAttribute ("padLabels"), "2");
    EXPECT_EQ (saved.getStringAttribute ("padColorMap"), "4");

    PadGridWidget fresh (state, {});
    // A fresh widget is 4 x 4, where the base can be 112 at most. Reading the base before the grid
    // would therefore turn 120 into 112.
    fresh.loadSettings (saved);
    EXPECT_EQ (fresh.getCols(), 2);
    EXPECT_EQ (fresh.getRows(), 2);
    EXPECT_EQ (fresh.getBaseNote(), 120);
    EXPECT_EQ (fresh.getLabelMode(), 2);
    EXPECT_EQ (fresh.getColourMapIndex(), 4);

    // Absent attributes keep the current values; others are clamped.
    juce::XmlElement odd ("Widget");
    odd.setAttribute ("padLabels", "9");
    odd.setAttribute ("padColorMap", "-2");
    fresh.loadSettings (odd);
    EXPECT_EQ (fresh.getCols(), 2);
    EXPECT_EQ (fresh.getBaseNote(), 120);
    EXPECT_EQ (fresh.getLabelMode(), 2);
    EXPECT_EQ (fresh.getColourMapIndex(), 0);

    juce::XmlElement bigger ("Widget");
    bigger.setAttribute ("padCols", "8");
    bigger.setAttribute ("padRows", "8");
    // Only the grid is in this element, so the base of 120 kept from before is pulled down to 128
    // - 64 = 64.
    fresh.loadSettings (bigger);
    EXPECT_EQ (fresh.getBaseNote(), 64);
}

TEST_F (PadGridWidgetTest, SettingsPageDrivesTheWidget)
{
    int changes = 0;
    auto page = widget->createSettingsPanel ([&] { ++changes; });
    auto* stack = dynamic_cast<SettingsStack*> (page.get());
    ASSERT_NE (stack, nullptr);
    // Seven rows: the headings "Grid" at 0 and "Look" at 4, with columns, rows and base between
    // them and colour map and labels after.
    ASSERT_EQ (stack->getNumRows(), 7);

    // The cast gives null for a row whose control is not a combo box, so use it on the choice rows
    // only.
    const auto combo = [&] (int row) { return dynamic_cast<juce::ComboBox*> (stack->getRow (row)->control); };

    EXPECT_EQ (stack->getRow (0)->title, "Grid");
    // Choice indices start at 0, so 3 stands for four columns or rows, while for the base the
    // index is the note itself.
    EXPECT_EQ (stack->getChoiceIndex (1), 3);
    EXPECT_EQ (stack->getChoiceIndex (2), 3);
    EXPECT_EQ (stack->getChoiceIndex (3), 36);
    EXPECT_EQ (combo (3)->getNumItems(), 97);
    EXPECT_EQ (combo (3)->getItemText (60), "C4");
    EXPECT_EQ (stack->getRow (4)->title, "Look");
    EXPECT_EQ (combo (5)->getNumItems(), colourMapNames().size());
    EXPECT_EQ (combo (6)->getItemText (2), "Note names");

    widget->handlePointer (0, padCentre (0));
    // Item ids are one above the index, so id 8 is index 7, or eight rows. The synchronous
    // notification runs the page's handler before the call returns, which lets the checks follow
    // at once.
    combo (2)->setSelectedId (8, juce::sendNotificationSync);   // 8 rows
    EXPECT_EQ (widget->getRows(), 8);
    EXPECT_EQ (widget->getCols(), 4);
    EXPECT_TRUE (notesOn (state).empty());
    EXPECT_EQ (changes, 1);

    combo (1)->setSelectedId (8, juce::sendNotificationSync);   // 8 columns
    combo (3)->setSelectedId (97, juce::sendNotificationSync);  // base 96, clamped to 64
    EXPECT_EQ (widget->getBaseNote(), 64);
    EXPECT_EQ (stack->getChoiceIndex (3), 96);                  // the row keeps the chosen item

    combo (5)->setSelectedId (3, juce::sendNotificationSync);
    combo (6)->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (widget->getColourMapIndex(), 2);
    EXPECT_EQ (widget->getLabelMode(), 1);
    // One call per choice: rows, columns, base, colour map and labels. The base counts although it
    // was clamped.
    EXPECT_EQ (changes, 5);
}

TEST_F (PadGridWidgetTest, GlowTakesThePadsOwnColours)
{
    const auto render = [this]
    {
        // A software image keeps its pixels in main memory, where they can be read back the same
        // way on every platform.
        juce::Image image (juce::Image::ARGB, 400, 400, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        widget->paintEntireComponent (g, false);
        return image;
    };

    applyThemeSolid (0, juce::Colour (0xFFFF2020u));
    appGlowEnabled = true;

    // One lit pad in one colour: no shape source, and the halo is that colour, not white.
    widget->handlePointer (0, padCentre (5));
    auto image = render();
    EXPECT_FALSE (widget->getGlowPainter().hasShapeSource());
    const auto pad = widget->computeGeometry().padBounds (5);
    // Pad 5 covers 105 to 195 across, so this samples x = 198, inside the gap where only the halo
    // can leave colour.
    const auto halo = image.getPixelAt ((int) pad.getRight() + 3, (int) pad.getCentreY());
    EXPECT_GT (halo.getAlpha(), 0);
    // A white halo would have red and green alike, so a red twice as strong proves that the colour
    // comes from the pad.
    EXPECT_GT (halo.getRed(), 2 * halo.getGreen());

    // Pads of several colours install a source that colours the halo pad by pad.
    widget->setColourMap (1);
    velocities = { { 50, 10 } };
    // Pad 5 is still held at velocity 100 while note 50 sounds at 10, so the colour map gives two
    // lit pads of different levels.
    widget->chordChanged (snapshotOf ({ 50 }));
    render();
    EXPECT_TRUE (widget->getGlowPainter().hasShapeSource());

    // Without glow (as the frame publishes it) nothing is rendered into the painter.
    const WidgetPaintStyle::Scope off (false, 1.0f, getAppAccentPaint());
    const auto before = widget->getGlowPainter().getLastKey();
    // Both the velocity and the notes change, which would call for a new glow if glow were on. An
    // unchanged key shows that the painter was left alone.
    velocities = { { 50, 90 } };
    widget->chordChanged (snapshotOf ({ 50, 51 }));
    render();
    EXPECT_EQ (widget->getGlowPainter().getLastKey(), before);

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}

TEST_F (PadGridWidgetTest, UnlitPadsAreDrawnOnceUntilSizeGridLabelsOrThemeChange)
{
    const auto render = [this]
    {
        // The image follows the widget's current size, because a later step resizes it.
        juce::Image image (juce::Image::ARGB, widget->getWidth(), widget->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        widget->paintEntireComponent (g, false);
        return image;
    };

    applyThemeSolid (0, juce::Colour (0xFFFF2020u));
    appGlowEnabled = true;
    widget->setGrid (8, 8);
    render();
    // The address of the pixel data identifies the picture: as long as it stays the same, the
    // unlit pads have not been drawn again.
    const auto* first = widget->getUnlitPicture().getPixelData();
    ASSERT_NE (first, nullptr);

    // Chords light other pads over the same picture.
    widget->chordChanged (snapshotOf ({ 36, 40, 43 }));
    const auto lit = render();
    widget->chordChanged (snapshotOf ({ 38 }));
    const auto other = render();
    EXPECT_EQ (widget->getUnlitPicture().getPixelData(), first);

    // A pad unlit again shows as before it was lit; one lit shows its colour.
    const auto centreOf = [this] (int index) { return widget->computeGeometry().padBounds (index).getCentre().toInt(); };
    // With the base at 36 the first chord lights pads 0, 4 and 7 and the second only pad 2. Pad 0
    // therefore differs between the renders, and pad 4 now has to look like pad 5, which was never
    // lit.
    EXPECT_NE (lit.getPixelAt (centreOf (0).x, centreOf (0).y), other.getPixelAt (centreOf (0).x, centreOf (0).y));
    EXPECT_EQ (other.getPixelAt (centreOf (4).x, centreOf (4).y), other.getPixelAt (centreOf (5).x, centreOf (5).y));

    const auto unlitColour = other.getPixelAt (centreOf (20).x, centreOf (20).y);
    // The changes add up, each starting from the state the previous one left, so every entry must
    // differ from what is then in force.
    const std::pair<const char*, std::function<void()>> changes[] {
        { "size", [this] { widget->setSize (300, 320); } },
        { "grid", [this] { widget->setGrid (4, 6); } },
        { "labels", [this] { widget->setLabelMode (2); } },
        { "base note", [this] { widget->setBaseNote (48); } },
        { "theme", [] { applyThemeSolid (1, juce::Colour (0xFFFF2020u)); } },
    };

    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE (what);
        // If the old picture were freed, the new one could be allocated at the same address and
        // look unchanged.
        const auto before = widget->getUnlitPicture();   // held, so its pixels stay where they are
        change();
        render();
        EXPECT_NE (widget->getUnlitPicture().getPixelData(), before.getPixelData());
    }

    // The light theme's pads, not the dark picture's.
    widget->setGrid (8, 8);
    widget->setSize (400, 400);
    widget->chordChanged (snapshotOf ({ 38 }));
    const auto light = render();
    EXPECT_NE (light.getPixelAt (centreOf (20).x, centreOf (20).y), unlitColour);

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}

// Renders sample pictures for viewing, in dark and light themes. The one assertion only makes sure
// that the accent was parsed as a gradient.
TEST_F (PadGridWidgetTest, Gallery)
{
    loadEmbeddedFonts();
    const auto gradient = parseAccentPaint ("0.0000:FF2F7BFF,1.0000:FFFF3FA4", {});
    ASSERT_TRUE (gradient.isGradient());

    for (int mode = 0; mode < 2; ++mode)
    {
        applyTheme (mode, gradient);
        const auto theme = juce::String (mode == 0 ? "-dark" : "-light");

        for (int labels = 0; labels < 3; ++labels)
        {
            velocities = { { 40, 30 }, { 43, 70 }, { 47, 127 }, { 50, 100 } };
            // Checking count first keeps operator[] from adding an entry for each silent note that
            // is asked about.
            PadGridWidget pads (state, [this] (int note) { return velocities.count (note) > 0 ? velocities[note] : 0; });
            pads.setBounds (0, 0, 400, 400);
            pads.setLabelMode (labels);
            pads.setKeyIndex (3);
            pads.chordChanged (snapshotOf ({ 40, 43, 47, 50 }));
            pads.handlePointer (0, pads.computeGeometry().padBounds (1).getCentre());

            // The 400 x 400 widget is drawn at twice its size, so the image needs 800 pixels a
            // side.
            juce::Image image (juce::Image::ARGB, 800, 800, true, juce::SoftwareImageType());
            {
                juce::Graphics g (image);
                g.fillAll (ThemePalette::canvasBackground);
                g.addTransform (juce::AffineTransform::scale (2.0f));
                const WidgetPaintStyle::Scope style (true, 1.0f, gradient);
                pads.paintEntireComponent (g, false);
            }

            tonefold::test::saveGalleryPng (image, "pad-grid-labels-" + juce::String (labels) + theme + ".png");
        }

        // A colour map, and an own device that is not there.
        {
            PadGridWidget pads (state, {});
            pads.setBounds (0, 0, 400, 400);
            pads.setColourMap (1);
            pads.setLabelMode (1);
            // The newest source belongs to the widget just built, and it must be set to refuse
            // before the device is chosen.
            devices.made.back()->opensDevices = false;
            pads.setMidiInput ("gone", "Pad Controller");
            // Held pointers light their pads even while the device is missing, so the picture
            // shows two lit pads beside the notice.
            pads.handlePointer (0, pads.computeGeometry().padBounds (5).getCentre());
            pads.handlePointer (1, pads.computeGeometry().padBounds (10).getCentre());
            tonefold::test::saveGallerySnapshot (pads, "pad-grid-waiting" + theme + ".png");
        }

        PadGridWidget forPage (state, {});
        auto page = forPage.createSettingsPanel ({});
        tonefold::test::saveSettingsPageGallery (*page, "pad-grid-page" + theme + ".png");
    }

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}
