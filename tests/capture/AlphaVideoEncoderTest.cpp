/*
 * Drives AlphaVideoEncoder on a fake process whose behaviour is set in advance through a shared
 * FakeProcessScript. A test sets error codes, wait results or log text on the script, runs start,
 * the writes, cancelIo and finish on the encoder, and then reads back the calls, the bytes per
 * pipe and the captured log. No ffmpeg runs this way, so failures that are hard to bring about can
 * be checked step by step, including the order of clean-up. The last test differs: it asks for the
 * ffmpeg installed on the machine.
 */
#include "capture/AlphaEncoderCommand.h"
#include "capture/AlphaVideoEncoder.h"
#include "support/FakeProcessAndPipes.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tonefold::test;
using Wait = ProcessAndPipes::WaitResult;

namespace
{
FfmpegInfo fullFfmpeg()
{
    FfmpegInfo info;
    // The encoder is available when this path is set and one of its two alpha encoders is present,
    // so tests switch it off through either.
    info.path = juce::File ("/opt/ffmpeg/bin/ffmpeg");
    info.hasQtrle = info.hasProres = info.hasLibx264 = info.hasAac = true;
    return info;
}

/** An encoder on a scripted process, with its log lines captured. */
struct EncoderRig
{
    TempFolder temp;
    // Shared with the fake, so the record can still be read after the encoder and its process
    // object are gone.
    std::shared_ptr<FakeProcessScript> script = std::make_shared<FakeProcessScript>();
    // make copies this into the environment. A test that changes it has to call make again, since
    // the encoder built by the constructor keeps the earlier values.
    FfmpegInfo ffmpeg = fullFfmpeg();
    LogCapture log;
    // Declared after temp and script, and so destroyed before them: its destructor may still have
    // to finish an encode that uses both.
    std::unique_ptr<AlphaVideoEncoder> encoder;

    EncoderRig() { encoder = make(); }

    std::unique_ptr<AlphaVideoEncoder> make()
    {
        AlphaVideoEncoder::Environment environment;
        environment.ffmpeg = ffmpeg;
        environment.makeProcess = [this] { return std::make_unique<FakeProcessAndPipes> (script, temp / "private"); };
        return std::make_unique<AlphaVideoEncoder> (environment);
    }

    AlphaEncoderConfig config (int tracks = 2) const
    {
        AlphaEncoderConfig c;
        c.inputWidth = 8;
        c.inputHeight = 4;
        c.framesPerSecond = 30;
        c.codecId = 2;
        c.withAudio = tracks > 0;
        c.trackCount = tracks;
        c.sampleRate = 48000.0;
        c.outputPath = temp / "take.mov";
        return c;
    }

    bool start (int tracks = 2)
    {
        juce::String error;
        const auto ok = encoder->start (config (tracks), error);
        lastError = error;
        return ok;
    }

    juce::String lastError;
};

std::vector<juce::uint8> frame (int width, int height, int pitch, juce::uint8 fill)
{
    // 0xee marks the padding, and row y holds fill + y. A padding byte that slips through or a row
    // out of place then differs from the expected value: with fill 20 the rows are 20 to 23, the
    // padding 238.
    std::vector<juce::uint8> pixels ((size_t) pitch * (size_t) height, 0xee);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            pixels[(size_t) (y * pitch + x)] = (juce::uint8) (fill + y);

    return pixels;
}
} // namespace

//==============================================================================
TEST (AlphaVideoEncoderTest, CodecsFollowTheEncodersOfTheFfmpegFound)
{
    auto info = fullFfmpeg();
    auto codecs = alphaVideoCodecs (info);
    ASSERT_EQ (codecs.size(), 2);
    EXPECT_EQ (codecs[0].id, 2);
    EXPECT_EQ (codecs[0].label, "QuickTime Animation (lossless)");
    EXPECT_EQ (codecs[0].description, "Lossless, so files are large. Reads with alpha in every NLE.");
    EXPECT_EQ (codecs[1].id, 3);
    EXPECT_EQ (codecs[1].label, "Apple ProRes 4444");
    EXPECT_EQ (codecs[1].description, "CPU-only on Linux -- realtime 1080p60 may drop frames.");

    // The flags are taken away one after another: with one encoder left the feature still counts
    // as available, but the id of the other is refused.
    info.hasQtrle = false;
    codecs = alphaVideoCodecs (info);
    ASSERT_EQ (codecs.size(), 1);
    EXPECT_EQ (codecs[0].id, 3);
    EXPECT_TRUE (AlphaVideoEncoder::isAvailable (info));
    EXPECT_FALSE (AlphaVideoEncoder::canEncode (2, info));
    EXPECT_TRUE (AlphaVideoEncoder::canEncode (3, info));

    info.hasProres = false;
    EXPECT_TRUE (alphaVideoCodecs (info).isEmpty());
    EXPECT_FALSE (AlphaVideoEncoder::isAvailable (info));

    // Encoders without a found program count for nothing.
    info = fullFfmpeg();
    info.path = juce::File();
    EXPECT_TRUE (alphaVideoCodecs (info).isEmpty());
    EXPECT_FALSE (AlphaVideoEncoder::isAvailable (info));

    // 1 and 4 are the neighbours of the two valid ids; the other encoders in the info do not make
    // them valid.
    for (auto id : { -1, 0, 1, 4 })
        EXPECT_FALSE (AlphaVideoEncoder::canEncode (id, fullFfmpeg()));
}

TEST (AlphaVideoEncoderTest, StartRefusesInTheOrderOfItsChecks)
{
    EncoderRig rig;
    ASSERT_TRUE (rig.start());
    EXPECT_FALSE (rig.start());
    EXPECT_EQ (rig.lastError, "An encode is already running.");

    struct Case
    {
        const char* name;
        std::function<void (EncoderRig&, AlphaEncoderConfig&)> setUp;
        const char* error;
    };

    // Four cases also break something that a later check looks at, so the text shows which check
    // came first. A missing ffmpeg wins over a width of 0, a missing codec over the same width,
    // and the width over a missing path: the order is ffmpeg, codec, size, output.
    const Case cases[] = {
        { "no ffmpeg",
          [] (EncoderRig& r, AlphaEncoderConfig& c) { r.ffmpeg.path = juce::File(); r.ffmpeg.problem = "ffmpeg was not found at /x (ffmpegPath in the preferences)."; c.inputWidth = 0; },
          "ffmpeg was not found at /x (ffmpegPath in the preferences)." },
        { "no alpha encoder",
          [] (EncoderRig& r, AlphaEncoderConfig& c) { r.ffmpeg.hasQtrle = r.ffmpeg.hasProres = false; r.ffmpeg.problem = "this ffmpeg has neither the qtrle nor the prores_ks encoder."; c.codecId = 7; },
          "this ffmpeg has neither the qtrle nor the prores_ks encoder." },
        { "codec missing", [] (EncoderRig& r, AlphaEncoderConfig& c) { r.ffmpeg.hasProres = false; c.codecId = 3; c.inputWidth = 0; },
          "This ffmpeg cannot encode the selected alpha codec." },
        { "unknown codec", [] (EncoderRig&, AlphaEncoderConfig& c) { c.codecId = 1; }, "This ffmpeg cannot encode the selected alpha codec." },
        { "no width", [] (EncoderRig&, AlphaEncoderConfig& c) { c.inputWidth = 0; c.outputPath = juce::File(); }, "Invalid frame size." },
        { "negative height", [] (EncoderRig&, AlphaEncoderConfig& c) { c.inputHeight = -2; }, "Invalid frame size." },
        { "no output", [] (EncoderRig&, AlphaEncoderConfig& c) { c.outputPath = juce::File(); }, "Invalid output path." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EncoderRig r;
        auto config = r.config();
        c.setUp (r, config);
        // After setUp, because the encoder takes its copy of the ffmpeg info when it is made.
        r.encoder = r.make();
        juce::String error;
        EXPECT_FALSE (r.encoder->start (config, error));
        EXPECT_EQ (error, c.error);
        EXPECT_TRUE (r.script->calls.isEmpty());
        EXPECT_FALSE (r.encoder->finish());
    }
}

TEST (AlphaVideoEncoderTest, AStartMakesItsFolderLogAndPipesThenRunsFfmpegWithTheirPaths)
{
    EncoderRig rig;
    ASSERT_TRUE (rig.start (2));

    const auto pid = ProcessAndPipes::currentProcessId();
    // "tonefold_<pid>_<counter>_0": other encodes of this process came before.
    const auto counter = rig.script->pipeNames[0].upToLastOccurrenceOf ("_", false, false)
                             .fromLastOccurrenceOf ("_", false, false).getIntValue();
    // The name is cut from the right: tonefold_5120_7_0 becomes tonefold_5120_7, then 7. Text that
    // is not a number would read as 0 and stop the test.
    ASSERT_GE (counter, 1);

    // The folder comes first, as log and pipes lie in it, and ffmpeg comes last, as it opens the
    // pipes by the paths it is given. The loop adds three pipes, one picture and two tracks.
    juce::StringArray expectedCalls { "makePrivateFolder" };
    expectedCalls.add ("createLog " + alphaencoder::logName (pid, counter));

    for (int i = 0; i < 3; ++i)
        expectedCalls.add ("createPipe " + alphaencoder::pipeName (pid, counter, i));

    expectedCalls.add ("spawn");
    EXPECT_EQ (rig.script->calls, expectedCalls);
    // Four frames of 8 x 4 pixels are 512 bytes, far below the floor, so the video pipe gets 8
    // MiB.
    EXPECT_EQ (rig.script->pipeBuffers, std::vector<int> ({ 8 << 20, 1 << 20, 1 << 20 }));
    EXPECT_EQ (rig.script->executable, juce::File ("/opt/ffmpeg/bin/ffmpeg"));

    juce::StringArray pipePaths;
    for (auto& name : rig.script->pipeNames)
        pipePaths.add ((rig.temp / "private").getChildFile (name).getFullPathName());

    EXPECT_EQ (rig.script->arguments, alphaencoder::ffmpegArguments (alphaencoder::resolved (rig.config (2)), pipePaths));
    EXPECT_TRUE (rig.log.contains ("Alpha video: ffmpeg started (qtrle, 8x4 @ 30, 2 audio track(s))"));

    // The next encode of the process counts on.
    EncoderRig other;
    ASSERT_TRUE (other.start (0));
    // Without audio there is a single pipe. The counter belongs to the process, not to the
    // encoder, which keeps names apart when several run.
    EXPECT_EQ (other.script->pipeNames, juce::StringArray ({ alphaencoder::pipeName (pid, counter + 1, 0) }));
}

TEST (AlphaVideoEncoderTest, EveryFailingStepGivesItsTextAndLeavesNothingBehind)
{
    struct Case
    {
        const char* name;
        std::function<void (FakeProcessScript&)> setUp;
        const char* error;
        // True when the failing step comes after ffmpeg was spawned; then finish still has to wait
        // for it.
        bool processLeftRunning;
    };

    // The last pipe has index 2, so two pipes already exist when it fails and have to go again.
    // The number in brackets is the error code as the script gave it.
    const Case cases[] = {
        { "folder", [] (FakeProcessScript& s) { s.folderError = 28; }, "Could not create the encoder pipe (28).", false },
        { "first pipe", [] (FakeProcessScript& s) { s.pipeErrorAt = 0; s.pipeError = 13; }, "Could not create the encoder pipe (13).", false },
        { "last pipe", [] (FakeProcessScript& s) { s.pipeErrorAt = 2; s.pipeError = 24; }, "Could not create the encoder pipe (24).", false },
        { "spawn", [] (FakeProcessScript& s) { s.spawnError = 2; }, "Could not start ffmpeg (2).", false },
        { "listen", [] (FakeProcessScript& s) { s.connectErrorAt = 1; s.connectError = 5; }, "Could not listen on the encoder pipe (5).", true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EncoderRig rig;
        c.setUp (*rig.script);
        EXPECT_FALSE (rig.start (2));
        EXPECT_EQ (rig.lastError, c.error);
        // In the listen case ffmpeg is already running and the line is still missing, so it is
        // written after listening has worked.
        EXPECT_FALSE (rig.log.contains ("Alpha video: ffmpeg started (qtrle, 8x4 @ 30, 2 audio track(s))"));

        const int frameBytes = 8 * 4 * 4;
        std::vector<juce::uint8> pixels ((size_t) frameBytes);
        EXPECT_FALSE (rig.encoder->writeVideoFrame (pixels.data(), 32));

        if (c.processLeftRunning)
        {
            // ffmpeg was started: its inputs are closed at once, and finish collects it.
            EXPECT_TRUE (rig.script->calls.contains ("closePipes"));
            EXPECT_FALSE (rig.script->removed);
            rig.encoder->finish();
            EXPECT_TRUE (rig.script->calls.contains ("waitExit 30000"));
        }
        else
        {
            EXPECT_TRUE (rig.script->removed);
            EXPECT_FALSE (rig.encoder->finish());
        }

        EXPECT_FALSE ((rig.temp / "private").getChildFile (rig.script->logName).exists());
    }
}

TEST (AlphaVideoEncoderTest, WithoutALogFfmpegStillRuns)
{
    EncoderRig rig;
    // A log that cannot be made does not end the start, unlike a folder or a pipe.
    rig.script->logError = 30;
    ASSERT_TRUE (rig.start (0));
    EXPECT_TRUE (rig.script->calls.contains ("spawn"));

    rig.script->exitCode = 1;
    EXPECT_FALSE (rig.encoder->finish());
    EXPECT_TRUE (rig.log.contains ("Alpha video: ffmpeg exited with code 1"));
}

TEST (AlphaVideoEncoderTest, FramesGoOutPackedWhateverTheirRowPitch)
{
    EncoderRig rig;
    ASSERT_TRUE (rig.start (0));

    const auto tight = frame (8, 4, 32, 10);
    const auto padded = frame (8, 4, 48, 20);
    EXPECT_TRUE (rig.encoder->writeVideoFrame (tight.data(), 32));
    EXPECT_TRUE (rig.encoder->writeVideoFrame (padded.data(), 48));
    EXPECT_FALSE (rig.encoder->writeVideoFrame (padded.data(), 16)); // rows would overlap
    EXPECT_FALSE (rig.encoder->writeVideoFrame (nullptr, 32));

    const auto& sent = rig.script->written[0];
    // Each frame is 8 x 4 x 4 = 128 bytes. With its padding the second would take 4 x 48 = 192,
    // and the two refused calls must not add a byte.
    ASSERT_EQ (sent.getSize(), 2u * 128u);

    auto* bytes = static_cast<const juce::uint8*> (sent.getData());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x)
        {
            ASSERT_EQ (bytes[y * 32 + x], 10 + y);
            ASSERT_EQ (bytes[128 + y * 32 + x], 20 + y);
        }

    // Still usable after a refused frame.
    EXPECT_TRUE (rig.encoder->writeVideoFrame (tight.data(), 32));
}

TEST (AlphaVideoEncoderTest, APipeFfmpegNeverOpensBreaksItsStreamOnce)
{
    struct Case { const char* name; Wait wait; bool exitedEarly; const char* line; };
    // Three outcomes lead to two texts: a lost pipe reads like one that was not opened, and the
    // exit code appears when ffmpeg is gone.
    const Case cases[] = {
        { "never opened", Wait::timedOut, false, "Alpha video: encoder pipe 0 was never opened by ffmpeg." },
        { "ffmpeg gone", Wait::childExited, true, "Alpha video: encoder pipe 0 -- ffmpeg exited (code 1)" },
        { "pipe gone", Wait::failed, false, "Alpha video: encoder pipe 0 was never opened by ffmpeg." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EncoderRig rig;
        rig.script->childOpensPipes = false;
        rig.script->waitResult = c.wait;
        rig.script->childExitedEarly = c.exitedEarly;
        rig.script->exitCode = 1;
        ASSERT_TRUE (rig.start (0));

        const auto pixels = frame (8, 4, 32, 1);
        EXPECT_FALSE (rig.encoder->writeVideoFrame (pixels.data(), 32));
        EXPECT_EQ (rig.log.count (c.line), 1);

        // Every later frame is refused at once, without another wait.
        const auto waits = rig.script->waitConnectCalls;
        // From here a wait would succeed, so the refusal shows that the stream stays broken by
        // itself.
        rig.script->childOpensPipes = true;
        EXPECT_FALSE (rig.encoder->writeVideoFrame (pixels.data(), 32));
        EXPECT_EQ (rig.script->waitConnectCalls, waits);
        EXPECT_EQ (rig.log.count (c.line), 1);
    }
}

TEST (AlphaVideoEncoderTest, AFailedWriteBreaksTheVideoButNotTheAudio)
{
    EncoderRig rig;
    ASSERT_TRUE (rig.start (2));
    rig.script->failWritesOnPipe = 0;

    const auto pixels = frame (8, 4, 32, 1);
    EXPECT_FALSE (rig.encoder->writeVideoFrame (pixels.data(), 32));
    // The pipe works again, yet the next frame is refused: part of a frame may have been sent, and
    // more data would be read at the wrong offset.
    rig.script->failWritesOnPipe = -1;
    EXPECT_FALSE (rig.encoder->writeVideoFrame (pixels.data(), 32));

    const float samples[8] = { 0.5f, -0.5f, 0.25f, -0.25f, 1, -1, 0, 0 };
    EXPECT_TRUE (rig.encoder->writeAudio (0, samples, 4));
    EXPECT_TRUE (rig.encoder->writeAudio (1, samples, 2));
    // Track 0 writes to pipe 1, as pipe 0 is the picture. The length counts frames, not samples: 4
    // frames of 2 channels of 4 bytes are 32.
    EXPECT_EQ (rig.script->written[1].getSize(), 4u * 2u * 4u);
    EXPECT_EQ (rig.script->written[2].getSize(), 2u * 2u * 4u);
    EXPECT_EQ (std::memcmp (rig.script->written[1].getData(), samples, sizeof (samples)), 0);
}

TEST (AlphaVideoEncoderTest, AFailedAudioWriteStopsEveryTrack)
{
    EncoderRig rig;
    ASSERT_TRUE (rig.start (2));
    const float samples[4] = {};

    // Blocks that name no pipe or hold nothing are refused without breaking anything.
    EXPECT_FALSE (rig.encoder->writeAudio (2, samples, 2));
    EXPECT_FALSE (rig.encoder->writeAudio (-1, samples, 2));
    EXPECT_FALSE (rig.encoder->writeAudio (0, samples, 0));
    EXPECT_FALSE (rig.encoder->writeAudio (0, nullptr, 2));
    EXPECT_TRUE (rig.encoder->writeAudio (0, samples, 2));

    // Pipe 2 is track 1. After its failure track 0 is refused too, though its own pipe works, as
    // the tracks share one broken state while the picture has its own.
    rig.script->failWritesOnPipe = 2;
    EXPECT_FALSE (rig.encoder->writeAudio (1, samples, 2));
    rig.script->failWritesOnPipe = -1;
    EXPECT_FALSE (rig.encoder->writeAudio (0, samples, 2));
    EXPECT_FALSE (rig.encoder->writeAudio (1, samples, 2));

    const auto pixels = frame (8, 4, 32, 1);
    EXPECT_TRUE (rig.encoder->writeVideoFrame (pixels.data(), 32));
}

TEST (AlphaVideoEncoderTest, AudioPipesReportTheirConnectionWithoutWaiting)
{
    EncoderRig rig;
    rig.script->childOpensPipes = false;
    EXPECT_FALSE (rig.encoder->isAudioPipeConnected (0)); // not running
    ASSERT_TRUE (rig.start (2));

    EXPECT_FALSE (rig.encoder->isAudioPipeConnected (0));
    rig.script->childOpensPipes = true;
    EXPECT_TRUE (rig.encoder->isAudioPipeConnected (0));
    EXPECT_TRUE (rig.encoder->isAudioPipeConnected (1));
    EXPECT_FALSE (rig.encoder->isAudioPipeConnected (2));
    EXPECT_FALSE (rig.encoder->isAudioPipeConnected (-1));
    // Asking must not wait: an audio thread can ask before each block and keep the block until the
    // pipe is open.
    EXPECT_EQ (rig.script->waitConnectCalls, 0);

    rig.encoder->cancelIo();
    EXPECT_FALSE (rig.encoder->isAudioPipeConnected (0));
}

TEST (AlphaVideoEncoderTest, CancelledWritesFailWithoutLogging)
{
    EncoderRig rig;
    // With unopened pipes a write would otherwise wait and log that the pipe was never opened.
    // After a cancel the failure is expected, so it leaves no line.
    rig.script->childOpensPipes = false;
    ASSERT_TRUE (rig.start (1));
    rig.encoder->cancelIo();
    EXPECT_TRUE (rig.script->cancelled);

    const auto pixels = frame (8, 4, 32, 1);
    const float samples[4] = {};
    EXPECT_FALSE (rig.encoder->writeVideoFrame (pixels.data(), 32));
    EXPECT_FALSE (rig.encoder->writeAudio (0, samples, 2));

    for (auto& line : rig.log.lines())
        EXPECT_FALSE (line.contains ("encoder pipe")) << line;
}

//==============================================================================
TEST (AlphaVideoEncoderTest, FinishReportsTheExitCodeWithTheFirstSixLogLines)
{
    EncoderRig rig;
    rig.script->exitCode = 1;

    for (int i = 1; i <= 10; ++i)
        rig.script->logText << "line " << i << "\n";

    ASSERT_TRUE (rig.start (0));
    const auto logFile = (rig.temp / "private").getChildFile (rig.script->logName);
    EXPECT_TRUE (logFile.existsAsFile());
    (rig.temp / "take.mov").replaceWithText ("partial");

    EXPECT_FALSE (rig.encoder->finish());
    EXPECT_TRUE (rig.log.contains ("Alpha video: ffmpeg exited with code 1 -- line 1 | line 2 | line 3 | line 4 | line 5 | line 6"));
    EXPECT_FALSE (logFile.exists());
    EXPECT_TRUE (rig.script->removed);
    EXPECT_TRUE ((rig.temp / "take.mov").existsAsFile()); // the output is never deleted

    // ffmpeg ends when its inputs end, so closing the pipes has to come before the wait; the other
    // way round the wait would run to its limit. If neither call were there the sides would be 0
    // and -1, so the test cannot pass by accident.
    EXPECT_EQ (rig.script->calls.indexOf ("closePipes") + 1, rig.script->calls.indexOf ("waitExit 30000"));
    EXPECT_FALSE (rig.script->calls.contains ("kill"));

    // Nothing left to finish.
    EXPECT_FALSE (rig.encoder->finish());
}

TEST (AlphaVideoEncoderTest, AnEmptyOutputIsAFailureEvenWithExitCodeZero)
{
    for (auto output : { "missing", "empty", "written" })
    {
        SCOPED_TRACE (output);
        EncoderRig rig;
        ASSERT_TRUE (rig.start (0));

        if (juce::String (output) == "empty")
            (rig.temp / "take.mov").create();
        else if (juce::String (output) == "written")
            (rig.temp / "take.mov").replaceWithText ("moov");

        const auto ok = rig.encoder->finish();
        // Exit code 0 alone is not enough: a missing file fails like an empty one, and the line
        // about it appears exactly when finish fails.
        EXPECT_EQ (ok, juce::String (output) == "written");
        EXPECT_EQ (rig.log.contains ("Alpha video: ffmpeg reported success but the file is empty."), ! ok);
        EXPECT_FALSE (rig.log.lines().joinIntoString ("\n").contains ("exited with code"));
    }
}

TEST (AlphaVideoEncoderTest, AnFfmpegThatHangsIsEndedAfterTheWait)
{
    EncoderRig rig;
    rig.script->childExits = false;
    rig.script->logText = "stuck\n";
    ASSERT_TRUE (rig.start (1));
    (rig.temp / "take.mov").replaceWithText ("partial");

    EXPECT_FALSE (rig.encoder->finish());
    EXPECT_TRUE (rig.log.contains ("Alpha video: ffmpeg did not exit within 30 s; terminating."));
    EXPECT_TRUE (rig.log.contains ("Alpha video: ffmpeg exited with code 1 -- stuck"));

    const auto& calls = rig.script->calls;
    const auto kill = calls.indexOf ("kill");
    ASSERT_GT (kill, 0);
    EXPECT_EQ (calls[kill - 1], "waitExit 30000");
    // The second wait gives the killed process time to end, and its limit of 5 seconds lets finish
    // return if it does not.
    EXPECT_EQ (calls[kill + 1], "waitExit 5000");
}

TEST (AlphaVideoEncoderTest, AnFfmpegThatSurvivesTheKillReadsAsCodeOne)
{
    EncoderRig rig;
    rig.script->childExits = false;
    // Both waits run out, so there is no exit code to read, and finish reports 1 in its place.
    rig.script->childEndsWhenKilled = false;
    ASSERT_TRUE (rig.start (0));
    EXPECT_FALSE (rig.encoder->finish());
    EXPECT_TRUE (rig.log.contains ("Alpha video: ffmpeg exited with code 1"));
}

TEST (AlphaVideoEncoderTest, DestroyingARunningEncoderCancelsAndFinishes)
{
    EncoderRig rig;
    ASSERT_TRUE (rig.start (1));
    (rig.temp / "take.mov").replaceWithText ("moov");
    // The destructor has to do what a caller left out: cancel so that no write stays blocked, then
    // close the pipes, collect ffmpeg and remove the folder. The output is kept.
    rig.encoder.reset();

    EXPECT_TRUE (rig.script->cancelled);
    EXPECT_TRUE (rig.script->calls.contains ("closePipes"));
    EXPECT_TRUE (rig.script->removed);
    EXPECT_TRUE ((rig.temp / "take.mov").existsAsFile());
}

TEST (AlphaVideoEncoderTest, AFinishedEncoderStartsAgain)
{
    EncoderRig rig;
    ASSERT_TRUE (rig.start (0));
    (rig.temp / "take.mov").replaceWithText ("moov");
    EXPECT_TRUE (rig.encoder->finish());

    rig.script->cancelled = false;
    EXPECT_TRUE (rig.start (0));
    const auto pixels = frame (8, 4, 32, 1);
    // A write that works shows that the video stream starts fresh for the second encode.
    EXPECT_TRUE (rig.encoder->writeVideoFrame (pixels.data(), 32));
}

TEST (AlphaVideoEncoderTest, TheProcessFfmpegIsFoundOnceAndStaysTheSame)
{
    const auto first = AlphaVideoEncoder::findFfmpeg();
    const auto second = AlphaVideoEncoder::findFfmpeg();
    EXPECT_EQ (first.path, second.path);
    EXPECT_EQ (first.problem, second.problem);

    // The setup script installs Debian's ffmpeg.
    EXPECT_TRUE (AlphaVideoEncoder::isAvailable());
    // Without an info argument these calls use the ffmpeg found on the machine, so the test needs
    // one there with both encoders.
    EXPECT_TRUE (AlphaVideoEncoder::canEncode (2));
    EXPECT_TRUE (AlphaVideoEncoder::canEncode (3));
    EXPECT_TRUE (AlphaVideoEncoder::ffmpegProblem().isEmpty());
    EXPECT_EQ (alphaVideoCodecs().size(), 2);
}
