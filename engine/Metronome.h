#pragma once

#include "engine/TapTempo.h"
#include "instruments/MidiFilePlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** The processor's metronome: a beat clock that follows the host's transport, the playing MIDI
    file or its own tempo, synthesises short clicks into a buffer of its own, and publishes the
    current beat for the beat lights.

    Threads: the settings are written by the message thread and read by the audio thread once
    per block; the published beat state is written by the audio thread and read by the
    interface's timers. All of them are atomics with relaxed order, since every value stands on
    its own. */
class Metronome final
{
public:
    static constexpr double minimumBpm = 20.0;
    static constexpr double maximumBpm = 400.0;

    enum ClockSource
    {
        ownClock = 0,
        hostClock = 1,
        fileClock = 2
    };

    enum Waveform
    {
        sine = 0,
        triangle = 1,
        noisySine = 2     // a sine multiplied by white noise
    };

    /** One of the four click sounds; `sound` indexes clickSounds. */
    struct ClickSound
    {
        const char* name;
        Waveform waveform;
        double accentHz, normalHz;
        double accentMs, normalMs;
        float level;
    };

    static constexpr int numClickSounds = 4;
    static const std::array<ClickSound, numClickSounds> clickSounds;

    Metronome();

    /** Off the audio thread, before processing (re)starts. */
    void prepare (double sampleRate);

    /** Audio thread, once per block. Clears clickBuffer and adds this block's clicks to every
        channel. playHead is the host's in the plug-in and null in the standalone application;
        position is invalid unless the metronome follows the playing MIDI file. */
    void process (juce::AudioBuffer<float>& clickBuffer, juce::AudioPlayHead* playHead, int numSamples,
                  const PlayerPositionInfo& position) noexcept;

    /** Starting restarts the clock at the next block (with an accented click on the own clock). */
    void setRunning (bool shouldRun) noexcept;
    bool isRunning() const noexcept       { return running.load (std::memory_order_relaxed); }

    /** Numerator 1..16, denominator 1..32. */
    void setTimeSignature (int numerator, int denominator) noexcept;

    /** Starts a click at a sample offset of the current block, replacing one still sounding. An
        offset beyond the block starts it at the beginning of the next block. */
    void triggerClick (int sampleOffset, bool accented, bool subdivisionClick) noexcept;

    // Settings: message thread writes, audio thread reads.
    std::atomic<double> bpm { 120.0 };          // kept within 20..400 by its writers
    std::atomic<int> numerator { 4 };           // 1..16
    std::atomic<int> denominator { 4 };         // 1..32
    std::atomic<int> subdivision { 1 };         // clicks per beat, 1..4
    std::atomic<int> sound { 0 };               // index into clickSounds
    std::atomic<float> volume { 0.7f };         // 0..1
    std::atomic<bool> accent { true };          // the first beat of a bar uses the accent click
    std::atomic<bool> audible { true };         // the processor adds the clicks to the output
    std::atomic<bool> inCapture { false };      // the processor adds them to what is recorded and metered
    std::atomic<bool> hostSync { true };        // follow the host's transport when it plays

    // Published beat state: audio thread writes, interface reads.
    std::atomic<int> beatIndex { 0 };           // 0-based beat in the bar
    std::atomic<int> barIndex { 0 };            // 0-based
    std::atomic<float> beatPhase { 0.0f };      // 0..1 within the beat
    std::atomic<double> effectiveBpm { 120.0 };
    std::atomic<bool> following { false };      // the tempo comes from outside; taps are ignored
    std::atomic<int> effectiveNumerator { 4 };
    std::atomic<int> effectiveDenominator { 4 };
    std::atomic<int> clockSource { ownClock };
    std::atomic<int> beatCounter { 0 };         // +1 at every beat and resynchronisation

    TapTempo tapTempo { *this };

private:
    struct RunningClick
    {
        int remaining = 0;
        int length = 0;
        int startOffset = 0;
        double phase = 0.0;        // radians
        double frequency = 1000.0; // Hz
        float level = 0.4f;
        int waveform = sine;
    };

    void processHostClock (const juce::AudioPlayHead::PositionInfo&, double hostBpm, double ppq,
                           juce::AudioBuffer<float>&, int n, bool isRunning) noexcept;
    void processFileClock (const PlayerPositionInfo&, juce::AudioBuffer<float>&, int n, bool isRunning) noexcept;
    void processOwnClock (juce::AudioBuffer<float>&, int n, bool isRunning, bool justReset) noexcept;

    /** Adds the running click to the block up to (not including) sample `end`. */
    void renderClick (juce::AudioBuffer<float>&, int end) noexcept;
    void finishBlock (juce::AudioBuffer<float>&, int n, bool isRunning) noexcept;
    void startClickAt (juce::AudioBuffer<float>&, int offset, bool accented, bool subdivisionClick) noexcept;
    void computeSamplesPerBeat (double tempo, int beatDenominator) noexcept;

    /** Back to the start of a bar with no click sounding (audio thread, or before playback). */
    void resetCounters() noexcept;

    std::atomic<bool> running { false };
    std::atomic<bool> resetRequested { false };

    double sampleRate = 44100.0;
    double samplesPerBeat = 22050.0;

    // Own clock (audio thread).
    double samplesSinceBeat = 0.0;
    double samplesSinceSubdivision = 0.0;
    int beatCount = 0;
    int barCount = 0;
    int subdivisionClicksGiven = 0;
    double samplesPerBeatTempo = 120.0;
    int samplesPerBeatDenominator = 4;
    int lastJumpCount = 0;

    // Outside clocks: the last beat that clicked, so a beat at a block boundary sounds once.
    double lastHostQuarter = -1.0e300;
    double lastHostPpq = -1.0e300;
    juce::int64 lastFileBeatKey = -1;

    RunningClick click;
    juce::Random noise;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Metronome)
};
