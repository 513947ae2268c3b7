#include "ui/EmbeddedFonts.h"
#include "ui/GlyphFallback.h"
#include "ui/TonefoldLookAndFeel.h"

#include "support/GlyphInk.h"

#include <gtest/gtest.h>

namespace
{
    /** The first and last columns that hold a pixel brighter than the background. */
    juce::Range<int> inkedColumns (const juce::Image& image)
    {
        int first = -1, last = -1;

        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.3f)
                {
                    if (first < 0)
                        first = x;

                    last = x;
                    break;
                }

        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }
}

TEST (GlyphFallbackTest, TheInterfaceFontLacksTheStatusSignsButHasLetters)
{
    loadEmbeddedFonts();
    const auto font = uiFont (12.0f, 400);

    for (auto letter : { 'A', 'g', '1', '/', ':' })
        EXPECT_TRUE (fontHasGlyph (font, (juce::juce_wchar) letter)) << (char) letter;

    for (juce::juce_wchar sign : { 0x25CF, 0x25BE, 0x25B6, 0x270E })
        EXPECT_FALSE (fontHasGlyph (font, sign)) << std::hex << (int) sign;
}

TEST (GlyphFallbackTest, DrawsTheWholeLineWithinTheArea)
{
    loadEmbeddedFonts();

    for (const auto* text : { "Record", "\xe2\x97\x8f Record \xe2\x96\xbe" })
    {
        juce::Image image (juce::Image::RGB, 200, 30, true);
        {
            juce::Graphics g (image);
            drawTextWithGlyphFallback (g, juce::String::fromUTF8 (text), uiFont (12.0f, 400), juce::Colours::white,
                                       { 20, 0, 120, 30 }, juce::Justification::centredLeft);
        }

        const auto inked = inkedColumns (image);
        EXPECT_FALSE (inked.isEmpty()) << text;
        EXPECT_GE (inked.getStart(), 20) << text;
        EXPECT_LE (inked.getEnd(), 140) << text;
    }
}

TEST (GlyphFallbackTest, TheMissingDotComesFromTheSystemFontWhateverTheDefaultLookAndFeel)
{
    // The interface look and feel answers the default sans-serif name with the embedded interface
    // font, which has no dot: the fallback must not ask for the font by that name.
    loadEmbeddedFonts();
    TonefoldLookAndFeel lookAndFeel;

    for (auto* defaultLookAndFeel : { (juce::LookAndFeel*) nullptr, (juce::LookAndFeel*) &lookAndFeel })
    {
        // As at start-up: no typeface is looked up by name yet under this look and feel.
        juce::LookAndFeel::setDefaultLookAndFeel (defaultLookAndFeel);
        juce::Typeface::clearTypefaceCache();
        juce::Image image (juce::Image::RGB, 60, 60, true);
        {
            juce::Graphics g (image);
            drawTextWithGlyphFallback (g, juce::String::fromUTF8 ("\xe2\x97\x8f"), uiFont (40.0f, 400),
                                       juce::Colours::white, image.getBounds(), juce::Justification::centred);
        }

        EXPECT_TRUE (tonefold::test::glyphFilledAtTheMiddle (image, tonefold::test::firstGlyphBounds (image, image.getBounds()))) << (defaultLookAndFeel != nullptr ? "interface look and feel" : "plain");
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}
