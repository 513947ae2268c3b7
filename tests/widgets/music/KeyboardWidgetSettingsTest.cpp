/*
 * Pins down how a KeyboardWidget's settings are written to XML, read back with repair of bad
 * values, and edited through its settings page. The fixture builds widgets on one keyboard state,
 * and small helpers turn a widget into an element or read a page's combo boxes as text. The page
 * tests address rows by number, so the caption list in PageRowsInOrder is the key to the row
 * numbers used by the handler tests. Inserting or moving a row therefore means renumbering all of
 * them.
 */
#include "widgets/music/KeyboardWidget.h"

#include "canvas/SettingsStack.h"
#include "theory/NoteNames.h"
#include "ui/ToggleSwitch.h"
#include "processor/ProcessStatics.h"

#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
    class KeyboardWidgetSettingsTest : public ::testing::Test
    {
    protected:
        // The sustain setter does nothing and the getter answers false, so no result here depends
        // on sustain. Every widget made shares the fixture's state, but its settings start from
        // the defaults.
        std::unique_ptr<KeyboardWidget> makeWidget()
        {
            return std::make_unique<KeyboardWidget> (state, [] (bool) {}, [] { return false; });
        }

        // The element starts empty, so its attributes are exactly those that saveSettings wrote.
        static juce::XmlElement saved (const KeyboardWidget& w)
        {
            juce::XmlElement e ("Widget");
            w.saveSettings (e);
            return e;
        }

        // Gives null for text that is not well formed. LoadRules dereferences the result directly,
        // so its strings have to be valid XML.
        static std::unique_ptr<juce::XmlElement> parse (const char* text)
        {
            return juce::parseXML (juce::String (text));
        }

        // Has to stay above the widget: members are initialised in declaration order, and
        // makeWidget() hands this state to the constructor.
        juce::MidiKeyboardState state;
        std::unique_ptr<KeyboardWidget> widget = makeWidget();
    };

    // The row must hold a combo box, since the cast result is dereferenced at once. The reference
    // belongs to the page and ends with it.
    juce::ComboBox& boxOf (const SettingsStack& page, int row)
    {
        return *dynamic_cast<juce::ComboBox*> (page.getRow (row)->control);
    }

    juce::StringArray itemsOf (juce::ComboBox& box)
    {
        juce::StringArray items;

        for (auto i = 0; i < box.getNumItems(); ++i)
            items.add (box.getItemText (i));

        return items;
    }

    // Spells notes the way the Start box does: 21 gives A0 and 36 gives C2.
    juce::StringArray namesOf (const std::vector<int>& notes)
    {
        juce::StringArray names;

        for (auto n : notes)
            names.add (NoteNames::noteNameWithOctave (n, 4, 0, 0));

        return names;
    }
}

TEST_F (KeyboardWidgetSettingsTest, FifteenAttributesInOrderWithTheirDefaults)
{
    const auto e = saved (*widget);
    const juce::StringArray names { "kbLow", "kbHigh", "kbStyle", "kbKeyColor", "kbShowSustain", "kbShowNoteNames",
                                    "kbNoteLabelMode", "kbLabelPlacement", "kbShowOctaves", "kbKeyEdge", "kbSustainFade",
                                    "kbBendGlide", "kbBendRange", "kbBendMode", "kbWheelStrips" };
    // The default range 21 to 108 is 88 keys, counting both ends. Key colour -1 is the Auto entry,
    // and switches are stored as 0 or 1.
    const juce::StringArray values { "21", "108", "Console Light", "-1", "0", "1", "0", "0", "1", "0", "0", "0", "2", "0", "0" };

    // Stops the test on a wrong count, so the loop below compares names and values pair by pair.
    ASSERT_EQ (e.getNumAttributes(), names.size());

    for (auto i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (e.getAttributeName (i), names[i]);
        EXPECT_EQ (e.getAttributeValue (i), values[i]) << names[i];
    }
}

TEST_F (KeyboardWidgetSettingsTest, ARoundTripIntoAFreshWidgetWritesTheSameElement)
{
    // All fifteen attributes get a value other than their default. One that is not saved or not
    // loaded would come back as its default and make the two elements differ.
    widget->setRange (36, 96);
    widget->setStyleByName ("Graphite");
    widget->setKeyColour (4);
    widget->setShowSustain (true);
    widget->setShowNoteNames (false);
    widget->setLabelMode (2);
    widget->setLabelPlacement (1);
    widget->setShowOctaves (false);
    widget->setKeyEdge (0.35f);
    widget->setSustainFade (true);
    widget->setBendGlide (true);
    widget->setBendRange (12);
    widget->setBendMode (1);
    widget->setWheelStrips (true);

    const auto first = saved (*widget);
    auto fresh = makeWidget();
    fresh->loadSettings (first);
    const auto second = saved (*fresh);

    // The false makes attribute order count too, so both name order and values must match.
    EXPECT_TRUE (first.isEquivalentTo (&second, false)) << second.toString();
    // Read from the inner keyboard, not the widget, to prove that loading passes the values on to
    // what is drawn.
    EXPECT_EQ (fresh->getKeyboard().getStyle().name, "Graphite");
    EXPECT_EQ (fresh->getKeyboard().getKeyColourMode(), 4);
    EXPECT_FLOAT_EQ (fresh->getKeyboard().getKeyEdge(), 0.35f);
    EXPECT_TRUE (fresh->getKeyboard().isFadeSustained());
    EXPECT_FALSE (fresh->getKeyboard().getShowOctaveLabels());
    EXPECT_EQ (fresh->getKeyboard().getBendMode(), 1);
}

TEST_F (KeyboardWidgetSettingsTest, LoadRules)
{
    struct Case
    {
        const char* what;
        const char* xml;
        std::function<void (const KeyboardWidget&)> check;
    };

    // Each row loads one small element into a fresh widget. An absent attribute normally leaves
    // its setting alone, but an element with kbLow and no kbShowSustain turns the sustain switch
    // on. The high note is kept at least one above the low, so 60 with 50 becomes 60 to 61.
    const Case cases[] {
        { "low alone keeps the high", R"(<Widget kbLow="60"/>)",
          [] (const KeyboardWidget& w) { EXPECT_EQ (w.getLow(), 60); EXPECT_EQ (w.getHigh(), 108); } },
        { "high below low", R"(<Widget kbLow="60" kbHigh="50"/>)",
          [] (const KeyboardWidget& w) { EXPECT_EQ (w.getLow(), 60); EXPECT_EQ (w.getHigh(), 61); } },
        { "an old layout shows the sustain switch", R"(<Widget kbLow="21"/>)",
          [] (const KeyboardWidget& w) { EXPECT_TRUE (w.getShowSustain()); } },
        { "a stored switch", R"(<Widget kbShowSustain="0"/>)",
          [] (const KeyboardWidget& w) { EXPECT_FALSE (w.getShowSustain()); } },
        { "an unknown style is kept as text", R"(<Widget kbStyle="Velvet Dream"/>)",
          [] (const KeyboardWidget& w)
          {
              // The stored name and the style in use part ways: the widget keeps the unknown text
              // while the keys fall back to the default style.
              EXPECT_EQ (w.getStyleName(), "Velvet Dream");
              EXPECT_EQ (w.getKeyboard().getStyle().name, "Console Light");
          } },
        { "text that is no number reads 0", R"(<Widget kbBendRange="wide" kbKeyColor="red" kbNoteLabelMode="x"/>)",
          [] (const KeyboardWidget& w)
          {
              // "wide" reads as 0, which is below the smallest bend range and is raised to 1. For
              // the colour, 0 is a real choice and not Auto, which is -1.
              EXPECT_EQ (w.getBendRange(), 1);
              EXPECT_EQ (w.getKeyColour(), 0);
              EXPECT_EQ (w.getLabelMode(), 0);
          } },
        { "out of range values are clamped", R"(<Widget kbKeyColor="12" kbBendRange="100" kbLabelPlacement="-3" kbKeyEdge="2.5" kbNoteLabelMode="9"/>)",
          [] (const KeyboardWidget& w)
          {
              // The colour box has nine entries, Auto at -1 and then 0 to 7, so 12 stops at 7.
              EXPECT_EQ (w.getKeyColour(), 7);
              EXPECT_EQ (w.getBendRange(), 48);
              EXPECT_EQ (w.getLabelPlacement(), 0);
              EXPECT_FLOAT_EQ (w.getKeyEdge(), 1.0f);
              EXPECT_EQ (w.getLabelMode(), 2);
          } },
        { "a bend range of 4 stays 4", R"(<Widget kbBendRange="4"/>)",
          [] (const KeyboardWidget& w) { EXPECT_EQ (w.getBendRange(), 4); } },
        { "any bend mode but 1 is glide", R"(<Widget kbBendMode="5"/>)",
          [] (const KeyboardWidget& w) { EXPECT_EQ (w.getBendMode(), 0); } },
        { "a key edge that is not finite keeps the value", R"(<Widget kbKeyEdge="nan"/>)",
          [] (const KeyboardWidget& w) { EXPECT_FLOAT_EQ (w.getKeyEdge(), 0.4f); } },
        { "infinity too", R"(<Widget kbKeyEdge="inf"/>)",
          [] (const KeyboardWidget& w) { EXPECT_FLOAT_EQ (w.getKeyEdge(), 0.4f); } },
        { "a huge number too", R"(<Widget kbKeyEdge="1e999"/>)",
          [] (const KeyboardWidget& w) { EXPECT_FLOAT_EQ (w.getKeyEdge(), 0.4f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto w = makeWidget();
        // Neither the default 0 nor the upper limit 1, so the rows with nan, inf and 1e999 can
        // tell a kept value from a reset or a clamped one.
        w->setKeyEdge (0.4f);
        w->loadSettings (*parse (c.xml));
        c.check (*w);
    }

    // A new widget does not show the switch.
    EXPECT_FALSE (widget->getShowSustain());
}

TEST_F (KeyboardWidgetSettingsTest, StartNotesForEachSize)
{
    struct Case
    {
        int low, high;
        std::vector<int> notes;
    };

    // The expected lists hold each C from 24 up whose top key stays within 108, plus the preset's
    // low note and the current low. For 48 to 72 the span is 24, so 84 fits (84 + 24 = 108) and 96
    // does not. For 28 to 103 the span is 75: 24 reaches 99, but 36 would reach 111.
    const Case cases[] {
        { 21, 108, { 21 } },                            // 88 keys: no C fits, A0 is the preset
        { 48, 72, { 24, 36, 48, 60, 72, 84 } },         // 25 keys: the preset's 48 is a C already
        { 21, 81, { 21, 24, 36, 48 } },                 // 61 keys from A0: the current low is added
        { 28, 103, { 24, 28 } },                        // 76 keys: E1 and the one C that fits
        { 60, 61, { 24, 36, 48, 60, 72, 84, 96 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.low) + ".." + juce::String (c.high));
        widget->setRange (c.low, c.high);
        EXPECT_EQ (KeyboardWidget::startNotesFor (*widget), c.notes);
    }

    // The presets run from the smallest size to the largest, and the Keys box follows that order:
    // index 0 is 25 keys and index 5 is 88.
    EXPECT_EQ (keyboardSizePresets.size(), 6u);
    EXPECT_EQ (keyboardSizePresets.front().numKeys, 25);
    EXPECT_EQ (keyboardSizePresets.back().lowestNote, 21);
}

TEST_F (KeyboardWidgetSettingsTest, PageRowsInOrder)
{
    widget->setBendRange (4);   // not offered: the page shows ±2
    auto component = widget->createSettingsPanel ({});
    // The page is owned by component; this pointer only gives access to the rows and is valid as
    // long as component lives.
    auto* page = dynamic_cast<SettingsStack*> (component.get());
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (page->getNumRows(), 20);

    const char* captions[] { "Range", "Keys", "Start", "Look", "Key style", "Note colours", "Edges", "Labels",
                             "Show note names", "Content", "Position", "Show octave labels", "Behaviour",
                             "Fade sustained notes", "Show sustain button", "Wheels", "Pitch bend glide",
                             "Bend range", "Bend shows", "Wheel meters" };

    for (auto i = 0; i < 20; ++i)
    {
        const auto* row = page->getRow (i);
        // Section headings carry their caption in title, while the other rows have a label
        // component for it.
        const auto caption = row->isSection ? row->title : row->label->getText();
        EXPECT_EQ (caption, captions[i]) << i;
    }

    EXPECT_EQ (itemsOf (boxOf (*page, 1)), juce::StringArray ({ "25 keys", "37 keys", "49 keys", "61 keys", "76 keys", "88 keys" }));
    EXPECT_EQ (boxOf (*page, 1).getSelectedItemIndex(), 5);
    // With 88 keys no C leaves room for the whole range, so the single start is the preset's own
    // low note.
    EXPECT_EQ (itemsOf (boxOf (*page, 2)), juce::StringArray ({ "A0" }));
    EXPECT_EQ (itemsOf (boxOf (*page, 5)), juce::StringArray ({ "Auto", "Rainbow (fifths)", "Accent", "Accent", "Magma",
                                                                "Viridis", "Ice", "Mono", "Neon" }));
    EXPECT_EQ (boxOf (*page, 5).getSelectedItemIndex(), 0);
    // The literal is split after the two UTF-8 bytes of the plus-minus sign, because a hex escape
    // would otherwise take the digit 1 as part of itself.
    EXPECT_EQ (boxOf (*page, 17).getItemText (0), juce::String (juce::CharPointer_UTF8 ("\xc2\xb1" "1 semitone")));
    EXPECT_EQ (boxOf (*page, 17).getItemText (7), juce::String (juce::CharPointer_UTF8 ("\xc2\xb1" "48 semitones")));
    EXPECT_EQ (boxOf (*page, 17).getSelectedItemIndex(), 1);
    // Parents are row numbers as well: Content and Position hang under Show note names, and the
    // two bend rows under Pitch bend glide.
    EXPECT_EQ (page->getRow (9)->parent, 8);
    EXPECT_EQ (page->getRow (10)->parent, 8);
    EXPECT_EQ (page->getRow (17)->parent, 16);
    EXPECT_EQ (page->getRow (18)->parent, 16);
    EXPECT_FALSE (page->isRowShown (17));   // glide is off
}

TEST_F (KeyboardWidgetSettingsTest, KeysAndStartHandlers)
{
    auto changes = 0;
    // Counts how often the page reports a change. The synchronous notifications used below run the
    // handlers inside the call, so the checks can follow directly without a message loop.
    auto component = widget->createSettingsPanel ([&changes] { ++changes; });
    auto* page = dynamic_cast<SettingsStack*> (component.get());
    ASSERT_NE (page, nullptr);
    auto& keys = boxOf (*page, 1);
    auto& start = boxOf (*page, 2);

    // 61 keys from A0 (not a C): the preset's own low note.
    keys.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (widget->getLow(), 36);
    EXPECT_EQ (widget->getHigh(), 96);
    EXPECT_EQ (changes, 1);
    // A new size refills the Start box in place, which is why the reference taken above can still
    // be used.
    EXPECT_EQ (itemsOf (start), namesOf (KeyboardWidget::startNotesFor (*widget)));
    EXPECT_EQ (start.getText(), "C2");

    // Starting on a C that leaves room: the C stays.
    widget->setRange (24, 84);
    keys.setSelectedItemIndex (0, juce::sendNotificationSync);   // 25 keys
    EXPECT_EQ (widget->getLow(), 24);
    EXPECT_EQ (widget->getHigh(), 48);

    // Start keeps the number of keys.
    start.setSelectedItemIndex (3, juce::sendNotificationSync);
    // For 25 keys the starts are 24, 36, 48, 60 and so on, so index 3 is 60, and the span of 24
    // puts the top at 84.
    EXPECT_EQ (widget->getLow(), 60);
    EXPECT_EQ (widget->getHigh(), 84);
    // Two size changes and one start change. The direct setRange call does not go through the page
    // and adds nothing.
    EXPECT_EQ (changes, 3);

    // A C too high for the new size: the preset's low note.
    widget->setRange (96, 120);
    keys.setSelectedItemIndex (5, juce::sendNotificationSync);
    // Starting at 96, 88 keys would end at 183, far above 108.
    EXPECT_EQ (widget->getLow(), 21);
    EXPECT_EQ (widget->getHigh(), 108);
}

TEST_F (KeyboardWidgetSettingsTest, LookAndWheelHandlers)
{
    auto changes = 0;
    auto component = widget->createSettingsPanel ([&changes] { ++changes; });
    auto* page = dynamic_cast<SettingsStack*> (component.get());
    ASSERT_NE (page, nullptr);

    boxOf (*page, 4).setSelectedItemIndex (5, juce::sendNotificationSync);
    EXPECT_EQ (widget->getStyleName(), "Neon");
    boxOf (*page, 5).setSelectedItemIndex (2, juce::sendNotificationSync);
    // The box index is one ahead of the stored colour because Auto, at index 0, stands for -1.
    EXPECT_EQ (widget->getKeyColour(), 1);
    // Glide is still off here, so this row is hidden, yet its handler works all the same.
    boxOf (*page, 17).setSelectedItemIndex (5, juce::sendNotificationSync);
    EXPECT_EQ (widget->getBendRange(), 12);
    boxOf (*page, 18).setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (widget->getBendMode(), 1);

    auto& edges = *dynamic_cast<juce::Slider*> (page->getRow (6)->control);
    edges.setValue (0.25, juce::sendNotificationSync);
    // The slider works in fractions from 0 to 1, and only its value label turns them into percent.
    EXPECT_FLOAT_EQ (widget->getKeyEdge(), 0.25f);
    EXPECT_EQ (page->getRow (6)->valueLabel->getText(), "25%");

    auto& glide = *dynamic_cast<ToggleSwitch*> (page->getRow (16)->control);
    glide.mouseUp (mouseEventAt (glide, 5.0f, 5.0f));
    EXPECT_TRUE (widget->getBendGlide());
    // Clicking the parent switch reveals the bend range row without rebuilding the page.
    EXPECT_TRUE (page->isRowShown (17));
    // Four boxes, one slider and one switch were used. At least six is asked, so a control may
    // report more than once.
    EXPECT_GE (changes, 6);
}
