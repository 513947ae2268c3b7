/*
 * Renders the options panel to PNG pictures in both themes and at two widths, with five states for
 * each pair. The test walks one panel through the states in order, each building on the search
 * text, update state and page left by the one before. For the last two, ScriptedPagePanel calls
 * KitPageControls::layOut, which places real controls with the panel's own layout routines. Apart
 * from a few checks on the way, the pictures are the result.
 */
#include "OptionsPanelHarness.h"

#include "options/LayoutRoutines.h"

#include "support/Gallery.h"

using namespace tonefold::test;

namespace
{
    /** Controls for a page that uses every element of the layout kit. */
    struct KitPageControls
    {
        KitPageControls()
        {
            for (auto* label : { &driverLabel, &rateLabel, &gainLabel })
                styleRowLabel (*label);

            // Item ids start at 1 because a ComboBox takes id 0 to mean that nothing is selected.
            driver.addItem ("ALSA", 1);
            driver.setSelectedId (1, juce::dontSendNotification);
            rate.addItem ("48000 Hz", 1);
            rate.setSelectedId (1, juce::dontSendNotification);

            gain.setSliderStyle (juce::Slider::LinearHorizontal);
            gain.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            gain.setRange (0.0, 1.0);
            gain.setValue (0.7, juce::dontSendNotification);

            sustain.setOn (true, false);

            for (int i = 0; i < 4; ++i)
                tiles.add (new IconTextButton (juce::String ("Tile ") + juce::String (i + 1)))->setStyle (IconTextButton::field);
        }

        // addChildComponent leaves a control hidden and does not take ownership. Being placed by
        // the layout is what shows it, so a control the layout passes over stays out of the
        // picture.
        void addTo (juce::Component& content)
        {
            for (auto* c : std::initializer_list<juce::Component*> { &driverLabel, &driver, &rateLabel, &rate, &gainLabel,
                                                                     &gain, &sustain, &keepBass, &reveal, &unplaced })
                content.addChildComponent (c);

            for (auto* tile : tiles)
                content.addChildComponent (tile);
        }

        // Runs on every layout of the page, so it only places controls that already exist. Rows
        // are handed out between beginCard and endCard, from the top down, so the order of the
        // calls is the order on the page.
        void layOut (OptionsPanel& panel, CardBuilder& builder)
        {
            builder.beginCard ("Audio");
            panel.placeLabelAndControl (builder.nextRow (46), driverLabel, 140, driver, 220);
            panel.placeLabelAndControl (builder.nextRow (46), rateLabel, 140, rate, 220);
            const auto description = juce::String ("Notes held by the pedal stay part of the chord until the pedal "
                                                   "comes up, as they keep sounding on a piano.");
            // nextRow needs the height up front, so wrapped text is measured first, at the width
            // of the builder's area less 32 px.
            const auto rowWidth = builder.area.getWidth() - 32;
            panel.addToggleRow (builder.nextRow (panel.toggleRowHeight (description, rowWidth)),
                                "Sustain pedal", description, sustain);
            panel.addToggleRow (builder.nextRow (panel.toggleRowHeight ({}, rowWidth)), "Keep bass note", {}, keepBass);
            builder.endCard();

            builder.beginCard ({});
            // The inner call runs first: it adds the text, keeps 96 px free beside it and returns
            // the place for the button. The 0 in the next call keeps nothing free.
            panel.placeComponent (reveal, panel.addRowText (builder, "Recordings are saved as WAV files in your Music "
                                                                     "folder, one file per track.", 96));
            panel.addRowText (builder, "A row of text without a control fills the card's width and wraps "
                                       "onto as many lines as it needs.", 0);
            panel.placeLabelAndControl (builder.nextRow (46), gainLabel, 140, gain, 200);
            builder.endCard();

            builder.beginCard ("Tiles");
            // The height and the cells have to be worked out from the same tile count and the same
            // 40, or the cells would not fit the row reserved for them.
            const auto gridHeight = cardGridHeight (tiles.size(), builder.area.getWidth() - 32, 40);
            const auto grid = makeCardGrid (tiles.size(), builder.nextRow (gridHeight), 40);
            for (int i = 0; i < tiles.size(); ++i)
                panel.placeComponent (*tiles[i], grid[(size_t) i]);
            builder.endCard();

            panel.addNote (builder.area, "A note stands outside the cards. It explains what the page cannot show "
                                         "with its controls alone.");
        }

        juce::Label driverLabel { {}, "Driver" }, rateLabel { {}, "Rate" }, gainLabel { {}, "Gain" };
        juce::ComboBox driver, rate;
        juce::Slider gain;
        ToggleSwitch sustain, keepBass;
        IconTextButton reveal { "Reveal" };
        juce::Label unplaced { {}, "never placed" };
        juce::OwnedArray<IconTextButton> tiles;
    };

    // Mode 0 at 820 gives names such as options-dark-820-kit-page-scrolled.png. Mode, width and
    // state are all in the name, so the 20 pictures of a run do not overwrite each other.
    juce::String pictureName (int mode, int width, const char* state)
    {
        return juce::String ("options-") + (mode == 0 ? "dark-" : "light-") + juce::String (width) + "-" + state + ".png";
    }
}

TEST (OptionsPanelGalleryTest, RendersThePanelInItsStates)
{
    for (int mode : { 0, 1 })
    {
        for (int width : { 820, 660 })
        {
            SCOPED_TRACE (juce::String (mode) + " " + juce::String (width));
            // The theme is applied before the controls are built, because their constructor
            // already styles labels and tiles. The controls come before the panel, so they outlive
            // it and the layout function that refers to them.
            ThemeScope theme (mode);
            KitPageControls controls;
            PanelSetUp<ScriptedPagePanel> setUp (width, 640, mode);
            auto& panel = setUp.panel;
            controls.addTo (panel.content);

            panel.selectPage (OptionsPageId::audioRecording);
            saveGallerySnapshot (panel, pictureName (mode, width, "empty-search-no-updater"), 1.0f);

            panel.setUpdateState (true, false);
            typeInto (panel.searchBox, "ramp");
            deliverMessages();
            saveGallerySnapshot (panel, pictureName (mode, width, "filter-ramp-update-idle"), 1.0f);

            panel.checkForUpdatesButton.triggerClick();
            // Escape empties the field first, since typing adds to what is there and would give
            // "rampzzz". The click posted above arrives in the same delivery, and the button shows
            // the check although no handler is set.
            pressKey (panel.searchBox, juce::KeyPress::escapeKey);
            deliverMessages();
            typeInto (panel.searchBox, "zzz");
            deliverMessages();
            ASSERT_EQ (panel.checkForUpdatesButton.getButtonText(), "Checking...");
            saveGallerySnapshot (panel, pictureName (mode, width, "no-match-update-checking"), 1.0f);

            pressKey (panel.searchBox, juce::KeyPress::escapeKey);
            deliverMessages();
            panel.setUpdateState (true, true);
            // Set before selectPage, which lays the page out. The function holds a reference to
            // controls, so it is cleared again at the end of the turn.
            panel.pageLayout = [&controls] (OptionsPanel& p, CardBuilder& b) { controls.layOut (p, b); };
            panel.selectPage (OptionsPageId::detection);
            EXPECT_FALSE (controls.unplaced.isVisible());
            saveGallerySnapshot (panel, pictureName (mode, width, "kit-page-update-available"), 1.0f);

            // The rest of the page, scrolled to its end.
            panel.viewport.setViewPosition (0, panel.content.getHeight());
            saveGallerySnapshot (panel, pictureName (mode, width, "kit-page-scrolled"), 1.0f);

            panel.pageLayout = nullptr;
        }
    }

    // Looks for a picture from the first turn of the loops, dark at 820 px.
    EXPECT_TRUE (galleryFolder().getChildFile (pictureName (0, 820, "kit-page-update-available")).existsAsFile());
}
