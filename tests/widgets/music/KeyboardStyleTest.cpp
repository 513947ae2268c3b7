/*
 * Pins the built-in keyboard styles value by value, then their lookup by name, and finally paints
 * them side by side into an image for each theme. The tables here are a second copy of the data,
 * so a changed style has to be changed in both places. The drawing takes its accent and text
 * colours from the global ThemePalette, so the theme must be applied before a swatch is drawn. The
 * picture test has no expectations of its own; its result is the saved PNG.
 */
#include "widgets/music/KeyboardStyle.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

TEST (KeyboardStyleTest, SixStylesInTheirOrder)
{
    struct Row
    {
        const char* name;
        juce::uint32 whiteTop, whiteBottom, blackTop, blackBottom, octaveLabel, gap;
        float keyGap, whiteCorner, blackCorner;
        int litKeysOnly;
    };

    // The order is part of the contract, since the first row is also the fallback for unknown
    // names. Neon has key colours with zero alpha and is the one row that sets litKeysOnly, so its
    // unlit keys are not seen.
    const Row expected[] {
        { "Console Light", 0xFFFFFFFF, 0xFFDDDDE1, 0xFF2C2C30, 0xFF121215, 0xFF6A6A70, 0xFF0A0A0C, 0.6f, 2.5f, 2.0f, 0 },
        { "Mono", 0xFFFFFFFF, 0xFFDDDDE1, 0xFF1F1F22, 0xFF1F1F22, 0xFF6A6A70, 0xFF0A0A0C, 0.6f, 2.5f, 2.0f, 0 },
        { "Classic Ivory", 0xFFFDFBF2, 0xFFE8E2CF, 0xFF2A2622, 0xFF0E0B08, 0xFF8A7F66, 0xFF0A0A0C, 0.6f, 2.5f, 2.0f, 0 },
        { "Graphite", 0xFF3C3C42, 0xFF232328, 0xFF101013, 0xFF050506, 0xFF9A9AA4, 0xFF0A0A0C, 0.8f, 1.5f, 1.5f, 0 },
        { "Flat Mono", 0xFFEDEDED, 0xFFEDEDED, 0xFF1A1A1A, 0xFF1A1A1A, 0xFF777777, 0xFF000000, 1.0f, 1.0f, 1.0f, 0 },
        { "Neon", 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x99FFFFFF, 0x00000000, 0.75f, 2.0f, 2.0f, 1 },
    };

    const auto& styles = keyboardStyles();
    // Must stop the test when it fails: the loop below indexes expected[] by the size of styles
    // and would read past its end.
    ASSERT_EQ (styles.size(), std::size (expected));
    // Two calls give the same list, so a reference to a style can be kept between calls.
    EXPECT_EQ (&keyboardStyles(), &styles);

    for (size_t i = 0; i < styles.size(); ++i)
    {
        const auto& s = styles[i];
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        EXPECT_EQ (s.name, e.name);
        EXPECT_EQ (s.whiteTop, e.whiteTop);
        EXPECT_EQ (s.whiteBottom, e.whiteBottom);
        EXPECT_EQ (s.blackTop, e.blackTop);
        EXPECT_EQ (s.blackBottom, e.blackBottom);
        EXPECT_EQ (s.octaveLabelColour, e.octaveLabel);
        EXPECT_EQ (s.gapColour, e.gap);
        EXPECT_FLOAT_EQ (s.keyGap, e.keyGap);
        EXPECT_FLOAT_EQ (s.whiteCorner, e.whiteCorner);
        EXPECT_FLOAT_EQ (s.blackCorner, e.blackCorner);
        EXPECT_EQ (s.litKeysOnly, e.litKeysOnly);
        // These three are the same for the six styles, so they are checked here and not repeated
        // in the rows.
        EXPECT_EQ (s.keyLabelColour, 0u);
        EXPECT_FLOAT_EQ (s.hoverAlpha, 0.16f);
        EXPECT_FLOAT_EQ (s.saturation, 1.0f);
    }
}

TEST (KeyboardStyleTest, LookUpByExactNameFallsBackToTheFirst)
{
    struct Case
    {
        const char* asked;
        const char* found;
    };

    // The name must match exactly: a lower-case letter, a trailing space or an empty string all
    // lead to the first style, so a caller gets a usable style for whatever name it holds.
    const Case cases[] {
        { "Graphite", "Graphite" },
        { "Neon", "Neon" },
        { "graphite", "Console Light" },   // names are case-sensitive
        { "Graphite ", "Console Light" },
        { "", "Console Light" },
        { "Unknown Style", "Console Light" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        EXPECT_EQ (findKeyboardStyle (c.asked).name, c.found);
    }

    // A copy is a value of its own.
    auto copy = findKeyboardStyle ("Mono");
    // Writing 9 into the copy must leave the list at 0.6, or one keyboard's change would show in
    // others.
    copy.keyGap = 9.0f;
    EXPECT_FLOAT_EQ (findKeyboardStyle ("Mono").keyGap, 0.6f);
}

namespace
{
    /** A plain octave in the style's colours: not the drawn keyboard, only what each style
        paints with, so the six can be compared side by side. */
    void drawSwatch (juce::Graphics& g, const KeyboardStyle& style, juce::Rectangle<float> area)
    {
        const auto lit = ThemePalette::accent;
        // The gap colour goes down first over the whole area. What the keys leave uncovered then
        // shows as the gaps, and with Neon's zero alpha the canvas stays visible.
        g.setColour (juce::Colour (style.gapColour));
        g.fillRect (area);

        const auto keyWidth = area.getWidth() / 7.0f;
        const bool litWhite[] { true, false, true, false, false, false, false };

        for (int i = 0; i < 7; ++i)
        {
            // keyGap is taken off both sides, so two neighbours stand twice as far apart: 0.6
            // gives 1.2.
            auto key = juce::Rectangle<float> (area.getX() + (float) i * keyWidth, area.getY(), keyWidth, area.getHeight())
                           .reduced (style.keyGap, 0.0f);

            if (style.litKeysOnly == 1)
                key = key.withTrimmedTop (4.0f);

            juce::Path shape;
            // The four flags run top left, top right, bottom left, bottom right, so just the lower
            // corners are round.
            shape.addRoundedRectangle (key.getX(), key.getY(), key.getWidth(), key.getHeight(),
                                       style.whiteCorner, style.whiteCorner, false, false, true, true);

            if (litWhite[i])
                g.setColour (lit);
            else
                g.setGradientFill (juce::ColourGradient (juce::Colour (style.whiteTop), key.getTopLeft(),
                                                         juce::Colour (style.whiteBottom), key.getBottomLeft(), false));

            // In a lit-only style the unlit keys are skipped altogether, not painted with
            // transparent colours.
            if (litWhite[i] || style.litKeysOnly == 0)
                g.fillPath (shape);
        }

        // Counted in white keys from the left edge. 3 is left out because E and F have no black
        // key between them.
        const float blackAt[] { 1.0f, 2.0f, 4.0f, 5.0f, 6.0f };

        for (int i = 0; i < 5; ++i)
        {
            // Centred on the line between two white keys: 0.3 of a key to its left and 0.6 wide.
            // Drawn after the white keys, as it lies on top of them.
            auto key = juce::Rectangle<float> (area.getX() + blackAt[i] * keyWidth - keyWidth * 0.3f, area.getY(),
                                               keyWidth * 0.6f, area.getHeight() * 0.6f);

            if (style.litKeysOnly == 1)
                key = key.withTrimmedTop (4.0f);

            juce::Path shape;
            shape.addRoundedRectangle (key.getX(), key.getY(), key.getWidth(), key.getHeight(),
                                       style.blackCorner, style.blackCorner, false, false, true, true);

            // Index 3 sits at 5, between G and A. Together with the lit white keys 0 and 2 the
            // swatch shows C, E and G#.
            if (i == 3)
                g.setColour (lit.darker (0.3f));
            else
                g.setGradientFill (juce::ColourGradient (juce::Colour (style.blackTop), key.getTopLeft(),
                                                         juce::Colour (style.blackBottom), key.getBottomLeft(), false));

            if (i == 3 || style.litKeysOnly == 0)
                g.fillPath (shape);
        }

        g.setColour (juce::Colour (style.octaveLabelColour));
        g.setFont (uiFont (10.0f, 500));
        g.drawText ("C4", juce::Rectangle<float> (area.getX(), area.getBottom() - 16.0f, keyWidth, 14.0f),
                    juce::Justification::centred);
    }
}

TEST (KeyboardStyleTest, GallerySwatches)
{
    loadEmbeddedFonts();

    for (const auto mode : { 0, 1 })
    {
        applyThemeSolid (mode, juce::Colour (0xFFFF5B5Bu));
        const auto& styles = keyboardStyles();
        constexpr float scale = 2.0f;
        // 170 units for each style, so six at scale 2 make 2040 by 260 pixels.
        juce::Image image (juce::Image::ARGB, (int) (styles.size() * 170 * scale), (int) (130 * scale), true,
                           juce::SoftwareImageType());
        {
            // The block ends the Graphics before the image is saved, so drawing is finished by
            // then.
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (ThemePalette::canvasBackground);

            for (size_t i = 0; i < styles.size(); ++i)
            {
                // A swatch is 150 wide in a step of 170. The last one ends at 10 + 850 + 150 =
                // 1010, inside the 1020.
                const auto x = 10.0f + (float) i * 170.0f;
                g.setColour (ThemePalette::textSecondary);
                g.setFont (uiFont (11.0f, 500));
                g.drawText (styles[i].name, juce::Rectangle<float> (x, 4.0f, 160.0f, 16.0f), juce::Justification::centredLeft);
                drawSwatch (g, styles[i], { x, 26.0f, 150.0f, 96.0f });
            }
        }

        tonefold::test::saveGalleryPng (image, juce::String ("keyboard-styles-") + (mode == 0 ? "dark" : "light") + ".png");
    }

    // The loop ends in the light theme. The theme is global, so later tests would otherwise start
    // with it.
    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}
