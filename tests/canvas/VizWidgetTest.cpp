/*
 * Exercises VizWidget through a recording subclass, with the MIDI source, the clock and the
 * repaint count under the test's control. The setter tests pass a value in, read it back and count
 * the hooks and repaints it caused, so a clamped or repeated value shows up as no change. The MIDI
 * tests go from presses and releases on a fake device, through a poll at a chosen time, to the
 * chord snapshots the widget receives. Hold, bass and naming settings are shared beyond a single
 * widget, so the fixture resets them around each test, while the tests that alter the application
 * glow or theme put those back themselves.
 */
#include "canvas/VizWidget.h"

#include "theory/HoldSettings.h"
#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include "support/FakeWidgetMidiSource.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tonefold::test::FakeWidgetMidiSource;
using tonefold::test::RepaintCounter;
using tonefold::test::ScopedFakeWidgetMidiSources;

namespace
{
    using Notes = std::vector<int>;

    // MIDI note numbers, twelve to an octave with middle C at 60, so C2 is 60 - 24 = 36. The lists
    // below are written in ascending order because the comparisons with snapshots are order
    // sensitive.
    constexpr int C2 = 36, C4 = 60, D4 = 62, E4 = 64, G4 = 67, C5 = 72;

    /** Records every call the base makes into a widget, and lets a test choose how it takes
        chords. */
    class RecordingWidget final : public VizWidget
    {
    public:
        void chordChanged (const ChordSnapshot& snapshot) override   { snapshots.push_back (snapshot); }
        bool wantsHeldChord() const override                          { return wantsHeld; }
        bool alwaysHoldsChord() const override                        { return alwaysHolds; }
        // Only counts and does not forward to the base. The repaints expected after a naming or
        // font change therefore come from the setters, not from these hooks.
        void namingChanged() override                                 { ++namingCalls; }
        void fontChanged() override                                   { ++fontCalls; }

        // Must forward, unlike the two hooks above: for an accent change it is the base
        // implementation that repaints, so without the call the accent test would count none.
        void accentChanged() override
        {
            ++accentCalls;
            VizWidget::accentChanged();
        }

        // Hands over the recorded snapshots and leaves the list empty, so a later call returns
        // only what arrived in between.
        std::vector<ChordSnapshot> takeSnapshots()   { return std::exchange (snapshots, {}); }

        // These two are the answers given to the base and may be changed in mid-test. They start
        // out the same as the answers of a plain VizWidget.
        bool wantsHeld = true;
        bool alwaysHolds = false;
        std::vector<ChordSnapshot> snapshots;
        int namingCalls = 0, fontCalls = 0, accentCalls = 0;
    };

    // Owns one widget with its fake MIDI source, a settable clock and a repaint counter. Tests
    // that need a second widget build it themselves and must give it the clock too if they poll
    // it.
    class VizWidgetTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Reset before the widget exists as well as after it, so a setting left behind by
            // other code in the same process cannot change the starting point.
            restoreSettings();
            makeWidget();
        }

        // Also called in mid-test to start over with a new widget. The counter is installed anew
        // each time, because the previous one belongs to the widget being replaced.
        void makeWidget()
        {
            widget = std::make_unique<RecordingWidget>();
            // The clock reads nowMs at the moment it is asked, so assigning nowMs is enough to
            // move the widget's time.
            widget->setClock ([this] { return nowMs; });
            repaints = &RepaintCounter::installOn (*widget);
        }

        void TearDown() override
        {
            // The widget goes first, so it is no longer there when the settings change back.
            widget.reset();
            restoreSettings();
        }

        static void restoreSettings()
        {
            setHoldLastChord (false);
            setHoldLabelOnly (false);
            setKeepBassNote (false);
            setAppNoteNaming (0);
        }

        // Looks up the newest source on each call instead of storing a reference, so it follows
        // makeWidget(). Once a test builds another widget, this may no longer be the fixture
        // widget's device.
        FakeWidgetMidiSource& device()   { return sources.last(); }

        /** One UI frame at the given time. */
        std::vector<ChordSnapshot> frame (double timeMs)
        {
            // The time has to be set before the poll, since the poll may read the clock.
            nowMs = timeMs;
            widget->pollOwnMidi();
            return widget->takeSnapshots();
        }

        /** Gives the widget its own device and discards the first poll's snapshot. */
        void attachDevice()
        {
            // Setting a device makes the next poll rebuild even with no notes down. Polling once
            // here uses up that rebuild, and dropping the repaint count removes the one from the
            // setter, so the test that follows sees only its own effects.
            widget->setMidiInput ("dev-1", "Keys");
            frame (0.0);
            repaints->take();
        }

        // Declared before the widget so that it is in place when the widget is built and is
        // destroyed after it.
        ScopedFakeWidgetMidiSources sources;
        std::unique_ptr<RecordingWidget> widget;
        RepaintCounter* repaints = nullptr;
        double nowMs = 0.0;
    };

    // The notes to show, which can include held ones or a kept bass that are no longer pressed.
    Notes notesOf (const ChordSnapshot& s)   { return s.soundingNotes; }
}

TEST_F (VizWidgetTest, BaseAnswersAndDefaults)
{
    // Uses the base class itself, because RecordingWidget overrides some of the answers checked
    // here.
    const VizWidget plain;

    EXPECT_EQ (plain.getKeyIndexHint(), -1);
    EXPECT_EQ (plain.getAnchorId(), juce::String());
    EXPECT_FALSE (plain.acceptsMidiInput());
    EXPECT_TRUE (plain.wantsHeldChord());
    EXPECT_FALSE (plain.alwaysHoldsChord());
    EXPECT_TRUE (plain.supportsGlow());
    EXPECT_FALSE (plain.supportsNoteNames());
    EXPECT_TRUE (plain.supportsAccent());

    EXPECT_EQ (plain.host, nullptr);
    EXPECT_TRUE (plain.uid.isEmpty());
    EXPECT_TRUE (plain.getFontName().isEmpty());
    // For glow mode and note names, -1 means that the widget follows the application. The amount
    // of 1.0 is stored even so, and comes into use once the mode is set to 1.
    EXPECT_EQ (plain.getGlowMode(), -1);
    EXPECT_FLOAT_EQ (plain.getGlowAmount(), 1.0f);
    EXPECT_EQ (plain.getNoteNames(), -1);
    EXPECT_TRUE (plain.getAccentPaint().isEmpty());
    EXPECT_EQ (plain.getParsedAccent().colour, 0xFFFF5B5Bu);
    EXPECT_TRUE (plain.getParsedAccent().stops.empty());
    EXPECT_EQ (plain.getKeyIndex(), 0);
    EXPECT_TRUE (plain.getMidiDeviceId().isEmpty());
    EXPECT_TRUE (plain.getOwnHeldNotes().empty());
    EXPECT_FALSE (plain.isOwnBassKept());

    // The base page is none, and the callback goes away uncalled.
    auto called = std::make_shared<bool> (false);
    VizWidget widgetWithPage;
    EXPECT_EQ (widgetWithPage.createSettingsPanel ([called] { *called = true; }), nullptr);
    EXPECT_FALSE (*called);
    // The lambda held a second reference, so a count of one proves that its copies are gone and
    // the widget has not stored the callback.
    EXPECT_EQ (called.use_count(), 1);
}

TEST_F (VizWidgetTest, SetGlowClampsAndIgnoresUnchangedValues)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        int mode;
        float amount;
        int expectedMode;
        float expectedAmount;
        int expectedRepaints;
    };

    // The rows run in order on one widget, so each starts from the values the previous row left.
    // The first goes from the defaults -1 and 1.0 to 1 and 0.0, clamped to the ranges -1 to 1 and
    // 0 to 2. The second clamps to the same pair and so must not repaint: the comparison has to
    // come after the clamping.
    const Case cases[] {
        { 5, -1.0f, 1, 0.0f, 1 },                      // both clamped
        { 5, -1.0f, 1, 0.0f, 0 },                      // the same again: nothing
        { 1, 0.0f, 1, 0.0f, 0 },
        { -9, 3.0f, -1, 2.0f, 1 },
        { -1, std::nextafter (2.0f, 0.0f), -1, 2.0f, 0 }, // within one epsilon: unchanged
        { 0, 0.5f, 0, 0.5f, 1 },
        { 0, nan, 0, 0.5f, 0 },                         // not a number keeps the amount
        { 1, nan, 1, 0.5f, 1 },                         // ... while the mode still changes
        { 1, inf, 1, 0.5f, 0 },
        { 1, -inf, 1, 0.5f, 0 },
        { 1, 1.25f, 1, 1.25f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + ", " + juce::String (c.amount));
        widget->setGlow (c.mode, c.amount);
        EXPECT_EQ (widget->getGlowMode(), c.expectedMode);
        EXPECT_FLOAT_EQ (widget->getGlowAmount(), c.expectedAmount);
        // Taking the count also resets it, so each row sees only its own repaints.
        EXPECT_EQ (repaints->take(), c.expectedRepaints);
    }

    // The glow setter calls no virtual operation.
    EXPECT_EQ (widget->namingCalls + widget->fontCalls + widget->accentCalls, 0);
}

TEST_F (VizWidgetTest, NamingAndKeySettersClampAndCallOncePerChange)
{
    struct Case
    {
        const char* what;
        std::function<void()> call;
        std::function<int()> read;
        int expected;
        int expectedNamingCalls;
    };

    // Order matters here too, as each row starts from the previous result. Note names are clamped
    // to -1 to 2 and keys to 0 to 23. Thus -7 becomes -1, which is already the default and calls
    // nothing, while 99 becomes 23, and setting 23 afterwards is no change.
    const Case cases[] {
        { "note names -7", [&] { widget->setNoteNames (-7); }, [&] { return widget->getNoteNames(); }, -1, 0 },
        { "note names 5", [&] { widget->setNoteNames (5); }, [&] { return widget->getNoteNames(); }, 2, 1 },
        { "note names 2 again", [&] { widget->setNoteNames (2); }, [&] { return widget->getNoteNames(); }, 2, 0 },
        { "note names 1", [&] { widget->setNoteNames (1); }, [&] { return widget->getNoteNames(); }, 1, 1 },
        { "key 99", [&] { widget->setKeyIndex (99); }, [&] { return widget->getKeyIndex(); }, 23, 1 },
        { "key 23 again", [&] { widget->setKeyIndex (23); }, [&] { return widget->getKeyIndex(); }, 23, 0 },
        { "key -3", [&] { widget->setKeyIndex (-3); }, [&] { return widget->getKeyIndex(); }, 0, 1 },
        { "key min int", [&] { widget->setKeyIndex (std::numeric_limits<int>::min()); }, [&] { return widget->getKeyIndex(); }, 0, 0 },
        { "key 7", [&] { widget->setKeyIndex (7); }, [&] { return widget->getKeyIndex(); }, 7, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // namingCalls keeps growing over the rows, so the test compares the difference.
        const auto before = widget->namingCalls;
        c.call();
        EXPECT_EQ (c.read(), c.expected);
        EXPECT_EQ (widget->namingCalls - before, c.expectedNamingCalls);
        // One number serves for both checks, since a real change means one hook call and one
        // repaint, and an unchanged value means neither.
        EXPECT_EQ (repaints->take(), c.expectedNamingCalls);
    }

    // Refreshing always tells the widget and repaints.
    widget->refreshNaming();
    widget->refreshNaming();
    // Five changes in the table plus the two refreshes.
    EXPECT_EQ (widget->namingCalls, 7);
    EXPECT_EQ (repaints->take(), 2);
}

TEST_F (VizWidgetTest, EffectiveNamingFollowsTheApplicationUntilSet)
{
    // Set after the widget was built, so the effective value must be looked up when asked for and
    // not copied at construction.
    setAppNoteNaming (2);
    EXPECT_EQ (widget->getEffectiveNoteNames(), 2);

    widget->setNoteNames (1);
    EXPECT_EQ (widget->getEffectiveNoteNames(), 1);

    // Going back to -1 gives up the widget's own choice, and the application's 2 shows through
    // again.
    widget->setNoteNames (-1);
    EXPECT_EQ (widget->getEffectiveNoteNames(), 2);
}

TEST_F (VizWidgetTest, FontSetterAndFontChoice)
{
    loadEmbeddedFonts();

    widget->setFontName ("IBM Plex Mono");
    widget->setFontName ("IBM Plex Mono");
    EXPECT_EQ (widget->fontCalls, 1);
    EXPECT_EQ (repaints->take(), 1);
    // Compared with what the shared font helper returns, not with a literal name, so the check is
    // about which helper the widget uses and does not depend on how the typeface reports itself.
    EXPECT_EQ (widget->getFont (20.0f, 400).getTypefaceName(), fontForFamily ("IBM Plex Mono", 20.0f, 400).getTypefaceName());
    EXPECT_FLOAT_EQ (widget->getFont (20.0f, 400).getHeight(), 20.0f);

    widget->setFontName ({});
    EXPECT_EQ (widget->fontCalls, 2);
    EXPECT_EQ (widget->getFont (14.0f, 600).getTypefaceName(), widgetFont (14.0f, 600).getTypefaceName());
    // The same typeface object, not just one of equal name: with no font of its own, the widget
    // must end up with exactly what widgetFont() gives.
    EXPECT_EQ (widget->getFont (14.0f, 600).getTypefacePtr(), widgetFont (14.0f, 600).getTypefacePtr());
}

TEST_F (VizWidgetTest, AccentSetterParsesAndCallsAccentChangedOncePerChange)
{
    widget->setAccentPaint ("FF00FF00");
    EXPECT_EQ (widget->accentCalls, 1);
    EXPECT_EQ (repaints->take(), 1); // the base accentChanged repaints; the setter adds none
    EXPECT_EQ (widget->getParsedAccent().colour, 0xFF00FF00u);
    EXPECT_EQ (widget->getEffectiveAccentPaint().colour, 0xFF00FF00u);

    widget->setAccentPaint ("FF00FF00");
    EXPECT_EQ (widget->accentCalls, 1);
    EXPECT_EQ (repaints->take(), 0);

    // A gradient is written as comma-separated stops, each a position from 0 to 1 and an ARGB
    // colour in hex.
    widget->setAccentPaint ("0.0000:FF000000,1.0000:FFFFFFFF");
    EXPECT_TRUE (widget->getParsedAccent().isGradient());

    widget->setAccentPaint ("not a colour");
    // Text that cannot be parsed gives the default solid colour, and the stops of the gradient set
    // just before must not survive.
    EXPECT_EQ (widget->getParsedAccent().colour, 0xFFFF5B5Bu);
    EXPECT_TRUE (widget->getParsedAccent().stops.empty());

    // Empty follows the application again.
    applyThemeSolid (0, juce::Colour (0xFF3366FFu));
    // The application accent was changed to 0xFF3366FF first. Had it stayed at 0xFFFF5B5B,
    // following the application would look the same as falling back to the parser's default.
    widget->setAccentPaint ({});
    // Four distinct values were set: green, the gradient, the unreadable text and the empty one.
    // The repeated green does not count.
    EXPECT_EQ (widget->accentCalls, 4);
    EXPECT_EQ (widget->getEffectiveAccentPaint().colour, getAppAccentPaint().colour);
    // restoreSettings() does not cover the theme, so the accent is put back here for the tests
    // that run later.
    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}

TEST_F (VizWidgetTest, EffectiveGlowFollowsTheApplicationWhileTheModeIsMinusOne)
{
    // These are global variables outside restoreSettings(), so they are saved here and written
    // back at the end. The EXPECT checks in between do not leave the test early, so the restoring
    // lines are reached even when one fails.
    const auto savedOn = appGlowEnabled;
    const auto savedAmount = appGlowAmount;
    appGlowEnabled = true;
    appGlowAmount = 1.5f;

    EXPECT_TRUE (widget->isEffectiveGlowOn());
    EXPECT_FLOAT_EQ (widget->getEffectiveGlowAmount(), 1.5f);

    // Mode 0 turns the glow off although the application has it on, and mode 1 turns it on with
    // the widget's own amount in place of 1.5.
    widget->setGlow (0, 0.7f);
    EXPECT_FALSE (widget->isEffectiveGlowOn());

    widget->setGlow (1, 0.7f);
    EXPECT_TRUE (widget->isEffectiveGlowOn());
    EXPECT_FLOAT_EQ (widget->getEffectiveGlowAmount(), 0.7f);

    appGlowEnabled = false;
    // Back at -1 the application decides again. It is now off, so the widget's stored 0.7 does not
    // turn the glow on.
    widget->setGlow (-1, 0.7f);
    EXPECT_FALSE (widget->isEffectiveGlowOn());

    appGlowEnabled = savedOn;
    appGlowAmount = savedAmount;
}

TEST_F (VizWidgetTest, StyleAttributesAreWrittenWholeAndAppliedWhenPresent)
{
    widget->setFontName ("IBM Plex Mono");
    widget->setGlow (1, 0.35f);
    widget->setNoteNames (2);
    widget->setAccentPaint ("FF112233");

    juce::XmlElement element ("Widget");
    // One attribute the widget writes and one it does not know: the first must be replaced, the
    // second left alone.
    element.setAttribute ("font", "old");
    element.setAttribute ("other", "kept");
    widget->writeStyleAttributes (element);

    EXPECT_EQ (element.getStringAttribute ("font"), "IBM Plex Mono");
    EXPECT_EQ (element.getStringAttribute ("glowMode"), "1");
    // Read back as a number, since the exact digits written for a float are not part of what is
    // checked.
    EXPECT_FLOAT_EQ ((float) element.getDoubleAttribute ("glowAmount"), 0.35f);
    EXPECT_EQ (element.getStringAttribute ("noteNames"), "2");
    EXPECT_EQ (element.getStringAttribute ("accentPaint"), "FF112233");
    EXPECT_EQ (element.getStringAttribute ("other"), "kept");
    // The five style attributes plus the foreign one. The old font was overwritten, not added a
    // second time.
    EXPECT_EQ (element.getNumAttributes(), 6);

    // Defaults are written too: all five, always.
    const VizWidget fresh;
    juce::XmlElement defaults ("Widget");
    fresh.writeStyleAttributes (defaults);
    EXPECT_EQ (defaults.getNumAttributes(), 5);
    EXPECT_EQ (defaults.getStringAttribute ("glowMode"), "-1");
    EXPECT_EQ (defaults.getStringAttribute ("noteNames"), "-1");
    EXPECT_TRUE (defaults.hasAttribute ("font"));
    EXPECT_TRUE (defaults.hasAttribute ("accentPaint"));

    // A round trip reproduces all five.
    RecordingWidget copy;
    copy.applyStyleAttributes (element);
    EXPECT_EQ (copy.getFontName(), "IBM Plex Mono");
    EXPECT_EQ (copy.getGlowMode(), 1);
    EXPECT_FLOAT_EQ (copy.getGlowAmount(), 0.35f);
    EXPECT_EQ (copy.getNoteNames(), 2);
    EXPECT_EQ (copy.getAccentPaint(), "FF112233");
    // Every value differs from the new widget's defaults, so each hook fires once. Glow has no
    // hook of its own.
    EXPECT_EQ (copy.accentCalls, 1);
    EXPECT_EQ (copy.fontCalls, 1);
    EXPECT_EQ (copy.namingCalls, 1);
}

TEST_F (VizWidgetTest, ApplyingStyleAttributesChangesOnlyWhatIsPresent)
{
    widget->setFontName ("Serif");
    widget->setGlow (1, 0.5f);
    widget->setNoteNames (1);
    widget->setAccentPaint ("FF010203");
    repaints->take();

    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> attributes;
        juce::String font;
        int glowMode;
        float glowAmount;
        int noteNames;
        juce::String accent;
    };

    // The rows build on each other: one widget takes them in turn, and each lists the full state
    // expected afterwards. For example, "mode and amount" leaves 1.75, which the "nan" row must
    // keep and the clamping row then raises to 2.0. The last row shows that an attribute which is
    // present but empty clears the value, whereas a missing one leaves it as it was.
    const Case cases[] {
        { "nothing", {}, "Serif", 1, 0.5f, 1, "FF010203" },
        { "amount without a mode is ignored", { { "glowAmount", "1.5" } }, "Serif", 1, 0.5f, 1, "FF010203" },
        { "mode without an amount keeps the amount", { { "glowMode", "0" } }, "Serif", 0, 0.5f, 1, "FF010203" },
        { "mode and amount", { { "glowMode", "1" }, { "glowAmount", "1.75" } }, "Serif", 1, 1.75f, 1, "FF010203" },
        { "an amount that is no finite number keeps the amount", { { "glowMode", "1" }, { "glowAmount", "nan" } }, "Serif", 1, 1.75f, 1, "FF010203" },
        { "out of range values are clamped", { { "glowMode", "7" }, { "glowAmount", "9" }, { "noteNames", "-5" } }, "Serif", 1, 2.0f, -1, "FF010203" },
        { "names alone", { { "noteNames", "2" } }, "Serif", 1, 2.0f, 2, "FF010203" },
        { "empty font and accent follow the application", { { "font", "" }, { "accentPaint", "" } }, "", 1, 2.0f, 2, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new element for each row, so attributes from earlier rows cannot be applied again.
        juce::XmlElement element ("Widget");

        for (const auto& [key, value] : c.attributes)
            element.setAttribute (key, value);

        widget->applyStyleAttributes (element);
        EXPECT_EQ (widget->getFontName(), c.font);
        EXPECT_EQ (widget->getGlowMode(), c.glowMode);
        EXPECT_FLOAT_EQ (widget->getGlowAmount(), c.glowAmount);
        EXPECT_EQ (widget->getNoteNames(), c.noteNames);
        EXPECT_EQ (widget->getAccentPaint(), c.accent);
    }
}

TEST_F (VizWidgetTest, SettingTheDeviceHandsItToTheInputOnceAndMakesTheNextPollRebuild)
{
    device().press ({ C4, E4, G4 });
    const auto counterBefore = device().getChangeCounter();

    widget->setMidiInput ("dev-1", "Keys");
    // ASSERT, because the next lines index into the list.
    ASSERT_EQ (device().deviceCalls.size(), 1u);
    EXPECT_EQ (device().deviceCalls[0].identifier, "dev-1");
    EXPECT_EQ (device().deviceCalls[0].name, "Keys");
    EXPECT_EQ (widget->getMidiDeviceId(), "dev-1");
    EXPECT_EQ (widget->getMidiDeviceName(), "Keys");
    EXPECT_EQ (repaints->take(), 1);
    EXPECT_NE (device().getChangeCounter(), counterBefore); // changing device closes the old one
    // One less than the device's counter, so the two cannot match at the next poll and it has to
    // rebuild. If the device stood at 7, the widget would remember 6.
    EXPECT_EQ (widget->getLastMidiCounter(), device().getChangeCounter() - 1);

    // The same identifier and name again: no reopen, no repaint.
    widget->setMidiInput ("dev-1", "Keys");
    EXPECT_EQ (device().deviceCalls.size(), 1u);
    EXPECT_EQ (repaints->take(), 0);

    // The next poll rebuilds although nothing arrived since.
    device().press ({ D4 });
    widget->setMidiInput ("dev-2", "Keys");
    EXPECT_EQ (device().deviceCalls.size(), 2u);
    device().press ({ C4, E4 });
    const auto snapshots = frame (0.0);
    ASSERT_EQ (snapshots.size(), 1u);
    // D4 was pressed on the first device and is gone after the switch. Only the notes pressed
    // since then appear.
    EXPECT_EQ (notesOf (snapshots[0]), (Notes { C4, E4 }));
    EXPECT_EQ (widget->getOwnHeldNotes(), (Notes { C4, E4 }));
}

TEST_F (VizWidgetTest, AWidgetWithoutItsOwnDeviceNeverBuildsASnapshot)
{
    device().press ({ C4, E4, G4 });
    // The fake has notes down, but with no device chosen the poll must neither send a snapshot nor
    // take the notes over.
    EXPECT_TRUE (frame (0.0).empty());
    EXPECT_TRUE (widget->getOwnHeldNotes().empty());

    // Given a device and then none again, it is closed for good.
    attachDevice();
    // An empty identifier takes the device away. It is still passed on to the input, which closes
    // in response.
    widget->setMidiInput ({}, {});
    EXPECT_FALSE (device().isOpen());
    EXPECT_EQ (device().deviceCalls.back().identifier, juce::String());

    device().press ({ C4, E4, G4 });
    // Choosing a device forces a rebuild at the next poll, but removing it must not, so even the
    // first frame afterwards stays silent.
    EXPECT_TRUE (frame (16.0).empty());
    EXPECT_TRUE (frame (32.0).empty());
}

TEST_F (VizWidgetTest, LivePathSendsOnlyWhenTheNotesChange)
{
    // Turning down the held chord selects the live path, where snapshots follow the keys directly.
    widget->wantsHeld = false;
    attachDevice();

    device().press ({ C4, E4, G4 });
    auto snapshots = frame (16.0);
    ASSERT_EQ (snapshots.size(), 1u);
    EXPECT_EQ (notesOf (snapshots[0]), (Notes { C4, E4, G4 }));
    EXPECT_TRUE (snapshots[0].pressedNotes.empty());
    EXPECT_EQ (snapshots[0].root, 0);
    EXPECT_EQ (snapshots[0].playerJumpCount, 0);
    EXPECT_FALSE (snapshots[0].showingHeld);
    EXPECT_FALSE (snapshots[0].bassKept);

    // Nothing moves on the device: nothing is built.
    EXPECT_TRUE (frame (32.0).empty());
    device().setWheels (1000, 64); // the wheels do not move the counter
    EXPECT_TRUE (frame (48.0).empty());

    device().release ({ E4 });
    // On the live path a partial release is a change like any other: E4 drops out at once and the
    // two notes still down are sent.
    snapshots = frame (64.0);
    ASSERT_EQ (snapshots.size(), 1u);
    EXPECT_EQ (notesOf (snapshots[0]), (Notes { C4, G4 }));
}

TEST_F (VizWidgetTest, HeldPathKeepsTheChordAfterReleaseAndMarksItHeld)
{
    // The recording widget already wants held chords, so this setting is what puts it on the held
    // path.
    setHoldLastChord (true);
    attachDevice();

    device().press ({ C4, E4, G4 });
    auto snapshots = frame (16.0);
    ASSERT_EQ (snapshots.size(), 1u);
    EXPECT_EQ (notesOf (snapshots[0]), (Notes { C4, E4, G4 }));
    EXPECT_FALSE (snapshots[0].showingHeld);

    EXPECT_TRUE (frame (32.0).empty());

    device().releaseAll();
    snapshots = frame (48.0);
    ASSERT_EQ (snapshots.size(), 1u);
    EXPECT_EQ (notesOf (snapshots[0]), (Notes { C4, E4, G4 }));
    EXPECT_TRUE (snapshots[0].showingHeld);
    // The chord on show differs from what is down now, which is nothing.
    EXPECT_TRUE (snapshots[0].heldDiffers);
    // The hold affects the snapshot only. The widget's own note list still follows the keys and is
    // empty.
    EXPECT_TRUE (widget->getOwnHeldNotes().empty());

    EXPECT_TRUE (frame (64.0).empty());

    // A new chord after full release replaces the held one.
    device().press ({ D4 });
    snapshots = frame (80.0);
    ASSERT_EQ (snapshots.size(), 1u);
    EXPECT_EQ (notesOf (snapshots[0]), (Notes { D4 }));
    EXPECT_FALSE (snapshots[0].showingHeld);
}

TEST_F (VizWidgetTest, HeldChordRuleDecidesBetweenHeldAndLiveSnapshots)
{
    struct Case
    {
        bool wantsHeld, alwaysHolds, holdLabelOnly;
        bool expectHeld;
    };

    // The rows agree with wantsHeld && (alwaysHolds || ! holdLabelOnly), with holding switched on
    // throughout. So alwaysHolds has no effect in a widget that does not want the held chord, as
    // the fourth row shows.
    const Case cases[] {
        { true, false, false, true },
        { true, false, true, false },  // only the label is held: this widget shows the live notes
        { true, true, true, true },    // ... unless it always holds
        { false, true, false, false },
        { false, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("wants ") + (c.wantsHeld ? "1" : "0") + " always " + (c.alwaysHolds ? "1" : "0")
                      + " labelOnly " + (c.holdLabelOnly ? "1" : "0"));

        // A new widget for each row, so a chord held in one cannot reach the next. It needs its
        // own setClock() because makeWidget() is not used.
        RecordingWidget w;
        w.setClock ([this] { return nowMs; });
        w.wantsHeld = c.wantsHeld;
        w.alwaysHolds = c.alwaysHolds;
        setHoldLastChord (true);
        setHoldLabelOnly (c.holdLabelOnly);

        w.setMidiInput ("dev", "Keys");
        auto& input = sources.last();
        input.press ({ C4, E4, G4 });
        nowMs = 0.0;
        w.pollOwnMidi();
        input.releaseAll();
        nowMs = 16.0;
        w.pollOwnMidi();

        ASSERT_FALSE (w.snapshots.empty());
        // The last snapshot is the one from after the release, where the paths part: the held one
        // still has C4, E4 and G4, the live one has no notes.
        const auto& last = w.snapshots.back();
        EXPECT_EQ (last.showingHeld, c.expectHeld);
        EXPECT_EQ (notesOf (last), (c.expectHeld ? Notes { C4, E4, G4 } : Notes {}));
    }
}

TEST_F (VizWidgetTest, AKeptBassLastsOverFramesWithoutLeavingAPhantomNote)
{
    setHoldLastChord (true);
    setKeepBassNote (true);

    // Both paths must treat the bass alike while it is kept. Each round gets a new widget, so the
    // second can start again from time 0 after the first has ended at 1300.
    for (const auto wantsHeld : { true, false })
    {
        SCOPED_TRACE (wantsHeld ? "held path" : "live path");
        makeWidget();
        widget->wantsHeld = wantsHeld;
        attachDevice();

        device().press ({ C2 });
        EXPECT_EQ (frame (100.0).size(), 1u);
        device().release ({ C2 });
        frame (200.0); // the lone bass waits for a chord above it

        device().press ({ E4, G4, C5 });
        auto snapshots = frame (400.0);
        ASSERT_EQ (snapshots.size(), 1u);
        // C2 was let go by the 200 ms frame, yet it sounds under the three notes that arrive at
        // 400 ms. bassKept tells the widget that it is not being pressed.
        EXPECT_EQ (notesOf (snapshots[0]), (Notes { C2, E4, G4, C5 }));
        EXPECT_TRUE (snapshots[0].bassKept);

        // The keep lasts while the upper notes stay, and nothing new is sent meanwhile.
        for (double t = 416.0; t < 1000.0; t += 16.0)
        {
            EXPECT_TRUE (frame (t).empty()) << "at " << t << " ms";
            // The kept C2 is left out of the list of notes that are down and reported by
            // isOwnBassKept() instead. If it got into this list, it would look like a pressed key
            // that nobody can release.
            EXPECT_EQ (widget->getOwnHeldNotes(), (Notes { E4, G4, C5 }));
            EXPECT_TRUE (widget->isOwnBassKept());
        }

        // Releasing everything ends the keep.
        device().releaseAll();
        snapshots = frame (1100.0);
        ASSERT_EQ (snapshots.size(), 1u);
        EXPECT_FALSE (snapshots[0].bassKept);
        // The held path goes on showing the whole chord, bass included, but as a held chord and no
        // longer as a kept bass. The live path shows nothing.
        EXPECT_EQ (notesOf (snapshots[0]), (wantsHeld ? Notes { C2, E4, G4, C5 } : Notes {}));
        EXPECT_FALSE (widget->isOwnBassKept());

        // The next note sounds alone: the kept bass is gone.
        device().press ({ D4 });
        snapshots = frame (1200.0);
        ASSERT_EQ (snapshots.size(), 1u);
        EXPECT_EQ (notesOf (snapshots[0]), (Notes { D4 }));
        EXPECT_EQ (widget->getOwnHeldNotes(), (Notes { D4 }));
        EXPECT_TRUE (frame (1216.0).empty());

        device().releaseAll();
        frame (1300.0);
    }
}

TEST_F (VizWidgetTest, CallbacksAndHostStartEmpty)
{
    EXPECT_EQ (widget->onSettingsChanged, nullptr);
    EXPECT_EQ (widget->onKeyChosen, nullptr);
    EXPECT_EQ (widget->onChordLabelRequest, nullptr);

    VizWidget::ChordLabelRequest request;
    EXPECT_EQ (request.action, VizWidget::ChordLabelRequest::AddLabel);
    EXPECT_TRUE (request.notes.empty());
    EXPECT_TRUE (request.definition.id.isEmpty());

    // Fixes the numeric values, so reordering the actions or inserting one before the end fails
    // here.
    EXPECT_EQ ((int) VizWidget::ChordLabelRequest::AddLabel, 0);
    EXPECT_EQ ((int) VizWidget::ChordLabelRequest::EditLabel, 1);
    EXPECT_EQ ((int) VizWidget::ChordLabelRequest::UseReading, 2);
    EXPECT_EQ ((int) VizWidget::ChordLabelRequest::UseDetected, 3);
    EXPECT_EQ ((int) VizWidget::ChordLabelRequest::GoToDefinitions, 4);

    // A request travels unchanged through the callback.
    const VizWidget::ChordLabelRequest* seen = nullptr;
    // Stores only the address, which stays valid because the request is a local of this test.
    // Equal addresses below prove that the callback got the request itself and not a copy.
    widget->onChordLabelRequest = [&] (const VizWidget::ChordLabelRequest& r) { seen = &r; };
    request.action = VizWidget::ChordLabelRequest::UseDetected;
    request.notes = { C4, E4, G4 };
    widget->onChordLabelRequest (request);
    EXPECT_EQ (seen, &request);
}
