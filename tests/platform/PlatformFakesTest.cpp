/*
 * Checks two test doubles, so that tests built on them can rely on them: the frame source must
 * fall silent once stop() returns, even with another thread delivering, and the sink must fail at
 * the scripted step while still recording the call.
 */
#include "support/FakeMediaSinkWriter.h"
#include "support/FakeWindowFrameSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tonefold::test;

TEST (PlatformFakesThreadsTest, TheFakeFrameSourceDeliversNothingOnceStopReturns)
{
    FakeWindowFrameSource source;
    std::atomic<bool> stopped { false };
    std::atomic<int> late { 0 }, frames { 0 };

    ASSERT_TRUE (source.start (16, 8, 60, [&] (const WindowFrameSource::Frame& frame)
    {
        EXPECT_EQ (frame.width, 16);
        // stopped is set after stop() returns, so a frame delivered during stop() adds 0 here.
        late += stopped.load() ? 1 : 0;
        ++frames;
    }));

    std::thread worker ([&]
    {
        while (source.deliverFilled (16, 8, 0xff102030u, 16, 8))
        {
        }
    });

    // Ten frames show that the worker is really delivering when stop() is called.
    while (frames.load() < 10)
        std::this_thread::yield();

    source.stop();
    stopped = true;
    worker.join();

    EXPECT_EQ (late.load(), 0);
    EXPECT_FALSE (source.isRunning());
    EXPECT_FALSE (source.deliverFilled (16, 8, 0, 16, 8));
}

TEST (PlatformFakesTest, TheFakeSinkFailsTheScriptedStepAndKeepsWhatItGot)
{
    FakeMediaSinkWriter sink;
    // The count starts at 1: the first audio stream gets index 1, the second call gives -1.
    sink.failAddAudioAt = 2;
    EXPECT_TRUE (sink.create (juce::File ("/videos/take.mp4")));
    EXPECT_EQ (sink.addVideoStream (1280, 720, 30, 1000), 0);
    EXPECT_EQ (sink.addAudioStream (48000, 2, 128000), 1);
    EXPECT_EQ (sink.addAudioStream (48000, 2, 128000), -1);

    const juce::uint32 pixel = 0x11223344u;
    EXPECT_TRUE (sink.writeVideoFrame (0, &pixel, 4, 10, 20));
    sink.writesSucceed = false;
    EXPECT_FALSE (sink.writeVideoFrame (0, &pixel, 4, 30, 20));
    ASSERT_EQ (sink.videoSamples.size(), 2u);
    EXPECT_EQ (sink.videoSamples[0].firstPixel, pixel);
    EXPECT_EQ (sink.videoSamples[1].time, 30);
}
