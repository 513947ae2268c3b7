/*
 * Drives the options panel's video and streaming page through a series of states and saves a
 * picture of each, in two themes and at two widths. forEachVideoPage builds a fresh panel per
 * theme and width and hands it to a test body, which calls the panel's setters and takes snapshots
 * between them. State builds up inside one body, so a later picture depends on the setters called
 * before it. The checks placed among the snapshots confirm that the panel has reached the state a
 * picture is named after.
 */
#include "DevicesPageHarness.h"

#include "support/Gallery.h"
#include "support/TempFolder.h"

#include <functional>

using namespace tonefold::test;

namespace
{
// Theme, width and state together keep the names of one run apart: mode 0, width 820 and
// "no-alpha" give options-video-dark-820-no-alpha.png. A mode other than 0 is named light.
juce::String pictureName (int mode, int width, const char* state)
{
    return juce::String ("options-video-") + (mode == 0 ? "dark-" : "light-") + juce::String (width) + "-" + state
           + ".png";
}

// The ids 1 and 3 are codec ids, not list positions, so asking for codec 3 picks the second entry.
juce::Array<AlphaVideoCodec> codecs()
{
    juce::Array<AlphaVideoCodec> list;
    list.add ({ 1, "VP9 in WebM", "Small files with bitrate control." });
    list.add ({ 3, "ProRes 4444", "Large files, edits well." });
    return list;
}

/** Runs body on the video page of a panel in each theme at each width the gallery shows; stops
    at the first fatal failure. */
void forEachVideoPage (const std::function<void (OptionsPanel&, int mode, int width)>& body)
{
    for (int mode : { 0, 1 })
    {
        for (int width : { 820, 660 })
        {
            SCOPED_TRACE (juce::String (mode) + " " + juce::String (width));
            DevicesPanelSetUp setUp (width, 640, mode);
            setUp.panel.selectPage (OptionsPageId::videoStreaming);
            body (setUp.panel, mode, width);

            // A failed ASSERT inside body returns from body alone. Without this check the loops
            // would carry on with the next width and theme.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}
} // namespace

TEST (VideoPageGalleryTest, TheVideoAndLiveCardsInTheirStates)
{
    tonefold::test::TempFolder folder;
    const auto take = folder / "Tonefold_20261214_063000.mov";
    // setLastVideo names a take only when the file exists, so one is written before the panel is
    // given its path.
    ASSERT_TRUE (take.replaceWithText ("moov"));

    forEachVideoPage ([&] (OptionsPanel& panel, int mode, int width)
    {
        saveGallerySnapshot (panel, pictureName (mode, width, "plugin-note"), 1.0f);

        panel.setVideoRecordingAvailable (true);
        panel.setVideoOptions (1, 60, 0, "~/Videos/Tonefold");
        panel.setVideoLimits (25, 60);
        panel.setRecordTrackSummary ({ 0 });
        saveGallerySnapshot (panel, pictureName (mode, width, "no-alpha"), 1.0f);

        panel.setVideoLimits (0, 60);
        panel.setLastVideo (take);
        saveGallerySnapshot (panel, pictureName (mode, width, "no-size-cap"), 1.0f);

        panel.setAlphaCodecs (true, 3, codecs());
        panel.setTransparentBackground (false, false);
        saveGallerySnapshot (panel, pictureName (mode, width, "alpha-cannot"), 1.0f);
        panel.setTransparentBackground (false, true);
        saveGallerySnapshot (panel, pictureName (mode, width, "alpha-needs-backdrop"), 1.0f);
        panel.setTransparentBackground (true, true);
        panel.setVideoStatus ("Stopped at the 25 MB limit.", true);
        saveGallerySnapshot (panel, pictureName (mode, width, "alpha-ready"), 1.0f);

        panel.setLiveOutput (false, true, 0, "Off");
        // The offset is more than the view can scroll, so the viewport stops at the bottom, where
        // the live card lies. It is set again after each setLiveOutput call because the card's
        // rows, and with them the content height, can change.
        panel.viewport.setViewPosition (0, panel.content.getHeight());
        saveGallerySnapshot (panel, pictureName (mode, width, "live-off"), 1.0f);

        panel.setLiveOutput (true, true, 2, "Publishing 1920 x 1080");
        panel.viewport.setViewPosition (0, panel.content.getHeight());
        saveGallerySnapshot (panel, pictureName (mode, width, "live-on"), 1.0f);

        EXPECT_TRUE (panel.senderLineLabel.isVisible());

        panel.setLiveOutput (true, true, 2, "Publishing as \"Tonefold\" + \"Tonefold Premultiplied\" - connected.");
        panel.viewport.setViewPosition (0, panel.content.getHeight());
        saveGallerySnapshot (panel, pictureName (mode, width, "live-pipewire-connected"), 1.0f);

        const juce::String why ("Live output needs a running PipeWire server.");
        // The reason is passed twice, as the status text and as the last argument. The last
        // argument is what keeps the card on the page while the output is unavailable.
        panel.setLiveOutput (true, false, 2, why, why);
        panel.viewport.setViewPosition (0, panel.content.getHeight());
        saveGallerySnapshot (panel, pictureName (mode, width, "live-needs-server"), 1.0f);

        EXPECT_TRUE (panel.liveStatusLabel.isVisible());
        EXPECT_FALSE (panel.senderLineLabel.isVisible());
    });
}

TEST (VideoPageGalleryTest, TheEstimateUnderSizeCapsAndCodecs)
{
    forEachVideoPage ([&] (OptionsPanel& panel, int mode, int width)
    {
        panel.setVideoRecordingAvailable (true);
        panel.setVideoOptions (1, 60, 0, "~/Videos/Tonefold");
        panel.setRecordTrackSummary ({ 0 });

        // The 10 MB target: a rate that fits, then one too tight for two tracks.
        panel.setVideoLimits (10, 30);
        // 10 MB over 30 seconds with one audio track comes to 2325333 bits per second, shown as
        // 2.3 Mbps. ASSERT stops the body before a wrong estimate is saved as a picture.
        ASSERT_TRUE (panel.videoEstimateLabel.getText().contains ("2.3 Mbps"));
        saveGallerySnapshot (panel, pictureName (mode, width, "size-cap-10mb-30s"), 1.0f);

        // 10 MB is 80 million bits, about 133 kbps over 600 seconds, which is less than the 256
        // kbps that two audio tracks take.
        panel.setVideoLimits (10, 600);
        panel.setRecordTrackSummary ({ 0, 1 });
        ASSERT_TRUE (panel.videoEstimateLabel.getText().contains ("too tight"));
        saveGallerySnapshot (panel, pictureName (mode, width, "size-cap-10mb-too-tight"), 1.0f);

        // An alpha codec with bitrate control keeps the cap and says what it under-counts.
        panel.setRecordTrackSummary ({ 0 });
        panel.setVideoLimits (25, 60);
        panel.setTransparentBackground (true, true);
        panel.setAlphaCodecs (true, 1, codecs());
        ASSERT_TRUE (panel.videoEstimateLabel.getText().contains ("under-counts"));
        scrollToShow (panel, panel.videoEstimateLabel);
        saveGallerySnapshot (panel, pictureName (mode, width, "alpha-size-limited-codec"), 1.0f);

        // A codec without bitrate control at the window's own size: no cap, and the advice.
        panel.setVideoOptions (0, 60, 0, "~/Videos/Tonefold");
        panel.setAlphaCodecs (true, 3, codecs());
        // Codec 3 cannot be held to a size, so the 25 MB chosen earlier has no effect and its box
        // is disabled.
        ASSERT_FALSE (panel.videoMaxSizeBox.isEnabled());
        scrollToShow (panel, panel.videoEstimateLabel);
        saveGallerySnapshot (panel, pictureName (mode, width, "alpha-no-rate-control-window"), 1.0f);
    });
}
