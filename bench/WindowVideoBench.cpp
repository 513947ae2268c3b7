#include "capture/WindowVideoRecorder.h"
#include "tests/support/FakeWindowFrameSource.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <sys/resource.h>
#include <thread>

namespace
{
constexpr int width = 1280, height = 720, inset = 32, fps = 30;

/** Something like the main window: a title strip, a keyboard, a chord name and a moving meter. */
class DrawnWindow final : public juce::Component
{
public:
    DrawnWindow()
    {
        setOpaque (true);
        setSize (width, height + inset);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1c1f26));
        g.setColour (juce::Colour (0xff2a2f3a));
        g.fillRect (0, 0, getWidth(), inset);

        const auto keyWidth = getWidth() / 52.0f;

        for (int key = 0; key < 52; ++key)
        {
            g.setColour (key % 7 == frame % 7 ? juce::Colour (0xff6fa8ff) : juce::Colours::white);
            g.fillRect (juce::Rectangle<float> (key * keyWidth + 1.0f, 480.0f, keyWidth - 2.0f, 200.0f));
        }

        g.setColour (juce::Colours::white);
        g.setFont (96.0f);
        g.drawText ("Cmaj7", 0, 150, getWidth(), 200, juce::Justification::centred);

        g.setColour (juce::Colour (0xff40d080));
        g.fillRoundedRectangle (40.0f, 100.0f, (float) (frame * 13 % 600), 24.0f, 6.0f);
    }

    int frame = 0;
};

/** A picture of the window as the frame source takes it: a snapshot copied into a BGRA buffer. */
void snapshotInto (DrawnWindow& window, std::vector<juce::uint8>& pixels)
{
    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < data.height; ++y)
    {
        const auto* in = data.getLinePointer (y);
        auto* out = pixels.data() + (size_t) y * (size_t) data.width * 4;

        for (int x = 0; x < data.width; ++x, in += data.pixelStride, out += 4)
        {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = data.pixelStride == 4 ? in[3] : 255;
        }
    }
}

/** A stand-in for ffmpeg that only drains the picture pipe. */
juce::File drainingReader (const juce::File& folder)
{
    auto script = folder.getChildFile ("drain");
    script.replaceWithText ("#!/bin/sh\nwhile [ $# -gt 0 ]; do\n  if [ \"$1\" = -i ]; then exec cat \"$2\" > /dev/null; fi\n  shift\ndone\n",
                            false, false, "\n");
    script.setExecutePermission (true);
    return script;
}

struct Take
{
    explicit Take (const FfmpegInfo& info)
    {
        WindowVideoLayers layers;
        layers.createFrameSource = [this]
        {
            auto fake = std::make_unique<tonefold::test::FakeWindowFrameSource>();
            fake->windowWidth = width;
            fake->windowHeight = height + inset;
            source = fake.get();
            return std::unique_ptr<WindowFrameSource> (std::move (fake));
        };
        layers.ffmpeg = [info] { return info; };
        layers.createSinkWriter = [] (const FfmpegInfo& found) { return MediaSinkWriter::createPlatformWriter (found.path); };
        recorder = std::make_unique<WindowVideoRecorder> (layers);
    }

    bool start (const juce::File& output, VideoRecorder::AudioPull pull)
    {
        VideoTakeSettings settings;
        settings.topInset = inset;
        settings.fps = fps;
        settings.sampleRate = 48000.0;
        settings.withAudio = pull != nullptr;
        settings.audioTracks = 1;
        settings.outputPath = output;

        alignas (std::max_align_t) static char storage[16] {};
        return recorder->start (reinterpret_cast<juce::ComponentPeer*> (&storage), settings, std::move (pull), {}, {});
    }

    /** One picture of the window, taken now, handed to the recorder as the frame source would. */
    void deliver (DrawnWindow& window, std::vector<juce::uint8>& pixels, juce::int64 ticks)
    {
        snapshotInto (window, pixels);
        WindowFrameSource::Frame frame { pixels.data(), width * 4, width, height + inset, width, height + inset, ticks };
        source->deliver (frame);
    }

    std::unique_ptr<WindowVideoRecorder> recorder;
    tonefold::test::FakeWindowFrameSource* source = nullptr;
};

double processCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + now.tv_nsec / 1e9;
}

double childCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_CHILDREN, &usage);
    return (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + (double) usage.ru_stime.tv_sec
           + usage.ru_stime.tv_usec / 1e6;
}
} // namespace

// One frame of a 1280 x 720 take at 30 fps: the window's snapshot, the crop of the 32 rows above
// the editor and the hand-off into the pipe, which a reader drains. "core_share" is the part of one
// core this takes at 30 frames a second (target below 0.25, 8.3 ms a frame).
static void windowVideoFrameHandOff (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    tonefold::test::TempFolder folder;
    FfmpegInfo reader;
    reader.path = drainingReader (folder.get());
    reader.hasLibx264 = reader.hasAac = true;

    DrawnWindow window;
    std::vector<juce::uint8> pixels ((size_t) width * (size_t) (height + inset) * 4);
    Take take (reader);

    if (! take.start (folder / "take.mp4", {}))
    {
        state.SkipWithError ("the take did not start");
        return;
    }

    // Frames one slot apart, so that each one sends the one before it into the pipe.
    const auto slotTicks = juce::Time::getHighResolutionTicksPerSecond() / fps;
    auto ticks = juce::Time::getHighResolutionTicks();

    const auto cpuBefore = processCpuSeconds();

    for (auto _ : state)
    {
        ++window.frame;
        take.deliver (window, pixels, ticks += slotTicks);
    }

    const auto cpuPerFrame = (processCpuSeconds() - cpuBefore) / (double) state.iterations();
    take.recorder->stop();
    state.counters["cpu_ms_per_frame"] = cpuPerFrame * 1000.0;
    state.counters["core_share"] = cpuPerFrame * fps;
}

BENCHMARK (windowVideoFrameHandOff)->Unit (benchmark::kMillisecond)->MinTime (3.0)->MeasureProcessCPUTime()->UseRealTime();

// A ten-second take through ffmpeg in real time (frames at 30 fps, one audio track): ffmpeg's own
// CPU time as a share of one core over the take, "ffmpeg_core_share" (no target).
static void windowVideoTenSecondTakeThroughFfmpeg (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto ffmpeg = AlphaVideoEncoder::findFfmpeg();

    if (! ffmpeg.hasLibx264 || ! ffmpeg.hasAac)
    {
        state.SkipWithError ("no ffmpeg with libx264 and aac");
        return;
    }

    for (auto _ : state)
    {
        tonefold::test::TempFolder folder;
        DrawnWindow window;
        std::vector<juce::uint8> pixels ((size_t) width * (size_t) (height + inset) * 4);
        Take take (ffmpeg);

        // A quiet tone, made as fast as the wall clock asks for it.
        const auto began = std::chrono::steady_clock::now();
        juce::int64 made = 0;
        auto pull = [&] (float* destination, int frames)
        {
            const auto due = (juce::int64) (std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count() * 48000.0);
            const auto n = (int) juce::jlimit ((juce::int64) 0, (juce::int64) frames, due - made);

            for (int i = 0; i < n; ++i)
                destination[2 * i] = destination[2 * i + 1] = 0.1f * (float) std::sin ((double) (made + i) * 0.0576);

            made += n;
            return n;
        };

        const auto cpuBefore = childCpuSeconds();

        if (! take.start (folder / "take.mp4", pull))
        {
            state.SkipWithError ("the take did not start");
            return;
        }

        for (int frame = 0; frame < 10 * fps; ++frame)
        {
            std::this_thread::sleep_until (began + std::chrono::microseconds ((juce::int64) frame * 1'000'000 / fps));
            ++window.frame;
            take.deliver (window, pixels, juce::Time::getHighResolutionTicks());
        }

        take.recorder->stop();
        take.recorder.reset();
        state.counters["ffmpeg_core_share"] = (childCpuSeconds() - cpuBefore) / 10.0;
        state.counters["file_MB"] = (double) (folder / "take.mp4").getSize() / 1e6;
    }
}

BENCHMARK (windowVideoTenSecondTakeThroughFfmpeg)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
