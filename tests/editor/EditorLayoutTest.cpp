/*
 * Resizes the editor to chosen widths and checks where the layout puts its bars, buttons and
 * panels, and which of them it hides. Most expectations are written as sums of margins, cells and
 * gaps, so a changed constant shows up as a changed term. Tests that depend on the wrapper build a
 * second harness through open; the others use the fixture's own, which is a VST3 plug-in. Where a
 * test changes a mode or flag without changing the size, it calls resized itself, since JUCE skips
 * that call when the bounds stay the same.
 */
#include "editor/EditorHarness.h"

#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
class EditorLayoutTest : public ::testing::Test
{
protected:
    EditorLayoutTest()
    {
        harness.skipFactoryLayouts();
    }

    // The wrapper type is fixed when the processor is built, so another wrapper needs a whole new
    // harness. The returned editor belongs to harness2 and lives until the fixture goes.
    TonefoldEditor& open (juce::AudioProcessor::WrapperType wrapper)
    {
        harness2 = std::make_unique<EditorHarness> (wrapper);
        harness2->skipFactoryLayouts();
        return harness2->openEditor();
    }

    // Keep this order: members are destroyed in reverse, so harness2 puts the layout folder back
    // first, and then harness restores the one from before the test.
    EditorHarness harness;
    std::unique_ptr<EditorHarness> harness2;
};
} // namespace

TEST_F (EditorLayoutTest, TheCompactStepAt620)
{
    auto& e = open (juce::AudioProcessor::wrapperType_Standalone);

    // One pixel below the step, settings and full screen give way to the more button, which sits
    // 12 px from the right edge: 619 - 12 - 28 = 579.
    e.setSize (619, 500);
    EXPECT_EQ (e.wordmarkWidth(), 8);
    EXPECT_FALSE (e.settingsButton.isVisible());
    EXPECT_FALSE (e.fullScreenButton.isVisible());
    EXPECT_TRUE (e.moreButton.isVisible());
    EXPECT_TRUE (e.focusButton.isVisible());
    EXPECT_EQ (e.moreButton.getBounds(), juce::Rectangle<int> (619 - 40, 9, 28, 28));
    EXPECT_EQ (e.sourceSwitch.getBounds(), juce::Rectangle<int> (8 + 25, 9, 140, 28));

    e.setSize (620, 500);
    EXPECT_GT (e.wordmarkWidth(), 8 + 15);
    EXPECT_TRUE (e.settingsButton.isVisible());
    EXPECT_TRUE (e.fullScreenButton.isVisible());
    EXPECT_FALSE (e.moreButton.isVisible());

    // Settings, full screen and focus from the right edge, 34 px apart.
    EXPECT_EQ (e.settingsButton.getBounds(), juce::Rectangle<int> (620 - 12 - 28, 9, 28, 28));
    // A cell is a 28 px button plus a 6 px gap, which puts the three buttons at x = 580, 546 and
    // 512. The three cells reach left to 506, so the edit button ends at 499.
    EXPECT_EQ (e.fullScreenButton.getX(), 620 - 12 - 34 - 28);
    EXPECT_EQ (e.focusButton.getX(), 620 - 12 - 68 - 28);
    EXPECT_EQ (e.sourceSwitch.getX(), e.wordmarkWidth() + 25);

    // The edit button ends 7 px left of the focus button's cell.
    EXPECT_EQ (e.editButton.getRight(), 620 - 12 - 102 - 7);
    EXPECT_GE (e.editButton.getWidth(), 56);
}

TEST_F (EditorLayoutTest, ThePlugInHasNoFullScreenButtonToPlace)
{
    auto& e = open (juce::AudioProcessor::wrapperType_VST3);
    e.setSize (1200, 700);
    EXPECT_FALSE (e.fullScreenButton.isVisible());
    // Without the full screen button, focus moves up into the second cell, at 1126.
    EXPECT_EQ (e.focusButton.getX(), 1200 - 12 - 34 - 28);
}

TEST_F (EditorLayoutTest, TheNarrowStepAt1040)
{
    auto& e = harness.openEditor();

    for (const auto& [width, narrow] : { std::pair { 1039, true }, std::pair { 1040, false } })
    {
        SCOPED_TRACE (width);
        e.setSize (width, 700);

        // All five are checked although some are hidden in this source mode: their form follows
        // the width, not their visibility.
        for (auto* button : { &e.layoutButton, &e.pluginButton, &e.midiInButton, &e.audioButton, &e.midiFileButton })
            EXPECT_EQ (button->isIconOnly(), narrow) << button->getButtonText();

        EXPECT_EQ (e.layoutButton.getIcon(), narrow ? (int) IconTextButton::squareOutline : (int) IconTextButton::none);
        EXPECT_EQ (e.pluginButton.getDotColour(), narrow ? 0xff3ddc8au : 0u);
        EXPECT_EQ (e.layoutButton.getWidth() >= 110, ! narrow);
    }
}

TEST_F (EditorLayoutTest, InstrumentControlsGiveWayInOrderAsRoomShrinks)
{
    auto& e = harness.openEditor();
    ASSERT_EQ (e.sourceMode, 2);
    ASSERT_EQ (e.pluginMode, 0);

    // Going down in width, the kind switch and the slider are gone by 460. At 300 the instrument
    // button has gone too, and the overflow flag takes over.
    struct Case { int width; bool kindSwitch; bool instrument; bool slider; bool overflow; };
    const Case cases[] {
        { 1400, true, true, true, false },
        { 460, false, true, false, false },
        { 300, false, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        e.setSize (c.width, 500);
        // A resize of the plug-in marks the layout changed; the row is measured without the save button.
        e.markLayoutDirty (false);
        EXPECT_EQ (e.instrumentKindSwitch.isVisible(), c.kindSwitch);
        EXPECT_EQ (e.instrumentButton.isVisible(), c.instrument);
        EXPECT_EQ (e.volumeSlider.isVisible(), c.slider);
        EXPECT_EQ (e.sourceControlsOverflow, c.overflow);
        EXPECT_FALSE (e.pluginButton.isVisible());
    }

    e.setSize (1400, 500);
    const auto wm = e.wordmarkWidth();
    // The source switch starts at wm + 25 and is 140 wide, so it ends at wm + 165. A gap of 8
    // gives 173, and the 72 px kind switch plus another 8 gives 253 for the instrument button.
    EXPECT_EQ (e.instrumentKindSwitch.getBounds(), juce::Rectangle<int> (wm + 173, 9, 72, 28));
    EXPECT_EQ (e.instrumentButton.getX(), wm + 253);
    EXPECT_EQ (e.volumeSlider.getX(), e.instrumentButton.getRight() + 8);
    EXPECT_LE (e.volumeSlider.getWidth(), 160);
}

TEST_F (EditorLayoutTest, TheExternalKindShowsThePlugInButtonWithOpenAndScanWhenWide)
{
    // Set before the editor opens, which then starts with pluginMode 1.
    harness.processor->soundSource = 1;
    auto& e = harness.openEditor();
    ASSERT_EQ (e.pluginMode, 1);

    e.setSize (1400, 600);
    EXPECT_TRUE (e.pluginButton.isVisible());
    EXPECT_TRUE (e.openPluginButton.isVisible());
    EXPECT_TRUE (e.scanButton.isVisible());
    EXPECT_FALSE (e.instrumentButton.isVisible());
    EXPECT_EQ (e.openPluginButton.getX(), e.pluginButton.getRight() + 8);
    EXPECT_EQ (e.scanButton.getX(), e.openPluginButton.getRight() + 8);

    // Narrow: the plug-in button alone.
    e.setSize (900, 600);
    EXPECT_TRUE (e.pluginButton.isVisible());
    EXPECT_FALSE (e.openPluginButton.isVisible());
    EXPECT_FALSE (e.scanButton.isVisible());
}

TEST_F (EditorLayoutTest, EachSourceModeShowsItsOwnControl)
{
    auto& e = harness.openEditor();

    struct Case { int mode; IconTextButton* button; int wideMinimum; };
    // Mode 2 is left out because it is the instrument source, which has its own tests above.
    const Case cases[] { { 0, &e.midiInButton, 150 }, { 1, &e.audioButton, 160 }, { 3, &e.midiFileButton, 160 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        e.sourceMode = c.mode;
        e.setSize (1300, 600);
        // Lays out again for the mode written directly above, whether or not setSize changed the
        // bounds.
        e.resized();
        EXPECT_TRUE (c.button->isVisible());
        EXPECT_EQ (c.button->getX(), e.wordmarkWidth() + 173);
        EXPECT_GE (c.button->getWidth(), c.wideMinimum);
        EXPECT_FALSE (e.instrumentButton.isVisible());
        EXPECT_FALSE (e.ejectButton.isVisible());   // no file loaded
        EXPECT_FALSE (e.sourceControlsOverflow);

        e.setSize (300, 600);
        EXPECT_FALSE (c.button->isVisible());
        EXPECT_TRUE (e.sourceControlsOverflow);
    }
}

TEST_F (EditorLayoutTest, BarsShareTheHeightAndTheCanvasTakesTheRest)
{
    auto& e = harness.openEditor();
    e.setSize (1000, 700);

    EXPECT_EQ (e.topBarArea, juce::Rectangle<int> (0, 0, 1000, 46));
    EXPECT_TRUE (e.editBarArea.isEmpty());
    EXPECT_EQ (e.statusBarArea, juce::Rectangle<int> (0, 700 - 48, 1000, 48));
    EXPECT_EQ (e.statusBar.getBounds(), e.statusBarArea);
    // 700 - 46 - 48 leaves 606 px for the canvas; in edit mode the 44 px edit bar brings that down
    // to 562.
    EXPECT_EQ (e.canvas->getBounds(), juce::Rectangle<int> (0, 46, 1000, 700 - 46 - 48));
    EXPECT_EQ (e.recordOverlay.getBounds(), e.canvas->getBounds());

    // In edit mode the edit bar sits under the top bar.
    e.canvas->setEditMode (true);
    e.resized();
    EXPECT_EQ (e.editBarArea, juce::Rectangle<int> (0, 46, 1000, 44));
    EXPECT_TRUE (e.editBar.isVisible());
    EXPECT_EQ (e.canvas->getBounds(), juce::Rectangle<int> (0, 90, 1000, 700 - 90 - 48));
    // The edit bar is told the size of the whole editor, not its own 1000 by 44.
    EXPECT_EQ (e.editBar.getCurrentSize(), juce::Point<int> (1000, 700));

    // The edit bar's wide-only items from 920 px on.
    for (const auto& [width, wide] : { std::pair { 919, false }, std::pair { 920, true } })
    {
        SCOPED_TRACE (width);
        e.setSize (width, 700);
        EXPECT_EQ (e.editBar.getGridSlider().isVisible(), wide);
        EXPECT_EQ (e.editBar.getArrangeCaption().isVisible(), wide);
    }

    e.setSize (1000, 700);
    e.canvas->setEditMode (false);
    harness.processor->statusBarVisible = false;
    e.resized();
    EXPECT_FALSE (e.editBar.isVisible());
    EXPECT_TRUE (e.statusBarArea.isEmpty());
    EXPECT_FALSE (e.statusBar.isVisible());
    EXPECT_EQ (e.canvas->getBottom(), 700);

    // A tiny editor never gives a negative size.
    e.setSize (10, 30);
    // The top bar is cut from 46 to the 30 px there are, which leaves the canvas a height of 0.
    EXPECT_EQ (e.topBarArea.getHeight(), 30);
    EXPECT_EQ (e.canvas->getHeight(), 0);
}

TEST_F (EditorLayoutTest, ThePaletteInspectorAndPromptArePlacedWhileShown)
{
    auto& e = harness.openEditor();
    e.setSize (1000, 700);

    e.palette.setVisible (true);
    e.inspector.setVisible (true);
    e.promptDialog.setVisible (true);
    e.resized();

    const auto working = e.canvas->getBounds();
    EXPECT_EQ (e.palette.getBounds().getPosition(), juce::Point<int> (14, working.getY() + 14));
    EXPECT_EQ (e.palette.getWidth(), 210);
    // The palette keeps 14 px free above and below: in a 606 px canvas it may grow to 578 and is
    // shorter if its content needs less.
    EXPECT_EQ (e.palette.getHeight(), juce::jmin (working.getHeight() - 28, e.palette.getPreferredHeight()));
    // 374 is the inspector's 360 px width plus a 14 px margin.
    EXPECT_EQ (e.inspector.getBounds().getPosition(), juce::Point<int> (1000 - 374, working.getY() + 14));
    EXPECT_EQ (e.inspector.getWidth(), 360);
    EXPECT_EQ (e.promptDialog.getBounds(), e.getLocalBounds());

    // Compact: the inspector docks along the bottom.
    e.setSize (560, 700);
    const auto compactWorking = e.canvas->getBounds();
    EXPECT_EQ (e.inspector.getX(), 10);
    // 560 less a margin of 10 on both sides.
    EXPECT_EQ (e.inspector.getWidth(), 540);
    EXPECT_EQ (e.inspector.getBottom(), compactWorking.getBottom() - 10);
}

TEST_F (EditorLayoutTest, PaintDrawsTheTopBarWithItsAccentMark)
{
    auto& e = harness.openEditor();
    e.setSize (900, 500);

    juce::Image image (juce::Image::ARGB, 900, 500, true);
    juce::Graphics g (image);
    // Calling paint directly draws the editor's own background without its child components, so no
    // button can cover the sampled pixels.
    e.paint (g);

    // The accent mark at (12, 19) and the bar's bottom line.
    EXPECT_EQ (image.getPixelAt (16, 23), ThemePalette::accent);
    EXPECT_EQ (image.getPixelAt (400, 20), ThemePalette::chromeBackground);
}
