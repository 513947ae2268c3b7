/*
 * Sizes and paints the outer frame of the options panel: sidebar, search field, scrolling page
 * area and footer. Page changes go through resized(), which places the fixed parts, then the
 * viewport, and lastly has layoutPage build the page for the width that is left. paint() repeats
 * the same sidebar and footer arithmetic, so the two must change together.
 */
#include "options/OptionsPanel.h"

#include "log/CrashLog.h"
#include "options/OptionsFrame.h"
#include "platform/DesktopFiles.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
// The page area is this much narrower than the viewport, leaving room for the scroll bar.
constexpr int contentWidthReserve = 12;
} // namespace

void OptionsPanel::selectPage (int pageId)
{
    // An id outside 0 to numOptionsPages - 1 is ignored, and the current page stays.
    if (pageId < 0 || pageId >= numOptionsPages)
        return;

    currentPage = pageId;
    viewport.setViewPosition (0, 0);
    resized();
    repaint();
}

// Lays the page out again after a state change. The scroll offset is read first and put back last,
// because a page that is shorter for a moment can pull the viewport up.
void OptionsPanel::refresh()
{
    const auto viewY = viewport.getViewPositionY();
    layoutPage (content.getWidth());
    resized();
    viewport.setViewPosition (0, viewY);
    repaint();
}

juce::Rectangle<int> OptionsPanel::frameBounds() const
{
    return getLocalBounds();
}

void OptionsPanel::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto sidebar = sidebarArea();
    const auto bodyHeight = height - optionsFooterHeight (height);

    searchBox.setBounds (searchBoxBounds());

    const auto footer = layoutFooter (width, height, updaterPresent);
    checkForUpdatesButton.setBounds (footer.checkForUpdates);
    revealLogButton.setBounds (footer.revealLog);
    footerReportBugButton.setBounds (footer.reportBug);
    footerReportBugButton.setVisible (footer.reportBugShown);
    cancelButton.setBounds (footer.cancel);
    doneButton.setBounds (footer.done);

    // The viewport gets its bounds before layoutPage runs, since that reads the viewport's height
    // as the content's minimum. With a panel 900 wide and a sidebar of 200, the viewport is 700
    // wide and the page is laid out for 688.
    viewport.setBounds (sidebar.getWidth(), 0, width - sidebar.getWidth(), bodyHeight);
    layoutPage (width - sidebar.getWidth() - contentWidthReserve);
}

void OptionsPanel::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto footerHeight = optionsFooterHeight (height);
    const auto bodyHeight = height - footerHeight;
    const auto sidebarWidth = sidebarArea().getWidth();

    g.fillAll (ThemePalette::canvasBackground);

    g.setColour (ThemePalette::wellBackground);
    g.fillRect (0, 0, sidebarWidth, bodyHeight);
    g.setColour (ThemePalette::divider);
    g.fillRect (sidebarWidth - 1, 0, 1, bodyHeight);

    paintSidebar (g);

    g.setColour (ThemePalette::wellBackground);
    g.fillRect (0, bodyHeight, width, footerHeight);
    g.setColour (ThemePalette::divider);
    g.fillRect (0, bodyHeight, width, 1);

    g.setColour (ThemePalette::scrollbarThumb);
    g.setFont (uiMonoFont (11.0f, 400));
    g.drawText ("Tonefold v0.1.7", juce::Rectangle<int> (16, bodyHeight, 120, footerHeight),
                juce::Justification::centredLeft, true);
}

void OptionsPanel::paintOverChildren (juce::Graphics& g)
{
    // The magnifier sits in the search field's left indent, over the field's own background.
    constexpr float centreX = 23.0f, centreY = 26.0f, radius = 4.0f;
    // On a 45 degree line the ring's edge lies 4 / sqrt (2) = 2.8284 from the centre on each axis;
    // the handle runs 3.2 further on both.
    constexpr float handleStart = 2.8284f, handleEnd = 6.0284f;

    g.setColour (ThemePalette::iconMuted);
    g.drawEllipse (centreX - radius, centreY - radius, 2.0f * radius, 2.0f * radius, 1.3f);
    g.drawLine (centreX + handleStart, centreY + handleStart, centreX + handleEnd, centreY + handleEnd, 1.3f);
}

void OptionsPanel::lookAndFeelChanged()
{
    applyThemeColours();
    refresh();
}

void OptionsPanel::setUpdateState (bool isUpdaterPresent, bool isUpdateAvailable)
{
    updaterPresent = isUpdaterPresent;
    updateAvailable = isUpdateAvailable;

    checkForUpdatesButton.setVisible (updaterPresent);
    checkForUpdatesButton.setEnabled (true);
    checkForUpdatesButton.setStyle (updateAvailable ? IconTextButton::accentFill : IconTextButton::outlined);
    checkForUpdatesButton.setButtonText (updateAvailable ? "Update available" : "Check for updates");

    // The footer layout depends on updaterPresent, so the new flag has to be stored before this
    // call.
    resized();
    repaint();
}

void OptionsPanel::refreshUpdateButton()
{
    checkForUpdatesButton.setEnabled (true);
    checkForUpdatesButton.setButtonText (updateAvailable ? "Update available" : "Check for updates");
}

void OptionsPanel::checkForUpdatesClicked()
{
    // The button is locked before the callback runs, so a handler that answers at once through
    // setUpdateState or refreshUpdateButton is not overwritten by "Checking...".
    checkForUpdatesButton.setEnabled (false);
    checkForUpdatesButton.setButtonText ("Checking...");

    if (onCheckForUpdates != nullptr)
        onCheckForUpdates();
}

void OptionsPanel::revealLogClicked()
{
    const auto target = logRevealTarget (CrashLog::logFile(), CrashLog::defaultLogFolder());

    if (target != juce::File())
        handFileToDesktop (DesktopFileAction::reveal, target);
}
