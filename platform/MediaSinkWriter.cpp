/*
 * Feeds raw frames and samples to an ffmpeg child through one pipe per stream and lets it encode
 * and mux the movie. The configuring calls work only in the created state; begin then makes the
 * process, the pipes, the frame grid and the tracks that the write calls use. VideoFrameGrid turns
 * picture times into repeats or drops, and each track's AudioBlockClock turns block times into
 * silence or skipped samples. The picture and each track have their own lock, so a write blocked
 * on one pipe does not hold the others' locks. finalize flushes the last picture, closes the pipes
 * and judges the result by exit code and file size.
 */
#include "platform/MediaSinkWriter.h"

#include "log/Log.h"
#include "platform/AudioBlockClock.h"
#include "platform/MovieFile.h"
#include "platform/VideoFrameGrid.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
// Numbers the writers of this process, so that pipe and log names never repeat.
std::atomic<int> writerCounter { 0 };

constexpr int pipeWaitMs = 10000; // how long a write waits for ffmpeg to open its pipe
constexpr int exitWaitMs = 30000; // how long finalize waits for ffmpeg before ending it
constexpr int killWaitMs = 5000;
constexpr int audioPipeBytes = 1 << 20;

/** Four frames, but at least 8 MiB and at most 64 MiB. */
int videoPipeBytes (int width, int height)
{
    constexpr juce::int64 mebibyte = 1 << 20;
    // The product is taken in 64 bits before the limits apply: 1920x1080 gives 33,177,600 bytes
    // and stays, 640x360 gives 3,686,400 and is raised to 8,388,608.
    return (int) juce::jlimit (8 * mebibyte, 64 * mebibyte, (juce::int64) width * height * 4 * 4);
}

//==============================================================================
/** The writer on an ffmpeg child that reads raw BGRA video and 16-bit audio from pipes. */
class FfmpegSinkWriter final : public MediaSinkWriter
{
public:
    FfmpegSinkWriter (const juce::File& executable, std::function<std::unique_ptr<ProcessAndPipes>()> make)
        : ffmpeg (executable), makeProcess (std::move (make))
    {
        // An empty factory, the default argument of createPlatformWriter, selects the real
        // process.
        if (makeProcess == nullptr)
            makeProcess = [] { return ProcessAndPipes::create(); };
    }

    ~FfmpegSinkWriter() override
    {
        if (state.load() == State::writing)
        {
            // finalize still tries to write the last picture, so the cancel comes first to keep
            // the destructor from waiting on a child that does not read.
            process->cancelIo();
            finalize();
        }
    }

    bool create (const juce::File& file) override
    {
        // The path must start with "/", which ffmpegArguments relies on when it passes the output
        // name.
        if (state.load() != State::fresh || ! file.getFullPathName().startsWithChar ('/')
            || ! file.getParentDirectory().isDirectory() || file.isDirectory())
            return false;

        output = file;
        state = State::created;
        return true;
    }

    int addVideoStream (int width, int height, int framesPerSecond, int bitsPerSecond) override
    {
        // H.264 in 4:2:0 needs even sides.
        if (state.load() != State::created || hasVideo || width < 2 || height < 2 || (width % 2) != 0
            || (height % 2) != 0 || framesPerSecond <= 0)
            return -1;

        video.width = width;
        video.height = height;
        video.framesPerSecond = framesPerSecond;
        video.bitsPerSecond = bitsPerSecond;
        hasVideo = true;
        return 0;
    }

    bool setVideoInput (int stream, int width, int height) override
    {
        // The input may have odd sides, unlike the stream: it then differs from the stream's size,
        // and ffmpegArguments adds the scale filter.
        if (state.load() != State::created || stream != 0 || ! hasVideo || width <= 0 || height <= 0)
            return false;

        video.inputWidth = width;
        video.inputHeight = height;
        return true;
    }

    int addAudioStream (int sampleRate, int channels, int bitsPerSecond) override
    {
        // The video must be added first because it owns index 0 and pipe 0. The limit of 8
        // channels matches the size of the zeros block.
        if (state.load() != State::created || ! hasVideo || sampleRate <= 0 || channels < 1 || channels > 8)
            return -1;

        audio.add ({ sampleRate, channels, bitsPerSecond });
        audioInputSet.push_back (false);
        // The size after adding is the stream's index: the first track gets 1 and sits at position
        // 0 of audio, audioInputSet and later tracks.
        return audio.size();
    }

    bool setAudioInput (int stream) override
    {
        if (state.load() != State::created || ! juce::isPositiveAndBelow (stream - 1, audio.size()))
            return false;

        audioInputSet[(size_t) stream - 1] = true;
        return true;
    }

    bool begin() override
    {
        // inputWidth stays 0 until setVideoInput succeeds, so this also catches a video without an
        // input size.
        if (state.load() != State::created || ! hasVideo || video.inputWidth <= 0)
            return false;

        for (auto set : audioInputSet)
            if (! set)
                return false;

        const auto counter = ++writerCounter;
        const auto processId = juce::String (ProcessAndPipes::currentProcessId());
        process = makeProcess();
        int code = 0;

        if (! process->makePrivateFolder (code))
            return failBegin ("could not make a private folder for the pipes", code);

        // The result is ignored because the log only serves the error summary; begin goes on
        // without it.
        process->createLog ("tonefold-video-" + processId + "-" + juce::String (counter) + ".log", code);
        juce::StringArray pipes;

        // Pipe i must belong to stream i, since the write calls pass the stream index as the pipe
        // index. Two tracks make three pipes, 0 to 2.
        for (int i = 0; i <= audio.size(); ++i)
        {
            const auto name = "tonefold_video_" + processId + "_" + juce::String (counter) + "_" + juce::String (i);
            const auto bytes = i == 0 ? videoPipeBytes (video.inputWidth, video.inputHeight) : audioPipeBytes;

            if (! process->createPipe (name, bytes, code))
                return failBegin ("could not create a pipe", code);

            pipes.add (process->getPipeFile (i).getFullPathName());
        }

        if (! process->spawn (ffmpeg, ffmpegArguments (video, audio, pipes, output), code))
            return failBegin ("could not start ffmpeg", code);

        grid = std::make_unique<VideoFrameGrid> (video.framesPerSecond);
        held.assign ((size_t) video.inputWidth * (size_t) video.inputHeight * 4, 0);

        for (auto& format : audio)
            tracks.push_back (std::make_unique<Track> (format.sampleRate, format.channels));

        // Set last: the write calls use grid, held and tracks without further checks once they see
        // this state.
        state = State::writing;
        logLine ("Video: ffmpeg started (libx264, " + juce::String (video.width) + "x" + juce::String (video.height)
                 + " @ " + juce::String (video.framesPerSecond) + ", " + juce::String (audio.size())
                 + " audio track(s))");
        return true;
    }

    bool writeVideoFrame (int stream, const void* topLeftPixel, int rowPitch, juce::int64 time, juce::int64 duration) override
    {
        const auto rowBytes = (size_t) video.inputWidth * 4;

        if (stream != 0 || state.load() != State::writing || topLeftPixel == nullptr || rowPitch < (int) rowBytes)
            return false;

        const std::lock_guard<std::mutex> sl (videoLock);

        // A broken pipe stays broken, so later frames fail at once instead of waiting for the
        // connection again.
        if (videoBroken)
            return false;

        const auto step = grid->place (time, duration);

        // A dropped frame counts as success and leaves the held picture as it was.
        if (step.action == VideoFrameGrid::Action::drop)
            return true;

        // The count concerns the picture already held, so it must be written before the copy below
        // overwrites it. A new frame therefore reaches ffmpeg only with a later call or in
        // finalize; with a count of 0 it just replaces the held one.
        if (! writeHeld (step.writeHeld))
            return false;

        auto* source = static_cast<const juce::uint8*> (topLeftPixel);

        // Copying row by row removes the padding: at 100 pixels and a pitch of 512, row 2 is read
        // from byte 1024 and stored at byte 800.
        for (int y = 0; y < video.inputHeight; ++y)
            std::memcpy (held.data() + (size_t) y * rowBytes, source + (size_t) y * (size_t) rowPitch, rowBytes);

        return true;
    }

    bool writeAudioBlock (int stream, const juce::int16* samples, int frames, juce::int64 time, juce::int64) override
    {
        if (state.load() != State::writing || ! juce::isPositiveAndBelow (stream - 1, (int) tracks.size())
            || samples == nullptr || frames <= 0)
            return false;

        auto& track = *tracks[(size_t) stream - 1];
        const std::lock_guard<std::mutex> sl (track.lock);

        if (track.broken)
            return false;

        const auto step = track.clock.place (time, frames);
        const auto frameBytes = (size_t) track.channels * sizeof (juce::int16);
        auto ok = process->waitConnect (stream, pipeWaitMs) == ProcessAndPipes::WaitResult::connected;

        // A gap in the times becomes silence, written from a small block of zeros.
        for (auto silence = (juce::int64) step.silenceFrames; ok && silence > 0;)
        {
            // A gap of 10,000 frames goes out as 4096, 4096 and 1808.
            const auto chunk = juce::jmin (silence, (juce::int64) silenceFrames);
            ok = process->writeAll (stream, zeros.data(), (size_t) chunk * frameBytes);
            silence -= chunk;
        }

        // Skipped frames come off the front of the block: 1024 stereo frames with a skip of 24 are
        // written from sample 48 on, 4000 bytes. A block skipped whole writes nothing and still
        // succeeds.
        if (ok && frames > step.skipFrames)
            ok = process->writeAll (stream, samples + (size_t) step.skipFrames * (size_t) track.channels,
                                    (size_t) (frames - step.skipFrames) * frameBytes);

        // After one failure this track refuses further blocks, while the picture and the other
        // tracks can go on.
        track.broken = ! ok;
        return ok;
    }

    void extendVideoTo (juce::int64 endTime) override
    {
        const std::lock_guard<std::mutex> sl (videoLock);

        // Nothing is written here; the grid only learns the new end. Without a grid, before begin,
        // the call has no effect.
        if (grid != nullptr)
            grid->extendTo (endTime);
    }

    bool finalize() override
    {
        if (state.load() != State::writing)
        {
            // Finalizing a writer that never began closes it for good, and a second finalize also
            // returns false.
            state = State::finished;
            return false;
        }

        // From here new writes are refused, but abandon still acts, so another thread can cut the
        // waits below short.
        state = State::finishing;
        bool flushed = false;

        {
            // The lock covers only the flush and is released before the long wait for the child's
            // exit.
            const std::lock_guard<std::mutex> sl (videoLock);
            flushed = ! videoBroken && writeHeld (grid->finish());
        }

        // The closed pipes are ffmpeg's end of input. It must come before waitExit, as the child
        // would otherwise go on waiting for data.
        process->closePipes();

        if (! process->waitExit (exitWaitMs))
        {
            logLine ("Video: ffmpeg did not exit within 30 s; terminating.");
            process->kill();
            process->waitExit (killWaitMs);
        }

        auto code = process->getExitCode();

        // A negative value is no usable exit code and counts as a failure.
        if (code < 0)
            code = 1;

        if (code != 0)
        {
            const auto summary = takeLogSummary();
            logLine ("Video: ffmpeg exited with code " + juce::String (code)
                     + (summary.isNotEmpty() ? " -- " + summary : juce::String()));
        }

        // Called for its clean-up: after a success it closes and deletes the log, after a failure
        // the file has already been taken.
        takeLogSummary();
        process->removePrivateFolder();
        state = State::finished;

        // An exit code of 0 is not enough, because a failed flush means that the last pictures
        // never reached ffmpeg.
        if (code != 0 || ! flushed)
            return false;

        if (output.existsAsFile() && output.getSize() > 0)
            return true;

        logLine ("Video: ffmpeg reported success but the file is empty.");
        return false;
    }

    void abandon() override
    {
        const auto current = state.load();

        // This test also guards the pointer below, since process is null before begin and after a
        // failed one.
        if (current != State::writing && current != State::finishing)
            return;

        // Cancelled first, so that no write is left waiting for a child that no longer reads.
        process->cancelIo();
        process->kill();
    }

private:
    // The state only moves forward, and a failed begin goes straight to finished. It is atomic
    // because the writing threads and abandon read it while the owner thread changes it.
    enum class State
    {
        fresh,
        created,
        writing,
        finishing,
        finished
    };

    // What one audio stream's thread needs for itself; lock covers the clock, the writes to the
    // pipe and broken.
    struct Track
    {
        Track (int rate, int channelCount) : clock (rate), channels (channelCount) {}

        std::mutex lock;
        AudioBlockClock clock;
        const int channels;
        bool broken = false;
    };

    static constexpr int silenceFrames = 4096;

    // Undoes a begin that stopped halfway. The log and the folder are dealt with through process,
    // so it is reset only after them; the writer ends in finished and cannot begin again.
    bool failBegin (const juce::String& what, int code)
    {
        logLine ("Video: " + what + " (" + juce::String (code) + ").");
        takeLogSummary();
        process->removePrivateFolder();
        process.reset();
        state = State::finished;
        return false;
    }

    /** Writes the held frame this many times; called with videoLock held. */
    bool writeHeld (int copies)
    {
        // No copies is a success and does not wait for ffmpeg to open the pipe.
        if (copies <= 0)
            return true;

        auto ok = process->waitConnect (0, pipeWaitMs) == ProcessAndPipes::WaitResult::connected;

        for (int i = 0; ok && i < copies; ++i)
            ok = process->writeAll (0, held.data(), held.size());

        videoBroken = ! ok;
        return ok;
    }

    // Closes the log, then reads and deletes it, so a second call returns an empty string.
    juce::String takeLogSummary()
    {
        process->closeLog();
        const auto log = process->getLogFile();

        if (log == juce::File() || ! log.existsAsFile())
            return {};

        const auto text = log.loadFileAsString();
        log.deleteFile();
        return ProcessAndPipes::summariseLog (text);
    }

    const juce::File ffmpeg;
    std::function<std::unique_ptr<ProcessAndPipes>()> makeProcess;
    std::atomic<State> state { State::fresh };
    juce::File output;

    bool hasVideo = false;
    VideoFormat video;
    juce::Array<AudioFormat> audio;
    // Runs parallel to audio: entry k tells whether stream k + 1 has its input set.
    std::vector<bool> audioInputSet;

    std::unique_ptr<ProcessAndPipes> process;

    std::mutex videoLock; // guards the grid, the held frame and videoBroken
    std::unique_ptr<VideoFrameGrid> grid;
    // One picture of the input size without row padding, 8,294,400 bytes at 1920x1080.
    std::vector<juce::uint8> held;
    bool videoBroken = false;

    // Held by pointer because a Track contains a mutex and cannot be moved when the vector grows.
    std::vector<std::unique_ptr<Track>> tracks;
    // Room for silenceFrames at the limit of 8 channels, 32,768 samples; a full stereo chunk uses
    // the first 8192.
    const std::vector<juce::int16> zeros = std::vector<juce::int16> ((size_t) silenceFrames * 8, 0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FfmpegSinkWriter)
};
} // namespace

//==============================================================================
std::unique_ptr<MediaSinkWriter> MediaSinkWriter::createPlatformWriter (const juce::File& ffmpeg,
                                                                        std::function<std::unique_ptr<ProcessAndPipes>()> makeProcess)
{
    return std::make_unique<FfmpegSinkWriter> (ffmpeg, std::move (makeProcess));
}

// The order matters: ffmpeg applies options to the next input or output named, so each input's
// format stands before its "-i" and the encoder settings before the output path.
juce::StringArray MediaSinkWriter::ffmpegArguments (const VideoFormat& video, const juce::Array<AudioFormat>& audio,
                                                    const juce::StringArray& pipes, const juce::File& output)
{
    juce::StringArray args { "-hide_banner", "-loglevel", "error", "-y" };

    // Raw video has no header, so pixel format, size and rate are stated here, and the tiny probe
    // values keep ffmpeg from reading far ahead to detect them.
    args.addArray ({ "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pixel_format", "bgra",
                     "-video_size", juce::String (video.inputWidth) + "x" + juce::String (video.inputHeight),
                     "-framerate", juce::String (video.framesPerSecond), "-thread_queue_size", "512", "-i", pipes[0] });

    for (int k = 1; k <= audio.size(); ++k)
    {
        const auto& format = audio.getReference (k - 1);
        args.addArray ({ "-probesize", "32", "-analyzeduration", "0", "-f", "s16le",
                         "-ar", juce::String (format.sampleRate), "-ac", juce::String (format.channels),
                         "-thread_queue_size", "512", "-i", pipes[k] });
    }

    if (video.width != video.inputWidth || video.height != video.inputHeight)
        args.addArray ({ "-vf", "scale=" + juce::String (video.width) + ":" + juce::String (video.height) });

    // No B-frames: a movie written in pieces has no edit list to hide their reordering delay, so
    // the picture would start two frames after the sound and lag it all through the take.
    args.addArray ({ "-c:v", "libx264", "-preset", "veryfast", "-bf", "0", "-pix_fmt", "yuv420p" });

    if (video.bitsPerSecond > 0)
        args.addArray ({ "-b:v", juce::String (video.bitsPerSecond) });

    if (! audio.isEmpty())
    {
        args.addArray ({ "-c:a", "aac" });

        // Output audio streams count from 0 and inputs from 1: the first track is "-b:a:0" here
        // but "1:a" in the map below.
        for (int k = 0; k < audio.size(); ++k)
            if (audio.getReference (k).bitsPerSecond > 0)
                args.addArray ({ "-b:a:" + juce::String (k), juce::String (audio.getReference (k).bitsPerSecond) });
    }

    // Explicit maps are needed because ffmpeg by default would take just one audio stream into the
    // file.
    args.addArray ({ "-map", "0:v" });

    for (int k = 1; k <= audio.size(); ++k)
        args.addArray ({ "-map", juce::String (k) + ":a" });

    // Written in pieces, so that a take whose ffmpeg dies or whose disk fills keeps what came before.
    args.addArray (moviefile::writtenInPieces());

    // The container the extension names; a full path starting with "/" is never read as an option
    // or a protocol.
    args.addArray ({ "-f", output.hasFileExtension ("mov") ? "mov" : "mp4", output.getFullPathName() });
    return args;
}
