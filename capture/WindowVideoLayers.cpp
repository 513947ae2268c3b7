/*
 * Binds each hook to this platform's implementation through lambdas without state, so what one
 * take creates is not shared with the next.
 */
#include "capture/WindowVideoLayers.h"

#include "platform/MovieFile.h"

WindowVideoLayers WindowVideoLayers::platform()
{
    WindowVideoLayers layers;
    layers.createFrameSource = [] { return WindowFrameSource::create(); };
    layers.ffmpeg = [] { return AlphaVideoEncoder::findFfmpeg(); };
    layers.createSinkWriter = [] (const FfmpegInfo& info) { return MediaSinkWriter::createPlatformWriter (info.path); };
    layers.createAlphaEncoder = [] (const FfmpegInfo& info)
    {
        // The encoder gets the ffmpeg handed in by the caller; findFfmpeg is not asked a second
        // time.
        AlphaVideoEncoder::Environment environment;
        environment.ffmpeg = info;
        return std::make_unique<AlphaVideoEncoder> (environment);
    };
    layers.finishMovie = [] (const FfmpegInfo& info, const juce::File& movie) { return moviefile::makeOrdinary (info.path, movie); };
    return layers;
}
