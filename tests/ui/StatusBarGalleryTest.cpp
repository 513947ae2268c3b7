/*
 * Renders the status bar, its metronome, transport and record controls, and the recording overlay
 * to pictures, once per theme. The fixture applies the theme and fills a shared player and
 * metronome, which the tests then alter directly before each picture. A component is put on a
 * temporary stage, drawn at double scale and saved under a name ending in the theme. The pictures
 * are not compared with anything here; the one expectation concerns the bar's message mode.
 */
#include "ui/EmbeddedFonts.h"
#include "ui/RecordOverlay.h"
#include "ui/StatusBar.h"
#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"
#include "ui/WidgetPaintStyle.h"

#include "support/Gallery.h"
#include "support/SmallMidiFile.h"

#include <gtest/gtest.h>

using tonefold::test::saveGalleryPng;

namespace
{
    /** A themed backdrop holding one component at a margin, so pictures show it as it sits in a
        window. */
    class Stage final : public juce::Component
    {
    public:
        Stage (juce::Component& content, int width, int height, int margin = 12)
            : inner (content)
        {
            addAndMakeVisible (inner);
            setSize (width + 2 * margin, height + 2 * margin);
            inner.setBounds (margin, margin, width, height);
        }

        // The content is only borrowed, so it is detached and can go on another stage, as when one
        // test takes several pictures of the same component.
        ~Stage() override { removeChildComponent (&inner); }

        void paint (juce::Graphics& g) override { g.fillAll (ThemePalette::canvasBackground); }

    private:
        juce::Component& inner;
    };

    class StatusBarGalleryTest : public ::testing::TestWithParam<int>
    {
    protected:
        // The theme is applied before laf refreshes its colours, and laf becomes the default
        // before a test creates its components.
        void SetUp() override
        {
            loadEmbeddedFonts();
            applyThemeSolid (GetParam(), juce::Colour (0xFFFF5B5Bu));
            laf.refreshColours();
            juce::LookAndFeel::setDefaultLookAndFeel (&laf);

            // The file lasts 204 seconds with a bar every 2, which gives 102 bar starts from 0 to
            // 202; the end itself is left out.
            player.setFile (tonefold::test::makeHeldNoteFile (204.0, barsEvery (2.0, 204.0)));
            player.publishedPosition = 63.9;
            metronome.effectiveBpm = 96.0;
            metronome.bpm = 96.0;
        }

        // The default look and feel is cleared while laf still exists, since laf goes away with
        // the fixture. The theme outlives the fixture, so it is put back to 0 for whatever runs
        // next.
        void TearDown() override
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
        }

        static std::vector<float> barsEvery (double seconds, double length)
        {
            std::vector<float> bars;
            for (double t = 0.0; t < length; t += seconds)
                bars.push_back ((float) t);
            return bars;
        }

        juce::String theme() const  { return GetParam() == 0 ? "dark" : "light"; }

        // The stage sets the component's bounds, so the size passed here replaces the one it had.
        // A 1280 by 48 bar with margins of 12 takes 1304 by 72, saved as 2608 by 144 pixels.
        void snap (juce::Component& component, int width, int height, const juce::String& name)
        {
            Stage stage (component, width, height);
            saveGalleryPng (stage.createComponentSnapshot (stage.getLocalBounds(), true, 2.0f),
                            name + "-" + theme() + ".png");
        }

        // The player is attached whether or not withFile is set; the flag only shows or hides the
        // transport. The bar is given pointers to the fixture's metronome and player, so it must
        // not outlive the test.
        std::unique_ptr<StatusBar> makeBar (bool withFile)
        {
            auto bar = std::make_unique<StatusBar>();
            bar->setMetronome (&metronome);
            bar->setMidiFilePlayer (&player);
            bar->setTransportVisible (withFile);
            bar->setKeyIndex (3);
            bar->setClipSeconds (15);
            bar->setSize (1280, 48);
            bar->updateProgress();
            return bar;
        }

        TonefoldLookAndFeel laf;
        Metronome metronome;
        MidiFilePlayer player;
    };
}

TEST_P (StatusBarGalleryTest, StatusBar)
{
    {
        auto bar = makeBar (false);
        snap (*bar, 1280, 48, "statusbar-idle");
    }
    {
        auto bar = makeBar (true);
        bar->setRecording (true);
        bar->setRecordFormat (2);
        bar->setElapsedSeconds (83);
        bar->setSustain (true);
        bar->setMidiActivity (true);
        metronome.setRunning (true);
        metronome.beatIndex = 2;
        snap (*bar, 1280, 48, "statusbar-recording");
        // The metronome is shared with the bars made below, so it is stopped again before they are
        // drawn.
        metronome.setRunning (false);
    }
    {
        auto bar = makeBar (true);
        bar->setSize (1500, 48);
        bar->showSavedToast ("/home/someone/Music/Tonefold Recordings/Evening session/Tonefold Take 2024-05-01 21.14.07.wav", 3);
        snap (*bar, 1500, 48, "statusbar-long-message");
    }
    {
        auto bar = makeBar (true);
        bar->showSavedToast ("/home/someone/Music/Tonefold Recordings/Tonefold Take 2024-05-01 21.14.07.wav", 0);

        // The widest bar at which the message no longer fits beside the items.
        auto width = 1280;
        // Starts from the 1280 that makeBar sets and narrows in steps of 10. The limit of 600 ends
        // the loop if message mode never comes, and the expectation then fails.
        while (! bar->isInMessageMode() && width > 600)
            bar->setSize (width -= 10, 48);

        EXPECT_TRUE (bar->isInMessageMode());
        snap (*bar, width, 48, "statusbar-message-mode");
    }
    {
        auto bar = makeBar (true);
        bar->setSize (560, 48);
        snap (*bar, 560, 48, "statusbar-narrow");
    }
}

TEST_P (StatusBarGalleryTest, MetronomeBar)
{
    juce::Component board;
    // Three rows of 56, each holding a bar at most 48 high, so at least 8 stay free between bars.
    board.setSize (420, 3 * 56);
    MetronomeBar running (metronome), locked (metronome), fixedFont (metronome);

    // A second metronome lets the host-steered bar show 6/8 at 128.25 while the others follow the
    // fixture's own.
    Metronome hostSteered;
    hostSteered.following = true;
    hostSteered.clockSource = Metronome::hostClock;
    hostSteered.effectiveBpm = 128.25;
    hostSteered.effectiveNumerator = 6;
    hostSteered.effectiveDenominator = 8;
    MetronomeBar hostBar (hostSteered);

    metronome.setRunning (true);
    metronome.beatIndex = 0;
    fixedFont.fixedFontHeight = 14.5f;

    running.setBounds (0, 0, 420, 48);
    hostBar.setBounds (0, 56, 420, 48);
    fixedFont.setBounds (0, 112, 360, 34);
    fixedFont.resized();

    for (auto* b : { &running, &hostBar, &fixedFont })
        board.addAndMakeVisible (b);

    snap (board, 420, 3 * 56, "metronome-bar");

    // Beat two of the bar, without glow, and narrow bars that dropped segments.
    metronome.beatIndex = 1;
    // The scope object lives to the end of the test, so it covers the second picture but not the
    // first.
    const WidgetPaintStyle::Scope noGlow (false, 1.0f, AccentPaint());
    running.setBounds (0, 0, running.computeMetrics (48).tempoWidth + running.computeMetrics (48).beatsWidth + 60, 48);
    // One less than the preferred width is the widest size at which the full layout no longer has
    // the room it asks for.
    hostBar.setBounds (0, 56, hostBar.preferredWidth (48) - 1, 48);
    snap (board, 420, 3 * 56, "metronome-bar-narrow");
    metronome.setRunning (false);
}

TEST_P (StatusBarGalleryTest, TransportAndRecordControl)
{
    TransportBar transport (player);
    transport.setFontHeight (14.5f);
    // The width is asked for after the font height is set, so that it can take the larger text
    // into account.
    const auto w = transport.naturalWidth (30);
    snap (transport, w, 30, "transport-paused");
    player.loop = true;
    player.playing = true;
    snap (transport, w, 30, "transport-playing-loop");
    player.playing = false;
    player.loop = false;

    RecordControl control;
    snap (control, control.getIdealWidth(), 28, "record-control-idle");
    control.setRecording (true);
    control.setElapsedSeconds (6000);
    // The ideal width is read again because the control now shows a recording, with 6000 seconds
    // standing for 1 hour 40 minutes.
    snap (control, control.getIdealWidth(), 28, "record-control-recording");
}

TEST_P (StatusBarGalleryTest, ToastAndBadge)
{
    juce::Component backdrop;
    backdrop.setSize (640, 120);
    RecordOverlay overlay (false);
    backdrop.addChildComponent (overlay);
    overlay.attachTo (&backdrop, backdrop.getLocalBounds(), 0);
    overlay.showMessage ("Saved to /home/someone/Music/Tonefold Recordings/Take.wav", 3000);
    overlay.showBadge (true);

    snap (backdrop, 640, 120, "toast-and-badge");

    overlay.showBadge (false);
    // The badge's timer is stepped by hand, so its fade advances without waiting for real timer
    // ticks.
    for (int i = 0; i < 105; ++i)
        overlay.getBadge().timerCallback();
    snap (backdrop, 640, 120, "toast-and-badge-fading");
    overlay.getToast().timerCallback();
}

// The parameter doubles as the theme index, and the generator turns it into a readable test name
// such as StatusBar/Dark.
INSTANTIATE_TEST_SUITE_P (Themes, StatusBarGalleryTest, ::testing::Values (0, 1),
                          [] (const ::testing::TestParamInfo<int>& param) { return param.param == 0 ? "Dark" : "Light"; });
