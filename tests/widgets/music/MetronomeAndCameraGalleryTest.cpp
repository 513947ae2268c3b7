/*
 * Draws the metronome strip, the beat bar, the camera widget and two settings pages into PNG
 * pictures, once in the dark theme and once in the light one. Each test puts its model or fake
 * camera into a chosen state, renders the widget through stage() and passes the image to
 * saveGalleryPng. The test bodies make no expectations about the pixels. Theme, look and feel and
 * glow are global, so the fixture sets them up and restores them around each test.
 */
#include "canvas/SettingsStack.h"
#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/music/BeatBarWidget.h"
#include "widgets/music/CameraWidget.h"
#include "widgets/music/MetronomeStripWidget.h"

#include "support/FakeCapture.h"
#include "support/Gallery.h"

#include <gtest/gtest.h>

using tonefold::test::FakeCameraBackend;
using tonefold::test::saveGalleryPng;

namespace
{
    /** The widget on the canvas colour at a margin, as it sits in its frame. */
    juce::Image stage (juce::Component& content, int width, int height, int margin = 12)
    {
        // Replaces whatever size the caller gave, so the size passed here is the one that counts.
        content.setSize (width, height);
        // Rendered at double resolution: a 500 x 60 widget with its margins of 12 becomes 1048 x
        // 168 pixels.
        juce::Image picture (juce::Image::ARGB, (width + 2 * margin) * 2, (height + 2 * margin) * 2, true);
        juce::Graphics g (picture);
        // Set before the origin, so that the margin and all drawing stay in widget units.
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.fillAll (ThemePalette::canvasBackground);
        g.setOrigin (margin, margin);
        // Paints the child components too, and the true leaves the component's own alpha out of
        // account.
        content.paintEntireComponent (g, true);
        return picture;
    }

    /** A test card: colour bars, a ramp and an arrow pointing right, so mirroring shows. */
    juce::Image testCard (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        const juce::Colour bars[] = { juce::Colours::white, juce::Colours::yellow, juce::Colours::cyan, juce::Colours::lime,
                                      juce::Colours::magenta, juce::Colours::red, juce::Colours::blue };

        for (int i = 0; i < 7; ++i)
        {
            g.setColour (bars[i]);
            // The extra pixel closes gaps left by integer division. At w = 1280 a bar is 183 wide,
            // so the second one runs from 182 to 365, where the third begins, and the last ends at
            // exactly 1280.
            g.fillRect (juce::Rectangle<int> (i * w / 7, 0, w / 7 + 1, h * 2 / 3));
        }

        g.setGradientFill (juce::ColourGradient (juce::Colours::black, 0.0f, 0.0f, juce::Colours::white, (float) w, 0.0f, false));
        g.fillRect (0, h * 2 / 3, w, h / 3);

        juce::Path arrow;
        arrow.addArrow ({ w * 0.2f, h * 0.35f, w * 0.8f, h * 0.35f }, h * 0.06f, h * 0.2f, w * 0.12f);
        g.setColour (juce::Colours::black);
        g.fillPath (arrow);
        g.setFont (h * 0.12f);
        // The text sits in the left half only, a second sign of mirroring beside the arrow.
        g.drawText ("CAM 1", 0, h * 2 / 3, w / 2, h / 3, juce::Justification::centred);
        return image;
    }

    class MetronomeAndCameraGalleryTest : public ::testing::TestWithParam<int>
    {
    protected:
        MetronomeAndCameraGalleryTest()
        {
            applyThemeSolid (GetParam(), juce::Colour (0xFFFF5B5Bu));
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        }

        ~MetronomeAndCameraGalleryTest() override
        {
            // The default is cleared here because this body runs before the lookAndFeel member is
            // destroyed; otherwise the global pointer would outlive it.
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
            // The BeatBar test finishes with glow off, so it is switched on again for later tests.
            appGlowEnabled = true;
        }

        // The theme suffix keeps the second run from overwriting the pictures of the first.
        juce::String name (const juce::String& what) const
        {
            return what + (GetParam() == 0 ? "-dark.png" : "-light.png");
        }

        TonefoldLookAndFeel lookAndFeel;
    };
}

TEST_P (MetronomeAndCameraGalleryTest, MetronomeStrip)
{
    Metronome metronome;
    MetronomeStripWidget strip (metronome);

    metronome.setRunning (true);
    metronome.beatIndex = 0;
    metronome.effectiveBpm = 96.0;
    saveGalleryPng (stage (strip, 500, 60), name ("metronome-strip-running"));

    metronome.following = true;
    metronome.clockSource = Metronome::hostClock;
    metronome.effectiveBpm = 128.0;
    metronome.beatIndex = 1;
    // The strip keeps its size of 500 x 60, so setSize in stage() would not trigger a new layout
    // for the host state.
    strip.resized();
    saveGalleryPng (stage (strip, 500, 60), name ("metronome-strip-host"));
}

TEST_P (MetronomeAndCameraGalleryTest, BeatBar)
{
    Metronome metronome;
    BeatBarWidget beatBar (metronome);
    metronome.subdivision = 2;
    metronome.effectiveBpm = 120.0;

    // Five pictures for each style: one stopped, then the first and third beat with glow and with
    // halo.
    for (auto style : { BeatBarWidget::blocks, BeatBarWidget::dots })
    {
        const juce::String styleName = style == BeatBarWidget::blocks ? "blocks" : "dots";
        beatBar.setStyle (style);

        metronome.setRunning (false);
        saveGalleryPng (stage (beatBar, 500, 100), name ("beat-bar-" + styleName + "-stopped"));

        metronome.setRunning (true);
        metronome.beatIndex = 0;
        metronome.barIndex = 2;
        metronome.beatPhase = 0.1f;

        for (auto glowOn : { true, false })
        {
            appGlowEnabled = glowOn;
            const juce::String glowName = glowOn ? "glow" : "halo";
            metronome.beatIndex = 0;
            saveGalleryPng (stage (beatBar, 500, 100), name ("beat-bar-" + styleName + "-first-beat-" + glowName));
            metronome.beatIndex = 2;
            metronome.beatPhase = 0.6f;
            saveGalleryPng (stage (beatBar, 500, 100), name ("beat-bar-" + styleName + "-third-beat-" + glowName));
        }
    }

    // Seven beats on a lower bar. The loop above ended with glow off, so this picture is drawn
    // that way too.
    metronome.effectiveNumerator = 7;
    metronome.subdivision = 1;
    metronome.beatIndex = 4;
    beatBar.setStyle (BeatBarWidget::blocks);
    beatBar.setShowBpm (false);
    saveGalleryPng (stage (beatBar, 500, 60), name ("beat-bar-seven-no-bpm"));
}

TEST_P (MetronomeAndCameraGalleryTest, Camera)
{
    FakeCameraBackend backend;

    {
        // The backend outlives the camera, which is destroyed at the end of this inner block.
        CameraWidget camera (backend.create(), backend.creator(), backend.lister());
        camera.setCornerAmount (0.08f);
        camera.setSize (480, 270);
        // Taken before the first tick, with neither a status nor a picture reported.
        saveGalleryPng (stage (camera, 480, 270), name ("camera-starting"));

        camera.tick();
        backend.newest().reportStatus ("The camera is in use by another app. Close it and try again.");
        saveGalleryPng (stage (camera, 480, 270), name ("camera-status"));

        backend.newest().publish (testCard (1280, 720));
        // The published picture is taken up by a tick, so this comes before the rendering.
        camera.tick();
        saveGalleryPng (stage (camera, 480, 270), name ("camera-mirrored"));

        // Cover scaling: a 16:9 picture in a round widget.
        camera.setCornerAmount (1.0f);
        // To cover 240 x 240, the 1280 x 720 card is scaled to about 427 x 240 and loses its
        // sides.
        saveGalleryPng (stage (camera, 240, 240), name ("camera-mirrored-circle"));
    }

    // No device, creator or lister at all, which gives the look for a camera that is not
    // available.
    CameraWidget unavailable (nullptr, {}, {});
    saveGalleryPng (stage (unavailable, 480, 270), name ("camera-not-available"));
}

TEST_P (MetronomeAndCameraGalleryTest, SettingsPages)
{
    Metronome metronome;
    BeatBarWidget beatBar (metronome);
    auto beatBarPage = beatBar.createSettingsPanel ({});
    // The width is applied first and the height read again afterwards, so the picture uses the
    // height the page has at 300.
    beatBarPage->setSize (300, beatBarPage->getHeight());
    saveGalleryPng (stage (*beatBarPage, 300, beatBarPage->getHeight()), name ("beat-bar-page"));

    FakeCameraBackend backend;
    // Filled in before the camera is built, so the device named in the settings below is one of
    // those listed.
    backend.devices = { "Integrated Webcam", "USB Capture" };

    {
        CameraWidget camera (backend.create(), backend.creator(), backend.lister());
        camera.loadSettings (*juce::parseXML ("<Widget camDevice=\"USB Capture\" camCorner=\"0.3\"/>"));
        auto cameraPage = camera.createSettingsPanel ({});
        cameraPage->setSize (300, cameraPage->getHeight());
        saveGalleryPng (stage (*cameraPage, 300, cameraPage->getHeight()), name ("camera-page"));
    }
}

// Parameter 0 is the dark theme and 1 the light one, matching the file suffixes.
INSTANTIATE_TEST_SUITE_P (Themes, MetronomeAndCameraGalleryTest, ::testing::Values (0, 1));
