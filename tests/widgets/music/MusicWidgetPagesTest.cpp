/*
 * Tests the settings pages of the chord name, note pills and circle of fifths widgets. Each test
 * builds a widget, wraps its page in the Page helper, compares the titles, choices and selected
 * entries with the widget's state, then operates the controls. A change must arrive in the widget
 * at once and raise the callback count by one.
 */
#include "canvas/SettingsStack.h"
#include "ui/ToggleSwitch.h"
#include "widgets/music/ChordNameWidget.h"
#include "widgets/music/CircleOfFifthsWidget.h"
#include "widgets/music/NotePillsWidget.h"

#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
    /** The widget's page as the inspector receives it, with the number of change callbacks. */
    struct Page
    {
        // Null when the widget returned a page of another type, so it has to be checked before the
        // other members are used.
        std::unique_ptr<SettingsStack> stack;
        int changes = 0;

        // The callback holds a pointer to this object, so a Page must stay where it was built for
        // as long as its stack is in use.
        explicit Page (VizWidget& widget)
        {
            auto component = widget.createSettingsPanel ([this] { ++changes; });
            // Ownership moves from the plain component pointer to the typed one.
            stack.reset (dynamic_cast<SettingsStack*> (component.release()));
        }

        // The row must really hold a combo box: a heading or a toggle would make the cast null,
        // and it is dereferenced without a check.
        juce::ComboBox& box (int row) const   { return *dynamic_cast<juce::ComboBox*> (stack->getRow (row)->control); }
        ToggleSwitch& toggle (int row) const  { return *dynamic_cast<ToggleSwitch*> (stack->getRow (row)->control); }

        juce::StringArray items (int row) const
        {
            juce::StringArray texts;
            for (int i = 0; i < box (row).getNumItems(); ++i)
                texts.add (box (row).getItemText (i));
            return texts;
        }

        // Takes the choice index from 0, while combo ids start at 1. The notification is
        // synchronous, so the widget can be checked right after the call.
        void pick (int row, int index) const  { box (row).setSelectedId (index + 1, juce::sendNotificationSync); }
    };
}

TEST (MusicWidgetPagesTest, TheChordNamePageChoosesTheLabel)
{
    ChordNameWidget widget;
    // Set before the page is built, so the page must take its first selection from the widget.
    widget.setLabelMode (2);
    Page page (widget);
    ASSERT_NE (page.stack, nullptr);
    ASSERT_EQ (page.stack->getNumRows(), 2);
    EXPECT_EQ (page.stack->getRow (0)->title, "Display");
    EXPECT_EQ (page.stack->getRow (1)->label->getText(), "Label");
    EXPECT_EQ (page.items (1), (juce::StringArray { "Chord symbol", "Roman numeral", "Both", "Symbol + alternates" }));
    EXPECT_EQ (page.stack->getChoiceIndex (1), 2);

    page.pick (1, 3);
    EXPECT_EQ (widget.getLabelMode(), 3);
    EXPECT_EQ (page.changes, 1);
}

TEST (MusicWidgetPagesTest, ThePillsPageChoosesWhatToShowAndTheAlignment)
{
    NotePillsWidget widget;
    Page page (widget);
    ASSERT_EQ (page.stack->getNumRows(), 3);
    EXPECT_EQ (page.stack->getRow (1)->label->getText(), "Show");
    EXPECT_EQ (page.items (1), (juce::StringArray { "Note names", "Degrees (I bIII V)", "Degrees (1 b3 5)" }));
    EXPECT_EQ (page.stack->getRow (2)->label->getText(), "Align");
    EXPECT_EQ (page.items (2), (juce::StringArray { "Left", "Center", "Right" }));
    // An untouched widget starts with note names, choice 0, and centred, choice 1.
    EXPECT_EQ (page.stack->getChoiceIndex (1), 0);
    EXPECT_EQ (page.stack->getChoiceIndex (2), 1);

    page.pick (1, 2);
    page.pick (2, 2);
    EXPECT_EQ (widget.getLabelMode(), 2);
    EXPECT_EQ (widget.getAlignment(), 2);
    EXPECT_EQ (page.changes, 2);
}

TEST (MusicWidgetPagesTest, TheCirclePageSwitchesTheRootAndChoosesAccidentals)
{
    CircleOfFifthsWidget widget;
    // The stored value is one less than the choice: -1 follows the key, 0 is flats and 1 is
    // sharps. So 1 must appear as choice 2, and picking choice 0 below must store -1.
    widget.setAccidentals (1);
    Page page (widget);
    ASSERT_EQ (page.stack->getNumRows(), 3);
    EXPECT_EQ (page.stack->getRow (1)->label->getText(), "Highlight root");
    EXPECT_EQ (page.stack->getRow (2)->label->getText(), "Accidentals");
    EXPECT_EQ (page.items (2), (juce::StringArray { "Follow key", "Flats (Gb)", "Sharps (F#)" }));
    EXPECT_EQ (page.stack->getChoiceIndex (2), 2);
    EXPECT_FALSE (page.toggle (1).isOn());

    // The release of the mouse is what flips the toggle, so no press is sent first.
    page.toggle (1).mouseUp (mouseEventAt (page.toggle (1), 5.0f, 5.0f));
    EXPECT_TRUE (widget.getHighlightRoot());
    // The widget must hand the setting on to the chart inside it.
    EXPECT_TRUE (widget.getChart().getHighlightRoot());

    page.pick (2, 0);
    EXPECT_EQ (widget.getAccidentals(), -1);
    EXPECT_EQ (page.changes, 2);
}
