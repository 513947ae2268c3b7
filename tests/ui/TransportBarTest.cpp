/*
 * Checks a transport bar against a real MidiFilePlayer: how it sizes and places its play button,
 * time text and loop toggle, how it formats times, what clicks do, when it repaints and which
 * colours it draws. Each test gets its own player and bar, but the theme is shared by the whole
 * process, so the fixture sets it before and after every test. The bar's areas depend on its size,
 * so a test sizes the bar before it reads or clicks them. Mouse and timer handlers are called
 * directly, so no event loop has to run.
 */
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/TransportBar.h"

#include "support/MouseEvents.h"
#include "support/RepaintCounter.h"
#include "support/SmallMidiFile.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    class TransportBarTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            loadEmbeddedFonts();
            applyTheme (0, AccentPaint());
            bar.setFontHeight (14.5f);
        }

        void TearDown() override
        {
            // The theme outlives the fixture, so an accent set by one test must not reach the
            // next.
            applyTheme (0, AccentPaint());
        }

        void load (double seconds)
        {
            player.setFile (tonefold::test::makeHeldNoteFile (seconds));
        }

        void clickAt (juce::Point<int> p)
        {
            // Only the release is sent, because the bar acts on mouse-up. The point is in the
            // bar's own coordinates, as its areas are.
            bar.mouseUp (mouseEventAt (bar, (float) p.x, (float) p.y));
        }

        MidiFilePlayer player;
        // Works on the player above, so it is declared after it and destroyed before it.
        TransportBar bar { player };
    };

    /** How many pixels of the image's area are exactly the colour. */
    int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int n = 0;
        // Antialiased edge pixels are blends and do not match, so only fully covered pixels count.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y) == colour ? 1 : 0;
        return n;
    }
}

TEST_F (TransportBarTest, MetricsAtTheStatusBarsHeight)
{
    const auto m = bar.computeMetrics (30);
    EXPECT_EQ (m.margin, 4);
    // The height less a margin at top and bottom: 30 - 2 * 4 = 22.
    EXPECT_EQ (m.innerHeight, 22);
    EXPECT_FLOAT_EQ (m.fontHeight, 14.5f);
    EXPECT_EQ (m.playSize, 22);
    EXPECT_EQ (m.gap, 5);
    EXPECT_EQ (m.loopInset, 9);
    // The width comes from a fixed string, not from the current time, so the layout does not shift
    // as the position advances.
    EXPECT_EQ (m.timeWidth, TransportBar::stringWidth (uiMonoFont (14.5f, 600), "88:88 / 88:88") + 10);
    EXPECT_EQ (m.loopWidth, TransportBar::stringWidth (uiFont (0.85f * 14.5f, 500), "LOOP") + 2 * 9 + 14);
    EXPECT_EQ (bar.naturalWidth (30), 2 * 4 + 2 * 5 + 22 + m.timeWidth + m.loopWidth);

    // The framework's width counts spaces, so it is wider than the glyph boxes alone.
    EXPECT_GT (TransportBar::stringWidth (uiMonoFont (14.5f, 600), "1 / 2"),
               TransportBar::stringWidth (uiMonoFont (14.5f, 600), "1/2"));
}

TEST_F (TransportBarTest, MetricsWithoutAFixedFontFollowTheHeight)
{
    // Zero turns the fixture's fixed size off, so the font is derived from the inner height.
    bar.setFontHeight (0.0f);

    struct Case
    {
        int height, margin, inner;
        float font;
        int loopInset, gap, playSize;
    };

    // The rows cover both ends of the ranges. At height 10 the inner height would be 10 - 2 * 2 =
    // 6 but is held at 8. The font is 0.46 of the inner height, kept within 11 to 22: 38 gives
    // 17.48, 22 would give 10.12 and becomes 11, and 80 would give 36.8 and becomes 22. The play
    // button follows the inner height within 22 to 40.
    for (const auto& c : { Case { 10, 2, 8, 11.0f, 7, 4, 22 }, Case { 30, 4, 22, 11.0f, 7, 5, 22 },
                           Case { 50, 6, 38, 17.48f, 10, 8, 38 }, Case { 100, 10, 80, 22.0f, 13, 12, 40 } })
    {
        SCOPED_TRACE (c.height);
        const auto m = bar.computeMetrics (c.height);
        EXPECT_EQ (m.margin, c.margin);
        EXPECT_EQ (m.innerHeight, c.inner);
        EXPECT_FLOAT_EQ (m.fontHeight, c.font);
        EXPECT_EQ (m.loopInset, c.loopInset);
        EXPECT_EQ (m.gap, c.gap);
        EXPECT_EQ (m.playSize, c.playSize);
    }
}

TEST_F (TransportBarTest, FormatTime)
{
    struct Case
    {
        double seconds;
        const char* text;
    };

    // Fractions are cut off, not rounded, so 59.999 stays at 0:59. Minutes are not carried into
    // hours: 7507 is 125 * 60 + 7. Negative and non-finite values all read 0:00.
    for (const auto& c : { Case { 0.0, "0:00" }, Case { 63.9, "1:03" }, Case { 7507.0, "125:07" }, Case { 59.999, "0:59" },
                           Case { 600.0, "10:00" }, Case { -5.0, "0:00" },
                           Case { std::numeric_limits<double>::quiet_NaN(), "0:00" },
                           Case { std::numeric_limits<double>::infinity(), "0:00" },
                           Case { -std::numeric_limits<double>::infinity(), "0:00" } })
    {
        SCOPED_TRACE (c.seconds);
        EXPECT_EQ (TransportBar::formatTime (c.seconds), c.text);
    }

    // Absurd lengths still format.
    EXPECT_TRUE (TransportBar::formatTime (1.0e300).endsWith (":40"));
}

TEST_F (TransportBarTest, LayoutDropsTheLoopToggleWhenNarrow)
{
    const auto m = bar.computeMetrics (30);
    const auto natural = bar.naturalWidth (30);

    bar.setSize (natural, 30);
    EXPECT_EQ (bar.getPlayArea(), juce::Rectangle<int> (4, 4, 22, 22));
    EXPECT_EQ (bar.getTimeArea(), juce::Rectangle<int> (4 + 22 + 5, 0, m.timeWidth, 30));
    // The toggle is placed from the right edge, 4 pixels in. At the natural width it starts
    // exactly one gap after the time text.
    EXPECT_EQ (bar.getLoopArea(), juce::Rectangle<int> (natural - 4 - m.loopWidth, 3, m.loopWidth, 24));

    // One pixel short of the loop toggle: the time text gets what is left.
    const auto noLoop = 2 * m.margin + m.playSize + m.gap + m.gap + m.loopWidth + m.timeWidth - 1;
    bar.setSize (noLoop, 30);
    EXPECT_TRUE (bar.getLoopArea().isEmpty());
    // This width is the natural width less 1. Dropping the toggle frees more room than the time
    // text needs, and the text still takes no more than its full width.
    EXPECT_EQ (bar.getTimeArea().getWidth(), m.timeWidth);

    // Here only 40 pixels remain after the button and its gap, so the time text is cut to them.
    bar.setSize (2 * m.margin + m.playSize + m.gap + 40, 30);
    EXPECT_TRUE (bar.getLoopArea().isEmpty());
    EXPECT_EQ (bar.getTimeArea().getWidth(), 40);

    // Narrower than the play button: it stays its size, centred in what there is.
    bar.setSize (2 * m.margin + 10, 30);
    // The x position is 4 - 6 = -2, so the button overhangs the bar on both sides.
    EXPECT_EQ (bar.getPlayArea(), juce::Rectangle<int> (4 + (10 - 22) / 2, 4, 22, 22));
    EXPECT_EQ (bar.getTimeArea().getWidth(), 0);

    // With nothing between the margins, even the button goes.
    bar.setSize (2 * m.margin, 30);
    EXPECT_TRUE (bar.getPlayArea().isEmpty());
    EXPECT_TRUE (bar.getTimeArea().isEmpty());
    EXPECT_TRUE (bar.getLoopArea().isEmpty());

    // A short bar keeps the button square and as tall as the bar.
    bar.setSize (natural, 16);
    // The height is limited to the bar's 16, while the width stays at 22.
    EXPECT_EQ (bar.getPlayArea().getHeight(), 16);
    EXPECT_EQ (bar.getPlayArea().getWidth(), 22);
}

TEST_F (TransportBarTest, ClicksDoNothingWithoutAFile)
{
    // The natural width makes room for the toggle, so both clicks land on real areas and only the
    // missing file can stop them.
    bar.setSize (bar.naturalWidth (30), 30);
    int changes = 0;
    bar.onTransportChanged = [&] { ++changes; };

    clickAt (bar.getPlayArea().getCentre());
    clickAt (bar.getLoopArea().getCentre());
    EXPECT_FALSE (player.playing.load());
    EXPECT_FALSE (player.loop.load());
    EXPECT_EQ (changes, 0);
}

TEST_F (TransportBarTest, ClicksTogglePlayAndLoop)
{
    load (30.0);
    bar.setSize (bar.naturalWidth (30), 30);
    int changes = 0;
    bar.onTransportChanged = [&] { ++changes; };

    clickAt (bar.getPlayArea().getCentre());
    EXPECT_TRUE (player.playing.load());
    clickAt (bar.getLoopArea().getCentre());
    EXPECT_TRUE (player.loop.load());
    EXPECT_TRUE (player.playing.load()); // the loop flips while playing
    clickAt (bar.getPlayArea().getCentre());
    EXPECT_FALSE (player.playing.load());
    // One call per click that changed something: play, loop, stop.
    EXPECT_EQ (changes, 3);

    // The time text is not a control, so the count stays at 3.
    clickAt (bar.getTimeArea().getCentre());
    EXPECT_EQ (changes, 3);
    EXPECT_DOUBLE_EQ (player.getPosition(), 0.0); // play never seeks
}

TEST_F (TransportBarTest, ThePollRepaintsOnlyOnAVisibleChange)
{
    load (30.0);
    bar.setSize (bar.naturalWidth (30), 30);
    auto& counter = tonefold::test::RepaintCounter::installOn (bar);

    // The test writes the player's state directly and the bar is not told, so each poll has to
    // find the change by comparing with what it showed last.
    bar.timerCallback(); // "0:00" is new to it
    EXPECT_GT (counter.take(), 0);
    bar.timerCallback();
    EXPECT_EQ (counter.take(), 0);

    player.publishedPosition = 0.7; // still 0:00
    bar.timerCallback();
    EXPECT_EQ (counter.take(), 0);

    // The text becomes 0:01, the first visible change of the position.
    player.publishedPosition = 1.2;
    bar.timerCallback();
    EXPECT_GT (counter.take(), 0);

    // The text goes back from 0:01 to 0:00, hence one repaint and then none.
    player.publishedPosition = -3.0; // a lead-in shows 0:00
    bar.timerCallback();
    EXPECT_GT (counter.take(), 0);
    bar.timerCallback();
    EXPECT_EQ (counter.take(), 0);

    player.loop = true;
    bar.timerCallback();
    EXPECT_GT (counter.take(), 0);

    player.playing = true;
    bar.timerCallback();
    EXPECT_GT (counter.take(), 0);
    bar.timerCallback();
    EXPECT_EQ (counter.take(), 0);
}

TEST_F (TransportBarTest, TheLengthIsDrawnOnlyWhenItFitsBesideThePosition)
{
    load (204.0);
    const auto m = bar.computeMetrics (30);
    const auto font = uiMonoFont (14.5f, 600);
    const auto pw = TransportBar::stringWidth (font, "0:00");
    const auto restWidth = TransportBar::stringWidth (font, " / 3:24");

    const auto mutedPixelsBesideThePosition = [&] (int timeWidth)
    {
        // This width has no room for the loop toggle, so the time area is exactly timeWidth wide.
        bar.setSize (2 * m.margin + m.playSize + m.gap + timeWidth, 30);
        const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
        const auto time = bar.getTimeArea();
        int n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = time.getX() + pw + 2; x < time.getRight(); ++x)
                n += image.getPixelAt (x, y).getBrightness() > 0.15f ? 1 : 0;
        return n;
    };

    // 204 seconds is 3:24. The bare sum of both text widths is not enough: the length needs some
    // slack, and 4 pixels suffice.
    EXPECT_GT (mutedPixelsBesideThePosition (pw + restWidth + 4), 0);
    EXPECT_EQ (mutedPixelsBesideThePosition (pw + restWidth), 0);
}

TEST_F (TransportBarTest, LoopTextIsDarkOnALightAccent)
{
    load (30.0);
    player.loop = true;
    bar.setSize (bar.naturalWidth (30), 30);

    struct Case
    {
        juce::uint32 accent, text;
    };

    for (const auto& c : { Case { 0xFFFFE066u, 0xFF16161Au }, Case { 0xFF3A5BFFu, 0xFFFFFFFFu } })
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.accent));
        applyThemeSolid (0, juce::Colour (c.accent));
        // At three times the size the letters have fully covered pixels that match the text colour
        // exactly. The area is scaled by the same factor to stay in image coordinates.
        const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, 3.0f);
        const auto loop = bar.getLoopArea() * 3;
        EXPECT_GT (countPixels (image, loop, juce::Colour (c.text)), 10);
        EXPECT_GT (countPixels (image, loop, juce::Colour (c.accent)), 100);
    }
}
