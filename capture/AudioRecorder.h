#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class AudioRing;

/** Writes what the program plays to WAV files: takes streamed to disk while they run, and clips
    of the last seconds taken from the clip ring on demand. One stereo file per record track.

    Everything but pushTracks runs on the message thread; pushTracks runs on the audio thread. */
class AudioRecorder final
{
public:
    static constexpr int maxTracks = 4;

    /** Four owning writer slots; slot i belongs to the i-th record track of a take. */
    struct WriterSet
    {
        std::array<std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter>, maxTracks> slots;
    };

    /** What became of the last finished take: its files and how much of it never reached disk. */
    struct TakeReport
    {
        juce::Array<juce::File> files;
        juce::int64 droppedBlocks = 0;  // blocks the writer buffer had no room for
        juce::int64 failedWrites = 0;   // blocks the disk refused

        bool hasGaps() const noexcept { return droppedBlocks > 0 || failedWrites > 0; }
    };

    /** The ring must outlive the recorder; the folder defaults to defaultFolder(). */
    explicit AudioRecorder (AudioRing* clipRingToUse, juce::File folder = defaultFolder());
    ~AudioRecorder();

    /** "Tonefold Recordings" in the user's music folder. */
    static juce::File defaultFolder();

    /** Ends any running take, then starts one of trackCount (clamped to 1..4) tracks. On false,
        nothing this call created is left on disk. */
    bool startTake (double sampleRate, const juce::Array<int>& trackIds, int trackCount);
    void stopTake();

    /** Saves the last seconds of the clip ring; returns the files written (possibly none). */
    juce::Array<juce::File> grabClip (double seconds, const juce::Array<int>& trackIds, int trackCount);

    /** Audio thread: two channel pointers per record track, in record-track order. */
    void pushTracks (const float* const* channels, int numChannels, int numSamples) noexcept;

    juce::Array<juce::File> lastSavedFiles() const;
    TakeReport lastTakeReport() const;

    juce::File getOutputFolder() const;
    /** An empty folder (default-constructed File) is ignored. */
    void setOutputFolder (const juce::File& folder);

    int getBitDepth() const noexcept { return bitDepth; }
    void setBitDepth (int bits) noexcept { bitDepth = bits; }
    double getClipSeconds() const noexcept { return clipSeconds; }
    void setClipSeconds (double seconds) noexcept { clipSeconds = seconds; }

    bool isTakeRunning() const noexcept { return takeRunning.load(); }

    /** A stereo WAV writer for the file (replacing any file there), or null when the file cannot
        be opened or the format refuses the depth. 32 bits means float samples. */
    static std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const juce::File& file, double sampleRate, int bitDepth);

    /** Makes the writer of every take and clip file; createWavWriter unless replaced (tests put
        failing files and disks behind it). */
    std::function<std::unique_ptr<juce::AudioFormatWriter> (const juce::File&, double, int)> writerFactory = createWavWriter;

    /** The user-facing sentence for a take that lost audio, empty when it lost none. */
    static juce::String describeGaps (const TakeReport& report);

private:
    juce::Array<juce::File> makeFileSet (const juce::String& base, const juce::Array<int>& trackIds, int trackCount) const;
    void finishTake();

    AudioRing* clipRing;
    juce::File outputFolder;
    mutable juce::SpinLock folderLock;   // the state writer reads the folder on a host thread
    int bitDepth = 32;
    double clipSeconds = 15.0;
    juce::TimeSliceThread writerThread { "Tonefold Recorder" };

    /** Runs once on the writer thread when it starts, so a fault there leaves a crash record. */
    struct SignalStackInstaller final : juce::TimeSliceClient
    {
        int useTimeSlice() override;
    };

    SignalStackInstaller signalStackInstaller;

    WriterSet writers;
    int activeWriters = 0;
    juce::CriticalSection takeLock;
    std::atomic<bool> takeRunning { false };
    juce::Array<juce::File> takeFiles;

    // Per-track loss counters of the running take, reset when a take starts.
    std::array<std::atomic<juce::int64>, maxTracks> droppedBlocks {};
    std::array<std::atomic<juce::int64>, maxTracks> failedWrites {};

    mutable juce::CriticalSection fileListLock;
    juce::Array<juce::File> lastFiles;
    TakeReport lastReport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorder)
};
