/*
 * Drives the window video recorder with fakes in place of the window source, the sink writer and
 * the ffmpeg process, and checks what reaches them. A test adjusts a rig, starts a take, delivers
 * pictures and queues sound, then stops and inspects the fakes and the reported events. Opaque
 * takes end in the fake sink, transparent ones in the pipes of a fake process. Reports are posted
 * to the message thread, so a test sees them only after running the message loop. Rig settings
 * must be in place before the start, because the factories read them when the recorder calls them.
 */
#include "capture/WindowVideoRecorder.h"
#include "support/CountingPlatformFakes.h"
#include "support/FakeMediaSinkWriter.h"
#include "support/FakeProcessAndPipes.h"
#include "support/FakeWindowHandle.h"
#include "support/FakeWindowFrameSource.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"
#include "support/SignalStackProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

using namespace tonefold::test;

namespace
{
// Sample times and durations given to the sink count units of 100 ns, so a second is 10,000,000
// and one picture at 30 fps lasts 333,333.
constexpr juce::int64 unitsPerSecond = 10'000'000;

/** Hands the recorder a sink writer the test keeps after the recorder has let it go. */
class SharedSink final : public MediaSinkWriter
{
public:
    // The recorder owns this wrapper through a unique_ptr, while the fake behind it is shared with
    // the rig. Destroying the wrapper therefore leaves the recorded samples readable.
    explicit SharedSink (std::shared_ptr<FakeMediaSinkWriter> s) : sink (std::move (s)) {}

    bool create (const juce::File& f) override { return sink->create (f); }
    int addVideoStream (int w, int h, int fps, int bits) override { return sink->addVideoStream (w, h, fps, bits); }
    bool setVideoInput (int stream, int w, int h) override { return sink->setVideoInput (stream, w, h); }
    int addAudioStream (int rate, int channels, int bits) override { return sink->addAudioStream (rate, channels, bits); }
    bool setAudioInput (int stream) override { return sink->setAudioInput (stream); }
    bool begin() override { return sink->begin(); }
    bool finalize() override { return sink->finalize(); }
    void extendVideoTo (juce::int64 endTime) override { sink->extendVideoTo (endTime); }
    void abandon() override { sink->abandon(); }

    bool writeVideoFrame (int stream, const void* p, int pitch, juce::int64 time, juce::int64 duration) override
    {
        return sink->writeVideoFrame (stream, p, pitch, time, duration);
    }

    bool writeAudioBlock (int stream, const juce::int16* s, int frames, juce::int64 time, juce::int64 duration) override
    {
        return sink->writeAudioBlock (stream, s, frames, time, duration);
    }

private:
    std::shared_ptr<FakeMediaSinkWriter> sink;
};

/** Audio waiting for the recorder's pull: interleaved frames of a fixed channel count. */
class AudioQueue
{
public:
    // Two stereo tracks make four channels here: track 1 left and right, then track 2 left and
    // right.
    explicit AudioQueue (int channelCount) : channels (channelCount) {}

    // Repeats one value per channel over all the frames, so perChannel needs at least as many
    // entries as there are channels. A changing signal has to be pushed one frame at a time.
    void push (int frames, const std::vector<float>& perChannel)
    {
        const std::lock_guard<std::mutex> sl (lock);

        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                samples.push_back (perChannel[(size_t) c]);
    }

    // Copies at most the frames that are waiting and returns their number, which is 0 on an empty
    // queue. With 1000 frames of four channels queued, a pull of 4096 returns 1000 and moves
    // readIndex on by 4000 samples. The destination must have room for the frames asked for times
    // the channel count.
    int pull (float* destination, int frames)
    {
        const std::lock_guard<std::mutex> sl (lock);
        // Counted before looking at what is available, so a pull that finds nothing counts too.
        // Tests use this to see that the recorder has drained the queue and come back.
        ++calls;
        const auto available = (int) ((samples.size() - readIndex) / (size_t) channels);
        const auto n = juce::jmin (frames, available);
        std::copy_n (samples.begin() + (std::ptrdiff_t) readIndex, (size_t) n * (size_t) channels, destination);
        readIndex += (size_t) n * (size_t) channels;
        return n;
    }

    int getCalls()
    {
        const std::lock_guard<std::mutex> sl (lock);
        return calls;
    }

    // True once the last sample has been copied out. It says nothing about whether the recorder
    // has passed that sound on yet.
    bool isEmpty()
    {
        const std::lock_guard<std::mutex> sl (lock);
        return readIndex == samples.size();
    }

private:
    const int channels;
    std::mutex lock;
    std::vector<float> samples;
    // Samples are not erased after a pull. This index, counted in samples and not in frames,
    // separates what was taken from what still waits.
    size_t readIndex = 0;
    int calls = 0;
};

/** A recorder on fakes, and what its callbacks reported (posted to the message thread). */
struct Rig
{
    // Starts with an ffmpeg that has all four encoders, so that a test of a missing one has just
    // that flag to clear. The factories read these fields when called, which lets a test change
    // them after the recorder has been made.
    Rig()
    {
        ffmpeg.path = juce::File ("/usr/bin/ffmpeg");
        ffmpeg.hasQtrle = ffmpeg.hasProres = ffmpeg.hasLibx264 = ffmpeg.hasAac = true;
        recorder = std::make_unique<WindowVideoRecorder> (layers());
    }

    ~Rig()
    {
        // Reports still posted call into this rig: they run before it goes.
        recorder.reset();
        pump (50);
    }

    // Each factory keeps a shared pointer to the fake it makes in the rig and gives the recorder
    // an owning handle. A later start on the same rig replaces source, sink or script, so a test
    // needing the earlier fake has to copy its pointer first. The lambdas capture the rig itself,
    // which must outlive the recorder.
    WindowVideoLayers layers()
    {
        WindowVideoLayers l;
        l.createFrameSource = [this]() -> std::unique_ptr<WindowFrameSource>
        {
            if (! makeSource)
                return nullptr;

            source = std::make_shared<FakeWindowFrameSource>();
            source->windowWidth = windowWidth;
            source->windowHeight = windowHeight;
            source->dpi = dpi;
            // Runs after the rig's own sizes have been set, so a test's hook can override them,
            // and before the recorder sees the source.
            setUpSource (*source);
            return std::make_unique<FakeFrameSourceHandle> (source);
        };
        // Returns a copy on each call. A flag changed between two starts is thus seen by the
        // second one, with the same recorder.
        l.ffmpeg = [this] { return ffmpeg; };
        l.createSinkWriter = [this] (const FfmpegInfo&) -> std::unique_ptr<MediaSinkWriter>
        {
            if (! makeSink)
                return nullptr;

            sink = std::make_shared<FakeMediaSinkWriter>();
            setUpSink (*sink);
            return std::make_unique<SharedSink> (sink);
        };
        l.createAlphaEncoder = [this] (const FfmpegInfo& info)
        {
            script = std::make_shared<FakeProcessScript>();
            setUpScript (*script);
            AlphaVideoEncoder::Environment environment;
            environment.ffmpeg = info;
            // The script is captured by value: a process of this take keeps its own script even
            // when a later take has put a new one in the rig.
            environment.makeProcess = [this, s = script] { return std::make_unique<FakeProcessAndPipes> (s, temp / "private"); };
            return std::make_unique<AlphaVideoEncoder> (environment);
        };
        return l;
    }

    // Both kinds of take have a fixed file name in the rig's folder, so two takes of one kind on
    // the same rig share an output path. Callers change the returned copy before the start.
    VideoTakeSettings settings (bool alpha = false) const
    {
        VideoTakeSettings s;
        s.fps = 30;
        s.sampleRate = 48000.0;
        s.audioTracks = 2;
        s.outputPath = temp / (alpha ? "take.mov" : "take.mp4");
        s.alpha = alpha;
        s.alphaCodec = 2;
        return s;
    }

    bool start (const VideoTakeSettings& s, bool withPull = true)
    {
        // Takes the pull's width from the track count, two channels per track: two tracks give 4,
        // and no tracks still give 2, which keeps the queue's division by its channel count valid.
        audio = std::make_shared<AudioQueue> (2 * juce::jmax (1, s.audioTracks));
        VideoRecorder::AudioPull pull;

        // The pull shares ownership of this take's queue. A following start makes a new queue
        // without pulling the old one away from a take that is still finishing. Without the flag
        // the recorder receives an empty function.
        if (withPull)
            pull = [queue = audio] (float* destination, int frames) { return queue->pull (destination, frames); };

        // Both callbacks append to the same list without a lock, which relies on their running on
        // the message thread, where the tests read it. The list keeps their order, so an unsaved
        // take shows its error before its finished report.
        return recorder->start (fakeWindowHandle(), s, std::move (pull),
                                [this] (const juce::String& text) { events.add ("error: " + text); },
                                [this] (const juce::File& file, bool ok, bool limit)
                                {
                                    events.add (juce::String ("finished") + (ok ? " ok" : " unsaved") + (limit ? " at limit" : ""));
                                    lastFile = file;
                                });
    }

    /** A frame of the window's size: the top rows one colour, the rest another. */
    bool deliver (juce::uint32 top, juce::uint32 rest, int topRows, juce::int64 ticks = 0)
    {
        // Clearing the lowest bit gives the even size that the recorder asks the source for: a
        // window of 1281 x 721 delivers 1280 x 720.
        return deliverSized (windowWidth & ~1, windowHeight & ~1, top, rest, topRows, ticks);
    }

    bool deliverSized (int width, int height, juce::uint32 top, juce::uint32 rest, int topRows, juce::int64 ticks)
    {
        // These pixels live until this method returns, so a receiver that needs the picture later
        // has to copy it during the delivery.
        std::vector<juce::uint32> pixels ((size_t) width * (size_t) height);

        for (int y = 0; y < height; ++y)
            std::fill_n (pixels.begin() + (std::ptrdiff_t) y * width, width, y < topRows ? top : rest);

        // Rows follow each other without padding, which makes the pitch four bytes times the
        // width: 256 for a 64 pixel frame.
        WindowFrameSource::Frame frame { reinterpret_cast<const juce::uint8*> (pixels.data()), width * 4, width, height,
                                         width, height, ticks };
        return source->deliver (frame);
    }

    /** Runs the message loop until the finished report has come. */
    bool waitForReport (int timeoutMs = 5000)
    {
        // Looks through all the events collected so far. An earlier take's report would satisfy it
        // at once, so a test running several takes on one rig clears the list before each.
        return runMessagesUntil ([this] { return events.joinIntoString ("\n").contains ("finished"); }, timeoutMs);
    }

    void pump (int milliseconds)
    {
        // Runs the loop for the whole time, even when nothing is posted. That suits checks that
        // something does not happen; to await an event, the tests use runMessagesUntil, which can
        // return early.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    TempFolder temp;
    LogCapture log;
    CountingPowerThrottling throttling;
    FfmpegInfo ffmpeg;
    bool makeSource = true, makeSink = true;
    // Copied into the source when it is created and also used to size delivered frames. Changing
    // them during a take would make the two disagree.
    int windowWidth = 64, windowHeight = 36, dpi = 96;
    // The empty defaults let the factories call the hooks without testing them for null.
    std::function<void (FakeWindowFrameSource&)> setUpSource = [] (FakeWindowFrameSource&) {};
    std::function<void (FakeMediaSinkWriter&)> setUpSink = [] (FakeMediaSinkWriter&) {};
    std::function<void (FakeProcessScript&)> setUpScript = [] (FakeProcessScript&) {};

    // Null until the matching factory has got as far as making its fake. The failure tests use
    // this to tell whether a stage was reached.
    std::shared_ptr<FakeWindowFrameSource> source;
    std::shared_ptr<FakeMediaSinkWriter> sink;
    std::shared_ptr<FakeProcessScript> script;
    std::shared_ptr<AudioQueue> audio;
    std::unique_ptr<WindowVideoRecorder> recorder;

    // Declared after the recorder, these would be destroyed before it by the language's reverse
    // order. The rig's destructor therefore ends the recorder itself and runs the posted reports
    // while the list still exists.
    juce::StringArray events;
    juce::File lastFile;
};

juce::int64 ticksOf (double seconds)
{
    // Converts with the clock's own rate and drops the fraction: at 1,000,000 ticks per second,
    // 0.05 s becomes 50,000 ticks.
    return (juce::int64) (seconds * (double) juce::Time::getHighResolutionTicksPerSecond());
}

juce::StringArray unsavedTakeEvents()
{
    // The order matters, since the comparison of two string arrays goes entry by entry: first the
    // error text, then the report.
    juce::StringArray events;
    events.add ("error: " + juce::String (WindowVideoRecorder::unsavedTakeText));
    events.add ("finished unsaved");
    return events;
}

size_t bytesOn (FakeProcessScript& script, int pipe)
{
    // Takes the script's mutex, which is not recursive, so a caller must not hold it already. Pipe
    // 0 carries the picture and the pipes from 1 on carry one audio track each. A pipe nothing was
    // written to counts as 0 bytes.
    const std::lock_guard<std::mutex> sl (script.lock);
    const auto found = script.written.find (pipe);
    return found == script.written.end() ? 0 : found->second.getSize();
}
} // namespace

//==============================================================================
TEST (VideoCaptureGeometryTest, SizesAreEvenCroppedAndScaled)
{
    // Each row holds the five arguments first and the expected geometry after them.
    struct Case
    {
        const char* name;
        int width, height, dpi, inset, target;
        int cropTop, cropWidth, cropHeight, outputWidth, outputHeight;
        bool largeEnough;
    };

    // The target applies to the shorter side: 1920 x 1200 at 1080 gives 1920 * 1080 / 1200 = 1728,
    // while 720 x 1280 at 480 gives 853.3 rows, cut to an even 852. An inset scales by dpi / 96
    // and is cut to even too: 31 * 144 / 96 = 46.5 becomes 46, leaving 1034 of 1080 rows. A dpi of
    // 0 counts as 96. An oversized inset is held back so that two rows remain, hence 98 of 100.
    const Case cases[] = {
        { "scaled to 1080 lines", 1920, 1200, 96, 0, 1080, 0, 1920, 1200, 1728, 1080, true },
        { "the window's own size", 1920, 1200, 96, 0, 0, 0, 1920, 1200, 1920, 1200, true },
        { "odd sides cut down", 1281, 721, 96, 0, 0, 0, 1280, 720, 1280, 720, true },
        { "no scaling up", 1280, 720, 96, 0, 1080, 0, 1280, 720, 1280, 720, true },
        { "portrait window", 720, 1280, 96, 0, 480, 0, 720, 1280, 480, 852, true },
        { "inset at 150 %", 1920, 1080, 144, 31, 0, 46, 1920, 1034, 1920, 1034, true },
        { "inset at an unknown dpi", 1280, 720, 0, 31, 0, 30, 1280, 690, 1280, 690, true },
        { "inset larger than the window", 200, 100, 96, 500, 0, 98, 200, 2, 200, 2, true },
        { "one pixel high", 200, 1, 96, 0, 0, 0, 200, 0, 200, 0, false },
        { "one pixel wide", 1, 200, 96, 0, 0, 0, 0, 200, 0, 200, false },
        { "two pixels high", 200, 2, 96, 0, 0, 0, 200, 2, 200, 2, true },
        { "two pixels high with an inset", 200, 3, 96, 10, 0, 0, 200, 2, 200, 2, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto g = VideoCaptureGeometry::compute (c.width, c.height, c.dpi, c.inset, c.target);
        EXPECT_EQ (g.cropTop, c.cropTop);
        EXPECT_EQ (g.cropWidth, c.cropWidth);
        EXPECT_EQ (g.cropHeight, c.cropHeight);
        EXPECT_EQ (g.outputWidth, c.outputWidth);
        EXPECT_EQ (g.outputHeight, c.outputHeight);
        // A side of one pixel is cut to 0 and fails here, whereas two pixels are enough.
        EXPECT_EQ (g.isLargeEnough(), c.largeEnough);
    }
}

TEST (WindowVideoRecorderTest, TheSinkGetsTheTakesSizesRatesAndTracks)
{
    // A 0 for either bit rate or for the sample rate asks for the recorder's default, and the last
    // columns tell what that must be.
    struct Case
    {
        const char* name;
        int width, height, dpi, inset, target, fps, videoBits, audioBits, tracks;
        double rate;
        int outputWidth, outputHeight, inputWidth, inputHeight, expectedVideoBits, expectedRate, expectedAudioBits;
    };

    // The default video rate is width * height * fps / 8, taken from the output size: 1920 * 1080
    // * 60 / 8 = 15,552,000. Sound defaults to 192,000 bits and 48,000 Hz. In the last row the
    // inset of 31 at 144 dpi takes 46 rows, so 720 becomes 674.
    const Case cases[] = {
        { "1080 lines from a 1920 x 1200 window", 1920, 1200, 96, 0, 1080, 60, 0, 0, 2, 44100.0,
          1728, 1080, 1920, 1200, 1728 * 1080 * 60 / 8, 44100, 192000 },
        { "the default bit rate of 1080p60", 1920, 1080, 96, 0, 0, 60, 0, 0, 1, 48000.0, 1920, 1080, 1920, 1080, 15'552'000, 48000, 192000 },
        { "a budget's bit rates", 1281, 721, 96, 0, 0, 30, 5'000'000, 128000, 1, 48000.0, 1280, 720, 1280, 720, 5'000'000, 48000, 128000 },
        { "an inset at 150 % and an unknown rate", 1280, 720, 144, 31, 0, 30, 0, 0, 3, 0.0,
          1280, 674, 1280, 674, 1280 * 674 * 30 / 8, 48000, 192000 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.windowWidth = c.width;
        rig.windowHeight = c.height;
        rig.dpi = c.dpi;

        auto s = rig.settings();
        s.topInset = c.inset;
        s.targetHeight = c.target;
        s.fps = c.fps;
        s.videoBitrate = c.videoBits;
        s.audioBitrate = c.audioBits;
        s.audioTracks = c.tracks;
        s.sampleRate = c.rate;

        ASSERT_TRUE (rig.start (s));
        EXPECT_TRUE (rig.recorder->isRecording());
        EXPECT_EQ (rig.sink->output, s.outputPath);
        // Output and input differ when the take is scaled. In the first row the sink is told to
        // expect pictures of 1920 x 1200 and to encode 1728 x 1080.
        EXPECT_EQ (rig.sink->video.width, c.outputWidth);
        EXPECT_EQ (rig.sink->video.height, c.outputHeight);
        EXPECT_EQ (rig.sink->video.framesPerSecond, c.fps);
        EXPECT_EQ (rig.sink->video.bitsPerSecond, c.expectedVideoBits);
        EXPECT_EQ (rig.sink->video.inputWidth, c.inputWidth);
        EXPECT_EQ (rig.sink->video.inputHeight, c.inputHeight);
        // The count must match the take's tracks exactly, as the loop below would pass on an empty
        // list.
        ASSERT_EQ ((int) rig.sink->audio.size(), c.tracks);

        for (auto& track : rig.sink->audio)
        {
            EXPECT_EQ (track.sampleRate, c.expectedRate);
            EXPECT_EQ (track.channels, 2);
            EXPECT_EQ (track.bitsPerSecond, c.expectedAudioBits);
        }

        EXPECT_TRUE (rig.sink->begun);
        // The source is started with the whole window cut to even sides, inset included. The
        // cropping comes later, on each picture.
        EXPECT_EQ (rig.source->startWidth, c.width & ~1);
        EXPECT_EQ (rig.source->startHeight, c.height & ~1);
        EXPECT_EQ (rig.source->rate, (double) c.fps);
        EXPECT_FALSE (rig.source->borderRequired);
        EXPECT_FALSE (rig.source->clearBackground) << "an opaque take films the window as it looks";
        // The guard counts its users across the process, so the number must be back at 0 after
        // each row or the next one would find 2.
        EXPECT_EQ (PowerThrottleGuard::getUsers(), 1);

        rig.recorder->stop();
        ASSERT_TRUE (rig.waitForReport());
        EXPECT_EQ (PowerThrottleGuard::getUsers(), 0);
        EXPECT_FALSE (rig.source->isRunning());
    }
}

TEST (WindowVideoRecorderTest, EveryStartFailureIsReportedOnceAndLeavesNothingRunning)
{
    // Each setUp breaks one thing on a fresh rig before the start, and the text is the error that
    // the user must see for it.
    struct Case
    {
        const char* text;
        bool alpha;
        std::function<void (Rig&)> setUp;
    };

    // Some texts name a stage and not the cause: a missing libx264 encoder reads as the media
    // engine, and a sink writer that cannot be made as the video device manager. The audio texts
    // carry the track number, counted from 1.
    const Case cases[] = {
        { "Alpha video: ffmpeg was not found in the ffmpeg folder beside Tonefold, next to Tonefold, or on PATH.", true,
          [] (Rig& r)
          {
              r.ffmpeg = {};
              r.ffmpeg.problem = "ffmpeg was not found in the ffmpeg folder beside Tonefold, next to Tonefold, or on PATH.";
          } },
        { "Alpha video: the bundled ffmpeg cannot encode the selected codec (id 3). Pick another in Settings > Recording > Video.",
          true, [] (Rig& r) { r.ffmpeg.hasProres = false; } },
        { "Window capture isn't supported on this version of Linux.", false,
          [] (Rig& r) { r.setUpSource = [] (FakeWindowFrameSource& s) { s.supported = false; }; } },
        { "Could not create the graphics device.", false, [] (Rig& r) { r.makeSource = false; } },
        { "Could not bind the capture device.", false,
          [] (Rig& r) { r.setUpSource = [] (FakeWindowFrameSource& s) { s.startResult = false; }; } },
        { "Could not start the media engine.", false, [] (Rig& r) { r.ffmpeg.hasLibx264 = false; } },
        { "Could not create the video device manager.", false, [] (Rig& r) { r.makeSink = false; } },
        { "Could not create the video file.", false,
          [] (Rig& r) { r.setUpSink = [] (FakeMediaSinkWriter& s) { s.createResult = false; }; } },
        { "Could not target the Tonefold window for capture.", false,
          [] (Rig& r) { r.setUpSource = [] (FakeWindowFrameSource& s) { s.openError = "The window is not on screen."; }; } },
        { "The Tonefold window is too small to capture.", false, [] (Rig& r) { r.windowHeight = 1; } },
        { "Alpha video: Could not start ffmpeg (2).", true,
          [] (Rig& r) { r.setUpScript = [] (FakeProcessScript& s) { s.spawnError = 2; }; } },
        { "Could not add the video stream.", false,
          [] (Rig& r) { r.setUpSink = [] (FakeMediaSinkWriter& s) { s.addVideoResult = false; }; } },
        { "Could not configure the video encoder.", false,
          [] (Rig& r) { r.setUpSink = [] (FakeMediaSinkWriter& s) { s.setVideoInputResult = false; }; } },
        { "Could not add audio track 2 to the video file.", false,
          [] (Rig& r) { r.setUpSink = [] (FakeMediaSinkWriter& s) { s.failAddAudioAt = 2; }; } },
        { "Could not configure audio track 1.", false,
          [] (Rig& r) { r.setUpSink = [] (FakeMediaSinkWriter& s) { s.failSetAudioInputAt = 1; }; } },
        { "Could not begin writing the video file.", false,
          [] (Rig& r) { r.setUpSink = [] (FakeMediaSinkWriter& s) { s.beginResult = false; }; } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Rig rig;
        c.setUp (rig);
        auto s = rig.settings (c.alpha);
        // The row about the missing encoder expects this id in its text. The size limit means that
        // a failed start has a size watch to account for as well.
        s.alphaCodec = 3;
        s.sizeLimitBytes = 1000;

        EXPECT_FALSE (rig.start (s));
        EXPECT_FALSE (rig.recorder->isRecording());
        EXPECT_EQ (PowerThrottleGuard::getUsers(), 0);

        // The source stays null when the start failed before it was made, as with makeSource off.
        // The script likewise is null unless the alpha encoder was created.
        if (rig.source != nullptr)
        {
            EXPECT_FALSE (rig.source->isRunning());
        }

        if (rig.script != nullptr)
        {
            EXPECT_TRUE (rig.script->removed);
        }

        rig.pump (50);
        // Comparing the entire list also shows that no finished report follows a failed start.
        EXPECT_EQ (rig.events, juce::StringArray ("error: " + juce::String (c.text)));

        // Nothing is left to report, and the recorder can take again.
        rig.recorder->stop();
        rig.pump (20);
        EXPECT_EQ (rig.events.size(), 1);
    }

    // The next three starts share one recorder. The first lacks the aac encoder, which an opaque
    // take needs along with libx264, and the log must end with the reason that ffmpeg's own record
    // gives.
    Rig rig;
    rig.ffmpeg.hasAac = false;
    rig.ffmpeg.problem = "this ffmpeg has neither the qtrle nor the prores_ks encoder.";
    EXPECT_FALSE (rig.start (rig.settings()));
    EXPECT_TRUE (rig.log.contains ("Video: H.264 takes need ffmpeg with its libx264 and aac encoders -- this ffmpeg has "
                                   "neither the qtrle nor the prores_ks encoder."));

    auto codec1 = rig.settings (true);
    codec1.alphaCodec = 1;
    EXPECT_FALSE (rig.start (codec1));
    rig.pump (50);
    // The list already holds the error of the first start, so this looks for the entry instead of
    // comparing everything.
    EXPECT_TRUE (rig.events.contains ("error: Alpha video: the bundled ffmpeg cannot encode the selected codec (id 1). Pick "
                                      "another in Settings > Recording > Video."));

    // Two failed starts must not keep the same recorder from a take once the encoder is there. The
    // rig's destructor ends this take.
    rig.ffmpeg.hasAac = true;
    EXPECT_TRUE (rig.start (rig.settings()));
}

TEST (WindowVideoRecorderTest, WithoutAWindowNothingStartsAndNothingIsReported)
{
    Rig rig;
    // Differs from the other failed starts in that even the error callback stays silent. A null
    // source shows that the recorder gave up before asking for one.
    EXPECT_FALSE (rig.recorder->start (nullptr, rig.settings(), {}, [&] (const juce::String&) { rig.events.add ("error"); },
                                       [&] (const juce::File&, bool, bool) { rig.events.add ("finished"); }));
    rig.pump (50);
    EXPECT_TRUE (rig.events.isEmpty());
    EXPECT_EQ (rig.source, nullptr);
    EXPECT_EQ (PowerThrottleGuard::getUsers(), 0);
}

//==============================================================================
TEST (WindowVideoRecorderTest, FramesAreCroppedAndTimedFromTheFirstPicture)
{
    Rig rig;
    rig.windowWidth = 64;
    rig.windowHeight = 40;
    rig.dpi = 192; // an inset of 5 logical pixels is 10 rows
    auto s = rig.settings();
    s.topInset = 5;
    ASSERT_TRUE (rig.start (s, false));
    // Of the 40 rows the inset takes 10.
    ASSERT_EQ (rig.sink->video.inputHeight, 30);

    // The stamps begin at an arbitrary 100 s, which must not show up in the sink's times.
    const auto t0 = ticksOf (100.0);
    ASSERT_TRUE (rig.deliver (0xff0000ffu, 0xff00ff00u, 10, t0));
    ASSERT_TRUE (rig.deliver (0xff0000ffu, 0xffff0000u, 10, t0 + ticksOf (0.5)));
    ASSERT_TRUE (rig.deliver (0xff0000ffu, 0xff123456u, 12, t0 + ticksOf (1.25)));

    // A frame smaller than the crop (the window shrank) keeps the crop's size, transparent where
    // the window no longer reaches.
    ASSERT_TRUE (rig.deliverSized (64, 8, 0xff0000ffu, 0xff0000ffu, 8, t0 + ticksOf (2.0)));

    rig.recorder->stop();
    ASSERT_TRUE (rig.waitForReport());
    EXPECT_EQ (rig.events, juce::StringArray ("finished ok"));
    EXPECT_EQ (rig.lastFile, s.outputPath);

    const auto& frames = rig.sink->videoSamples;
    ASSERT_EQ (frames.size(), 4u);
    // The stamps 0, 0.5, 1.25 and 2 s after the first become 0, 5,000,000, 12,500,000 and
    // 20,000,000 units.
    EXPECT_EQ (frames[0].time, 0);
    EXPECT_EQ (frames[1].time, unitsPerSecond / 2);
    EXPECT_EQ (frames[2].time, unitsPerSecond * 5 / 4);
    EXPECT_EQ (frames[3].time, unitsPerSecond * 2);

    // The duration is that of one slot at 30 fps, 333,333 units, even though the pictures here are
    // half a second or more apart.
    for (auto& f : frames)
        EXPECT_EQ (f.duration, unitsPerSecond / 30);

    // The crop begins at row 10. In the first two frames the top colour ends just there, so the
    // first pixel kept has the other colour. The third frame has 12 top rows, and the fourth ends
    // at row 8, above the crop.
    EXPECT_EQ (frames[0].firstPixel, 0xff00ff00u);
    EXPECT_EQ (frames[1].firstPixel, 0xffff0000u);
    EXPECT_EQ (frames[2].firstPixel, 0xff0000ffu); // the window's own rows reach below the inset
    EXPECT_EQ (frames[3].firstPixel, 0u);
    EXPECT_EQ (rig.sink->finalizes, 1);
}

TEST (WindowVideoRecorderTest, SoundStartsWithTheFirstPictureInFullBlocksOfSixteenBits)
{
    Rig rig;
    ASSERT_TRUE (rig.start (rig.settings()));

    // Audio from before the first picture is dropped.
    rig.audio->push (10000, { 0.9f, 0.9f, 0.9f, 0.9f });
    rig.pump (100);
    EXPECT_EQ (rig.audio->getCalls(), 0) << "nothing is pulled before the first frame";

    // A picture stamped later than now: nothing played since it was taken. The sound goes out once
    // a second picture has followed it.
    const auto later = juce::Time::getHighResolutionTicks() + ticksOf (60.0);
    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0, later));
    // At 30 fps a slot lasts 33.3 ms, so a stamp 100 ms on lies in a later slot and lets the first
    // picture go out.
    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0, later + ticksOf (0.1)));

    // Three pulls empty it and a fourth finds nothing; the fifth is the take's first.
    ASSERT_TRUE (runMessagesUntil ([&] { return rig.audio->getCalls() >= 5; }));
    // The 10,000 old frames leave as 4096, 4096 and 1808. New sound must not be pushed earlier, or
    // it would be thrown out with them.
    EXPECT_TRUE (rig.audio->isEmpty());

    // Track 1 is half-scale, track 2 out of range in both directions; the first block goes out
    // only once it is full.
    rig.audio->push (1000, { 0.5f, -0.5f, 2.0f, -2.0f });
    rig.pump (50);

    {
        // The recorder's sound thread may be writing to this list, so it is read under the sink's
        // lock while the take runs.
        const std::lock_guard<std::mutex> sl (rig.sink->lock);
        EXPECT_TRUE (rig.sink->audioSamples.empty());
    }

    // Completes the first block exactly: 1000 + 3096 = 4096 frames.
    rig.audio->push (3096, { 0.5f, -0.5f, 2.0f, -2.0f });
    rig.audio->push (100, { 0.25f, 0.0f, 0.0f, 0.0f });

    // Two tracks with two blocks each. The wait ends before the stop, so the remaining 100 frames
    // must go out as a short block without waiting to be filled.
    ASSERT_TRUE (runMessagesUntil ([&]
    {
        const std::lock_guard<std::mutex> sl (rig.sink->lock);
        return rig.sink->audioSamples.size() >= 4;
    }));

    rig.recorder->stop();
    ASSERT_TRUE (rig.waitForReport());

    const auto& blocks = rig.sink->audioSamples;
    ASSERT_EQ (blocks.size(), 4u);
    // Computes the length in sink units and drops the fraction: 4096 / 48000 s gives 853,333.
    const auto block = [] (int frames) { return (juce::int64) ((double) frames / 48000.0 * 1e7); };

    EXPECT_EQ (blocks[0].stream, 1);
    EXPECT_EQ (blocks[0].frames, 4096);
    EXPECT_EQ (blocks[0].time, 0);
    EXPECT_EQ (blocks[0].duration, block (4096));
    // Samples are scaled by 32767 and cut, not rounded: 0.5 gives 16383.5 and so 16383, and 0.25
    // gives 8191. The 2.0 on track 2 is limited to 32767 instead of wrapping round.
    EXPECT_EQ (blocks[0].firstSample, 16383);
    EXPECT_EQ (blocks[1].stream, 2);
    EXPECT_EQ (blocks[1].firstSample, 32767);
    EXPECT_EQ (blocks[2].stream, 1);
    EXPECT_EQ (blocks[2].frames, 100);
    EXPECT_EQ (blocks[2].time, block (4096));
    EXPECT_EQ (blocks[2].firstSample, 8191);
    EXPECT_EQ (blocks[3].firstSample, 0);
}

TEST (WindowVideoRecorderTest, SoundThatPlayedSinceThePictureWasTakenIsKept)
{
    Rig rig;
    ASSERT_TRUE (rig.start (rig.settings()));

    // Three seconds of a ramp: frame i holds i / 2^18, which becomes i / 8 in 16 bits.
    constexpr int ramp = 3 * 48000;

    for (int i = 0; i < ramp; ++i)
        rig.audio->push (1, { (float) i / 262144.0f, 0.0f, 0.0f, 0.0f });

    // The picture was taken 50 ms before it arrives: at least the newest 2400 frames are kept, and
    // at most two seconds however late the sound thread gets to it.
    const auto now = juce::Time::getHighResolutionTicks();
    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0, now - ticksOf (0.05)));
    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0, now));
    // The queue has to be empty before the zeros go in. Otherwise they could be taken for the
    // newest sound and shift which part of the ramp is kept.
    ASSERT_TRUE (runMessagesUntil ([&] { return rig.audio->isEmpty(); }));
    // As few as 2400 ramp frames may be kept, less than a block of 4096. The zeros fill it up so
    // that it is sent.
    rig.audio->push (4096, { 0.0f, 0.0f, 0.0f, 0.0f });

    ASSERT_TRUE (runMessagesUntil ([&]
    {
        const std::lock_guard<std::mutex> sl (rig.sink->lock);
        return ! rig.sink->audioSamples.empty();
    }));

    rig.recorder->stop();
    ASSERT_TRUE (rig.waitForReport());

    const auto& first = rig.sink->audioSamples.front();
    EXPECT_EQ (first.time, 0);
    EXPECT_EQ (first.frames, WindowVideoRecorder::audioBlockFrames);
    // Turns the sample back into its place in the ramp. Since a 16-bit step spans eight frames,
    // the result can be up to about 8 frames off, which the bounds allow for.
    const auto keptFrom = first.firstSample * 8;
    // With 144,000 frames in the ramp, 50 ms of sound starts at 141,600 or earlier, and two
    // seconds start at 48,000 or later.
    EXPECT_LE (keptFrom, ramp - 2400 + 8);
    EXPECT_GE (keptFrom, ramp - 2 * 48000 - 8);
}

TEST (WindowVideoRecorderTest, TheSoundWaitsUntilThePictureIsOnItsWay)
{
    Rig rig;
    ASSERT_TRUE (rig.start (rig.settings()));
    const auto now = juce::Time::getHighResolutionTicks();
    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0, now));
    // Waits for the pull that clears out old sound, so that the frames pushed next count as the
    // take's own.
    ASSERT_TRUE (runMessagesUntil ([&] { return rig.audio->getCalls() >= 1; }));

    // ffmpeg reads no sound before its first picture, which the sink sends once the next slot begins.
    rig.audio->push (8192, { 0.1f, 0.1f, 0.1f, 0.1f });
    rig.pump (100);

    {
        const std::lock_guard<std::mutex> sl (rig.sink->lock);
        EXPECT_TRUE (rig.sink->audioSamples.empty());
    }

    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0, now + ticksOf (0.01))); // the same slot
    rig.pump (50);

    {
        const std::lock_guard<std::mutex> sl (rig.sink->lock);
        EXPECT_TRUE (rig.sink->audioSamples.empty());
    }

    // 40 ms lies past the first slot's 33.3 ms, whereas the 10 ms before did not. The 8192 waiting
    // frames then make two blocks for each of two tracks.
    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0, now + ticksOf (0.04)));
    EXPECT_TRUE (runMessagesUntil ([&]
    {
        const std::lock_guard<std::mutex> sl (rig.sink->lock);
        return rig.sink->audioSamples.size() >= 4;
    }));

    // A take stopped before that leaves its sound out rather than wait for ffmpeg.
    Rig early;
    ASSERT_TRUE (early.start (early.settings()));
    ASSERT_TRUE (early.deliver (0xff000000u, 0xff000000u, 0, now));
    // It makes no difference whether this sound arrives before or after the first drain: with a
    // single picture delivered, nothing may reach the sink either way.
    early.audio->push (8192, { 0.1f, 0.1f, 0.1f, 0.1f });
    early.pump (100);
    early.recorder->stop();
    ASSERT_TRUE (early.waitForReport());
    EXPECT_TRUE (early.sink->audioSamples.empty());
}

TEST (WindowVideoRecorderTest, SilenceStandsInForSoundThatNeverComes)
{
    Rig rig;
    ASSERT_TRUE (rig.start (rig.settings()));
    const auto now = juce::Time::getHighResolutionTicks();
    // The two stamps lie in different slots, so the picture is on its way and the missing sound
    // alone is left to hold things up.
    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0, now));
    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0, now + ticksOf (0.1)));

    // Without a running audio device ffmpeg would wait for the sound and never read a picture.
    ASSERT_TRUE (runMessagesUntil ([&]
    {
        const std::lock_guard<std::mutex> sl (rig.sink->lock);
        return rig.sink->audioSamples.size() >= 2;
    }, 5000));

    rig.recorder->stop();
    ASSERT_TRUE (rig.waitForReport());
    EXPECT_EQ (rig.events, juce::StringArray ("finished ok"));

    const auto& blocks = rig.sink->audioSamples;
    // Silence goes to each track in turn, in full blocks from time 0, just as real sound would.
    EXPECT_EQ (blocks[0].stream, 1);
    EXPECT_EQ (blocks[0].frames, WindowVideoRecorder::audioBlockFrames);
    EXPECT_EQ (blocks[0].time, 0);
    EXPECT_EQ (blocks[0].firstSample, 0);
    EXPECT_EQ (blocks[1].stream, 2);
}

//==============================================================================
TEST (WindowVideoRecorderTest, StopWhenIdleIsSilentAndATakeReportsOnce)
{
    Rig rig;
    rig.recorder->stop();
    rig.pump (50);
    EXPECT_TRUE (rig.events.isEmpty());

    ASSERT_TRUE (rig.start (rig.settings()));
    // The stamp is left at 0, far from the clock's present reading on most machines. The end of
    // the picture therefore cannot be worked out as the present minus this stamp, which the upper
    // bound below would catch.
    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0));
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    rig.recorder->stop();
    EXPECT_FALSE (rig.recorder->isRecording());
    // This second stop comes while the first may still be finishing the file, and must not add
    // another report or another finalize.
    rig.recorder->stop();
    ASSERT_TRUE (rig.waitForReport());
    EXPECT_FALSE (rig.deliver (0xff000000u, 0xff000000u, 0)) << "the frame source is stopped";

    // The picture lasts until the stop, though no frame came after the first.
    EXPECT_GE (rig.sink->videoEnd, unitsPerSecond / 5);
    EXPECT_LT (rig.sink->videoEnd, unitsPerSecond * 10);
    rig.pump (50);
    EXPECT_EQ (rig.events, juce::StringArray ("finished ok"));
    EXPECT_EQ (rig.sink->finalizes, 1);
}

TEST (WindowVideoRecorderTest, StopReturnsWhileFfmpegFinishesTheFileAndTheReportFollows)
{
    Rig rig;
    std::promise<void> drained;
    auto drainedFuture = drained.get_future().share();
    std::atomic<bool> finalizing { false };
    // The hook holds finalize until the test lets go, at most five seconds, so that a failing test
    // does not hang for good. It runs away from the test's thread, hence the atomic flag.
    rig.setUpSink = [&] (FakeMediaSinkWriter& s)
    {
        s.whileFinalizing = [&, drainedFuture]
        {
            finalizing = true;
            drainedFuture.wait_for (std::chrono::seconds (5));
        };
    };

    ASSERT_TRUE (rig.start (rig.settings()));
    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0));
    rig.recorder->stop();

    // ffmpeg is still writing: the take has ended for the user, the file is not done.
    EXPECT_FALSE (rig.recorder->isRecording());
    EXPECT_EQ (rig.source->halts, 1) << "no picture is taken after the stop";
    // Makes sure that finalize has been entered. Without this the empty list checked next could
    // merely mean that the finisher had not begun.
    ASSERT_TRUE (runMessagesUntil ([&] { return finalizing.load(); }, 5000));
    rig.pump (100);
    EXPECT_TRUE (rig.events.isEmpty());

    // Releases finalize, and only after it may the report arrive.
    drained.set_value();
    ASSERT_TRUE (rig.waitForReport());
    EXPECT_EQ (rig.events, juce::StringArray ("finished ok"));
    EXPECT_EQ (rig.sink->finalizes, 1);
}

TEST (WindowVideoRecorderTest, TheSoundIsMadeUpWithSilenceToTheStop)
{
    Rig rig;
    ASSERT_TRUE (rig.start (rig.settings()));
    const auto now = juce::Time::getHighResolutionTicks();
    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0, now));
    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0, now + ticksOf (0.1)));

    // No sound ever comes: less than the half second after which silence stands in during the take.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    rig.recorder->stop();
    ASSERT_TRUE (rig.waitForReport());
    EXPECT_EQ (rig.events, juce::StringArray ("finished ok"));

    const std::lock_guard<std::mutex> sl (rig.sink->lock);
    // Takes the furthest end of any block on track 1, however the silence was divided into blocks.
    juce::int64 soundEnd = 0;

    for (auto& block : rig.sink->audioSamples)
        if (block.stream == 1)
            soundEnd = juce::jmax (soundEnd, block.time + block.duration);

    EXPECT_GE (rig.sink->videoEnd, unitsPerSecond / 4);
    // Allows 20 ms, or 200,000 units, between the two ends. At 48 kHz a picture of 0.3 s needs
    // 14,400 frames of silence to match.
    EXPECT_NEAR ((double) soundEnd, (double) rig.sink->videoEnd, (double) unitsPerSecond / 50.0)
        << "the sound lasts as long as the picture";
}

TEST (WindowVideoRecorderTest, LostWritesAndFailedFinishesLeaveTheTakeUnsaved)
{
    // A null in logged means that the row expects no particular log line.
    struct Case
    {
        const char* name;
        bool alpha;
        std::function<void (Rig&)> setUp;
        const char* logged;
    };

    // The first two rows fail in the sink, the last two in the ffmpeg process: one by its exit
    // code after taking the data, one by refusing the picture on pipe 0.
    const Case cases[] = {
        { "refused frames and blocks", false,
          [] (Rig& r) { r.setUpSink = [] (FakeMediaSinkWriter& s) { s.writesSucceed = false; }; },
          "Video: 2 video frames and 2 audio blocks could not be written." },
        { "failed finalize", false, [] (Rig& r) { r.setUpSink = [] (FakeMediaSinkWriter& s) { s.finalizeResult = false; }; }, nullptr },
        { "ffmpeg failed", true, [] (Rig& r) { r.setUpScript = [] (FakeProcessScript& s) { s.exitCode = 1; }; },
          "Alpha video: ffmpeg exited with code 1" },
        { "broken video pipe", true, [] (Rig& r) { r.setUpScript = [] (FakeProcessScript& s) { s.failWritesOnPipe = 0; }; },
          "Video: 2 video frames and 0 audio blocks could not be written." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        c.setUp (rig);
        auto s = rig.settings (c.alpha);
        s.audioTracks = 2;
        ASSERT_TRUE (rig.start (s));
        // Puts a file at the output path so that the check after the take can tell whether a
        // failed take deletes it.
        s.outputPath.replaceWithText ("moov");

        const auto now = juce::Time::getHighResolutionTicks();
        ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0, now));
        ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0, now + ticksOf (0.1)));

        if (! c.alpha)
        {
            // A writer that refuses what it is given ends the take by itself.
            rig.audio->push (4096, { 0.1f, 0.1f, 0.1f, 0.1f });
            // Either condition may come first, because refused writes can end the take before both
            // tracks have handed over a block.
            ASSERT_TRUE (runMessagesUntil ([&]
            {
                const std::lock_guard<std::mutex> sl (rig.sink->lock);
                return rig.sink->audioSamples.size() >= 2 || ! rig.recorder->isRecording();
            }));
        }

        rig.recorder->stop();
        ASSERT_TRUE (rig.waitForReport());
        // The stop above may find the take already ended by itself. There must still be one error
        // and one report.
        EXPECT_EQ (rig.events, unsavedTakeEvents());
        EXPECT_TRUE (s.outputPath.existsAsFile()) << "the file stays";

        if (c.logged != nullptr)
        {
            // Silence may stand in for late sound on a busy machine, which adds refused blocks.
            auto found = false;

            // Compares up to and including the last " and ", which leaves the number of audio
            // blocks out. A text without " and " is returned whole by upToLastOccurrenceOf and so
            // compared in full.
            for (auto& line : rig.log.lines())
                found = found || line.startsWith (juce::String (c.logged).upToLastOccurrenceOf (" and ", true, false));

            EXPECT_TRUE (found) << c.logged;
        }
    }
}

TEST (WindowVideoRecorderTest, TheSizeLimitEndsTheTake)
{
    Rig rig;
    auto s = rig.settings();
    s.sizeLimitBytes = 1000;
    ASSERT_TRUE (rig.start (s));

    // The size is read from the file on disk, so the test grows that file itself instead of
    // sending data.
    s.outputPath.replaceWithText (juce::String::repeatedString ("x", 999));
    rig.pump (600);
    EXPECT_TRUE (rig.recorder->isRecording()) << "below the limit";

    // Brings the file from 999 to 1001 bytes. A take ended by the limit counts as saved, with the
    // limit flag set.
    s.outputPath.appendText ("xx");
    ASSERT_TRUE (rig.waitForReport (3000));
    EXPECT_FALSE (rig.recorder->isRecording());
    EXPECT_EQ (rig.events, juce::StringArray ("finished ok at limit"));
}

TEST (WindowVideoRecorderTest, APostedStopFindsADestroyedRecorderOrALaterTakeAndDoesNothing)
{
    Rig rig;
    auto s = rig.settings();
    s.sizeLimitBytes = 10;
    ASSERT_TRUE (rig.start (s));
    s.outputPath.replaceWithText ("larger than the limit");

    // The size watch posts its stop; the recorder goes before the message loop runs it.
    std::this_thread::sleep_for (std::chrono::milliseconds (600));
    // The sleep ran no messages, so the stop is still waiting in the queue and the take goes on
    // although the file has passed its limit.
    EXPECT_TRUE (rig.recorder->isRecording());
    // The destructor has to finish the take itself. Its report still says that the limit was
    // reached, although the posted stop did not run in time.
    rig.recorder.reset();
    rig.pump (100);
    EXPECT_EQ (rig.events, juce::StringArray ("finished ok at limit"));

    // A stop posted for a take that the user has ended already leaves the next take running.
    rig.recorder = std::make_unique<WindowVideoRecorder> (rig.layers());
    rig.events.clear();
    ASSERT_TRUE (rig.start (s));
    // The file of 21 bytes is still there, so the watch of this take posts a stop too, which again
    // stays in the queue.
    std::this_thread::sleep_for (std::chrono::milliseconds (600));
    rig.recorder->stop();
    auto next = rig.settings();
    // Started before any message has run, so the old stop and the old report both arrive while
    // this take is recording. The stop must recognise that its take is over.
    ASSERT_TRUE (rig.start (next));
    rig.pump (100);
    EXPECT_TRUE (rig.recorder->isRecording());
    EXPECT_EQ (rig.events, juce::StringArray ("finished ok at limit"));
}

TEST (WindowVideoRecorderTest, DestructionMidTakeReportsAfterFinalizing)
{
    Rig rig;
    ASSERT_TRUE (rig.start (rig.settings()));
    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0));
    auto sink = rig.sink;
    auto source = rig.source;

    rig.recorder.reset();
    // Checked straight after the reset: destroying the recorder waits until the file is finalized,
    // unlike stop, which returns earlier.
    EXPECT_EQ (sink->finalizes, 1);
    EXPECT_FALSE (source->isRunning());
    EXPECT_EQ (PowerThrottleGuard::getUsers(), 0);
    EXPECT_TRUE (rig.events.isEmpty()) << "posted, not called";

    // The report runs after the recorder is gone, so what was posted must not depend on the
    // recorder still existing.
    ASSERT_TRUE (rig.waitForReport());
    EXPECT_EQ (rig.events, juce::StringArray ("finished ok"));
}

//==============================================================================
TEST (WindowVideoRecorderTest, AStillTransparentTakeSendsItsLastFrameEveryQuarterSecond)
{
    Rig rig;
    auto s = rig.settings (true);
    s.audioTracks = 1;
    ASSERT_TRUE (rig.start (s, false));
    s.outputPath.replaceWithText ("moov");
    EXPECT_TRUE (rig.source->clearBackground) << "a transparent take films what the contents cover";

    // Raw pictures of four bytes a pixel: 64 * 36 * 4 = 9216 bytes.
    const auto frameBytes = (size_t) 64 * 36 * 4;
    ASSERT_TRUE (rig.deliver (0x80102030u, 0x80102030u, 0));
    const auto sent = juce::Time::getMillisecondCounterHiRes();
    // Read without waiting: the frame has been written to the pipe by the time the delivery
    // returns.
    EXPECT_EQ (bytesOn (*rig.script, 0), frameBytes);

    rig.pump (1100);
    // The time is measured, because a busy machine may pump for longer than asked. For 1.1 s the
    // bounds come to 3 and 5 repeats.
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - sent) / 1000.0;
    const auto repeats = (int) (bytesOn (*rig.script, 0) / frameBytes) - 1;

    // One after each 200 ms without a frame, checked every 50 ms: 200 to 250 ms apart.
    EXPECT_GE (repeats, (int) (seconds / 0.25) - 1);
    EXPECT_LE (repeats, (int) (seconds / 0.2));

    // The picture sent again is the last one, byte for byte.
    {
        const std::lock_guard<std::mutex> sl (rig.script->lock);
        const auto& bytes = rig.script->written[0];
        // Compares the first frame on the pipe, the one delivered, with the latest repeat.
        EXPECT_EQ (memcmp (bytes.getData(), static_cast<const char*> (bytes.getData()) + bytes.getSize() - frameBytes, frameBytes), 0);
    }

    // Makes the first line logged from here on the summary of the take.
    rig.log.clear();
    rig.recorder->stop();
    ASSERT_TRUE (rig.waitForReport());
    EXPECT_EQ (rig.events, juce::StringArray ("finished ok"));

    const auto total = (int) (bytesOn (*rig.script, 0) / frameBytes);
    const auto lines = rig.log.lines();
    ASSERT_GE (lines.size(), 2);
    EXPECT_TRUE (lines[0].startsWith ("Alpha video: take finished; 1 frames arrived from WGC, " + juce::String (total - 1)
                                      + " written to ffmpeg over "))
        << lines[0];
    EXPECT_TRUE (lines[0].endsWith (" fps arrived), 0 write failures"));
    EXPECT_EQ (lines[1], "Alpha video: " + juce::String (total - 2) + " keepalive frames sent while the canvas was idle");
}

TEST (WindowVideoRecorderTest, TransparentTakeAudioWaitsForItsPipeUpToTwoSeconds)
{
    Rig rig;
    rig.setUpScript = [] (FakeProcessScript& s) { s.childOpensPipesBelow = 1; }; // the picture only
    auto s = rig.settings (true);
    s.sampleRate = 0.0; // taken as 48 kHz
    ASSERT_TRUE (rig.start (s));
    s.outputPath.replaceWithText ("moov");

    ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0));
    ASSERT_TRUE (runMessagesUntil ([&] { return rig.audio->getCalls() >= 1; })) << "drained at the first frame";

    // Three seconds while ffmpeg has not opened the audio pipes: two seconds are kept.
    rig.audio->push (35 * 4096, { 0.5f, 0.5f, -0.5f, -0.5f });
    ASSERT_TRUE (runMessagesUntil ([&] { return rig.audio->isEmpty(); }));
    rig.pump (50);
    EXPECT_EQ (bytesOn (*rig.script, 1), 0u);

    {
        // Lets ffmpeg's side open pipes 1 and 2 as well, the two audio tracks. The change is made
        // under the lock because the encoder may be asking at the same moment.
        const std::lock_guard<std::mutex> sl (rig.script->lock);
        rig.script->childOpensPipesBelow = 3;
    }

    rig.audio->push (1000, { 0.25f, 0.25f, 0.25f, 0.25f });
    const auto kept = (size_t) 23 * 4096; // a 24th block would pass 96000 frames
    // The sound goes out as 32-bit floats in stereo: (94,208 + 1000) * 2 * 4 = 761,664 bytes on
    // each pipe.
    const auto expected = (kept + 1000) * 2 * sizeof (float);
    ASSERT_TRUE (runMessagesUntil ([&] { return bytesOn (*rig.script, 2) >= expected; }));
    EXPECT_EQ (bytesOn (*rig.script, 1), expected);
    EXPECT_EQ (bytesOn (*rig.script, 2), expected);

    {
        const std::lock_guard<std::mutex> sl (rig.script->lock);
        auto* first = static_cast<const float*> (rig.script->written[2].getData());
        // Pipe 2 is the second track, pushed as -0.5. The kept frames come first and the newer
        // ones directly after them, at sample kept * 2 because each frame has two samples.
        EXPECT_EQ (first[0], -0.5f);
        EXPECT_EQ (first[kept * 2], 0.25f);
    }

    rig.recorder->stop();
    ASSERT_TRUE (rig.waitForReport());
}

TEST (WindowVideoRecorderTest, StopDoesNotWaitForAVideoPipeFfmpegNeverOpened)
{
    Rig rig;
    rig.setUpScript = [] (FakeProcessScript& s)
    {
        s.childOpensPipes = false;
        s.waitsTakeTheirTime = true;
    };
    auto s = rig.settings (true);
    ASSERT_TRUE (rig.start (s));

    // The frame waits for ffmpeg to open the video pipe (ten seconds at most).
    std::thread frames ([&] { rig.deliver (0xff000000u, 0xff000000u, 0); });
    // Stops only once the frame is known to be inside the wait, so that the time measured below is
    // that of breaking it off.
    ASSERT_TRUE (runMessagesUntil ([&]
    {
        const std::lock_guard<std::mutex> sl (rig.script->lock);
        return rig.script->waitConnectCalls >= 1;
    }));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    rig.recorder->stop();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 2000.0);
    // The delivery has to return as well. A frame still stuck in the wait would block here.
    frames.join();

    ASSERT_TRUE (rig.waitForReport());
    EXPECT_EQ (rig.events, unsavedTakeEvents());
    // The write was cut short by the stop, so the log must not blame a broken pipe.
    EXPECT_FALSE (rig.log.contains ("Alpha video: frame write FAILED after 0 frames (arrived 1) -- the pipe is broken."));
}

//==============================================================================
TEST (WindowVideoRecorderThreadsTest, StopRacesFramesAudioAndTheSizeWatch)
{
    for (auto alpha : { false, true })
    {
        SCOPED_TRACE (alpha ? "transparent" : "H.264");
        Rig rig;

        for (int take = 0; take < 4; ++take)
        {
            // Needed for each take: a report left from the one before would end the wait below at
            // once.
            rig.events.clear();
            auto s = rig.settings (alpha);
            // A limit of 1,073,741,824 bytes keeps the size watch running without the tiny file
            // ever reaching it.
            s.sizeLimitBytes = 1 << 30;
            ASSERT_TRUE (rig.start (s));
            s.outputPath.replaceWithText ("moov");

            std::atomic<bool> running { true };
            std::thread frames ([&]
            {
                while (running.load())
                {
                    rig.deliver (0xff203040u, 0xff405060u, 4);
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });

            // Holds its own share of this take's queue, independent of the rig's member.
            std::thread sound ([&, queue = rig.audio]
            {
                while (running.load())
                {
                    queue->push (256, { 0.1f, 0.2f, 0.3f, 0.4f });
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                }
            });

            // The stops fall after 50, 90, 130 and 170 ms, to meet the recorder's threads at
            // different points of their work.
            std::this_thread::sleep_for (std::chrono::milliseconds (50 + 40 * take));
            // Both feeding threads are still running here, and this is the race under test.
            // Clearing the flag first would let them go quiet before the stop.
            rig.recorder->stop();
            running = false;
            frames.join();
            sound.join();

            ASSERT_TRUE (rig.waitForReport());
            EXPECT_EQ (rig.events, juce::StringArray ("finished ok"));
        }
    }
}

TEST (WindowVideoRecorderThreadsTest, AWriterThatStopsTakingInputIsAbandonedAtTheFinishTimeLimit)
{
    Rig rig;
    // Set before the start and shorter than the five seconds that waitForReport allows, so the
    // abandoned take is reported in time.
    rig.recorder->setFinishTimeLimit (1500);
    ASSERT_TRUE (rig.start (rig.settings()));

    // Frames and sound flow, then every write hangs as on an ffmpeg that stopped reading.
    for (int i = 0; i < 6; ++i)
    {
        rig.deliver (0xff203040u, 0xff405060u, 4);
        rig.audio->push (1024, { 0.1f, 0.2f, 0.3f, 0.4f });
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    rig.sink->writesHang = true;
    // This delivery is meant to hang in the sink, so it needs a thread of its own. The pause after
    // it gives the write time to begin.
    std::thread frames ([&] { rig.deliver (0xff203040u, 0xff405060u, 4); });
    std::this_thread::sleep_for (std::chrono::milliseconds (50));

    const auto stopped = juce::Time::getMillisecondCounterHiRes();
    rig.recorder->stop();
    ASSERT_TRUE (rig.waitForReport());
    // Can return only when the hung write has been let go, which is what abandoning the sink is
    // for.
    frames.join();

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - stopped, 1500.0 + 5000.0);
    EXPECT_EQ (rig.sink->abandons.load(), 1);
    // The list also holds the error text of an unsaved take, so the report is looked for by
    // itself.
    EXPECT_TRUE (rig.events.contains ("finished unsaved")) << rig.events.joinIntoString ("\n");
}

TEST (WindowVideoRecorderTest, EveryThreadOfATakeHasAStackForTheCrashHandler)
{
    using tonefold::test::SignalStackProbe;

    for (const bool alpha : { false, true })
    {
        SCOPED_TRACE (alpha ? "a transparent take" : "an opaque take");
        Rig rig;
        // Begins at -1, so a finalize hook that did not run cannot pass for a thread with a stack.
        // The hook shares ownership of the value.
        auto finisherStack = std::make_shared<std::atomic<long>> (-1);
        rig.setUpSink = [finisherStack] (FakeMediaSinkWriter& s)
        {
            s.whileFinalizing = [finisherStack] { finisherStack->store (SignalStackProbe::ofThisThread()); };
        };

        // The sound, the size watch and (for a transparent take) the keepalive frames.
        const auto before = SignalStackProbe::threadIds();
        ASSERT_TRUE (rig.start (rig.settings (alpha)));
        ASSERT_TRUE (rig.deliver (0xff000000u, 0xff000000u, 0));
        // Looks at the threads that have appeared since the ids were taken, which leaves out the
        // test's own and those of earlier takes.
        EXPECT_EQ (SignalStackProbe::threadsWithoutSignalStack (before), juce::StringArray());

        // The finisher, which waits for ffmpeg.
        rig.recorder->stop();
        ASSERT_TRUE (rig.waitForReport());

        // The measuring hook sits on the sink writer. A transparent take writes through the alpha
        // encoder instead, so there is no value to check for it.
        if (! alpha)
            EXPECT_GE (finisherStack->load(), (long) platform::alternateSignalStackSize);
    }
}
