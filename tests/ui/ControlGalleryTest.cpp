/*
 * Draws the shared controls on one board and saves pictures of it in the dark and the light theme,
 * then does the same for two kinds of prompt laid over the board. Board sets up its children in
 * the constructor, places them in resized and draws the title, a music glyph and a shadowed card
 * itself in paint. The pictures are meant to be looked at; the checks cover only the image width,
 * JUCE assertions raised during the prompt stage and one saved file. The theme is global, so it is
 * applied before each board is built and put back at the end.
 */
#include "ui/glow/CachedShadow.h"
#include "ui/EmbeddedFonts.h"
#include "ui/IconTextButton.h"
#include "ui/MiniKeyboard.h"
#include "ui/PromptDialog.h"
#include "ui/SegmentedControl.h"
#include "ui/ThemePalette.h"
#include "ui/ToggleSwitch.h"
#include "ui/TonefoldLookAndFeel.h"

#include "support/AssertionWatch.h"
#include "support/Gallery.h"

#include <gtest/gtest.h>

using tonefold::test::galleryFolder;
using tonefold::test::saveGalleryPng;

namespace
{
    /** Every shared control on one board, so the pictures show what the code draws. */
    class Board final : public juce::Component
    {
    public:
        // The board does not own the look-and-feel, so the caller must keep it alive for longer
        // than the board.
        explicit Board (juce::LookAndFeel& laf)
        {
            // Set before the children exist: a text editor colours its text as it is inserted.
            setLookAndFeel (&laf);

            // Captions and styles are paired by index, so both arrays and the loop's limit of 4
            // have to change together.
            const char* captions[] { "Record", "Settings", "Layouts", "Add widget" };
            const int styles[] { IconTextButton::accentFill, IconTextButton::outlined,
                                 IconTextButton::accentOutline, IconTextButton::field };

            for (int i = 0; i < 4; ++i)
            {
                // The OwnedArray takes ownership and hands the pointer back for the set-up calls.
                auto* b = buttons.add (new IconTextButton (captions[i]));
                b->setStyle (styles[i]);
                b->setIcon (i + 1);
            }

            auto* chevron = buttons.add (new IconTextButton ("WAV"));
            chevron->setMonoCaption();
            chevron->setShowsChevron();
            chevron->setDotColour (0xFF3DDC8A);

            auto* dashed = buttons.add (new IconTextButton ("Drop here"));
            dashed->setStyle (IconTextButton::field);
            dashed->dashedBorder = true;

            auto* disabled = buttons.add (new IconTextButton ("Disabled"));
            disabled->setIcon (IconTextButton::trash);
            disabled->setEnabled (false);

            // Shows icons 1 to 18, one button each. A further icon needs a higher limit here and
            // room in the glyph row.
            for (int icon = 1; icon <= 18; ++icon)
            {
                auto* b = glyphs.add (new IconTextButton ("glyph"));
                b->setStyle (IconTextButton::field);
                b->setIcon (icon);
                b->setIconOnly (true);
            }

            for (auto* b : buttons)  addAndMakeVisible (b);
            for (auto* b : glyphs)   addAndMakeVisible (b);

            // All four get the same items and selection, so the pictures differ only by style. The
            // one named plain gets no style calls below and shows the defaults.
            for (auto* s : { &separate, &joined, &accentJoined, &plain })
            {
                for (auto* item : { "Off", "Chord", "Scale", "All" })
                    s->addItem (item);
                s->setSelectedIndex (1, false);
                addAndMakeVisible (s);
            }

            separate.setFieldStyle (false);
            joined.setFieldStyle (true);
            joined.setJoined();
            accentJoined.setFieldStyle (false);
            accentJoined.setJoined();
            accentJoined.setAccentSelection();

            switchOff.setOn (false, false);
            switchOn.setOn (true, false);
            addAndMakeVisible (switchOff);
            addAndMakeVisible (switchOn);

            keyboard.setNotes ({ 0, 4, 7, 10 });
            keyboard.setOctaveCount (2);
            addAndMakeVisible (keyboard);

            toggle.setToggleState (true, juce::dontSendNotification);
            addAndMakeVisible (toggle);
            addAndMakeVisible (textButton);
            combo.addItem ("IBM Plex Sans", 1);
            // Selects by the id passed to addItem, not by position. JUCE keeps id 0 for no
            // selection.
            combo.setSelectedId (1);
            addAndMakeVisible (combo);
            slider.setSliderStyle (juce::Slider::LinearHorizontal);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            // The range comes before the value because setValue limits the value to the range in
            // force. With 0 to 1, the value 0.6 puts the thumb at 60 percent of the travel.
            slider.setRange (0.0, 1.0);
            slider.setValue (0.6);
            addAndMakeVisible (slider);
            // Added to the board before its text is set, so that the colour look-up can reach the
            // board's look-and-feel through the parent.
            addAndMakeVisible (editor);
            editor.setText ("A text field");

            // Has to come last: it triggers resized, which places only the buttons already in the
            // arrays. Set earlier, they would keep empty bounds and not be drawn.
            setSize (680, 360);
        }

        ~Board() override
        {
            // Drops the reference before the base class is destroyed, since JUCE asserts when a
            // look-and-feel goes away while still in use.
            setLookAndFeel (nullptr);
        }

        // JUCE paints a component before its children, so all of this lies beneath the controls.
        void paint (juce::Graphics& g) override
        {
            g.fillAll (ThemePalette::windowBackground);

            g.setColour (ThemePalette::textMuted);
            g.setFont (uiMonoFont (10.0f, 500));
            g.drawText ("TONEFOLD CONTROLS", 16, 4, 300, 14, juce::Justification::centredLeft);

            g.setColour (ThemePalette::textPrimary);
            g.setFont (musicFont (26.0f, "Bravura"));
            // This code point is in the Unicode private use area, where music fonts following
            // SMuFL, such as Bravura, keep the treble clef. An ordinary text font has no such
            // glyph there.
            g.drawText (juce::String::charToString ((juce::juce_wchar) 0xE050), 560, 250, 60, 80, juce::Justification::centred);

            // A card with a soft shadow, as floating panels draw it.
            juce::Path card;
            card.addRoundedRectangle (470.0f, 250.0f, 80.0f, 60.0f, 8.0f);
            // Drawn before the fill, so that the card covers the part of the shadow that falls
            // under it.
            shadow.render (g, card);
            g.setColour (ThemePalette::panelBackground);
            g.fillPath (card);
            g.setColour (ThemePalette::panelBorder);
            g.strokePath (card, juce::PathStrokeType (1.0f));
        }

        // Uses fixed positions chosen for the 680 by 360 board; nothing here adapts to another
        // size.
        void resized() override
        {
            auto x = 16;
            for (auto* b : buttons)
            {
                // Widths follow the captions, so each button starts 6 pixels after the end of the
                // one before it.
                b->setBounds (x, 22, b->getIdealWidth(), 30);
                x += b->getIdealWidth() + 6;
            }

            // Steps of 34 leave 4 pixels between buttons 30 wide. The eighteenth starts at 16 + 17
            // * 34 = 594 and ends at 624, inside the board's 680.
            for (int i = 0; i < glyphs.size(); ++i)
                glyphs[i]->setBounds (16 + i * 34, 62, 30, 30);

            separate.setBounds (16, 104, 280, 30);
            joined.setBounds (16, 142, 280, 26);
            accentJoined.setBounds (16, 176, 280, 26);
            plain.setBounds (16, 210, 280, 32);

            switchOff.setBounds (316, 104, 38, 21);
            switchOn.setBounds (364, 104, 60, 21);
            keyboard.setBounds (316, 136, 140, 40);

            toggle.setBounds (316, 186, 140, 25);
            textButton.setBounds (460, 186, 90, 26);
            combo.setBounds (316, 220, 150, 26);
            slider.setBounds (476, 104, 150, 20);
            editor.setBounds (476, 136, 150, 28);
        }

    private:
        juce::OwnedArray<IconTextButton> buttons, glyphs;
        SegmentedControl separate, joined, accentJoined, plain;
        ToggleSwitch switchOff, switchOn;
        MiniKeyboard keyboard;
        juce::ToggleButton toggle { "Sustain" };
        juce::TextButton textButton { "Text button" };
        juce::ComboBox combo;
        juce::Slider slider;
        juce::TextEditor editor;
        // A member, so the same object serves each paint of the board. The alpha 0x66 is 102 of
        // 255, or 40 percent black.
        CachedShadow shadow { { juce::Colour (0x66000000u), 12, { 0, 4 }, 0 } };
    };
}

TEST (ControlGalleryTest, RendersEveryControlInBothThemes)
{
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        // Dark uses the default accent and light a gradient with three stops, so the two passes
        // vary the accent as well as the mode.
        applyTheme (mode, mode == 0 ? AccentPaint() : parseAccentPaint ("0:FF5B8CFF,0.5:FFB45BFF,1:FFFF5BA8", {}));

        // Declared outside the inner block so that the board, which refers to it, is destroyed
        // first.
        TonefoldLookAndFeel laf;
        {
            Board board (laf);
            // Rendered at twice the size, so the 680 wide board gives the 1360 pixels checked
            // below.
            const auto image = board.createComponentSnapshot (board.getLocalBounds(), true, 2.0f);
            saveGalleryPng (image, juce::String ("controls-") + (mode == 0 ? "dark" : "light") + ".png");
            EXPECT_EQ (image.getWidth(), 1360);

            // The prompt takes the keyboard focus when it shows, which needs a board on screen.
            tonefold::test::AssertionWatch assertionWatch;
            // Comes after the watch is created, so assertions raised while the window is made are
            // recorded too.
            board.addToDesktop (0);
            board.setVisible (true);
            PromptDialog prompt;
            prompt.setSize (560, 320);
            // Added without being made visible; showConfirm brings it up.
            board.addChildComponent (prompt);
            prompt.showConfirm ("Microphone access", "Tonefold needs the microphone to hear your instrument.\nOpen the settings to allow it.",
                                "Open Settings", "Not now");
            // Crops to the prompt's own 560 by 320 at the board's top left corner, where a
            // component lies until it is moved.
            saveGalleryPng (board.createComponentSnapshot ({ 0, 0, 560, 320 }, true, 2.0f),
                     juce::String ("prompt-confirm-") + (mode == 0 ? "dark" : "light") + ".png");

            // Reuses the prompt while the confirm version is still up, so the change from one kind
            // to the other is covered as well.
            prompt.showTextEntry ("Save Layout As", "Name this layout", "My Layout", "Save");
            saveGalleryPng (board.createComponentSnapshot ({ 0, 0, 560, 320 }, true, 2.0f),
                     juce::String ("prompt-text-") + (mode == 0 ? "dark" : "light") + ".png");

            // The prompt is a local owned by this block, so it is only detached here. The
            // assertions are read after this and the desktop removal, which puts both steps under
            // the watch.
            board.removeChildComponent (&prompt);
            board.removeFromDesktop();
            EXPECT_TRUE (assertionWatch.assertions().isEmpty());
        }
    }

    // The last pass leaves the light theme in force, so the dark default is restored for tests
    // that run later.
    applyTheme (0, AccentPaint());
    EXPECT_TRUE (galleryFolder().getChildFile ("controls-dark.png").existsAsFile());
}
