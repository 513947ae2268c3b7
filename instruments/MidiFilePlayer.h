#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

struct LoadedMidiFile;
struct MidiFileLoadResult;

/** Where the playing file stands at the start of a block, for the metronome's file clock. */
struct PlayerPositionInfo
{
    bool valid = false;
    double bpm = 120.0;
    bool tempoKnown = true;
    int numerator = 4;
    int denominator = 4;
    int bar = 0;            // 0-based
    double beatInBar = 0.0; // in units of the denominator's note value
    int jumpCount = 0;
};

/** Plays a loaded Standard MIDI File inside the audio callback.

    Each block turns the part of the file that falls into the block into MIDI events with sample
    offsets. The player remembers which notes it has sounding, so pausing releases them as lifted
    keys would and playing on strikes again what sounds at the position, seeking re-creates exactly
    the notes and pedals that sound at the new position, and stopping or reaching the end releases
    everything.

    Threads: process() runs on the audio thread and owns the position, read index and note tables.
    The message thread talks to it through the request calls (consumed at the start of the next
    block) and the atomic settings below. setFile() and prepare() run only while the audio callback
    is suspended or stopped. */
class MidiFilePlayer final
{
public:
    /** One note of the file as the piano roll draws it. */
    struct NoteSpan
    {
        float start = 0.0f; // seconds
        float end = 0.0f;   // seconds
        juce::uint8 note = 0;
        juce::uint8 channel = 0; // 0..15
        juce::uint8 track = 0;   // track index, 31 for tracks 31 and beyond
        juce::uint8 velocity = 0;
    };

    MidiFilePlayer();
    ~MidiFilePlayer();

    //==============================================================================
    /** Reads and analyses a .mid/.midi file on the calling thread (never the audio thread).
        Never throws; every failure comes back as an error text. */
    static MidiFileLoadResult loadFile (const juce::String& absolutePath);

    /** The tempo written into a file name ("Song 90 BPM.mid", "groove_96_BPM"), or 0 when none. */
    static double bpmFromFileName (const juce::String& fileName);

    /** How many events the framework's MIDI file reader would make of these file bytes, counted
        from the track chunks without building any; loadFile refuses a crowded file by it before
        the reader runs. */
    static juce::int64 countFileEvents (const void* data, size_t numBytes) noexcept;

    //==============================================================================
    /** Audio thread. Emits this block's file events into output; chase note-ons that must be shown
        but not sounded are also added to instrumentExclusion while silentChase is set. */
    void process (juce::MidiBuffer& output, juce::MidiBuffer& instrumentExclusion, int numSamples);

    /** Installs a file (or none) and hands the previous one back for deletion off the audio thread.
        Only while the audio callback is suspended. */
    std::unique_ptr<LoadedMidiFile> setFile (std::unique_ptr<LoadedMidiFile> newFile);

    /** Only while the audio callback is stopped: the device is restarting, so the note tables are
        cleared without sending note-offs. */
    void prepare (double sampleRate);

    void setPlaying (bool shouldPlay);
    void requestSeek (double seconds);
    void requestReleaseAll() noexcept;
    void requestRestrike() noexcept;

    /** Audio thread: at the next block, release the player's notes except keepNotes and re-press the
        sustain pedal on the given channels (bit c = MIDI channel c + 1). */
    void requestReleaseExcept (juce::uint64 keepNotesLow, juce::uint64 keepNotesHigh,
                               juce::uint16 sustainChannels) noexcept;

    /** Audio thread, after process(): tempo, meter and position of the block start. */
    PlayerPositionInfo getPositionInfo() const noexcept;

    /** True while the player has notes or a sustain pedal down (audio thread only). */
    bool hasSoundingNotes() const noexcept { return soundingTotal > 0 || sustainMask != 0; }

    double getPosition() const noexcept { return publishedPosition.load (std::memory_order_relaxed); }

    //==============================================================================
    // Settings written by the message thread and read by the audio thread once per block.
    std::atomic<bool> playing { false };
    std::atomic<double> tempoScale { 1.0 }; // file seconds per real second
    std::atomic<bool> loop { false };
    std::atomic<juce::uint32> trackMuteMask { 0 };
    std::atomic<juce::uint32> trackSoloMask { 0 };
    std::atomic<bool> muteChannel10 { true };
    std::atomic<bool> sendProgramChanges { false };
    std::atomic<bool> silentChase { false };
    std::atomic<double> leadInSeconds { 0.0 };

    // Published for the interface; read without locks.
    std::atomic<double> publishedPosition { 0.0 };
    std::atomic<int> jumpCount { 0 };
    std::atomic<bool> loaded { false };
    std::atomic<double> lengthSeconds { 0.0 };
    int trackCount = 0;
    double fileBpm = 120.0;
    double tempoHint = 0.0;
    int numerator = 4;
    int denominator = 4;

    // Shared, immutable copies of the file's lists, replaced only by setFile on the message thread.
    std::shared_ptr<const std::vector<float>> barTimes;
    std::shared_ptr<const std::vector<NoteSpan>> noteSpans;

private:
    using NoteTable = std::array<std::array<juce::uint8, 128>, 16>;

    void emitEvent (int eventIndex, int offset, juce::MidiBuffer& output);
    void emitRange (double from, double to, int numSamples, int startOffset, juce::MidiBuffer& output);
    void releaseNotes (int offset, juce::uint64 keepLow, juce::uint64 keepHigh, juce::uint16 sustainChannels,
                       juce::MidiBuffer& output);
    void chaseTo (juce::MidiBuffer& output, juce::MidiBuffer& instrumentExclusion);
    void restrike (juce::MidiBuffer& output);
    bool passesTrackFilter (int track) const noexcept;
    int firstEventNotBefore (double seconds) const noexcept;
    void clearNoteTables() noexcept;

    std::unique_ptr<LoadedMidiFile> file;
    double sampleRate = 44100.0;
    double position = 0.0; // file seconds; negative during a lead-in
    double blockStartPosition = 0.0;
    int readIndex = 0;
    bool wasPlaying = false;   // playing as the previous block saw it

    NoteTable soundingCounts {};
    int soundingTotal = 0;
    NoteTable lastVelocities {};
    juce::uint16 sustainMask = 0;
    NoteTable chaseCounts {};
    NoteTable chaseVelocities {};

    // Per-block copies of the settings, taken once at the top of process().
    juce::uint32 blockMuteMask = 0, blockSoloMask = 0;
    bool blockMuteChannel10 = true, blockSendProgramChanges = false;
    double blockTempoScale = 1.0;

    std::atomic<bool> seekRequested { false };
    std::atomic<double> seekTarget { 0.0 };
    std::atomic<bool> releaseAllRequested { false };
    std::atomic<bool> restrikeRequested { false };
    std::atomic<bool> releaseExceptRequested { false };
    std::atomic<juce::uint64> keepNotesLow { 0 }, keepNotesHigh { 0 };
    std::atomic<juce::uint16> keepSustainChannels { 0 };
    std::atomic<double> pendingLeadIn { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFilePlayer)
};
