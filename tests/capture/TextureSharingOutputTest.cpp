/*
 * Drives TextureSharingOutput from window frame to published picture, with fakes for the window,
 * its frames and the sender kit, and a CPU device for the drawing. A Rig wires these together; a
 * test sets the fakes, starts the output, delivers a TestFrame and reads back pictures, send
 * counts, names and log lines. Pixels encode their own position, so a crop can be checked by
 * content. The output asks for its frame source and device at start but makes its senders when
 * constructed, which decides when a setting must be in place. The last test uses the PipeWire kit
 * instead, without a daemon.
 */
#include "capture/TextureSharingOutput.h"
#include "platform/PipeWireSenderKit.h"
#include "support/CountingPlatformFakes.h"
#include "support/FakeCapture.h"
#include "support/FakeWindowHandle.h"
#include "support/FakeWindowFrameSource.h"
#include "support/LogCapture.h"
#include "support/PollUntil.h"
#include "support/PrivatePipeWire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tonefold::test;

namespace
{
/** A premultiplied BGRA frame whose pixel (x, y) says where it came from: blue = x, green = the
    low byte of y, red = the high byte of y, alpha = 255. */
struct TestFrame
{
    // w and h are the size of the pixel buffer, cw and ch the size the window's contents are said
    // to have now. Giving different pairs plays a window that was resized after the frame was
    // made.
    TestFrame (int w, int h, int cw, int ch) : width (w), height (h), contentWidth (cw), contentHeight (ch)
    {
        pixels.resize ((size_t) w * (size_t) h * 4);

        // Row 300 is 0x012c, so it gets red 0x01 and green 0x2c. Blue keeps only the low byte of
        // the column, so columns 44 and 300 look alike.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                setPixel (x, y, 0xff000000u | ((juce::uint32) (y >> 8) << 16) | ((juce::uint32) (y & 0xff) << 8) | (juce::uint32) (x & 0xff));
    }

    TestFrame (int w, int h) : TestFrame (w, h, w, h) {}

    void setPixel (int x, int y, juce::uint32 argb)
    {
        // Rows are packed without padding, and the lowest byte goes first: 0x80402010 is stored as
        // 10 20 40 80, which is blue, green, red, alpha.
        auto* p = pixels.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
        p[0] = (juce::uint8) argb;
        p[1] = (juce::uint8) (argb >> 8);
        p[2] = (juce::uint8) (argb >> 16);
        p[3] = (juce::uint8) (argb >> 24);
    }

    // The result points into pixels and copies nothing, so the TestFrame must outlive each use of
    // it.
    WindowFrameSource::Frame frame() const
    {
        return { pixels.data(), width * 4, width, height, contentWidth, contentHeight };
    }

    // Undoes the row coding of the constructor: red 0x01 and green 0x2c give 256 + 44 = 300.
    static int rowOf (juce::uint32 argb) { return (int) (((argb >> 16) & 0xff) << 8 | ((argb >> 8) & 0xff)); }

    int width, height, contentWidth, contentHeight;
    std::vector<juce::uint8> pixels;
};

// The numbers hold in each alpha mode: when only the premultiplied sender publishes, it is still
// number 1 and number 0 shows no sends.
constexpr size_t straight = 0, premultiplied = 1; // the order the output makes its senders in

/** An output on a fake frame source, a CPU device and a fake kit, with the log captured. */
struct Rig
{
    // The factories capture this and read the flags when they are called, so a test may change
    // makeSource or makeDevice after construction and before start. For the same reason a Rig must
    // stay at the address where it was built.
    Rig()
    {
        layers.createFrameSource = [this]() -> std::unique_ptr<WindowFrameSource>
        {
            ++sourcesMade;

            if (! makeSource)
                return nullptr;

            // The output gets a handle to the shared fake rather than the fake itself, so the test
            // can still steer and inspect the source after a run or after the output is gone.
            return std::make_unique<FakeFrameSourceHandle> (source);
        };

        layers.createDevice = [this]() -> std::unique_ptr<CpuTextureDevice>
        {
            if (! makeDevice)
                return nullptr;

            auto device = std::make_unique<CpuTextureDevice>();
            // Handed over when the device is made, so shaderStepFails has to be set before start.
            device->shaderStepFails = shaderStepFails;
            return device;
        };

        layers.kit = kit;
        // Comes last because the output makes its senders from the kit as it is constructed; a kit
        // setting that affects their making needs a new output.
        output = std::make_unique<TextureSharingOutput> (layers);
    }

    // For starts that may fail: the error goes back to the caller and nothing is expected here.
    // The overload below treats a failure as a test failure and prints its error.
    bool start (int inset, int mode, juce::String& error)
    {
        return output->start (fakeWindowHandle(), inset, "Tonefold", mode, error);
    }

    bool start (int inset = 0, int mode = 2)
    {
        juce::String error;
        const auto started = start (inset, mode, error);
        EXPECT_TRUE (started) << error;
        return started;
    }

    // The frame is handled before this returns, so tests check the send counts right after it, and
    // a temporary TestFrame lives long enough.
    bool deliver (const TestFrame& frame) { return source->deliver (frame.frame()); }

    /** A frame of the window's own size. */
    bool deliverWindowFrame() { return deliver (TestFrame (source->windowWidth, source->windowHeight)); }

    std::shared_ptr<FakeWindowFrameSource> source = std::make_shared<FakeWindowFrameSource>();
    std::shared_ptr<FakeTextureSenderKit> kit = std::make_shared<FakeTextureSenderKit>();
    std::function<bool (CpuTextureDevice::ShaderStep, juce::String&)> shaderStepFails;
    bool makeSource = true, makeDevice = true;
    int sourcesMade = 0;
    LiveOutputLayers layers;
    LogCapture log;
    // Declared last and so destroyed first: when its destructor stops the run, the log, kit and
    // source are still there.
    std::unique_ptr<TextureSharingOutput> output;
};

// For lines whose ending varies, and for showing that no line of a kind was written.
int linesStartingWith (const LogCapture& log, const juce::String& start)
{
    int n = 0;

    for (auto& line : log.lines())
        n += line.startsWith (start) ? 1 : 0;

    return n;
}
} // namespace

//==============================================================================
TEST (TextureSharingOutputTest, TheAlphaModeChoosesTheSenders)
{
    struct Case
    {
        int mode;
        bool straightSender, premultipliedSender;
        const char* described;
    };

    // Mode 0 publishes straight pixels and mode 1 premultiplied ones. Other values, here 2, 5 and
    // -1, publish both, so an unknown mode is not an error.
    const Case cases[] = {
        { 0, true, false, "\"Tonefold\"" },
        { 1, false, true, "\"Tonefold Premultiplied\"" },
        { 2, true, true, "\"Tonefold\" + \"Tonefold Premultiplied\"" },
        { 5, true, true, "\"Tonefold\" + \"Tonefold Premultiplied\"" },
        { -1, true, true, "\"Tonefold\" + \"Tonefold Premultiplied\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        Rig rig;
        ASSERT_TRUE (rig.start (0, c.mode));
        EXPECT_TRUE (rig.output->isRunning());
        EXPECT_TRUE (rig.log.contains ("PipeWire: started, publishing as " + juce::String (c.described) + "."));

        juce::StringArray expectedNames;

        if (c.straightSender)
            expectedNames.add ("Tonefold");

        if (c.premultipliedSender)
            expectedNames.add ("Tonefold Premultiplied");

        EXPECT_EQ (rig.output->senderNames(), expectedNames);
        EXPECT_EQ (rig.kit->registeredNames(), expectedNames);

        ASSERT_TRUE (rig.deliverWindowFrame());
        // A sender the mode leaves out still has its slot in the kit, and its counts must stay 0.
        EXPECT_EQ (rig.kit->sender (straight).sends.load(), c.straightSender ? 1 : 0);
        EXPECT_EQ (rig.kit->sender (premultiplied).sends.load(), c.premultipliedSender ? 1 : 0);
        EXPECT_TRUE (rig.log.contains ("PipeWire: first frame published as " + juce::String (c.described) + " (1280x720)."));

        rig.output->stop();
        EXPECT_TRUE (rig.kit->registeredNames().isEmpty());
        EXPECT_TRUE (rig.output->senderNames().isEmpty());
        // One release for each sender that was used and none for the other, so a double release
        // would show as 2.
        EXPECT_EQ (rig.kit->sender (straight).releases.load(), c.straightSender ? 1 : 0);
        EXPECT_EQ (rig.kit->sender (premultiplied).releases.load(), c.premultipliedSender ? 1 : 0);
        EXPECT_EQ (rig.kit->deviceOf (straight), nullptr);
        EXPECT_EQ (rig.kit->deviceOf (premultiplied), nullptr);
    }
}

TEST (TextureSharingOutputTest, ATakenNameIsPublishedWithASuffixWhileTheLogKeepsTheRequestedName)
{
    Rig rig;
    rig.kit->addOtherProgramsSender ("Tonefold");
    rig.kit->addOtherProgramsSender ("Tonefold Premultiplied");
    // With the plain name and "_1" both in use, the premultiplied sender has to go on to "_2",
    // while the straight one needs only "_1".
    rig.kit->addOtherProgramsSender ("Tonefold Premultiplied_1");
    ASSERT_TRUE (rig.start (0, 2));

    EXPECT_EQ (rig.output->senderNames(), (juce::StringArray { "Tonefold_1", "Tonefold Premultiplied_2" }));
    EXPECT_TRUE (rig.log.contains ("PipeWire: the name \"Tonefold\" is taken; publishing as \"Tonefold_1\"."));
    EXPECT_TRUE (rig.log.contains ("PipeWire: the name \"Tonefold Premultiplied\" is taken; publishing as \"Tonefold Premultiplied_2\"."));
    EXPECT_TRUE (rig.log.contains ("PipeWire: started, publishing as \"Tonefold\" + \"Tonefold Premultiplied\"."));

    ASSERT_TRUE (rig.deliverWindowFrame());
    EXPECT_TRUE (rig.log.contains ("PipeWire: first frame published as \"Tonefold\" + \"Tonefold Premultiplied\" (1280x720)."));

    // Stopping gives the suffixed names back; the other program's stay.
    rig.output->stop();
    EXPECT_EQ (rig.kit->registeredNames(), (juce::StringArray { "Tonefold", "Tonefold Premultiplied", "Tonefold Premultiplied_1" }));

    // A free name is used as asked, with no line about it.
    Rig freeRig;
    ASSERT_TRUE (freeRig.start (0, 0));
    EXPECT_EQ (freeRig.output->senderNames(), juce::StringArray { "Tonefold" });
    EXPECT_EQ (linesStartingWith (freeRig.log, "PipeWire: the name"), 0);
}

TEST (TextureSharingOutputTest, AFailedStartSaysWhyAndLeavesNothingHeld)
{
    // arrange runs on a finished Rig just before start, and error is the exact text start must
    // hand back.
    struct Case
    {
        const char* what;
        int mode;
        std::function<void (Rig&)> arrange;
        const char* error;
    };

    // The case without senders rebuilds the output, because the first one already made its senders
    // in its constructor. Modes 0 and 1 show that the error names the sender concerned. In the
    // case of the second name the straight sender is acceptable to the kit, yet no name may stay
    // registered. One side below 2 pixels is enough to make a window too small, as 3 x 1 shows.
    const Case cases[] = {
        { "no window", 2, [] (Rig&) {}, "No window to publish." },
        { "no frame source", 2, [] (Rig& r) { r.makeSource = false; }, "Live output needs Windows 10 version 1903 or newer." },
        { "frames unsupported", 2, [] (Rig& r) { r.source->supported = false; }, "Live output needs Windows 10 version 1903 or newer." },
        { "no device", 2, [] (Rig& r) { r.makeDevice = false; }, "Could not create the graphics device for live output." },
        { "kit makes no senders", 0, [] (Rig& r) { r.kit->makesSenders = false; r.output = std::make_unique<TextureSharingOutput> (r.layers); },
          "Could not create the PipeWire sender \"Tonefold\"." },
        { "device refused", 1, [] (Rig& r) { r.kit->refuseDevice = true; }, "Could not create the PipeWire sender \"Tonefold Premultiplied\"." },
        { "second name refused", 2, [] (Rig& r) { r.kit->refusedNames.add ("Tonefold Premultiplied"); },
          "Could not create the PipeWire sender \"Tonefold Premultiplied\"." },
        { "window not found", 2, [] (Rig& r) { r.source->openError = "gone"; }, "Could not target the Tonefold window for live output." },
        { "window 1 pixel wide", 2, [] (Rig& r) { r.source->windowWidth = 1; }, "The Tonefold window is too small to publish." },
        { "window 3 x 1", 2, [] (Rig& r) { r.source->windowWidth = 3; r.source->windowHeight = 1; }, "The Tonefold window is too small to publish." },
        { "frames do not start", 2, [] (Rig& r) { r.source->startResult = false; }, "Live output failed: the window's frames did not start." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        c.arrange (rig);
        // The count belongs to the whole process, so it is compared with its value before the
        // start instead of with 0.
        const auto usersBefore = PowerThrottleGuard::getUsers();

        juce::String error;
        // Rig::start passes a fake window, so the case without one has to call the output
        // directly.
        const auto started = juce::String (c.what) == "no window"
                                 ? rig.output->start (nullptr, 0, "Tonefold", c.mode, error)
                                 : rig.start (0, c.mode, error);

        EXPECT_FALSE (started);
        EXPECT_EQ (error, c.error);
        EXPECT_FALSE (rig.output->isRunning());
        EXPECT_FALSE (rig.output->isAnnounced());
        EXPECT_TRUE (rig.output->senderNames().isEmpty());
        EXPECT_TRUE (rig.kit->registeredNames().isEmpty());
        EXPECT_FALSE (rig.source->isRunning());
        EXPECT_EQ (PowerThrottleGuard::getUsers(), usersBefore);
        EXPECT_EQ (linesStartingWith (rig.log, "PipeWire: started"), 0);

        // Stopping after a failed start, twice, does nothing and says nothing.
        rig.log.clear();
        rig.output->stop();
        rig.output->stop();
        EXPECT_TRUE (rig.log.lines().isEmpty());
        EXPECT_EQ (PowerThrottleGuard::getUsers(), usersBefore);
    }
}

TEST (TextureSharingOutputTest, AFailedStartCanBeRetried)
{
    Rig rig;
    rig.source->openError = "not yet";
    juce::String error;
    EXPECT_FALSE (rig.start (0, 2, error));

    // An empty openError lets the source open; the same output object is used again, not a new
    // one.
    rig.source->openError = {};
    ASSERT_TRUE (rig.start (0, 2));
    ASSERT_TRUE (rig.deliverWindowFrame());
    EXPECT_EQ (rig.kit->sender (straight).sends.load(), 1);
    // Names without a suffix show that the failed attempt left nothing registered; otherwise the
    // retry would find them taken.
    EXPECT_EQ (rig.output->senderNames(), (juce::StringArray { "Tonefold", "Tonefold Premultiplied" }));
}

TEST (TextureSharingOutputTest, TheCropFollowsTheInsetTheScaleAndEvenSizes)
{
    // The first row holds the inset asked for and the window, the second the rows expected to be
    // cut from the top and the size that is left.
    struct Case
    {
        int inset, dpi, width, height;
        int top, croppedWidth, croppedHeight;
    };

    // The inset is scaled by dpi / 96 and made even downwards: 32 at 144 dpi is 32 x 1.5 = 48
    // rows, leaving 720 - 48 = 672. A negative inset counts as 0.
    const Case cases[] = {
        { 32, 144, 1280, 720, 48, 1280, 672 },
        { 32, 120, 1280, 720, 40, 1280, 680 },
        { 32, 96, 1280, 720, 32, 1280, 688 },
        { 32, 0, 1280, 720, 32, 1280, 688 },   // no DPI known: scale 1
        { 33, 96, 1280, 720, 32, 1280, 688 },  // rows made even
        { 0, 144, 1280, 720, 0, 1280, 720 },
        { -10, 144, 1280, 720, 0, 1280, 720 },
        { 5000, 96, 1280, 720, 718, 1280, 2 }, // never more than the picture less 2 rows
        { 0, 96, 1001, 701, 0, 1000, 700 },    // odd sides lose their last column and row
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.inset) + " px at " + juce::String (c.dpi) + " dpi, " + juce::String (c.width) + "x"
                      + juce::String (c.height));
        Rig rig;
        rig.source->dpi = c.dpi;
        rig.source->windowWidth = c.width;
        rig.source->windowHeight = c.height;
        ASSERT_TRUE (rig.start (c.inset, 1));
        // The source is asked for even sides from the start: 1001 x 701 becomes 1000 x 700.
        EXPECT_EQ (rig.source->startWidth, c.width & ~1);
        EXPECT_EQ (rig.source->startHeight, c.height & ~1);

        // The frame has the window's full size, odd sides included, so the crop itself must leave
        // out the last column and row.
        ASSERT_TRUE (rig.deliver (TestFrame (c.width, c.height)));
        const auto picture = rig.kit->lastPicture (premultiplied);
        ASSERT_EQ (picture.width, c.croppedWidth);
        ASSERT_EQ (picture.height, c.croppedHeight);
        EXPECT_EQ (TestFrame::rowOf (picture.pixelAt (0, 0)), c.top);
        // The last row checks the far edge as well: a top of 48 and a height of 672 must end at
        // source row 719.
        EXPECT_EQ (TestFrame::rowOf (picture.pixelAt (7, picture.height - 1)), c.top + c.croppedHeight - 1);
        // Blue holds the low byte of the column, so a width of 1280 expects 1279 & 0xff = 255 and
        // a width of 1000 expects 999 & 0xff = 231.
        EXPECT_EQ (picture.pixelAt (picture.width - 1, 0) & 0xff, (juce::uint32) ((c.croppedWidth - 1) & 0xff));
        EXPECT_TRUE (rig.log.contains ("PipeWire: first frame published as \"Tonefold Premultiplied\" (" + juce::String (c.croppedWidth) + "x"
                                       + juce::String (c.croppedHeight) + ")."));
    }
}

TEST (TextureSharingOutputTest, AResizedWindowDropsOneFrameRemakesTheFramesAndCropsAgain)
{
    Rig rig;
    ASSERT_TRUE (rig.start (10, 0));
    ASSERT_TRUE (rig.deliverWindowFrame());
    EXPECT_EQ (rig.kit->sender (straight).sends.load(), 1);

    // The window grew: this frame, still of the old size, is dropped and the source remade.
    ASSERT_TRUE (rig.deliver (TestFrame (1280, 720, 1601, 901)));
    EXPECT_EQ (rig.kit->sender (straight).sends.load(), 1);
    // The new size is rounded down to even sides before the source is remade, 1601 x 901 giving
    // 1600 x 900.
    EXPECT_EQ (rig.source->recreated, (std::vector<std::pair<int, int>> { { 1600, 900 } }));

    // The contents still report 1601 x 901, but the comparison is with the even size, so an odd
    // window does not drop frame after frame.
    ASSERT_TRUE (rig.deliver (TestFrame (1600, 900, 1601, 901)));
    EXPECT_EQ (rig.kit->sender (straight).sends.load(), 2);
    const auto picture = rig.kit->lastPicture (straight);
    EXPECT_EQ (picture.width, 1600);
    // The inset of 10 rows is applied to the new height: 900 - 10 = 890.
    EXPECT_EQ (picture.height, 890);
    EXPECT_EQ (TestFrame::rowOf (picture.pixelAt (0, 0)), 10);

    // A content size below 2 x 2 is no resize; the frame is used as it is.
    ASSERT_TRUE (rig.deliver (TestFrame (1600, 900, 1, 1)));
    EXPECT_EQ (rig.kit->sender (straight).sends.load(), 3);
    EXPECT_EQ (rig.source->recreated.size(), 1u);

    rig.output->stop();
    // Four frames were delivered; the one dropped for the resize is not counted.
    EXPECT_TRUE (rig.log.contains ("PipeWire: stopped after 3 frames."));
}

TEST (TextureSharingOutputTest, AChangedTopInsetCropsTheNextFrameWithoutARestart)
{
    Rig rig;
    ASSERT_TRUE (rig.start (0, 1));
    ASSERT_TRUE (rig.deliverWindowFrame());
    EXPECT_EQ (rig.kit->lastPicture (premultiplied).height, 720);

    rig.output->setTopInset (20);
    ASSERT_TRUE (rig.deliverWindowFrame());
    EXPECT_EQ (rig.kit->lastPicture (premultiplied).height, 700);
    EXPECT_EQ (TestFrame::rowOf (rig.kit->lastPicture (premultiplied).pixelAt (0, 0)), 20);

    // The scale is read again with the inset: the window moved to a 144 dpi screen.
    rig.source->dpi = 144;
    // Asking for the inset already in force changes nothing, even on the new screen: the height
    // stays 700, where 20 x 1.5 = 30 rows would have left 690.
    rig.output->setTopInset (20);
    ASSERT_TRUE (rig.deliverWindowFrame());
    EXPECT_EQ (rig.kit->lastPicture (premultiplied).height, 700);
    // A different inset takes the new scale: 30 x 1.5 = 45, made even 44, and 720 - 44 = 676.
    rig.output->setTopInset (30);
    ASSERT_TRUE (rig.deliverWindowFrame());
    EXPECT_EQ (rig.kit->lastPicture (premultiplied).height, 676);

    // A single start over the whole test shows that the crop changed within the run.
    EXPECT_EQ (rig.source->starts, 1);
    EXPECT_EQ (rig.kit->sender (premultiplied).sends.load(), 4);
}

TEST (TextureSharingOutputTest, TheStraightSenderCarriesUnpremultipliedPixels)
{
    Rig rig;
    // A 4 x 2 window is just large enough for the four sample pixels in its top row and stays
    // within the even sizes, so nothing is cropped.
    rig.source->windowWidth = 4;
    rig.source->windowHeight = 2;
    ASSERT_TRUE (rig.start (0, 2));

    TestFrame frame (4, 2);
    frame.setPixel (0, 0, 0x80402010u); // half covered
    frame.setPixel (1, 0, 0x00000000u); // transparent
    frame.setPixel (2, 0, 0xff336699u); // opaque
    frame.setPixel (3, 0, 0x64c8c8c8u); // colour above alpha
    ASSERT_TRUE (rig.deliver (frame));

    const auto straightPicture = rig.kit->lastPicture (straight);
    const auto premultipliedPicture = rig.kit->lastPicture (premultiplied);
    // Each colour is divided by alpha / 255 and rounded: with alpha 128, 0x40 is 64 x 255 / 128 =
    // 127.5, giving 0x80.
    EXPECT_EQ (straightPicture.pixelAt (0, 0), 0x80804020u);
    // Alpha 0 has no colour to recover, so the result is zero instead of a division by zero.
    EXPECT_EQ (straightPicture.pixelAt (1, 0), 0x00000000u);
    EXPECT_EQ (straightPicture.pixelAt (2, 0), 0xff336699u);
    // Colour 200 over alpha 100 would be 510, so it is held at 255 and alpha stays as it was.
    EXPECT_EQ (straightPicture.pixelAt (3, 0), 0x64ffffffu);
    EXPECT_EQ (premultipliedPicture.pixelAt (0, 0), 0x80402010u);
    EXPECT_EQ (premultipliedPicture.pixelAt (3, 0), 0x64c8c8c8u);
}

TEST (TextureSharingOutputTest, AShaderThatDoesNotBuildLeavesTheStraightSenderPremultiplied)
{
    using Step = CpuTextureDevice::ShaderStep;

    struct Case
    {
        Step failing;
        const char* message;
        const char* compileLine; // empty: none
    };

    // A compile line is expected only when a compile step fails with a message. An empty message
    // gives none, and neither does a failure to create the shader, even with a message set.
    const Case cases[] = {
        { Step::compilePixel, "error X3004: undeclared identifier 'src'", "PipeWire: shader compile (psMain) failed: error X3004: undeclared identifier 'src'" },
        { Step::compileVertex, "", "" },
        { Step::createPixel, "ignored", "" },
    };

    const juce::String warning ("PipeWire: the un-premultiply shader failed to build -- the \"Tonefold\" sender will carry PREMULTIPLIED pixels. "
                                "Receivers expecting straight alpha will show glow as a dark halo.");

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.failing);
        Rig rig;
        // The message is filled in for steps that succeed too, so the count of compile lines also
        // shows that text from a successful step is not logged.
        rig.shaderStepFails = [&c] (Step step, juce::String& message)
        {
            message = c.message;
            return step == c.failing;
        };

        rig.source->windowWidth = 2;
        rig.source->windowHeight = 2;
        ASSERT_TRUE (rig.start (0, 0));
        EXPECT_EQ (rig.log.count (warning), 1);
        EXPECT_EQ (linesStartingWith (rig.log, "PipeWire: shader compile"), juce::String (c.compileLine).isEmpty() ? 0 : 1);

        if (juce::String (c.compileLine).isNotEmpty())
        {
            EXPECT_TRUE (rig.log.contains (c.compileLine));
        }

        TestFrame frame (2, 2);
        frame.setPixel (0, 0, 0x80402010u);
        ASSERT_TRUE (rig.deliver (frame));
        // The pixel goes out untouched; a working shader would have made it 0x80804020.
        EXPECT_EQ (rig.kit->lastPicture (straight).pixelAt (0, 0), 0x80402010u);

        // Each start builds again and says so again.
        rig.output->stop();
        ASSERT_TRUE (rig.start (0, 0));
        EXPECT_EQ (rig.log.count (warning), 2);
    }

    // The premultiplied mode needs no straight program and builds none.
    Rig rig;
    auto asked = 0;
    // This would fail every step it is asked about, so a count of 0 shows that mode 1 does not
    // reach the shader steps.
    rig.shaderStepFails = [&asked] (Step, juce::String&) { ++asked; return true; };
    ASSERT_TRUE (rig.start (0, 1));
    EXPECT_EQ (asked, 0);
    EXPECT_EQ (linesStartingWith (rig.log, "PipeWire: the un-premultiply"), 0);
}

TEST (TextureSharingOutputTest, ACropTextureThatCannotBeMadeDropsFramesOnly)
{
    Rig rig;
    // Two pixels past the device's limit keeps the width even, so rounding cannot bring it back
    // within range.
    rig.source->windowWidth = CpuTextureDevice::maxTextureSize + 2;
    rig.source->windowHeight = 2;
    // The start succeeds because the crop texture is first needed when a frame arrives.
    ASSERT_TRUE (rig.start (0, 1));

    ASSERT_TRUE (rig.deliverWindowFrame());
    ASSERT_TRUE (rig.deliverWindowFrame());
    EXPECT_EQ (rig.log.count ("PipeWire: could not allocate the crop texture."), 2);
    EXPECT_EQ (rig.kit->sender (premultiplied).sends.load(), 0);
    EXPECT_TRUE (rig.output->isRunning());
    EXPECT_FALSE (rig.output->isAnnounced());

    // The window shrinks to a size the device can make: publishing goes on.
    ASSERT_TRUE (rig.deliver (TestFrame (16, 2, 640, 2)));
    ASSERT_TRUE (rig.deliver (TestFrame (640, 2)));
    EXPECT_EQ (rig.kit->sender (premultiplied).sends.load(), 1);
    EXPECT_TRUE (rig.output->isAnnounced());
}

TEST (TextureSharingOutputTest, AnnouncementStopLineAndThrottleGuardFollowTheRun)
{
    // Made before the Rig, so it records the switching on and off and is still there when the Rig
    // goes.
    CountingPowerThrottling throttling;
    Rig rig;
    ASSERT_TRUE (rig.start (0, 2));
    EXPECT_TRUE (rig.source->borderRequired == false);
    EXPECT_EQ (rig.source->rate, TextureSharingOutput::framesPerSecond);
    EXPECT_EQ (PowerThrottleGuard::getUsers(), 1);
    EXPECT_FALSE (rig.output->isAnnounced());
    EXPECT_TRUE (rig.output->canReportReceivers());
    EXPECT_FALSE (rig.output->hasReceivers());
    EXPECT_TRUE (rig.source->clearBackground) << "receivers get what the contents cover, not the window's background";
    EXPECT_EQ (rig.kit->sender (straight).framesPerSecond, TextureSharingOutput::framesPerSecond);

    ASSERT_TRUE (rig.deliverWindowFrame());
    // The output counts as announced once a frame has been published, not when it starts.
    EXPECT_TRUE (rig.output->isAnnounced());
    rig.kit->sender (premultiplied).receivers = true;
    EXPECT_TRUE (rig.output->hasReceivers()) << "a receiver of either sender counts";
    rig.kit->sender (premultiplied).receivers = false;
    ASSERT_TRUE (rig.deliverWindowFrame());
    ASSERT_TRUE (rig.deliver (TestFrame (1280, 720, 640, 360))); // dropped: counts as no frame
    // Two frames were published, but the line is written once per run.
    EXPECT_EQ (linesStartingWith (rig.log, "PipeWire: first frame"), 1);

    rig.output->stop();
    EXPECT_FALSE (rig.output->isAnnounced());
    EXPECT_FALSE (rig.output->isRunning());
    EXPECT_EQ (PowerThrottleGuard::getUsers(), 0);
    // One switch on and one off for the run: the guard's user count went from 0 to 1 and back.
    EXPECT_EQ (throttling.calls, std::vector<bool> ({ true, false }));
    EXPECT_TRUE (rig.log.contains ("PipeWire: stopped after 2 frames."));

    rig.log.clear();
    rig.output->stop();
    EXPECT_TRUE (rig.log.lines().isEmpty());

    // A new run counts and announces afresh.
    ASSERT_TRUE (rig.start (0, 2));
    EXPECT_FALSE (rig.output->isAnnounced());
    ASSERT_TRUE (rig.deliverWindowFrame());
    // The log was cleared after the first run, so this single line belongs to the second.
    EXPECT_EQ (linesStartingWith (rig.log, "PipeWire: first frame"), 1);
    // Destroying a running output has to stop it properly: the stop line, the guard and the
    // senders are checked below.
    rig.output.reset();
    EXPECT_TRUE (rig.log.contains ("PipeWire: stopped after 1 frames."));
    EXPECT_EQ (PowerThrottleGuard::getUsers(), 0);
    EXPECT_TRUE (rig.kit->sender (straight).deleted);
    EXPECT_TRUE (rig.kit->sender (premultiplied).deleted);
}

TEST (TextureSharingOutputTest, StopWaitsForAFrameInFlightThreads)
{
    Rig rig;
    juce::WaitableEvent releaseSend;
    // Makes the fake sender wait inside its send until the event is signalled, which holds a frame
    // in flight for as long as the test needs.
    rig.kit->blockSends = &releaseSend;
    ASSERT_TRUE (rig.start (0, 0));

    std::thread frames ([&rig] { rig.deliverWindowFrame(); });
    // Without this wait stop could run before the frame had reached the sender, and the test would
    // show nothing.
    ASSERT_TRUE (rig.kit->sendWaiting.wait (10000));

    std::atomic<bool> stopped { false };
    std::thread stopper ([&rig, &stopped] { rig.output->stop(); stopped = true; });
    // Gives stop time to return too early. A stop that waits cannot have finished here however
    // slow the machine is, because the send is still blocked.
    juce::Thread::sleep (100);
    EXPECT_FALSE (stopped);
    EXPECT_EQ (rig.kit->nameInUse (straight), "Tonefold"); // not released under the frame's feet

    // Has to come before the joins: the frame thread waits for this event and stop waits for the
    // frame, so joining first would hang.
    releaseSend.signal();
    frames.join();
    stopper.join();
    EXPECT_TRUE (stopped);
    EXPECT_EQ (rig.kit->sender (straight).sends.load(), 1);
    EXPECT_FALSE (rig.kit->isRegistered (straight));
    EXPECT_TRUE (rig.kit->nameInUse (straight).isEmpty());
    EXPECT_TRUE (rig.log.contains ("PipeWire: stopped after 1 frames."));
}

TEST (TextureSharingOutputTest, AFrameCallbackThatComesLateDoesNothingThreads)
{
    Rig rig;
    ASSERT_TRUE (rig.start (0, 2));
    // Kept so that the test can call it after the run it belongs to has ended, as a frame thread
    // running late would.
    const auto firstRun = rig.source->callbackOfLastStart();
    ASSERT_TRUE (rig.deliverWindowFrame());

    const TestFrame frame (1280, 720);
    // Calls from a thread other than the test's own and joins it, so the callback has finished
    // before the checks that follow.
    auto callLate = [&frame] (const WindowFrameSource::FrameCallback& callback)
    {
        std::thread worker ([&] { callback (frame.frame()); });
        worker.join();
    };

    // After stop, in the same run.
    rig.output->stop();
    callLate (firstRun);
    EXPECT_EQ (rig.kit->sender (straight).sends.load(), 1);

    // From an earlier run while a new one publishes.
    ASSERT_TRUE (rig.start (0, 2));
    const auto secondRun = rig.source->callbackOfLastStart();
    // The output is running again, so it is not enough to ask whether it runs: the callback must
    // be known to belong to the earlier run.
    callLate (firstRun);
    EXPECT_EQ (rig.kit->sender (straight).sends.load(), 1);
    EXPECT_FALSE (rig.output->isAnnounced());

    // After the output is gone.
    rig.output.reset();
    // The output object no longer exists, so the callbacks must find that out without touching it.
    callLate (secondRun);
    callLate (firstRun);
    EXPECT_EQ (rig.kit->sender (straight).sends.load(), 1);
    EXPECT_EQ (linesStartingWith (rig.log, "PipeWire: first frame"), 1);
}

TEST (TextureSharingOutputTest, ThePlatformsKitServesTheWholeProcessAndTellsOfReceivers)
{
    const auto kit = TextureSenderKit::platform();
    // Two calls give the same kit, so outputs in one process share it.
    EXPECT_EQ (kit, TextureSenderKit::platform());
    EXPECT_NE (dynamic_cast<PipeWireSenderKit*> (kit.get()), nullptr);
    EXPECT_TRUE (kit->canReportReceivers());
    EXPECT_NE (kit->createSender(), nullptr);

    // Without a daemon a kit's output says so when it starts; the kit of the test's own stands
    // for the platform's, which looks for the user's daemon.
    PrivatePipeWire nothing { PrivatePipeWire::NoDaemon {} };
    // Made after the private surroundings are in place, so that its search for a daemon finds
    // none.
    auto noDaemonKit = std::make_shared<PipeWireSenderKit>();
    // The kit looks for the daemon in the background; starting before it has an answer would test
    // the wait and not the refusal.
    ASSERT_TRUE (pollUntil ([&] { return noDaemonKit->hasAnswered(); }, 30000));

    LogCapture log;
    auto source = std::make_shared<FakeWindowFrameSource>();
    // Only the kit and the frame source are replaced; the other layers stay the platform's own.
    auto layers = LiveOutputLayers::platform();
    layers.kit = noDaemonKit;
    layers.createFrameSource = [source] { return std::make_unique<FakeFrameSourceHandle> (source); };
    TextureSharingOutput output (layers);
    juce::String error;
    EXPECT_FALSE (output.start (fakeWindowHandle(), 0, "Tonefold", 2, error));
    // Mode 2 wants both senders, and the error names the straight one, which is tried first.
    EXPECT_EQ (error, "Could not create the PipeWire sender \"Tonefold\".");
    EXPECT_FALSE (source->isRunning());
}
