#include "OptionsPanelHarness.h"

#include "support/Gallery.h"
#include "support/MouseEvents.h"

using namespace tonefold::test;

namespace
{
    std::vector<juce::String> pageRowTitles (OptionsPanel& panel)
    {
        std::vector<juce::String> titles;

        for (const auto& row : panel.filterPages())
            if (! row.isHeading)
                titles.push_back (row.text);

        return titles;
    }

    const SidebarRow* findRow (const std::vector<SidebarRow>& rows, const juce::String& text)
    {
        for (const auto& row : rows)
            if (row.text == text)
                return &row;

        return nullptr;
    }

    void click (OptionsPanel& panel, juce::Point<int> p)
    {
        panel.mouseDown (mouseEventAt (panel, (float) p.x, (float) p.y));
    }

    void wheel (OptionsPanel& panel, juce::Point<int> p, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        panel.mouseWheelMove (mouseEventAt (panel, (float) p.x, (float) p.y), details);
    }
}

TEST (OptionsSidebarTest, TypingFiltersTheRowsResetsTheScrollAndKeepsThePage)
{
    PanelSetUp<> setUp;
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::interface);

    // The rows of a 640 px panel can scroll 20 px.
    panel.sidebarScroll = -15;

    typeInto (panel.searchBox, "MIDI");
    deliverMessages();

    EXPECT_EQ (panel.searchText, "midi");
    EXPECT_EQ (panel.sidebarScroll, 0);
    EXPECT_EQ (pageRowTitles (panel), (std::vector<juce::String> { "Devices", "Status bar" }));

    // The page on screen stays although its row is hidden.
    EXPECT_EQ (panel.currentPage, OptionsPageId::interface);
    EXPECT_EQ (panel.pageTitleText, "Interface");
}

TEST (OptionsSidebarTest, ReturnSelectsTheOnlyPageRowAndOtherwiseDoesNothing)
{
    const struct
    {
        const char* typed;
        int startPage;
        int expectedPage;
        bool scrolledToTop;
    } cases[] {
        { "spout", OptionsPageId::devices, OptionsPageId::videoStreaming, true },
        // The only row is the current page: Return still scrolls it back to the top.
        { "spout", OptionsPageId::videoStreaming, OptionsPageId::videoStreaming, true },
        { "support", OptionsPageId::layout, OptionsPageId::support, true },
        { "midi", OptionsPageId::layout, OptionsPageId::layout, false },
        { "zzz", OptionsPageId::layout, OptionsPageId::layout, false },
        { "", OptionsPageId::layout, OptionsPageId::layout, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        PanelSetUp<TallPagePanel> setUp;
        auto& panel = setUp.panel;
        panel.selectPage (c.startPage);
        panel.viewport.setViewPosition (0, 300);
        ASSERT_EQ (panel.viewport.getViewPositionY(), 300);

        typeInto (panel.searchBox, c.typed);
        pressKey (panel.searchBox, juce::KeyPress::returnKey);
        deliverMessages();

        EXPECT_EQ (panel.currentPage, c.expectedPage);
        EXPECT_EQ (panel.viewport.getViewPositionY(), c.scrolledToTop ? 0 : 300);
    }
}

TEST (OptionsSidebarTest, EscapeEmptiesTheFieldAndListsEveryPage)
{
    PanelSetUp<> setUp;
    auto& panel = setUp.panel;

    typeInto (panel.searchBox, "ramp");
    deliverMessages();
    ASSERT_EQ (pageRowTitles (panel).size(), 2u);

    pressKey (panel.searchBox, juce::KeyPress::escapeKey);
    deliverMessages();

    EXPECT_EQ (panel.searchBox.getText(), "");
    EXPECT_EQ (panel.searchText, "");
    EXPECT_EQ (pageRowTitles (panel).size(), 12u);
}

TEST (OptionsSidebarTest, ClicksSelectOtherPagesOnly)
{
    PanelSetUp<TallPagePanel> setUp;
    auto& panel = setUp.panel;
    const auto rows = panel.filterPages();

    const auto* meter = findRow (rows, "Meter gradient");
    const auto* heading = findRow (rows, "Appearance");
    const auto* devices = findRow (rows, "Devices");
    ASSERT_TRUE (meter != nullptr && heading != nullptr && devices != nullptr);

    // The current page's row does not scroll the page back up.
    panel.viewport.setViewPosition (0, 250);
    click (panel, devices->bounds.getCentre());
    EXPECT_EQ (panel.currentPage, OptionsPageId::devices);
    EXPECT_EQ (panel.viewport.getViewPositionY(), 250);

    // A heading, the gap beside a row and the page area select nothing.
    click (panel, heading->bounds.getCentre());
    click (panel, { 4, meter->bounds.getCentreY() });
    click (panel, { 400, meter->bounds.getCentreY() });
    EXPECT_EQ (panel.currentPage, OptionsPageId::devices);

    click (panel, meter->bounds.getTopLeft());
    EXPECT_EQ (panel.currentPage, OptionsPageId::meterGradient);
    EXPECT_EQ (panel.viewport.getViewPositionY(), 0);
    EXPECT_EQ (panel.pageTitleText, "Meter gradient");

    // Half-open rows: the pixel below the last one belongs to no row.
    click (panel, { devices->bounds.getX() + 5, devices->bounds.getBottom() });
    EXPECT_EQ (panel.currentPage, OptionsPageId::meterGradient);
}

TEST (OptionsSidebarTest, ClicksFindNoRowWhenNothingMatches)
{
    PanelSetUp<> setUp;
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::layout);

    typeInto (panel.searchBox, "zzz");
    deliverMessages();
    EXPECT_TRUE (panel.filterPages().empty());

    for (int y = 50; y < 560; y += 17)
        click (panel, { 100, y });

    EXPECT_EQ (panel.currentPage, OptionsPageId::layout);
}

TEST (OptionsSidebarTest, RowsHiddenUnderTheSearchFieldCannotBeClicked)
{
    // A 600 px panel scrolls its rows 60 px: "Devices" then lies at y 14..46, behind the search
    // field and above the rows' clip at y = 46.
    PanelSetUp<> setUp (820, 600);
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::layout);

    wheel (panel, { 100, 300 }, -1.0f);
    const auto rows = panel.filterPages();
    ASSERT_EQ (panel.sidebarScroll, -60);
    ASSERT_EQ (findRow (rows, "Devices")->bounds, juce::Rectangle<int> (10, 14, 188, 32));

    click (panel, { 100, 44 });
    EXPECT_EQ (panel.currentPage, OptionsPageId::layout);

    click (panel, { 100, 50 });
    EXPECT_EQ (panel.currentPage, OptionsPageId::metronome);
}

TEST (OptionsSidebarTest, WheelMovesTheRowsWithinTheirClamp)
{
    // A short panel, so the rows overflow: sidebar 542 px high, rows 540 px.
    PanelSetUp<> setUp (820, 600);
    auto& panel = setUp.panel;
    const auto maxUp = 542 - 540 - 62;

    const struct
    {
        float delta;
        int expected;
    } steps[] {
        { -0.25f, -15 },      // wheel towards the user: rows move up, 60 px per unit
        { -0.25f, -30 },
        { -10.0f, maxUp },    // never beyond the end
        { 0.1f, maxUp + 6 },
        { 10.0f, 0 },         // never below their natural position
        { 1.0f, 0 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.delta);
        wheel (panel, { 100, 300 }, step.delta);
        panel.filterPages();
        EXPECT_EQ (panel.sidebarScroll, step.expected);
    }

    // Over the page area the sidebar does not move.
    wheel (panel, { 500, 300 }, -1.0f);
    panel.filterPages();
    EXPECT_EQ (panel.sidebarScroll, 0);

    EXPECT_EQ (panel.filterPages().front().bounds.getY(), 54);
}

TEST (OptionsSidebarTest, TheLastRowCanBeScrolledWholeIntoViewAtEveryHeight)
{
    // From the window's lowest minimum height up past the default, where the rows first fit.
    for (int height = 480; height <= 700; height += 4)
    {
        SCOPED_TRACE (height);
        PanelSetUp<> setUp (820, height);
        auto& panel = setUp.panel;
        wheel (panel, { 100, 300 }, -100.0f);

        const auto rows = panel.filterPages();
        const auto* last = findRow (rows, "Support");
        ASSERT_NE (last, nullptr);
        EXPECT_LE (last->bounds.getBottom(), panel.sidebarArea().getBottom()) << "the footer starts there";
        EXPECT_GE (rows.front().bounds.getY(), 54 + panel.sidebarScroll);

        if (height == 640)
        {
            juce::Image image (juce::Image::ARGB, 820, 640, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            panel.paintEntireComponent (g, false);
            saveGalleryPng (image.getClippedImage ({ 0, 0, 260, 640 }), "options-sidebar-scrolled-to-the-end-640.png");
        }
    }
}
