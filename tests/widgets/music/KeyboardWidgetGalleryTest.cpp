/*
 * Saves pictures of whole keyboard widgets in the dark and light themes, for comparison by eye;
 * the tests hold no expectations. Every case has a Fixture with its own note state and a framed
 * widget, gets its notes, settings and chord, and is refreshed before it is drawn. Theme and hold
 * settings are global, so a picture must be made while its own theme is applied, and the settings
 * are put back afterwards.
 */
#include "widgets/music/KeyboardWidget.h"

#include "canvas/SettingsStack.h"
#include "canvas/WidgetFrame.h"
#include "theory/HoldSettings.h"
#include "theory/ChordSnapshot.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

namespace
{
    // Reads the background from the palette at the time of the call, so call it before switching
    // themes.
    juce::Image stack (std::vector<juce::Component*> parts, int width)
    {
        return tonefold::test::stackedComponentsImage (parts, width, ThemePalette::canvasBackground);
    }

    struct Fixture
    {
        // The widget is built on a reference to this state. Members are destroyed in reverse
        // order, so keep it declared before frame, which owns the widget.
        juce::MidiKeyboardState state;
        bool sustain = true;
        std::unique_ptr<WidgetFrame> frame;
        // Not owned. It stays valid as long as frame holds the widget.
        KeyboardWidget* widget = nullptr;

        Fixture (int width, int height)
        {
            // Both callbacks capture this, so a Fixture must not be moved or copied. The tests
            // keep them behind unique_ptr for that reason.
            auto owned = std::make_unique<KeyboardWidget> (state, [this] (bool on) { sustain = on; }, [this] { return sustain; });
            // Taken before the move, which leaves owned empty.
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
        // Owns what parts points to, so the fixtures must live until the stacked image is drawn.
        // They are rebuilt for each theme.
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
            // The lists differ in 64, which sounds but is missing from the second one. That gives
            // the sustain fade a key to act on.
            auto snapshot = buildChordSnapshot ({ 48, 60, 64, 67, 70 }, { 48, 60, 67, 70 }, 0);
            f->widget->chordChanged (snapshot);
            // The image is taken right after this, so the keyboard has to pick up the notes and
            // the chord now.
            f->widget->getKeyboard().refreshSnapshot();
            parts.push_back (f->frame.get());
            fixtures.push_back (std::move (f));
        }

        tonefold::test::saveGalleryPng (stack (parts, 900),
                                        juce::String ("keyboard-widget-styles-") + (mode == 0 ? "dark" : "light") + ".png");
    }

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}

TEST (KeyboardWidgetGalleryTest, LabelsBendWheelsAndHeldChords)
{
    loadEmbeddedFonts();

    for (const auto mode : { 0, 1 })
    {
        applyThemeSolid (mode, juce::Colour (0xFF3FA7FFu));
        std::vector<std::unique_ptr<Fixture>> fixtures;
        std::vector<juce::Component*> parts;

        // Runs the steps in the order they need: range and notes first, then the case's own
        // settings, then the refresh. As setUp comes after the notes, a case can also take them
        // away again.
        const auto add = [&] (std::function<void (Fixture&)> setUp)
        {
            auto f = std::make_unique<Fixture> (900, 150);
            f->widget->setRange (36, 84);

            for (auto n : { 48, 60, 63, 67 })
                f->state.noteOn (1, n, 0.8f);

            setUp (*f);
            f->widget->getKeyboard().refreshSnapshot();
            // Read before f is moved. The frame itself stays where it is on the heap, so the
            // pointer holds.
            parts.push_back (f->frame.get());
            fixtures.push_back (std::move (f));
        };

        // Degree labels on the keys, rainbow colours.
        add ([] (Fixture& f)
        {
            f.widget->setLabelPlacement (1);
            f.widget->setLabelMode (1);
            f.widget->setKeyColour (0);
            f.widget->chordChanged (buildChordSnapshot ({ 48, 60, 63, 67 }, { 48, 60, 63, 67 }, 0));
        });

        // Glide: the bend drawn between keys, with the wheel meters.
        add ([] (Fixture& f)
        {
            f.widget->setShowNoteNames (false);
            f.widget->setShowSustain (true);
            f.widget->setWheelStrips (true);
            f.widget->setBendGlide (true);
            // 2867 / 8192 * 2 = 0.70, so each note glides seven tenths of the way to the key
            // above.
            f.widget->setWheels (2867, 80);   // +0.7 semitone at a range of 2
            f.widget->chordChanged (buildChordSnapshot ({ 48, 60, 63, 67 }, { 48, 60, 63, 67 }, 0));
        });

        // Shift: the chord moved up a semitone and the next key lit by the rest.
        add ([] (Fixture& f)
        {
            f.widget->setWheelStrips (true);
            f.widget->setBendGlide (true);
            f.widget->setBendMode (1);
            f.widget->setLabelPlacement (1);
            // 5325 / 8192 * 2 = 1.30. Rounding shifts the chord by 1, and the 0.3 left over lights
            // the next key up at twice that, 0.6.
            f.widget->setWheels (5325, 20);   // +1.3 semitones
            f.widget->chordChanged (buildChordSnapshot ({ 48, 60, 63, 67 }, { 48, 60, 63, 67 }, 0));
        });

        // A held chord, drawn faded, with key edges, on the Flat Mono keys in a colour map.
        add ([] (Fixture& f)
        {
            setHoldFadeHeld (true);
            // Channel 0 means all channels. This clears the four notes that add() switched on, so
            // the held chord is the only one left.
            f.state.allNotesOff (0);
            f.widget->setStyleByName ("Flat Mono");
            f.widget->setKeyColour (3);
            f.widget->setKeyEdge (1.0f);
            // The second list is empty because no key is down now. The two flags below are set by
            // hand to mark the chord as held.
            auto held = buildChordSnapshot ({ 50, 62, 65, 69 }, {}, 0);
            held.showingHeld = true;
            held.heldDiffers = true;
            f.widget->chordChanged (held);
            // The setting is app-wide, so it goes back before another case or test can meet it.
            setHoldFadeHeld (false);
        });

        tonefold::test::saveGalleryPng (stack (parts, 900),
                                        juce::String ("keyboard-widget-overlays-") + (mode == 0 ? "dark" : "light") + ".png");
    }

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}

TEST (KeyboardWidgetGalleryTest, SettingsPage)
{
    loadEmbeddedFonts();

    for (const auto mode : { 0, 1 })
    {
        applyThemeSolid (mode, juce::Colour (0xFFFF5B5Bu));
        Fixture f (900, 150);
        // Set before the panel is created, so the page is built with glide switched on.
        f.widget->setBendGlide (true);
        auto page = f.widget->createSettingsPanel ({});
        page->setSize (300, page->getHeight());
        // setSize() calls resized() only when the size changes, so the layout is run once
        // explicitly.
        page->resized();

        juce::Component board;
        board.setOpaque (true);
        // 10 units of margin on every side of the 300-wide page, matching its position below.
        board.setSize (320, page->getHeight() + 20);
        board.addAndMakeVisible (*page);
        page->setTopLeftPosition (10, 10);

        const auto image = board.createComponentSnapshot (board.getLocalBounds(), true, 2.0f);
        juce::Image withBackground (juce::Image::ARGB, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (withBackground);
            g.fillAll (ThemePalette::panelBackground);
            g.drawImageAt (image, 0, 0);
        }

        tonefold::test::saveGalleryPng (withBackground, juce::String ("keyboard-widget-settings-") + (mode == 0 ? "dark" : "light") + ".png");
    }

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}
