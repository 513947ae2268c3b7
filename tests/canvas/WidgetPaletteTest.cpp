/*
 * Exercises a palette of widget tiles grouped under three headers: what it lists, how it lays
 * itself out and what it reports through its callbacks. Each test builds its own palette and reads
 * its categories, viewport, content and tiles directly, so no state carries over. Layout is
 * checked right after setSize, with no window on the desktop. Tile clicks travel through the JUCE
 * message queue, so the message loop must run before their result is read, while the close area
 * answers inside mouseUp.
 */
#include "canvas/WidgetPalette.h"

#include "canvas/WidgetCatalogue.h"

#include "support/MessagePump.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

using tonefold::test::runMessagesUntil;

namespace
{
// Keeps the order of the content's tile list, so one joined string checks count, wording and order
// together.
juce::StringArray tileTexts (WidgetPalette& palette)
{
    juce::StringArray texts;

    for (const auto& tile : palette.getContent().tiles)
        texts.add (tile->getButtonText());

    return texts;
}
} // namespace

TEST (WidgetPaletteTest, ThreeCategoriesOfShortLabelsForEveryCatalogueType)
{
    WidgetPalette palette;
    const auto& categories = palette.getCategories();

    ASSERT_EQ (categories.size(), 3u);
    EXPECT_EQ (categories[0].title, "Notes & theory");
    EXPECT_EQ (categories[1].title, "Rhythm & timing");
    EXPECT_EQ (categories[2].title, "Audio & metering");
    EXPECT_EQ (categories[0].items.size(), 9u);
    EXPECT_EQ (categories[1].items.size(), 2u);
    EXPECT_EQ (categories[2].items.size(), 8u);

    // The tile list runs on across the categories: tile 9 is the first of the second category, and
    // tile 15 is item 4 of the third (9 + 2 + 4).
    EXPECT_EQ (tileTexts (palette).joinIntoString (","),
               "Keyboard,Piano Roll,Chord Name,Circle,Now Playing,Chromatic,Key Badge,Staff,Pad Grid,"
               "Metronome,Beat Bar,Scope,Spectrum,Spectrogram,Waveform,VU,Loudness,Stereometer,Camera");

    for (const auto& category : categories)
        for (const auto& item : category.items)
            EXPECT_NE (findWidgetCatalogueEntry (item.typeId), nullptr) << item.typeId;

    // Labels and ids are separate. The item shown as "Now Playing" has the id notePills and "VU"
    // has vuMeter, so the button text cannot stand in for the typeId.
    EXPECT_EQ (categories[0].items[4].typeId, "notePills");
    EXPECT_EQ (categories[2].items[4].typeId, "vuMeter");
    EXPECT_EQ (categories[2].items[7].typeId, "camera");
}

TEST (WidgetPaletteTest, PreferredHeightShowsEveryRow)
{
    WidgetPalette palette;
    EXPECT_EQ (palette.getPreferredHeight(), 675);   // rows 5, 1 and 4
}

TEST (WidgetPaletteTest, TileGeometryFollowsTheWidth)
{
    struct Case
    {
        // The tile numbers follow from the content width: two 12 px margins and a 7 px gap come
        // off, and the rest is halved. For 196 that is (196 - 24 - 7) / 2 = 82, rounded down, and
        // the right tile starts at 12 + 82 + 7 = 101.
        int width, contentWidth, tileWidth, rightTileX;
    };

    // At the editor's 210 px: viewport 206, content 196, tiles 82 at 12 and 101. Narrow panels
    // keep a 120 px content that the viewport clips.
    for (const auto& c : { Case { 210, 196, 82, 101 }, Case { 300, 286, 127, 146 }, Case { 100, 120, 44, 63 }, Case { 0, 120, 44, 63 } })
    {
        SCOPED_TRACE (c.width);
        WidgetPalette palette;
        palette.setSize (c.width, 675);

        EXPECT_EQ (palette.getCloseBounds(), juce::Rectangle<int> (c.width - 30, 12, 20, 20));
        // The jmax is for width 0, where c.width - 4 would be negative. The viewport ends at 45 +
        // 622 = 667, which leaves 8 px below it.
        EXPECT_EQ (palette.getViewport().getBounds(), juce::Rectangle<int> (2, 45, juce::jmax (c.width - 4, 0), 622));

        auto& content = palette.getContent();
        EXPECT_EQ (content.getWidth(), c.contentWidth);
        EXPECT_EQ (content.getHeight(), 622);   // 675 less the header and footer, plus the last 6 px

        const auto& tiles = content.tiles;
        ASSERT_EQ (tiles.size(), 19u);
        EXPECT_EQ (tiles[0]->getBounds(), juce::Rectangle<int> (12, 28, c.tileWidth, 46));
        EXPECT_EQ (tiles[1]->getBounds(), juce::Rectangle<int> (c.rightTileX, 28, c.tileWidth, 46));
        EXPECT_EQ (tiles[2]->getY(), 28 + 53);
        EXPECT_EQ (tiles[8]->getBounds(), juce::Rectangle<int> (12, 28 + 4 * 53, c.tileWidth, 46));   // alone in its row
        EXPECT_EQ (tiles[9]->getY(), 28 + 5 * 53 + 6 + 20);                                           // next category

        ASSERT_EQ (content.headers.size(), 3u);
        EXPECT_EQ (content.headers[0].bounds, juce::Rectangle<int> (14, 8, juce::jmax (c.contentWidth - 26, 0), 16));
        // This is 299; the first tile of the category sits 20 px lower, at 319, the value checked
        // for tile 9.
        EXPECT_EQ (content.headers[1].bounds.getY(), 8 + 20 + 5 * 53 + 6);
        EXPECT_EQ (content.headers[2].title, "Audio & metering");
    }
}

TEST (WidgetPaletteTest, AShortPanelScrollsVerticallyOnly)
{
    WidgetPalette palette;
    palette.setSize (210, 300);
    EXPECT_TRUE (palette.getViewport().isVerticalScrollBarShown());
    EXPECT_FALSE (palette.getViewport().isHorizontalScrollBarShown());
    // At this width the content leaves 10 px of the viewport free (206 - 196), so the 8 px bar
    // fits beside it and no horizontal bar is called for.
    EXPECT_EQ (palette.getViewport().getScrollBarThickness(), 8);
    EXPECT_EQ (palette.getViewport().getViewedComponent(), &palette.getContent());
}

TEST (WidgetPaletteTest, AClickedTileReportsItsTypeAndAClickEndingOffItNothing)
{
    WidgetPalette palette;
    palette.setSize (210, 675);

    juce::StringArray chosen;
    palette.onWidgetChosen = [&] (const juce::String& typeId) { chosen.add (typeId); };

    auto& tiles = palette.getContent().tiles;

    // Pressed on "Keyboard", released off it.
    juce::Component& keyboard = *tiles[0];
    keyboard.mouseDown (mouseEventAt (keyboard, 10.0f, 10.0f));
    keyboard.mouseDrag (mouseDragEventAt (keyboard, 10.0f, 10.0f, 300.0f, 10.0f));
    keyboard.mouseUp (mouseDragEventAt (keyboard, 10.0f, 10.0f, 300.0f, 10.0f, true, {}));
    // Gives a click posted by mistake time to arrive; without it the empty list would prove
    // nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (chosen.isEmpty());

    // triggerClick only posts a message, so nothing has been reported when it returns. The first
    // tile is clicked twice to show that repeated clicks arrive as separate reports.
    tiles[0]->triggerClick();
    tiles[0]->triggerClick();
    tiles[4]->triggerClick();
    tiles[15]->triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return chosen.size() == 4; }));
    EXPECT_EQ (chosen.joinIntoString (","), "keyboard,keyboard,notePills,vuMeter");

    // Without a callback a click does nothing.
    palette.onWidgetChosen = nullptr;
    tiles[1]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (chosen.size(), 4);
}

TEST (WidgetPaletteTest, TheCloseAreaClosesOnRelease)
{
    WidgetPalette palette;
    palette.setSize (210, 500);

    int closes = 0;
    palette.onClose = [&] { ++closes; };

    struct Case
    {
        float x, y;
        bool closes;
    };

    // The area is x 180..199, y 12..31 (right and bottom edges excluded).
    for (const auto& c : { Case { 180.0f, 12.0f, true }, Case { 199.0f, 31.0f, true }, Case { 190.0f, 20.0f, true },
                           Case { 179.0f, 20.0f, false }, Case { 200.0f, 20.0f, false }, Case { 190.0f, 32.0f, false },
                           Case { 190.0f, 11.0f, false } })
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        // One palette serves the whole table, so the count starts again for each case.
        closes = 0;
        // Pressed on the title, released where the case says.
        palette.mouseDown (mouseEventAt (palette, 40.0f, 20.0f));
        // The release point decides, not the press: x 40 lies outside the close area in each case,
        // yet a release at (180, 12) closes and one at (200, 20) does not.
        palette.mouseUp (mouseDragEventAt (palette, 40.0f, 20.0f, c.x, c.y, true, {}));
        EXPECT_EQ (closes, c.closes ? 1 : 0);
    }

    palette.onClose = nullptr;
    palette.mouseUp (mouseEventAt (palette, 190.0f, 20.0f, {}));   // nothing to call
}
