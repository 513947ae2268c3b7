#pragma once

#include "instruments/SfzRegion.h"
#include "instruments/SfzSample.h"
#include "instruments/SfzVoice.h"

#include <functional>
#include <memory>
#include <vector>

/** A sample player for instruments in the SFZ format.

    Loading (parse, decode every sample into memory) happens in loadSfzFile. Events are queued
    with their frame offset in the coming block and take effect at that frame when renderBlock
    runs. The engine is not thread-safe: the caller keeps loading, configuration and rendering
    apart (the sampled instrument does so with its lock). Events and rendering never allocate. */
class SfzEngine final
{
public:
    SfzEngine();
    ~SfzEngine();

    void setSampleRate (float newSampleRate);
    void setSamplesPerBlock (int newSamplesPerBlock);

    /** Allocates the voices; sounding notes are cut. */
    void setNumVoices (int numVoices);
    int getNumVoices() const noexcept { return (int) voices.size(); }

    /** Reads the instrument and decodes its samples. On failure the previous instrument stays
        in place and getLastError() names the file and line at fault. shouldStop, when given, is
        asked before each sample file is read; when it says yes the load ends there, as a failure
        that keeps the previous instrument. */
    bool loadSfzFile (const juce::String& path, const std::function<bool()>& shouldStop = {});
    const juce::String& getLastError() const noexcept { return lastError; }
    int getNumRegions() const noexcept { return (int) regions.size(); }

    // Events, each at a frame offset (delay) into the next rendered block.
    void noteOn (int delay, int noteNumber, int velocity) noexcept;
    void noteOff (int delay, int noteNumber, int velocity) noexcept;
    void cc (int delay, int ccNumber, int ccValue) noexcept;

    /** Pitch wheel position -8192..8191; the full swing bends two semitones either way. */
    void pitchWheel (int delay, int pitch) noexcept;

    /** Cuts every voice; takes effect after the events queued before it. */
    void allSoundOff() noexcept;

    /** Overwrites the two channels with the next numFrames of sound. */
    void renderBlock (float* const* stereoOutput, int numFrames) noexcept;

    int getNumActiveVoices() const noexcept;

    /** The most memory the decoded samples of one instrument may take; a larger instrument is
        refused as a whole. */
    static constexpr juce::int64 defaultSampleMemoryLimit = (juce::int64) 2048 * 1024 * 1024;
    void setSampleMemoryLimit (juce::int64 bytes) noexcept   { sampleMemoryLimit = bytes; }

    static constexpr int defaultNumVoices = 64;
    static constexpr int eventCapacity = 4096;
    static constexpr float bendRangeCents = 200.0f;

private:
    struct LoadedRegion
    {
        SfzRegion region;
        const SfzSample* sample = nullptr;
        juce::uint64 sequenceCounter = 0;
    };

    enum class EventType { noteOn, noteOff, controller, pitchWheel, allSoundOff };

    struct Event
    {
        EventType type;
        int delay;
        int first;
        int second;
    };

    void queue (EventType type, int delay, int first, int second) noexcept;
    void apply (const Event& event) noexcept;
    void startNote (int noteNumber, int velocity) noexcept;
    void stopNote (int noteNumber) noexcept;
    void releaseKey (int noteNumber) noexcept;
    /** What happened to a key, for choosing the regions it sets off. */
    enum class KeyMoment { pressed, letGo, ended };

    void triggerRegions (KeyMoment moment, int noteNumber, int velocity) noexcept;
    bool answers (SfzRegion::Trigger trigger, KeyMoment moment) const noexcept;
    SfzVoice& findVoice() noexcept;
    void cutEverything() noexcept;
    void renderVoices (float* left, float* right, int numFrames) noexcept;

    double sampleRate = 48000.0;
    int samplesPerBlock = 1024;

    std::vector<std::unique_ptr<SfzSample>> samples;
    std::vector<LoadedRegion> regions;
    std::vector<SfzVoice> voices;
    std::vector<Event> events;
    juce::String lastError;
    juce::int64 sampleMemoryLimit = defaultSampleMemoryLimit;

    bool keyDown[128] = {};
    int keysDown = 0;
    bool keySustained[128] = {};
    int keyVelocity[128] = {};
    bool sustainPedal = false;
    float bendCents = 0.0f;
    juce::uint64 notesStarted = 0;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SfzEngine)
};
