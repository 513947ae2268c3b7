/*
 * Checks the frame around the options pages: footer geometry, search box, viewport, update button,
 * callbacks, log button and painted colours. Tables of cases pin down layoutFooter and
 * logRevealTarget, and a real panel from PanelSetUp is then held against the footer they describe,
 * fixed bounds or single pixels. Clicks travel through the message queue, so the tests send them
 * through clickButton, which lets them arrive before anything is checked. PanelSetUp applies a
 * theme and puts the dark one back when it goes out of scope.
 */
#include "OptionsPanelHarness.h"

#include "log/CrashLog.h"
#include "options/OptionsFrame.h"

#include "support/RecordingDesktopFiles.h"
#include "support/TempFolder.h"

using namespace tonefold::test;

namespace
{
    /** Equal within the rounding of the renderer's blending. */
    bool sameColour (juce::Colour a, juce::Colour b)
    {
        const auto close = [] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) <= 1; };
        return close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen())
            && close (a.getBlue(), b.getBlue()) && close (a.getAlpha(), b.getAlpha());
    }

    // triggerClick only posts a message, so the queue has to run before a test can see the effect.
    // A button that is disabled when the message arrives ignores it.
    void clickButton (juce::Button& button)
    {
        button.triggerClick();
        deliverMessages();
    }
}

TEST (OptionsFrameTest, FooterAtTheInitialWindowSize)
{
    const auto footer = layoutFooter (820, 640, true);
    // The footer is the bottom 58 px, so its centre line lies at 640 - 58 + 29 = 611, and a 34 px
    // button starts 17 px above that, at 594.
    const auto rowY = 640 - 58 + 29 - 17;

    EXPECT_EQ (footer.done, juce::Rectangle<int> (712, rowY, 92, 34));
    EXPECT_EQ (footer.cancel, juce::Rectangle<int> (614, rowY, 88, 34));
    EXPECT_EQ (footer.checkForUpdates, juce::Rectangle<int> (148, rowY, 168, 34));
    EXPECT_EQ (footer.revealLog, juce::Rectangle<int> (324, rowY, 108, 34));
    EXPECT_TRUE (footer.reportBugShown);
    EXPECT_EQ (footer.reportBug, juce::Rectangle<int> (440, rowY, 128, 34));

    // A short panel: the footer is the whole height and the row centres in it.
    const auto tiny = layoutFooter (820, 40, false);
    EXPECT_EQ (tiny.done.getY(), 40 / 2 - 17);
}

TEST (OptionsFrameTest, FooterBreakPoints)
{
    // At 784 the middle buttons end at 148 + 168 + 8 + 108 = 432 and Cancel starts at 784 - 206 =
    // 578. The 146 px between them are just the 128 + 18 needed. Without the update button and its
    // gap the limit falls by 176, to 608.
    const struct
    {
        int width;
        bool update;
        bool reportShown;
        // At 600 Cancel starts at 394. Less 10 px of air, the start at 148 and the 8 px gap, 228
        // px remain for two buttons that want 276. The update button gets 168 * 228 / 276 = 138
        // and the log button the other 90, so rounding loses no pixel. At 360 the space is
        // negative (154 - 10 - 148 = -4) and the width stops at 0.
        int updateWidth, revealWidth;
    } cases[] {
        // "Report a bug..." needs 128 px beyond the middle buttons and 18 px of air.
        { 784, true, true, 168, 108 },
        { 783, true, false, 168, 108 },
        { 608, false, true, 0, 108 },
        { 607, false, false, 0, 108 },
        // The middle buttons keep their widths down to 648 (472 without the update button)...
        { 648, true, false, 168, 108 },
        { 472, false, false, 0, 108 },
        // ...and below share what is left in proportion, the gap kept.
        { 647, true, false, 167, 108 },
        { 600, true, false, 168 * 228 / 276, 228 - 168 * 228 / 276 },
        { 471, false, false, 0, 107 },
        { 360, false, false, 0, 0 },
        { 300, true, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + (c.update ? " with update" : " without"));
        const auto footer = layoutFooter (c.width, 640, c.update);

        EXPECT_EQ (footer.reportBugShown, c.reportShown);
        EXPECT_EQ (footer.checkForUpdates.getWidth(), c.updateWidth);
        EXPECT_EQ (footer.revealLog.getWidth(), c.revealWidth);
        // A hidden update button takes its gap with it. A shown one keeps the gap even at width 0,
        // so the log button starts at 156 in the 300 px case.
        EXPECT_EQ (footer.revealLog.getX(), c.update ? 148 + c.updateWidth + 8 : 148);
        EXPECT_EQ (footer.cancel.getX(), c.width - 206);

        if (c.reportShown)
        {
            EXPECT_EQ (footer.reportBug.getX(), footer.revealLog.getRight() + 8);
        }
        else
        {
            EXPECT_TRUE (footer.reportBug.isEmpty());
        }
    }
}

TEST (OptionsFrameTest, PanelPlacesItsFrame)
{
    PanelSetUp<> setUp (820, 640);
    auto& panel = setUp.panel;
    panel.setUpdateState (true, false);

    const auto footer = layoutFooter (820, 640, true);
    EXPECT_EQ (panel.checkForUpdatesButton.getBounds(), footer.checkForUpdates);
    EXPECT_EQ (panel.revealLogButton.getBounds(), footer.revealLog);
    EXPECT_TRUE (panel.footerReportBugButton.isVisible());
    EXPECT_EQ (panel.footerReportBugButton.getBounds(), footer.reportBug);
    EXPECT_EQ (panel.doneButton.getBounds(), footer.done);

    EXPECT_EQ (panel.searchBox.getBounds(), juce::Rectangle<int> (10, 12, 188, 30));
    EXPECT_EQ (panel.searchBoxBounds(), juce::Rectangle<int> (10, 12, 188, 30));
    EXPECT_EQ (panel.sidebarArea(), juce::Rectangle<int> (0, 0, 208, 582));
    EXPECT_EQ (panel.viewport.getBounds(), juce::Rectangle<int> (208, 0, 612, 582));
    EXPECT_EQ (panel.frameBounds(), juce::Rectangle<int> (0, 0, 820, 640));

    // Only the frame's own parts are children of the panel.
    EXPECT_EQ (panel.getNumChildComponents(), 7);
    // Page controls belong to content, inside the viewport, so they do not add to the panel's
    // count of direct children.
    EXPECT_EQ (panel.viewport.getViewedComponent(), &panel.content);

    // At the window's minimum width the footer's bug button gives way.
    panel.setSize (660, 640);
    // 660 is less than the 784 px the bug button needs beside the update button, but more than
    // 648, so the middle buttons keep their widths.
    EXPECT_FALSE (panel.footerReportBugButton.isVisible());
    EXPECT_EQ (panel.revealLogButton.getBounds(), layoutFooter (660, 640, true).revealLog);

    // Without the update button 608 px are enough. The bug button returns without a resize, so a
    // new update state has to lay the footer out again.
    panel.setUpdateState (false, false);
    EXPECT_TRUE (panel.footerReportBugButton.isVisible());
    EXPECT_EQ (panel.revealLogButton.getX(), 148);
}

TEST (OptionsFrameTest, RefreshAndThemeChangesKeepTheViewSelectPageGoesToTheTop)
{
    // Six rows of 200 px make the page at least 1200 px tall, so 420 is well short of the end in a
    // 582 px view and no clamping can hide a move.
    PanelSetUp<TallPagePanel> setUp;
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::detection);
    panel.viewport.setViewPosition (0, 420);
    ASSERT_EQ (panel.viewport.getViewPositionY(), 420);

    panel.refresh();
    EXPECT_EQ (panel.viewport.getViewPositionY(), 420);

    // The palette values read below are the new theme's, so the checks pass only if the search box
    // takes its colours again on the look-and-feel change.
    applyTheme (1, AccentPaint());
    panel.sendLookAndFeelChange();
    EXPECT_EQ (panel.viewport.getViewPositionY(), 420);
    EXPECT_EQ (panel.searchBox.findColour (juce::TextEditor::backgroundColourId), ThemePalette::fieldBackground);
    EXPECT_EQ (panel.searchBox.findColour (juce::TextEditor::outlineColourId), ThemePalette::fieldOutline);
    EXPECT_EQ (panel.searchBox.getTextToShowWhenEmpty(), "Search settings");

    // A resize lays the page out again without moving the view.
    panel.setSize (900, 700);
    EXPECT_EQ (panel.viewport.getViewPositionY(), 420);

    // A shorter page clamps the view to its end.
    panel.cardCount = 2;
    panel.refresh();
    EXPECT_EQ (panel.viewport.getViewPositionY(), panel.content.getHeight() - panel.viewport.getHeight());

    panel.cardCount = 6;
    panel.refresh();
    panel.viewport.setViewPosition (0, 420);
    // Detection is already the current page: selecting it again still goes to the top, where a
    // refresh would not.
    panel.selectPage (OptionsPageId::detection);
    EXPECT_EQ (panel.viewport.getViewPositionY(), 0);

    panel.selectPage (99);
    EXPECT_EQ (panel.currentPage, OptionsPageId::detection);
}

TEST (OptionsFrameTest, UpdateButtonStates)
{
    PanelSetUp<> setUp;
    auto& panel = setUp.panel;
    auto& button = panel.checkForUpdatesButton;
    int checks = 0;
    panel.onCheckForUpdates = [&] { ++checks; };

    // No updater: hidden.
    EXPECT_FALSE (button.isVisible());

    const auto expectState = [&] (bool enabled, int style, const char* caption)
    {
        EXPECT_TRUE (button.isVisible());
        EXPECT_EQ (button.isEnabled(), enabled);
        EXPECT_EQ (button.getStyle(), style);
        EXPECT_EQ (button.getButtonText(), caption);
    };

    panel.setUpdateState (true, false);
    expectState (true, IconTextButton::outlined, "Check for updates");

    clickButton (button);
    EXPECT_EQ (checks, 1);
    expectState (false, IconTextButton::outlined, "Checking...");

    // Disabled while checking: a second click does nothing.
    clickButton (button);
    EXPECT_EQ (checks, 1);

    // Ends the checking state. The button returns to what the last setUpdateState call gave it: no
    // update found here, an update found further down.
    panel.refreshUpdateButton();
    expectState (true, IconTextButton::outlined, "Check for updates");

    panel.setUpdateState (true, true);
    expectState (true, IconTextButton::accentFill, "Update available");

    clickButton (button);
    expectState (false, IconTextButton::accentFill, "Checking...");
    panel.refreshUpdateButton();
    expectState (true, IconTextButton::accentFill, "Update available");
    EXPECT_EQ (checks, 2);

    panel.setUpdateState (false, false);
    EXPECT_FALSE (button.isVisible());

    // Without a handler the click still shows the check in progress.
    panel.onCheckForUpdates = nullptr;
    panel.setUpdateState (true, false);
    clickButton (button);
    expectState (false, IconTextButton::outlined, "Checking...");
}

TEST (OptionsFrameTest, FooterButtonsFireTheirCallbacks)
{
    PanelSetUp<> setUp;
    auto& panel = setUp.panel;
    int closes = 0, reports = 0;

    // Empty callbacks are skipped.
    clickButton (panel.doneButton);
    clickButton (panel.footerReportBugButton);

    panel.onClose = [&] { ++closes; };
    panel.onReportBug = [&] { ++reports; };

    clickButton (panel.doneButton);
    clickButton (panel.cancelButton);
    clickButton (panel.footerReportBugButton);

    // Done and Cancel share onClose, which makes two. The clicks made before the callbacks were
    // set are not made up for later.
    EXPECT_EQ (closes, 2);
    EXPECT_EQ (reports, 1);
    EXPECT_EQ (panel.doneButton.getStyle(), IconTextButton::accentFill);
    EXPECT_EQ (panel.cancelButton.getStyle(), IconTextButton::outlined);
    EXPECT_EQ (panel.revealLogButton.getStyle(), IconTextButton::outlined);
}

TEST (OptionsFrameTest, RevealLogTargets)
{
    TempFolder folder;
    const auto logFile = folder / "Tonefold.log";
    logFile.replaceWithText ("line\n");
    const auto missingFolder = folder / "gone";

    // A log path that is set wins over the default folder: the file itself if it exists as a file,
    // otherwise its parent, even if that is missing too. The default folder counts only for an
    // empty path and only if it exists; failing that, the result is an empty file.
    const struct
    {
        const char* name;
        juce::File log, defaultFolder, expected;
    } cases[] {
        { "existing file", logFile, missingFolder, logFile },
        { "missing file in its folder", folder / "Other.log", missingFolder, folder.get() },
        { "missing file in a missing folder", missingFolder.getChildFile ("Tonefold.log"), folder.get(), missingFolder },
        { "a folder in place of the file", folder.get(), missingFolder, folder.get().getParentDirectory() },
        { "no log, default folder exists", {}, folder.get(), folder.get() },
        { "no log, no default folder", {}, missingFolder, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (logRevealTarget (c.log, c.defaultFolder), c.expected);
    }
}

TEST (OptionsFrameTest, RevealLogHandsTheLogToTheDesktop)
{
    TempFolder folder;
    // The panel is not told where the log is, so CrashLog has to be set up in the temporary folder
    // before the click.
    CrashLog::initialise (folder.get());
    const auto logFile = CrashLog::logFile();
    ASSERT_TRUE (logFile.existsAsFile());

    // The recorder is not passed to the panel either, yet receives its requests, so it has to
    // exist before the first click.
    RecordingDesktopFiles desktop;
    PanelSetUp<> setUp;

    clickButton (setUp.panel.revealLogButton);
    ASSERT_EQ (desktop.calls.size(), 1u);
    EXPECT_EQ (desktop.calls[0].first, DesktopFileAction::reveal);
    EXPECT_EQ (desktop.calls[0].second, logFile);

    logFile.deleteFile();
    clickButton (setUp.panel.revealLogButton);
    ASSERT_EQ (desktop.calls.size(), 2u);
    EXPECT_EQ (desktop.calls[1].second, folder.get());
}

TEST (OptionsFrameTest, PaintsTheFrameInThePaletteColours)
{
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        // Built anew for each mode, so that the look and feel is made after the theme and takes
        // its colours.
        PanelSetUp<> setUp (820, 640, mode);
        auto& panel = setUp.panel;
        panel.selectPage (OptionsPageId::meterGradient);

        const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);

        EXPECT_EQ (image.getPixelAt (4, 300), ThemePalette::wellBackground);        // sidebar well
        // The last column of the 208 px sidebar is the divider blended over the well, hence the
        // tolerance for rounding.
        EXPECT_TRUE (sameColour (image.getPixelAt (207, 300), ThemePalette::wellBackground.overlaidWith (ThemePalette::divider)));
        // page area, above the page title (the page's own tiles fill the middle)
        EXPECT_EQ (image.getPixelAt (600, panel.viewport.getY() + 10), ThemePalette::canvasBackground);
        // The buttons end at 594 + 34 = 628, so y = 634 is bare footer.
        EXPECT_EQ (image.getPixelAt (600, 634), ThemePalette::wellBackground);      // footer, below the buttons

        // The current page's row is filled and marked with the accent dot.
        const auto rows = panel.filterPages();
        // Headings carry a page id as well, that of the first page below them, so the id alone
        // could find a heading instead of a row.
        const auto current = std::find_if (rows.begin(), rows.end(),
                                           [] (const SidebarRow& r) { return ! r.isHeading && r.pageId == OptionsPageId::meterGradient; });
        ASSERT_NE (current, rows.end());
        const auto dot = image.getPixelAt (current->bounds.getX() + 13, current->bounds.getCentreY());
        EXPECT_EQ (dot.getARGB(), ThemePalette::accent.getARGB());
    }
}
