#include "capture/WindowVideoRecorder.h"
#include "support/LogCapture.h"
#include "support/MediaProbe.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <unistd.h>
#include <sched.h>
#include <thread>

using namespace tonefold::test;

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double sampleRate = 48000.0;
constexpr int fps = 30;

double secondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double> (to - from).count();
}

/** A top-level window like the program's own: an opaque frame that fills itself with a solid
    colour, around a picture that paints by the clock: a red bar moving 400 pixels a second across
    the top, on black until the flip and on white after it; or, when transparent, an opaque block
    on the left half and nothing on the right, where only the frame's own colour shows on screen.
    It notes when it first painted white, and the bar tells when a picture was painted.

    Its backgrounds are drawn once and copied in each paint (opaque pictures onto an opaque window
    are copied row by row), so that a sanitised debug build still paints the large window many
    times a second; that leaves the machine to ffmpeg. */
class ClockWindow final : public juce::Component
{
public:
    static constexpr double barSpeed = 400.0; // pixels a second

    ClockWindow (int width, int height, bool transparent) : origin (Clock::now()), picture (*this)
    {
        for (auto [image, colour] : { std::pair { &black, juce::Colours::black }, std::pair { &white, juce::Colours::white } })
        {
            *image = juce::Image (transparent ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
            juce::Graphics g (*image);

            if (transparent)
            {
                // The left half opaque, the right half clear.
                g.setColour (juce::Colour (0xff3060c0));
                g.fillRect (0, 0, width / 2, height);
            }
            else
            {
                g.fillAll (colour);
            }
        }

        if (transparent)
            white = black;

        picture.setOpaque (! transparent);
        addAndMakeVisible (picture);
        setOpaque (true);
        setSize (width, height);
        addToDesktop (0);
        setVisible (true);
    }

    ~ClockWindow() override { removeFromDesktop(); }

    void flipAt (Clock::time_point when) { flipTicks = when.time_since_epoch().count(); }

    /** When a picture whose bar starts at this x was painted (within the first pass of the bar). */
    Clock::time_point paintedWithBarAt (int x) const
    {
        return origin + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (x / barSpeed));
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202020)); }
    void resized() override { picture.setBounds (getLocalBounds()); }

    const Clock::time_point origin;

    /** When the window first painted, and first painted white, in steady-clock ticks; 0 before. */
    std::atomic<Clock::rep> firstPaint { 0 }, firstWhite { 0 };

private:
    struct Picture final : public juce::Component
    {
        explicit Picture (ClockWindow& w) : window (w) {}
        void paint (juce::Graphics& g) override { window.paintPicture (g); }
        ClockWindow& window;
    };

    void paintPicture (juce::Graphics& g)
    {
        const auto now = Clock::now();
        const auto barX = (int) (secondsBetween (origin, now) * barSpeed) % getWidth();
        const auto flip = flipTicks.load();
        const auto flipped = flip != 0 && now.time_since_epoch().count() >= flip;

        if (firstPaint.load() == 0)
            firstPaint = now.time_since_epoch().count();

        if (flipped && firstWhite.load() == 0)
            firstWhite = now.time_since_epoch().count();

        g.drawImageAt (flipped ? white : black, 0, 0);
        g.setColour (juce::Colours::red);
        g.fillRect (barX, 0, 40, getHeight() / 4);
    }

    std::atomic<Clock::rep> flipTicks { 0 };
    juce::Image black, white;
    Picture picture;
};

/** Plays the part of the audio callback: every 10 ms it adds the block that just "played" to what
    the recorder's pull reads. Silence until the window first shows white, then a 1 kHz tone on
    every channel from that moment. */
class RealTimeSound
{
public:
    RealTimeSound (int channelCount, const std::atomic<Clock::rep>& flip) : channels (channelCount), flipTicks (flip)
    {
        worker = std::thread ([this] { run(); });
    }

    ~RealTimeSound()
    {
        running = false;
        worker.join();
    }

    int pull (float* destination, int frames)
    {
        const std::lock_guard<std::mutex> sl (lock);
        const auto n = juce::jmin (frames, (int) (waiting.size() / (size_t) channels));
        std::copy_n (waiting.begin(), (size_t) n * (size_t) channels, destination);
        waiting.erase (waiting.begin(), waiting.begin() + (std::ptrdiff_t) n * channels);
        return n;
    }

private:
    void run()
    {
        // Like an audio device's callback, it asks for a real-time priority where it may have one,
        // so that a busy machine delays it little.
        sched_param priority {};
        priority.sched_priority = sched_get_priority_min (SCHED_FIFO);
        pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority);

        constexpr int blockFrames = 480;
        const auto origin = Clock::now();
        auto flipSample = std::numeric_limits<juce::int64>::max();
        std::vector<float> block ((size_t) blockFrames * (size_t) channels);

        for (juce::int64 start = 0; running.load(); start += blockFrames)
        {
            std::this_thread::sleep_until (origin + std::chrono::microseconds ((start + blockFrames) * 1'000'000 / (juce::int64) sampleRate));

            // The block that just played: the window turned white within it or before, since
            // its paint noted the time as it began.
            if (const auto ticks = flipTicks.load(); ticks != 0 && flipSample == std::numeric_limits<juce::int64>::max())
                flipSample = juce::jmax (start, (juce::int64) (secondsBetween (origin, Clock::time_point (Clock::duration (ticks))) * sampleRate));

            for (int i = 0; i < blockFrames; ++i)
            {
                const auto n = start + i - flipSample;
                const auto value = n < 0 ? 0.0f : 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) n / sampleRate);

                for (int c = 0; c < channels; ++c)
                    block[(size_t) (i * channels + c)] = value;
            }

            // Like the processor's ring, it keeps the last two seconds.
            const std::lock_guard<std::mutex> sl (lock);
            waiting.insert (waiting.end(), block.begin(), block.end());

            if (waiting.size() > (size_t) (2.0 * sampleRate) * (size_t) channels)
                waiting.erase (waiting.begin(), waiting.begin() + (std::ptrdiff_t) blockFrames * channels);
        }
    }

    const int channels;
    const std::atomic<Clock::rep>& flipTicks;
    std::atomic<bool> running { true };
    std::mutex lock;
    std::vector<float> waiting;
    std::thread worker;
};

struct TakeResult
{
    bool started = false;
    juce::StringArray events;
    double seconds = 0.0; // from the first picture to the stop
};

/** Records a window with the platform's own layers; the window turns white a second into the take. */
TakeResult recordTake (ClockWindow& window, VideoRecorder::AudioPull pull, const VideoTakeSettings& settings, double seconds)
{
    TakeResult result;
    WindowVideoRecorder recorder;
    window.firstPaint = 0;

    result.started = recorder.start (window.getPeer(), settings, std::move (pull),
                                     [&result] (const juce::String& text) { result.events.add ("error: " + text); },
                                     [&result] (const juce::File&, bool ok, bool) { result.events.add (ok ? "saved" : "unsaved"); });

    if (! result.started)
    {
        runMessagesUntil ([] { return false; }, 100);
        return result;
    }

    // The take runs from its first picture, which start takes, to the stop.
    const auto began = Clock::time_point (Clock::duration (window.firstPaint.load()));
    window.flipAt (began + std::chrono::seconds (1));

    runMessagesUntil ([&] { return secondsBetween (began, Clock::now()) >= seconds; }, (int) (seconds * 1000) + 5000);
    result.seconds = secondsBetween (began, Clock::now());
    recorder.stop();

    // ffmpeg may take as long to finish as the recorder allows it (30 s) on a loaded machine.
    runMessagesUntil ([&] { return ! result.events.isEmpty(); }, 35000);
    return result;
}

TakeResult recordTake (ClockWindow& window, RealTimeSound& sound, const VideoTakeSettings& settings, double seconds)
{
    return recordTake (window, [&sound] (float* destination, int frames) { return sound.pull (destination, frames); },
                       settings, seconds);
}

/** The types of a movie file's top-level boxes, in order. */
juce::StringArray topLevelBoxes (const juce::File& file)
{
    juce::StringArray types;
    juce::FileInputStream in (file);

    for (juce::int64 at = 0; in.openedOk() && at + 8 <= in.getTotalLength();)
    {
        in.setPosition (at);
        auto size = (juce::int64) (juce::uint32) in.readIntBigEndian();
        char type[5] = {};
        in.read (type, 4);

        if (size == 1)
            size = in.readInt64BigEndian();

        types.add (type);

        if (size < 8)
            break;

        at += size;
    }

    return types;
}

/** The ffmpeg that this process started and that still runs; 0 when there is none. */
int runningFfmpegChild()
{
    auto* proc = opendir ("/proc");
    auto found = 0;

    while (auto* entry = proc != nullptr && found == 0 ? readdir (proc) : nullptr)
    {
        const juce::String id (entry->d_name);

        if (! id.containsOnly ("0123456789"))
            continue;

        std::ifstream file (("/proc/" + id + "/stat").toStdString());
        std::string line;
        std::getline (file, line);
        const juce::String stat (line);
        const auto name = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

        if (name == "ffmpeg" && fields.size() > 1 && fields[0] != "Z" && fields[1] == juce::String (getpid()))
            found = id.getIntValue();
    }

    if (proc != nullptr)
        closedir (proc);

    return found;
}

struct TakeKind
{
    const char* name;
    bool alpha;
    const char* file;
};

const TakeKind takeKinds[] = { { "H.264", false, "take.mp4" }, { "QuickTime Animation", true, "take.mov" } };

VideoTakeSettings settingsFor (const TakeKind& kind, const juce::File& folder)
{
    VideoTakeSettings settings;
    settings.fps = fps;
    settings.sampleRate = sampleRate;
    settings.audioTracks = 1;
    settings.outputPath = folder.getChildFile (kind.file);
    settings.alpha = kind.alpha;
    settings.alphaCodec = 2;
    return settings;
}

/** Where the red bar starts in a row of BGRA pixels; -1 when there is none. */
int redBarIn (const std::vector<juce::uint8>& pixels, int width, int row)
{
    for (int x = 0; x < width; ++x)
    {
        const auto* p = pixels.data() + ((size_t) row * (size_t) width + (size_t) x) * 4;

        if (p[2] > 150 && p[1] < 100 && p[0] < 100)
            return x;
    }

    return -1;
}

int firstIndexWhere (const std::vector<double>& values, const std::function<bool (double)>& condition)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (condition (values[i]))
            return (int) i;

    return -1;
}
/** What a failed take looked like: the brightness of every decoded frame, and when the window
    first painted white. */
juce::String describeTake (const std::vector<double>& levels, const ClockWindow& window)
{
    juce::String text;
    text << (int) levels.size() << " frames decoded, brightness:";

    for (auto level : levels)
        text << " " << juce::roundToInt (level);

    const auto first = Clock::time_point (Clock::duration (window.firstPaint.load()));
    const auto white = window.firstWhite.load();
    text << "\nfirst white paint: "
         << (white == 0 ? juce::String ("none") : juce::String (secondsBetween (first, Clock::time_point (Clock::duration (white))), 3) + " s")
         << " after the first\n";
    return text;
}

/** Runs the message loop until the take being written holds more than a second of picture.
    ffmpeg writes the movie in pieces, and on a loaded machine the first piece can take longer
    than the take's first seconds. */
bool runUntilTheFileHoldsASecondOfPicture (const juce::File& file)
{
    auto nextLook = Clock::now() + std::chrono::seconds (1);

    return runMessagesUntil ([&]
    {
        if (Clock::now() < nextLook)
            return false;

        nextLook = Clock::now() + std::chrono::milliseconds (500);
        const auto media = probeMedia (file);
        const auto* video = media.readable ? media.first ("video") : nullptr;
        return video != nullptr && video->duration > 1.0;
    }, 30000);
}
} // namespace

TEST (WindowVideoRecorderTakeTest, AThreeSecondTakeHasH264TwoAacTracksAndSoundInStepWithThePicture)
{
    ASSERT_TRUE (prepareVirtualDisplayForWindows()) << "the test main makes the display ready for windows";
    TempFolder temp;
    LogCapture log;

    // The search for ffmpeg happens once per process and takes a while; not within the take.
    ASSERT_TRUE (AlphaVideoEncoder::findFfmpeg().hasLibx264);

    ClockWindow window (1280, 720, false);
    RealTimeSound sound (4, window.firstWhite);
    ASSERT_NE (window.getPeer(), nullptr);

    VideoTakeSettings settings;
    settings.fps = fps;
    settings.sampleRate = sampleRate;
    settings.audioTracks = 2;
    settings.outputPath = temp / "take.mp4";

    const auto take = recordTake (window, sound, settings, 3.0);
    ASSERT_TRUE (take.started) << take.events.joinIntoString ("\n");
    ASSERT_EQ (take.events, juce::StringArray ("saved")) << log.lines().joinIntoString ("\n");

    const auto media = probeMedia (settings.outputPath);
    ASSERT_TRUE (media.readable);
    ASSERT_EQ (media.count ("video"), 1);
    ASSERT_EQ (media.count ("audio"), 2);

    const auto& video = *media.first ("video");
    EXPECT_EQ (video.codec, "h264");
    EXPECT_EQ (video.width, 1280);
    EXPECT_EQ (video.height, 720);
    EXPECT_NEAR (video.duration, take.seconds, 0.1);
    EXPECT_NEAR (video.frames, take.seconds * fps, 2); // 90 for three seconds; a busy message loop stops a little later

    for (auto& stream : media.streams)
        if (stream.type == "audio")
        {
            EXPECT_EQ (stream.codec, "aac");
            EXPECT_EQ (stream.sampleRate, 48000);
            EXPECT_EQ (stream.channels, 2);
            EXPECT_NEAR (stream.duration, take.seconds, 0.1);

            // A player shows the first picture and plays the first sound together.
            EXPECT_NEAR (stream.startTime, video.startTime, 0.5 / fps);
        }

    // The first white picture comes where the window first painted white, about a second into the
    // take. When ffmpeg fell behind, that very paint may not have made it into the file: the bar
    // tells how much later the one that did was painted.
    const auto levels = frameBrightness (settings.outputPath);
    const auto white = firstIndexWhere (levels, [] (double level) { return level > 128.0; });
    ASSERT_GT (white, 0) << describeTake (levels, window) << log.lines().joinIntoString ("\n");

    const auto pixels = decodeFrame (settings.outputPath, white, 1280, 720);
    ASSERT_FALSE (pixels.empty());
    const auto barX = redBarIn (pixels, 1280, 90);
    ASSERT_GE (barX, 0);

    const auto firstPaint = Clock::time_point (Clock::duration (window.firstPaint.load()));
    const auto firstWhitePaint = Clock::time_point (Clock::duration (window.firstWhite.load()));
    const auto later = secondsBetween (firstWhitePaint, window.paintedWithBarAt (barX));
    EXPECT_GT (later, -0.02) << "the bar's edge is a few pixels wide in the file";

    const auto flipTime = video.startTime + white / (double) fps - later;
    EXPECT_NEAR (flipTime, secondsBetween (firstPaint, firstWhitePaint), 2.0 / fps);

    // The window turns white at its first paint from a second on, which a busy message thread
    // can make later; never earlier.
    EXPECT_GT (flipTime, 1.0 - 2.0 / fps);

    // The tone starts with that first white paint, within two frames in the file.
    for (int track = 0; track < 2; ++track)
    {
        SCOPED_TRACE ("track " + juce::String (track + 1));
        const auto samples = decodeAudio (settings.outputPath, track);
        auto onset = -1;

        for (size_t i = 0; i < samples.size() && onset < 0; ++i)
            if (std::abs (samples[i]) > 0.1f)
                onset = (int) i;

        ASSERT_GT (onset, 0);
        const auto soundTime = media.streams[(size_t) track + 1].startTime + onset / sampleRate;
        EXPECT_NEAR (soundTime, flipTime, 2.0 / fps);
    }
}

TEST (WindowVideoRecorderTakeTest, ATransparentTakeIsClearWhereNothingIsPaintedThoughTheWindowIsOpaque)
{
    ASSERT_TRUE (prepareVirtualDisplayForWindows()) << "the test main makes the display ready for windows";
    TempFolder temp;
    LogCapture log;

    ClockWindow window (640, 360, true);
    RealTimeSound sound (2, window.firstWhite);
    ASSERT_NE (window.getPeer(), nullptr);

    VideoTakeSettings settings;
    settings.fps = fps;
    settings.sampleRate = sampleRate;
    settings.audioTracks = 1;
    settings.outputPath = temp / "take.mov";
    settings.alpha = true;
    settings.alphaCodec = 2;

    const auto take = recordTake (window, sound, settings, 2.0);
    ASSERT_TRUE (take.started) << take.events.joinIntoString ("\n");
    ASSERT_EQ (take.events, juce::StringArray ("saved")) << log.lines().joinIntoString ("\n");

    const auto media = probeMedia (settings.outputPath);
    ASSERT_TRUE (media.readable);
    ASSERT_EQ (media.count ("video"), 1);
    EXPECT_EQ (media.count ("audio"), 1);

    const auto& video = *media.first ("video");
    EXPECT_EQ (video.codec, "qtrle");
    EXPECT_EQ (video.pixelFormat, "argb");
    // ffmpeg stamps the frames as it reads them, so the clip starts once ffmpeg has started.
    EXPECT_GE (video.frames, 2);
    EXPECT_LE (video.duration, take.seconds + 0.1);

    const auto pixels = decodeFrame (settings.outputPath, video.frames / 2, 640, 360);
    ASSERT_FALSE (pixels.empty());
    const auto alphaAt = [&] (int x, int y) { return pixels[((size_t) y * 640 + (size_t) x) * 4 + 3]; };
    EXPECT_EQ (alphaAt (480, 300), 0) << "clear: the window's own opaque colour is not part of the picture";
    EXPECT_EQ (alphaAt (100, 300), 255) << "painted";
}

TEST (WindowVideoRecorderTakeTest, WithoutAnySoundTheSoundStillLastsAsLongAsThePicture)
{
    ASSERT_TRUE (prepareVirtualDisplayForWindows()) << "the test main makes the display ready for windows";

    for (auto& kind : takeKinds)
    {
        SCOPED_TRACE (kind.name);
        TempFolder temp;
        LogCapture log;
        ClockWindow window (320, 180, kind.alpha);
        const auto settings = settingsFor (kind, temp.get());

        // No device delivers anything: a stalled or missing audio device.
        const auto take = recordTake (window, [] (float*, int) { return 0; }, settings, 2.0);
        ASSERT_TRUE (take.started) << take.events.joinIntoString ("\n");
        ASSERT_EQ (take.events, juce::StringArray ("saved")) << log.lines().joinIntoString ("\n");

        const auto media = probeMedia (settings.outputPath);
        ASSERT_TRUE (media.readable);
        ASSERT_EQ (media.count ("audio"), 1);
        // Frames still on their way when the stop came lengthen the picture on a loaded machine;
        // the silence runs on to where the picture really ends.
        EXPECT_NEAR (media.first ("audio")->duration, media.first ("video")->duration, 0.1);

        // A take that ended cleanly is one ordinary file, with one index and no pieces.
        const auto boxes = topLevelBoxes (settings.outputPath);
        EXPECT_TRUE (boxes.contains ("moov")) << boxes.joinIntoString (" ");
        EXPECT_FALSE (boxes.contains ("moof")) << boxes.joinIntoString (" ");
        EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "nothing is left beside it";
    }
}

TEST (WindowVideoRecorderTakeTest, WhenFfmpegDiesWhatWasRecordedBeforeStaysPlayable)
{
    ASSERT_TRUE (prepareVirtualDisplayForWindows()) << "the test main makes the display ready for windows";

    for (auto& kind : takeKinds)
    {
        SCOPED_TRACE (kind.name);
        TempFolder temp;
        LogCapture log;
        ClockWindow window (320, 180, kind.alpha);
        RealTimeSound sound (2, window.firstWhite);
        const auto settings = settingsFor (kind, temp.get());

        WindowVideoRecorder recorder;
        juce::StringArray events;
        ASSERT_TRUE (recorder.start (window.getPeer(), settings,
                                     [&sound] (float* destination, int frames) { return sound.pull (destination, frames); },
                                     [&events] (const juce::String& text) { events.add ("error: " + text); },
                                     [&events] (const juce::File&, bool ok, bool) { events.add (ok ? "saved" : "unsaved"); }));

        // ffmpeg dies once part of the take is in the file.
        ASSERT_TRUE (runUntilTheFileHoldsASecondOfPicture (settings.outputPath)) << log.lines().joinIntoString ("\n");
        const auto ffmpeg = runningFfmpegChild();
        ASSERT_GT (ffmpeg, 0);
        ::kill (ffmpeg, SIGKILL);

        // The take ends by itself: recording on into a writer that is gone would keep nothing.
        ASSERT_TRUE (runMessagesUntil ([&] { return events.contains ("unsaved"); }, 15000)) << events.joinIntoString ("\n");
        EXPECT_FALSE (recorder.isRecording());
        EXPECT_EQ (events, juce::StringArray ("error: " + juce::String (WindowVideoRecorder::keptPartText), "unsaved"));

        const auto media = probeMedia (settings.outputPath);
        ASSERT_TRUE (media.readable) << log.lines().joinIntoString ("\n");
        ASSERT_EQ (media.count ("video"), 1);
        EXPECT_GT (media.first ("video")->duration, 1.0);

        // A loaded machine paints fewer frames than the rate asks for: the frame a second in is
        // then the last one kept.
        const auto frames = media.first ("video")->frames;
        ASSERT_GT (frames, 1);
        EXPECT_FALSE (decodeFrame (settings.outputPath, std::min (fps, frames - 1), 320, 180).empty())
            << "a second in plays (" << frames << " frames kept)";
    }
}

TEST (WindowVideoRecorderTakeTest, AHungFfmpegIsEndedAtTheFinishTimeLimitAndWhatItWroteIsKept)
{
    ASSERT_TRUE (prepareVirtualDisplayForWindows()) << "the test main makes the display ready for windows";

    for (auto& kind : takeKinds)
    {
        SCOPED_TRACE (kind.name);
        TempFolder temp;
        LogCapture log;
        ClockWindow window (320, 180, kind.alpha);
        RealTimeSound sound (2, window.firstWhite);
        const auto settings = settingsFor (kind, temp.get());

        WindowVideoRecorder recorder;
        constexpr int limitMs = 4000;
        recorder.setFinishTimeLimit (limitMs);
        juce::StringArray events;
        ASSERT_TRUE (recorder.start (window.getPeer(), settings,
                                     [&sound] (float* destination, int frames) { return sound.pull (destination, frames); },
                                     [&events] (const juce::String& text) { events.add ("error: " + text); },
                                     [&events] (const juce::File&, bool ok, bool) { events.add (ok ? "saved" : "unsaved"); }));

        // ffmpeg hangs once part of the take is in the file.
        ASSERT_TRUE (runUntilTheFileHoldsASecondOfPicture (settings.outputPath)) << log.lines().joinIntoString ("\n");

        const auto ffmpeg = runningFfmpegChild();
        ASSERT_GT (ffmpeg, 0);

        // ffmpeg stops taking anything (it hangs, but does not die); its pipes fill up while the
        // take goes on, then the user stops it.
        ::kill (ffmpeg, SIGSTOP);
        const auto hung = Clock::now();
        runMessagesUntil ([&] { return secondsBetween (hung, Clock::now()) >= 2.0; }, 8000);
        const auto stopped = Clock::now();
        recorder.stop();

        const auto ended = runMessagesUntil ([&] { return events.contains ("unsaved") || events.contains ("saved"); }, limitMs + 20000);
        const auto tookSeconds = secondsBetween (stopped, Clock::now());

        // Whatever happened, the child goes before the test moves on.
        ::kill (ffmpeg, SIGKILL);
        ::kill (ffmpeg, SIGCONT);

        ASSERT_TRUE (ended) << "the take was still being saved " << tookSeconds << " s after the stop\n"
                            << log.lines().joinIntoString ("\n");
        EXPECT_LT (tookSeconds, limitMs / 1000.0 + 10.0);
        EXPECT_EQ (events, juce::StringArray ("error: " + juce::String (WindowVideoRecorder::keptPartText), "unsaved"));
        EXPECT_TRUE (log.lines().joinIntoString ("\n").contains ("ffmpeg stopped taking input"));

        const auto media = probeMedia (settings.outputPath);
        ASSERT_TRUE (media.readable) << log.lines().joinIntoString ("\n");
        ASSERT_EQ (media.count ("video"), 1);
        EXPECT_GT (media.first ("video")->duration, 1.0);
    }
}
