/*
 * Checks the functions that turn an encoder configuration into pipe sizes, names, log lines and
 * the ffmpeg argument list, without starting a process. The config helper sends its values through
 * alphaencoder::resolved before a test sees them, and the pipes helper builds matching pipe paths.
 * Expected values are written out as literals, so a changed argument, order or text shows up as a
 * plain difference. One test covers ProcessAndPipes::summariseLog, which shortens a log to a
 * single line.
 */
#include "capture/AlphaEncoderCommand.h"
#include "platform/ProcessAndPipes.h"

#include <gtest/gtest.h>

namespace
{
AlphaEncoderConfig config (int codec, int inW, int inH, int outW, int outH, bool audio, int tracks)
{
    AlphaEncoderConfig c;
    c.inputWidth = inW;
    c.inputHeight = inH;
    c.outputWidth = outW;
    c.outputHeight = outH;
    c.framesPerSecond = 60;
    c.codecId = codec;
    c.unpremultiply = true;
    c.withAudio = audio;
    // The argument list below expects -ar 48000, so the fraction is cut off; rounding would give
    // 48001.
    c.sampleRate = 48000.7;
    c.channelsPerTrack = 2;
    c.trackCount = tracks;
    c.audioBitrate = 128000;
    c.outputPath = juce::File ("/videos/Tonefold_20250314_090507.mov");
    return alphaencoder::resolved (c);
}

// Index 0 is the picture and the tracks follow, so a caller needs one path more than it has
// tracks: pipes (3) goes with two tracks.
juce::StringArray pipes (int count)
{
    juce::StringArray paths;

    for (int i = 0; i < count; ++i)
        paths.add ("/tmp/tonefold-abc/" + alphaencoder::pipeName (5120, 1, i));

    return paths;
}
} // namespace

TEST (AlphaEncoderCommandTest, TheVideoPipeHoldsFourFramesBetweenEightAndSixtyFourMebibytes)
{
    struct Case { int w, h; int bytes; };
    // Four frames of four-byte pixels take width * height * 16 bytes: 1920 x 1080 gives
    // 33,177,600. For 16384 x 16384 the product is 2 to the power of 32, which cut to 32 bits is 0
    // and would land on the floor instead of the cap.
    const Case cases[] = {
        { 1920, 1080, 33'177'600 },
        { 640, 360, 8 << 20 },     // the floor
        { 1024, 511, 8 << 20 },    // just below the floor
        { 1024, 512, 8 << 20 },    // exactly the floor
        { 1024, 514, 1024 * 514 * 16 },
        { 2048, 2046, 2048 * 2046 * 16 },
        { 2048, 2048, 64 << 20 },  // exactly the cap
        { 3840, 2160, 64 << 20 },  // the cap
        { 16384, 16384, 64 << 20 } // no overflow on the way
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        EXPECT_EQ (alphaencoder::videoPipeBytes (c.w, c.h), c.bytes);
    }

    EXPECT_EQ (alphaencoder::audioPipeBytes, 1 << 20);
}

TEST (AlphaEncoderCommandTest, NamesCarryTheProcessAndTheCounter)
{
    // The parts are process id, encode counter and pipe index. A shell script in the ffmpeg tests
    // finds its pipes by the tonefold_ prefix, so a new prefix must change there as well.
    EXPECT_EQ (alphaencoder::pipeName (5120, 1, 0), "tonefold_5120_1_0");
    EXPECT_EQ (alphaencoder::pipeName (77, 12, 3), "tonefold_77_12_3");
    EXPECT_EQ (alphaencoder::logName (5120, 1), "tonefold-ffmpeg-5120-1.log");
}

TEST (AlphaEncoderCommandTest, AudioInputsFollowTheTrackCountOnlyWithAudio)
{
    EXPECT_EQ (alphaencoder::audioInputCount (config (2, 64, 64, 0, 0, true, 2)), 2);
    EXPECT_EQ (alphaencoder::audioInputCount (config (2, 64, 64, 0, 0, true, 0)), 0);
    EXPECT_EQ (alphaencoder::audioInputCount (config (2, 64, 64, 0, 0, true, -3)), 0);
    EXPECT_EQ (alphaencoder::audioInputCount (config (2, 64, 64, 0, 0, false, 4)), 0);
}

TEST (AlphaEncoderCommandTest, AnOutputSizeBelowOneTakesTheInputs)
{
    // One bad side discards both: -1 x 720 becomes 640 x 480, not 640 x 720, so the picture keeps
    // its shape.
    for (auto [w, h] : { std::pair { 0, 0 }, std::pair { -1, 720 }, std::pair { 1280, 0 } })
    {
        const auto c = config (2, 640, 480, w, h, false, 0);
        EXPECT_EQ (c.outputWidth, 640);
        EXPECT_EQ (c.outputHeight, 480);
    }

    const auto scaled = config (2, 640, 480, 320, 240, false, 0);
    EXPECT_EQ (scaled.outputWidth, 320);
    EXPECT_EQ (scaled.outputHeight, 240);
}

TEST (AlphaEncoderCommandTest, TwoTracksOfQuickTimeAnimationGiveTheWholeArgumentList)
{
    const auto args = alphaencoder::ffmpegArguments (config (2, 1280, 720, 0, 0, true, 2), pipes (3));

    // Order matters because ffmpeg applies options to the next input or output named, so the audio
    // options are repeated before each audio -i. The -map entries are needed for two tracks, as
    // ffmpeg by default takes one audio stream.
    const juce::StringArray expected {
        "-hide_banner", "-loglevel", "error", "-y",
        "-probesize", "32", "-analyzeduration", "0", "-use_wallclock_as_timestamps", "1", "-f", "rawvideo",
        "-pixel_format", "bgra", "-video_size", "1280x720", "-framerate", "60", "-thread_queue_size", "512",
        "-i", "/tmp/tonefold-abc/tonefold_5120_1_0",
        "-probesize", "32", "-analyzeduration", "0", "-f", "f32le", "-ar", "48000", "-ac", "2",
        "-thread_queue_size", "512", "-i", "/tmp/tonefold-abc/tonefold_5120_1_1",
        "-probesize", "32", "-analyzeduration", "0", "-f", "f32le", "-ar", "48000", "-ac", "2",
        "-thread_queue_size", "512", "-i", "/tmp/tonefold-abc/tonefold_5120_1_2",
        "-vf", "unpremultiply=inplace=1",
        "-fps_mode", "cfr", "-r", "60",
        "-c:v", "qtrle", "-pix_fmt", "argb",
        "-c:a", "aac", "-b:a", "128000", "-map", "0:v", "-map", "1:a", "-map", "2:a",
        "-movflags", "+empty_moov+default_base_moof", "-frag_duration", "1000000", "-flush_packets", "1",
        "/videos/Tonefold_20250314_090507.mov"
    };

    EXPECT_EQ (args, expected);
}

TEST (AlphaEncoderCommandTest, ProResWithScalingJoinsBothFilters)
{
    const auto args = alphaencoder::ffmpegArguments (config (3, 1920, 1200, 1728, 1080, false, 0), pipes (1));
    const auto vf = args.indexOf ("-vf");
    ASSERT_GE (vf, 0);
    // Both filters share one -vf, since ffmpeg lets a later -vf replace an earlier one.
    EXPECT_EQ (args[vf + 1], "unpremultiply=inplace=1,scale=1728:1080");

    const auto codec = args.indexOf ("-c:v");
    ASSERT_GE (codec, 0);
    EXPECT_EQ (juce::StringArray (args.begin() + codec, 6),
               juce::StringArray ({ "-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le" }));
}

TEST (AlphaEncoderCommandTest, FiltersAppearOnlyWhenThereIsOne)
{
    struct Case { bool unpremultiply; int outW, outH; const char* filters; };
    // A difference in one side is enough to scale: 640 x 240 keeps the input width and still gets
    // a filter. With no filter the option itself must go, as -vf would take the next argument as
    // its value.
    const Case cases[] = {
        { true, 0, 0, "unpremultiply=inplace=1" },
        { false, 320, 240, "scale=320:240" },
        { false, 640, 240, "scale=640:240" },
        { false, 0, 0, nullptr },
    };

    for (auto& c : cases)
    {
        auto cfg = config (2, 640, 480, c.outW, c.outH, false, 0);
        cfg.unpremultiply = c.unpremultiply;
        const auto args = alphaencoder::ffmpegArguments (cfg, pipes (1));
        const auto vf = args.indexOf ("-vf");

        if (c.filters == nullptr)
            EXPECT_EQ (vf, -1);
        else
            EXPECT_EQ (args[vf + 1], c.filters);
    }
}

TEST (AlphaEncoderCommandTest, ATakeWithoutAudioHasOnlyThePictureInputAndNoAudioArguments)
{
    for (auto withAudio : { false, true })
    {
        const auto args = alphaencoder::ffmpegArguments (config (2, 640, 480, 0, 0, withAudio, 0), pipes (1));
        EXPECT_EQ (args.indexOf ("-c:a"), -1);
        EXPECT_EQ (args.indexOf ("-b:a"), -1);
        EXPECT_EQ (args.indexOf ("-map"), -1);
        EXPECT_EQ (args.indexOf ("f32le"), -1);
        // The search begins one past the first -i, so -1 means there is one input.
        EXPECT_EQ (args.indexOf ("-i", false, args.indexOf ("-i") + 1), -1);
        EXPECT_EQ (args[args.size() - 1], "/videos/Tonefold_20250314_090507.mov");
    }
}

TEST (AlphaEncoderCommandTest, TheOutputIsOneArgumentWhateverItsCharacters)
{
    auto cfg = config (2, 64, 64, 0, 0, false, 0);
    // The file name begins with -y, yet the full path begins with a slash, so ffmpeg cannot read
    // it as an option.
    cfg.outputPath = juce::File ("/videos/-y \"quoted\" ; rm -rf ~ $(x).mov");
    const auto args = alphaencoder::ffmpegArguments (cfg, pipes (1));
    EXPECT_EQ (args[args.size() - 1], "/videos/-y \"quoted\" ; rm -rf ~ $(x).mov");
    EXPECT_TRUE (args[args.size() - 1].startsWithChar ('/'));
}

TEST (AlphaEncoderCommandTest, StartedLineNamesCodecSizeRateAndTracks)
{
    // The line shows the output size, not the input's 1920 x 1200, and counts the tracks in use:
    // three tracks without audio read as 0.
    EXPECT_EQ (alphaencoder::startedLine (config (3, 1920, 1200, 1728, 1080, true, 2)),
               "Alpha video: ffmpeg started (prores_ks 4444, 1728x1080 @ 60, 2 audio track(s))");
    EXPECT_EQ (alphaencoder::startedLine (config (2, 640, 480, 0, 0, false, 3)),
               "Alpha video: ffmpeg started (qtrle, 640x480 @ 60, 0 audio track(s))");
}

TEST (AlphaEncoderCommandTest, LogSummaryKeepsSixLinesOfAnyLineEnding)
{
    struct Case { const char* text; const char* summary; };
    // Outer blank lines are trimmed before the six are counted, while one between two lines stays
    // as an empty entry. A carriage return with a line feed is one break, not two.
    const Case cases[] = {
        { "", "" },
        { "  \n \r\n ", "" },
        { "one", "one" },
        { "\n\none\ntwo\n\n", "one | two" },
        { "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n", "a | b | c | d | e | f" },
        { "a\r\nb\r\nc", "a | b | c" },
        { "a\rb\rc", "a | b | c" },
        { "a\n\nb", "a |  | b" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (ProcessAndPipes::summariseLog (c.text), c.summary);
    }
}
