#include "capture/WindowVideoRecorder.h"

#include "log/Log.h"

#include <cstring>

namespace
{
constexpr int defaultAudioBitsPerSecond = 192000; // the AAC rate of a take without a size budget
constexpr int alphaAudioBitsPerSecond = 128000;
} // namespace

bool WindowVideoRecorder::setupCapture()
{
    int width = 0, height = 0;

    if (const auto opened = frameSource->open (window, width, height); opened.failed())
    {
        logLine ("Video: the window cannot be captured -- " + opened.getErrorMessage());
        return fail ("Could not target the Tonefold window for capture.");
    }

    geometry = VideoCaptureGeometry::compute (width, height, frameSource->dpiFor (window), settings.topInset,
                                              settings.targetHeight);

    if (! geometry.isLargeEnough())
        return fail ("The Tonefold window is too small to capture.");

    const auto withAudio = settings.withAudio && audioPull != nullptr;

    if (alphaMode)
    {
        AlphaEncoderConfig config;
        config.inputWidth = geometry.cropWidth;
        config.inputHeight = geometry.cropHeight;
        config.outputWidth = geometry.outputWidth;
        config.outputHeight = geometry.outputHeight;
        config.framesPerSecond = framesPerSecond;
        config.codecId = settings.alphaCodec;
        config.unpremultiply = true;
        config.withAudio = withAudio;
        config.sampleRate = audioRate;
        config.channelsPerTrack = 2;
        config.trackCount = trackCount;
        config.audioBitrate = alphaAudioBitsPerSecond;
        config.outputPath = settings.outputPath;

        encoder = layers.createAlphaEncoder != nullptr ? layers.createAlphaEncoder (ffmpeg) : nullptr;
        juce::String error;

        if (encoder == nullptr || ! encoder->start (config, error))
        {
            encoder.reset();
            return fail ("Alpha video: " + error);
        }
    }
    else if (! setUpSinkStreams())
    {
        return false;
    }

    // The frames have the window's size at the start; a window that grows later is cut to it.
    frameSource->setBorderRequired (false);

    // A transparent take carries what the contents cover, not the window's opaque background.
    frameSource->setClearBackground (alphaMode);

    if (! frameSource->start (geometry.windowWidth, geometry.windowHeight, framesPerSecond,
                              [this] (const WindowFrameSource::Frame& frame) { onFrameArrived (frame); }))
        return fail ("Could not bind the capture device.");

    return true;
}

bool WindowVideoRecorder::setUpSinkStreams()
{
    auto& sink = *sinkWriter;
    const auto bitsPerSecond = settings.videoBitrate >= 1
                                   ? settings.videoBitrate
                                   : (int) ((juce::int64) geometry.outputWidth * geometry.outputHeight * framesPerSecond / 8);

    videoStream = sink.addVideoStream (geometry.outputWidth, geometry.outputHeight, framesPerSecond, bitsPerSecond);

    if (videoStream < 0)
        return fail ("Could not add the video stream.");

    if (! sink.setVideoInput (videoStream, geometry.cropWidth, geometry.cropHeight))
        return fail ("Could not configure the video encoder.");

    if (settings.withAudio && audioPull != nullptr)
    {
        const auto audioBits = settings.audioBitrate >= 1 ? settings.audioBitrate : defaultAudioBitsPerSecond;

        for (int n = 1; n <= trackCount; ++n)
        {
            const auto stream = sink.addAudioStream ((int) audioRate, 2, audioBits);

            if (stream < 0)
                return fail ("Could not add audio track " + juce::String (n) + " to the video file.");

            if (! sink.setAudioInput (stream))
                return fail ("Could not configure audio track " + juce::String (n) + ".");

            audioStreams.push_back (stream);
        }
    }

    if (! sink.begin())
        return fail ("Could not begin writing the video file.");

    return true;
}

//==============================================================================
void WindowVideoRecorder::onFrameArrived (const WindowFrameSource::Frame& frame)
{
    if (stopping.load() || frame.pixels == nullptr)
        return;

    // When the picture was taken: the frame may have waited while an earlier one was written.
    const auto time = frame.time != 0 ? ticksToUnits (frame.time) : now();
    const std::lock_guard<std::mutex> sl (frameLock);

    if (finished)
        return;

    int rowPitch = 0;
    const auto* pixels = cropFrom (frame, rowPitch);

    if (alphaMode)
        writeAlphaFrame (pixels, rowPitch, time);
    else
        writeSinkFrame (pixels, rowPitch, time);
}

const juce::uint8* WindowVideoRecorder::cropFrom (const WindowFrameSource::Frame& frame, int& rowPitch)
{
    const auto top = juce::jmin (geometry.cropTop, frame.height);
    const auto right = juce::jmin (geometry.cropWidth, frame.width);
    const auto bottom = juce::jmin (top + geometry.cropHeight, frame.height);

    // A frame at least as large as the crop is used where it lies.
    if (right == geometry.cropWidth && bottom - top == geometry.cropHeight)
    {
        rowPitch = frame.rowPitch;
        return frame.pixels + (size_t) top * (size_t) frame.rowPitch;
    }

    // A smaller one is copied into the crop's size; the rest stays transparent black.
    const auto rowBytes = (size_t) geometry.cropWidth * 4;
    cropBuffer.assign (rowBytes * (size_t) geometry.cropHeight, 0);

    for (int y = top; y < bottom; ++y)
        std::memcpy (cropBuffer.data() + (size_t) (y - top) * rowBytes, frame.pixels + (size_t) y * (size_t) frame.rowPitch,
                     (size_t) juce::jmax (0, right) * 4);

    rowPitch = (int) rowBytes;
    return cropBuffer.data();
}

void WindowVideoRecorder::writeSinkFrame (const juce::uint8* pixels, int rowPitch, juce::int64 time)
{
    if (startTime < 0)
        startTime = time;

    const auto duration = (juce::int64) 10'000'000 / framesPerSecond;

    const auto sinceFirst = juce::jmax ((juce::int64) 0, time - startTime);

    // The sink holds each frame until the next slot begins, so a frame for a later slot sends the
    // first picture to ffmpeg. The write may then wait until ffmpeg has its first sound as well.
    if (sinceFirst >= duration / 2)
        pictureMoving = true;

    if (! finalizing.load() && ! sinkWriter->writeVideoFrame (videoStream, pixels, rowPitch, sinceFirst, duration))
    {
        ++lostVideoFrames;
        stopOnWriterFailure();
    }
    else
    {
        pictureEnd = juce::jmax (pictureEnd, sinceFirst + duration);
    }

    if (! firstFrameSeen.load())
    {
        firstFrameTime = startTime;
        firstFrameSeen = true;
    }
}

void WindowVideoRecorder::writeAlphaFrame (const juce::uint8* pixels, int rowPitch, juce::int64 time)
{
    if (encoder == nullptr)
        return;

    ++framesArrived;

    if (startTime < 0)
        startTime = time;

    if (! encoder->writeVideoFrame (pixels, rowPitch))
    {
        // A write that our own stop cancelled is no failure of the pipe.
        if (stopping.load())
            return;

        if (writeFailures.load() == 0)
            logLine ("Alpha video: frame write FAILED after " + juce::String (framesWritten.load()) + " frames (arrived "
                     + juce::String (framesArrived) + ") -- the pipe is broken.");

        ++writeFailures;
        stopOnWriterFailure();
        return;
    }

    ++framesWritten;
    lastWriteTime = now();

    if (! firstFrameSeen.load())
    {
        // ffmpeg stamps the frames as it reads them: its clip starts about when this write ended.
        firstFrameTime = lastWriteTime;
        firstFrameSeen = true;
    }

    noteAlphaFrameWritten();

    const auto rowBytes = (size_t) geometry.cropWidth * 4;
    lastFrame.resize (rowBytes * (size_t) geometry.cropHeight);

    for (int y = 0; y < geometry.cropHeight; ++y)
        std::memcpy (lastFrame.data() + (size_t) y * rowBytes, pixels + (size_t) y * (size_t) rowPitch, rowBytes);
}

void WindowVideoRecorder::noteAlphaFrameWritten()
{
    // ffmpeg stamps each frame with the time it read it and gives the last one a frame's length.
    pictureEnd = juce::jmax (pictureEnd, now() - firstFrameTime.load() + (juce::int64) 10'000'000 / framesPerSecond);
}
