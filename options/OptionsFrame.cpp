/*
 * Places the fixed frame of the options panel, the sidebar and the footer buttons, and picks what
 * the log button reveals. Sidebar and footer both derive from the same footer height, so they meet
 * without overlapping. The footer is laid out from the right edge inwards, and the middle buttons
 * then share what is left.
 */
#include "options/OptionsFrame.h"

namespace
{
constexpr int maxFooterHeight = 58;
constexpr int sidebarWidth = 208;

constexpr int footerRowHeight = 34;
constexpr int doneWidth = 92;
constexpr int cancelWidth = 88;
constexpr int middleButtonsLeft = 148;
constexpr int updateWidth = 168;
constexpr int revealWidth = 108;
constexpr int middleGap = 8;
constexpr int reportBugWidth = 128;
} // namespace

int optionsFooterHeight (int panelHeight)
{
    // A panel lower than 58 px is all footer, which leaves the sidebar a height of 0 rather than a
    // negative one.
    return juce::jmin (panelHeight, maxFooterHeight);
}

juce::Rectangle<int> optionsSidebarArea (int panelWidth, int panelHeight)
{
    return { 0, 0, juce::jmin (panelWidth, sidebarWidth), panelHeight - optionsFooterHeight (panelHeight) };
}

FooterLayout layoutFooter (int panelWidth, int panelHeight, bool updateButtonShown)
{
    FooterLayout footer;
    const auto footerHeight = optionsFooterHeight (panelHeight);
    const auto rowY = panelHeight - footerHeight + footerHeight / 2 - footerRowHeight / 2;

    footer.done = { panelWidth - 16 - doneWidth, rowY, doneWidth, footerRowHeight };
    footer.cancel = { footer.done.getX() - 10 - cancelWidth, rowY, cancelWidth, footerRowHeight };

    // The room runs from x = 148 to 10 px left of "Cancel".
    const auto room = juce::jmax (0, footer.cancel.getX() - 10 - middleButtonsLeft);
    const auto gap = updateButtonShown ? middleGap : 0;
    const auto wanted = updateButtonShown ? updateWidth + gap + revealWidth : revealWidth;

    auto updateButtonWidth = updateButtonShown ? updateWidth : 0;
    auto revealButtonWidth = revealWidth;

    if (room < wanted)
    {
        // The gap keeps its 8 px and only the widths shrink, in the ratio 168 to 108. At a panel
        // width of 600 the room is 236, so 228 is shared: 138 for the update button and the
        // remaining 90 for the log button, which also takes the rounding loss.
        const auto shared = juce::jmax (0, room - gap);
        updateButtonWidth = updateButtonShown ? updateWidth * shared / (updateWidth + revealWidth) : 0;
        revealButtonWidth = shared - updateButtonWidth;
    }

    auto x = middleButtonsLeft;

    if (updateButtonShown)
    {
        footer.checkForUpdates = { x, rowY, updateButtonWidth, footerRowHeight };
        x += updateButtonWidth + gap;
    }

    footer.revealLog = { x, rowY, revealButtonWidth, footerRowHeight };

    // The 18 px are the 8 px gap before the button and 10 px before "Cancel". With the update
    // button shown, this needs a panel at least 784 px wide.
    footer.reportBugShown = footer.cancel.getX() - footer.revealLog.getRight() - 18 >= reportBugWidth;

    if (footer.reportBugShown)
        footer.reportBug = { footer.revealLog.getRight() + middleGap, rowY, reportBugWidth, footerRowHeight };

    return footer;
}

juce::File logRevealTarget (const juce::File& logFile, const juce::File& defaultLogFolder)
{
    // A File without a path stands for having no log.
    if (logFile.getFullPathName().isNotEmpty())
        return logFile.existsAsFile() ? logFile : logFile.getParentDirectory();

    return defaultLogFolder.isDirectory() ? defaultLogFolder : juce::File();
}
