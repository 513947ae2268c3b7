/*
 * Turns the settings of an encode into the names, sizes and argument list that ffmpeg is started
 * with, and keeps no state of its own. Input 0 is the raw video and inputs 1 to n are the audio
 * tracks, the same numbering as the pipe paths. audioInputCount gives the number of tracks for
 * inputs, maps and log line alike, so these agree. The order of the arguments matters, because
 * ffmpeg applies options to the next file named after them.
 */
#include "capture/AlphaEncoderCommand.h"

#include "platform/MovieFile.h"

namespace alphaencoder
{
int videoPipeBytes (int width, int height)
{
    constexpr juce::int64 mebibyte = 1 << 20;
    // The cast makes the product 64-bit before it can overflow. 1920 x 1080 gives 33,177,600
    // bytes, which is within the limits; 3840 x 2160 gives 132,710,400 and is cut to 64 MiB.
    const auto fourFrames = (juce::int64) juce::jmax (0, width) * juce::jmax (0, height) * 4 * 4;
    return (int) juce::jlimit (8 * mebibyte, 64 * mebibyte, fourFrames);
}

int audioInputCount (const AlphaEncoderConfig& config)
{
    return config.withAudio ? juce::jmax (0, config.trackCount) : 0;
}

AlphaEncoderConfig resolved (AlphaEncoderConfig config)
{
    // One bad side replaces both, so 1280 x 0 with a 1920 x 1080 input becomes 1920 x 1080 and not
    // a mixed shape.
    if (config.outputWidth < 1 || config.outputHeight < 1)
    {
        config.outputWidth = config.inputWidth;
        config.outputHeight = config.inputHeight;
    }

    return config;
}

juce::String pipeName (int processId, int counter, int index)
{
    return "tonefold_" + juce::String (processId) + "_" + juce::String (counter) + "_" + juce::String (index);
}

juce::String logName (int processId, int counter)
{
    return "tonefold-ffmpeg-" + juce::String (processId) + "-" + juce::String (counter) + ".log";
}

juce::StringArray ffmpegArguments (const AlphaEncoderConfig& config, const juce::StringArray& pipePaths)
{
    const auto fps = juce::String (config.framesPerSecond);
    const auto tracks = audioInputCount (config);

    juce::StringArray args { "-hide_banner", "-loglevel", "error", "-y" };

    // Raw frames carry no header, so format, size and rate must be stated before -i. Frames are
    // stamped with their arrival time, and the tiny probe keeps ffmpeg from holding back to
    // analyse the stream.
    args.addArray ({ "-probesize", "32", "-analyzeduration", "0", "-use_wallclock_as_timestamps", "1",
                     "-f", "rawvideo", "-pixel_format", "bgra",
                     "-video_size", juce::String (config.inputWidth) + "x" + juce::String (config.inputHeight),
                     "-framerate", fps, "-thread_queue_size", "512", "-i", pipePaths[0] });

    // Raw samples have no header either. The cast prints the rate as a whole number, "48000".
    for (int k = 1; k <= tracks; ++k)
        args.addArray ({ "-probesize", "32", "-analyzeduration", "0", "-f", "f32le",
                         "-ar", juce::String ((juce::int64) config.sampleRate),
                         "-ac", juce::String (config.channelsPerTrack),
                         "-thread_queue_size", "512", "-i", pipePaths[k] });

    juce::StringArray filters;

    if (config.unpremultiply)
        filters.add ("unpremultiply=inplace=1");

    if (config.outputWidth != config.inputWidth || config.outputHeight != config.inputHeight)
        filters.add ("scale=" + juce::String (config.outputWidth) + ":" + juce::String (config.outputHeight));

    // Filters run from left to right, so scaling gets pixels that are already unpremultiplied.
    // With neither filter, -vf is left out.
    if (! filters.isEmpty())
        args.addArray ({ "-vf", filters.joinIntoString (",") });

    // Frames arrive at uneven times; cfr repeats or drops some to hold the constant output rate.
    args.addArray ({ "-fps_mode", "cfr", "-r", fps });

    // Both pixel formats carry alpha. An id other than 3 falls to qtrle, so the caller must have
    // refused unknown ids.
    if (config.codecId == 3)
        args.addArray ({ "-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le" });
    else
        args.addArray ({ "-c:v", "qtrle", "-pix_fmt", "argb" });

    if (tracks >= 1)
    {
        // An explicit map turns off ffmpeg's own stream choice, which would take a single audio
        // stream, so the video must be mapped too. Two tracks give "-map 0:v -map 1:a -map 2:a".
        args.addArray ({ "-c:a", "aac", "-b:a", juce::String (config.audioBitrate), "-map", "0:v" });

        for (int k = 1; k <= tracks; ++k)
            args.addArray ({ "-map", juce::String (k) + ":a" });
    }

    // Written in pieces, so that a take whose ffmpeg dies or whose disk fills keeps what came before.
    args.addArray (moviefile::writtenInPieces());

    // A full path, so it starts with "/": ffmpeg reads no option or protocol into it.
    args.add (config.outputPath.getFullPathName());
    return args;
}

juce::String startedLine (const AlphaEncoderConfig& config)
{
    // The codec test repeats the one in ffmpegArguments; change both together.
    return "Alpha video: ffmpeg started (" + juce::String (config.codecId == 3 ? "prores_ks 4444" : "qtrle") + ", "
           + juce::String (config.outputWidth) + "x" + juce::String (config.outputHeight) + " @ "
           + juce::String (config.framesPerSecond) + ", " + juce::String (audioInputCount (config)) + " audio track(s))";
}
} // namespace alphaencoder
