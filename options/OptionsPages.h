#pragma once

#include <JuceHeader.h>

#include <array>
#include <vector>

/** The pages of the options panel. A page's id is its row in optionsPages. */
namespace OptionsPageId
{
enum : int
{
    devices = 0,
    metronome,
    audioRecording,
    videoStreaming,
    detection,
    chordDefinitions,
    interface,
    meterGradient,
    textNotes,
    layout,
    statusBar,
    support
};
} // namespace OptionsPageId

constexpr int numOptionsPages = 12;

/** One row of the page table. The group heading is empty for a page that continues the group
    above it; only the title and the keywords are searched. */
struct OptionsPageInfo
{
    const char* groupHeading;
    int pageId;
    const char* title;
    const char* subtitle;
    const char* keywords;
};

/** The twelve pages in sidebar order (UTF-8 texts). */
extern const std::array<OptionsPageInfo, numOptionsPages> optionsPages;

/** The title or subtitle of a page; empty for an id outside the table. */
juce::String pageTitle (int pageId);
juce::String pageSubtitle (int pageId);

/** One visible row of the sidebar, in panel pixels. For a heading, pageId is the page below it. */
struct SidebarRow
{
    bool isHeading = false;
    juce::Rectangle<int> bounds;
    juce::String text;
    int pageId = 0;
};

using PageVisibility = std::array<bool, numOptionsPages>;

/** The search field's text as the search uses it: trimmed and lower-cased. */
juce::String normaliseSearchText (const juce::String& fieldText);

/** The search text split at spaces, tabs, line feeds and carriage returns, empty tokens dropped. */
juce::StringArray searchTokens (const juce::String& searchText);

/** True when every token occurs in the page's lower-cased title and keywords. Letter case is
    ignored on both sides (tokens come lower-cased); accents are not folded. No tokens: true. */
bool pageMatchesSearch (const juce::StringArray& tokens, const OptionsPageInfo& page);

/** Which pages a search text lists. */
PageVisibility matchingPages (const juce::String& searchText);

/** Lays the visible pages out as sidebar rows from startY, each group heading above the first
    shown page of its group; appends them to rows when given. Returns the height of the rows. */
int buildSidebar (int startY, const PageVisibility& visible, std::vector<SidebarRow>* rows);

/** The sidebar offset (0 or negative) kept between the rows' natural position and the point where
    the last row ends 8 px above the footer. */
int clampSidebarScroll (int scroll, int sidebarHeight, int rowsHeight);

/** The rows the sidebar shows for a search text in a sidebar area; clamps sidebarScroll in place.
    Empty when no page matches. */
std::vector<SidebarRow> sidebarRowsFor (const juce::String& searchText, int& sidebarScroll,
                                        juce::Rectangle<int> sidebarArea);
