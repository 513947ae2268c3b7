/*
 * Feeds one take to an external ffmpeg process and judges the result. start checks the request,
 * makes the private folder, log and pipes, spawns ffmpeg and sets running last; the write methods
 * then wait for ffmpeg to open their pipe and push bytes into it; finish closes the pipes,
 * collects the exit code and removes the folder. Atomic flags link the threads: running admits
 * writes, videoBroken and audioBroken refuse them after a failure, and cancelled stops them from
 * outside. The ffmpeg search is shared by the whole process and runs once.
 */
#include "capture/AlphaVideoEncoder.h"

#include "capture/AlphaEncoderCommand.h"
#include "capture/FfmpegSearch.h"
#include "log/Log.h"

#include <cstring>
#include <mutex>

namespace
{
// Numbers the encodes of this process, so that pipe and log names never repeat; the first is 1.
std::atomic<int> startCounter { 0 };

// The path is set and read from different threads, so both sides hold the lock.
struct PathPreference
{
    std::mutex lock;
    juce::String path;
};

PathPreference& pathPreference()
{
    static PathPreference preference;
    return preference;
}

juce::String errorText (const juce::String& what, int code)
{
    // Gives, for example, "Could not start ffmpeg (2)."
    return what + " (" + juce::String (code) + ").";
}
} // namespace

AlphaVideoEncoder::AlphaVideoEncoder() : AlphaVideoEncoder (Environment {})
{
}

AlphaVideoEncoder::AlphaVideoEncoder (Environment e) : environment (std::move (e))
{
    // Filling in an empty factory here lets start call it without a check.
    if (environment.makeProcess == nullptr)
        environment.makeProcess = [] { return ProcessAndPipes::create(); };
}

AlphaVideoEncoder::~AlphaVideoEncoder()
{
    // Pending waits and writes are ended first, so that finish does not close pipes under a writer
    // still blocked on them.
    cancelIo();
    finish();
}

//==============================================================================
FfmpegInfo AlphaVideoEncoder::findFfmpeg()
{
    // The static is initialised once, and other threads calling meanwhile wait for it. A failed
    // search is kept as well, so an ffmpeg installed later is not noticed by this process.
    static const FfmpegInfo info = []
    {
        juce::String configured;

        {
            // The lock covers only the copy, so setting the preference never waits for the search.
            auto& preference = pathPreference();
            const std::lock_guard<std::mutex> sl (preference.lock);
            configured = preference.path;
        }

        auto found = ffmpegsearch::locate (ffmpegsearch::placesOfThisProcess (configured),
                                           [] (const juce::File& executable, const juce::StringArray& args, juce::String& output)
                                           { return ffmpegsearch::runForOutput (executable, args, output); });

        juce::StringArray encoders;

        for (auto [has, name] : { std::pair { found.hasQtrle, "qtrle" }, std::pair { found.hasProres, "prores_ks" },
                                  std::pair { found.hasLibx264, "libx264" }, std::pair { found.hasAac, "aac" } })
            if (has)
                encoders.add (name);

        if (found.path != juce::File())
            logLine ("Video: using ffmpeg at " + found.path.getFullPathName() + " (encoders: "
                     + (encoders.isEmpty() ? juce::String ("none of those needed") : encoders.joinIntoString (", ")) + ")");

        if (found.problem.isNotEmpty())
            logLine ("Video: " + found.problem);

        return found;
    }();

    return info;
}

void AlphaVideoEncoder::setFfmpegPathPreference (const juce::String& path)
{
    auto& preference = pathPreference();
    const std::lock_guard<std::mutex> sl (preference.lock);
    preference.path = path;
}

bool AlphaVideoEncoder::isAvailable (const FfmpegInfo& info)
{
    return info.path != juce::File() && (info.hasQtrle || info.hasProres);
}

bool AlphaVideoEncoder::canEncode (int codecId, const FfmpegInfo& info)
{
    return (codecId == 2 && info.hasQtrle) || (codecId == 3 && info.hasProres);
}

juce::String AlphaVideoEncoder::ffmpegProblem (const FfmpegInfo& info)
{
    return info.problem;
}

//==============================================================================
bool AlphaVideoEncoder::start (const AlphaEncoderConfig& requested, juce::String& error)
{
    // The checks down to the output path change no member, so a refused request leaves a running
    // encode as it was.
    if (running.load())
    {
        error = "An encode is already running.";
        return false;
    }

    // Without an ffmpeg in the environment, the first call can block here for the search.
    const auto ffmpeg = environment.ffmpeg.has_value() ? *environment.ffmpeg : findFfmpeg();

    if (! isAvailable (ffmpeg))
    {
        error = ffmpegProblem (ffmpeg);
        return false;
    }

    if (! canEncode (requested.codecId, ffmpeg))
    {
        error = "This ffmpeg cannot encode the selected alpha codec.";
        return false;
    }

    if (requested.inputWidth <= 0 || requested.inputHeight <= 0)
    {
        error = "Invalid frame size.";
        return false;
    }

    // ffmpeg gets the output as one argument: a full path starting with "/" can be neither an
    // option nor a protocol.
    if (! requested.outputPath.getFullPathName().startsWithChar ('/'))
    {
        error = "Invalid output path.";
        return false;
    }

    // What an earlier failed start left running is collected first.
    if (hasProcessOrPipes)
        finish();

    // resolved comes first because the arguments and the log line need a real output size. The
    // flags are cleared because one left set by an earlier take would refuse writes of this one.
    config = alphaencoder::resolved (requested);
    videoBroken = false;
    audioBroken = false;
    cancelled = false;
    const auto tracks = alphaencoder::audioInputCount (config);
    const auto counter = ++startCounter;
    const auto processId = ProcessAndPipes::currentProcessId();

    process = environment.makeProcess();
    spawned = false;
    int code = 0;

    if (! process->makePrivateFolder (code))
    {
        error = errorText ("Could not create the encoder pipe", code);
        discardProcess();
        return false;
    }

    // From here on a later start or the destructor cleans up through finish, until finish or
    // discardProcess clears the flag.
    hasProcessOrPipes = true;

    // Without a log ffmpeg still runs; only its messages are lost.
    logPath = process->createLog (alphaencoder::logName (processId, counter), code) ? process->getLogFile() : juce::File();

    juce::StringArray pipePaths;

    // Pipe 0 is video and pipe k is track k - 1, so two tracks make three pipes. The paths must be
    // added in this order, as ffmpegArguments picks them by index.
    for (int i = 0; i <= tracks; ++i)
    {
        const auto bytes = i == 0 ? alphaencoder::videoPipeBytes (config.inputWidth, config.inputHeight)
                                  : alphaencoder::audioPipeBytes;

        if (! process->createPipe (alphaencoder::pipeName (processId, counter, i), bytes, code))
        {
            error = errorText ("Could not create the encoder pipe", code);
            discardProcess();
            return false;
        }

        pipePaths.add (process->getPipeFile (i).getFullPathName());
    }

    // The pipes must exist by now, since ffmpeg opens them by path as soon as it runs.
    if (! process->spawn (ffmpeg.path, alphaencoder::ffmpegArguments (config, pipePaths), code))
    {
        error = errorText ("Could not start ffmpeg", code);
        discardProcess();
        return false;
    }

    spawned = true;

    for (int i = 0; i <= tracks; ++i)
    {
        // A pipe that is not connected yet is no error: ffmpeg opens its inputs in its own time,
        // and waitForPipe does the waiting.
        if (process->tryConnect (i, code) == ProcessAndPipes::ConnectResult::failed)
        {
            // ffmpeg keeps running and fails on its own; finish collects it.
            error = errorText ("Could not listen on the encoder pipe", code);
            process->closePipes();
            return false;
        }
    }

    packBuffer.clear();
    // Set last: a thread that reads true here also sees the config and process written before it.
    running = true;
    logLine (alphaencoder::startedLine (config));
    return true;
}

// Undoes a start that failed before ffmpeg was spawned, so there is no child to wait for. process
// must not be null.
void AlphaVideoEncoder::discardProcess()
{
    // Called for its side effect: it closes and deletes the log before the folder goes.
    takeLogSummary();
    process->removePrivateFolder();
    process.reset();
    hasProcessOrPipes = false;
    spawned = false;
}

//==============================================================================
bool AlphaVideoEncoder::waitForPipe (int index, int timeoutMs)
{
    if (process == nullptr || ! juce::isPositiveAndBelow (index, process->getNumPipes()))
        return false;

    // The usual case after the first write, which then costs no wait.
    if (process->isConnected (index))
        return true;

    if (! cancelled.load())
    {
        if (process->waitConnect (index, timeoutMs) == ProcessAndPipes::WaitResult::connected)
            return true;

        // cancelled is read again because the wait may have ended through cancelIo, which is not
        // ffmpeg's failure. A timeout of 0 is a mere probe and logs nothing.
        if (! cancelled.load() && timeoutMs > 0)
        {
            if (process->hasExited())
                logLine ("Alpha video: encoder pipe " + juce::String (index) + " -- ffmpeg exited (code "
                         + juce::String (process->getExitCode()) + ")");
            else
                logLine ("Alpha video: encoder pipe " + juce::String (index) + " was never opened by ffmpeg.");
        }
    }

    return false;
}

bool AlphaVideoEncoder::writeVideoFrame (const void* topLeftPixel, int rowPitch)
{
    if (! running.load() || videoBroken.load() || cancelled.load() || topLeftPixel == nullptr)
        return false;

    const auto rowBytes = (size_t) config.inputWidth * 4;
    const auto frameBytes = rowBytes * (size_t) config.inputHeight;

    // A 1920 px row needs 7680 bytes. A smaller pitch, negative ones included, is refused without
    // marking the video as broken.
    if (rowPitch < (int) rowBytes)
        return false;

    // Marking the video broken keeps later frames from each waiting out the full timeout again.
    if (! waitForPipe (0, environment.pipeWaitMs))
    {
        videoBroken = true;
        return false;
    }

    auto* pixels = static_cast<const juce::uint8*> (topLeftPixel);

    // Rows go to the pipe as they are unless the source has a gap after each row.
    if ((size_t) rowPitch != rowBytes)
    {
        // With a pitch of 7936 and 7680 bytes of pixels, 256 bytes are skipped after each row. The
        // buffer is kept between frames, so frames of the same size need no new allocation; it has
        // no lock and relies on there being one frame writer at a time.
        packBuffer.resize (frameBytes);

        for (int y = 0; y < config.inputHeight; ++y)
            std::memcpy (packBuffer.data() + (size_t) y * rowBytes, pixels + (size_t) y * (size_t) rowPitch, rowBytes);

        pixels = packBuffer.data();
    }

    // Raw video has no frame marks, so a partly written frame would shift all that follows; the
    // stream ends here instead.
    if (! process->writeAll (0, pixels, frameBytes))
    {
        videoBroken = true;
        return false;
    }

    return true;
}

bool AlphaVideoEncoder::writeAudio (int track, const float* samples, int frames)
{
    if (! running.load() || audioBroken.load() || cancelled.load() || samples == nullptr)
        return false;

    // A negative track needs its own test, because -1 would otherwise select pipe 0, the video.
    if (track < 0 || ! juce::isPositiveAndBelow (track + 1, process->getNumPipes()) || frames <= 0)
        return false;

    // Samples go out as 32-bit little-endian floats, which is how this machine holds them.
    static_assert (juce::ByteOrder::isBigEndian() == false, "the audio pipes carry little-endian floats");
    // 480 frames of 2 channels make 480 * 2 * 4 = 3840 bytes.
    const auto bytes = (size_t) frames * (size_t) juce::jmax (1, config.channelsPerTrack) * sizeof (float);

    if (! waitForPipe (track + 1, environment.pipeWaitMs) || ! process->writeAll (track + 1, samples, bytes))
    {
        audioBroken = true;
        return false;
    }

    return true;
}

bool AlphaVideoEncoder::isAudioPipeConnected (int track)
{
    if (! running.load() || cancelled.load() || process == nullptr || track < 0)
        return false;

    int code = 0;
    return juce::isPositiveAndBelow (track + 1, process->getNumPipes())
           && process->tryConnect (track + 1, code) == ProcessAndPipes::ConnectResult::connected;
}

void AlphaVideoEncoder::cancelIo()
{
    // The flag goes first, so a thread woken by the process's cancelIo already sees it and logs no
    // false complaint about ffmpeg.
    cancelled = true;

    if (process != nullptr)
        process->cancelIo();
}

void AlphaVideoEncoder::abandon()
{
    cancelIo();

    // Only ends the process; its exit code, log and folder are left for finish.
    if (process != nullptr)
        process->kill();
}

//==============================================================================
bool AlphaVideoEncoder::finish()
{
    // process stays set after a finish, so it is the flag that tells a second call there is
    // nothing to collect.
    if (process == nullptr || ! hasProcessOrPipes)
        return false;

    // The end of its inputs is what tells ffmpeg to complete the file and exit, so this must come
    // before the wait.
    process->closePipes();

    // Stays at failure when no ffmpeg was spawned.
    auto code = 1;

    if (spawned)
    {
        if (! process->waitExit (environment.exitWaitMs))
        {
            logLine ("Alpha video: ffmpeg did not exit within 30 s; terminating.");
            process->kill();
            // A second, shorter wait lets the killed process go before its exit code is read.
            process->waitExit (environment.killWaitMs);
        }

        code = process->getExitCode();

        if (code < 0)
            code = 1;
    }

    const auto ok = code == 0;

    if (! ok)
    {
        // Read now, because the log is deleted along with the folder below.
        const auto summary = takeLogSummary();
        logLine ("Alpha video: ffmpeg exited with code " + juce::String (code)
                 + (summary.isNotEmpty() ? " -- " + summary : juce::String()));
    }

    running = false;
    // After a success this closes and deletes the log; after a failure the path is already cleared
    // and the call finds nothing.
    takeLogSummary();

    // The private folder goes with its pipes and log; the output lies elsewhere and stays.
    process->removePrivateFolder();
    hasProcessOrPipes = false;
    spawned = false;

    if (! ok)
        return false;

    // Exit code 0 alone is not enough: the file must exist and hold at least one byte.
    if (config.outputPath.existsAsFile() && config.outputPath.getSize() > 0)
        return true;

    logLine ("Alpha video: ffmpeg reported success but the file is empty.");
    return false;
}

juce::String AlphaVideoEncoder::takeLogSummary()
{
    if (process != nullptr)
        process->closeLog();

    // An empty path means that no log was created or that it was already taken.
    if (logPath == juce::File() || ! logPath.existsAsFile())
        return {};

    const auto text = logPath.loadFileAsString();
    logPath.deleteFile();
    logPath = juce::File();
    return ProcessAndPipes::summariseLog (text);
}

//==============================================================================
juce::Array<AlphaVideoCodec> alphaVideoCodecs (const FfmpegInfo& info)
{
    juce::Array<AlphaVideoCodec> codecs;

    if (! AlphaVideoEncoder::isAvailable (info))
        return codecs;

    // The ids must match those in canEncode and in ffmpegArguments.
    if (info.hasQtrle)
        codecs.add ({ 2, "QuickTime Animation (lossless)", "Lossless, so files are large. Reads with alpha in every NLE." });

    if (info.hasProres)
        codecs.add ({ 3, "Apple ProRes 4444", "CPU-only on Linux -- realtime 1080p60 may drop frames." });

    return codecs;
}
