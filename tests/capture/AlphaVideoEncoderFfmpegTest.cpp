/*
 * Runs AlphaVideoEncoder with real processes and pipes. The first suite feeds the installed ffmpeg
 * a two-second clip in real time, pictures from the test's own thread and sound from a second one,
 * then probes and decodes the finished movie. The second suite puts a shell script in place of
 * ffmpeg, which makes a bad exit, an empty file or a hang repeatable and lets the arguments be
 * read back. In both, control goes from start through the writes to finish.
 */
#include "capture/AlphaVideoEncoder.h"
#include "support/LogCapture.h"
#include "support/MediaProbe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <thread>

using namespace tonefold::test;

namespace
{
constexpr int fps = 30;
constexpr double sampleRate = 48000.0;

// The straight colour of the half-transparent corner, and its alpha. ffmpeg's conversion to planar
// RGB ahead of the un-premultiply moves some alpha values by one (128 becomes 129, which turns
// 200 into 197); 127 goes through unchanged.
constexpr juce::uint8 cornerB = 200, cornerG = 100, cornerR = 50, cornerA = 127;

juce::uint8 premultiplied (int value)
{
    // Adding 127 before the division rounds to the nearest value: 200 becomes 25527 / 255 = 100,
    // 100 becomes 50 and 50 becomes 25.
    return (juce::uint8) ((value * cornerA + 127) / 255);
}

/** A moving opaque gradient with a half-transparent flat block in its right quarter, premultiplied
    BGRA as the window delivers it; rows pitch bytes apart. */
void paintFrame (std::vector<juce::uint8>& pixels, int width, int height, int pitch, int frameNumber)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            auto* p = pixels.data() + (size_t) y * (size_t) pitch + (size_t) x * 4;

            // At a width of 160 the block starts at column 120. The check below reads column 140,
            // its middle, so that smoothing at the edge by scaling or compression stays out of the
            // sample.
            if (x >= width * 3 / 4)
            {
                p[0] = premultiplied (cornerB);
                p[1] = premultiplied (cornerG);
                p[2] = premultiplied (cornerR);
                p[3] = cornerA;
            }
            else
            {
                p[0] = (juce::uint8) ((x * 3 + frameNumber * 4) & 0xff);
                p[1] = (juce::uint8) ((y * 2) & 0xff);
                p[2] = (juce::uint8) (255 - ((x + frameNumber) & 0xff));
                p[3] = 255;
            }
        }
}

struct ClipCase
{
    // 2 is QuickTime Animation and 3 is ProRes 4444.
    int codec;
    int tracks;
    int outputWidth, outputHeight; // 0: the input's
};

class AlphaVideoEncoderFfmpegTest : public ::testing::TestWithParam<ClipCase>
{
};
} // namespace

TEST_P (AlphaVideoEncoderFfmpegTest, ATwoSecondClipFedInRealTimeIsWrittenWithAlphaAndEveryTrack)
{
    const auto c = GetParam();
    TempFolder temp;
    LogCapture log;

    AlphaVideoEncoder::Environment environment;
    // Pipes and log go into the folder that also holds the clip, which is what the count of one
    // file at the end relies on. The encoder is declared after temp and so is destroyed first,
    // which keeps the captured reference valid.
    environment.makeProcess = [&temp] { return ProcessAndPipes::create (temp.get()); };
    AlphaVideoEncoder encoder (environment);

    AlphaEncoderConfig config;
    config.inputWidth = 160;
    config.inputHeight = 96;
    config.outputWidth = c.outputWidth;
    config.outputHeight = c.outputHeight;
    config.framesPerSecond = fps;
    config.codecId = c.codec;
    config.unpremultiply = true;
    config.withAudio = c.tracks > 0;
    config.sampleRate = sampleRate;
    config.channelsPerTrack = 2;
    config.trackCount = c.tracks;
    config.audioBitrate = 128000;
    config.outputPath = temp / "clip.mov";

    juce::String error;
    ASSERT_TRUE (encoder.start (config, error)) << error;

    using Clock = std::chrono::steady_clock;
    const auto clipLength = std::chrono::seconds (2);
    const auto pitch = config.inputWidth * 4 + 64; // a window buffer with a padded row pitch
    std::vector<juce::uint8> pixels ((size_t) pitch * (size_t) config.inputHeight);

    // ffmpeg stamps frames as it reads them, so the clip starts with the first frame it took; the
    // first write waits for ffmpeg to open its pipe.
    paintFrame (pixels, config.inputWidth, config.inputHeight, pitch, 0);
    ASSERT_TRUE (encoder.writeVideoFrame (pixels.data(), pitch));
    // Taken after the first write returns, so the time ffmpeg needs to open its pipe is not
    // counted as clip length.
    const auto begin = Clock::now();
    std::atomic<bool> audioFailed { false };

    // The audio thread of a recorder, from the first frame on: 10 ms blocks of a sine in real
    // time; a track whose pipe ffmpeg has not opened yet keeps its blocks until it has.
    std::thread audio ([&]
    {
        constexpr int blockFrames = 480;
        std::vector<std::deque<std::vector<float>>> pending ((size_t) c.tracks);
        juce::int64 framesDone = 0;

        while (Clock::now() - begin < clipLength)
        {
            for (int k = 0; k < c.tracks; ++k)
            {
                std::vector<float> block (2 * blockFrames);

                // Both channels carry the same sine, 440 Hz on track 0 and 880 Hz on track 1.
                // Counting from framesDone keeps the phase unbroken from block to block.
                for (int i = 0; i < blockFrames; ++i)
                    block[(size_t) (2 * i)] = block[(size_t) (2 * i + 1)]
                        = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (k + 1) * (double) (framesDone + i) / sampleRate);

                pending[(size_t) k].push_back (std::move (block));

                if (encoder.isAudioPipeConnected (k))
                {
                    // Oldest block first, so a track that connects late still gets its sound from
                    // the start and in order.
                    while (! pending[(size_t) k].empty())
                    {
                        if (! encoder.writeAudio (k, pending[(size_t) k].front().data(), blockFrames))
                            audioFailed = true;

                        pending[(size_t) k].pop_front();
                    }
                }
            }

            framesDone += blockFrames;
            // Wake-up times come from the total, not from the last sleep, so delays do not add up:
            // 480 frames are 10,000 microseconds, 960 are 20,000.
            std::this_thread::sleep_until (begin + std::chrono::microseconds (framesDone * 1'000'000 / (juce::int64) sampleRate));
        }
    });

    // Frames at the frame rate; like a window source, one that falls behind skips frames rather
    // than sending a burst.
    auto due = begin;

    for (int frameNumber = 1;; ++frameNumber)
    {
        // A step is 33,333 microseconds. A frame that is ready 50 ms after the last one's time
        // goes out at once, and the next is counted from there.
        due = std::max (due + std::chrono::microseconds (1'000'000 / fps), Clock::now());
        std::this_thread::sleep_until (due);

        if (Clock::now() - begin >= clipLength)
            break;

        paintFrame (pixels, config.inputWidth, config.inputHeight, pitch, frameNumber);
        EXPECT_TRUE (encoder.writeVideoFrame (pixels.data(), pitch));
    }

    // The audio thread must be done before cancelIo, because a write caught by it would fail and
    // set audioFailed.
    audio.join();
    EXPECT_FALSE (audioFailed.load());
    encoder.cancelIo();
    ASSERT_TRUE (encoder.finish());

    // Only the clip is left: no pipe, log or private folder.
    EXPECT_EQ (temp.get().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);

    const auto media = probeMedia (config.outputPath);
    ASSERT_TRUE (media.readable);
    ASSERT_EQ (media.count ("video"), 1);
    EXPECT_EQ (media.count ("audio"), c.tracks);

    const auto width = c.outputWidth > 0 ? c.outputWidth : config.inputWidth;
    const auto height = c.outputHeight > 0 ? c.outputHeight : config.inputHeight;
    const auto& video = *media.first ("video");
    EXPECT_EQ (video.codec, c.codec == 3 ? "prores" : "qtrle");
    // The encoder is given yuva444p10le, but the probe names the format of ffmpeg's decoder, which
    // reads ProRes 4444 as 12 bits.
    EXPECT_EQ (video.pixelFormat, c.codec == 3 ? "yuva444p12le" : "argb");
    EXPECT_EQ (video.width, width);
    EXPECT_EQ (video.height, height);
    EXPECT_NEAR (video.duration, 2.0, 0.15);
    // Constant frame rate output repeats a picture where the loop skipped one, so the count
    // follows the duration: 2.0 s means 60 frames, give or take two.
    EXPECT_NEAR (video.frames, video.duration * fps, 2.0);

    for (auto& stream : media.streams)
        if (stream.type == "audio")
        {
            EXPECT_EQ (stream.codec, "aac");
            EXPECT_EQ (stream.channels, 2);
            EXPECT_NEAR (stream.duration, 2.0, 0.15);
        }

    // The half-transparent corner comes out straight: its colour divided by its alpha.
    const auto decoded = decodeFrame (config.outputPath, video.frames / 2, width, height);
    ASSERT_FALSE (decoded.empty());
    const auto* p = decoded.data() + ((size_t) (height / 2) * (size_t) width + (size_t) (width * 7 / 8)) * 4;
    // 100, 50 and 25 divided by 127 / 255 give 200.8, 100.4 and 50.2; the tolerance also covers
    // the codec's own rounding.
    EXPECT_NEAR (p[0], cornerB, 2);
    EXPECT_NEAR (p[1], cornerG, 2);
    EXPECT_NEAR (p[2], cornerR, 2);
    EXPECT_NEAR (p[3], cornerA, 2);

    // An opaque pixel stays opaque.
    EXPECT_EQ (decoded[((size_t) (height / 2) * (size_t) width + 2) * 4 + 3], 255);
}

INSTANTIATE_TEST_SUITE_P (Clips, AlphaVideoEncoderFfmpegTest,
                          ::testing::Values (ClipCase { 2, 0, 0, 0 }, ClipCase { 2, 1, 0, 0 }, ClipCase { 2, 2, 0, 0 },
                                             ClipCase { 3, 0, 0, 0 }, ClipCase { 3, 1, 0, 0 }, ClipCase { 3, 2, 0, 0 },
                                             ClipCase { 3, 1, 80, 48 }),
                          [] (const ::testing::TestParamInfo<ClipCase>& testInfo)
                          {
                              const auto& c = testInfo.param;
                              // GoogleTest needs unique names, and the scaled case shares codec
                              // and track count with an unscaled one, so the suffix has to stay.
                              return std::string (c.codec == 3 ? "ProRes4444" : "QuickTimeAnimation") + "_"
                                     + std::to_string (c.tracks) + "Tracks" + (c.outputWidth > 0 ? "_Scaled" : "");
                          });

//==============================================================================
namespace
{
/** Encoders on a stand-in for ffmpeg: a shell script run like ffmpeg, in a private temporary root. */
struct ScriptRig
{
    TempFolder temp;
    // Holds just the encoder's pipes and log, while script and clip lie in temp, so that
    // rootIsEmpty sees nothing but leftovers.
    TempFolder root;
    LogCapture log;
    juce::File script = temp / "ffmpeg";

    explicit ScriptRig (const juce::String& body)
    {
        // The two false arguments keep the text UTF-8 without a byte order mark, as the system
        // wants #! in the first two bytes; the line ending is fixed because a carriage return
        // would become part of the interpreter's name.
        script.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
        script.setExecutePermission (true);
    }

    std::unique_ptr<AlphaVideoEncoder> make (int pipeWaitMs = 10000, int exitWaitMs = 30000)
    {
        AlphaVideoEncoder::Environment environment;
        FfmpegInfo info;
        info.path = script;
        info.hasQtrle = info.hasProres = true;
        environment.ffmpeg = info;
        environment.makeProcess = [this] { return ProcessAndPipes::create (root.get()); };
        environment.pipeWaitMs = pipeWaitMs;
        environment.exitWaitMs = exitWaitMs;
        return std::make_unique<AlphaVideoEncoder> (environment);
    }

    AlphaEncoderConfig config() const
    {
        AlphaEncoderConfig c;
        c.inputWidth = 16;
        c.inputHeight = 8;
        c.framesPerSecond = 30;
        c.codecId = 3;
        c.withAudio = true;
        c.trackCount = 1;
        c.outputPath = temp / "clip.mov";
        return c;
    }

    bool rootIsEmpty() const
    {
        return root.get().findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty();
    }
};

std::vector<juce::uint8> blankFrame()
{
    // 16 x 8 pixels of four bytes, the size given in config; a row is 64 bytes, the pitch the
    // tests pass.
    return std::vector<juce::uint8> (16 * 8 * 4, 0);
}
} // namespace

TEST (AlphaVideoEncoderScriptTest, AnFfmpegThatFailsShowsTheFirstSixLinesOfItsLog)
{
    // Messages go to stderr and ten are written, so that the cut to six shows. The script ends
    // without opening a pipe.
    ScriptRig rig ("for i in 1 2 3 4 5 6 7 8 9 10; do echo \"line $i\" >&2; done; exit 1");
    auto encoder = rig.make();
    juce::String error;
    // Starting the program counts as success even though it exits at once; the failure comes out
    // at the first write, which is waiting for the pipe to open.
    ASSERT_TRUE (encoder->start (rig.config(), error)) << error;

    const auto frame = blankFrame();
    EXPECT_FALSE (encoder->writeVideoFrame (frame.data(), 64));
    EXPECT_TRUE (rig.log.contains ("Alpha video: encoder pipe 0 -- ffmpeg exited (code 1)"));

    EXPECT_FALSE (encoder->finish());
    EXPECT_TRUE (rig.log.contains ("Alpha video: ffmpeg exited with code 1 -- line 1 | line 2 | line 3 | line 4 | line 5 | line 6"));
    EXPECT_TRUE (rig.rootIsEmpty());
}

TEST (AlphaVideoEncoderScriptTest, AnEmptyFileIsAFailureThoughFfmpegSaysOtherwise)
{
    // The empty loop leaves the last argument in the variable last. That is the output path, which
    // the script then creates with no content.
    ScriptRig rig ("for last; do :; done; : > \"$last\"; exit 0");
    auto encoder = rig.make();
    juce::String error;
    ASSERT_TRUE (encoder->start (rig.config(), error)) << error;

    EXPECT_FALSE (encoder->finish());
    EXPECT_TRUE (rig.log.contains ("Alpha video: ffmpeg reported success but the file is empty."));
    EXPECT_TRUE ((rig.temp / "clip.mov").existsAsFile());
    EXPECT_TRUE (rig.rootIsEmpty());
}

TEST (AlphaVideoEncoderScriptTest, AnFfmpegThatHangsIsEndedAndItsPipeWasNeverOpened)
{
    // Text on stdout reaches the log too, as the last message shows. exec turns the shell itself
    // into sleep, so ending the process leaves no child running.
    ScriptRig rig ("echo waiting; exec sleep 30");
    auto encoder = rig.make (100, 200);
    juce::String error;
    ASSERT_TRUE (encoder->start (rig.config(), error)) << error;

    const auto frame = blankFrame();
    EXPECT_FALSE (encoder->writeVideoFrame (frame.data(), 64));
    EXPECT_TRUE (rig.log.contains ("Alpha video: encoder pipe 0 was never opened by ffmpeg."));

    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (encoder->finish());
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3000u);
    EXPECT_TRUE (rig.log.contains ("Alpha video: ffmpeg did not exit within 30 s; terminating."));
    EXPECT_TRUE (rig.log.contains ("Alpha video: ffmpeg exited with code 1 -- waiting"));
    EXPECT_TRUE (rig.rootIsEmpty());
}

TEST (AlphaVideoEncoderScriptTest, ArgumentsReachFfmpegAsTheyStand)
{
    // Reads every pipe to its end, then writes its arguments, one per line, into the output.
    ScriptRig rig ("for a; do case \"$a\" in */tonefold_*) cat \"$a\" > /dev/null;; esac; done; "
                   "for last; do :; done; printf '[%s]\\n' \"$@\" > \"$last\"");
    auto encoder = rig.make();
    auto config = rig.config();
    // The script puts brackets around each argument, so a name split at its spaces would come back
    // as several entries.
    config.outputPath = rig.temp / "-y \"quoted\" $(x).mov";
    juce::String error;
    ASSERT_TRUE (encoder->start (config, error)) << error;

    const auto frame = blankFrame();
    EXPECT_TRUE (encoder->writeVideoFrame (frame.data(), 64));
    // cat stops at the end of its input, so the script can go on only once the encoder has closed
    // the pipe.
    EXPECT_TRUE (encoder->finish());

    auto lines = juce::StringArray::fromLines (config.outputPath.loadFileAsString().trimEnd());
    ASSERT_GT (lines.size(), 2);
    EXPECT_EQ (lines[0], "[-hide_banner]");
    EXPECT_EQ (lines[lines.size() - 1], "[" + config.outputPath.getFullPathName() + "]");
    EXPECT_TRUE (lines.contains ("[-use_wallclock_as_timestamps]"));
}
