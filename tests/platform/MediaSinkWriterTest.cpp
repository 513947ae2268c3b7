/*
 * Puts MediaSinkWriter through its calls in the order it demands: create(), the video stream and
 * its input, the audio tracks and their inputs, begin(), the writes, finalize(). Most of the work
 * is done against a scripted process whose FakeProcessScript both injects failures and keeps the
 * bytes sent down each pipe, so timing rules can be checked byte by byte. The last suite runs the
 * real ffmpeg and probes and decodes the file it made. Stream 0 is the video and audio tracks
 * count from 1, and the script's written array uses the same indexes.
 */
#include "platform/MediaSinkWriter.h"
#include "support/FakeProcessAndPipes.h"
#include "support/LogCapture.h"
#include "support/MediaProbe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace tonefold::test;

namespace
{
// Times and durations handed to the sink are in these ticks, so second / 30 is the length of one
// slot at 30 frames a second. The division is an integer one.
constexpr juce::int64 second = MediaSinkWriter::ticksPerSecond;

// The fields stand in the byte order of a BGRA pixel, so the initialisers below read blue first: {
// 40, 160, 200 } has red 200.
struct Colour
{
    juce::uint8 b, g, r;
};

// The pitch is the length of a row in bytes and must be at least width * 4, or the last row would
// be written past the end of the vector. Bytes beyond the picture stay 0: 8x4 with a pitch of 40
// gives 160 bytes, of which 128 are picture.
std::vector<juce::uint8> flatFrame (int width, int height, int pitch, Colour c)
{
    std::vector<juce::uint8> pixels ((size_t) pitch * (size_t) height, 0);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            auto* p = pixels.data() + (size_t) y * (size_t) pitch + (size_t) x * 4;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            // Opaque alpha differs from the zero padding, so a last byte of 255 shows that a row
            // of the picture ended where it should.
            p[3] = 255;
        }

    return pixels;
}

/** A sink on a scripted process. */
struct FakeSink
{
    // The order of these members matters. The sink's factory uses the script and the folder, so
    // both are built before the sink and destroyed after it.
    TempFolder temp;
    std::shared_ptr<FakeProcessScript> script = std::make_shared<FakeProcessScript>();
    // The lambda holds this, so a FakeSink must stay where it was built. It is used as a local
    // variable and never moved.
    std::unique_ptr<MediaSinkWriter> sink = MediaSinkWriter::createPlatformWriter (
        juce::File ("/usr/bin/ffmpeg"), [this] { return std::make_unique<FakeProcessAndPipes> (script, temp / "private"); });
    LogCapture log;

    // Gets the sink to the point just before begin(), which the test calls itself and can
    // therefore make fail. At 8x4 one frame is 8 * 4 * 4 = 128 bytes, the unit of the size checks
    // below. A refused step skips the ones after it and gives false.
    bool setUp (int tracks)
    {
        auto ok = sink->create (temp / "take.mp4") && sink->addVideoStream (8, 4, 30, 1'000'000) == 0
                  && sink->setVideoInput (0, 8, 4);

        for (int k = 1; k <= tracks; ++k)
            ok = ok && sink->addAudioStream (48000, 2, 128000) == k && sink->setAudioInput (k);

        return ok;
    }
};
} // namespace

//==============================================================================
TEST (MediaSinkWriterTest, FfmpegReadsRawVideoAndPcmAndWritesH264AndAac)
{
    // The first size is that of the file and the last that of the incoming frames. They are equal
    // here, so no scale filter is expected.
    MediaSinkWriter::VideoFormat video { 1280, 720, 30, 4'000'000, 1280, 720 };
    juce::Array<MediaSinkWriter::AudioFormat> audio;
    audio.add ({ 48000, 2, 128000 });
    // The second track has another rate and bitrate than the first, so swapped tracks would show
    // up in the list.
    audio.add ({ 44100, 2, 96000 });
    const juce::StringArray pipes { "/p/v", "/p/a1", "/p/a2" };

    // ffmpeg applies input options to the next -i, so each pipe needs its whole group in front of
    // it. The two numberings further down differ: -map counts inputs, where the video is 0 and the
    // tracks are 1 and 2, while -b:a: counts the audio streams of the output from 0.
    const juce::StringArray expected {
        "-hide_banner", "-loglevel", "error", "-y",
        "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pixel_format", "bgra", "-video_size", "1280x720",
        "-framerate", "30", "-thread_queue_size", "512", "-i", "/p/v",
        "-probesize", "32", "-analyzeduration", "0", "-f", "s16le", "-ar", "48000", "-ac", "2", "-thread_queue_size", "512", "-i", "/p/a1",
        "-probesize", "32", "-analyzeduration", "0", "-f", "s16le", "-ar", "44100", "-ac", "2", "-thread_queue_size", "512", "-i", "/p/a2",
        "-c:v", "libx264", "-preset", "veryfast", "-bf", "0", "-pix_fmt", "yuv420p", "-b:v", "4000000",
        "-c:a", "aac", "-b:a:0", "128000", "-b:a:1", "96000",
        "-map", "0:v", "-map", "1:a", "-map", "2:a",
        "-movflags", "+empty_moov+default_base_moof", "-frag_duration", "1000000", "-flush_packets", "1",
        "-f", "mp4", "/videos/Tonefold_20250314_090507.mp4"
    };

    EXPECT_EQ (MediaSinkWriter::ffmpegArguments (video, audio, pipes, juce::File ("/videos/Tonefold_20250314_090507.mp4")), expected);
}

TEST (MediaSinkWriterTest, ScalingBitrateAndContainerFollowTheStreams)
{
    // A bitrate of 0 leaves out -b:v, and 1920x1200 frames for a 1728x1080 file call for the scale
    // filter.
    MediaSinkWriter::VideoFormat scaled { 1728, 1080, 60, 0, 1920, 1200 };
    const auto args = MediaSinkWriter::ffmpegArguments (scaled, {}, { "/p/v" }, juce::File ("/videos/take.mov"));

    // If the option were absent, indexOf() would give -1 and the element read would be the first
    // argument, so the comparison fails instead of passing by chance.
    EXPECT_EQ (args[args.indexOf ("-vf") + 1], "scale=1728:1080");
    EXPECT_EQ (args.indexOf ("-b:v"), -1);
    EXPECT_EQ (args.indexOf ("-c:a"), -1);
    EXPECT_EQ (args.indexOf ("s16le"), -1);
    EXPECT_EQ (args[args.indexOf ("-map") + 1], "0:v");
    EXPECT_EQ (args[args.size() - 2], "mov");
    EXPECT_EQ (args[args.size() - 1], "/videos/take.mov");

    MediaSinkWriter::VideoFormat same { 640, 480, 30, 1, 640, 480 };
    // The path holds a space, something that looks like an option, and an upper-case extension. It
    // must remain one argument, and the container must still come out as mp4.
    const auto plain = MediaSinkWriter::ffmpegArguments (same, {}, { "/p/v" }, juce::File ("/videos/odd name -y.MP4"));
    EXPECT_EQ (plain.indexOf ("-vf"), -1);
    EXPECT_EQ (plain[plain.size() - 2], "mp4");
    EXPECT_EQ (plain[plain.size() - 1], "/videos/odd name -y.MP4");
}

// One sink goes through the whole sequence, with wrong calls mixed in between the right ones. Each
// ASSERT that follows a refusal also shows that the refused call left the sink usable.
TEST (MediaSinkWriterTest, StreamsAreSetUpInOrderBeforeBegin)
{
    FakeSink rig;
    auto& sink = *rig.sink;
    const auto pixels = flatFrame (8, 4, 32, { 1, 2, 3 });

    EXPECT_EQ (sink.addVideoStream (8, 4, 30, 0), -1);            // no file yet
    EXPECT_FALSE (sink.create (rig.temp / "missing/take.mp4"));   // no such folder
    EXPECT_FALSE (sink.create (rig.temp.get()));                  // a folder
    ASSERT_TRUE (sink.create (rig.temp / "take.mp4"));
    EXPECT_FALSE (sink.create (rig.temp / "again.mp4"));

    EXPECT_EQ (sink.addAudioStream (48000, 2, 0), -1);            // video first
    // The encoder is given yuv420p, which stores colour at half the width and half the height, so
    // both sides have to be even.
    EXPECT_EQ (sink.addVideoStream (7, 4, 30, 0), -1);            // odd sides
    EXPECT_EQ (sink.addVideoStream (8, 0, 30, 0), -1);
    EXPECT_EQ (sink.addVideoStream (8, 4, 0, 0), -1);
    ASSERT_EQ (sink.addVideoStream (8, 4, 30, 0), 0);
    EXPECT_EQ (sink.addVideoStream (8, 4, 30, 0), -1);            // one video stream

    // A begin() refused for incomplete set-up can be tried again, as happens twice here before it
    // succeeds. Once a step of the start itself has failed, the sink is finished, as the next test
    // shows.
    EXPECT_FALSE (sink.begin());                                  // the video input is not set
    EXPECT_FALSE (sink.setVideoInput (1, 8, 4));
    ASSERT_TRUE (sink.setVideoInput (0, 8, 4));

    EXPECT_EQ (sink.addAudioStream (0, 2, 0), -1);
    EXPECT_EQ (sink.addAudioStream (48000, 0, 0), -1);
    ASSERT_EQ (sink.addAudioStream (48000, 2, 128000), 1);
    ASSERT_EQ (sink.addAudioStream (48000, 2, 128000), 2);
    ASSERT_TRUE (sink.setAudioInput (1));
    EXPECT_FALSE (sink.setAudioInput (3));
    EXPECT_FALSE (sink.writeVideoFrame (0, pixels.data(), 32, 0, second / 30)); // not begun
    EXPECT_FALSE (sink.begin());                                                  // track 2 unset
    // Neither refused begin() got as far as the process: the script has recorded no call at all.
    EXPECT_TRUE (rig.script->calls.isEmpty());

    ASSERT_TRUE (sink.setAudioInput (2));
    ASSERT_TRUE (sink.begin());
    // One pipe for each stream: the video and two tracks.
    EXPECT_EQ (rig.script->pipeNames.size(), 3);
    // The buffers are 8 MiB for the video and 1 MiB for each track, in stream order.
    EXPECT_EQ (rig.script->pipeBuffers, std::vector<int> ({ 8 << 20, 1 << 20, 1 << 20 }));
    EXPECT_EQ (rig.script->arguments[rig.script->arguments.size() - 1], (rig.temp / "take.mp4").getFullPathName());
    EXPECT_EQ (sink.addAudioStream (48000, 2, 0), -1); // too late
    EXPECT_TRUE (rig.log.contains ("Video: ffmpeg started (libx264, 8x4 @ 30, 2 audio track(s))"));
}

TEST (MediaSinkWriterTest, EveryFailingStepOfBeginLeavesNothingBehind)
{
    // setUp scripts the error number, and line is the log text expected for it, with the same
    // number in brackets.
    struct Case { const char* name; std::function<void (FakeProcessScript&)> setUp; const char* line; };
    const Case cases[] = {
        { "folder", [] (FakeProcessScript& s) { s.folderError = 28; }, "Video: could not make a private folder for the pipes (28)." },
        { "pipe", [] (FakeProcessScript& s) { s.pipeErrorAt = 1; s.pipeError = 24; }, "Video: could not create a pipe (24)." },
        { "spawn", [] (FakeProcessScript& s) { s.spawnError = 2; }, "Video: could not start ffmpeg (2)." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeSink rig;
        c.setUp (*rig.script);
        // Set-up succeeds in spite of the scripted error, because the folder, the pipes and the
        // process are first asked for in begin().
        ASSERT_TRUE (rig.setUp (1));
        EXPECT_FALSE (rig.sink->begin());
        EXPECT_TRUE (rig.log.contains (c.line));
        // Expected in all three cases, including the one where the folder itself could not be
        // made.
        EXPECT_TRUE (rig.script->removed);
        // A failed start is final: neither another begin() nor finalize() succeeds afterwards.
        EXPECT_FALSE (rig.sink->begin());
        EXPECT_FALSE (rig.sink->finalize());
    }
}

// Each slot of the 30 fps grid gets exactly one frame. Here slots 0 to 2 carry a, because nothing
// newer came for 1 and 2, and slot 3 carries c, which took the place of b.
TEST (MediaSinkWriterTest, FramesAreWrittenOnTheGridAndTheLastOnFinalize)
{
    FakeSink rig;
    ASSERT_TRUE (rig.setUp (0));
    ASSERT_TRUE (rig.sink->begin());

    const auto frame = second / 30;
    const auto a = flatFrame (8, 4, 32, { 10, 10, 10 });
    const auto b = flatFrame (8, 4, 40, { 20, 20, 20 }); // a padded pitch
    const auto c = flatFrame (8, 4, 32, { 30, 30, 30 });

    ASSERT_TRUE (rig.sink->writeVideoFrame (0, a.data(), 32, 0, frame));
    EXPECT_EQ (rig.script->written[0].getSize(), 0u); // held until its slot is over
    // This frame belongs to slot 3, so the wait for slots 0 to 2 is over and a goes out three
    // times.
    ASSERT_TRUE (rig.sink->writeVideoFrame (0, b.data(), 40, 3 * frame, frame));
    // 1000 ticks later is still slot 3, so c replaces b, which has not been sent yet.
    ASSERT_TRUE (rig.sink->writeVideoFrame (0, c.data(), 32, 3 * frame + 1000, frame));
    // Slot 1 has already gone down the pipe and cannot be changed. The late frame is dropped, yet
    // the call gives true, since lateness is no failure.
    ASSERT_TRUE (rig.sink->writeVideoFrame (0, a.data(), 32, frame, frame)); // too late: dropped
    // A row of 8 pixels needs 32 bytes, so a pitch of 16 is refused. The next call is refused
    // because stream 1 is not the video.
    EXPECT_FALSE (rig.sink->writeVideoFrame (0, a.data(), 16, 4 * frame, frame));
    EXPECT_FALSE (rig.sink->writeVideoFrame (1, a.data(), 32, 4 * frame, frame));
    EXPECT_EQ (rig.script->written[0].getSize(), 3u * 128u);

    (rig.temp / "take.mp4").replaceWithText ("moov");
    // The scripted process makes no file of its own, and finalize() fails on an empty one, so the
    // text is put there before this call.
    EXPECT_TRUE (rig.sink->finalize());

    const auto& sent = rig.script->written[0];
    // finalize() sent the frame still held for slot 3, which brings three frames to four.
    ASSERT_EQ (sent.getSize(), 4u * 128u);
    auto* bytes = static_cast<const juce::uint8*> (sent.getData());
    EXPECT_EQ (bytes[0], 10);
    EXPECT_EQ (bytes[2 * 128], 10);
    EXPECT_EQ (bytes[3 * 128], 30);
    // Byte 511 is the alpha of the last pixel of the last frame.
    EXPECT_EQ (bytes[3 * 128 + 127], 255);

    // After finalize() the sink takes no more frames and cannot be finalized a second time.
    EXPECT_FALSE (rig.sink->writeVideoFrame (0, a.data(), 32, 5 * frame, frame));
    EXPECT_FALSE (rig.sink->finalize());
}

TEST (MediaSinkWriterTest, AnExtendedPictureRepeatsTheLastFrameOnFinalize)
{
    FakeSink rig;
    ASSERT_TRUE (rig.setUp (0));
    ASSERT_TRUE (rig.sink->begin());

    const auto frame = second / 30;
    const auto a = flatFrame (8, 4, 32, { 10, 10, 10 });
    const auto b = flatFrame (8, 4, 32, { 20, 20, 20 });
    ASSERT_TRUE (rig.sink->writeVideoFrame (0, a.data(), 32, 0, frame));
    ASSERT_TRUE (rig.sink->writeVideoFrame (0, b.data(), 32, frame, frame));
    // The time is where the picture ends, not the start of a further slot. With b held in slot 1,
    // an end at 4 * frame makes b fill slots 1, 2 and 3, four frames in all.
    rig.sink->extendVideoTo (4 * frame);

    (rig.temp / "take.mp4").replaceWithText ("moov");
    EXPECT_TRUE (rig.sink->finalize());

    const auto& sent = rig.script->written[0];
    ASSERT_EQ (sent.getSize(), 4u * 128u);
    auto* bytes = static_cast<const juce::uint8*> (sent.getData());
    EXPECT_EQ (bytes[0], 10);
    EXPECT_EQ (bytes[1 * 128], 20);
    EXPECT_EQ (bytes[3 * 128], 20);
}

// A track is one unbroken run of samples, so the time of a block decides how much silence goes
// before it or how much is cut from its start. Each track keeps its own position.
TEST (MediaSinkWriterTest, AudioGapsBecomeSilenceAndOverlapsAreCut)
{
    FakeSink rig;
    ASSERT_TRUE (rig.setUp (2));
    ASSERT_TRUE (rig.sink->begin());

    // Stereo samples numbered 1 to 960, left and right in turn. A value thus tells its place: the
    // left sample of frame n is 2 * n + 1.
    std::vector<juce::int16> block (2 * 480);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (juce::int16) (i + 1);

    // Turns a count of sample frames into ticks. It multiplies in 64 bits before dividing, so no
    // precision is lost early.
    const auto at = [] (int frames) { return (juce::int64) frames * second / 48000; };
    ASSERT_TRUE (rig.sink->writeAudioBlock (1, block.data(), 480, at (0), at (480)));
    ASSERT_TRUE (rig.sink->writeAudioBlock (1, block.data(), 480, at (960), at (480)));
    // The track already reaches frame 1440, so the first 40 frames of this block overlap and 440
    // remain.
    ASSERT_TRUE (rig.sink->writeAudioBlock (1, block.data(), 480, at (1400), at (480)));
    ASSERT_TRUE (rig.sink->writeAudioBlock (2, block.data(), 100, at (0), at (100)));
    // Track 3 was never added, and stream 0 is the video, which takes no audio.
    EXPECT_FALSE (rig.sink->writeAudioBlock (3, block.data(), 100, at (0), at (100)));
    EXPECT_FALSE (rig.sink->writeAudioBlock (0, block.data(), 100, at (0), at (100)));

    const auto& track1 = rig.script->written[1];
    // 480 frames, 480 of silence, 480 more and the 440 left of the last block make 1880, at 4
    // bytes each.
    ASSERT_EQ (track1.getSize(), (size_t) 1880 * 4);
    auto* samples = static_cast<const juce::int16*> (track1.getData());
    EXPECT_EQ (samples[0], 1);
    EXPECT_EQ (samples[2 * 480], 0);          // silence from 480 to 960
    EXPECT_EQ (samples[2 * 959 + 1], 0);
    EXPECT_EQ (samples[2 * 960], 1);
    EXPECT_EQ (samples[2 * 1440], 2 * 40 + 1); // the block at 1400 lost its first 40 frames
    EXPECT_EQ (rig.script->written[2].getSize(), 400u);

    // Pipe 2 belongs to track 2. Once a write to it has failed, the track stays refused even when
    // the pipe works again, while track 1 carries on from its end at frame 1880.
    rig.script->failWritesOnPipe = 2;
    EXPECT_FALSE (rig.sink->writeAudioBlock (2, block.data(), 100, at (100), at (100)));
    rig.script->failWritesOnPipe = -1;
    EXPECT_FALSE (rig.sink->writeAudioBlock (2, block.data(), 100, at (200), at (100)));
    EXPECT_TRUE (rig.sink->writeAudioBlock (1, block.data(), 100, at (1880), at (100)));
}

TEST (MediaSinkWriterTest, FinalizeReportsWhatFfmpegLeft)
{
    // writeFile says whether the test puts an output file there before finalize(), and a null line
    // means that the log is not checked.
    struct Case
    {
        const char* name;
        std::function<void (FakeProcessScript&)> setUp;
        bool writeFile;
        bool ok;
        const char* line;
    };

    // In the "failed" case the process leaves seven lines, a to g, and the message carries the
    // first six, joined with bars. The "hangs" case has a file, and finalize() must still give
    // false.
    const Case cases[] = {
        { "saved", [] (FakeProcessScript&) {}, true, true, nullptr },
        { "failed", [] (FakeProcessScript& s) { s.exitCode = 1; s.logText = "a\nb\nc\nd\ne\nf\ng\n"; }, true, false,
          "Video: ffmpeg exited with code 1 -- a | b | c | d | e | f" },
        { "empty", [] (FakeProcessScript&) {}, false, false, "Video: ffmpeg reported success but the file is empty." },
        { "hangs", [] (FakeProcessScript& s) { s.childExits = false; }, true, false, "Video: ffmpeg did not exit within 30 s; terminating." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeSink rig;
        c.setUp (*rig.script);
        ASSERT_TRUE (rig.setUp (1));
        ASSERT_TRUE (rig.sink->begin());

        const auto pixels = flatFrame (8, 4, 32, { 1, 2, 3 });
        ASSERT_TRUE (rig.sink->writeVideoFrame (0, pixels.data(), 32, 0, second / 30));

        if (c.writeFile)
            (rig.temp / "take.mp4").replaceWithText ("moov");

        EXPECT_EQ (rig.sink->finalize(), c.ok);

        if (c.line != nullptr)
        {
            EXPECT_TRUE (rig.log.contains (c.line));
        }

        // The private folder goes whatever the outcome was.
        EXPECT_TRUE (rig.script->removed);
        // finalize() leaves the output file alone, so what a failed run managed to write is still
        // there for the user.
        EXPECT_EQ ((rig.temp / "take.mp4").existsAsFile(), c.writeFile);
    }
}

//==============================================================================
namespace
{
// The input size is that of the frames sent and the output size that of the file. The extension
// includes its dot.
struct RealCase
{
    int tracks;
    int inputWidth, inputHeight;
    int outputWidth, outputHeight;
    const char* extension;
};

class MediaSinkWriterFfmpegTest : public ::testing::TestWithParam<RealCase>
{
};
} // namespace

// Sends video from this thread and audio from another into a real ffmpeg, then checks the codecs,
// the lengths and the colours of single frames. The frames sent leave a gap and a burst, and the
// file must still hold 21 frames, one for each of slots 0 to 20.
TEST_P (MediaSinkWriterFfmpegTest, TheFileHoldsTheFramesTheTimesNameAndEveryTrack)
{
    const auto c = GetParam();
    TempFolder temp;
    const auto output = temp / (juce::String ("take") + c.extension);
    constexpr int fps = 30;
    const auto frame = second / fps;

    auto sink = MediaSinkWriter::createPlatformWriter (juce::File ("/usr/bin/ffmpeg"));
    ASSERT_TRUE (sink->create (output));
    ASSERT_EQ (sink->addVideoStream (c.outputWidth, c.outputHeight, fps, 2'000'000), 0);
    ASSERT_TRUE (sink->setVideoInput (0, c.inputWidth, c.inputHeight));

    for (int k = 1; k <= c.tracks; ++k)
    {
        ASSERT_EQ (sink->addAudioStream (48000, 2, 128000), k);
        ASSERT_TRUE (sink->setAudioInput (k));
    }

    ASSERT_TRUE (sink->begin());

    // Audio comes from its own thread, as from a recorder's: 0.7 s of a sine per track.
    std::thread audio ([&]
    {
        constexpr int blockFrames = 1024;
        std::vector<juce::int16> block (2 * blockFrames);

        // 33 blocks of 1024 frames reach just past 33600, about 0.7 s, the same length as the
        // video.
        for (int start = 0; start < 33600; start += blockFrames)
            for (int k = 1; k <= c.tracks; ++k)
            {
                // The phase comes from start + i, so the sine runs on smoothly from block to
                // block. Track k sounds at k * 440 Hz, the same in both channels.
                for (int i = 0; i < blockFrames; ++i)
                    block[(size_t) (2 * i)] = block[(size_t) (2 * i + 1)]
                        = (juce::int16) (8000.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * k * (start + i) / 48000.0));

                EXPECT_TRUE (sink->writeAudioBlock (k, block.data(), blockFrames, (juce::int64) start * second / 48000,
                                                    (juce::int64) blockFrames * second / 48000));
            }
    });

    const Colour first { 40, 160, 200 }, burstA { 200, 40, 40 }, burstB { 30, 200, 90 }, later { 190, 120, 60 };
    // The 16 extra bytes in a row make the sink deal with padding in front of a real encoder.
    const auto pitch = c.inputWidth * 4 + 16;
    // Uses EXPECT on purpose to keep going: an early return from the test before audio.join()
    // would destroy a running std::thread, which ends the whole program. The same goes for
    // anything added before the join.
    const auto send = [&] (Colour colour, juce::int64 time)
    {
        const auto pixels = flatFrame (c.inputWidth, c.inputHeight, pitch, colour);
        EXPECT_TRUE (sink->writeVideoFrame (0, pixels.data(), pitch, time, frame));
    };

    for (int slot = 0; slot < 3; ++slot)
        send (first, slot * frame);

    send (burstA, 3 * frame - 2000); // a burst in slot 3: the last one stays
    send (burstA, 3 * frame + 1000);
    send (burstB, 3 * frame + 3000);
    send (later, 10 * frame);        // slots 4 to 9 repeat slot 3

    for (int slot = 11; slot <= 20; ++slot)
        send (later, slot * frame);

    // The audio thread has to be done before finalize(), which closes the sink to further writes.
    audio.join();
    ASSERT_TRUE (sink->finalize());

    const auto media = probeMedia (output);
    ASSERT_TRUE (media.readable);
    ASSERT_EQ (media.count ("video"), 1);
    ASSERT_EQ (media.count ("audio"), c.tracks);

    const auto& video = *media.first ("video");
    EXPECT_EQ (video.codec, "h264");
    EXPECT_EQ (video.width, c.outputWidth);
    EXPECT_EQ (video.height, c.outputHeight);
    // Slots 0 to 20 make 21 frames, and 21 / 30 is the 0.7 s expected next.
    EXPECT_EQ (video.frames, 21);
    EXPECT_NEAR (video.duration, 0.7, 0.15);

    for (auto& stream : media.streams)
        if (stream.type == "audio")
        {
            EXPECT_EQ (stream.codec, "aac");
            EXPECT_EQ (stream.channels, 2);
            EXPECT_EQ (stream.sampleRate, 48000);
            EXPECT_NEAR (stream.duration, 0.7, 0.15);
        }

    // Looks at the middle pixel of one decoded frame. The margin of 6 allows for the lossy
    // encoding and the conversion to YUV and back.
    const auto expectColour = [&] (int index, Colour colour)
    {
        // The ASSERT below leaves just this lambda, so the remaining frames are still checked.
        SCOPED_TRACE ("frame " + juce::String (index));
        const auto pixels = decodeFrame (output, index, c.outputWidth, c.outputHeight);
        ASSERT_FALSE (pixels.empty());
        // Decoded rows have no padding: at 160x120 the middle pixel starts at (60 * 160 + 80) * 4
        // = 38720.
        const auto* p = pixels.data() + ((size_t) (c.outputHeight / 2) * (size_t) c.outputWidth + (size_t) c.outputWidth / 2) * 4;
        EXPECT_NEAR (p[0], colour.b, 6);
        EXPECT_NEAR (p[1], colour.g, 6);
        EXPECT_NEAR (p[2], colour.r, 6);
    };

    expectColour (1, first);
    expectColour (3, burstB);
    // Frame 7 lies in the gap between the burst and slot 10, so it must show the last picture of
    // the burst.
    expectColour (7, burstB);
    expectColour (10, later);
    EXPECT_FALSE (temp.get().findChildFiles (juce::File::findFiles, false, "*.log").size() > 0);
}

INSTANTIATE_TEST_SUITE_P (Tracks, MediaSinkWriterFfmpegTest,
                          ::testing::Values (RealCase { 0, 160, 120, 160, 120, ".mp4" },
                                             RealCase { 1, 160, 120, 160, 120, ".mov" },
                                             RealCase { 2, 320, 240, 160, 120, ".mp4" }),
                          [] (const ::testing::TestParamInfo<RealCase>& testInfo)
                          {
                              const auto& c = testInfo.param;
                              // GoogleTest allows letters, digits and underscores in these names,
                              // so extension + 1 skips the dot. The results are 0Tracks_mp4,
                              // 1Tracks_mov and 2Tracks_mp4_Scaled.
                              return std::to_string (c.tracks) + "Tracks_" + std::string (c.extension + 1)
                                     + (c.inputWidth != c.outputWidth ? "_Scaled" : "");
                          });
