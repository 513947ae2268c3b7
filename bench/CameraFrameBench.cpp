#include "capture/CameraFrameConverter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// One 1280 x 720 camera frame into a new image, per format: must stay well under 8 ms so that a
// 30 fps camera leaves the capture thread mostly idle.
constexpr int width = 1280, height = 720;

/** A moving gradient as the camera would deliver it, in the given format. */
std::vector<std::uint8_t> frameBytes (CameraBackend::PixelFormat format, int& pitch)
{
    std::vector<std::uint8_t> bytes;

    switch (format)
    {
        case CameraBackend::PixelFormat::yuyv:
            pitch = width * 2;
            bytes.resize ((size_t) (pitch * height));
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = (std::uint8_t) (i % 2 == 0 ? 16 + (i / 2) % 220 : 64 + (i / 4) % 128);
            break;

        case CameraBackend::PixelFormat::nv12:
            pitch = width;
            bytes.resize ((size_t) (pitch * height * 3 / 2));
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = (std::uint8_t) (16 + i % 220);
            break;

        case CameraBackend::PixelFormat::rgb32:
            pitch = width * 4;
            bytes.resize ((size_t) (pitch * height));
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = (std::uint8_t) (i * 7);
            break;

        case CameraBackend::PixelFormat::mjpg:
        {
            pitch = 0;
            juce::Image picture (juce::Image::RGB, width, height, false);
            {
                juce::Graphics g (picture);
                g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0.0f, 0.0f, juce::Colours::navy, (float) width, (float) height, false));
                g.fillAll();
                g.setColour (juce::Colours::white);
                g.setFont (120.0f);
                g.drawText ("Cmaj7", 0, 0, width, height, juce::Justification::centred);
            }

            juce::MemoryOutputStream out;
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality (0.8f);
            jpeg.writeImageToStream (picture, out);
            const auto* data = static_cast<const std::uint8_t*> (out.getData());
            bytes.assign (data, data + out.getDataSize());
            break;
        }

        case CameraBackend::PixelFormat::other:
            break;
    }

    return bytes;
}

void convertFrame (benchmark::State& state, CameraBackend::PixelFormat format)
{
    int pitch = 0;
    const auto bytes = frameBytes (format, pitch);
    const CameraBackend::Frame frame { bytes.data(), pitch, bytes.size() };
    const CameraBackend::Mode mode { width, height, format };

    for (auto _ : state)
    {
        auto image = CameraFrameConverter::convert (mode, frame);

        if (! image.isValid())
            state.SkipWithError ("the frame did not convert");

        benchmark::DoNotOptimize (image);
    }
}
} // namespace

BENCHMARK_CAPTURE (convertFrame, yuyv, CameraBackend::PixelFormat::yuyv)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (convertFrame, nv12, CameraBackend::PixelFormat::nv12)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (convertFrame, rgb32, CameraBackend::PixelFormat::rgb32)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (convertFrame, mjpg, CameraBackend::PixelFormat::mjpg)->Unit (benchmark::kMillisecond);
