/*
 * Checks the width an IconTextButton asks for and the pixels it paints. The width tests rebuild
 * the expected sum from fixed parts for margin, icon, dot, gap and chevron plus the measured
 * caption. The paint tests render a button into an image and read single pixels at computed
 * places. Both depend on the global uiScale and theme, so a test that needs another scale sets it
 * before it measures or paints, and the fixture puts both back afterwards.
 */
#include "ui/IconTextButton.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

namespace
{
    class IconTextButtonTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            loadEmbeddedFonts();
            applyTheme (0, AccentPaint());
        }

        // The scale and the theme are globals. SetUp does not touch uiScale, so it relies on this
        // reset: a scale of 3 left behind would change the sizes the next test in the same process
        // sees.
        void TearDown() override
        {
            uiScale = 1.0f;
            applyTheme (0, AccentPaint());
        }
    };

    /** Compares two colours channel by channel, allowing for premultiplied rounding. */
    ::testing::AssertionResult closeTo (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        // A half-transparent pixel is stored premultiplied, and reading the colour back loses low
        // bits. At alpha 102 one stored step stands for 255 / 102 = 2.5 of a channel, so a value
        // can come back about 1 off.
        const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

        if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
            && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
    }

    juce::Colour centrePixel (IconTextButton& button)
    {
        // The snapshot scale of 1 makes one image pixel equal one component unit, so the button
        // must have its size by now. An 80 by 60 button is read at (40, 30).
        const auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
        return image.getPixelAt (button.getWidth() / 2, button.getHeight() / 2);
    }
}

TEST_F (IconTextButtonTest, IdealWidths)
{
    // Reads uiScale at each call, so the same lambda measures with a 14 high font at first and a
    // 28 high one after the scale is doubled below.
    const auto tw = [] (const juce::String& text) { return textWidth (uiFont (14.0f * uiScale, 500), text); };

    IconTextButton iconOnly ("Settings");
    iconOnly.setStyle (IconTextButton::field);
    iconOnly.setIcon (IconTextButton::gear);
    iconOnly.setIconOnly (true);
    EXPECT_EQ (iconOnly.getIdealWidth(), 16 + 12);

    IconTextButton withCaption ("Settings");
    withCaption.setStyle (IconTextButton::field);
    withCaption.setIcon (IconTextButton::gear);
    EXPECT_EQ (withCaption.getIdealWidth(), 20 + 12 + 8 + tw ("Settings"));

    IconTextButton plain ("Record");
    EXPECT_EQ (plain.getIdealWidth(), 26 + tw ("Record"));

    IconTextButton everything ("Format");
    everything.setIcon (IconTextButton::recordDot);
    everything.setDotColour (0xFF3DDC8A);
    everything.setShowsChevron();
    // Besides the caption this adds up to 73: margin 26, icon 12, dot 14, gap 8 and chevron 13.
    EXPECT_EQ (everything.getIdealWidth(), 26 + 12 + 14 + 8 + tw ("Format") + 13);

    IconTextButton mono ("120 BPM");
    mono.setMonoCaption();
    EXPECT_EQ (mono.getIdealWidth(), 26 + textWidth (uiMonoFont (11.5f, 500), "120 BPM"));

    uiScale = 2.0f;
    // No setter runs between the scale change and this call, so the width has to come from the
    // current scale and not from a stored result: 28 becomes 56.
    EXPECT_EQ (iconOnly.getIdealWidth(), 32 + 24);
    EXPECT_EQ (withCaption.getIdealWidth(), 40 + juce::roundToInt (24.0f + 16.0f + (float) tw ("Settings")));
}

TEST_F (IconTextButtonTest, IdealWidthRoundsTheExactCaptionWidth)
{
    // At a fractional scale the margin and the content are each rounded once, from the exact
    // caption width: rounding the caption first can add or lose a pixel.
    const auto exactWidth = [] (const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (uiFont (14.0f * uiScale, 500), text, 0.0f, 0.0f);
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    };

    int differing = 0;

    for (auto scale : { 1.0f, 1.25f, 1.5f, 1.75f })
    {
        uiScale = scale;

        for (auto caption : { "Record", "Settings", "Layouts", "Add widget", "Sustain", "Format", "Go" })
        {
            SCOPED_TRACE (juce::String (caption) + " at " + juce::String (scale));
            IconTextButton button (caption);
            button.setDotColour (0xFF3DDC8A);

            const auto content = 14.0f * scale + exactWidth (caption);
            const auto expected = juce::roundToInt (26.0f * scale) + juce::roundToInt (content);
            EXPECT_EQ (button.getIdealWidth(), expected);

            // Counts the cases where rounding the caption first gives another sum. At scale 1.25
            // the dot part is 14 * 1.25 = 17.5, so a whole-pixel caption puts the content exactly
            // on a half, while the exact width may fall on either side of it. With no such case
            // the test could not tell the two methods apart.
            if (expected != juce::roundToInt (26.0f * scale) + juce::roundToInt (14.0f * scale + (float) textWidth (uiFont (14.0f * scale, 500), caption)))
                ++differing;
        }
    }

    EXPECT_GT (differing, 0) << "no case tells exact from rounded caption widths";
}

TEST_F (IconTextButtonTest, AccentFillContentDependsOnTheAccentBrightness)
{
    struct Case { juce::uint32 accent; juce::uint32 content; };
    const Case cases[] {
        { 0xFFFF5B5B, 0xFFFFFFFF },
        { 0xFFEAB308, 0xFF16161A },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (toHexString (c.accent));
        applyThemeSolid (0, juce::Colour (c.accent));
        // Enlarges the glyph so that the centre pixel lies well inside it, away from blended
        // edges, and can be compared exactly.
        uiScale = 3.0f;

        IconTextButton button ("Stop");
        button.setStyle (IconTextButton::accentFill);
        button.setIcon (IconTextButton::stop);
        button.setIconOnly (true);
        button.setSize (80, 60);
        EXPECT_EQ (centrePixel (button).getARGB(), c.content);
    }
}

TEST_F (IconTextButtonTest, FieldIconOnlyGlyphUsesTheIconColourAndArrowDownTheAccent)
{
    uiScale = 3.0f;
    IconTextButton button ("Stop");
    button.setStyle (IconTextButton::field);
    button.setIcon (IconTextButton::stop);
    button.setIconOnly (true);
    button.setSize (80, 60);
    EXPECT_EQ (centrePixel (button).getARGB(), ThemePalette::iconColour.getARGB());

    IconTextButton arrow ("Down");
    arrow.setStyle (IconTextButton::outlined);
    arrow.setIcon (IconTextButton::arrowDown);
    arrow.setIconOnly (true);
    arrow.setEnabled (false);
    arrow.setSize (80, 60);
    const auto image = arrow.createComponentSnapshot (arrow.getLocalBounds(), true, 1.0f);
    // The arrow is disabled, so its pixel is dimmed. Forcing the alpha to 0xFF leaves only the hue
    // to compare, and (40, 35) lies on the shaft just below the centre.
    EXPECT_TRUE (closeTo (image.getPixelAt (40, 35).withAlpha ((juce::uint8) 0xFF), ThemePalette::accent));
}

TEST_F (IconTextButtonTest, DisabledContentIsDimmedButTheBorderIsNot)
{
    uiScale = 3.0f;
    IconTextButton button ("Stop");
    button.setIcon (IconTextButton::stop);
    button.setIconOnly (true);
    button.setEnabled (false);
    button.setSize (80, 60);

    const auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
    // Alpha 0x66 is 102 of 255, which is 40 percent.
    EXPECT_TRUE (closeTo (image.getPixelAt (40, 30), ThemePalette::textSecondary.withAlpha ((juce::uint8) 0x66)));
    EXPECT_NEAR (image.getPixelAt (40, 0).getAlpha(), ThemePalette::outline.getAlpha(), 1);   // hairline at full colour
}

TEST_F (IconTextButtonTest, DotColourAndSetters)
{
    IconTextButton button ("Rec");
    EXPECT_EQ (button.getStyle(), IconTextButton::outlined);
    EXPECT_EQ (button.getIcon(), 0);
    button.setDotColour (0xFF3DDC8A);
    // Setting the same colour twice must keep it and not toggle it off; only 0 clears the dot.
    button.setDotColour (0xFF3DDC8A);
    EXPECT_EQ (button.getDotColour(), 0xFF3DDC8Au);
    button.setDotColour (0);
    EXPECT_EQ (button.getDotColour(), 0u);
    EXPECT_EQ (button.getButtonText(), "Rec");
}

TEST_F (IconTextButtonTest, GlyphBoxScalesButItsLinesDoNot)
{
    // The plus glyph: a bar across 0.84 of the box, 1.7 pixels thick at every scale.
    struct Case { float scale; int insideX; };
    const Case cases[] { { 1.0f, 26 }, { 2.0f, 21 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        uiScale = c.scale;
        IconTextButton button ("Add");
        button.setStyle (IconTextButton::field);
        button.setIcon (IconTextButton::plus);
        button.setIconOnly (true);
        button.setSize (60, 40);

        const auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
        const auto background = image.getPixelAt (5, 20);
        const auto box = 12.0f * c.scale;
        // Left end of the bar, half of 0.84 boxes from the centre at x = 30. Scale 1 gives 30 -
        // 5.04 = 24.96 and scale 2 gives 30 - 10.08 = 19.92, so columns 26 and 21 are inside the
        // bar yet left of the upright, and columns 22 and 17 are outside.
        const auto barStart = 30.0f - 0.42f * box;

        EXPECT_NE (image.getPixelAt (c.insideX, 20), background);
        EXPECT_EQ (image.getPixelAt ((int) barStart - 2, 20), background);
        // A 1.7 pixel bar centred on y = 20 covers 19.15 to 20.85, so rows 17 and 22 stay clear of
        // it.
        EXPECT_EQ (image.getPixelAt (c.insideX, 17), background);
        EXPECT_EQ (image.getPixelAt (c.insideX, 22), background);
    }
}
