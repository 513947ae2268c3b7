#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** Records what is played as a Standard MIDI File (format 1, one track, 480 ticks per quarter).

    The audio thread pushes every recordable message, stamped with its sample position since the
    take started, into a fixed single-producer ring; a 4 ms high-resolution timer moves them into a
    sequence timed in quarter notes. stopAndSave writes the take to a new file named after the date
    and time, never over an earlier take. */
class MidiPerformanceRecorder final : private juce::HighResolutionTimer
{
public:
    /** The folder "Tonefold Recordings" inside the user's music folder. */
    static juce::File defaultOutputFolder();

    explicit MidiPerformanceRecorder (const juce::File& outputFolder = defaultOutputFolder());
    ~MidiPerformanceRecorder() override;

    /** Message thread. Ignored while recording; values not above 0 fall back to 120 bpm,
        48000 Hz and 4/4. */
    void start (double tempo, double sampleRate, int numerator, int denominator);

    /** Audio thread; lock-free and allocation-free. Messages longer than three bytes are not
        recorded, and a message that finds the queue full is dropped. */
    void push (juce::int64 samplePosition, const juce::MidiMessage& message) noexcept;

    /** Audio thread, after each block of the take: the take's clock has reached this sample
        position. Lock-free. */
    void advance (juce::int64 samplePosition) noexcept;

    /** Message thread. Ends the take and writes it; returns the file, or a default File when
        nothing was recorded or the file could not be written. Notes still held and sustain pedals
        still down end where the take's clock stopped, so the file lasts as long as the take. */
    juce::File stopAndSave();

    /** Message thread. True when the last stopAndSave had events but could not write them (a
        default File then means a lost take, not an empty one). */
    bool didLastSaveFail() const noexcept   { return lastSaveFailed; }

    bool isRecording() const noexcept { return recording.load(); }

    /** An empty folder is ignored. */
    void setOutputFolder (const juce::File& folder);
    juce::File getOutputFolder() const;
    juce::File getLastFile() const;

    static constexpr int ticksPerQuarterNote = 480;
    static constexpr int queueCapacity = 16384;

private:
    struct Slot
    {
        juce::int64 position = 0;
        juce::uint8 bytes[3] {};
        juce::uint8 length = 0;
    };

    void hiResTimerCallback() override;
    void drain();
    void endHeldNotes (double endQuarters);
    bool writeTake (const juce::File& file, const juce::MidiMessageSequence& track) const;

    std::array<Slot, queueCapacity> slots {};
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    std::atomic<bool> recording { false };
    std::atomic<juce::int64> clockPosition { 0 };   // samples since the take started

    double tempo = 120.0;
    double sampleRate = 48000.0;
    int numerator = 4;
    int denominator = 4;

    juce::MidiMessageSequence sequence; // timestamps in quarter notes since the take started

    juce::CriticalSection lock; // guards the folder and the last file
    juce::File outputFolder;
    juce::File lastFile;
    bool lastSaveFailed = false;   // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPerformanceRecorder)
};
