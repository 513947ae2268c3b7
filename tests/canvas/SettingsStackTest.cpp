/*
 * Builds SettingsStack pages and checks how their rows are placed, shown, painted and connected to
 * callbacks. Each add returns the index of its row, and the tests use it to reach the row's label,
 * control and read-out or to link it under a parent. Controls are then changed by mouse events or
 * synchronous notifications, and counters or logs show which callbacks ran and in what order. The
 * theme is shared by the whole program, so tests that paint set it first and those that switch the
 * mode put mode 0 back at the end.
 */
#include "canvas/SettingsStack.h"

#include "canvas/VizWidget.h"
#include "ui/ThemePalette.h"
#include "ui/ToggleSwitch.h"
#include "ui/TonefoldLookAndFeel.h"

#include "support/Gallery.h"
#include "support/MouseEvents.h"
#include "support/PeerMouse.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

using tonefold::test::PeerMouse;

namespace
{
    // The index must belong to a switch row, because the result of the cast is used without a
    // check. The same holds for boxOf with choice rows and sliderOf with slider rows.
    ToggleSwitch& switchOf (const SettingsStack& page, int row)
    {
        return *dynamic_cast<ToggleSwitch*> (page.getRow (row)->control);
    }

    juce::ComboBox& boxOf (const SettingsStack& page, int row)
    {
        return *dynamic_cast<juce::ComboBox*> (page.getRow (row)->control);
    }

    juce::Slider& sliderOf (const SettingsStack& page, int row)
    {
        return *dynamic_cast<juce::Slider*> (page.getRow (row)->control);
    }

    /** A click on a switch as the user makes it. */
    void flip (ToggleSwitch& toggle)
    {
        // The release alone flips the switch and runs its callback; no press is needed before it.
        toggle.mouseUp (mouseEventAt (toggle, 5.0f, 5.0f));
    }

    // A row without a read-out has a null valueLabel, which counts as fine here and in
    // rowComponentsHidden. The two are not opposites: a row with only some of its parts hidden
    // fails both.
    bool rowComponentsVisible (const SettingsStack::Row& row)
    {
        return row.label->isVisible() && row.control->isVisible()
            && (row.valueLabel == nullptr || row.valueLabel->isVisible());
    }

    bool rowComponentsHidden (const SettingsStack::Row& row)
    {
        return ! row.label->isVisible() && ! row.control->isVisible()
            && (row.valueLabel == nullptr || ! row.valueLabel->isVisible());
    }

    // Rounds to whole percent: 0.5 gives "50%" and 1.5 gives "150%". The value is not clamped.
    juce::String formatPercent (double value)
    {
        return juce::String (juce::roundToInt (value * 100.0)) + "%";
    }
}

//==============================================================================
TEST (SettingsStackTest, ANewPageIsEmptyAndAtLeastTheMinimumWidth)
{
    auto page = SettingsStack::create();
    EXPECT_EQ (page->getNumRows(), 0);
    EXPECT_EQ (page->getRow (0), nullptr);

    // updateHeight raises the width from 150 to the minimum of 220 and sets the height to that of
    // the rows, here 0; the position stays.
    page->setBounds (10, 20, 150, 500);
    page->updateHeight();
    EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (10, 20, 220, 0));

    // A wider page keeps its width; each add grows the height at once.
    page->setSize (320, 0);
    EXPECT_EQ (page->addSection ("Display"), 0);
    EXPECT_EQ (page->getHeight(), 30);
    EXPECT_EQ (page->addToggle ("Show", true, [] (bool) {}), 1);
    EXPECT_EQ (page->addChoice ("Mode", { "A", "B" }, 0, [] (int) {}), 2);
    EXPECT_EQ (page->addSlider ("Size", 0.0, 1.0, 0.01, 0.5, {}, {}, {}), 3);
    // One header of 30 and three rows of 40 give 150. No resized or updateHeight call was needed
    // after the adds.
    EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (10, 20, 320, 30 + 3 * 40));
}

// Checks the width formula below for choice, slider and switch rows, both at the top level and
// indented. The control keeps to the right edge of the page and the caption gets what is left.
TEST (SettingsStackTest, ControlAndCaptionWidthsFollowThePageWidth)
{
    struct Case
    {
        int width;
        bool child;
        // At width 300 this is 300 - 112 = 188; at 500 the 388 left over is cut to 200; at 150 the
        // 38 left over is raised to 80.
        int plainArea;   // control area of a row without a read-out
        // Includes the 46 pixels of the read-out. At width 300, 300 - 46 - 112 = 142, plus 46
        // gives 188, so the slider itself is 142 wide. At 100 the sum of 80 + 46 is cut to the
        // available 100.
        int readOutArea; // of a slider row with one
    };

    // Control area = min (avail, clamp (avail - readOut - 112, 80, 200) + readOut).
    const Case cases[] = {
        { 300, false, 188, 188 },
        { 500, false, 200, 246 },
        { 320, false, 200, 208 },   // 320 - 46 - 112 = 162, plus the read-out
        { 220, false, 108, 126 },
        { 300, true, 170, 170 },   // avail 282
        { 400, true, 200, 246 },   // avail 382
        { 150, false, 80, 126 },   // the caption shrinks, not the control
        { 100, false, 80, 100 },   // a row narrower than the control area gives it all
        { 60, true, 42, 42 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("width " + juce::String (c.width) + (c.child ? " child" : ""));

        auto page = SettingsStack::create();
        // The parent is a choice because its children stay shown whatever is selected; a switch
        // that is off would hide them.
        const auto parent = page->addChoice ("Parent", { "One" }, 0, [] (int) {});
        const auto choice = page->addChoice ("Choice", { "One" }, 0, [] (int) {});
        const auto plainSlider = page->addSlider ("Plain", 0.0, 1.0, 0.0, 0.25, {}, {}, {});
        const auto readOutSlider = page->addSlider ("Read-out", 0.0, 1.0, 0.0, 0.25, {}, {}, formatPercent);
        const auto toggle = page->addToggle ("Toggle", false, [] (bool) {});

        if (c.child)
            for (auto row : { choice, plainSlider, readOutSlider, toggle })
                page->setRowParent (row, parent);

        page->setSize (c.width, page->getHeight());
        // JUCE calls resized from setSize only when the size really changes, so the explicit call
        // makes sure the rows are laid out at this width and with the new parents.
        page->resized();

        const auto indent = c.child ? 18 : 0;
        // The indent of a child shortens its caption from the left and reduces the space the
        // formula works with, but the control still ends at the page's right edge.
        const auto avail = c.width - indent;

        const auto& choiceRow = *page->getRow (choice);
        EXPECT_EQ (choiceRow.label->getBounds(), juce::Rectangle<int> (indent, choiceRow.y, avail - c.plainArea, 34));
        // The control is 30 high in a caption height of 34, which leaves 2 pixels above and below.
        EXPECT_EQ (choiceRow.control->getBounds(), juce::Rectangle<int> (c.width - c.plainArea, choiceRow.y + 2, c.plainArea, 30));

        const auto& plainRow = *page->getRow (plainSlider);
        EXPECT_EQ (plainRow.valueLabel, nullptr);
        EXPECT_EQ (plainRow.label->getWidth(), avail - c.plainArea);
        EXPECT_EQ (plainRow.control->getBounds(), juce::Rectangle<int> (c.width - c.plainArea, plainRow.y + 2, c.plainArea, 30));

        // The read-out takes the right-most 46 pixels, its 38-pixel label centred in them.
        const auto& readOutRow = *page->getRow (readOutSlider);
        // The strip shrinks when the area is narrower than 46. For the 60-pixel child row the area
        // is 42, so the strip takes all of it, the label starts at 60 - 42 + 2 = 20 and the slider
        // is left with width 0.
        const auto strip = juce::jmin (c.readOutArea, 46);
        EXPECT_EQ (readOutRow.label->getBounds(), juce::Rectangle<int> (indent, readOutRow.y, avail - c.readOutArea, 34));
        EXPECT_EQ (readOutRow.valueLabel->getBounds(),
                   juce::Rectangle<int> (c.width - strip + (strip - 38) / 2, readOutRow.y, 38, 34));
        EXPECT_EQ (readOutRow.control->getBounds(),
                   juce::Rectangle<int> (c.width - c.readOutArea, readOutRow.y + 2, c.readOutArea - strip, 30));

        // The switch sits centred in the right-most 38 pixels of its area.
        const auto& toggleRow = *page->getRow (toggle);
        // Even the smallest area in the table, 42, has room for the 38-pixel switch, so it ends
        // exactly at the page's right edge in each case. Its top offset is (34 - 21) / 2 = 6 in
        // whole pixels.
        const auto switchStrip = juce::jmin (c.plainArea, 38);
        EXPECT_EQ (toggleRow.control->getBounds(),
                   juce::Rectangle<int> (c.width - switchStrip + (switchStrip - 38) / 2, toggleRow.y + 6, 38, 21));
        EXPECT_EQ (toggleRow.label->getBounds(), juce::Rectangle<int> (indent, toggleRow.y, avail - c.plainArea, 34));
    }
}

TEST (SettingsStackTest, RowsStackFromTheTopWithSectionsThirtyAndRowsFortyHigh)
{
    auto page = SettingsStack::create();
    page->setSize (300, 0);
    page->addToggle ("Before", true, [] (bool) {});
    page->addSection ("First");
    page->addChoice ("Choice", { "A" }, 0, [] (int) {});
    page->addSection ("Second");
    page->addSlider ("Slider", 0.0, 10.0, 1.0, 3.0, {}, {}, {});
    page->addSection ("Third");
    page->resized();

    // Each entry is the sum of the heights above it: 40 for the switch, then 30 for a header and
    // 40 for a row in turn. The last header adds 30 to 180, which gives the page height of 210.
    const int expectedY[] = { 0, 40, 70, 110, 140, 180 };

    for (int i = 0; i < page->getNumRows(); ++i)
        EXPECT_EQ (page->getRow (i)->y, expectedY[i]) << "row " << i;

    // A row before the first header does not stop that header from being the first.
    EXPECT_TRUE (page->getRow (1)->firstSection);
    EXPECT_FALSE (page->getRow (3)->firstSection);
    EXPECT_FALSE (page->getRow (5)->firstSection);
    EXPECT_EQ (page->getHeight(), 210);
}

// The line belongs to the header and is one pixel high, four pixels below the top of its row. The
// first header has none, even with a switch above it.
TEST (SettingsStackTest, EveryHeaderButTheFirstHasALineAboveIt)
{
    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));

    auto page = SettingsStack::create();
    page->setSize (300, 0);
    page->addToggle ("Before", true, [] (bool) {});
    const auto first = page->addSection ("First");
    page->addToggle ("Middle", true, [] (bool) {});
    const auto second = page->addSection ("Second");
    page->resized();

    // The page paints no background of its own, so on a black image a pixel that is not black must
    // come from something the page drew.
    juce::Image image (juce::Image::ARGB, page->getWidth(), page->getHeight(), true);
    {
        // The graphics context lives only in this block, so the drawing is finished before any
        // pixel is read.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        page->paintEntireComponent (g, true);
    }

    // Far right of the page, away from the titles and switches.
    const auto lineAt = [&] (int row, int dy) { return image.getPixelAt (295, page->getRow (row)->y + dy); };
    EXPECT_EQ (lineAt (first, 4), juce::Colours::black);
    EXPECT_NE (lineAt (second, 4), juce::Colours::black);
    EXPECT_EQ (lineAt (second, 3), juce::Colours::black);
    EXPECT_EQ (lineAt (second, 5), juce::Colours::black);
}

//==============================================================================
TEST (SettingsStackTest, AChildOfASwitchThatIsOffIsHiddenAndAppearsWhenItIsTurnedOn)
{
    auto page = SettingsStack::create();
    page->setSize (300, 0);

    juce::StringArray log;
    // Logging the height shows that the page is laid out before it reports: a listener can use the
    // new height at once.
    page->onContentChanged = [&] { log.add ("content " + juce::String (page->getHeight())); };

    const auto parent = page->addToggle ("Glow", false, [&] (bool on) { log.add (on ? "on" : "off"); });
    const auto child = page->addSlider ("Amount", 0.0, 1.0, 0.0, 0.5, {}, {}, formatPercent);
    EXPECT_TRUE (log.isEmpty()) << "adding rows does not report";

    page->setRowParent (child, parent);
    // The parent is off, so linking the child hides it at once, the height falls from 80 to 40,
    // and there is a single report.
    EXPECT_EQ (log, juce::StringArray ("content 40"));
    log.clear();

    EXPECT_TRUE (page->getRow (parent)->hasChildren);
    EXPECT_FALSE (page->isRowShown (child));
    EXPECT_TRUE (rowComponentsHidden (*page->getRow (child)));
    EXPECT_EQ (page->getHeight(), 40);

    // The setting is stored by the switch's callback before the page grows, so code that reacts to
    // the new content already sees the new value.
    flip (switchOf (*page, parent));
    EXPECT_EQ (log, juce::StringArray ({ "on", "content 80" })) << "the switch's own callback comes first";
    EXPECT_TRUE (page->isRowShown (child));
    EXPECT_TRUE (rowComponentsVisible (*page->getRow (child)));
    EXPECT_EQ (page->getRow (child)->y, 40);
    log.clear();

    flip (switchOf (*page, parent));
    EXPECT_EQ (log, juce::StringArray ({ "off", "content 40" }));
    EXPECT_TRUE (rowComponentsHidden (*page->getRow (child)));
}

// Without a child no row can appear or vanish, so a flip calls the switch's own callback and
// leaves the layout alone.
TEST (SettingsStackTest, ASwitchWithoutChildrenDoesNotReportTheContent)
{
    auto page = SettingsStack::create();
    int reports = 0, flips = 0;
    page->onContentChanged = [&] { ++reports; };
    const auto row = page->addToggle ("Plain", true, [&] (bool) { ++flips; });

    flip (switchOf (*page, row));
    EXPECT_EQ (flips, 1);
    EXPECT_EQ (reports, 0);
    EXPECT_FALSE (switchOf (*page, row).isOn());
}

// A row is shown only if it is visible itself and each switch above it is both on and shown. The
// leaf therefore disappears through its grandparent as well as through its parent.
TEST (SettingsStackTest, AGrandchildFollowsTheWholeChainOfParents)
{
    auto page = SettingsStack::create();
    page->setSize (300, 0);
    const auto top = page->addToggle ("Top", true, [] (bool) {});
    const auto middle = page->addToggle ("Middle", true, [] (bool) {});
    const auto leaf = page->addChoice ("Leaf", { "A", "B" }, 1, [] (int) {});
    page->setRowParent (middle, top);
    page->setRowParent (leaf, middle);

    struct Case
    {
        // The on states belong to the switches, the visible states to the rows. Either kind set to
        // false on either ancestor is enough to hide the leaf.
        bool topOn, middleOn, topVisible, middleVisible;
        bool leafShown;
    };

    const Case cases[] = {
        { true, true, true, true, true },
        { false, true, true, true, false },
        { true, false, true, true, false },
        { true, true, false, true, false },
        { true, true, true, false, false },
        { false, false, true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.topOn) + juce::String ((int) c.middleOn) + juce::String ((int) c.topVisible)
                      + juce::String ((int) c.middleVisible));
        switchOf (*page, top).setOn (c.topOn, false);
        switchOf (*page, middle).setOn (c.middleOn, false);
        page->setRowVisible (top, c.topVisible);
        page->setRowVisible (middle, c.middleVisible);
        // Lays the page out with all four states in place, so the result does not depend on which
        // of the setters above did so by itself.
        page->contentChanged();

        EXPECT_EQ (page->isRowShown (leaf), c.leafShown);
        EXPECT_EQ (page->getRow (leaf)->control->isVisible(), c.leafShown);

        // The height has to agree with isRowShown for each row: a hidden row leaves no gap, and
        // with the leaf shown the page is 120 high.
        const auto shownRows = (page->isRowShown (top) ? 1 : 0) + (page->isRowShown (middle) ? 1 : 0) + (c.leafShown ? 1 : 0);
        EXPECT_EQ (page->getHeight(), 40 * shownRows);
    }
}

// Only a switch can hide its children. Here the choice stands on "Off" at first and the slider on
// 0, yet neither hides the row below it.
TEST (SettingsStackTest, AChildOfAChoiceOrSliderIsAlwaysShownButStillIndentedWithAConnector)
{
    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));

    auto page = SettingsStack::create();
    page->setSize (300, 0);
    const auto choice = page->addChoice ("Mode", { "Off", "On" }, 0, [] (int) {});
    const auto child = page->addToggle ("Child", false, [] (bool) {});
    const auto slider = page->addSlider ("Level", 0.0, 1.0, 0.0, 0.0, {}, {}, {});
    const auto grandchild = page->addToggle ("Of slider", false, [] (bool) {});
    page->setRowParent (child, choice);
    page->setRowParent (grandchild, slider);

    for (auto index : { 0, 1 })
    {
        boxOf (*page, choice).setSelectedId (index + 1, juce::sendNotificationSync);
        EXPECT_TRUE (page->isRowShown (child));
    }

    EXPECT_TRUE (page->isRowShown (grandchild));
    // Four rows of 40, so both children take up space.
    EXPECT_EQ (page->getHeight(), 160);
    EXPECT_EQ (page->getRow (child)->label->getX(), 18);

    juce::Image image (juce::Image::ARGB, page->getWidth(), page->getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        page->paintEntireComponent (g, true);
    }

    // The connector sits inside the 18-pixel indent: a vertical bar at its middle, x = 9, and a
    // tick towards the caption at y + 17, half of the 34-pixel caption height.
    const auto y = page->getRow (child)->y;
    EXPECT_NE (image.getPixelAt (9, y + 5), juce::Colours::black) << "the bar of the connector";
    EXPECT_NE (image.getPixelAt (13, y + 17), juce::Colours::black) << "the tick of the connector";
    EXPECT_EQ (image.getPixelAt (9, page->getRow (choice)->y + 5), juce::Colours::black) << "a top-level row has none";
}

TEST (SettingsStackTest, OutOfRangeIndicesChangeNothingAndFireNothing)
{
    auto page = SettingsStack::create();
    page->setSize (300, 0);
    int reports = 0;
    page->onContentChanged = [&] { ++reports; };
    const auto toggle = page->addToggle ("Toggle", true, [] (bool) {});
    const auto slider = page->addSlider ("Slider", 0.0, 1.0, 0.0, 0.5, {}, {}, {});

    // With two rows the valid indices are 0 and 1, so these are the first value on each side and
    // one far beyond.
    for (auto bad : { -1, 2, 99 })
    {
        SCOPED_TRACE (bad);
        // A bad index is refused in both roles, as parent and as child. The row keeps -1, the
        // value for no parent, and the switch does not count as having children.
        page->setRowParent (slider, bad);
        page->setRowParent (bad, toggle);
        page->setRowVisible (bad, false);
        page->setRowEnabled (bad, false);
        page->setChoiceItems (bad, { "X" }, 0);
        // The answer -1 also stands for a choice row with nothing selected, so a caller cannot
        // tell the two apart by it.
        EXPECT_EQ (page->getChoiceIndex (bad), -1);
        EXPECT_FALSE (page->isRowShown (bad));
    }

    EXPECT_EQ (reports, 0);
    EXPECT_EQ (page->getRow (slider)->parent, -1);
    EXPECT_FALSE (page->getRow (toggle)->hasChildren);
    EXPECT_EQ (page->getHeight(), 80);

    // Setting a visibility a row already has reports nothing either.
    page->setRowVisible (toggle, true);
    EXPECT_EQ (reports, 0);
}

// Visibility is found by following the parents upwards, which would not end if a row were its own
// ancestor. The setter therefore has to refuse such a link, both directly and through other rows.
TEST (SettingsStackTest, ALinkThatWouldMakeARowItsOwnAncestorIsRefused)
{
    auto page = SettingsStack::create();
    int reports = 0;
    page->onContentChanged = [&] { ++reports; };
    const auto a = page->addToggle ("A", true, [] (bool) {});
    const auto b = page->addToggle ("B", true, [] (bool) {});
    const auto c = page->addToggle ("C", true, [] (bool) {});
    page->setRowParent (b, a);
    page->setRowParent (c, b);
    // Each accepted link reports once, even though all switches are on and no row is hidden by it.
    // The refused links below must leave the count at 2.
    ASSERT_EQ (reports, 2);

    page->setRowParent (a, a);
    // The chain is already c to b to a, so putting a below c would close the circle.
    page->setRowParent (a, c);
    EXPECT_EQ (reports, 2);
    EXPECT_EQ (page->getRow (a)->parent, -1);
    EXPECT_FALSE (page->getRow (c)->hasChildren);
    EXPECT_TRUE (page->isRowShown (c));
}

//==============================================================================
TEST (SettingsStackTest, ChoiceIdsKeepTheirListPositionsAroundEmptyItems)
{
    auto page = SettingsStack::create();
    juce::Array<int> sent;
    const juce::StringArray items { "Zero", "", "Two", "Three" };

    struct Case
    {
        int selectedIndex;
        int expected;
    };

    // Index 1 is the item left out of the box, and -1 and 4 lie outside the list. In all three
    // cases nothing is selected.
    const Case cases[] = { { 0, 0 }, { 2, 2 }, { 3, 3 }, { 1, -1 }, { -1, -1 }, { 4, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selectedIndex);
        const auto row = page->addChoice ("Choice", items, c.selectedIndex, [&] (int index) { sent.add (index); });
        EXPECT_EQ (page->getChoiceIndex (row), c.expected);

        auto& box = boxOf (*page, row);
        EXPECT_EQ (box.getNumItems(), 3);
        // The second entry in the box is "Two", list position 2, and therefore has the id 3 rather
        // than 2.
        EXPECT_EQ (box.getItemId (1), 3);
        EXPECT_EQ (box.getItemText (2), "Three");
    }

    EXPECT_TRUE (sent.isEmpty()) << "setting up a row sends nothing";

    // A change of the box reports the id minus 1.
    auto& box = boxOf (*page, 0);
    box.setSelectedId (4, juce::sendNotificationSync);
    // Id 0 means no selection in a JUCE combo box, so the callback receives -1 and has to cope
    // with it.
    box.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (sent, juce::Array<int> ({ 3, -1 }));
}

TEST (SettingsStackTest, ChoiceItemsAreReplacedOnlyOnChoiceRowsAndWithoutNotification)
{
    auto page = SettingsStack::create();
    int sent = 0;
    const auto choice = page->addChoice ("Device", { "A", "B" }, 1, [&] (int) { ++sent; });
    const auto toggle = page->addToggle ("Toggle", true, [] (bool) {});
    const auto slider = page->addSlider ("Slider", 0.0, 1.0, 0.0, 0.5, {}, {}, {});
    const auto section = page->addSection ("Section");

    // The new list starts with an empty item, so the box holds two entries, and index 2 still
    // selects "Y" by its id of 3.
    page->setChoiceItems (choice, { "", "X", "Y" }, 2);
    EXPECT_EQ (page->getChoiceIndex (choice), 2);
    EXPECT_EQ (boxOf (*page, choice).getNumItems(), 2);
    EXPECT_EQ (boxOf (*page, choice).getText(), "Y");

    page->setChoiceItems (choice, { "P" }, -1);
    EXPECT_EQ (page->getChoiceIndex (choice), -1);
    // Filling in a new list must not look like a choice made by the user, or the refresh of a
    // device list would overwrite the stored setting.
    EXPECT_EQ (sent, 0);

    // Rows of another kind ignore the new items and keep their own values; asking them for a
    // choice index gives -1.
    for (auto row : { toggle, slider, section })
    {
        page->setChoiceItems (row, { "X" }, 0);
        EXPECT_EQ (page->getChoiceIndex (row), -1);
    }

    EXPECT_TRUE (switchOf (*page, toggle).isOn());
    EXPECT_EQ (sliderOf (*page, slider).getValue(), 0.5);
}

//==============================================================================
TEST (SettingsStackTest, ASliderReportsValuesAndCommitsAtOnceWhenNotDragged)
{
    auto page = SettingsStack::create();
    juce::StringArray log;
    const auto row = page->addSlider ("Size", 0.0, 2.0, 0.5, 1.0,
                                      [&] (double v) { log.add ("change " + juce::String (v)); },
                                      [&] { log.add ("commit"); }, formatPercent);

    auto& slider = sliderOf (*page, row);
    EXPECT_EQ (slider.getValue(), 1.0);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (slider.getInterval(), 0.5);
    EXPECT_EQ (page->getRow (row)->valueLabel->getText(), "100%");
    EXPECT_TRUE (log.isEmpty());

    // No drag is in progress, as with the keyboard or a value set by code, so no release will
    // follow and the commit has to come right after the change.
    slider.setValue (1.5, juce::sendNotificationSync);
    EXPECT_EQ (log, juce::StringArray ({ "change 1.5", "commit" }));
    EXPECT_EQ (page->getRow (row)->valueLabel->getText(), "150%");

    // Empty callbacks are allowed.
    const auto bare = page->addSlider ("Bare", 0.0, 1.0, 0.0, 0.0, {}, {}, {});
    // Calling an empty std::function throws, so the row has to test both callbacks before it uses
    // them.
    sliderOf (*page, bare).setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (page->getRow (bare)->valueLabel, nullptr);
}

// Separates the cheap reaction to each movement from the final one: each new value is reported
// while the button is down, and the commit waits for the release.
TEST (SettingsStackTest, ADragReportsEveryStepAndCommitsOnceOnRelease)
{
    // Declared before the window so that it outlives it; the window also lets go of it at the end
    // of the test, before it is destroyed.
    TonefoldLookAndFeel laf;
    juce::Component window;
    window.setLookAndFeel (&laf);
    window.setBounds (100, 100, 400, 200);

    auto page = SettingsStack::create();
    page->setSize (400, 0);
    juce::StringArray log;
    const auto row = page->addSlider ("Size", 0.0, 100.0, 1.0, 0.0,
                                      [&] (double v) { log.add ("change " + juce::String (juce::roundToInt (v))); },
                                      [&] { log.add ("commit"); }, formatPercent);
    page->resized();
    window.addAndMakeVisible (*page);
    // Gives the window a native peer, which the mouse events below are sent through.
    window.addToDesktop (0);
    window.setVisible (true);

    // These bounds are relative to the page, and they serve as window coordinates because the page
    // sits at the window's top left corner.
    const auto bounds = sliderOf (*page, row).getBounds().toFloat();
    const auto y = bounds.getCentreY();
    {
        PeerMouse mouse (window);
        mouse.move ({ bounds.getX() + 20.0f, y });
        mouse.down ({ bounds.getX() + 20.0f, y });
        mouse.drag ({ bounds.getX() + 40.0f, y });
        mouse.drag ({ bounds.getX() + 60.0f, y });
        mouse.up ({ bounds.getX() + 60.0f, y });
    }

    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);

    // Two drag steps and the commit are the least that is expected, and the checks below read the
    // entry before the last.
    ASSERT_GE (log.size(), 3);
    EXPECT_EQ (log.strings.getLast(), "commit");
    // The first and last position of the word are equal only if it occurs once in the joined log.
    EXPECT_EQ (log.joinIntoString ("|").indexOf ("commit"), log.joinIntoString ("|").lastIndexOf ("commit"))
        << log.joinIntoString ("|").toStdString();

    for (int i = 0; i < log.size() - 1; ++i)
        EXPECT_TRUE (log[i].startsWith ("change ")) << log[i];

    // The read-out shows the last value.
    const auto last = sliderOf (*page, row).getValue();
    EXPECT_GT (last, 0.0);
    EXPECT_EQ (log[log.size() - 2], "change " + juce::String (juce::roundToInt (last)));
    // The slider runs from 0 to 100, so the text shows thousands of percent; it only matters that
    // both sides use the same formatter.
    EXPECT_EQ (page->getRow (row)->valueLabel->getText(), formatPercent (last));
}

//==============================================================================
TEST (SettingsStackTest, ADisabledRowStaysInPlaceAtReducedAlpha)
{
    auto page = SettingsStack::create();
    page->setSize (300, 0);
    int reports = 0;
    page->onContentChanged = [&] { ++reports; };
    const auto row = page->addSlider ("Amount", 0.0, 1.0, 0.0, 0.5, {}, {}, formatPercent);
    const auto& r = *page->getRow (row);

    page->setRowEnabled (row, false);
    EXPECT_FALSE (r.label->isEnabled());
    EXPECT_FALSE (r.control->isEnabled());
    // 0.45 of 255 is 114.75, and the whole numbers on either side give about 0.447 and 0.451, both
    // inside the tolerance.
    EXPECT_NEAR (r.label->getAlpha(), 0.45f, 0.005f); // stored as a byte
    EXPECT_NEAR (r.control->getAlpha(), 0.45f, 0.005f);
    // The read-out is left alone, so the value of a disabled slider stays fully readable.
    EXPECT_TRUE (r.valueLabel->isEnabled());
    EXPECT_FLOAT_EQ (r.valueLabel->getAlpha(), 1.0f);
    EXPECT_TRUE (page->isRowShown (row));
    EXPECT_EQ (page->getHeight(), 40);
    EXPECT_EQ (reports, 0);

    page->setRowEnabled (row, true);
    EXPECT_TRUE (r.control->isEnabled());
    EXPECT_FLOAT_EQ (r.control->getAlpha(), 1.0f);
}

TEST (SettingsStackTest, HidingARowTakesItsSpaceAndReports)
{
    auto page = SettingsStack::create();
    page->setSize (300, 0);
    int reports = 0;
    page->onContentChanged = [&] { ++reports; };
    page->addSection ("Top");
    const auto hidden = page->addChoice ("Choice", { "A" }, 0, [] (int) {});
    const auto after = page->addToggle ("After", true, [] (bool) {});

    page->setRowVisible (hidden, false);
    EXPECT_EQ (reports, 1);
    // The header of 30 and the remaining row of 40. That row moves up from 70 to 30, directly
    // below the header, and returns when the choice is shown again.
    EXPECT_EQ (page->getHeight(), 70);
    EXPECT_TRUE (rowComponentsHidden (*page->getRow (hidden)));
    EXPECT_EQ (page->getRow (after)->y, 30);

    page->setRowVisible (hidden, true);
    EXPECT_EQ (reports, 2);
    EXPECT_EQ (page->getHeight(), 110);
    EXPECT_EQ (page->getRow (after)->y, 70);
}

TEST (SettingsStackTest, LabelColoursFollowTheRowKindAndTheTheme)
{
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        // The rows are made under the opposite mode, so they start with the wrong colours for the
        // final check. A label that takes its colour only when it is made would fail.
        applyThemeSolid (1 - mode, juce::Colour (0xFFFF5B5Bu));

        auto page = SettingsStack::create();
        const auto toggle = page->addToggle ("Toggle", true, [] (bool) {});
        const auto choice = page->addChoice ("Choice", { "A" }, 0, [] (int) {});
        const auto slider = page->addSlider ("Slider", 0.0, 1.0, 0.0, 0.5, {}, {}, formatPercent);

        // The theme changes after the rows exist; the look-and-feel notice applies it.
        applyThemeSolid (mode, juce::Colour (0xFFFF5B5Bu));
        page->sendLookAndFeelChange();

        const auto colourOf = [] (const juce::Label* label) { return label->findColour (juce::Label::textColourId); };
        // Switch captions use the primary text colour, while choice and slider captions use the
        // secondary one and read-outs the muted one.
        EXPECT_EQ (colourOf (page->getRow (toggle)->label), ThemePalette::textPrimary);
        EXPECT_EQ (colourOf (page->getRow (choice)->label), ThemePalette::textSecondary);
        EXPECT_EQ (colourOf (page->getRow (slider)->label), ThemePalette::textSecondary);
        EXPECT_EQ (colourOf (page->getRow (slider)->valueLabel), ThemePalette::textMuted);
        EXPECT_TRUE (page->getRow (slider)->valueLabel->getJustificationType() == juce::Justification::centredRight);
        EXPECT_FLOAT_EQ (page->getRow (toggle)->label->getFont().getHeight(), 12.5f);
    }

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}

//==============================================================================
TEST (SettingsStackTest, BackgroundAndGuidesSwitchesStoreRepaintAndReport)
{
    struct Case
    {
        bool withGuides;
        int rows;
    };

    for (const auto& c : { Case { true, 2 }, Case { false, 1 } })
    {
        SCOPED_TRACE (c.withGuides);
        VizWidget widget;
        widget.setSize (100, 100);
        auto& repaints = tonefold::test::RepaintCounter::installOn (widget);

        // The page writes straight into this array, background first and guides second, and
        // repaints the widget. Both are declared before the page so that they outlive it.
        bool flags[2] = { true, false };
        int changes = 0;
        auto page = SettingsStack::create();
        page->addSection ("Look");
        const auto background = page->addBackgroundAndGuides (flags, &widget, [&] { ++changes; }, c.withGuides);

        // The returned index is that of the background row; the guides row, if there is one,
        // follows directly after it.
        EXPECT_EQ (background, 1);
        ASSERT_EQ (page->getNumRows(), 1 + c.rows);
        EXPECT_EQ (page->getRow (background)->label->getText(), "Background");
        EXPECT_TRUE (switchOf (*page, background).isOn());

        flip (switchOf (*page, background));
        EXPECT_FALSE (flags[0]);
        EXPECT_EQ (changes, 1);
        // The number of repaints is left open; what counts is that a flip makes the widget draw
        // itself again.
        EXPECT_GE (repaints.take(), 1);

        if (c.withGuides)
        {
            EXPECT_EQ (page->getRow (background + 1)->label->getText(), "Guides");
            EXPECT_FALSE (switchOf (*page, background + 1).isOn());
            flip (switchOf (*page, background + 1));
            EXPECT_TRUE (flags[1]);
            // Flipping the guides must leave the background flag as it was, which shows that each
            // switch writes its own entry.
            EXPECT_FALSE (flags[0]);
            EXPECT_EQ (changes, 2);
            EXPECT_GE (repaints.take(), 1);
        }
    }
}

TEST (SettingsStackTest, BackgroundAndGuidesAreWrittenAsOneOrZero)
{
    // The two mixed cases matter most: they would fail if the flags were swapped or both taken
    // from the same entry.
    const bool cases[][2] = { { true, true }, { true, false }, { false, true }, { false, false } };

    for (const auto& flags : cases)
    {
        juce::XmlElement element ("Widget");
        writeBackgroundAndGuides (element, flags);
        EXPECT_EQ (element.getStringAttribute ("showBg"), flags[0] ? "1" : "0");
        EXPECT_EQ (element.getStringAttribute ("showGuides"), flags[1] ? "1" : "0");
    }
}

TEST (SettingsStackTest, BackgroundAndGuidesReadBackAndAnAbsentFlagKeepsItsValue)
{
    const bool cases[][2] = { { true, true }, { true, false }, { false, true }, { false, false } };

    for (const auto& written : cases)
    {
        juce::XmlElement element ("Widget");
        writeBackgroundAndGuides (element, written);
        // Starts with the opposite of each written flag, so a reader that leaves a value untouched
        // cannot pass by chance.
        bool read[2] { ! written[0], ! written[1] };
        readBackgroundAndGuides (element, read);
        EXPECT_EQ (read[0], written[0]);
        EXPECT_EQ (read[1], written[1]);
    }

    // Here showGuides is missing, so that flag keeps the value the caller set beforehand, while
    // the present 0 turns the background off.
    juce::XmlElement onlyBackground ("Widget");
    onlyBackground.setAttribute ("showBg", 0);
    bool flags[2] { true, true };
    readBackgroundAndGuides (onlyBackground, flags);
    EXPECT_FALSE (flags[0]);
    EXPECT_TRUE (flags[1]);
}

//==============================================================================
TEST (SettingsStackGalleryTest, APageWithEveryRowKindAndAChildRow)
{
    // Paints the same page once in each mode for the gallery. The picture is for looking at; apart
    // from the visible child row the test compares nothing.
    for (int mode : { 0, 1 })
    {
        applyThemeSolid (mode, juce::Colour (0xFFFF5B5Bu));

        TonefoldLookAndFeel laf;
        juce::Component backdrop;
        backdrop.setLookAndFeel (&laf);
        backdrop.setSize (300, 400);

        auto page = SettingsStack::create();
        page->setTopLeftPosition (12, 12);
        // The backdrop's 300 less a margin of 12 on each side.
        page->setSize (276, 0);
        page->addSection ("Display");
        page->addChoice ("Layout", { "Compact", "Wide", "Stacked" }, 1, [] (int) {});
        const auto glow = page->addToggle ("Glow", true, [] (bool) {});
        const auto amount = page->addSlider ("Amount", 0.0, 2.0, 0.01, 0.8, {}, {}, formatPercent);
        page->setRowParent (amount, glow);
        page->addSlider ("Opacity", 0.0, 1.0, 0.0, 0.3, {}, {}, {});
        page->addSection ("Analysis");
        bool flags[2] = { true, false };
        // Neither a widget to repaint nor a change callback is given; adding the two switches has
        // to work without them.
        page->addBackgroundAndGuides (flags, nullptr, {}, true);
        const auto disabled = page->addToggle ("Hold peaks", false, [] (bool) {});
        page->setRowEnabled (disabled, false);
        backdrop.addAndMakeVisible (*page);
        // The rows add up to 340: two headers of 30 and seven rows of 40. With 12 above and below,
        // the backdrop becomes 364 high.
        backdrop.setSize (300, page->getBottom() + 12);

        // The page fills nothing: the inspector's panel colour sits behind it.
        struct Panel final : public juce::Component
        {
            void paint (juce::Graphics& g) override   { g.fillAll (ThemePalette::panelBackground); }
        } panel;
        panel.setBounds (backdrop.getLocalBounds());
        backdrop.addAndMakeVisible (panel);
        // The panel was added after the page and would cover it, so it has to move to the back
        // before the snapshot.
        panel.toBack();

        EXPECT_TRUE (page->isRowShown (amount));
        tonefold::test::saveGallerySnapshot (backdrop, mode == 0 ? "settings-page-dark.png" : "settings-page-light.png");
        backdrop.removeAllChildren();
        // The backdrop must let go of the look-and-feel before both are destroyed at the end of
        // this pass.
        backdrop.setLookAndFeel (nullptr);
    }

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}
