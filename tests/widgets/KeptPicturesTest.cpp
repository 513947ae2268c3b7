#include "widgets/WidgetFactory.h"

#include "widgets/music/PianoRollWidget.h"

#include "processor/TonefoldProcessor.h"
#include "theory/ChordSnapshot.h"
#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include "support/ProcessorHarness.h"
#include "analysis/AnalysisSignals.h"

#include <gtest/gtest.h>

#include <functional>

using tonefold::test::ProcessorHarness;

namespace
{
    /** The widget painted whole, as a window of the display scale paints it with the widget at a
        logical position, odd unless given: at 150 % its corner falls on half a physical pixel. */
    juce::Image paintAt (juce::Component& widget, float scale, int left = 7, int top = 5)
    {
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
            tonefold::test::feedTap (harness.processor.analysisTap, tonefold::test::chordWithNoise(), 32768);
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
            // The piano roll's bars grow with time: its clock stands still, the chord pressed a
            // second before every paint.
            std::unique_ptr<VizWidget> widget;

            if (id == "pianoRoll")
                widget = std::make_unique<PianoRollWidget> (&harness.processor.player, [this] { return clockSeconds; });
            else
                widget = makeWidget (harness.processor, [] {}, id);

            if (widget != nullptr)
            {
                widget->setSize (360, 240);
                clockSeconds = 10.0;
                widget->chordChanged (buildChordSnapshot (chord, chord, 0));
                widget->tick();
                clockSeconds = 11.0;
            }

            return widget;
        }

        /** Every widget the factory makes but the camera (whose picture is the camera's). */
        const juce::StringArray ids { "keyboard", "pianoRoll", "chordName", "circleOfFifths", "notePills", "chromaticStrip",
                                      "keyBadge", "musicStaff", "padGrid", "metronome", "beatBar", "oscilloscope", "spectrum",
                                      "spectrogram", "waveform", "vuMeter", "loudness", "stereometer" };

        ProcessorHarness harness;
        double clockSeconds = 11.0;
        const std::vector<int> chord { 48, 52, 55, 59, 62, 66 };
    };
}

// Every widget that keeps pictures between paints keys them on what they are drawn from: after
// the options change the font, the note names, the theme or the glow, its next paint is that of a
// widget made afresh, at every display scale and position.
TEST_F (KeptPicturesTest, AWidgetRepaintedAfterTheFontNamesThemeOrGlowChangedLooksAsANewOne)
{
    const Change changes[] {
        { "the widget font", [] { setWidgetFontOverride (monoFamilyName()); }, [] { setWidgetFontOverride ({}); },
          [] (VizWidget& w) { w.fontChanged(); w.resized(); } },
        { "the note names", [] { setAppNoteNaming (2); }, [] { setAppNoteNaming (0); }, [] (VizWidget& w) { w.namingChanged(); } },
        { "the theme", [] { applyThemeSolid (1, juce::Colour (0xFF3080FFu)); }, [] { applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu)); },
          [] (VizWidget& w) { w.accentChanged(); } },
        { "a gradient accent", [] { applyTheme (0, parseAccentPaint ("0:FF5B8CFF,0.5:FFB45BFF,1:FFFF5BA8", {})); },
          [] { applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu)); }, [] (VizWidget& w) { w.accentChanged(); } },
        // The editor only repaints for the glow: the widgets read it as they paint.
        { "the glow off", [] { appGlowEnabled = false; }, [] { appGlowEnabled = true; }, [] (VizWidget&) {} },
        { "the glow amount", [] { appGlowAmount = 0.4f; }, [] { appGlowAmount = 1.0f; }, [] (VizWidget&) {} },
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

// A window moved to a display of another scale, or a widget moved on the canvas, finds no picture
// kept for where it was.
TEST_F (KeptPicturesTest, AWidgetMovedToAnotherScaleOrPlaceLooksAsANewOne)
{
    struct Move { float scale, newScale; int dx, dy; };
    const Move moves[] { { 1.0f, 2.0f, 0, 0 }, { 2.0f, 1.0f, 0, 0 }, { 1.0f, 1.5f, 0, 0 }, { 2.0f, 1.5f, 0, 0 },
                         { 1.25f, 1.5f, 0, 0 }, { 1.5f, 1.5f, 1, 0 }, { 1.5f, 1.5f, 0, 3 }, { 1.25f, 1.25f, 1, 1 },
                         { 2.0f, 2.0f, 1, 1 } };

    for (const auto& move : moves)
    {
        for (const auto& id : ids)
        {
            SCOPED_TRACE (id + ", scale " + juce::String (move.scale) + " to " + juce::String (move.newScale) + ", moved by "
                          + juce::String (move.dx) + ", " + juce::String (move.dy));
            auto kept = make (id);
            ASSERT_NE (kept, nullptr);
            paintAt (*kept, move.scale);
            const auto repainted = paintAt (*kept, move.newScale, 7 + move.dx, 5 + move.dy);

            auto fresh = make (id);
            EXPECT_EQ (largestDifference (repainted, paintAt (*fresh, move.newScale, 7 + move.dx, 5 + move.dy)), 0);
        }
    }
}

// A widget's own settings changed (each saved value in turn, loaded back changed) draw as a widget
// loaded with them from the start, whatever it kept from before.
TEST_F (KeptPicturesTest, AWidgetWhoseSettingsChangedLooksAsOneLoadedWithThem)
{
    constexpr auto scale = 1.5f;

    for (const auto& id : ids)
    {
        juce::XmlElement saved ("WIDGET");
        make (id)->saveSettings (saved);

        for (int a = 0; a < saved.getNumAttributes(); ++a)
        {
            const auto name = saved.getAttributeName (a);
            const auto value = saved.getAttributeValue (a);
            juce::StringArray variants;

            if (name == "kbStyle")
                variants.addArray ({ "Neon", "Classic Ivory", "Flat Mono", "Graphite" });
            else if (value == "true" || value == "false")
                variants.add (value == "true" ? "false" : "true");
            else if (value.isNotEmpty() && value.containsOnly ("-0123456789"))
                variants.addArray ({ juce::String (value.getIntValue() + 1), juce::String (value.getIntValue() + 2),
                                     juce::String (value.getIntValue() - 1) });
            else if (value.isNotEmpty() && value.containsOnly ("-0123456789."))
                variants.addArray ({ juce::String (value.getDoubleValue() * 0.5 + 0.3), juce::String (value.getDoubleValue() * 1.5 + 1.0) });

            for (const auto& variant : variants)
            {
                SCOPED_TRACE (id + ", " + name + " from " + value + " to " + variant);
                auto changed = saved;
                changed.setAttribute (name, variant);

                auto kept = make (id);
                kept->loadSettings (saved);
                paintAt (*kept, scale);
                kept->loadSettings (changed);
                const auto repainted = paintAt (*kept, scale);

                auto fresh = make (id);
                fresh->loadSettings (changed);
                EXPECT_EQ (largestDifference (repainted, paintAt (*fresh, scale)), 0);
            }
        }
    }
}
