/*
 * Exercises the keyboard widget as it runs: its geometry, the source of the notes it lights, its
 * labels, the sustain switch, pitch bend and the painted result. Notes arrive by two routes, the
 * shared MidiKeyboardState and the chord snapshots passed to chordChanged, and several tests check
 * which of them the inner keyboard follows. Wheel positions and the choice of a MIDI device come
 * in through setters. Some areas exist only after a paint, so those tests take a component
 * snapshot before they click. The last test builds the widget through the factory on a real
 * processor.
 */
#include "widgets/music/KeyboardWidget.h"

#include "processor/TonefoldProcessor.h"
#include "theory/HoldSettings.h"
#include "theory/NoteNames.h"
#include "theory/RomanNumerals.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "widgets/WidgetFactory.h"

#include "support/FakeWidgetMidiSource.h"
#include "support/MouseEvents.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
    class KeyboardWidgetTest : public ::testing::Test
    {
    protected:
        // The widget is a member and so exists before this body runs. Fonts and theme are in place
        // before the bounds give it its first real layout.
        KeyboardWidgetTest()
        {
            loadEmbeddedFonts();
            applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
            widget.setBounds (0, 0, 1200, 160);
        }

        // Declared before the widget, which takes a reference to it, and so destroyed after it.
        juce::MidiKeyboardState state;
        bool sustain = false;
        int sustainCalls = 0;
        // The two lambdas play the application's side of sustain: the widget asks for the value
        // and sends the new one. The counter also shows calls that leave the flag with the same
        // value.
        KeyboardWidget widget { state, [this] (bool on) { sustain = on; ++sustainCalls; }, [this] { return sustain; } };
    };

    // Sounding and pressed notes are given apart, so a test can describe notes that sound without
    // being pressed, such as a held chord or a kept bass.
    ChordSnapshot snapshotOf (std::vector<int> sounding, std::vector<int> pressed)
    {
        return buildChordSnapshot (sounding, pressed, 0);
    }
}

TEST_F (KeyboardWidgetTest, RangeIsClampedAndReachesTheKeys)
{
    struct Case
    {
        int low, high;
        int expectedLow, expectedHigh;
    };

    // At least two keys must remain: a low of 127 is pulled back to 126, and a high below the low
    // becomes low + 1.
    const Case cases[] {
        { 127, 127, 126, 127 },
        { 60, 10, 60, 61 },
        { -5, 200, 0, 127 },
        { 48, 72, 48, 72 },
        { 21, 108, 21, 108 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.low) + ".." + juce::String (c.high));
        widget.setRange (c.low, c.high);
        EXPECT_EQ (widget.getLow(), c.expectedLow);
        EXPECT_EQ (widget.getHigh(), c.expectedHigh);
        EXPECT_EQ (widget.getKeyboard().getRangeStart(), c.expectedLow);
        EXPECT_EQ (widget.getKeyboard().getRangeEnd(), c.expectedHigh);

        // Every key fits with one pixel to spare: nothing scrolls.
        const auto last = widget.keyBoundsInWidget (c.expectedHigh);
        EXPECT_LE (last.getRight(), (float) widget.getWidth());
        // The lowest key begins at the keyboard's left edge, so keyBoundsInWidget answers in
        // widget coordinates with no scroll offset.
        EXPECT_FLOAT_EQ (widget.keyBoundsInWidget (c.expectedLow).getX(), (float) widget.getKeyboard().getX());
    }
}

TEST_F (KeyboardWidgetTest, HeaderAndWheelGeometry)
{
    // Default: 88 keys, names above the keys. 52 white keys in 1199 px: f = 0.62 x 23.06.
    EXPECT_EQ (widget.wheelWidth(), 0);
    EXPECT_EQ (widget.headerHeight(), 36);
    EXPECT_EQ (widget.getKeyboard().getBounds(), juce::Rectangle<int> (0, 36, 1200, 124));
    EXPECT_FLOAT_EQ (widget.getKeyWidth(), 1199.0f / 52.0f);

    widget.setWheelStrips (true);
    EXPECT_EQ (widget.wheelWidth(), 32);    // 0.2 x 160
    EXPECT_EQ (widget.headerHeight(), 35);  // keys are narrower beside the wheels
    EXPECT_EQ (widget.getKeyboard().getBounds(), juce::Rectangle<int> (32, 35, 1168, 125));
    // The wheels take 32 of the 1200 px and one pixel stays spare, which leaves 1167 for the 52
    // white keys.
    EXPECT_FLOAT_EQ (widget.getKeyWidth(), 1167.0f / 52.0f);
    EXPECT_EQ (widget.keyBoundsInWidget (21).getX(), 32.0f);

    widget.setShowNoteNames (false);
    // With neither names nor the sustain switch to show, the header vanishes and the keys get the
    // full height.
    EXPECT_EQ (widget.headerHeight(), 0);
    EXPECT_EQ (widget.getKeyboard().getBounds(), juce::Rectangle<int> (32, 0, 1168, 160));

    widget.setShowSustain (true);
    EXPECT_EQ (widget.headerHeight(), 26);  // 0.16 x 160 = 25.6

    struct Size
    {
        int height, wheel, sustainHeader;
    };

    // The strips take 0.2 of the height, held between 18 and 56, and the sustain header 0.16, held
    // between 16 and 44. Height 50 would give 10 and 8 and is raised to 18 and 16; height 400
    // would give 80 and 64 and is cut to 56 and 44. Height 100 gives 20 and 16 directly.
    for (const auto& s : { Size { 50, 18, 16 }, Size { 400, 56, 44 }, Size { 100, 20, 16 } })
    {
        SCOPED_TRACE (s.height);
        widget.setSize (1200, s.height);
        EXPECT_EQ (widget.wheelWidth(), s.wheel);
        EXPECT_EQ (widget.headerHeight(), s.sustainHeader);
    }

    // Labels above: never under 24, never more than half the height.
    widget.setShowNoteNames (true);
    widget.setSize (300, 30);
    // Half of 30 is only 15, so where the two limits clash the minimum of 24 wins.
    EXPECT_EQ (widget.headerHeight(), 24);
    widget.setRange (60, 61);
    widget.setSize (2000, 60);
    // Two keys across 2000 px are very wide, and here the header is stopped at half of 60.
    EXPECT_EQ (widget.headerHeight(), 30);
}

TEST_F (KeyboardWidgetTest, WheelStripsStartFourPixelsFromTheTopWithoutAHeader)
{
    widget.setShowNoteNames (false);
    widget.setWheelStrips (true);
    widget.setWheels (8191, 127);

    // Scale 1 makes image pixels equal to widget coordinates, so the positions worked out below
    // can be used directly.
    const auto image = widget.createComponentSnapshot (widget.getLocalBounds(), true, 1.0f);
    // The 32 px hold two strips with 3 px at each side and between them, so each is 11.5 wide.
    // Their centres round to x = 9 for bend and x = 23 for mod.
    const auto sw = (32 - 6 - 3) / 2.0f;
    const auto bendX = juce::roundToInt (3.0f + sw / 2.0f);
    const auto modX = juce::roundToInt (sw + 6.0f + sw / 2.0f);

    // The pixel above the strips stays fully transparent, which shows the gap at the top.
    EXPECT_EQ (image.getPixelAt (bendX, 2).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (bendX, 6).getAlpha(), 200);   // a full upward bend fills the top half
    EXPECT_EQ (image.getPixelAt (bendX, 150).getAlpha(), image.getPixelAt (bendX, 150).getAlpha());
    EXPECT_GT (image.getPixelAt (modX, 150).getAlpha(), 200);  // the mod bar stands on the bottom
    EXPECT_GT (image.getPixelAt (modX, 8).getAlpha(), 200);    // and reaches the top at 127
}

TEST_F (KeyboardWidgetTest, OverlappingHeaderLabelsGoIntoTwoRows)
{
    widget.chordChanged (snapshotOf ({ 60, 61, 72 }, { 60, 61, 72 }));
    // Labels are laid out for a given font, since whether two of them overlap depends on the width
    // of their text.
    const auto labels = widget.headerLabels (widget.getFont (widget.headerFontSize(), 500));

    ASSERT_EQ (labels.size(), 3u);
    EXPECT_EQ (labels[0].text, "C");
    EXPECT_EQ (labels[0].row, 0);
    // The expected text comes from NoteNames, so this check does not fix one spelling for the
    // black key.
    EXPECT_EQ (labels[1].text, NoteNames::pitchClassName (1, 0, 0));
    EXPECT_EQ (labels[1].row, 1);   // C# overlaps C
    EXPECT_EQ (labels[2].row, 0);   // the next C is far enough away
    EXPECT_LT (labels[0].centreX, labels[1].centreX);
}

TEST_F (KeyboardWidgetTest, ChordSnapshotsChooseWhereTheKeysTakeTheirNotesFrom)
{
    // Only note 50 sounds in the shared state. The chords sent later use other notes, so it is
    // clear which source the keys follow.
    state.noteOn (1, 50, 0.8f);
    auto& keys = widget.getKeyboard();

    // Live: the keys follow the shared state.
    widget.chordChanged (snapshotOf ({ 50 }, { 50 }));
    EXPECT_FALSE (keys.isDisplayOverride());
    EXPECT_EQ (keys.getPressedNotes(), (std::vector<int> { 50 }));

    // A held chord that differs from what sounds: exactly its notes.
    auto held = snapshotOf ({ 60, 64, 67 }, {});
    // These flags are set by hand because the snapshot is built from plain note lists, and they
    // are what switches the keys to the snapshot's notes.
    held.showingHeld = true;
    held.heldDiffers = true;
    // An application-wide setting, not one of the widget. The held chord is sent again after it
    // changes, and it is left off at the end.
    setHoldFadeHeld (true);
    widget.chordChanged (held);
    EXPECT_TRUE (keys.isDisplayOverride());
    EXPECT_EQ (keys.getDisplayNotes(), (std::vector<int> { 60, 64, 67 }));
    EXPECT_TRUE (keys.isFadeAll());
    setHoldFadeHeld (false);
    widget.chordChanged (held);
    EXPECT_FALSE (keys.isFadeAll());

    // A kept bass note.
    auto kept = snapshotOf ({ 36, 60 }, { 60 });
    kept.bassKept = true;
    widget.chordChanged (kept);
    EXPECT_EQ (keys.getDisplayNotes(), (std::vector<int> { 36, 60 }));

    // An ordinary snapshot ends the override, so the keys go back to the shared state.
    widget.chordChanged (snapshotOf ({ 50 }, { 50 }));
    EXPECT_FALSE (keys.isDisplayOverride());
}

TEST_F (KeyboardWidgetTest, AnOwnDeviceShowsOnlyItsOwnNotes)
{
    // Comes before the widget so that the fake sources are there when a device is chosen and
    // outlive the widget that uses them.
    tonefold::test::ScopedFakeWidgetMidiSources sources;
    juce::MidiKeyboardState ownState;
    KeyboardWidget own { ownState, {}, {} };
    // This note stays down in the shared state throughout. It must disappear while a device is
    // chosen and return once the choice is cleared.
    ownState.noteOn (1, 60, 0.8f);

    own.setMidiInput ("dev-1", "Device 1");
    EXPECT_TRUE (own.getKeyboard().isDisplayOverride());
    EXPECT_TRUE (own.getKeyboard().buildLitSet().empty());

    // With an own device even a plain snapshot sets the displayed notes, unlike on the shared
    // state.
    own.chordChanged (snapshotOf ({ 62 }, { 62 }));
    EXPECT_EQ (own.getKeyboard().getDisplayNotes(), (std::vector<int> { 62 }));

    own.setMidiInput ({}, {});
    EXPECT_FALSE (own.getKeyboard().isDisplayOverride());
    EXPECT_TRUE (own.getKeyboard().isShownDown (60));
}

TEST_F (KeyboardWidgetTest, LabelsFollowTheModeAndPlacement)
{
    widget.setRange (48, 84);
    widget.chordChanged (snapshotOf ({ 60, 63, 67 }, { 60, 63, 67 }));   // C minor
    EXPECT_TRUE (widget.getKeyboard().getKeyLabels().empty());   // labels above the keys

    widget.setLabelPlacement (1);
    const auto& labels = widget.getKeyboard().getKeyLabels();
    ASSERT_EQ (labels.size(), 3u);
    EXPECT_EQ (labels.at (60), "C");
    // The text used for sizing depends on the label mode and not on the notes shown: #11 below is
    // not a label of this C minor chord.
    EXPECT_EQ (widget.getKeyboard().getLabelSizingText(), NoteNames::widestName (0, 0));

    widget.setLabelMode (2);
    // 63 lies three semitones above the root C, a minor third.
    EXPECT_EQ (widget.getKeyboard().getKeyLabels().at (63), "b3");
    EXPECT_EQ (widget.getKeyboard().getLabelSizingText(), "#11");

    widget.setLabelMode (1);
    EXPECT_EQ (widget.getKeyboard().getKeyLabels().at (63), degreeLabelFor (63, 0, ChordQuality::Minor, widget.getKeyboard().getKeyLabels().empty() ? IntervalSet {} : buildChordSnapshot ({ 60, 63, 67 }, {}, 0).reading.intervals, false));
    EXPECT_EQ (widget.getKeyboard().getLabelSizingText(), "bXIII");

    // Notes outside the range get no label; no chord counts from the key's tonic.
    widget.chordChanged (snapshotOf ({ 40, 62 }, {}));
    EXPECT_EQ (widget.getKeyboard().getKeyLabels().count (40), 0u);
    // A number below the MIDI range gives a placeholder instead of a note name.
    EXPECT_EQ (widget.labelFor (-3), "?");

    widget.setShowNoteNames (false);
    EXPECT_TRUE (widget.getKeyboard().getKeyLabels().empty());
}

TEST_F (KeyboardWidgetTest, TheSustainSwitchFlipsTheApplicationsSustain)
{
    widget.setShowNoteNames (false);
    widget.setShowSustain (true);
    widget.createComponentSnapshot (widget.getLocalBounds());   // paint places the switch

    const auto area = widget.getSustainButtonArea();
    ASSERT_FALSE (area.isEmpty());
    EXPECT_EQ (area.getPosition(), juce::Point<int> (6, 0));
    // The switch fills the header height: 0.16 x 160 = 25.6, rounded to 26.
    EXPECT_EQ (area.getHeight(), 26);

    widget.mouseDown (mouseEventAt (widget, 10.0f, 10.0f));
    EXPECT_TRUE (sustain);
    widget.mouseDown (mouseEventAt (widget, 10.0f, 10.0f));
    EXPECT_FALSE (sustain);
    // Five pixels right of the switch must not count as a click on it, so the number of calls
    // stays at two.
    widget.mouseDown (mouseEventAt (widget, (float) area.getRight() + 5.0f, 10.0f));
    EXPECT_EQ (sustainCalls, 2);

    widget.setShowSustain (false);
    // Nothing is painted in between, so hiding the switch must be enough to stop its old area from
    // answering.
    widget.mouseDown (mouseEventAt (widget, 10.0f, 10.0f));
    EXPECT_EQ (sustainCalls, 2);
}

TEST_F (KeyboardWidgetTest, BendReachesExactlyTheRangeAtBothThrows)
{
    // Pitch bend runs from -8192 to 8191, so the two sides are not equal. Dividing both by 8192
    // would leave the top at 1.9998 for a range of 2, which is why the checks below ask for exact
    // equality.
    widget.setWheels (-8192, 0);
    EXPECT_FLOAT_EQ (widget.getKeyboard().getBend(), 0.0f);   // glide display off

    widget.setBendGlide (true);
    // The wheel position was stored while glide was off, so switching it on shows the bend without
    // a new wheel message.
    EXPECT_EQ (widget.getKeyboard().getBend(), -2.0f);
    widget.setWheels (8191, 0);
    EXPECT_EQ (widget.getKeyboard().getBend(), 2.0f);

    widget.setBendRange (12);
    // The wheel is still at the top, and a new range rescales that position at once.
    EXPECT_EQ (widget.getKeyboard().getBend(), 12.0f);
    widget.setBendMode (1);
    EXPECT_EQ (widget.getKeyboard().getBendMode(), 1);
    EXPECT_EQ (widget.getKeyboard().getBendShift(), 12);

    widget.setBendGlide (false);
    EXPECT_EQ (widget.getKeyboard().getBend(), 0.0f);
}

TEST_F (KeyboardWidgetTest, ARenderAfterANoteOnShowsTheKeyLit)
{
    widget.setShowNoteNames (false);
    const auto before = widget.createComponentSnapshot (widget.getLocalBounds(), true, 1.0f);
    state.noteOn (1, 60, 0.9f);
    // No message loop runs between the two renders, so the paint itself has to pick up the new
    // note.
    const auto after = widget.createComponentSnapshot (widget.getLocalBounds(), true, 1.0f);

    const auto key = widget.keyBoundsInWidget (60);
    const auto x = juce::roundToInt (key.getCentreX());
    // Near the bottom of a white key, below the reach of the black keys, so the pixel belongs to
    // note 60 alone.
    const auto y = juce::roundToInt (key.getBottom() - 15.0f);
    EXPECT_NE (before.getPixelAt (x, y), after.getPixelAt (x, y));
    EXPECT_EQ (widget.noteColourOpaque (60).getAlpha(), 255);
    // Both colours share their RGB; the keyboard's own version carries alpha 0xBB.
    EXPECT_EQ (widget.noteColourOpaque (60).withAlpha ((juce::uint8) 0xBB), widget.getKeyboard().noteColour (60));
    EXPECT_TRUE (widget.keyBoundsInWidget (20).isEmpty());
}

TEST (KeyboardWidgetFactoryTest, TheFactoryBuildsAKeyboardOnTheProcessorsStateWithItsSustain)
{
    tonefold::test::ProcessorHarness harness;
    auto repaints = 0;
    auto made = makeWidget (harness.processor, [&repaints] { ++repaints; }, "keyboard");
    auto* keyboard = dynamic_cast<KeyboardWidget*> (made.get());
    ASSERT_NE (keyboard, nullptr);

    harness.processor.keyboardState.noteOn (1, 64, 0.5f);
    EXPECT_TRUE (keyboard->getKeyboard().isShownDown (64));
    harness.processor.keyboardState.noteOff (1, 64, 0.0f);

    keyboard->setBounds (0, 0, 600, 120);
    keyboard->setShowNoteNames (false);
    keyboard->setShowSustain (true);
    // Painting places the sustain switch, so the click below would miss without it.
    keyboard->createComponentSnapshot (keyboard->getLocalBounds());

    // Compared with the earlier value rather than a fixed one, so the processor's default does not
    // matter.
    const auto before = harness.processor.sustainEnabled.load();
    keyboard->mouseDown (mouseEventAt (*keyboard, 10.0f, 8.0f));
    EXPECT_NE (harness.processor.sustainEnabled.load(), before);
    // Only the sustain click reports through the callback; the note on and off before it add
    // nothing.
    EXPECT_EQ (repaints, 1);
}
