#include "widgets/music/KeyboardWidget.h"

#include "canvas/WidgetFrame.h"
#include "theory/ChordSnapshot.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

namespace
{
    /** Draws every frame of a list into one picture, one under the other, on the canvas colour. */
    juce::Image stack (std::vector<juce::Component*> parts, int width, float scale = 1.5f)
    {
        auto height = 0;

        for (auto* c : parts)
            height += c->getHeight() + 10;

        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) (width + 20) * scale),
                           juce::roundToInt ((float) (height + 10) * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (ThemePalette::canvasBackground);

        auto y = 10;

        for (auto* c : parts)
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (10, y);
            c->paintEntireComponent (g, false);
            y += c->getHeight() + 10;
        }

        return image;
    }

    ChordSnapshot heldChord()
    {
        // C major seventh with the E held only by the pedal.
        auto snapshot = buildChordSnapshot ({ 48, 60, 64, 67, 71 }, { 48, 60, 67, 71 }, 0);
        return snapshot;
    }

    struct Fixture
    {
        juce::MidiKeyboardState state;
        bool sustain = true;
        std::unique_ptr<WidgetFrame> frame;
        KeyboardWidget* widget = nullptr;

        Fixture (int width, int height)
        {
            auto owned = std::make_unique<KeyboardWidget> (state, [this] (bool on) { sustain = on; }, [this] { return sustain; });
            widget = owned.get();
            frame = std::make_unique<WidgetFrame> (std::move (owned), "keyboard", "Keyboard", 4, 1);
            frame->setBounds (0, 0, width, height);
        }
    };
}

TEST (KeyboardWidgetGalleryTest, StylesThemesAndOverlays)
{
    loadEmbeddedFonts();

    for (const auto mode : { 0, 1 })
    {
        applyThemeSolid (mode, juce::Colour (0xFFFF5B5Bu));
        std::vector<std::unique_ptr<Fixture>> fixtures;
        std::vector<juce::Component*> parts;

        for (const auto& style : keyboardStyles())
        {
            auto f = std::make_unique<Fixture> (900, 150);
            f->widget->setStyleByName (style.name);
            f->widget->setSustainFade (true);
            f->widget->setShowSustain (true);
            f->widget->setRange (36, 84);
            f->state.noteOn (1, 48, 0.8f);
            f->state.noteOn (1, 60, 0.8f);
            f->state.noteOn (1, 64, 0.8f);
            f->state.noteOn (1, 67, 0.8f);
            f->state.noteOn (1, 70, 0.8f);
            auto snapshot = buildChordSnapshot ({ 48, 60, 64, 67, 70 }, { 48, 60, 67, 70 }, 0);
            f->widget->chordChanged (snapshot);
            f->widget->getKeyboard().refreshSnapshot();
            parts.push_back (f->frame.get());
            fixtures.push_back (std::move (f));
        }

        tonefold::test::saveGalleryPng (stack (parts, 900),
                                        juce::String ("keyboard-widget-styles-") + (mode == 0 ? "dark" : "light") + ".png");
    }

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}
