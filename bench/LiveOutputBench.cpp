#include "capture/TextureSharingOutput.h"
#include "platform/PipeWireSenderKit.h"
#include "tests/support/FakeWindowFrameSource.h"
#include "tests/support/PipeWireConsumer.h"
#include "tests/support/PollUntil.h"
#include "tests/support/PrivatePipeWire.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int width = 1280, height = 720, inset = 32;

/** A window picture as the frame source delivers it: premultiplied BGRA, an opaque canvas with a
    soft glow and a clear margin, so that un-premultiplying has every kind of pixel to work on. */
std::vector<juce::uint8> windowPicture()
{
    std::vector<juce::uint8> pixels ((size_t) width * (size_t) (height + inset) * 4);

    for (int y = 0; y < height + inset; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            auto* p = pixels.data() + ((size_t) y * width + (size_t) x) * 4;
            const auto glow = std::exp (-std::hypot (x - 640.0, y - 360.0) / 120.0);
            const auto alpha = x < 1000 ? 255 : (int) (255.0 * glow);
            p[0] = (juce::uint8) (alpha * 200 / 255);
            p[1] = (juce::uint8) (alpha * 120 / 255);
            p[2] = (juce::uint8) (alpha * 60 / 255);
            p[3] = (juce::uint8) alpha;
        }
    }

    return pixels;
}
} // namespace

// One 1280 x 720 frame of live output in "both" mode, as the frame source's worker hands it over:
// the crop below the 32-row title bar, the straight-alpha copy and the hand-off to the two
// PipeWire streams of a private daemon, with a receiver reading one of them. None of it runs on the
// message thread, whose share of a frame is the window's snapshot alone (as for window video).
// Target: well under the 16.7 ms of a 60 fps frame.
static void liveOutputFrameHandOff (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    tonefold::test::PrivatePipeWire daemon;

    if (daemon.problem.isNotEmpty())
    {
        state.SkipWithError (daemon.problem.toRawUTF8());
        return;
    }

    auto kit = std::make_shared<PipeWireSenderKit>();
    tonefold::test::pollUntil ([&] { return kit->hasAnswered(); }, 30000);

    auto source = std::make_shared<tonefold::test::FakeWindowFrameSource>();
    source->windowWidth = width;
    source->windowHeight = height + inset;

    LiveOutputLayers layers;
    layers.createDevice = [] { return std::make_unique<CpuTextureDevice>(); };
    layers.kit = kit;
    layers.createFrameSource = [source] { return std::make_unique<tonefold::test::FakeFrameSourceHandle> (source); };

    TextureSharingOutput output (layers);
    alignas (std::max_align_t) static char window[16] {};
    juce::String error;

    if (! output.start (reinterpret_cast<juce::ComponentPeer*> (&window), inset, "Tonefold", 2, error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    auto pixels = windowPicture();
    const WindowFrameSource::Frame frame { pixels.data(), width * 4, width, height + inset, width, height + inset, 0 };
    tonefold::test::PipeWireConsumer receiver ("Tonefold");

    // The receiver takes frames at the rate they come, which the loop below sets.
    for (auto _ : state)
        source->deliver (frame);

    state.counters["frames_received"] = receiver.framesReceived();
    output.stop();
}

BENCHMARK (liveOutputFrameHandOff)->Unit (benchmark::kMillisecond)->MinTime (3.0)->UseRealTime();
