#include "capture/TextureSharingOutput.h"
#include "platform/PipeWireSenderKit.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/PipeWireConsumer.h"
#include "support/PrivatePipeWire.h"
#include "support/TempFolder.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tonefold::test;

// The live output against a real PipeWire daemon of the test's own, publishing a real window's
// frames to real receivers.

namespace
{
// Generous: a sanitised build on a loaded machine links streams slowly.
constexpr int waitMs = 30000;

const auto opaqueBlue = juce::Colour (0xff3060c0);
const auto glow = juce::Colour (200, 100, 50).withAlpha ((juce::uint8) 128);

/** A window like the program's: an opaque frame around its contents, which cover the left half,
    leave the right half clear but for a half-transparent glow square, and mark the top 32 rows
    (the host window's title bar) red. */
class CanvasWindow final : public juce::Component
{
public:
    static constexpr int width = 641, height = 481, titleRows = 32;

    CanvasWindow()
    {
        addAndMakeVisible (contents);
        setOpaque (true);
        setBounds (40, 40, width, height);
        addToDesktop (0);
        setVisible (true);
    }

    ~CanvasWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void resized() override { contents.setBounds (getLocalBounds()); }

private:
    struct Contents final : public juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setColour (opaqueBlue);
            g.fillRect (0, 0, 320, getHeight());
            g.setColour (glow);
            g.fillRect (400, 200, 100, 100);
            g.setColour (juce::Colours::red);
            g.fillRect (0, 0, getWidth(), titleRows);
        }
    };

    Contents contents;
};

/** The size a frame of the window has below an inset of titleRows logical pixels. */
juce::Point<int> expectedFrameSize (juce::ComponentPeer& peer)
{
    const auto dpi = WindowFrameSource::create()->dpiFor (&peer);
    const auto scale = dpi > 0 ? dpi / 96.0 : 1.0;
    const auto width = juce::roundToInt (CanvasWindow::width * scale) & ~1;
    const auto height = juce::roundToInt (CanvasWindow::height * scale) & ~1;
    const auto rows = juce::jmin ((int) (CanvasWindow::titleRows * scale + 0.5), height - 2) & ~1;
    return { width, height - rows };
}

/** A kit of its own on the test's daemon, once it has found the daemon (or found none). */
std::shared_ptr<PipeWireSenderKit> answeredKit()
{
    auto kit = std::make_shared<PipeWireSenderKit>();
    runMessagesUntil ([&] { return kit->hasAnswered(); }, waitMs);
    return kit;
}

/** The platform's layers with a kit of the test's own (the process's kit is never made here: it
    would look for the user's daemon). */
LiveOutputLayers layersWith (std::shared_ptr<TextureSenderKit> kit)
{
    LiveOutputLayers layers;
    layers.createFrameSource = [] { return WindowFrameSource::create(); };
    layers.createDevice = [] { return std::make_unique<CpuTextureDevice>(); };
    layers.kit = std::move (kit);
    return layers;
}

/** Another client of the daemon that lists the video sources. */
struct NodeWatch
{
    NodeWatch() { runMessagesUntil ([this] { return connection.isReady(); }, waitMs); }

    /** This program's video sources (a camera the session manager found would be one too). */
    juce::StringArray sources() const
    {
        juce::StringArray ours;

        for (const auto& name : connection.nodeNames ("Video/Source"))
            if (name.startsWith ("Tonefold"))
                ours.add (name);

        return ours;
    }

    bool showsExactly (juce::StringArray names) const
    {
        auto seen = sources();
        seen.sort (false);
        names.sort (false);
        return seen == names;
    }

    PipeWireConnection connection;
};

struct Rig
{
    Rig()
    {
        if (! prepareVirtualDisplayForWindows())
            problem = "no display";
        else if (daemon.problem.isNotEmpty())
            problem = daemon.problem;
        else if (! kit->isSupported())
            problem = "the kit found no daemon";
    }

    juce::String problem;
    PrivatePipeWire daemon;
    std::shared_ptr<PipeWireSenderKit> kit = answeredKit();
    CanvasWindow window;
    LogCapture log;
};

bool startOutput (TextureSharingOutput& output, Rig& rig, int alphaMode, juce::String& error)
{
    return output.start (rig.window.getPeer(), CanvasWindow::titleRows, LiveOutput::senderBaseName, alphaMode, error);
}

int channel (juce::uint32 argb, int shift)
{
    return (int) ((argb >> shift) & 0xff);
}
} // namespace

TEST (PipeWireLiveOutputTest, EachAlphaModePublishesExactlyItsVideoSources)
{
    Rig rig;
    ASSERT_TRUE (rig.problem.isEmpty()) << rig.problem;
    NodeWatch watch;

    struct Case
    {
        int mode;
        juce::StringArray nodes;
    };

    const Case cases[] {
        { 0, { "Tonefold" } },
        { 1, { "Tonefold Premultiplied" } },
        { 2, { "Tonefold", "Tonefold Premultiplied" } },
        { 5, { "Tonefold", "Tonefold Premultiplied" } },
        { -1, { "Tonefold", "Tonefold Premultiplied" } },
    };

    TextureSharingOutput output (layersWith (rig.kit));
    EXPECT_TRUE (output.canReportReceivers());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        juce::String error;
        ASSERT_TRUE (startOutput (output, rig, c.mode, error)) << error;
        EXPECT_TRUE (runMessagesUntil ([&] { return watch.showsExactly (c.nodes); }, waitMs))
            << watch.sources().joinIntoString (", ");
        EXPECT_EQ (output.senderNames(), c.nodes);

        output.stop();
        EXPECT_TRUE (runMessagesUntil ([&] { return watch.sources().isEmpty(); }, waitMs))
            << "stopping removes the nodes: " << watch.sources().joinIntoString (", ");
    }

    EXPECT_TRUE (rig.log.contains ("PipeWire: started, publishing as \"Tonefold\" + \"Tonefold Premultiplied\"."));
    EXPECT_TRUE (rig.log.contains ("PipeWire: started, publishing as \"Tonefold\"."));
}

TEST (PipeWireLiveOutputTest, ReceiversGetTheEvenWindowBelowTheInsetWithTheCanvasAlpha)
{
    Rig rig;
    ASSERT_TRUE (rig.problem.isEmpty()) << rig.problem;

    TextureSharingOutput output (layersWith (rig.kit));
    juce::String error;
    ASSERT_TRUE (startOutput (output, rig, 2, error)) << error;

    // Receivers ask for their node by name once it is there (the session manager gives one that
    // asks too early whichever video source it finds).
    NodeWatch watch;
    ASSERT_TRUE (runMessagesUntil ([&] { return watch.showsExactly ({ "Tonefold", "Tonefold Premultiplied" }); }, waitMs));
    PipeWireConsumer straight ("Tonefold"), premultiplied ("Tonefold Premultiplied");
    ASSERT_TRUE (straight.problem.isEmpty()) << straight.problem;
    ASSERT_TRUE (premultiplied.problem.isEmpty()) << premultiplied.problem;

    const auto size = expectedFrameSize (*rig.window.getPeer());
    PipeWireConsumer::Frame straightFrame, premultipliedFrame;

    ASSERT_TRUE (runMessagesUntil ([&]
    {
        straightFrame = straight.lastFrame();
        premultipliedFrame = premultiplied.lastFrame();
        return straightFrame.width > 0 && premultipliedFrame.width > 0;
    }, waitMs)) << "no frames";

    EXPECT_EQ (straight.negotiatedSize(), size);
    ASSERT_EQ (juce::Point<int> (straightFrame.width, straightFrame.height), size);
    ASSERT_EQ (juce::Point<int> (premultipliedFrame.width, premultipliedFrame.height), size);
    EXPECT_TRUE (rig.log.contains ("PipeWire: first frame published as \"Tonefold\" + \"Tonefold Premultiplied\" ("
                                   + juce::String (size.x) + "x" + juce::String (size.y) + ")."));

    // Frame rows start below the title bar: the red rows are cut off.
    const auto below = [] (int windowY) { return windowY - CanvasWindow::titleRows; };

    for (const auto* frame : { &straightFrame, &premultipliedFrame })
    {
        EXPECT_EQ (frame->pixelAt (10, 0), opaqueBlue.getARGB()) << "the first row is below the title bar";
        EXPECT_EQ (frame->pixelAt (100, below (300)), opaqueBlue.getARGB());
        EXPECT_EQ (frame->pixelAt (600, below (100)) >> 24, 0u) << "clear contents stay clear, not the window's grey";
        EXPECT_EQ (frame->pixelAt (600, 0) >> 24, 0u);
    }

    // The glow: its colour as painted on the straight node, scaled by its alpha on the other.
    const auto straightGlow = straightFrame.pixelAt (450, below (250));
    const auto premultipliedGlow = premultipliedFrame.pixelAt (450, below (250));
    EXPECT_NEAR (channel (straightGlow, 24), 128, 1);
    EXPECT_NEAR (channel (straightGlow, 16), 200, 3);
    EXPECT_NEAR (channel (straightGlow, 8), 100, 3);
    EXPECT_NEAR (channel (straightGlow, 0), 50, 3);
    EXPECT_NEAR (channel (premultipliedGlow, 24), 128, 1);
    EXPECT_NEAR (channel (premultipliedGlow, 16), 100, 2);
    EXPECT_NEAR (channel (premultipliedGlow, 8), 50, 2);
    EXPECT_NEAR (channel (premultipliedGlow, 0), 25, 2);
}

TEST (PipeWireLiveOutputTest, ASecondSenderOfTheSameNameIsPublishedWithASuffix)
{
    Rig rig;
    ASSERT_TRUE (rig.problem.isEmpty()) << rig.problem;
    NodeWatch watch;

    // Two outputs on two connections: as two programs would.
    const auto otherKit = answeredKit();
    TextureSharingOutput first (layersWith (rig.kit));
    TextureSharingOutput second (layersWith (otherKit));
    juce::String error;
    ASSERT_TRUE (startOutput (first, rig, 0, error)) << error;

    // The other program has heard of the first node before it asks.
    ASSERT_TRUE (runMessagesUntil ([&]
    {
        const auto connection = otherKit->getConnection();
        return connection != nullptr && connection->nodeNames ("Video/Source").contains ("Tonefold");
    }, waitMs));
    ASSERT_TRUE (startOutput (second, rig, 0, error)) << error;

    EXPECT_EQ (second.senderNames(), juce::StringArray ("Tonefold_1"));
    EXPECT_TRUE (runMessagesUntil ([&] { return watch.showsExactly ({ "Tonefold", "Tonefold_1" }); }, waitMs))
        << watch.sources().joinIntoString (", ");
    EXPECT_TRUE (rig.log.contains ("PipeWire: the name \"Tonefold\" is taken; publishing as \"Tonefold_1\"."));
    EXPECT_EQ (rig.log.count ("PipeWire: started, publishing as \"Tonefold\"."), 2) << "the log keeps the requested name";

    // Started again, an output gets its own name back though its old node may still be listed.
    first.stop();
    ASSERT_TRUE (startOutput (first, rig, 0, error)) << error;
    EXPECT_EQ (first.senderNames(), juce::StringArray ("Tonefold"));
}

TEST (PipeWireLiveOutputTest, AReceiverLinkingToTheNodeIsReported)
{
    Rig rig;
    ASSERT_TRUE (rig.problem.isEmpty()) << rig.problem;

    TextureSharingOutput output (layersWith (rig.kit));
    juce::String error;
    ASSERT_TRUE (startOutput (output, rig, 1, error)) << error;
    ASSERT_TRUE (runMessagesUntil ([&] { return output.isAnnounced(); }, waitMs));
    EXPECT_TRUE (output.canReportReceivers());
    EXPECT_FALSE (output.hasReceivers());

    {
        PipeWireConsumer receiver ("Tonefold Premultiplied");
        ASSERT_TRUE (receiver.problem.isEmpty()) << receiver.problem;
        EXPECT_TRUE (runMessagesUntil ([&] { return output.hasReceivers(); }, waitMs));
        EXPECT_TRUE (runMessagesUntil ([&] { return receiver.framesReceived() > 0; }, waitMs));
    }

    EXPECT_TRUE (runMessagesUntil ([&] { return ! output.hasReceivers(); }, waitMs)) << "the receiver left";
    output.stop();
    EXPECT_FALSE (output.hasReceivers());
}

TEST (PipeWireLiveOutputTest, WithoutADaemonStartFailsAndStopsDoNothing)
{
    ASSERT_TRUE (prepareVirtualDisplayForWindows());
    PrivatePipeWire nothing { PrivatePipeWire::NoDaemon {} };
    auto kit = answeredKit();
    ASSERT_TRUE (kit->hasAnswered());
    EXPECT_FALSE (kit->isSupported());

    CanvasWindow window;
    LogCapture log;
    TextureSharingOutput output (layersWith (kit));

    output.stop();
    juce::String error;
    EXPECT_FALSE (output.start (window.getPeer(), 0, "Tonefold", 2, error));
    EXPECT_EQ (error, "Could not create the PipeWire sender \"Tonefold\".");
    EXPECT_FALSE (output.isRunning());

    const auto linesAfterStart = log.lines().size();
    output.stop();
    output.stop();
    EXPECT_EQ (log.lines().size(), linesAfterStart) << log.lines().joinIntoString ("\n");
    EXPECT_FALSE (output.isRunning());
    EXPECT_FALSE (output.isAnnounced());
}

TEST (PipeWireLiveOutputTest, ADaemonThatDiesMidStreamCostsFramesOnlyAndALaterStartWorks)
{
    Rig rig;
    ASSERT_TRUE (rig.problem.isEmpty()) << rig.problem;
    const juce::String wentAway ("PipeWire: the daemon went away; frames are dropped until it is back.");

    TextureSharingOutput output (layersWith (rig.kit));
    juce::String error;
    ASSERT_TRUE (startOutput (output, rig, 0, error)) << error;

    {
        PipeWireConsumer receiver ("Tonefold");
        ASSERT_TRUE (receiver.problem.isEmpty()) << receiver.problem;
        ASSERT_TRUE (runMessagesUntil ([&] { return receiver.framesReceived() > 2; }, waitMs));

        rig.daemon.killDaemon();
        ASSERT_TRUE (runMessagesUntil ([&] { return rig.log.contains (wentAway); }, waitMs));
    }

    // The window's frames still come, all the while the daemon is away, and go nowhere; the output
    // keeps running.
    EXPECT_TRUE (output.isRunning());
    EXPECT_FALSE (output.hasReceivers());
    EXPECT_EQ (rig.log.count (wentAway), 1);

    // Back again, the daemon gets the node again without a restart of the output.
    ASSERT_TRUE (rig.daemon.start()) << rig.daemon.problem;
    ASSERT_TRUE (runMessagesUntil ([&] { return rig.log.contains ("PipeWire: connected to the daemon again."); }, waitMs));

    {
        PipeWireConsumer receiver ("Tonefold");
        ASSERT_TRUE (receiver.problem.isEmpty()) << receiver.problem;
        EXPECT_TRUE (runMessagesUntil ([&] { return receiver.framesReceived() > 2; }, waitMs)) << "published again";
    }

    // And a later start works as the first did.
    output.stop();
    EXPECT_EQ (rig.log.countStartingWith ("PipeWire: stopped after "), 1);
    ASSERT_TRUE (startOutput (output, rig, 0, error)) << error;
    EXPECT_EQ (output.senderNames(), juce::StringArray ("Tonefold"));

    PipeWireConsumer receiver ("Tonefold");
    ASSERT_TRUE (receiver.problem.isEmpty()) << receiver.problem;
    EXPECT_TRUE (runMessagesUntil ([&] { return receiver.framesReceived() > 2; }, waitMs));
    EXPECT_TRUE (runMessagesUntil ([&] { return output.hasReceivers(); }, waitMs));
}

TEST (PipeWireLiveOutputTest, GStreamersPipeWireSourceReadsTheStream)
{
    Rig rig;
    ASSERT_TRUE (rig.problem.isEmpty()) << rig.problem;

    TextureSharingOutput output (layersWith (rig.kit));
    juce::String error;
    ASSERT_TRUE (startOutput (output, rig, 0, error)) << error;
    const auto size = expectedFrameSize (*rig.window.getPeer());
    NodeWatch watch;
    ASSERT_TRUE (runMessagesUntil ([&] { return watch.sources().contains ("Tonefold"); }, waitMs));

    // Its words go to a file: the test keeps painting frames while it waits.
    TempFolder folder;
    const auto said = folder / "gst.log";
    const auto pipeline = "gst-launch-1.0 -q pipewiresrc target-object=Tonefold num-buffers=5 ! video/x-raw,format=BGRA,width="
                          + juce::String (size.x) + ",height=" + juce::String (size.y) + " ! fakesink";
    juce::ChildProcess gstreamer;
    ASSERT_TRUE (gstreamer.start (juce::StringArray { "sh", "-c", "exec " + pipeline + " >'" + said.getFullPathName() + "' 2>&1" }, 0));

    ASSERT_TRUE (runMessagesUntil ([&] { return ! gstreamer.isRunning(); }, 2 * waitMs))
        << "gst-launch-1.0 got no five frames: " << said.loadFileAsString();

    EXPECT_EQ (gstreamer.getExitCode(), 0u) << said.loadFileAsString();
}
