/*
 * Puts the Metronome and Detection pages into a series of states and saves a picture of each, in
 * both theme modes and at two panel widths. Every combination gets a new panel, and the states
 * follow one another on that panel, so their order matters. The tests assert little themselves:
 * that the preview is visible and that one picture exists on disk.
 */
#include "OptionsPanelHarness.h"

#include "support/Gallery.h"

using namespace tonefold::test;

namespace
{
    // Mode, width and state all go into the name to keep the pictures apart: "detection", 0, 820
    // and "hold-on" give options-detection-dark-820-hold-on.png.
    juce::String pictureName (const char* page, int mode, int width, const char* state)
    {
        return juce::String ("options-") + page + "-" + (mode == 0 ? "dark-" : "light-") + juce::String (width) + "-"
               + state + ".png";
    }
}

TEST (MetronomeAndDetectionGalleryTest, MetronomePageWaitingStandaloneAndHosted)
{
    for (int mode : { 0, 1 })
    {
        for (int width : { 820, 660 })
        {
            SCOPED_TRACE (juce::String (mode) + " " + juce::String (width));
            // Declared before the panel, which is given its address, so that it outlives the
            // panel.
            Metronome metronome;
            metronome.sound = 2;
            metronome.subdivision = 3;
            metronome.volume = 0.55f;
            metronome.inCapture = true;
            metronome.bpm = 96.0;
            metronome.effectiveBpm = 96.0;

            PanelSetUp<> setUp (width, 640, mode);
            auto& panel = setUp.panel;
            panel.selectPage (OptionsPageId::metronome);
            // Taken before setMetronome, as the waiting note is gone once the panel has a
            // metronome.
            saveGallerySnapshot (panel, pictureName ("metronome", mode, width, "waiting"), 1.0f);

            panel.setMetronome (&metronome, false);
            panel.setFollowMidiFileTempo (true);
            ASSERT_TRUE (panel.metronomePreview->isVisible());
            saveGallerySnapshot (panel, pictureName ("metronome", mode, width, "standalone"), 1.0f);

            panel.setMetronome (&metronome, true);
            saveGallerySnapshot (panel, pictureName ("metronome", mode, width, "hosted"), 1.0f);

            // The end of the page, where the hosted row and the file row are.
            panel.viewport.setViewPosition (0, panel.content.getHeight());
            // The position asked for is the full content height, which JUCE's viewport limits to
            // the last screenful.
            saveGallerySnapshot (panel, pictureName ("metronome", mode, width, "hosted-scrolled"), 1.0f);
        }
    }
}

TEST (MetronomeAndDetectionGalleryTest, DetectionPageHoldOffOnAndLabelOnly)
{
    for (int mode : { 0, 1 })
    {
        for (int width : { 820, 660 })
        {
            SCOPED_TRACE (juce::String (mode) + " " + juce::String (width));
            PanelSetUp<> setUp (width, 640, mode);
            auto& panel = setUp.panel;
            panel.selectPage (OptionsPageId::detection);

            panel.setSustainPedal (true);
            panel.setHoldOptions (false, false, true);
            saveGallerySnapshot (panel, pictureName ("detection", mode, width, "hold-off"), 1.0f);

            // The pedal setting made for the first picture is not made again for the later ones.
            panel.setHoldOptions (true, false, true);
            panel.setKeepBassNote (true);
            saveGallerySnapshot (panel, pictureName ("detection", mode, width, "hold-on"), 1.0f);

            panel.setHoldOptions (true, true, true);
            saveGallerySnapshot (panel, pictureName ("detection", mode, width, "hold-label-only"), 1.0f);
        }
    }

    EXPECT_TRUE (galleryFolder().getChildFile (pictureName ("detection", 0, 820, "hold-on")).existsAsFile());
}
