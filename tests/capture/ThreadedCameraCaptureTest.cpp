/*
 * Drives ThreadedCameraCapture mostly through a scripted backend, so device lists, refused modes
 * and read errors can be produced without a camera. The static helpers that pick a mode, list
 * cameras and word errors are called directly, with tables of cases. The other tests set up the
 * backend, call start, feed read results and then pump the message loop until a frame count,
 * running state or status text shows the outcome. Pumping matters because a status is posted to
 * the message loop, so a test that only slept would not see it.
 */
#include "capture/ThreadedCameraCapture.h"
#include "platform/V4l2CameraBackend.h"

#include "support/FakeCapture.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using tonefold::test::LogCapture;
using tonefold::test::ScriptedCameraBackend;
using tonefold::test::runMessagesUntil;
using Format = CameraBackend::PixelFormat;

namespace
{
    // Ties a capture to its scripted backend and collects the statuses it reports. The defaults
    // are one camera with one readable mode, so a test changes just what it is about, before
    // calling start.
    struct Camera
    {
        Camera()
        {
            // The capture takes ownership of the backend, so the raw pointer is taken before the
            // move. It stays usable for scripting only as long as the capture lives.
            auto owned = std::make_unique<ScriptedCameraBackend>();
            backend = owned.get();
            backend->devices = { { "Cam", "/dev/video0" } };
            backend->offered = { { 640, 480, Format::rgb32 } };
            capture = std::make_unique<ThreadedCameraCapture> (std::move (owned));
        }

        // The callback holds this, so the object has to stay at the same address while the capture
        // can still report. An index of -1 ends up at the first camera.
        void start (int index = -1)
        {
            capture->start (index, [this] (const juce::String& text) { statuses.add (text); });
        }

        bool statusArrives() { return runMessagesUntil ([this] { return ! statuses.isEmpty(); }, 10000); }

        ScriptedCameraBackend* backend = nullptr;
        std::unique_ptr<ThreadedCameraCapture> capture;
        juce::StringArray statuses;
    };
} // namespace

// Size is weighed before format. Among modes within 1280x720 the largest wins; if all are bigger,
// the smallest is taken, so 1920x1080 beats 3840x2160 in either order. At equal size the cases put
// yuyv before rgb32, rgb32 before rgb24, and mjpg behind nv12 and rgb24. A mode with a zero width
// or height is passed over, and -1 means that nothing is usable.
TEST (ThreadedCameraCapture, ChoosesTheLargestModeWithinHdThenTheFormat)
{
    struct Case { std::vector<CameraBackend::Mode> modes; int expected; };

    const std::vector<Case> cases {
        { { { 1920, 1080, Format::mjpg }, { 1280, 720, Format::yuyv }, { 640, 480, Format::nv12 } }, 1 },
        { { { 1920, 1080, Format::mjpg }, { 3840, 2160, Format::nv12 } }, 0 },
        { { { 3840, 2160, Format::nv12 }, { 1920, 1080, Format::mjpg } }, 1 },
        { { { 1280, 720, Format::mjpg }, { 1280, 720, Format::nv12 } }, 1 },
        { { { 1280, 720, Format::rgb32 }, { 1280, 720, Format::yuyv }, { 1280, 720, Format::mjpg } }, 1 },
        { { { 1280, 720, Format::mjpg }, { 1280, 720, Format::rgb24 }, { 1280, 720, Format::rgb32 } }, 2 },
        { { { 1280, 720, Format::mjpg }, { 1280, 720, Format::rgb24 } }, 1 },             // converted before compressed
        { { { 1280, 720, Format::mjpg }, { 640, 480, Format::rgb24 } }, 0 },
        { { { 640, 480, Format::yuyv }, { 640, 480, Format::yuyv } }, 0 },             // equal scores: the earlier stays
        { { { 1280, 720, Format::other }, { 320, 240, Format::mjpg } }, 1 },           // unreadable formats take no part
        { { { 0, 720, Format::nv12 }, { 640, 0, Format::nv12 }, { 176, 144, Format::yuyv } }, 2 },
        { { { 1280, 720, Format::other } }, -1 },
        { {}, -1 },
    };

    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (ThreadedCameraCapture::chooseMode (cases[i].modes), cases[i].expected) << "case " << i;
}

// Entries are sorted by link before repeated names are numbered, so the numbers don't depend on
// the order in which the backend reports devices. Here VIDEO1, video2 and video3 become USB Cam,
// USB Cam (2) and USB Cam (3). The nameless video4 is shown as Camera, and Ghost is dropped
// because it has no link to open.
TEST (ThreadedCameraCapture, ListsCamerasInLinkOrderNumberingRepeatedNames)
{
    ScriptedCameraBackend backend;
    backend.devices = { { "USB Cam", "/dev/video2" }, { "", "/dev/video4" }, { "USB Cam", "/dev/VIDEO1" },
                        { "Ghost", "" }, { "USB Cam", "/dev/video3" } };

    const auto cameras = ThreadedCameraCapture::enumerateCameras (backend);
    ASSERT_EQ (cameras.size(), 4u);
    EXPECT_EQ (cameras[0].link, "/dev/VIDEO1");
    EXPECT_EQ (ThreadedCameraCapture::listDevices (backend),
               juce::StringArray ({ "USB Cam", "USB Cam (2)", "USB Cam (3)", "Camera" }));
}

// The same code can read differently depending on when it occurs. Busy has its own sentence on
// opening but only the general one with its number while reading, and deviceRemoved is the
// reverse. Codes are printed in lowercase hex without padding, so 0x1f stays 0x1f.
TEST (ThreadedCameraCapture, ErrorTextsByCode)
{
    struct Case { std::uint32_t code; const char* open; const char* read; };

    const std::vector<Case> cases {
        { CameraBackend::accessDenied,
          "The system is blocking camera access. Make sure your user may open video devices (usually the 'video' group), then try again.",
          "The camera stopped delivering frames (0x80070005)." },
        { CameraBackend::busy, "The camera is in use by another app. Close it and try again.",
          "The camera stopped delivering frames (0x800700aa)." },
        { CameraBackend::invalidated, "The camera is unavailable -- it may have been disconnected.", "The camera was disconnected." },
        { CameraBackend::deviceRemoved, "Could not open the camera (0x80070651).", "The camera was disconnected." },
        { CameraBackend::failed, "Could not open the camera (0x80004005).", "The camera stopped delivering frames (0x80004005)." },
        { 0x1fu, "Could not open the camera (0x1f).", "The camera stopped delivering frames (0x1f)." },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ThreadedCameraCapture::openErrorText (c.code), c.open);
        EXPECT_EQ (ThreadedCameraCapture::readErrorText (c.code), c.read);
    }
}

TEST (ThreadedCameraCapture, DeliversOpaqueFramesAndCountsThem)
{
    LogCapture log;
    Camera cam;
    // The first mode is larger than 1280x720, so the tiny second one is chosen; the requested
    // width of 4 checked further down confirms it. Its stride is 4 pixels of 4 bytes, 16 in the
    // log line.
    cam.backend->offered = { { 1920, 1080, Format::mjpg }, { 4, 2, Format::rgb32 } };
    cam.start();

    auto frame = ScriptedCameraBackend::solidRgb32 (4, 2, 0x336699);
    cam.backend->feed (frame);
    ASSERT_TRUE (runMessagesUntil ([&] { return cam.capture->frameCount() == 1; }));
    EXPECT_TRUE (cam.capture->isRunning());

    const auto first = cam.capture->latestFrame();
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 4);
    EXPECT_EQ (first.getPixelAt (3, 1).getARGB(), 0xff336699u); // alpha 0 in the source, opaque here
    EXPECT_TRUE (log.contains ("Camera: opened Cam 4x2 RGB32 stride 16 (top-down)"));

    cam.backend->feed ({});                                           // a gap: nothing published
    // Black differs from the first colour, so if the capture reused the first image's pixels for
    // this frame, the check on the old image would see it.
    cam.backend->feed (ScriptedCameraBackend::solidRgb32 (4, 2, 0x000000));
    ASSERT_TRUE (runMessagesUntil ([&] { return cam.capture->frameCount() == 2; }));
    EXPECT_EQ (first.getPixelAt (0, 0).getARGB(), 0xff336699u);     // a handed-out image is never written again
    EXPECT_EQ (cam.capture->latestFrame().getPixelAt (0, 0).getARGB(), 0xff000000u);
    EXPECT_EQ (cam.backend->requested.width, 4);
    // Two frames have arrived by now, yet the opening is logged once and not per frame.
    EXPECT_EQ (log.count ("Camera: opened Cam 4x2 RGB32 stride 16 (top-down)"), 1);

    cam.capture->stop();
    EXPECT_FALSE (cam.capture->isRunning());
    EXPECT_FALSE (cam.capture->latestFrame().isValid());
    // Stopping drops the latest image but leaves the count as it was.
    EXPECT_EQ (cam.capture->frameCount(), 2);
    EXPECT_GE (cam.backend->closes.load(), 1);
    EXPECT_TRUE (cam.statuses.isEmpty());
}

TEST (ThreadedCameraCapture, BottomUpFramesComeOutUpright)
{
    LogCapture log;
    Camera cam;
    cam.backend->offered = { { 2, 2, Format::rgb32 } };
    cam.start();

    ScriptedCameraBackend::ReadResult frame;
    // A row is 2 pixels of 4 bytes; the minus sign says that the rows are stored from the bottom
    // up.
    frame.pitch = -8;
    // Stored bottom row first: blue row, then red row (the top).
    frame.bytes = { 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0 };
    cam.backend->feed (frame);
    ASSERT_TRUE (runMessagesUntil ([&] { return cam.capture->frameCount() == 1; }));

    const auto image = cam.capture->latestFrame();
    // The top left pixel comes from the second stored row, whose bytes 0, 0, 255 are blue, green
    // and red. Without the row flip this would be blue.
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xffff0000u);
    EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), 0xff0000ffu);
    EXPECT_TRUE (log.contains ("Camera: opened Cam 2x2 RGB32 stride -8 (bottom-up)"));
}

TEST (ThreadedCameraCapture, DeviceIndexIsClampedToTheCameras)
{
    struct Case { int index; const char* link; };

    for (const auto& c : { Case { -1, "/dev/video0" }, Case { 0, "/dev/video0" }, Case { 1, "/dev/video1" }, Case { 7, "/dev/video1" } })
    {
        Camera cam;
        // Listed against link order on purpose: index 0 must open video0, which shows that the
        // index counts in the sorted list. With two cameras, 7 is clamped to 1 and -1 to 0.
        cam.backend->devices = { { "B", "/dev/video1" }, { "A", "/dev/video0" } };
        cam.start (c.index);
        ASSERT_TRUE (runMessagesUntil ([&] { return cam.capture->isRunning(); }));
        EXPECT_EQ (cam.backend->openedLink, c.link) << c.index;
    }
}

TEST (ThreadedCameraCapture, EachFailureEndsTheThreadWithItsSentence)
{
    using Result = ScriptedCameraBackend::ReadResult;

    // A change to make to the backend and the one sentence that the user should then see. In the
    // scripted results the first value is the read's return code and the second its stream flags,
    // so a read can return ok and still end the capture through a flag.
    struct Case
    {
        std::function<void (ScriptedCameraBackend&)> script;
        juce::String text;
    };

    const std::vector<Case> cases {
        { [] (auto& b) { b.devices.clear(); }, "No camera was found. If one is connected, check that your user may open video devices." },
        { [] (auto& b) { b.openCode = CameraBackend::accessDenied; },
          "The system is blocking camera access. Make sure your user may open video devices (usually the 'video' group), then try again." },
        { [] (auto& b) { b.openCode = CameraBackend::busy; }, "The camera is in use by another app. Close it and try again." },
        { [] (auto& b) { b.offered = { { 640, 480, Format::other } }; }, "This camera offers no video format Tonefold can read." },
        { [] (auto& b) { b.acceptMode = false; b.current = { 640, 480, Format::other }; }, "This camera's video format isn't one Tonefold can read." },
        { [] (auto& b) { b.acceptMode = false; b.current = { 0, 480, Format::yuyv }; }, "The camera reported an invalid frame size." },
        { [] (auto& b) { b.streamCode = CameraBackend::failed; }, "Could not start reading from the camera." },
        { [] (auto& b) { b.feed (Result { CameraBackend::deviceRemoved, 0, {}, 0, {} }); }, "The camera was disconnected." },
        { [] (auto& b) { b.feed (Result { 0x80070015u, 0, {}, 0, {} }); }, "The camera stopped delivering frames (0x80070015)." },
        { [] (auto& b) { b.feed (Result { CameraBackend::ok, CameraBackend::readError, {}, 0, {} }); }, "The camera stopped delivering frames." },
        { [] (auto& b) { b.feed (Result { CameraBackend::ok, CameraBackend::endOfStream, {}, 0, {} }); }, "The camera was disconnected." },
        { [] (auto& b) { b.feed (Result { CameraBackend::ok, CameraBackend::formatChanged, {}, 0, CameraBackend::Mode { 640, 480, Format::other } }); },
          "The camera switched to a video format Tonefold can't read." },
    };

    for (const auto& c : cases)
    {
        LogCapture log;
        Camera cam;
        // The script runs before start, so the failure is already in place when the capture first
        // uses the backend.
        c.script (*cam.backend);
        cam.start();

        ASSERT_TRUE (cam.statusArrives()) << c.text;
        // Compares the whole list, so a second status for the same failure would fail the test
        // too.
        EXPECT_EQ (cam.statuses, juce::StringArray (c.text));
        EXPECT_TRUE (log.contains ("Camera: " + c.text));
        // The status can arrive while the thread is still winding down, so the end is waited for
        // and not checked at once.
        EXPECT_TRUE (runMessagesUntil ([&] { return ! cam.capture->isRunning(); }));
        EXPECT_EQ (cam.capture->frameCount(), 0);
    }
}

TEST (ThreadedCameraCapture, RefusedModeIsLoggedAndTheDefaultUsed)
{
    LogCapture log;
    Camera cam;
    cam.backend->acceptMode = false;
    // Differs from the 640x480 mode on offer, so a picture 2 pixels wide proves that the frame was
    // read with the backend's current mode and not the refused one.
    cam.backend->current = { 2, 1, Format::rgb32 };
    cam.start();
    cam.backend->feed (ScriptedCameraBackend::solidRgb32 (2, 1, 0x102030));

    ASSERT_TRUE (runMessagesUntil ([&] { return cam.capture->frameCount() == 1; }));
    EXPECT_TRUE (log.contains ("Camera: the camera refused one of its own reported modes; using its default."));
    EXPECT_EQ (cam.capture->latestFrame().getWidth(), 2);
    EXPECT_TRUE (cam.statuses.isEmpty());
}

TEST (ThreadedCameraCapture, RequestStopUnblocksAWaitingReadWithoutAStatus)
{
    Camera cam;
    cam.start();
    ASSERT_TRUE (runMessagesUntil ([&] { return cam.capture->isRunning(); }));

    const auto before = juce::Time::getMillisecondCounter();
    cam.capture->requestStop();
    // requestStop only asks: it must return without waiting for the thread, whose end is awaited
    // separately below.
    EXPECT_LT (juce::Time::getMillisecondCounter() - before, 100u);
    EXPECT_TRUE (runMessagesUntil ([&] { return ! cam.capture->isRunning(); }, 5000));
    // Keeps the loop running a little longer, so that a status posted late would be delivered and
    // noticed.
    runMessagesUntil ([] { return false; }, 50);
    EXPECT_TRUE (cam.statuses.isEmpty());

    // A new start after a stop reads again.
    cam.start();
    cam.backend->feed (ScriptedCameraBackend::solidRgb32 (640, 480, 0xffffff));
    EXPECT_TRUE (runMessagesUntil ([&] { return cam.capture->frameCount() == 1; }));
}

TEST (ThreadedCameraCapture, NoStatusReachesADestroyedCapture)
{
    // Shared with the callback by value, so the counter outlives the capture and a late call would
    // be counted instead of touching a dead local.
    auto called = std::make_shared<std::atomic<int>> (0);
    LogCapture log;
    const juce::String busyLine ("Camera: The camera is in use by another app. Close it and try again.");

    {
        auto owned = std::make_unique<ScriptedCameraBackend>();
        owned->devices = { { "Cam", "/dev/video0" } };
        owned->openCode = CameraBackend::busy;
        ThreadedCameraCapture capture (std::move (owned));
        capture.start (0, [called] (const juce::String&) { ++*called; });

        // The status is posted, but the object goes before the message loop runs.
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        // Sleeps instead of pumping messages: pumping here would deliver the status while the
        // capture still exists, and the case under test would not arise. The log line tells that
        // the failure has been reached.
        while (! log.contains (busyLine) && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (1);
        ASSERT_TRUE (log.contains (busyLine));
    }

    // The capture is gone now, so whatever is still queued gets its chance to run and must not
    // reach the callback.
    runMessagesUntil ([] { return false; }, 100);
    EXPECT_EQ (called->load(), 0);
}

TEST (ThreadedCameraCapture, WithoutVideoDevicesTheNoCameraTextShows)
{
    // TemporaryFile only picks an unused path, so the folder has to be created before use.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    auto v4l2 = std::make_unique<V4l2CameraBackend>();
    // Pointing the real backend at an empty folder makes the result independent of cameras
    // attached to the machine. It has to be set before the backend is moved into the capture.
    v4l2->deviceFolder = folder.getFile();
    EXPECT_TRUE (ThreadedCameraCapture::listDevices (*v4l2).isEmpty());

    LogCapture log;
    ThreadedCameraCapture capture (std::move (v4l2));
    juce::StringArray statuses;
    capture.start (-1, [&] (const juce::String& text) { statuses.add (text); });

    ASSERT_TRUE (runMessagesUntil ([&] { return ! statuses.isEmpty(); }));
    EXPECT_EQ (statuses, juce::StringArray ("No camera was found. If one is connected, check that your user may open video devices."));
    EXPECT_FALSE (capture.isRunning());
}
