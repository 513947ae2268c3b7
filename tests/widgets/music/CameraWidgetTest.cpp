/*
 * Drives a camera widget against a fake back end that keeps a record of each capture it makes,
 * with ticks called by hand in place of a timer. The first tick opens a capture, published frames
 * are picked up by a later tick, and status reports reach the widget directly. When frames fail to
 * arrive, the widget replaces the capture after a number of ticks. Replaced captures are stopped
 * and deleted on a reaper thread, so the tests poll for deletion and must keep whatever a capture
 * still uses alive until then. Two factory tests build the widget through a processor, one of them
 * on the real back end.
 */
#include "widgets/music/CameraWidget.h"

#include "canvas/SettingsStack.h"
#include "capture/CaptureReaper.h"
#include "platform/NumbersFromText.h"
#include "processor/TonefoldProcessor.h"
#include "ui/ThemePalette.h"
#include "ui/ToggleSwitch.h"
#include "widgets/WidgetFactory.h"

#include "support/FakeCapture.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/ProcessorHarness.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using tonefold::test::FakeCameraBackend;
using tonefold::test::FakeCameraCapture;
using tonefold::test::LogCapture;
using tonefold::test::runMessagesUntil;

using tonefold::test::pollUntil;

namespace
{
    /** An opaque ARGB frame whose every pixel is different. */
    juce::Image syntheticFrame (int w, int h, juce::Image::PixelFormat format = juce::Image::ARGB)
    {
        // The pixels are left uncleared here because the loops write all of them.
        juce::Image image (format, w, h, false);

        // Red depends on the column and green on the row. Both multipliers are odd, so in the
        // colour formats values repeat only after 256 columns or rows. Pixel (15, 0) gets red 106,
        // green 2 and blue 45, which a mirrored picture must show at (0, 0).
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7 + 1), (juce::uint8) (y * 11 + 2),
                                                      (juce::uint8) (x * 3 + y * 5), (juce::uint8) 255));

        return image;
    }

    class CameraWidgetTest : public ::testing::Test
    {
    protected:
        CameraWidgetTest()
        {
            // The widget is handed one capture that is already made but not started, so record 0
            // is that idle capture throughout these tests and the first one the widget makes
            // itself is record 1.
            widget = std::make_unique<CameraWidget> (backend.create(), backend.creator(), backend.lister());
            widget->setSize (480, 270);
        }

        ~CameraWidgetTest() override
        {
            // The order matters. Only destroying the widget gives up the capture still open, and
            // the reaper deletes it later on its own thread, so the wait has to come after this
            // and before the backend member is destroyed.
            widget.reset();

            // Every fake is reaped before the backend that watches them goes.
            pollUntil ([this]
            {
                for (auto& record : backend.records)
                    if (! record->deleted)
                        return false;

                return true;
            });
        }

        /** Ticks until the capture is reopened (a new capture made); the number of ticks taken,
            or -1 when none happened within the limit. */
        int ticksUntilReopen (int limit = 5000)
        {
            const auto before = backend.records.size();

            for (int n = 1; n <= limit; ++n)
            {
                widget->tick();

                if (backend.records.size() != before)
                    return n;
            }

            return -1;
        }

        FakeCameraBackend backend;
        std::unique_ptr<CameraWidget> widget;
    };
}

TEST_F (CameraWidgetTest, TheCaptureStartsAtTheFirstTickNotBefore)
{
    ASSERT_EQ (backend.records.size(), 1u);
    EXPECT_EQ (backend.records[0]->starts.load(), 0);
    EXPECT_FALSE (widget->isStarted());
    EXPECT_EQ (widget->currentText(), "Starting camera...");

    widget->tick();

    // The factory's idle capture goes to the reaper and a new one starts on the default device.
    EXPECT_TRUE (widget->isStarted());
    ASSERT_EQ (backend.records.size(), 2u);
    // The idle capture is asked to stop although it was never started: it is retired in the same
    // way as a running one.
    EXPECT_EQ (backend.records[0]->requestStops.load(), 1);
    EXPECT_EQ (backend.records[0]->starts.load(), 0);
    EXPECT_EQ (backend.records[1]->starts.load(), 1);
    EXPECT_EQ (backend.records[1]->lastDeviceIndex.load(), -1);
    EXPECT_EQ (widget->getStatusText(), "");
    EXPECT_EQ (widget->currentText(), "Starting camera...");

    // Opening is a one-time step. A second tick neither makes another capture nor starts the
    // current one again.
    widget->tick();
    EXPECT_EQ (backend.records.size(), 2u);
    EXPECT_EQ (backend.records[1]->starts.load(), 1);
}

TEST_F (CameraWidgetTest, ANewFrameIsAdoptedAndClearsTheText)
{
    widget->tick();
    auto& camera = backend.newest();
    camera.reportStatus ("The camera is in use by another app. Close it and try again.");
    EXPECT_EQ (widget->currentText(), "The camera is in use by another app. Close it and try again.");

    for (int i = 0; i < 100; ++i)
        widget->tick();

    // Exactly 100, so the tick that opened the capture does not count as one without a frame.
    EXPECT_EQ (widget->getTicksWithoutFrame(), 100);

    const auto frame = syntheticFrame (16, 9);
    camera.publish (frame);
    widget->tick();

    EXPECT_TRUE (widget->getHadFrame());
    EXPECT_EQ (widget->getLastFrameCount(), 1);
    // Comparing two juce::Image objects tests whether they share the same pixel data, not whether
    // the pixels look alike. The widget therefore holds the published frame itself, while the
    // mirrored picture below has data of its own.
    EXPECT_EQ (widget->getFrameImage(), frame);
    EXPECT_EQ (widget->getStatusText(), "");
    EXPECT_EQ (widget->getTicksWithoutFrame(), 0);
    EXPECT_EQ (widget->getBackoffTicks(), 0);

    // Mirrored by default: a copy, not the frame.
    ASSERT_TRUE (widget->getDisplayImage().isValid());
    EXPECT_NE (widget->getDisplayImage(), frame);
    EXPECT_EQ (widget->getDisplayImage().getPixelAt (0, 0), frame.getPixelAt (15, 0));

    // A status reported behind the picture is kept but the picture stays.
    camera.reportStatus ("The camera was disconnected.");
    EXPECT_EQ (widget->getStatusText(), "The camera was disconnected.");
    EXPECT_TRUE (widget->getDisplayImage().isValid());
}

// No frame ever arrives, so the wait grows with repeated reopens: four waits of 480 ticks, then
// 960, then 1800. Doubling again would give 1920, so 1800 is the ceiling, and the last two waits
// show that it holds.
TEST_F (CameraWidgetTest, AFeedThatNeverDeliversIsReopenedWithAGrowingBackOff)
{
    LogCapture log;
    widget->tick();

    std::vector<int> spacing;
    for (int i = 0; i < 7; ++i)
    {
        spacing.push_back (ticksUntilReopen());
        EXPECT_EQ (widget->getStatusText(), "Reconnecting to the camera...");
        // The replacement is already started within the tick that made it, so no further tick is
        // needed to get the feed going.
        EXPECT_EQ (backend.newest().record->starts.load(), 1);
    }

    EXPECT_EQ (spacing, (std::vector<int> { 480, 480, 480, 480, 960, 1800, 1800 }));
    EXPECT_EQ (log.count ("Camera: feed stopped; reopening the default device"), 7);
    // Together with the count above this shows one line per reopen and no other logging.
    EXPECT_EQ (log.lines().size(), 7);
}

TEST_F (CameraWidgetTest, AFeedThatStopsAfterAFrameIsReopenedSooner)
{
    LogCapture log;
    widget->loadSettings (*juce::parseXML ("<Widget camDevice=\"Desk Cam\"/>"));
    widget->tick();

    backend.newest().publish (syntheticFrame (4, 4));
    widget->tick();
    ASSERT_TRUE (widget->getDisplayImage().isValid());

    // The last frame stays shown until the reopen drops it.
    EXPECT_EQ (ticksUntilReopen(), 240);
    EXPECT_FALSE (widget->getDisplayImage().isValid());
    EXPECT_FALSE (widget->getFrameImage().isValid());
    EXPECT_FALSE (widget->getHadFrame());
    EXPECT_EQ (widget->currentText(), "Reconnecting to the camera...");

    // The reopen cleared hadFrame, so the next wait is the long one.
    EXPECT_EQ (ticksUntilReopen(), 480);
    EXPECT_EQ (log.count ("Camera: feed stopped; reopening 'Desk Cam'"), 2);

    // The new capture's own report replaces the reconnect text; a frame resets the back-off.
    backend.newest().reportStatus ("No camera was found.");
    EXPECT_EQ (widget->currentText(), "No camera was found.");
    backend.newest().publish (syntheticFrame (4, 4));
    widget->tick();
    EXPECT_EQ (widget->getBackoffTicks(), 0);
    EXPECT_EQ (ticksUntilReopen(), 240);
}

// Stopping has two parts: a request made on the calling thread, which returns at once, and the
// blocking stop followed by deletion, which belong to the reaper. Holding the blocking part shows
// that the widget never waits for it.
TEST_F (CameraWidgetTest, OldCapturesAreDeletedOnTheReaperThreadWhileTheMessageThreadGoesOn)
{
    // Manual reset keeps the event signalled, so one signal lets all the held stops through. With
    // automatic reset it would release a single waiter.
    juce::WaitableEvent releaseStops (true);
    backend.blockStops = &releaseStops;
    std::vector<std::pair<int, juce::String>> deletions;
    juce::CriticalSection deletionsLock;

    const auto recordDeletion = [&] (int serial)
    {
        // Returns null on a thread that juce::Thread did not start. The recorded name is then
        // empty and fails the comparison with the reaper's name below.
        auto* thread = juce::Thread::getCurrentThread();
        const juce::ScopedLock sl (deletionsLock);
        deletions.push_back ({ serial, thread != nullptr ? thread->getThreadName() : juce::String() });
    };

    // This capture was made before blockStops was set on the backend, so it has to be given the
    // event by hand.
    backend.made[0]->blockStop = &releaseStops;
    backend.made[0]->onDeleted = recordDeletion;

    // Every stop blocks until released; none of these calls may wait for one.
    widget->tick();
    // The handler goes onto each capture while it is still the open one; the next call retires it,
    // and from then on the reaper may delete it.
    backend.newest().onDeleted = recordDeletion;
    widget->chooseDevice ("");
    backend.newest().onDeleted = recordDeletion;
    widget->chooseDevice ("");
    backend.newest().onDeleted = recordDeletion;

    // One capture from the fixture, one from the tick and two from chooseDevice(). The first three
    // have been replaced and the fourth is still open.
    ASSERT_EQ (backend.records.size(), 4u);

    // The reaper is held in the stop of one of the three (the newest it found queued).
    EXPECT_TRUE (pollUntil ([&]
    {
        return backend.records[0]->stops + backend.records[1]->stops + backend.records[2]->stops == 1;
    }));

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (backend.records[(size_t) i]->deleted.load());

    releaseStops.signal();
    // The lock is taken afresh for each poll and released in between, because the reaper needs it
    // to add its entries.
    EXPECT_TRUE (pollUntil ([&] { const juce::ScopedLock sl (deletionsLock); return deletions.size() == 3; }));

    const juce::ScopedLock sl (deletionsLock);
    for (auto& [serial, threadName] : deletions)
    {
        SCOPED_TRACE (serial);
        EXPECT_EQ (threadName, "Tonefold Camera Reaper");
        // A serial is also the index of its record, and the record outlives the capture it
        // describes, so it can still be read here.
        EXPECT_NE (backend.records[(size_t) serial]->deletedOn, std::this_thread::get_id());
    }

    EXPECT_FALSE (backend.records[3]->deleted.load());

    // The event and the log go with this test; the capture still open is reaped later.
    backend.blockStops = nullptr;
    // The fixture's destructor retires this capture after the locals of this test are gone. Left
    // in place, these pointers would have the reaper wait on a destroyed event and write to a
    // destroyed vector.
    backend.newest().blockStop = nullptr;
    backend.newest().onDeleted = nullptr;
}

// The settings keep a device's name and the capture is started with an index, so the name is
// looked up at each opening. With this list "Capture Card" becomes 2, and a name that is not found
// becomes -1.
TEST_F (CameraWidgetTest, TheSavedDeviceIsLookedUpInTheDeviceList)
{
    backend.devices = { "Front", "Desk Cam", "Capture Card" };

    struct Case { const char* saved; int expectedIndex; };
    const Case cases[] = {
        { "", -1 },
        { "Front", 0 },
        { "Capture Card", 2 },
        { "Old Webcam", -1 },     // no longer present: the capture opens its first device
        { "desk cam", -1 },       // names compare exactly
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saved);
        // No tick has run in this test: an explicit choice opens a capture straight away instead
        // of waiting for the first one.
        widget->chooseDevice (c.saved);
        EXPECT_EQ (backend.newest().record->lastDeviceIndex.load(), c.expectedIndex);
    }
}

// Loading settings restarts the capture only if it has been started and the name differs, so
// reloading the same settings does not interrupt a running picture. The record count goes 1, 2, 2,
// 3 and, after the explicit choice, 4.
TEST_F (CameraWidgetTest, ADeviceChangeReopensOnceStarted)
{
    backend.devices = { "Front", "Desk Cam" };

    // Before the first tick the name is only stored.
    widget->loadSettings (*juce::parseXML ("<Widget camDevice=\"Desk Cam\"/>"));
    EXPECT_EQ (backend.records.size(), 1u);
    widget->tick();
    ASSERT_EQ (backend.records.size(), 2u);
    EXPECT_EQ (backend.newest().record->lastDeviceIndex.load(), 1);

    // The same name changes nothing; another one reopens without the reconnect text or a log line.
    LogCapture log;
    widget->loadSettings (*juce::parseXML ("<Widget camDevice=\"Desk Cam\"/>"));
    EXPECT_EQ (backend.records.size(), 2u);
    widget->loadSettings (*juce::parseXML ("<Widget camDevice=\"Front\"/>"));
    ASSERT_EQ (backend.records.size(), 3u);
    EXPECT_EQ (backend.newest().record->lastDeviceIndex.load(), 0);
    EXPECT_EQ (widget->getStatusText(), "");
    EXPECT_TRUE (log.lines().isEmpty());

    // Choosing from the page always restarts, even the same device.
    widget->chooseDevice ("Front");
    EXPECT_EQ (backend.records.size(), 4u);
}

TEST_F (CameraWidgetTest, AStatusFromADisposedCaptureOrAfterTheWidgetChangesNothing)
{
    widget->tick();
    // Copied out of the capture, because the reaper may delete the capture as soon as the next
    // line replaces it. Calling the copy later stands for a report that was already on its way.
    auto oldCallback = backend.newest().onStatus;
    widget->chooseDevice ("");
    auto currentCallback = backend.newest().onStatus;

    oldCallback ("The camera was disconnected.");
    EXPECT_EQ (widget->getStatusText(), "");

    currentCallback ("Could not open the camera (0x1).");
    EXPECT_EQ (widget->getStatusText(), "Could not open the camera (0x1).");

    widget.reset();
    currentCallback ("late");   // the widget is gone: nothing is touched
}

TEST_F (CameraWidgetTest, TheDestructorHandsTheCaptureToTheReaper)
{
    widget->tick();
    // Kept separately because the capture is gone by the time the last checks read it.
    auto record = backend.newest().record;
    juce::WaitableEvent releaseStop (true);
    backend.newest().blockStop = &releaseStop;

    widget.reset();
    EXPECT_EQ (record->requestStops.load(), 1);
    EXPECT_FALSE (record->deleted.load());

    releaseStop.signal();
    // This wait has to finish before the test returns, since the capture waits on a local event.
    // It also has to come before deletedOn is read, which has a meaning only once the deletion has
    // happened.
    EXPECT_TRUE (pollUntil ([&] { return record->deleted.load(); }));
    EXPECT_NE (record->deletedOn, std::this_thread::get_id());
}

TEST_F (CameraWidgetTest, MirroringReversesEveryRowInEveryPixelFormat)
{
    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        SCOPED_TRACE ((int) format);
        // An odd width gives a middle column that must stay in place: with 7 columns x = 3 reads
        // from 6 - 3 = 3, while x = 0 reads from 6.
        const auto frame = syntheticFrame (7, 5, format);
        const auto mirrored = CameraWidget::mirroredCopy (frame);

        ASSERT_EQ (mirrored.getFormat(), format);
        ASSERT_EQ (mirrored.getBounds(), frame.getBounds());

        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ (mirrored.getPixelAt (x, y), frame.getPixelAt (6 - x, y)) << x << "," << y;
    }

    EXPECT_FALSE (CameraWidget::mirroredCopy ({}).isValid());
}

TEST_F (CameraWidgetTest, SwitchingMirrorActsOnTheCurrentFrameAtOnce)
{
    widget->tick();
    const auto frame = syntheticFrame (6, 2);
    backend.newest().publish (frame);
    widget->tick();

    // With mirroring off the frame is shown as it is, without a copy. Neither switch is followed
    // by a tick or a new frame, so the display picture has to be rebuilt from the frame the widget
    // kept.
    widget->setMirror (false);
    EXPECT_EQ (widget->getDisplayImage(), frame);

    widget->loadSettings (*juce::parseXML ("<Widget camMirror=\"1\"/>"));
    EXPECT_TRUE (widget->getMirror());
    EXPECT_EQ (widget->getDisplayImage().getPixelAt (0, 1), frame.getPixelAt (5, 1));
}

TEST_F (CameraWidgetTest, CornerRadiusFollowsTheAmountWithinHalfTheShorterSide)
{
    struct Case { float amount, expected; };
    // Half the shorter side of 400 x 200 is 100, and the amount is limited to 0..1 before it
    // scales that. So 0.05 gives 5, 3.5 counts as 1 and gives 100, and -1 gives 0.
    const Case cases[] = { { 0.0f, 0.0f }, { 0.05f, 5.0f }, { 1.0f, 100.0f }, { 3.5f, 100.0f }, { -1.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);
        EXPECT_FLOAT_EQ (CameraWidget::cornerRadius (400.0f, 200.0f, c.amount), c.expected);
    }

    // Drawn: square corners fill the corner pixel, a full radius leaves it clear.
    widget->setSize (100, 100);
    // At 100 x 100 the full radius is 50, which turns the square into a circle. The centre stays
    // opaque in both cases, so a clear corner cannot come from a picture that was not drawn at
    // all.
    for (auto [amount, cornerFilled] : { std::pair { 0.0f, true }, std::pair { 1.0f, false } })
    {
        widget->setCornerAmount (amount);
        const auto picture = widget->createComponentSnapshot (widget->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (picture.getPixelAt (0, 0).getAlpha() == 255, cornerFilled) << amount;
        EXPECT_EQ (picture.getPixelAt (50, 50).getAlpha(), 255);
    }
}

TEST_F (CameraWidgetTest, AWidgetOfTwentyPixelsOrLessDrawsNoText)
{
    // Drawn beside a widget with another text: pictures that match show no text at all.
    CameraWidget unavailable (nullptr, {}, {});
    ASSERT_NE (unavailable.currentText(), widget->currentText());

    const auto picturesMatch = [&] (int w, int h)
    {
        widget->setSize (w, h);
        unavailable.setSize (w, h);
        const auto a = widget->createComponentSnapshot (widget->getLocalBounds(), true, 1.0f);
        const auto b = unavailable.createComponentSnapshot (unavailable.getLocalBounds(), true, 1.0f);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };

    // One side of 20 pixels is enough to drop the text, however long the other side is.
    for (auto [w, h] : { std::pair { 20, 200 }, std::pair { 200, 20 }, std::pair { 12, 12 } })
        EXPECT_TRUE (picturesMatch (w, h)) << w << "x" << h;

    // The counter-check: at a size that has room for text the pictures must differ, otherwise the
    // matches above would prove nothing.
    EXPECT_FALSE (picturesMatch (200, 60));
}

TEST_F (CameraWidgetTest, AttributesRoundTripAndKeepWhatIsAbsentOrUnreadable)
{
    widget->setMirror (false);
    widget->setCornerAmount (0.4f);
    // Names only the device, so the mirror and corner values set just above must survive it. No
    // tick has run yet, so no capture is opened.
    widget->loadSettings (*juce::parseXML ("<Widget camDevice=\"Desk Cam\"/>"));

    juce::XmlElement saved ("Widget");
    widget->saveSettings (saved);
    EXPECT_EQ (saved.getStringAttribute ("camDevice"), "Desk Cam");
    EXPECT_EQ (saved.getStringAttribute ("camMirror"), "0");
    EXPECT_FLOAT_EQ ((float) *platform::numberFromText (saved.getStringAttribute ("camCorner")), 0.4f);

    FakeCameraBackend otherBackend;
    CameraWidget other (otherBackend.create(), otherBackend.creator(), otherBackend.lister());
    other.loadSettings (saved);
    EXPECT_EQ (other.getDevice(), "Desk Cam");
    EXPECT_FALSE (other.getMirror());
    EXPECT_FLOAT_EQ (other.getCornerAmount(), 0.4f);

    // Absent keeps; finite values stay unclamped; anything else keeps the current corner.
    other.loadSettings (juce::XmlElement ("Widget"));
    EXPECT_EQ (other.getDevice(), "Desk Cam");
    EXPECT_FALSE (other.getMirror());

    // The rows run in order on one widget, which is why the unreadable ones expect the -2 left by
    // the second row. 1e300 is a finite double but exceeds the float range, so it is refused as
    // well. A stored 3.5 is only limited when cornerRadius() uses it.
    for (auto [text, expected] : { std::pair { "3.5", 3.5f }, std::pair { "-2", -2.0f }, std::pair { "nan", -2.0f },
                                   std::pair { "inf", -2.0f }, std::pair { "1e999", -2.0f }, std::pair { "1e300", -2.0f },
                                   std::pair { "", 0.0f } })
    {
        SCOPED_TRACE (text);
        juce::XmlElement e ("Widget");
        e.setAttribute ("camCorner", text);
        other.loadSettings (e);
        EXPECT_FLOAT_EQ (other.getCornerAmount(), expected);
    }
}

TEST (CameraWidgetWithoutBackEnd, SaysCaptureIsNotAvailableAndOpensNothing)
{
    CameraWidget widget (nullptr, {}, {});
    widget.setSize (300, 200);

    // Runs well past the 480 ticks after which a silent feed is reopened, to show that a widget
    // without a capture never enters that path.
    for (int i = 0; i < 1000; ++i)
        widget.tick();

    EXPECT_FALSE (widget.isStarted());
    EXPECT_EQ (widget.getCapture(), nullptr);
    EXPECT_EQ (widget.currentText(), "Camera capture is not available in this build.");
    widget.chooseDevice ("Front");
    EXPECT_EQ (widget.getCapture(), nullptr);
}

TEST (CameraWidgetFactory, ThisBuildReadsVideoDevices)
{
    tonefold::test::ProcessorHarness harness;
    auto built = makeWidget (harness.processor, {}, "camera");
    auto* camera = dynamic_cast<CameraWidget*> (built.get());
    ASSERT_NE (camera, nullptr);
    EXPECT_NE (camera->getCapture(), nullptr);

    // The text expected below only appears on a machine without cameras. The checks above do not
    // depend on that, so they run before the skip.
    if (! juce::File ("/dev").findChildFiles (juce::File::findFiles, false, "video*").isEmpty())
        GTEST_SKIP() << "this machine has video devices";

    camera->setSize (300, 200);
    EXPECT_TRUE (camera->listDevices().isEmpty());
    camera->tick();
    // The real capture's report does not arrive within the tick as a fake's does, so messages have
    // to be run until the text changes.
    EXPECT_TRUE (runMessagesUntil ([&]
    {
        return camera->currentText() == "No camera was found. If one is connected, check that your user may open video devices.";
    }));
}

TEST (CameraWidgetFactory, BuildsTheWidgetOnTheProcessorsCameraBackEnd)
{
    tonefold::test::ProcessorHarness harness;
    FakeCameraBackend backend;
    backend.devices = { "Front" };
    // The fakes have to be in place before makeWidget() runs, because that is when the widget
    // takes its first capture from the processor's back ends.
    harness.processor.captureBackends.createCameraCapture = backend.creator();
    harness.processor.captureBackends.listCameraDevices = backend.lister();

    {
        auto built = makeWidget (harness.processor, {}, "camera");
        auto* camera = dynamic_cast<CameraWidget*> (built.get());
        ASSERT_NE (camera, nullptr);
        ASSERT_EQ (backend.records.size(), 1u);
        EXPECT_EQ (camera->getCapture(), backend.made[0]);
        EXPECT_EQ (backend.records[0]->starts.load(), 0);
        EXPECT_EQ (camera->listDevices(), juce::StringArray { "Front" });

        camera->tick();
        EXPECT_EQ (backend.records.size(), 2u);
        EXPECT_EQ (backend.records[1]->starts.load(), 1);
    }

    // This test has no fixture to do the waiting. The inner scope has destroyed the widget, and
    // both of its captures must be reaped before the local backend goes.
    EXPECT_TRUE (pollUntil ([&] { return backend.records[0]->deleted && backend.records[1]->deleted; }));
}

TEST_F (CameraWidgetTest, ThePageListsTheDevicesOnceAndDrivesTheWidget)
{
    backend.devices = { "Front", "Desk Cam" };
    widget->tick();
    widget->loadSettings (*juce::parseXML ("<Widget camDevice=\"Desk Cam\"/>"));
    // Opening a capture by name may read the device list too, so only the difference from here on
    // tells what building the page costs.
    const auto listsBefore = backend.listCalls;

    int changes = 0;
    auto panel = widget->createSettingsPanel ([&] { ++changes; });
    auto* page = dynamic_cast<SettingsStack*> (panel.get());
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (backend.listCalls, listsBefore + 1);
    ASSERT_EQ (page->getNumRows(), 5);

    EXPECT_EQ (page->getRow (0)->title, "Source");
    EXPECT_EQ (page->getRow (1)->label->getText(), "Device");
    EXPECT_EQ (page->getRow (2)->title, "Look");
    EXPECT_EQ (page->getRow (3)->label->getText(), "Mirror");
    EXPECT_EQ (page->getRow (4)->label->getText(), "Corners");

    auto& device = *dynamic_cast<juce::ComboBox*> (page->getRow (1)->control);
    // The page puts "Default" in front of the two devices. Choice indices start at 0 and item ids
    // at 1, so "Desk Cam" is choice 2 and "Front" has id 2.
    ASSERT_EQ (device.getNumItems(), 3);
    EXPECT_EQ (device.getItemText (0), "Default");
    EXPECT_EQ (device.getItemText (2), "Desk Cam");
    EXPECT_EQ (page->getChoiceIndex (1), 2);

    // The list is not read again: a camera plugged in later shows on the next page.
    backend.devices = { "New Cam", "Front", "Desk Cam" };
    // The page passes on the name it listed, not a position. Id 2 still means "Front", and the
    // opening looks that name up in the current list, where it now stands at index 1.
    device.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (widget->getDevice(), "Front");
    EXPECT_EQ (backend.newest().record->lastDeviceIndex.load(), 1);   // its place in today's list
    EXPECT_EQ (changes, 1);

    const auto made = backend.records.size();
    device.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (widget->getDevice(), "");
    EXPECT_EQ (backend.records.size(), made + 1);
    EXPECT_EQ (changes, 2);

    auto& mirror = *dynamic_cast<ToggleSwitch*> (page->getRow (3)->control);
    EXPECT_TRUE (mirror.isOn());
    mirror.mouseUp (mouseEventAt (mirror, 5.0f, 5.0f));
    EXPECT_FALSE (widget->getMirror());
    EXPECT_EQ (changes, 3);

    // The slider commits once when the change is not a drag.
    auto& corners = *dynamic_cast<juce::Slider*> (page->getRow (4)->control);
    EXPECT_DOUBLE_EQ (corners.getInterval(), 0.02);
    EXPECT_DOUBLE_EQ (corners.getMaximum(), 1.0);
    // Set from code, this counts as a finished change: the widget takes the value and one change
    // is reported, the fourth after two device choices and the mirror switch.
    corners.setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (widget->getCornerAmount(), 0.5f);
    EXPECT_EQ (changes, 4);
}

TEST_F (CameraWidgetTest, AnUnlistedSavedDeviceShowsDefaultOnThePage)
{
    backend.devices = { "Front" };
    widget->loadSettings (*juce::parseXML ("<Widget camDevice=\"Gone Cam\"/>"));
    auto panel = widget->createSettingsPanel ({});
    auto* page = dynamic_cast<SettingsStack*> (panel.get());
    ASSERT_NE (page, nullptr);
    // A name missing from the list has no item to select, so the page falls back to the first
    // choice. The page is also built here without a change handler.
    EXPECT_EQ (page->getChoiceIndex (1), 0);
}
