#include "capture/AudioRecorder.h"

#include "engine/AudioRing.h"
#include "log/Log.h"
#include "log/ShutdownStepTimer.h"
#include "platform/CrashSignals.h"

namespace
{
constexpr int takeBufferSamples = 65536;  // per channel: about 1.4 s at 48 kHz of slack for the disk
constexpr int fileBufferBytes = 32768;
constexpr auto takeBase = "Tonefold Recording";
constexpr auto clipBase = "Tonefold Clip";

/** Passes every block to the real WAV writer and counts the blocks it could not write, because
    the framework's threaded writer drops that answer on its background thread. */
class CountingWriter final : public juce::AudioFormatWriter
{
public:
    CountingWriter (std::unique_ptr<juce::AudioFormatWriter> innerWriter, std::atomic<juce::int64>& counter)
        : juce::AudioFormatWriter (nullptr,
                                   innerWriter->getFormatName(),
                                   innerWriter->getSampleRate(),
                                   (unsigned int) innerWriter->getNumChannels(),
                                   (unsigned int) innerWriter->getBitsPerSample()),
          inner (std::move (innerWriter)),
          failures (counter)
    {
        // The base class converts float blocks to this writer's sample type before write() is
        // called, so it must agree with the inner writer about float or integer data.
        usesFloatingPointData = inner->isFloatingPoint();
    }

    bool write (const int** samples, int numSamples) override
    {
        if (inner->write (samples, numSamples))
            return true;

        failures.fetch_add (1);
        return false;
    }

    bool flush() override { return inner->flush(); }

private:
    std::unique_ptr<juce::AudioFormatWriter> inner;
    std::atomic<juce::int64>& failures;
};

int trackIdAt (const juce::Array<int>& trackIds, int index)
{
    auto id = index < trackIds.size() ? trackIds.getUnchecked (index) : index;
    return juce::isPositiveAndBelow (id, AudioRecorder::maxTracks) ? id : index;
}
} // namespace

AudioRecorder::AudioRecorder (AudioRing* clipRingToUse, juce::File folder)
    : clipRing (clipRingToUse),
      outputFolder (folder == juce::File() ? defaultFolder() : folder)
{
}

AudioRecorder::~AudioRecorder()
{
    ShutdownStepTimer step ("recorder");
    stopTake();
    writerThread.stopThread (2000);
}

juce::File AudioRecorder::defaultFolder()
{
    auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    // Without a music folder the recordings go to the home folder rather than the working folder.
    if (music == juce::File())
        music = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    return music.getChildFile ("Tonefold Recordings");
}

juce::File AudioRecorder::getOutputFolder() const
{
    const juce::SpinLock::ScopedLockType sl (folderLock);
    return outputFolder;
}

void AudioRecorder::setOutputFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return;

    juce::File previous (folder);
    {
        const juce::SpinLock::ScopedLockType sl (folderLock);
        std::swap (outputFolder, previous);
    }
}

std::unique_ptr<juce::AudioFormatWriter> AudioRecorder::createWavWriter (const juce::File& file,
                                                                         double sampleRate,
                                                                         int depth)
{
    if (! file.getParentDirectory().createDirectory())
        return {};

    if (file.exists() && ! file.deleteFile())
        return {};

    auto stream = std::make_unique<juce::FileOutputStream> (file, fileBufferBytes);

    if (stream->failedToOpen())
        return {};

    // The WAV format writes 32-bit samples as IEEE float and 16 or 24 bits as integer PCM.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, depth, {}, 0));

    if (writer == nullptr)
    {
        stream.reset();
        file.deleteFile();
        return {};
    }

    stream.release();  // the writer owns it now
    return writer;
}

juce::Array<juce::File> AudioRecorder::makeFileSet (const juce::String& base,
                                                    const juce::Array<int>& trackIds,
                                                    int trackCount) const
{
    // One timestamp for the whole set, so the stems of one take always share their name even
    // when the clock ticks over while the files are being made.
    auto stem = base + " " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S");

    juce::StringArray names;

    for (int i = 0; i < trackCount; ++i)
        names.add (stem + (trackCount == 1 ? juce::String() : "_T" + juce::String (trackIdAt (trackIds, i) + 1)));

    // Every name ends in a digit, so a taken name gets "_2", "_3", ... as the framework's
    // non-bracketed rule would add; one number serves the whole set.
    const auto folder = getOutputFolder();

    for (int attempt = 1;; ++attempt)
    {
        juce::Array<juce::File> files;
        auto anyTaken = false;

        for (auto& name : names)
        {
            auto file = folder.getChildFile (name + (attempt == 1 ? juce::String() : "_" + juce::String (attempt)) + ".wav");
            anyTaken = anyTaken || file.exists();
            files.add (file);
        }

        if (! anyTaken)
            return files;
    }
}

int AudioRecorder::SignalStackInstaller::useTimeSlice()
{
    platform::ensureAlternateSignalStack();
    return -1;   // once is enough: the client leaves the thread's list
}

bool AudioRecorder::startTake (double sampleRate, const juce::Array<int>& trackIds, int trackCount)
{
    stopTake();

    if (! (sampleRate > 0.0))
        return false;

    auto n = juce::jlimit (1, maxTracks, trackCount);

    if (! writerThread.isThreadRunning())
    {
        writerThread.addTimeSliceClient (&signalStackInstaller);
        writerThread.startThread();
    }

    for (int i = 0; i < maxTracks; ++i)
    {
        droppedBlocks[(size_t) i].store (0);
        failedWrites[(size_t) i].store (0);
    }

    auto files = makeFileSet (takeBase, trackIds, n);
    WriterSet local;

    for (int j = 0; j < n; ++j)
    {
        auto writer = writerFactory != nullptr ? writerFactory (files[j], sampleRate, bitDepth) : nullptr;

        if (writer == nullptr)
        {
            for (auto& slot : local.slots)
                slot.reset();

            for (int k = 0; k <= j; ++k)
                files[k].deleteFile();

            return false;
        }

        auto counted = std::make_unique<CountingWriter> (std::move (writer), failedWrites[(size_t) j]);
        local.slots[(size_t) j] = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (counted.release(),
                                                                                              writerThread,
                                                                                              takeBufferSamples);

        // The header is brought up to date about once a second, so a take cut short by a kill or
        // a power cut is still a file every reader plays up to that point.
        local.slots[(size_t) j]->setFlushInterval (juce::jmax (1, juce::roundToInt (sampleRate)));
    }

    {
        const juce::ScopedLock sl (takeLock);
        std::swap (writers, local);
        activeWriters = n;
    }

    takeFiles = files;
    takeRunning.store (true);
    return true;
}

void AudioRecorder::stopTake()
{
    WriterSet finished;

    {
        const juce::ScopedLock sl (takeLock);
        activeWriters = 0;
        std::swap (writers, finished);
    }

    // Each writer drains its buffer to disk and closes its file here, outside the lock, so the
    // audio thread never waits for the disk.
    for (auto& slot : finished.slots)
        slot.reset();

    if (takeRunning.exchange (false))
        finishTake();

    takeFiles.clear();
}

void AudioRecorder::finishTake()
{
    TakeReport report;
    report.files = takeFiles;

    for (int i = 0; i < maxTracks; ++i)
    {
        report.droppedBlocks += droppedBlocks[(size_t) i].load();
        report.failedWrites += failedWrites[(size_t) i].load();
    }

    if (report.hasGaps())
        logLine ("Audio take: " + juce::String (report.droppedBlocks) + " blocks dropped (writer buffer full), "
                 + juce::String (report.failedWrites) + " disk writes failed -- the take has gaps.");

    const juce::ScopedLock sl (fileListLock);
    lastFiles = report.files;
    lastReport = report;
}

void AudioRecorder::pushTracks (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || numChannels < 2 || numSamples <= 0)
        return;

    const juce::ScopedLock sl (takeLock);

    for (int i = 0; i < numChannels / 2 && i < activeWriters; ++i)
    {
        auto& writer = writers.slots[(size_t) i];

        if (writer == nullptr)
            continue;

        const float* pair[] = { channels[2 * i], channels[2 * i + 1] };

        // A block the buffer has no room for is lost whole for this track; it is counted so the
        // take can be reported as having gaps.
        if (! writer->write (pair, numSamples))
            droppedBlocks[(size_t) i].fetch_add (1);
    }
}

juce::Array<juce::File> AudioRecorder::grabClip (double seconds, const juce::Array<int>& trackIds, int trackCount)
{
    if (clipRing == nullptr)
        return {};

    auto rate = clipRing->getSampleRate();

    if (! (rate > 0.0) || ! (seconds > 0.0))
        return {};

    auto n = juce::jlimit (1, maxTracks, trackCount);
    auto wanted = (juce::int64) std::llround (juce::jmin (seconds * rate, (double) std::numeric_limits<int>::max()));
    auto frames = (int) juce::jmin ((juce::int64) clipRing->getTotalWritten(), (juce::int64) clipRing->getCapacity(), wanted);

    if (frames <= 0)
        return {};

    juce::AudioBuffer<float> audio (2 * n, frames);
    clipRing->readLatest (audio.getArrayOfWritePointers(), 2 * n, frames);

    auto files = makeFileSet (clipBase, trackIds, n);
    juce::Array<juce::File> written;

    for (int i = 0; i < n; ++i)
    {
        auto writer = writerFactory != nullptr ? writerFactory (files[i], rate, bitDepth) : nullptr;

        if (writer == nullptr)
            continue;

        const float* pair[] = { audio.getReadPointer (2 * i), audio.getReadPointer (2 * i + 1) };
        auto ok = writer->writeFromFloatArrays (pair, 2, frames);
        writer.reset();

        if (ok)
            written.add (files[i]);
        else
            files[i].deleteFile();
    }

    if (! written.isEmpty())
    {
        const juce::ScopedLock sl (fileListLock);
        lastFiles = written;
    }

    return written;
}

juce::Array<juce::File> AudioRecorder::lastSavedFiles() const
{
    const juce::ScopedLock sl (fileListLock);
    return lastFiles;
}

AudioRecorder::TakeReport AudioRecorder::lastTakeReport() const
{
    const juce::ScopedLock sl (fileListLock);
    return lastReport;
}

juce::String AudioRecorder::describeGaps (const TakeReport& report)
{
    if (! report.hasGaps())
        return {};

    auto lost = report.droppedBlocks + report.failedWrites;
    return "Saved, but the take has gaps: " + juce::String (lost) + (lost == 1 ? " block" : " blocks")
           + " of audio could not be written.";
}
