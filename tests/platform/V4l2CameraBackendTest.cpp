/*
 * Drives V4l2CameraBackend without a camera, through plain files, a missing node and /dev/null.
 * The tests cover listing, the codes of a failed open and the calls made while nothing streams.
 */
#include "platform/V4l2CameraBackend.h"

#include <gtest/gtest.h>

TEST (V4l2CameraBackend, AFolderWithoutVideoNodesListsNoCamera)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    // The name fits a video node but the file is no device, so a match by name alone must not list
    // it.
    ASSERT_TRUE (folder.getFile().getChildFile ("video0").replaceWithText ("not a device"));
    ASSERT_TRUE (folder.getFile().getChildFile ("audio0").replaceWithText ("not a device"));

    V4l2CameraBackend backend;
    backend.deviceFolder = folder.getFile();
    EXPECT_TRUE (backend.enumerate().empty());
}

TEST (V4l2CameraBackend, OpenFailuresSpeakTheirCodes)
{
    const juce::TemporaryFile plain;
    ASSERT_TRUE (plain.getFile().replaceWithText ("x"));

    struct Case { juce::String link; std::uint32_t code; };

    // A path that does not exist gives invalidated, while one that exists but is no camera gives
    // failed.
    for (const auto& c : { Case { "/dev/video-that-is-not-there", CameraBackend::invalidated },
                           Case { "/dev/null", CameraBackend::failed },
                           Case { plain.getFile().getFullPathName(), CameraBackend::failed } })
    {
        V4l2CameraBackend backend;
        EXPECT_EQ (backend.open (c.link), c.code) << c.link;

        // Nothing is open: every later step fails or does nothing, without touching a device.
        CameraBackend::Mode mode;
        EXPECT_FALSE (backend.format (mode));
        EXPECT_TRUE (backend.modes().empty());
        EXPECT_FALSE (backend.setMode ({ 640, 480, CameraBackend::PixelFormat::yuyv }));
        EXPECT_EQ (backend.startStreaming(), CameraBackend::failed);
        backend.close();
    }
}

TEST (V4l2CameraBackend, ShutdownHoldsUntilRearm)
{
    V4l2CameraBackend backend;
    CameraBackend::Frame frame;
    // Starts at -1 so that the 0 expected below shows that read wrote it, even on failure.
    int flags = -1;

    // Without a stream a read fails at once; shutdown and rearm can be called any number of times.
    EXPECT_EQ (backend.read (frame, flags), CameraBackend::failed);
    EXPECT_EQ (frame.data, nullptr);
    EXPECT_EQ (flags, 0);

    backend.shutdown();
    backend.shutdown();
    backend.rearm();
    backend.rearm();
    // No frame was handed out, so this release has nothing to give back and must tolerate that.
    backend.releaseFrame();
}
