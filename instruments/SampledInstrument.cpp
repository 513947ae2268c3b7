#include "instruments/SampledInstrument.h"

#include "log/ShutdownStepTimer.h"
#include "platform/CrashSignals.h"

namespace
{
struct BuiltInInstrument
{
    const char* id;
    const char* name;
    const char* relativePath;
};

constexpr BuiltInInstrument builtInInstruments[] = {
    { "cp80",      "CP80 El. Grand",  "E-Pianos/CP80/CP80.sfz" },
    { "wurlitzer", "Wurlitzer EP200", "E-Pianos/Wurlitzer EP200/Wurlitzer EP200.sfz" },
    { "pianet",    "Pianet T",        "E-Pianos/Pianet T/Pianet T.sfz" },
};
} // namespace

juce::Array<juce::File> defaultInstrumentSearchFolders()
{
    // currentExecutableFile is the module that holds this code: the application, or the
    // plug-in's own library inside its bundle.
    return { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("Instruments"),
             juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tonefold").getChildFile ("Instruments") };
}

juce::Array<InternalInstrumentInfo> listInternalInstruments (const juce::Array<juce::File>& searchFolders)
{
    juce::Array<InternalInstrumentInfo> list;
    list.add ({ "synth", "Synth", {} });

    for (auto& instrument : builtInInstruments)
    {
        for (auto& folder : searchFolders)
        {
            auto candidate = folder.getChildFile (instrument.relativePath);

            if (candidate.existsAsFile())
            {
                list.add ({ instrument.id, instrument.name, candidate.getFullPathName() });
                break;
            }
        }
    }

    return list;
}

SampledInstrument::SampledInstrument()
    : engine (std::make_unique<SfzEngine>()),
      loaderPool (std::make_unique<juce::ThreadPool> (1))
{
}

SampledInstrument::~SampledInstrument()
{
    const ShutdownStepTimer step ("sampledInstrument");
    ++generation;

    // Pending completion messages find no instrument. A running load sees the new generation at
    // its next sample file and stops; it is waited for here, however long that takes, because it
    // holds the lock and writes into the engine, which go with this object. (The pool's own
    // destructor would give up after a few seconds and kill the thread mid-write.)
    masterReference.clear();
    loaderPool->removeAllJobs (true, -1);
    loaderPool.reset();
}

void SampledInstrument::setPlaybackConfig (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;

    const juce::ScopedTryLock tryLock (lock);

    if (tryLock.isLocked())
        configureEngine();
}

void SampledInstrument::configureEngine()
{
    auto rate = sampleRate.load();
    auto size = juce::jmax (1, blockSize.load());

    engine->setSampleRate ((float) rate);
    engine->setSamplesPerBlock (size);
    engine->setNumVoices (numVoices);

    if (renderBuffer.getNumSamples() < size)
        renderBuffer.setSize (2, size);

    reverb.setSampleRate (rate);
    reverb.reset();
    lastAppliedReverbAmount = -1.0f;
}

juce::String SampledInstrument::getCurrentId() const
{
    const juce::SpinLock::ScopedLockType sl (currentIdLock);
    return currentId;
}

void SampledInstrument::setCurrentId (const juce::String& newId)
{
    juce::String old;

    {
        const juce::SpinLock::ScopedLockType sl (currentIdLock);
        old = std::exchange (currentId, newId);
    }
}

void SampledInstrument::load (const juce::String& instrumentId, const juce::String& sfzPath)
{
    int jobGeneration = 0;

    {
        const juce::ScopedLock sl (stateLock);
        loaded = false;
        loading = true;
        setCurrentId (instrumentId);
        jobGeneration = ++generation;
    }

    // The weak reference is made here, on the message thread: making the first one creates the
    // shared master, which the destructor clears on this thread. The pool belongs to this object
    // and is emptied in its destructor before any other member goes, so the job may use this
    // object directly; only the completion message, which can arrive later, needs the reference.
    juce::WeakReference<SampledInstrument> weak (this);

    loaderPool->addJob ([this, weak, jobGeneration, instrumentId, sfzPath]
                        {
                            runLoadJob (weak, jobGeneration, instrumentId, sfzPath);
                        });
}

void SampledInstrument::unload()
{
    const juce::ScopedLock sl (stateLock);
    loaded = false;
    loading = false;
    ++generation;
    setCurrentId ({});
}

bool SampledInstrument::shouldStopLoad (int jobGeneration) const noexcept
{
    if (generation != jobGeneration)
        return true;

    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

void SampledInstrument::runLoadJob (juce::WeakReference<SampledInstrument> weak, int jobGeneration,
                                    const juce::String& instrumentId, const juce::String& sfzPath)
{
    platform::ensureAlternateSignalStack();

    // The destructor moves the generation on before anything else, so the generation alone tells
    // this thread that the instrument is going; the weak reference is only read on the message
    // thread, where it is cleared.
    if (shouldStopLoad (jobGeneration))
        return;

    bool success = false;

    {
        const juce::ScopedLock sl (lock);

        if (shouldStopLoad (jobGeneration))
            return;

        configureEngine();
        success = engine->loadSfzFile (sfzPath, [this, jobGeneration] { return shouldStopLoad (jobGeneration); });
        configureEngine();
    }

    {
        const juce::ScopedLock sl (stateLock);

        if (generation != jobGeneration)
            return;

        loaded = success;
        loading = false;
    }

    juce::MessageManager::callAsync ([weak, jobGeneration, instrumentId, success]
                                     {
                                         auto* instrument = weak.get();

                                         if (instrument != nullptr && instrument->generation == jobGeneration
                                             && instrument->onLoadFinished != nullptr)
                                             instrument->onLoadFinished (instrumentId, success);
                                     });
}

bool SampledInstrument::render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, float gain) noexcept
{
    if (! loaded)
        return false;

    const juce::ScopedTryLock tryLock (lock);

    if (! tryLock.isLocked())
        return false;

    const auto numFrames = buffer.getNumSamples();

    if (numFrames > renderBuffer.getNumSamples() || buffer.getNumChannels() == 0)
        return false;

    // The raw bytes are read directly: building a juce::MidiMessage could allocate.
    for (const auto event : midi)
    {
        if (event.numBytes < 1)
            continue;

        const auto* data = event.data;
        const auto delay = event.samplePosition;
        const auto status = data[0] & 0xf0;
        const int first = event.numBytes > 1 ? data[1] : 0;
        const int second = event.numBytes > 2 ? data[2] : 0;

        if (data[0] >= 0xf0 || event.numBytes < 2)
            continue;

        if (status == 0x90 && second > 0)
        {
            engine->noteOn (delay, first, second);
        }
        else if (status == 0x80 || status == 0x90)
        {
            engine->noteOff (delay, first, second);
        }
        else if (status == 0xb0)
        {
            if (first == 120 || first == 123)
                engine->allSoundOff();
            else
                engine->cc (delay, first, second);
        }
        else if (status == 0xe0)
        {
            engine->pitchWheel (delay, second * 128 + first - 8192);
        }
    }

    renderBuffer.clear();
    float* channels[] = { renderBuffer.getWritePointer (0), renderBuffer.getWritePointer (1) };
    engine->renderBlock (channels, numFrames);

    if (reverbAmount > 0.001f)
    {
        if (reverbAmount != lastAppliedReverbAmount)
        {
            juce::Reverb::Parameters parameters;
            parameters.roomSize = 0.45f;
            parameters.damping = 0.5f;
            parameters.wetLevel = reverbAmount;
            parameters.dryLevel = 1.0f;
            parameters.width = 1.0f;
            parameters.freezeMode = 0.0f;
            reverb.setParameters (parameters);
            lastAppliedReverbAmount = reverbAmount;
        }

        reverb.processStereo (channels[0], channels[1], numFrames);
    }

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.addFrom (channel, 0, renderBuffer, juce::jmin (channel, 1), 0, numFrames, gain);

    return true;
}
