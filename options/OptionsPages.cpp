/*
 * Holds the table of option pages and turns a search text into the sidebar rows to show. The text
 * is split into tokens, each page is tested against them, and the resulting visibility flags drive
 * the row layout. That layout runs twice: once only to measure, so the scroll offset can be
 * clamped, and once to produce rows at the clamped offset. The table's order is the order on
 * screen, and its row numbers double as page ids.
 */
#include "options/OptionsPages.h"

// Keep each entry at the index its id names: titles are looked up by using the id as an index, and
// the visibility flags are stored by id. Keywords split over several literals are joined by the
// compiler, so each piece but the last ends in a space; without it two words would merge.
const std::array<OptionsPageInfo, numOptionsPages> optionsPages { {
    { "Audio & MIDI", OptionsPageId::devices, "Devices", "Audio hardware, metering sources and MIDI routing.",
      "driver output input sample rate buffer midi meter source desktop microphone loopback asio coreaudio wasapi track" },
    { "", OptionsPageId::metronome, "Metronome", "Tempo, click sound and where the click is heard.",
      "bpm beat subdivision downbeat accent click tap host sync transport" },
    { "Capture", OptionsPageId::audioRecording, "Audio recording", "Capture what you play and drop it into a DAW.",
      "take clip wav bit depth format save folder clipboard sync latency trim tracks stems grab" },
    { "", OptionsPageId::videoStreaming, "Video & streaming", "Record the window, or send it live to another app.",
      "mov mp4 fps frame rate resolution alpha transparent codec prores hevc bitrate budget size syphon spout obs "
      "resolume touchdesigner notch live output alpha straight premultiplied premultiply" },
    { "Chords", OptionsPageId::detection, "Detection", "How what you play becomes a chord name.",
      "sustain pedal hold last chord latch freeze persist staccato fade pale dim bass note root inversion slash "
      "reading analysis detect" },
    { "", OptionsPageId::chordDefinitions, "Chord definitions",
      "Labels you've defined for specific voicings. Each one applies in every key.",
      "definition dictionary custom label rename override symbol voicing shape alternate reading name spelling "
      "correct wrong" },
    { "Appearance", OptionsPageId::interface, "Interface", "Theme, accent and what sits behind your widgets.",
      "dark light mode colour color accent backdrop background picture image fit dim glow bloom transparent chroma "
      "key green screen gradient ramp stops" },
    { "", OptionsPageId::meterGradient, "Meter gradient", "The colour ramp every meter and spectrum draws with.",
      "colour color map palette ramp gradient magma viridis ice mono neon spectrum spectrogram heatmap visualizer "
      "visualiser" },
    { "", OptionsPageId::textNotes, "Text & notes", "Fonts and how notes are spelled.",
      "font typeface interface note chord names spelling solfege solfege english ui size scale plex" },
    { "Workspace", OptionsPageId::layout, "Layout", "Spacing for the widget canvas.",
      "canvas grid gutter columns rows spacing" },
    { "", OptionsPageId::statusBar, "Status bar", "The slim readout above the keyboard.",
      "items record grab sustain midi key tempo player preview" },
    { "", OptionsPageId::support, "Support", "", "updates acknowledgments credits notices" },
} };

namespace
{
// Sidebar geometry in panel pixels.
constexpr int rowX = 10;
constexpr int rowWidth = 188;
constexpr int headingGap = 8;
constexpr int headingHeight = 16;
constexpr int headingAdvance = 20;
constexpr int pageRowHeight = 32;
constexpr int pageRowAdvance = 34;

// The first row sits 54 px below the sidebar's top (under the search field); the last may end
// 8 px above the footer, which is 54 + 8 = 62 px of the sidebar's height.
constexpr int rowsTop = 54;
constexpr int rowsReserve = 62;

bool isValidPage (int pageId)
{
    // Guards the cast to size_t in the lookups below, where a negative id would become a huge
    // index.
    return pageId >= 0 && pageId < numOptionsPages;
}
} // namespace

juce::String pageTitle (int pageId)
{
    return isValidPage (pageId) ? juce::String::fromUTF8 (optionsPages[(size_t) pageId].title) : juce::String();
}

juce::String pageSubtitle (int pageId)
{
    return isValidPage (pageId) ? juce::String::fromUTF8 (optionsPages[(size_t) pageId].subtitle) : juce::String();
}

juce::String normaliseSearchText (const juce::String& fieldText)
{
    return fieldText.trim().toLowerCase();
}

juce::StringArray searchTokens (const juce::String& searchText)
{
    juce::StringArray tokens;
    // The empty last argument means no quote characters, so a quoted phrase is split like other
    // text. Neighbouring separators produce empty tokens, which the next line removes.
    tokens.addTokens (searchText, " \n\r\t", {});
    tokens.removeEmptyStrings (false);
    return tokens;
}

bool pageMatchesSearch (const juce::StringArray& tokens, const OptionsPageInfo& page)
{
    // The space between title and keywords stops a token from matching across the join. Tokens
    // match anywhere inside a word, so "metro" finds "Metronome". Only this side is lower-cased
    // here, so a token with a capital letter would never match.
    const auto haystack = (juce::String::fromUTF8 (page.title) + " " + juce::String::fromUTF8 (page.keywords)).toLowerCase();

    for (const auto& token : tokens)
        if (token.isNotEmpty() && ! haystack.contains (token))
            return false;

    return true;
}

PageVisibility matchingPages (const juce::String& searchText)
{
    // An empty search gives no tokens, and then every page matches.
    const auto tokens = searchTokens (searchText);
    PageVisibility visible {};

    for (const auto& page : optionsPages)
        visible[(size_t) page.pageId] = pageMatchesSearch (tokens, page);

    return visible;
}

int buildSidebar (int startY, const PageVisibility& visible, std::vector<SidebarRow>* rows)
{
    auto y = startY;
    juce::String pendingHeading;
    auto firstRow = true;

    for (const auto& page : optionsPages)
    {
        // The heading waits until a page of its group is shown. If the whole group is hidden, the
        // next group's heading replaces it; if only the first page is hidden, it still appears:
        // searching "bpm" puts "Audio & MIDI" above "Metronome".
        if (page.groupHeading[0] != 0)
            pendingHeading = juce::String::fromUTF8 (page.groupHeading);

        if (! visible[(size_t) page.pageId])
            continue;

        if (pendingHeading.isNotEmpty())
        {
            // The extra gap separates groups, so nothing is added above the very first row.
            if (! firstRow)
                y += headingGap;

            if (rows != nullptr)
                rows->push_back ({ true, { rowX + 2, y, rowWidth - 2, headingHeight }, pendingHeading, page.pageId });

            // The position advances whether or not rows are stored, which keeps the measuring pass
            // and the real pass in agreement.
            y += headingAdvance;
            pendingHeading.clear();
        }

        if (rows != nullptr)
            rows->push_back ({ false, { rowX, y, rowWidth, pageRowHeight }, juce::String::fromUTF8 (page.title), page.pageId });

        y += pageRowAdvance;
        firstRow = false;
    }

    // With every page shown this is 12 * 34 + 5 * 20 + 4 * 8 = 540.
    return y - startY;
}

int clampSidebarScroll (int scroll, int sidebarHeight, int rowsHeight)
{
    // The inner minimum keeps the lower limit from rising above 0 when all rows fit. For 540 px of
    // rows in a sidebar 542 px high the limit is 542 - 540 - 62 = -60.
    return juce::jlimit (juce::jmin (0, sidebarHeight - rowsHeight - rowsReserve), 0, scroll);
}

std::vector<SidebarRow> sidebarRowsFor (const juce::String& searchText, int& sidebarScroll,
                                        juce::Rectangle<int> sidebarArea)
{
    std::vector<SidebarRow> rows;
    const auto visible = matchingPages (searchText);

    // Returning here leaves the caller's scroll offset untouched when nothing matches.
    if (std::none_of (visible.begin(), visible.end(), [] (bool shown) { return shown; }))
        return rows;

    // Clamping needs the height first, as a narrower search can leave the old offset beyond the
    // end of the rows.
    const auto height = buildSidebar (0, visible, nullptr);
    sidebarScroll = clampSidebarScroll (sidebarScroll, sidebarArea.getHeight(), height);

    // 12 pages and at most 5 headings.
    rows.reserve (17);
    buildSidebar (sidebarArea.getY() + rowsTop + sidebarScroll, visible, &rows);

    // The start position already includes the area's y, so only x is still to be shifted.
    for (auto& row : rows)
        row.bounds.translate (sidebarArea.getX(), 0);

    return rows;
}
