#include "capture/CameraFrameConverter.h"
#include "platform/V4l2FrameConverter.h"

#include <linux/videodev2.h>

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

        case CameraBackend::PixelFormat::rgb24:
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
/** The same frame through the system's format converter (to R G B bytes), then into an image:
    the path of every format the converters above do not read. Measured on an optimised build, the
    converter decodes MJPEG about twice as fast as the framework's decoder, so cameras' MJPEG goes
    through it; for YUYV the two are within a few percent, and NV12 and 32-bit RGB are faster here,
    so those keep their own converters. */
void convertFrameThroughSystem (benchmark::State& state, CameraBackend::PixelFormat format, std::uint32_t fourcc)
{
    int pitch = 0;
    auto bytes = frameBytes (format, pitch);

    // UYVY is YUYV with each byte pair swapped.
    if (fourcc == V4L2_PIX_FMT_UYVY)
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            std::swap (bytes[i], bytes[i + 1]);

    V4l2FrameConverter converter;
    std::vector<std::uint8_t> rgb;
    const CameraBackend::Mode mode { width, height, CameraBackend::PixelFormat::rgb24 };

    for (auto _ : state)
    {
        if (! converter.convert ({ fourcc, width, height, pitch }, bytes.data(), bytes.size(), rgb))
            state.SkipWithError (converter.getLastError().toRawUTF8());

        auto image = CameraFrameConverter::convert (mode, { rgb.data(), width * 3, rgb.size() });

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
BENCHMARK_CAPTURE (convertFrameThroughSystem, yuyv, CameraBackend::PixelFormat::yuyv, V4L2_PIX_FMT_YUYV)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (convertFrameThroughSystem, uyvy, CameraBackend::PixelFormat::yuyv, V4L2_PIX_FMT_UYVY)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (convertFrameThroughSystem, nv12, CameraBackend::PixelFormat::nv12, V4L2_PIX_FMT_NV12)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (convertFrameThroughSystem, mjpg, CameraBackend::PixelFormat::mjpg, V4L2_PIX_FMT_MJPEG)->Unit (benchmark::kMillisecond);
