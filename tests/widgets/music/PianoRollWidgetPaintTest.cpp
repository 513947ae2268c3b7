#include "widgets/music/PianoRollWidget.h"

#include "ui/ColourMaps.h"
#include "ui/EmbeddedFonts.h"
#include "ui/glow/GlowHalo.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/music/KeyboardRules.h"
#include "widgets/music/KeyboardWidget.h"

#include "PianoRollFixtures.h"
#include "support/HeapInUse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using tonefold::test::FakeCanvasHost;
using tonefold::test::PianoRollRig;
using tonefold::test::span;

namespace
{
    class PianoRollWidgetPaintTest : public ::testing::Test
    {
    protected:
        PianoRollWidgetPaintTest()
        {
            loadEmbeddedFonts();
            applyThemeSolid (0, juce::Colour (0xFF3FA7FFu));
            appGlowEnabled = true;
            appGlowAmount = 1.0f;
        }

        ~PianoRollWidgetPaintTest() override
        {
            applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
        }
    };

    juce::Image render (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, std::max (c.getWidth(), 1), std::max (c.getHeight(), 1), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        c.paint (g);
        return image;
    }

    int opaquePixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        auto count = 0;
        area = area.getIntersection (image.getBounds());
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (auto y = area.getY(); y < area.getBottom(); ++y)
            for (auto x = area.getX(); x < area.getRight(); ++x)
                if (data.getPixelColour (x, y).getAlpha() > 0)
                    ++count;

        return count;
    }

    bool isTransparent (const juce::Image& image)
    {
        return opaquePixels (image, image.getBounds()) == 0;
    }

    /** A roll without backdrop or guides, so only its bars draw. */
    void barsOnly (PianoRollWidget& roll)
    {
        roll.setShowBackground (false);
        roll.setShowGuides (false);
    }
}

TEST_F (PianoRollWidgetPaintTest, NothingAtZeroSizeAndNothingWithoutBackdropOrNotes)
{
    PianoRollRig rig (0, 0);
    rig.sound ({ 60 });
    EXPECT_TRUE (isTransparent (render (rig.roll)));

    rig.roll.setSize (300, 0);
    EXPECT_TRUE (isTransparent (render (rig.roll)));

    PianoRollRig empty (300, 120);
    barsOnly (empty.roll);
    EXPECT_TRUE (isTransparent (render (empty.roll)));
}

TEST_F (PianoRollWidgetPaintTest, ARangeWithoutACDrawsOnlyTheNowLine)
{
    PianoRollRig rig (300, 100);
    rig.roll.setShowBackground (false);
    rig.roll.setRange (61, 70);
    auto image = render (rig.roll);
    EXPECT_EQ (opaquePixels (image, { 0, 5, 300, 90 }), 0);
    EXPECT_GT (opaquePixels (image, { 0, 0, 300, 2 }), 290);  // now line at the top

    rig.roll.setRange (48, 72);  // C3, C4 and C5 get octave lines
    image = render (rig.roll);
    EXPECT_EQ (opaquePixels (image, { 0, 5, 300, 90 }), 3 * 90);
}

TEST_F (PianoRollWidgetPaintTest, SoundingNotesHaveASquareEndOnTheNowLine)
{
    struct Case
    {
        int mode, direction;
        bool nowAtTop;
    };

    const Case cases[] { { 0, 0, true }, { 0, 1, false }, { 1, 0, false }, { 1, 1, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " direction " << c.direction);
        PianoRollRig rig (300, 300);
        rig.roll.setRange (48, 72);  // white lanes of 20 px: corners up to 3.5 px
        rig.roll.setRollMode (c.mode);
        (c.mode == 0 ? rig.roll.setTrailDirection (c.direction) : rig.roll.setFallDirection (c.direction));
        EXPECT_EQ (rig.roll.isNowAtTop(), c.nowAtTop);

        if (c.mode == 0)
        {
            rig.sound ({ 60 });
            rig.seconds += 1.0;
            rig.sound ({ 60, 64 });
            rig.seconds += 0.5;
            rig.sound ({ 64 });      // 60 released
            rig.seconds += 0.5;
        }
        else
        {
            rig.setSpans ({ span (0.0f, 1.0f, 64), span (0.5f, 1.0f, 60) }, 5.0);
            rig.setPosition (0.25);
        }

        const auto& bars = rig.roll.collectBars();
        ASSERT_EQ (bars.size(), 2u);

        const auto& sounding = bars[0].active ? bars[0] : bars[1];
        const auto& other = bars[0].active ? bars[1] : bars[0];
        ASSERT_TRUE (sounding.active);
        ASSERT_FALSE (other.active);
        EXPECT_GT (sounding.corner, 0.5f);

        const auto nowEdge = c.nowAtTop ? sounding.y : sounding.y + sounding.length;
        EXPECT_FLOAT_EQ (nowEdge, c.nowAtTop ? 0.0f : 300.0f);

        const auto shape = PianoRollWidget::barPath (sounding, c.nowAtTop);
        const auto inset = 0.3f;
        const auto nearY = c.nowAtTop ? sounding.y + inset : sounding.y + sounding.length - inset;
        const auto farY = c.nowAtTop ? sounding.y + sounding.length - inset : sounding.y + inset;
        EXPECT_TRUE (shape.contains (sounding.x + inset, nearY));
        EXPECT_TRUE (shape.contains (sounding.x + sounding.width - inset, nearY));
        EXPECT_FALSE (shape.contains (sounding.x + inset, farY));

        // A note that is not sounding is rounded at both ends.
        const auto otherShape = PianoRollWidget::barPath (other, c.nowAtTop);
        EXPECT_FALSE (otherShape.contains (other.x + inset, other.y + inset));
        EXPECT_FALSE (otherShape.contains (other.x + inset, other.y + other.length - inset));
    }
}

TEST_F (PianoRollWidgetPaintTest, CornersFollowTheKeyWidthAndNeverExceedHalfTheBar)
{
    struct Case
    {
        float corner, heldSeconds, expected;
    };

    // 48..72 over 300 px: the reference key width is 20 px; 100 px per second.
    const Case cases[] { { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 10.0f }, { 1.0f, 0.1f, 5.0f }, { 0.35f, 1.0f, 3.5f } };

    for (const auto& c : cases)
    {
        PianoRollRig rig (300, 300);
        rig.roll.setRange (48, 72);
        rig.roll.setCorner (c.corner);
        rig.sound ({ 60 });
        rig.seconds += c.heldSeconds;
        const auto& bars = rig.roll.collectBars();
        ASSERT_EQ (bars.size(), 1u);
        EXPECT_NEAR (bars[0].corner, c.expected, 1.0e-4f);
        EXPECT_FLOAT_EQ (bars[0].width, 20.0f);
    }
}

TEST_F (PianoRollWidgetPaintTest, FadeByDistanceFillsTheBuckets)
{
    PianoRollRig rig (300, 300);
    rig.roll.setRange (48, 72);
    rig.roll.setColourMode (0);
    rig.roll.setFade (true);
    rig.sound ({ 60, 62 });
    rig.seconds += 0.5;
    rig.sound ({ 62 });
    rig.seconds += 1.5;  // 60 released 1.5 s ago: its near end is half-way across

    const auto& bars = rig.roll.collectBars();
    ASSERT_EQ (bars.size(), 2u);
    EXPECT_EQ (bars[0].fadeBucket, 8);
    EXPECT_EQ (juce::Colour (bars[0].colour).getAlpha(), 128);
    EXPECT_EQ (bars[1].fadeBucket, 15);
    EXPECT_EQ (juce::Colour (bars[1].colour).getAlpha(), 255);

    rig.roll.setFade (false);
    EXPECT_EQ (rig.roll.collectBars()[0].fadeBucket, 15);
}

TEST_F (PianoRollWidgetPaintTest, TheBorderTakesPartOfTheBarsAlpha)
{
    const struct
    {
        juce::uint32 colour;
        int alpha;
    } cases[] { { 0xFF336699u, 115 }, { 0x80336699u, 58 }, { 0x00336699u, 0 } };

    for (const auto& c : cases)
    {
        PianoRollWidget::NoteBar bar;
        bar.colour = c.colour;
        const auto border = PianoRollWidget::borderColourFor (bar);
        EXPECT_EQ (border.getAlpha(), c.alpha);
        EXPECT_EQ (border.withAlpha (1.0f), juce::Colours::black);
    }
}

TEST_F (PianoRollWidgetPaintTest, TheBorderIsAOnePixelLineOnTheBarsEdge)
{
    for (const auto corner : { 0.0f, 6.0f })
    {
        SCOPED_TRACE (corner);
        PianoRollWidget::NoteBar bar;
        bar.x = 10.0f;
        bar.y = 20.0f;
        bar.width = 20.0f;
        bar.length = 60.0f;
        bar.corner = corner;
        bar.active = true;
        const auto border = PianoRollWidget::borderPath (bar, true);

        EXPECT_TRUE (border.contains (20.0f, 19.7f));    // on the top edge, either side of it
        EXPECT_TRUE (border.contains (20.0f, 20.3f));
        EXPECT_TRUE (border.contains (10.3f, 20.3f));    // the square end on the now line
        EXPECT_TRUE (border.contains (29.7f, 50.0f));
        EXPECT_FALSE (border.contains (20.0f, 50.0f));   // not the inside
        EXPECT_FALSE (border.contains (20.0f, 19.0f));   // nor further out
        EXPECT_FALSE (border.contains (20.0f, 81.0f));
        EXPECT_EQ (border.contains (10.3f, 79.7f), corner == 0.0f);   // the far end is rounded
    }
}

TEST_F (PianoRollWidgetPaintTest, GlowLayersForARadius)
{
    const struct
    {
        float radius;
        int layers;
    } cases[] { { 7.0f, 5 }, { 0.6f, 3 }, { 4.5f, 3 }, { 4.6f, 4 }, { 15.0f, 10 }, { 40.0f, 10 } };

    for (const auto& c : cases)
    {
        const auto layers = PianoRollWidget::glowLayersFor (c.radius);
        EXPECT_EQ (layers.count, c.layers) << c.radius;
        EXPECT_NEAR (1.0 - std::pow (1.0 - layers.layerAlpha, layers.count), 0.4, 1.0e-5);
    }

    EXPECT_NEAR (PianoRollWidget::glowLayersFor (7.0f).layerAlpha, 0.0971, 1.0e-4);
}

TEST_F (PianoRollWidgetPaintTest, GlowSurroundsBrightBarsButNotFaintOnes)
{
    const auto glowAround = [] (bool glowOn, float amount, bool fadeOut)
    {
        PianoRollRig rig (300, 300);
        barsOnly (rig.roll);
        rig.roll.setRange (48, 72);
        rig.roll.setBorder (false);
        rig.roll.setGlow (glowOn ? 1 : 0, amount);
        rig.roll.setFade (fadeOut);
        rig.sound ({ 60 });
        rig.seconds += 1.0;

        if (fadeOut)
        {
            rig.sound ({});
            rig.seconds += 2.85;   // near end at 95 % of the way: alpha about 0.05
        }

        const auto& bars = rig.roll.collectBars();
        EXPECT_EQ (bars.size(), 1u);
        const auto bar = bars.empty() ? PianoRollWidget::NoteBar {} : bars[0];
        const auto image = render (rig.roll);

        // The column just left of the bar, along its length.
        const auto left = (int) bar.x - 4;
        return opaquePixels (image, { left, (int) bar.y + 2, 3, std::max ((int) bar.length - 4, 1) });
    };

    EXPECT_GT (glowAround (true, 1.0f, false), 0);
    EXPECT_EQ (glowAround (false, 1.0f, false), 0);
    EXPECT_EQ (glowAround (true, 0.05f, false), 0);   // r = 20 x 0.35 x 0.05 = 0.35: no glow
    EXPECT_EQ (glowAround (true, 1.0f, true), 0);
}

TEST_F (PianoRollWidgetPaintTest, TheGlowLeavesTheInsideOfLongBarsAlone)
{
    const auto centre = [] (bool glowOn)
    {
        PianoRollRig rig (300, 300);
        barsOnly (rig.roll);
        rig.roll.setRange (48, 72);
        rig.roll.setBorder (false);
        rig.roll.setGlow (glowOn ? 1 : 0, 1.0f);
        rig.sound ({ 60 });
        rig.seconds += 2.0;
        const auto bar = rig.roll.collectBars()[0];
        const auto image = render (rig.roll);
        return image.getPixelAt ((int) (bar.x + bar.width / 2), (int) (bar.y + bar.length / 2));
    };

    EXPECT_EQ (centre (true), centre (false));
}

TEST_F (PianoRollWidgetPaintTest, NoteColoursInEveryMode)
{
    PianoRollRig rig (300, 100);
    rig.roll.setRange (48, 72);

    // Auto without a keyboard and Accent follow the accent along the roll's range.
    for (const auto mode : { -1, 1 })
    {
        rig.roll.setColourMode (mode);
        EXPECT_EQ (rig.roll.noteColour (48, nullptr), juce::Colour (0xFF3FA7FFu));
        EXPECT_EQ (rig.roll.noteColour (72, nullptr), juce::Colour (0xFF3FA7FFu));
    }

    const auto gradient = parseAccentPaint ("0.0000:FFFF0000,1.0000:FF0000FF", AccentPaint {});
    ASSERT_TRUE (gradient.isGradient());
    applyTheme (0, gradient);
    rig.roll.setColourMode (-1);
    EXPECT_EQ (rig.roll.noteColour (48, nullptr), juce::Colour (0xFFFF0000u));
    EXPECT_EQ (rig.roll.noteColour (72, nullptr), juce::Colour (0xFF0000FFu));
    applyThemeSolid (0, juce::Colour (0xFF3FA7FFu));

    // Rainbow by fifths from the key's tonic: in G, G is blue, D a fifth up, C a fifth down.
    rig.roll.setColourMode (0);
    rig.roll.setKeyIndex (7);
    ASSERT_EQ (rig.roll.getKeyIndex() % 12, 7);
    EXPECT_NEAR (rig.roll.noteColour (55, nullptr).getHue(), 0.6667f, 2.0e-3f);
    EXPECT_NEAR (rig.roll.noteColour (62, nullptr).getHue(), 0.75f, 2.0e-3f);
    EXPECT_NEAR (rig.roll.noteColour (60, nullptr).getHue(), 0.5833f, 2.0e-3f);

    // Colour maps by the place on the circle of fifths.
    for (auto mode = 2; mode <= 7; ++mode)
    {
        rig.roll.setColourMode (mode);
        EXPECT_EQ (rig.roll.noteColour (60, nullptr), colourMapColour (mode - 2, 0.45f)) << mode;
        EXPECT_EQ (rig.roll.noteColour (65, nullptr), colourMapColour (mode - 2, 1.0f)) << mode;
        EXPECT_EQ (rig.roll.noteColour (67, nullptr), colourMapColour (mode - 2, 0.45f + 0.55f / 11.0f)) << mode;
    }

    // Black keys are darkened on the bar, not in the note colour.
    rig.roll.setColourMode (1);
    rig.sound ({ 61 });
    rig.seconds += 1.0;
    const auto darker = brightenColour (juce::Colour (0xFF3FA7FFu), 0.72f, 1.0f);
    EXPECT_EQ (juce::Colour (rig.roll.collectBars()[0].colour), darker);
    EXPECT_TRUE (rig.roll.collectBars()[0].black);
    rig.roll.setBlackDarker (false);
    EXPECT_EQ (juce::Colour (rig.roll.collectBars()[0].colour), juce::Colour (0xFF3FA7FFu));
}

TEST_F (PianoRollWidgetPaintTest, AutoColoursOfAnAttachedKeyboardAreItsOwn)
{
    juce::MidiKeyboardState state;
    juce::Component window;
    window.setSize (800, 400);
    KeyboardWidget keyboard (state, [] (bool) {}, [] { return false; });
    keyboard.uid = "kb";
    keyboard.setRange (48, 72);
    keyboard.setKeyColour (0);
    keyboard.setBounds (0, 200, 600, 120);

    PianoRollRig rig (600, 200);
    window.addChildComponent (keyboard);
    window.addChildComponent (rig.roll);

    FakeCanvasHost host;
    host.keyboards.push_back ({ &keyboard, "kb", 0.0f, 2.0f });
    rig.roll.host = &host;
    rig.roll.setAnchor ("kb");
    ASSERT_EQ (rig.roll.findAnchorKeyboard(), &keyboard);

    for (const auto note : { 48, 55, 61, 66 })
        EXPECT_EQ (rig.roll.noteColour (note, &keyboard), keyboard.noteColourOpaque (note)) << note;

    // Accent keeps using the roll's own range while attached.
    rig.roll.setColourMode (1);
    EXPECT_EQ (rig.roll.noteColour (48, &keyboard), accentColourAt (0.0f).withAlpha (1.0f));

    // A keyboard of zero width is not used.
    keyboard.setSize (0, 120);
    EXPECT_EQ (rig.roll.findAnchorKeyboard(), nullptr);
    rig.roll.host = nullptr;
}

TEST_F (PianoRollWidgetPaintTest, TheHintShowsOnlyInFallingModeWithoutAFile)
{
    PianoRollRig rig (400, 200);
    barsOnly (rig.roll);
    rig.roll.setRollMode (1);
    const auto hint = render (rig.roll);
    EXPECT_GT (opaquePixels (hint, { 8, 8, 384, 184 }), 50);

    // With a file loaded but no notes in the window: no hint.
    rig.setSpans ({ span (100.0f, 101.0f, 60) }, 120.0);
    EXPECT_TRUE (isTransparent (render (rig.roll)));

    // Without a player at all the hint shows too; live mode never shows it.
    PianoRollWidget noPlayer (nullptr);
    noPlayer.setSize (400, 200);
    barsOnly (noPlayer);
    EXPECT_TRUE (isTransparent (render (noPlayer)));
    noPlayer.setRollMode (1);
    EXPECT_FALSE (isTransparent (render (noPlayer)));
}

namespace
{
    /** The roll painted as a window or image shows it, and through a clip the roll cannot write
        to directly, which the framework then draws on its own, at the given scale and with the
        roll at the given place in the window. */
    juce::Image renderWays (PianoRollWidget& roll, bool direct, float scale, juce::Point<int> place = {})
    {
        juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) (roll.getWidth() + 2 * place.x) * scale),
                           (int) std::ceil ((float) (roll.getHeight() + 2 * place.y) * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (ThemePalette::canvasBackground);
        g.addTransform (juce::AffineTransform::translation (place.toFloat()).scaled (scale));

        // A clip of a path sends everything through the framework. It reaches past the picture,
        // so that both ways draw the same pixels, bars running past the roll's edges included.
        if (! direct)
        {
            juce::Path whole;
            whole.addRectangle (roll.getLocalBounds().expanded (64));
            g.reduceClipRegion (whole);
        }

        roll.paint (g);
        return image;
    }

    /** The largest difference of a channel, and how many pixels differ by more than tolerance. */
    std::pair<int, int> compareImages (const juce::Image& a, const juce::Image& b, int tolerance)
    {
        auto largest = 0, count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                auto worst = 0;

                for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                    worst = std::max (worst, std::abs (d));

                largest = std::max (largest, worst);
                count += worst > tolerance ? 1 : 0;
            }
        }

        return { largest, count };
    }

    /** Falling notes over the whole range: short and long ones, repeated and overlapping. */
    void fillWithNotes (PianoRollRig& rig)
    {
        std::vector<MidiFilePlayer::NoteSpan> spans;

        for (auto i = 0; i < 120; ++i)
        {
            const auto start = 1.0f + 0.02f * (float) i;
            spans.push_back (span (start, start + (i % 5 == 0 ? 1.3f : 0.25f), 36 + (i * 7) % 61));
        }

        spans.push_back (span (1.0f, 1.5f, 60));
        spans.push_back (span (1.3f, 1.8f, 60));
        std::sort (spans.begin(), spans.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
        rig.setSpans (std::move (spans), 10.0);
        rig.setPosition (1.17);
        rig.roll.setRollMode (1);
        rig.roll.setRange (36, 96);
    }
}

TEST_F (PianoRollWidgetPaintTest, CachedPicturesLookAsTheFrameworksOwnDrawing)
{
    struct Case
    {
        const char* name;
        std::function<void (PianoRollWidget&)> style;
        float scale;
        juce::Point<int> place;
    };

    const Case cases[] {
        { "accent", [] (PianoRollWidget& r) { r.setColourMode (1); }, 1.0f, {} },
        { "rainbow", [] (PianoRollWidget& r) { r.setColourMode (0); }, 1.0f, {} },
        { "no glow", [] (PianoRollWidget& r) { r.setGlow (0, 1.0f); }, 1.0f, {} },
        { "fading, rising, round", [] (PianoRollWidget& r) { r.setFade (true); r.setFallDirection (1); r.setCorner (1.0f); }, 1.0f, {} },
        { "no border, square", [] (PianoRollWidget& r) { r.setBorder (false); r.setCorner (0.0f); }, 1.0f, {} },
        { "scaled", [] (PianoRollWidget& r) { r.setColourMode (3); }, 1.5f, {} },
        { "scaled twice", [] (PianoRollWidget& r) { r.setFade (true); }, 2.0f, {} },
        { "scaled at an odd place", [] (PianoRollWidget& r) { r.setColourMode (1); }, 1.5f, { 7, 5 } },
        { "scaled twice at an odd place", [] (PianoRollWidget& r) { r.setColourMode (0); }, 2.0f, { 7, 5 } },
    };

    for (const auto& c : cases)
    {
        PianoRollRig rig (610, 240);
        fillWithNotes (rig);
        c.style (rig.roll);
        const auto expected = renderWays (rig.roll, false, c.scale, c.place);
        const auto actual = renderWays (rig.roll, true, c.scale, c.place);
        const auto [largest, count] = compareImages (expected, actual, 4);
        // The same pictures up to the soft edges' rounding; the clip the framework is given
        // here changes them a little by itself.
        EXPECT_LE (largest, 24) << c.name;
        EXPECT_LE (count, expected.getWidth() * expected.getHeight() / 500) << c.name;
    }
}

TEST_F (PianoRollWidgetPaintTest, APaintAfterAChangeShowsIt)
{
    struct Case
    {
        const char* name;
        std::function<void (PianoRollRig&)> change;
    };

    const Case cases[] {
        { "theme", [] (PianoRollRig&) { applyThemeSolid (1, juce::Colour (0xFF3FA7FFu)); } },
        { "size", [] (PianoRollRig& rig) { rig.roll.setSize (500, 200); } },
        { "colours", [] (PianoRollRig& rig) { rig.roll.setColourMode (5); } },
        { "border", [] (PianoRollRig& rig) { rig.roll.setBorder (false); } },
        { "corner", [] (PianoRollRig& rig) { rig.roll.setCorner (0.9f); } },
        { "glow", [] (PianoRollRig& rig) { rig.roll.setGlow (1, 0.5f); } },
        { "moved on", [] (PianoRollRig& rig) { rig.setPosition (1.43); } },
    };

    for (const auto& c : cases)
    {
        applyThemeSolid (0, juce::Colour (0xFF3FA7FFu));
        PianoRollRig seen (610, 240), fresh (610, 240);

        for (auto* rig : { &seen, &fresh })
            fillWithNotes (*rig);

        renderWays (seen.roll, true, 1.0f);
        c.change (seen);
        c.change (fresh);
        const auto [largest, count] = compareImages (renderWays (fresh.roll, true, 1.0f), renderWays (seen.roll, true, 1.0f), 0);
        EXPECT_EQ (largest, 0) << c.name;
        EXPECT_EQ (count, 0) << c.name;
    }
}

// Frame after frame at every display scale, the glows of touching bars merge in working cells
// kept from paint to paint: each frame comes out as a fresh roll's first paint at that moment.
TEST_F (PianoRollWidgetPaintTest, GlowsMergedFrameAfterFrameMatchAFreshPaint)
{
    for (const auto& [scale, place] : { std::pair { 1.0f, juce::Point<int>() }, std::pair { 2.0f, juce::Point<int>() },
                                        std::pair { 1.5f, juce::Point<int> (7, 5) } })
    {
        SCOPED_TRACE (scale);
        PianoRollRig playing (610, 240);
        fillWithNotes (playing);
        playing.roll.setColourMode (0);

        for (int frame = 1; frame <= 6; ++frame)
        {
            SCOPED_TRACE (frame);
            const auto position = 1.17 + 0.013 * frame;
            playing.setPosition (position);
            const auto seen = renderWays (playing.roll, true, scale, place);

            PianoRollRig fresh (610, 240);
            fillWithNotes (fresh);
            fresh.roll.setColourMode (0);
            fresh.setPosition (position);
            const auto [largest, count] = compareImages (renderWays (fresh.roll, true, scale, place), seen, 0);
            EXPECT_EQ (largest, 0);
            EXPECT_EQ (count, 0);
        }
    }
}

// A held note grows from the now line every frame; at a speed of whole pixels a frame its far
// end keeps its place within its pixel, so its pictures are those of the frame before: the
// ends are kept apart from the middle, whose rows are alike.
TEST_F (PianoRollWidgetPaintTest, AHeldNoteGrowingEveryFrameIsDrawnFromItsKeptEnds)
{
    for (const auto& [scale, place] : { std::pair { 1.0f, juce::Point<int>() }, std::pair { 2.0f, juce::Point<int>() },
                                        std::pair { 1.5f, juce::Point<int> (7, 5) } })
    {
        SCOPED_TRACE (scale);
        PianoRollRig rig (400, 240);
        rig.roll.setRollMode (0);
        rig.roll.setRollSpeed (2.0f);
        rig.roll.setRange (48, 72);
        rig.sound ({ 60, 64 });

        // 240 pixels in 2 seconds: 2 pixels a frame at 60 Hz.
        const auto frame = [&]
        {
            rig.seconds += 1.0 / 60.0;
            rig.roll.tick();
            return renderWays (rig.roll, true, scale, place);
        };

        for (int i = 0; i < 12; ++i)
            frame();

        const auto before = rig.roll.getPictureCount();

        for (int i = 0; i < 48; ++i)
            frame();

        EXPECT_LE (rig.roll.getPictureCount() - before, 4);

        // And it looks as the framework draws it.
        const auto [largest, count] = compareImages (renderWays (rig.roll, false, scale, place), frame(), 4);
        EXPECT_LE (largest, 24);
        EXPECT_LE (count, 40);
    }
}

// A long piece played through at a fractional display scale, at a speed that lands the notes on
// ever new fractions of a pixel, in many colours fading away: the pictures kept for them stay
// within a bound however long it plays.
TEST_F (PianoRollWidgetPaintTest, PicturesKeptThroughALongPieceStayBounded)
{
    PianoRollRig rig (610, 240);
    std::vector<MidiFilePlayer::NoteSpan> spans;

    for (int i = 0; i < 2000; ++i)
    {
        const auto start = 1.0f + 0.011f * (float) i;
        spans.push_back (span (start, start + 0.05f + 0.037f * (float) (i % 23), 36 + (i * 7) % 61, i % 16));
    }

    std::sort (spans.begin(), spans.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
    rig.setSpans (std::move (spans), 30.0);
    rig.roll.setRollMode (1);
    rig.roll.setRange (36, 96);
    rig.roll.setColourMode (0);
    rig.roll.setFade (true);
    rig.roll.setRollSpeed (1.37f);

    auto position = 1.0;
    const auto frame = [&]
    {
        position += 1.0 / 60.0;
        rig.setPosition (position);
        rig.seconds += 1.0 / 60.0;
        rig.roll.tick();
        renderWays (rig.roll, true, 1.5f, { 7, 5 });
    };

    for (int i = 0; i < 120; ++i)
        frame();

    const auto before = tonefold::test::heapInUse();

    for (int i = 0; i < 600; ++i)
        frame();

    const auto grown = (double) tonefold::test::heapInUse() - (double) before;
    EXPECT_LT (grown, 40.0 * 1024.0 * 1024.0);
}
