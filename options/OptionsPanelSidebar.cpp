/*
 * Draws the page list beside the options, filters it by the search text and handles its clicks and
 * scrolling. The rows are not stored: painting, clicking and the return key each rebuild them from
 * the same search text, scroll offset and area, so what is hit matches what is drawn. Changing the
 * search or the scroll offset therefore takes no more than a new value and a repaint.
 */
#include "options/OptionsPanel.h"

#include "options/OptionsFrame.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
// Rows scroll under the search field: they are drawn (and clickable) from this y down.
constexpr int rowsClipTop = 46;

// Pixels the sidebar moves per unit of wheel delta.
constexpr float wheelStep = 60.0f;

// Starts at the panel's left edge, not the sidebar's. A sidebar ending at y 600 gives a clip 554
// high, and one ending above the clip's top gives an empty clip, not a negative height.
juce::Rectangle<int> rowsClip (juce::Rectangle<int> sidebar)
{
    return { 0, rowsClipTop, sidebar.getRight(), juce::jmax (0, sidebar.getBottom() - rowsClipTop) };
}
} // namespace

// Not const, because building the rows also brings sidebarScroll back into range.
std::vector<SidebarRow> OptionsPanel::filterPages()
{
    return sidebarRowsFor (searchText, sidebarScroll, sidebarArea());
}

juce::Rectangle<int> OptionsPanel::sidebarArea() const
{
    return optionsSidebarArea (getWidth(), getHeight());
}

juce::Rectangle<int> OptionsPanel::searchBoxBounds() const
{
    const auto sidebar = sidebarArea();
    return { sidebar.getX() + 10, sidebar.getY() + 12, 188, 30 };
}

void OptionsPanel::searchTextChanged()
{
    searchText = normaliseSearchText (searchBox.getText());
    // The old offset belonged to the previous set of rows, so the new results start from the top.
    sidebarScroll = 0;
    repaint (sidebarArea());
}

void OptionsPanel::searchReturnPressed()
{
    const auto rows = filterPages();
    const auto pageRows = std::count_if (rows.begin(), rows.end(), [] (const SidebarRow& row) { return ! row.isHeading; });

    // Return opens a page only when the search leaves exactly one. Headings are not counted, so a
    // heading with one page under it qualifies.
    if (pageRows != 1)
        return;

    for (const auto& row : rows)
        if (! row.isHeading)
            selectPage (row.pageId);
}

void OptionsPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).getPosition();

    // Tested before the rows, because a row scrolled up under the search field still has bounds
    // there and would otherwise take the click.
    if (! rowsClip (sidebarArea()).contains (position))
        return;

    for (const auto& row : filterPages())
    {
        if (! row.bounds.contains (position))
            continue;

        if (! row.isHeading && row.pageId != currentPage)
            selectPage (row.pageId);

        // The first row under the pointer ends the search, even if it is a heading or the current
        // page and nothing is selected.
        return;
    }
}

void OptionsPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto sidebar = sidebarArea();

    // Outside the sidebar the event goes to the base class, which hands it on to the parent
    // component.
    if (! sidebar.contains (e.getEventRelativeTo (this).getPosition()))
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // The offset is clamped when the rows are next built (at the next paint or click).
    sidebarScroll += juce::roundToInt (wheel.deltaY * wheelStep);
    repaint (sidebar);
}

void OptionsPanel::paintSidebar (juce::Graphics& g)
{
    const auto rows = filterPages();

    if (rows.empty())
    {
        g.setColour (ThemePalette::scrollbarThumb);
        g.setFont (uiFont (12.0f, 400));
        g.drawText ("Nothing matches that.", juce::Rectangle<int> (12, 56, 184, 18), juce::Justification::centredLeft, true);
        return;
    }

    // Restores the full clip region when the function returns, so the clip for the rows does not
    // affect later drawing.
    juce::Graphics::ScopedSaveState clipState (g);
    g.reduceClipRegion (rowsClip (sidebarArea()));

    auto headingFont = uiMonoFont (10.0f, 500);
    headingFont.setExtraKerningFactor (0.16f);

    for (const auto& row : rows)
    {
        if (row.isHeading)
        {
            g.setColour (ThemePalette::textMuted);
            g.setFont (headingFont);
            g.drawText (row.text.toUpperCase(), row.bounds, juce::Justification::centredLeft, false);
            continue;
        }

        const auto isCurrent = row.pageId == currentPage;

        if (isCurrent)
        {
            g.setColour (ThemePalette::selectedRowFill);
            g.fillRoundedRectangle (row.bounds.toFloat(), 7.0f);
            g.setColour (ThemePalette::accent);
            // The dot covers 11 to 16 px from the row's left edge, inside the 24 px by which the
            // text is indented.
            g.fillEllipse ((float) row.bounds.getX() + 11.0f, (float) row.bounds.getCentreY() - 2.5f, 5.0f, 5.0f);
        }

        g.setColour (isCurrent ? ThemePalette::textPrimary : ThemePalette::textSecondary);
        g.setFont (uiFont (13.0f, isCurrent ? 500 : 400));
        g.drawText (row.text, row.bounds.withTrimmedLeft (juce::jmin (24, row.bounds.getWidth())),
                    juce::Justification::centredLeft, true);
    }
}
