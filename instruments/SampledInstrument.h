#pragma once

#include "instruments/SfzEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/** One choice of internal instrument: the FM synthesiser ("synth", no path) or an installed
    sampled instrument with the absolute path of its .sfz file. */
struct InternalInstrumentInfo
{
    juce::String id;
    juce::String name;
    juce::String path;
};

/** Where the built-in sampled instruments are looked for, in order: "Instruments" beside the
    module that holds this code, then "Instruments" in the user's Tonefold data folder. */
juce::Array<juce::File> defaultInstrumentSearchFolders();

/** The FM synthesiser entry, then every built-in sampled instrument found in the folders (the
    first folder that has an instrument's file wins). */
juce::Array<InternalInstrumentInfo> listInternalInstruments (const juce::Array<juce::File>& searchFolders = defaultInstrumentSearchFolders());

/** Plays one SFZ instrument. Loading runs on a private loader thread; a generation count makes
    every load, unload and the destructor discard the result of older loads, and a load whose
    generation has passed stops at its next sample file. The audio thread only try-locks, and the
    caller plays the FM synthesiser when render() returns false. */
class SampledInstrument final
{
public:
    SampledInstrument();
    ~SampledInstrument();

    /** Called on the message thread when the newest load has finished: (instrument id, success). */
    std::function<void (const juce::String&, bool)> onLoadFinished;

    /** Stores the device's rate and largest block; configures the engine now only if no load
        holds it (a running load picks the values up itself). */
    void setPlaybackConfig (double sampleRate, int blockSize);

    /** Message thread: starts loading asynchronously and returns at once. */
    void load (const juce::String& instrumentId, const juce::String& sfzPath);

    /** Message thread: stops rendering; what the engine holds stays in memory. */
    void unload();

    /** Audio thread: plays the block's MIDI and adds the instrument into the buffer. Returns
        false, touching nothing, when it cannot render this block. */
    bool render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, float gain) noexcept;

    bool isLoaded() const noexcept          { return loaded.load(); }
    bool isLoading() const noexcept         { return loading.load(); }
    juce::String getCurrentId() const;

    static constexpr int numVoices = 128;

private:
    void configureEngine();
    void runLoadJob (juce::WeakReference<SampledInstrument> weak, int jobGeneration,
                     const juce::String& instrumentId, const juce::String& sfzPath);
    bool shouldStopLoad (int jobGeneration) const noexcept;
    void setCurrentId (const juce::String& newId);

    std::unique_ptr<SfzEngine> engine;
    juce::CriticalSection lock;
    std::atomic<bool> loaded { false };
    std::atomic<bool> loading { false };
    std::atomic<int> generation { 0 };

    // Orders a finishing load against load() and unload(), so a load that is superseded while
    // it finishes can never mark itself loaded. Held only for a few instructions.
    juce::CriticalSection stateLock;

    std::unique_ptr<juce::ThreadPool> loaderPool;
    mutable juce::SpinLock currentIdLock;
    juce::String currentId;
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> blockSize { 1024 };
    juce::AudioBuffer<float> renderBuffer;
    juce::Reverb reverb;
    float reverbAmount = 0.15f;
    float lastAppliedReverbAmount = -1.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SampledInstrument)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampledInstrument)
};
