#pragma once

#include "capture/AlphaEncoderConfig.h"

/** The fixed parts of a transparent-video encode: pipe and log names, pipe sizes and ffmpeg's
    arguments. */
namespace alphaencoder
{
/** What an audio pipe holds. */
constexpr int audioPipeBytes = 1 << 20;

/** What the video pipe holds: four frames, but at least 8 MiB and at most 64 MiB. */
int videoPipeBytes (int width, int height);

/** The audio inputs ffmpeg gets: the track count with audio on (none below 1), else none. */
int audioInputCount (const AlphaEncoderConfig& config);

/** The config as the encoder uses it: an output size below 1 takes the input's. */
AlphaEncoderConfig resolved (AlphaEncoderConfig config);

/** "tonefold_" + process id + "_" + counter + "_" + index. */
juce::String pipeName (int processId, int counter, int index);

/** "tonefold-ffmpeg-" + process id + "-" + counter + ".log". */
juce::String logName (int processId, int counter);

/** ffmpeg's arguments after its own path, for a resolved config: pipePaths[0] carries video,
    pipePaths[k] the audio of track k. */
juce::StringArray ffmpegArguments (const AlphaEncoderConfig& config, const juce::StringArray& pipePaths);

/** The log line of a started encode. */
juce::String startedLine (const AlphaEncoderConfig& config);
} // namespace alphaencoder
