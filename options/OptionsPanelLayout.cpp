/*
 * Lays out the selected page and gathers what belongs to it. layoutPage empties the lists of the
 * previous layout and hands a CardBuilder to the current page's method, which takes rows from it
 * and fills the lists again through the helpers below. Controls are recorded in laidOutComponents,
 * while texts go into textItems as plain data with their bounds. Afterwards the record decides
 * which children are visible, and the height used sets the size of the scrolled content.
 */
#include "options/OptionsPanel.h"

#include <algorithm>

namespace
{
// Space under the last element of a page.
constexpr int pageBottomMargin = 24;
} // namespace

void OptionsPanel::layoutPage (int contentWidth)
{
    // The helpers only append, so without clearing, each new layout would add to the previous one
    // and keep controls of other pages visible.
    cards.clear();
    textItems.clear();
    toggleRows.clear();
    laidOutComponents.clear();

    const auto pageArea = optionsPageArea (contentWidth);
    CardBuilder builder (pageArea, cards);

    pageTitleText = pageTitle (currentPage);
    pageSubtitleText = pageSubtitle (currentPage);

    layoutPageContents (builder);

    // Controls of other pages (and rows a page leaves out in its current state) stay hidden.
    for (auto* child : content.getChildren())
        child->setVisible (std::find (laidOutComponents.begin(), laidOutComponents.end(), child)
                           != laidOutComponents.end());

    // Only the size changes: the viewport keeps the scroll position where the new height allows.
    content.setSize (optionsContentWidth (contentWidth),
                     juce::jmax (builder.area.getY() + pageBottomMargin, viewport.getHeight()));
}

void OptionsPanel::layoutPageContents (CardBuilder& builder)
{
    // A page without a layout of its own shows its title and subtitle only.
    switch (currentPage)
    {
        case OptionsPageId::devices:    layoutDevicesPage (builder); break;
        case OptionsPageId::metronome:  layoutMetronomePage (builder); break;
        case OptionsPageId::audioRecording: layoutAudioRecordingPage (builder); break;
        case OptionsPageId::detection:  layoutDetectionPage (builder); break;
        case OptionsPageId::chordDefinitions: layoutChordDefinitionsPage (builder); break;
        case OptionsPageId::interface:  layoutInterfacePage (builder); break;
        case OptionsPageId::videoStreaming: layoutVideoPage (builder); break;
        case OptionsPageId::textNotes:  layoutTextNotesPage (builder); break;
        case OptionsPageId::layout:     layoutWorkspacePage (builder); break;
        case OptionsPageId::statusBar:  layoutStatusBarPage (builder); break;
        case OptionsPageId::meterGradient: layoutMeterGradientPage (builder); break;
        case OptionsPageId::support:    layoutSupportPage (builder); break;
        default: break;
    }
}

// Setting bounds alone is not enough: a child of the content that is missing from
// laidOutComponents is hidden at the end of layoutPage.
void OptionsPanel::placeComponent (juce::Component& component, juce::Rectangle<int> bounds)
{
    component.setBounds (bounds);
    laidOutComponents.push_back (&component);
}

void OptionsPanel::placeLabelAndControl (juce::Rectangle<int> row, juce::Component& label, int labelWidth,
                                         juce::Component& control, int controlWidth)
{
    const auto bounds = labelAndControlBounds (row, labelWidth, controlWidth);
    placeComponent (label, bounds.label);
    placeComponent (control, bounds.control);
}

// The text's rectangle is stored twice, once with its wording and once paired with the switch, so
// that a position in the text can be traced to its switch.
void OptionsPanel::addToggleRow (juce::Rectangle<int> row, const juce::String& rowTitle,
                                 const juce::String& description, ToggleSwitch& toggle)
{
    const auto bounds = toggleRowBounds (row);
    placeComponent (toggle, bounds.toggle);
    textItems.push_back ({ TextItem::toggleText, bounds.text, rowTitle, description });
    toggleRows.push_back ({ bounds.text, &toggle });
}

void OptionsPanel::takeToggleRow (CardBuilder& builder, const juce::String& rowTitle,
                                  const juce::String& description, ToggleSwitch& toggle)
{
    // Rows are inset 16 px on both sides of the card.
    const auto rowWidth = builder.area.getWidth() - 32;
    addToggleRow (builder.nextRow (toggleRowHeight (description, rowWidth)), rowTitle, description, toggle);
}

// The leading :: picks the free function; without it the name would find this member, which takes
// no measuring function.
int OptionsPanel::toggleRowHeight (const juce::String& description, int rowWidth) const
{
    return ::toggleRowHeight (description, rowWidth, measureWrappedTextHeight);
}

// Adds a text whose row leaves controlWidth px for a control, and returns that slot for the caller
// to fill. A width of 0 is for text that stands alone.
juce::Rectangle<int> OptionsPanel::addRowText (CardBuilder& builder, const juce::String& text, int controlWidth)
{
    const auto bounds = takeRowText (builder, text, controlWidth, measureWrappedTextHeight);
    textItems.push_back ({ TextItem::rowText, bounds.text, {}, text });
    return bounds.control;
}

void OptionsPanel::addNote (juce::Rectangle<int>& area, const juce::String& text)
{
    textItems.push_back ({ TextItem::note, takeNote (area, text, measureWrappedTextHeight), {}, text });
}

int OptionsPanel::smallTextHeight (const juce::String& text, int width) const
{
    return ::smallTextHeight (text, width, measureWrappedTextHeight);
}
