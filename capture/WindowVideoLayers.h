#pragma once

#include "capture/AlphaVideoEncoder.h"
#include "platform/MediaSinkWriter.h"
#include "platform/WindowFrameSource.h"

#include <functional>
#include <memory>

/** What the window video recorder films and writes with. Every take makes its own frame source
    and its own writer or encoder; tests hand in fakes. */
struct WindowVideoLayers
{
    /** The window's frames for one take; none when this system cannot make a source. */
    std::function<std::unique_ptr<WindowFrameSource>()> createFrameSource;

    /** The ffmpeg that writes the takes. */
    std::function<FfmpegInfo()> ffmpeg;

    /** The writer of one H.264 take on that ffmpeg; none when it cannot be made. */
    std::function<std::unique_ptr<MediaSinkWriter> (const FfmpegInfo&)> createSinkWriter;

    /** The encoder of one transparent take on that ffmpeg. */
    std::function<std::unique_ptr<AlphaVideoEncoder> (const FfmpegInfo&)> createAlphaEncoder;

    /** Makes a take written in pieces one ordinary file once it is complete; none leaves it in pieces. */
    std::function<bool (const FfmpegInfo&, const juce::File&)> finishMovie;

    /** This platform's: component snapshots of the window, and the process's ffmpeg. */
    static WindowVideoLayers platform();
};
