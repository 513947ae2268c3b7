#include "widgets/WidgetFactory.h"

#include "processor/TonefoldProcessor.h"
#include "theory/ChordSnapshot.h"
#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <functional>

using tonefold::test::ProcessorHarness;

namespace
{
    /** The widget painted whole, as a window of the display scale paints it with the widget at
        an odd logical position: at 150 % its corner falls on half a physical pixel. */
    juce::Image paintAt (juce::Component& widget, float scale)
    {
        constexpr int left = 7, top = 5;
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) (widget.getWidth() + 2 * left) * scale),
                           juce::roundToInt ((float) (widget.getHeight() + 2 * top) * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::translation ((float) left, (float) top).scaled (scale));
        widget.paintEntireComponent (g, false);
        return image;
    }

    /** The largest difference of any channel of any pixel. */
    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return 256;

        auto worst = 0;

        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y).getPixelARGB(), q = b.getPixelAt (x, y).getPixelARGB();
                worst = juce::jmax (worst, std::abs ((int) p.getAlpha() - (int) q.getAlpha()), std::abs ((int) p.getRed() - (int) q.getRed()));
                worst = juce::jmax (worst, std::abs ((int) p.getGreen() - (int) q.getGreen()), std::abs ((int) p.getBlue() - (int) q.getBlue()));
            }
        }

        return worst;
    }

    /** Something the options change under every widget, and what the editor then tells them. */
    struct Change
    {
        const char* what;
        std::function<void()> apply, undo;
        std::function<void (VizWidget&)> tell;
    };

    class KeptPicturesTest : public ::testing::Test
    {
    protected:
        KeptPicturesTest()
        {
            loadEmbeddedFonts();
            applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
            appGlowEnabled = true;
            appGlowAmount = 1.0f;
        }

        ~KeptPicturesTest() override
        {
            setWidgetFontOverride ({});
            setAppNoteNaming (0);
            applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
        }

        /** A widget of the type with the chord held, sized as on a canvas. */
        std::unique_ptr<VizWidget> make (const juce::String& id)
        {
            auto widget = makeWidget (harness.processor, [] {}, id);

            if (widget != nullptr)
            {
                widget->setSize (360, 240);
                widget->chordChanged (buildChordSnapshot (chord, chord, 0));
            }

            return widget;
        }

        ProcessorHarness harness;
        const std::vector<int> chord { 48, 52, 55, 59, 62, 66 };
    };
}

// Every widget that keeps pictures between paints keys them on what they are drawn from: after
// the options change the font, the note names or the theme, its next paint is that of a widget
// made afresh, at every display scale and position.
TEST_F (KeptPicturesTest, AWidgetRepaintedAfterTheFontNamesOrThemeChangedLooksAsANewOne)
{
    const juce::StringArray ids { "keyboard", "circleOfFifths", "chromaticStrip", "padGrid", "chordName", "notePills", "keyBadge",
                                  "musicStaff", "spectrum", "oscilloscope", "waveform", "vuMeter", "loudness", "stereometer" };

    const Change changes[] {
        { "the widget font", [] { setWidgetFontOverride (monoFamilyName()); }, [] { setWidgetFontOverride ({}); },
          [] (VizWidget& w) { w.fontChanged(); w.resized(); } },
        { "the note names", [] { setAppNoteNaming (2); }, [] { setAppNoteNaming (0); }, [] (VizWidget& w) { w.namingChanged(); } },
        { "the theme", [] { applyThemeSolid (1, juce::Colour (0xFF3080FFu)); }, [] { applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu)); },
          [] (VizWidget& w) { w.accentChanged(); } },
    };

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        for (const auto& change : changes)
        {
            for (const auto& id : ids)
            {
                SCOPED_TRACE (id + ", " + change.what + ", scale " + juce::String (scale));
                auto kept = make (id);
                ASSERT_NE (kept, nullptr);
                paintAt (*kept, scale);

                change.apply();
                change.tell (*kept);
                const auto repainted = paintAt (*kept, scale);

                auto fresh = make (id);
                change.tell (*fresh);
                const auto expected = paintAt (*fresh, scale);
                change.undo();

                EXPECT_EQ (largestDifference (repainted, expected), 0);
            }
        }
    }
}
