/*
 * Checks the text and notes, layout and status bar pages of the options panel: their geometry, the
 * callbacks their controls fire, the clamping in their setters and the drawing of the status bar
 * preview. A test builds a DevicesPanelSetUp, selects a page and reads the panel's bounds and
 * controls directly. Where reports matter, a StubEditor is attached after the page is selected, so
 * the log holds just what the test does next. User actions go in as mouse events or as control
 * changes with notification, and the log is then cleared to show that setters report nothing back.
 */
#include "DevicesPageHarness.h"
#include "StubEditor.h"
#include "ui/GlyphFallback.h"

#include "support/Gallery.h"
#include "support/GlyphInk.h"
#include "support/MouseEvents.h"

using namespace tonefold::test;

namespace
{
// Looks the component up by address in the panel's list, so it answers whether the component was
// laid out, whatever its own visible flag says.
bool shows (const OptionsPanel& panel, const juce::Component& c)
{
    return std::find (panel.laidOutComponents.begin(), panel.laidOutComponents.end(), &c)
           != panel.laidOutComponents.end();
}

/** The colours the status-bar page paints, found by rendering it. */
juce::Image renderContent (OptionsPanel& panel)
{
    // Draws the whole content, including what is scrolled out of view. At scale 1 a pixel of the
    // image has the same coordinates as the content, so panel bounds can be used on it directly.
    return panel.content.createComponentSnapshot (panel.content.getLocalBounds(), true, 1.0f);
}
} // namespace

TEST (TextLayoutStatusPagesTest, NoteNameCardsTakeColumnsByTheCardAreaWidth)
{
    // The page laid out over areas of exactly the widths around the thresholds.
    struct Case
    {
        int areaWidth, columns, blockHeight;
    };

    // The widths sit one pixel either side of each change: 406 to 405 and 278 to 277. Three cards
    // of 60 make one, two or three rows; the first row takes 6 + 60 = 66 and each further row adds
    // 70, giving 136 and 206.
    const Case cases[] = { { 406, 3, 66 }, { 405, 2, 136 }, { 278, 2, 136 }, { 277, 1, 206 } };

    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.areaWidth);
        std::vector<juce::Rectangle<int>> cells;
        int cardHeight = 0;

        panel.selectPage (OptionsPageId::textNotes);
        // Works back from the wanted area width to a page width. The assertion below confirms that
        // the margin is the same on both sides and does not vary with the width.
        const auto margin = optionsPageArea (1000).getX();
        panel.layoutPage (c.areaWidth + 2 * margin);
        ASSERT_EQ (optionsPageArea (c.areaWidth + 2 * margin).getWidth(), c.areaWidth);
        const auto& cardList = panel.cards;
        cells = panel.noteNameCardBounds;
        ASSERT_EQ (cardList.size(), 2u);
        cardHeight = cardList[1].bounds.getHeight();

        ASSERT_EQ (cells.size(), 3u);
        // The set drops duplicates, so its size is the number of columns: with two columns the
        // third card repeats the first one's x, and three cells leave two values.
        juce::SortedSet<int> xs;

        for (const auto& cell : cells)
        {
            xs.add (cell.getX());
            EXPECT_EQ (cell.getHeight(), 60);
        }

        EXPECT_EQ (xs.size(), c.columns);
        // Header 30, the block, bottom margin 10.
        EXPECT_EQ (cardHeight, 30 + c.blockHeight + 10);
        EXPECT_EQ (cells[0].getY() - cardList[1].bounds.getY(), 30 + 6);
    }
}

TEST (TextLayoutStatusPagesTest, CardClicksFontsAndSizesReportAndSettersClamp)
{
    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::textNotes);
    StubEditor stub (panel);

    // Two families are needed because the test picks the second one by index 1 and by item id 2.
    ASSERT_GE (panel.fontFamilies.size(), 2);
    EXPECT_EQ (panel.interfaceFontBox.getNumItems(), panel.fontFamilies.size());
    EXPECT_EQ (panel.uiSizeControl.getSelectedIndex(), 1);
    ASSERT_EQ (panel.noteNameCardBounds.size(), 3u);

    // The order ends on row 1, so the right click on card 2 further down would show up as a
    // changed row if it were taken.
    for (int i : { 2, 0, 1 })
    {
        const auto centre = panel.noteNameCardBounds[(size_t) i].getCentre();
        panel.content.mouseDown (mouseEventAt (panel.content, (float) centre.x, (float) centre.y));
        EXPECT_EQ (panel.noteNamesRow, i);
    }

    // Outside every card, or a right click on one: nothing.
    panel.content.mouseDown (mouseEventAt (panel.content, 2.0f, 2.0f));
    const auto other = panel.noteNameCardBounds[2].getCentre();
    panel.content.mouseDown (mouseEventAt (panel.content, (float) other.x, (float) other.y,
                                           juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (panel.noteNamesRow, 1);

    // Item ids are one higher than the family index, since a ComboBox uses id 0 for no selection:
    // id 2 is fontFamilies[1] and id 1 is fontFamilies[0].
    panel.interfaceFontBox.setSelectedId (2, juce::sendNotificationSync);
    panel.widgetFontBox.setSelectedId (1, juce::sendNotificationSync);
    // This id has no entry in fontFamilies. Selecting it must report nothing, which is why the
    // expected list holds a single onInterfaceFontChanged.
    panel.interfaceFontBox.addItem ("stale", 999);
    panel.interfaceFontBox.setSelectedId (999, juce::sendNotificationSync);
    panel.uiSizeControl.setSelectedIndex (2, true);

    // Comparing the full list checks the order of the reports and also that the ignored clicks and
    // the stale item added none.
    EXPECT_EQ (stub.texts(), (juce::StringArray { "onNoteNamesChanged (2)", "onNoteNamesChanged (0)",
                                                  "onNoteNamesChanged (1)",
                                                  "onInterfaceFontChanged (\"" + panel.fontFamilies[1] + "\")",
                                                  "onWidgetFontChanged (\"" + panel.fontFamilies[0] + "\")",
                                                  "onUiSizeChanged (2)" }));
    stub.clear();

    panel.setInterfaceFont (panel.fontFamilies[1]);
    EXPECT_EQ (panel.interfaceFontBox.getSelectedId(), 2);
    // The second family was selected just before, so the fall back to the first one is visible as
    // a change from id 2 to id 1.
    panel.setInterfaceFont ("No Such Family 123");
    EXPECT_EQ (panel.interfaceFontBox.getSelectedId(), 1);
    panel.setWidgetFont ("No Such Family 123");
    EXPECT_EQ (panel.widgetFontBox.getSelectedId(), 1);

    // Pairs of value passed and index expected: -4 is raised to 0 and 9 is lowered to 2, the last
    // index.
    const std::pair<int, int> sizes[] { { -4, 0 }, { 0, 0 }, { 2, 2 }, { 9, 2 } };

    for (const auto& [size, index] : sizes)
    {
        panel.setUiSize (size);
        EXPECT_EQ (panel.uiSizeControl.getSelectedIndex(), index);
    }

    const std::pair<int, int> styles[] { { -1, 0 }, { 1, 1 }, { 5, 2 } };

    for (const auto& [style, row] : styles)
    {
        panel.setNoteNames (style);
        EXPECT_EQ (panel.noteNamesRow, row);
    }

    // A setter that notified asynchronously would leave its report in the message queue, so the
    // queue is run before the log is checked.
    deliverMessages();
    EXPECT_TRUE (stub.calls.empty()) << stub.texts().joinIntoString ("\n");
}

TEST (TextLayoutStatusPagesTest, TheGutterSliderReportsAndLabelsItsValue)
{
    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::layout);
    StubEditor stub (panel);

    EXPECT_EQ (panel.gutterSlider.getMinimum(), 0.0);
    EXPECT_EQ (panel.gutterSlider.getMaximum(), 24.0);
    panel.gutterSlider.setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ (panel.gutterValueLabel.getText(), "12px");
    EXPECT_EQ (stub.texts(), juce::StringArray { "onCanvasGutterChanged (12)" });

    stub.clear();
    // The setter has to move the slider and rewrite the label while staying silent, unlike the
    // notified change above.
    panel.setCanvasGutter (6);
    EXPECT_EQ (panel.gutterSlider.getValue(), 6.0);
    EXPECT_EQ (panel.gutterValueLabel.getText(), "6px");
    EXPECT_TRUE (stub.calls.empty());

    // The slider takes what the two fixed widths leave: it starts where the 70 pixel label ends
    // and stops 10 pixels short of the 46 pixel value label.
    EXPECT_EQ (panel.gutterLabel.getWidth(), 70);
    EXPECT_EQ (panel.gutterValueLabel.getWidth(), 46);
    EXPECT_EQ (panel.gutterSlider.getRight(), panel.gutterValueLabel.getX() - 10);
    EXPECT_EQ (panel.gutterSlider.getX(), panel.gutterLabel.getRight());
    EXPECT_TRUE (shows (panel, panel.layoutHelpLabel));
}

TEST (TextLayoutStatusPagesTest, TheShowSwitchDimsTheItemsAndSettersLeaveDimmingToTheNextLayout)
{
    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    // Set before the stub is attached, with the bar shown, so the click below turns it off.
    panel.setStatusBarState (true, { true, true, true, true, true, true, true });
    panel.selectPage (OptionsPageId::statusBar);
    StubEditor stub (panel);

    for (const auto& row : panel.statusItemRowBounds)
        EXPECT_EQ (row.getHeight(), 42);

    EXPECT_EQ (panel.statusPreviewBounds.getHeight(), 36);
    EXPECT_EQ (panel.statusItemSwitches[0].getWidth(), 38);
    EXPECT_EQ (panel.statusItemLabels[0].getWidth(), 140);

    panel.showStatusBarSwitch.mouseUp (mouseEventAt (panel.showStatusBarSwitch, 10.0f, 10.0f));

    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_FALSE (panel.statusItemSwitches[i].isEnabled());
        // Component stores its alpha in eight bits, so 0.45 reads back as 115 / 255, about 0.451;
        // hence the tolerance. Full opacity survives exactly and can be compared with equality
        // further down.
        EXPECT_NEAR (panel.statusItemSwitches[i].getAlpha(), 0.45f, 0.01f);
        EXPECT_NEAR (panel.statusItemLabels[i].getAlpha(), 0.45f, 0.01f);
    }

    // The switch is disabled at this point, yet a change made in code with notification still has
    // to be reported, with the item's index first.
    panel.statusItemSwitches[3].setOn (false, true);
    EXPECT_EQ (stub.texts(), (juce::StringArray { "onStatusBarVisibleChanged (false)", "onStatusBarItemChanged (3, false)" }));
    stub.clear();

    // The setter enables the switches at once but leaves the dimming to the next layout.
    panel.setStatusBarState (true, { true, false, true, true, true, true, false });
    EXPECT_TRUE (panel.statusItemSwitches[0].isEnabled());
    EXPECT_FALSE (panel.statusItemSwitches[1].isOn());
    EXPECT_NEAR (panel.statusItemLabels[0].getAlpha(), 0.45f, 0.01f);
    // Runs the layout that brings the alpha back in line with the bar being shown.
    panel.refresh();
    EXPECT_EQ (panel.statusItemLabels[0].getAlpha(), 1.0f);
    // Item 6 was just set to off but is still fully opaque: dimming follows the show switch, not
    // the item's own state.
    EXPECT_EQ (panel.statusItemSwitches[6].getAlpha(), 1.0f);

    deliverMessages();
    EXPECT_TRUE (stub.calls.empty()) << stub.texts().joinIntoString ("\n");
}

TEST (TextLayoutStatusPagesTest, ThePreviewDrawsTheSignsTheInterfaceFontLacks)
{
    // "\xe2\x97\x8f Record \xe2\x96\xbe" and "\xe2\x96\xb6 1:03 / 3:24" lead with a dot and a triangle that
    // the interface font has no glyph for: each must come out filled, not as an empty box.
    for (size_t item : { 0u, 6u })
    {
        SCOPED_TRACE ((int) item);
        DevicesPanelSetUp setUp;
        auto& panel = setUp.panel;
        // All items start off and one is turned on, so its leading sign is the first thing drawn
        // in the strip and the one firstGlyphBounds finds.
        std::array<bool, 7> items {};
        items[item] = true;
        panel.setStatusBarState (true, items);
        panel.selectPage (OptionsPageId::statusBar);

        const auto image = renderContent (panel);
        // The inset keeps the strip's outer 8 pixels at the sides and 4 at top and bottom out of
        // the search.
        const auto glyph = firstGlyphBounds (image, panel.statusPreviewBounds.reduced (8, 4));
        EXPECT_GE (glyph.getHeight(), 5);
        EXPECT_TRUE (glyphFilledAtTheMiddle (image, glyph)) << glyph.toString();
    }
}

// Writes five pictures for each of the four pairs of mode and width, meant to be looked at. The
// assertions cover only that the last snapshot is valid and that the content renders.
TEST (TextLayoutStatusPagesTest, ThePreviewShowsTheItemsOrTheHiddenText)
{
    for (int mode : { 0, 1 })
    {
        for (int width : { 820, 660 })
        {
            // Mode and width go into the file names, so the four passes do not overwrite each
            // other's pictures.
            const auto suffix = juce::String (mode == 0 ? "dark-" : "light-") + juce::String (width);
            DevicesPanelSetUp setUp (width, 640, mode);
            auto& panel = setUp.panel;

            panel.setInterfaceFont (panel.fontFamilies[0]);
            panel.setWidgetFont (panel.fontFamilies[1]);
            panel.setNoteNames (1);
            panel.selectPage (OptionsPageId::textNotes);
            saveGallerySnapshot (panel, "options-text-notes-" + suffix + ".png", 1.0f);

            panel.setCanvasGutter (8);
            panel.selectPage (OptionsPageId::layout);
            saveGallerySnapshot (panel, "options-layout-" + suffix + ".png", 1.0f);

            panel.setStatusBarState (true, { true, true, false, true, true, false, true });
            panel.selectPage (OptionsPageId::statusBar);
            // The position is past the end on purpose: Viewport limits it to the furthest scroll,
            // which shows the bottom of the page.
            panel.viewport.setViewPosition (0, panel.content.getHeight());
            saveGallerySnapshot (panel, "options-status-bar-" + suffix + "-shown.png", 1.0f);

            panel.setStatusBarState (true, { false, false, false, false, false, false, false });
            // The setter leaves dimming to the next layout, so the page is refreshed before the
            // picture is taken.
            panel.refresh();
            saveGallerySnapshot (panel, "options-status-bar-" + suffix + "-only-live.png", 1.0f);

            panel.showStatusBarSwitch.setOn (false, true);
            panel.viewport.setViewPosition (0, panel.content.getHeight());
            const auto hidden = saveGallerySnapshot (panel, "options-status-bar-" + suffix + "-hidden.png", 1.0f);
            EXPECT_TRUE (hidden.isValid());
            EXPECT_FALSE (renderContent (panel).isNull());
        }
    }
}

// Checks the preview by its computed layout instead of its pixels, with all seven items on and so
// the most text to fit.
TEST (TextLayoutStatusPagesTest, EveryItemOfThePreviewShowsWholeAndClearOfTheLiveTagAtEveryWidth)
{
    for (const auto mode : { 0, 1 })
    {
        for (const auto width : { 820, 660 })
        {
            SCOPED_TRACE (juce::String (mode == 0 ? "dark " : "light ") + juce::String (width));
            DevicesPanelSetUp setUp (width, 640, mode);
            auto& panel = setUp.panel;
            panel.setStatusBarState (true, { true, true, true, true, true, true, true });
            panel.selectPage (OptionsPageId::statusBar);
            saveGallerySnapshot (panel.content, juce::String ("options-status-bar-preview-") + (mode == 0 ? "dark-" : "light-")
                                                    + juce::String (width) + ".png", 1.0f);

            const auto layout = panel.statusPreviewLayout (panel.statusPreviewBounds, false);
            // Lines and areas are parallel lists; the loop below indexes both with one counter, so
            // a difference in size has to stop the test here.
            ASSERT_EQ ((size_t) layout.lines.size(), layout.lineAreas.size());
            EXPECT_TRUE (panel.statusPreviewBounds.contains (layout.liveArea)) << layout.liveArea.toString();
            EXPECT_GE ((float) layout.liveArea.getWidth(), layout.liveFont.getStringWidthFloat ("LIVE"));

            for (int line = 0; line < layout.lines.size(); ++line)
            {
                const auto& area = layout.lineAreas[(size_t) line];
                SCOPED_TRACE (layout.lines[line]);
                EXPECT_TRUE (panel.statusPreviewBounds.contains (area)) << area.toString();
                EXPECT_FALSE (area.intersects (layout.liveArea)) << area.toString();
                // Measured with the fallback for glyphs the font lacks, since the signs in these
                // lines are not all in the interface font and a plain width could differ from what
                // is drawn.
                EXPECT_LE (textWidthWithGlyphFallback (layout.lines[line], layout.font), (float) area.getWidth());
            }

            // Every item, in order, once.
            EXPECT_EQ (layout.lines.joinIntoString ("    "),
                       juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f Record \xe2\x96\xbe    Grab clip    Sustain    "
                                                             "\xe2\x97\x8f MIDI in    Key \xe2\x96\xbe    Tap 120 "
                                                             "\xe2\x97\x8b\xe2\x97\x8f    \xe2\x96\xb6 1:03 / 3:24")));
        }
    }
}
