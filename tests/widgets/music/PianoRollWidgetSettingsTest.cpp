/*
 * Drives the settings page of a piano roll through its real controls and checks what reaches the
 * roll, the host and the change callback. The fixture owns one roll on a fake canvas host, and
 * open() builds a page that the helpers then address by row number. A choice in a row runs
 * synchronously: the control changes the roll, the page shows or hides rows to match, and the
 * callback raises a counter. Because a page is built from the roll's state at that moment, tests
 * set up keyboards, range or anchor before they call open().
 */
#include "widgets/music/PianoRollWidget.h"

#include "canvas/SettingsStack.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ToggleSwitch.h"
#include "ui/TonefoldLookAndFeel.h"

#include "support/MouseEvents.h"
#include "support/PeerMouse.h"
#include "support/RepaintCounter.h"
#include "PianoRollFixtures.h"

#include <gtest/gtest.h>

using tonefold::test::FakeCanvasHost;
using tonefold::test::PianoRollRig;

namespace
{
    // Rows of the page, from 0.
    enum Row
    {
        // The values double as indices for getRow() and isRowShown(), so the order must match the
        // order in which the page adds its rows. rowCount follows the last row and therefore
        // equals 19, the number of rows including the five section headings.
        sourceRow, attachRow, rangeRow, keysRow, startRow, scrollRow, modeRow, directionRow, fallsRow, speedRow,
        fadeRow, lookRow, coloursRow, blackRow, borderRow, cornersRow, backdropRow, backgroundRow, guidesRow, rowCount
    };

    // Holds the roll, its host and the open page for one test. GoogleTest builds a new fixture per
    // test, so the counters start at zero each time.
    class PianoRollWidgetSettingsTest : public ::testing::Test
    {
    protected:
        PianoRollWidgetSettingsTest()
        {
            loadEmbeddedFonts();
            rig.roll.host = &host;
        }

        // The page lives in component, so a second call destroys the previous page and leaves
        // references to it dangling. The callback only counts, which lets a test tell one commit
        // from several.
        SettingsStack& open()
        {
            component = rig.roll.createSettingsPanel ([this] { ++changes; });
            auto* page = dynamic_cast<SettingsStack*> (component.get());
            EXPECT_NE (page, nullptr);
            return *page;
        }

        // Works only for rows whose control is a combo box. The casts to a reference and the
        // dereference have no fallback, so call open() first and pass a suitable row.
        juce::ComboBox& box (int row)
        {
            return *dynamic_cast<juce::ComboBox*> (dynamic_cast<SettingsStack&> (*component).getRow (row)->control);
        }

        juce::StringArray items (int row)
        {
            juce::StringArray texts;
            auto& b = box (row);

            for (auto i = 0; i < b.getNumItems(); ++i)
                texts.add (b.getItemText (i));

            return texts;
        }

        juce::String selected (int row)   { return box (row).getText(); }

        // The synchronous notification runs the page's handler before this returns, so the roll
        // can be checked on the next line without a message loop.
        void choose (int row, int index)  { box (row).setSelectedItemIndex (index, juce::sendNotificationSync); }

        // Members are destroyed in reverse order, so the page in component goes before the host
        // and the roll it was made from.
        PianoRollRig rig;
        FakeCanvasHost host;
        std::unique_ptr<juce::Component> component;
        int changes = 0;
    };
}

TEST_F (PianoRollWidgetSettingsTest, RowsAndTheirValuesOnADefaultRoll)
{
    auto& page = open();
    ASSERT_EQ (page.getNumRows(), (int) rowCount);

    const juce::StringArray sections { "Source", "Range", "Scroll", "Look", "Backdrop" };
    auto s = 0;

    // Rows and titles advance together: s moves on once per section row, so both lists must stay
    // in the same order.
    for (const auto row : { sourceRow, rangeRow, scrollRow, lookRow, backdropRow })
    {
        EXPECT_TRUE (page.getRow (row)->isSection);
        EXPECT_EQ (page.getRow (row)->title, sections[s++]);
    }

    const std::pair<int, const char*> captions[] {
        { attachRow, "Attach to keyboard" }, { keysRow, "Keys" }, { startRow, "Start" }, { modeRow, "Mode" },
        { directionRow, "Direction" }, { fallsRow, "Falls" }, { speedRow, "Window" }, { fadeRow, "Fade out" },
        { coloursRow, "Note colours" }, { blackRow, "Black keys darker" }, { borderRow, "Border" },
        { cornersRow, "Corners" }, { backgroundRow, "Background" }, { guidesRow, "Guides" },
    };

    for (const auto& [row, caption] : captions)
        EXPECT_EQ (page.getRow (row)->label->getText(), caption) << row;

    // The fake host lists no keyboards here, which leaves "Off" as the sole item.
    EXPECT_EQ (items (attachRow), juce::StringArray ({ "Off" }));
    EXPECT_EQ (selected (attachRow), "Off");
    EXPECT_EQ (items (keysRow), juce::StringArray ({ "25 keys", "37 keys", "49 keys", "61 keys", "76 keys", "88 keys" }));
    EXPECT_EQ (selected (keysRow), "61 keys");
    // Starts are the Cs from which 61 keys still end at or below note 108: 24, 36 and 48 end at
    // 84, 96 and 108, while 60 would end at 120.
    EXPECT_EQ (items (startRow), juce::StringArray ({ "C1", "C2", "C3" }));
    EXPECT_EQ (selected (startRow), "C2");
    EXPECT_EQ (items (modeRow), juce::StringArray ({ "Live trail", "Falling (MIDI file)" }));
    EXPECT_EQ (items (directionRow), juce::StringArray ({ "Down", "Up" }));
    EXPECT_EQ (items (fallsRow), juce::StringArray ({ "Down (keyboard below)", "Up (keyboard above)" }));
    // "Accent" appears twice on purpose as far as this check goes, so tests pick colours by index
    // and not by text.
    EXPECT_EQ (items (coloursRow), juce::StringArray ({ "Auto", "Rainbow (fifths)", "Accent", "Accent", "Magma", "Viridis",
                                                        "Ice", "Mono", "Neon" }));
    EXPECT_EQ (selected (coloursRow), "Auto");

    EXPECT_EQ (page.getRow (speedRow)->valueLabel->getText(), "3.0 s");
    EXPECT_EQ (page.getRow (cornersRow)->valueLabel->getText(), "35%");

    // Live mode: the live direction shows, the falling one does not.
    EXPECT_TRUE (page.isRowShown (directionRow));
    EXPECT_FALSE (page.isRowShown (fallsRow));
    EXPECT_TRUE (page.isRowShown (keysRow));
}

TEST_F (PianoRollWidgetSettingsTest, KeyboardsAreListedInReadingOrderAndAttachingHidesTheRange)
{
    // Numbering goes by row and then by column, not by the host's order: "a" in row 0 is Keyboard
    // 1, "b" at column 0 of row 3 is Keyboard 2, and "c" at column 6 is Keyboard 3.
    host.keyboards = { { nullptr, "c", 6.0f, 3.0f }, { nullptr, "a", 4.0f, 0.0f }, { nullptr, "b", 0.0f, 3.0000001f } };
    auto& page = open();
    EXPECT_EQ (items (attachRow), juce::StringArray ({ "Off", "Keyboard 1", "Keyboard 2", "Keyboard 3" }));
    const auto fullHeight = page.getHeight();

    choose (attachRow, 3);   // "c": row 3, right of "b"
    EXPECT_EQ (rig.roll.getAnchorId(), "c");
    EXPECT_EQ (host.layoutChanges, 1);
    EXPECT_EQ (changes, 1);

    for (const auto row : { rangeRow, keysRow, startRow })
        EXPECT_FALSE (page.isRowShown (row));

    // The page shrinks by the height of the three hidden rows, the Range heading included, instead
    // of leaving a gap.
    EXPECT_EQ (page.getHeight(), fullHeight - 110);

    choose (attachRow, 1);
    EXPECT_EQ (rig.roll.getAnchorId(), "a");

    choose (attachRow, 0);
    EXPECT_EQ (rig.roll.getAnchorId(), "");
    EXPECT_EQ (page.getHeight(), fullHeight);
    EXPECT_TRUE (page.isRowShown (keysRow));
    // One layout change for each of the three choices, detaching included.
    EXPECT_EQ (host.layoutChanges, 3);

    // A page opened on an attached roll starts with the range hidden and its keyboard chosen.
    rig.roll.setAnchor ("b");
    // This replaces the page, so the earlier reference must not be used from here on.
    auto& again = open();
    EXPECT_EQ (selected (attachRow), "Keyboard 2");
    EXPECT_FALSE (again.isRowShown (keysRow));
}

TEST_F (PianoRollWidgetSettingsTest, AMissingKeyboardIsListedAndChoosingItDetaches)
{
    host.keyboards = { { nullptr, "a", 0.0f, 0.0f } };
    rig.roll.setAnchor ("gone");
    auto& page = open();
    // An anchor id that matches no listed keyboard gets an extra last item, so the box can still
    // show what the roll is attached to.
    EXPECT_EQ (items (attachRow), juce::StringArray ({ "Off", "Keyboard 1", "(missing keyboard)" }));
    EXPECT_EQ (selected (attachRow), "(missing keyboard)");
    EXPECT_FALSE (page.isRowShown (keysRow));

    // The missing entry is already selected, and a combo box notifies only when its selection
    // changes. Picking Keyboard 1 first makes the next choice a real change.
    choose (attachRow, 1);
    choose (attachRow, 2);
    EXPECT_EQ (rig.roll.getAnchorId(), "");
    EXPECT_TRUE (page.isRowShown (keysRow));

    // Without a canvas only "Off" is offered.
    rig.roll.host = nullptr;
    open();
    EXPECT_EQ (items (attachRow), juce::StringArray ({ "Off" }));
}

TEST_F (PianoRollWidgetSettingsTest, TheKeysAndStartRowsMoveTheRange)
{
    struct Case
    {
        // keysIndex is the position in the list of key counts, from 0 for 25 keys to 5 for 88
        // keys. The new values are what the roll must report after that choice.
        int low, high, keysIndex, newLow, newHigh;
        juce::StringArray starts;
        const char* selectedStart;
    };

    // 88 keys fit only at 21..108. 76 keys go to 28..103, and a start at 24 would fit as well, but
    // 36 would end at 111. For 25 keys from 36 the low note stays and the high one becomes 60; 61
    // keys from 48 just reach 108.
    const Case cases[] {
        { 36, 96, 5, 21, 108, { "A0" }, "A0" },
        { 21, 108, 4, 28, 103, { "C1", "E1" }, "E1" },
        { 36, 96, 0, 36, 60, { "C1", "C2", "C3", "C4", "C5", "C6" }, "C2" },
        { 48, 72, 3, 48, 108, { "C1", "C2", "C3" }, "C3" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.low << ".." << c.high << " preset " << c.keysIndex);
        rig.roll.setRange (c.low, c.high);
        // Opened after setRange() so that the page is built from the range of this case.
        open();
        choose (keysRow, c.keysIndex);
        EXPECT_EQ (rig.roll.getLow(), c.newLow);
        EXPECT_EQ (rig.roll.getHigh(), c.newHigh);
        EXPECT_EQ (items (startRow), c.starts);
        EXPECT_EQ (selected (startRow), c.selectedStart);
    }

    // "C3" as the start of 61 keys from 36 moves the range up and keeps its size.
    rig.roll.setRange (36, 96);
    open();
    choose (startRow, 2);
    EXPECT_EQ (rig.roll.getLow(), 48);
    EXPECT_EQ (rig.roll.getHigh(), 108);
}

TEST_F (PianoRollWidgetSettingsTest, ARangeThatIsNoPresetShowsTheFirstAndAddsItsStart)
{
    rig.roll.setRange (40, 70);
    open();
    EXPECT_EQ (selected (keysRow), "25 keys");
    // 40..70 spans 31 keys. The Cs from 24 to 72 leave room below 108 (72 + 30 = 102, but 84 + 30
    // = 114), and the current start 40 is merged in at its sorted place.
    EXPECT_EQ (rig.roll.startCandidates(), (std::vector<int> { 24, 36, 40, 48, 60, 72 }));
    EXPECT_EQ (items (startRow), juce::StringArray ({ "C1", "C2", "E2", "C3", "C4", "C5" }));
    EXPECT_EQ (selected (startRow), "E2");
}

TEST_F (PianoRollWidgetSettingsTest, ModeRowsSwapAndTheSliderIsRenamed)
{
    auto& page = open();
    const auto height = page.getHeight();
    // Puts a note in the trail, so that the check for an empty trail after the mode change has
    // something to lose.
    rig.sound ({ 60 });

    choose (modeRow, 1);
    EXPECT_EQ (rig.roll.getRollMode(), 1);
    EXPECT_TRUE (rig.roll.getTrail().empty());
    EXPECT_FALSE (page.isRowShown (directionRow));
    EXPECT_TRUE (page.isRowShown (fallsRow));
    EXPECT_EQ (page.getRow (speedRow)->label->getText(), "Fall time");
    // One direction row replaces the other, so the total height stays put.
    EXPECT_EQ (page.getHeight(), height);
    EXPECT_FALSE (rig.roll.acceptsMidiInput());

    choose (fallsRow, 1);
    EXPECT_EQ (rig.roll.getFallDirection(), 1);

    choose (modeRow, 0);
    EXPECT_EQ (page.getRow (speedRow)->label->getText(), "Window");
    choose (directionRow, 1);
    EXPECT_EQ (rig.roll.getTrailDirection(), 1);
    // Mode, falling direction, mode again and trail direction: one callback each.
    EXPECT_EQ (changes, 4);

    // A page opened in falling mode starts that way.
    rig.roll.setRollMode (1);
    auto& falling = open();
    EXPECT_EQ (falling.getRow (speedRow)->label->getText(), "Fall time");
    EXPECT_TRUE (falling.isRowShown (fallsRow));
    EXPECT_FALSE (falling.isRowShown (directionRow));
}

TEST_F (PianoRollWidgetSettingsTest, LookRowsAndSwitches)
{
    auto& page = open();

    choose (coloursRow, 3);   // the colour map "Accent"
    // The item index is the colour mode plus one, since "Auto" at index 0 stands for mode -1.
    // Index 3 therefore gives mode 2.
    EXPECT_EQ (rig.roll.getColourMode(), 2);
    choose (coloursRow, 1);
    EXPECT_EQ (rig.roll.getColourMode(), 0);

    for (const auto row : { fadeRow, blackRow, borderRow, backgroundRow, guidesRow })
    {
        auto& toggle = *dynamic_cast<ToggleSwitch*> (page.getRow (row)->control);
        // Each switch flips from its default: fade starts off and the other four start on, which
        // is why the expectations below differ.
        toggle.mouseUp (mouseEventAt (toggle, 5.0f, 5.0f));
    }

    EXPECT_TRUE (rig.roll.getFade());
    EXPECT_FALSE (rig.roll.getBlackDarker());
    EXPECT_FALSE (rig.roll.getBorder());
    EXPECT_FALSE (rig.roll.getShowBackground());
    EXPECT_FALSE (rig.roll.getShowGuides());
    // Two colour choices and five switches.
    EXPECT_EQ (changes, 7);

    auto& corners = *dynamic_cast<juce::Slider*> (page.getRow (cornersRow)->control);
    corners.setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.roll.getCorner(), 0.0f);
    EXPECT_EQ (page.getRow (cornersRow)->valueLabel->getText(), "0%");
}

TEST_F (PianoRollWidgetSettingsTest, DraggingTheWindowRepaintsEveryStepAndCommitsOnce)
{
    // Declared before the window so that it outlives it, as a component keeps only a reference to
    // its look and feel.
    TonefoldLookAndFeel laf;
    juce::Component window;
    window.setLookAndFeel (&laf);
    window.setBounds (100, 100, 400, 900);

    auto& page = open();
    page.setSize (400, page.getHeight());
    window.addAndMakeVisible (page);
    window.addToDesktop (0);
    window.setVisible (true);
    auto& repaints = tonefold::test::RepaintCounter::installOn (rig.roll);

    auto& slider = *dynamic_cast<juce::Slider*> (page.getRow (speedRow)->control);
    // A component's bounds are relative to its parent, so the page's position is added to get
    // window coordinates for the mouse.
    const auto bounds = slider.getBounds().toFloat() + page.getPosition().toFloat();
    const auto y = bounds.getCentreY();
    auto speeds = std::vector<float>();
    {
        // The inner scope ends the simulated mouse before the window it points at leaves the
        // desktop.
        tonefold::test::PeerMouse mouse (window);
        mouse.move ({ bounds.getX() + 20.0f, y });
        mouse.down ({ bounds.getX() + 20.0f, y });
        speeds.push_back (rig.roll.getRollSpeed());
        mouse.drag ({ bounds.getX() + 60.0f, y });
        speeds.push_back (rig.roll.getRollSpeed());
        mouse.drag ({ bounds.getX() + 100.0f, y });
        speeds.push_back (rig.roll.getRollSpeed());
        // The roll has already followed three positions, yet nothing is committed until the button
        // is released.
        EXPECT_EQ (changes, 0);
        mouse.up ({ bounds.getX() + 100.0f, y });
    }

    // The page belongs to the fixture and outlives this local window, so it is taken out again,
    // and the look and feel is cleared before both go out of scope.
    window.removeFromDesktop();
    window.removeChildComponent (&page);
    window.setLookAndFeel (nullptr);

    EXPECT_LT (speeds[0], speeds[1]);
    EXPECT_LT (speeds[1], speeds[2]);
    EXPECT_GE (repaints.take(), 2);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (page.getRow (speedRow)->valueLabel->getText(), juce::String (rig.roll.getRollSpeed(), 1) + " s");
}
