#include "processor/TonefoldProcessor.h"

#include "log/CrashHistory.h"
#include "log/CrashLog.h"
#include "log/Log.h"
#include "platform/CrashSignals.h"
#include "platform/ModulePinning.h"
#include "platform/ProcessAndPipes.h"
#include "platform/SessionEnd.h"

TonefoldProcessor::BusesProperties TonefoldProcessor::createBusesProperties (WrapperType wrapper)
{
    auto properties = BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    if (wrapper != wrapperType_Standalone)
        properties = properties.withInput ("Input", juce::AudioChannelSet::stereo(), true);

    return properties;
}

juce::File TonefoldProcessor::defaultAppDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tonefold");
}

TonefoldProcessor::TonefoldProcessor (const juce::File& dataFolder)
    : juce::AudioProcessor (createBusesProperties (juce::PluginHostType::getPluginLoadedAs())),
      externalInstrument ([&dataFolder]
                          {
                              ExternalInstrument::Environment environment;
                              environment.dataFolder = dataFolder;
                              return environment;
                          }()),
      appDataFolder (dataFolder)
{
    for (auto& v : noteVelocity)
        v.store (0, std::memory_order_relaxed);

    for (auto& word : pressedMask)
        word.store (0, std::memory_order_relaxed);

    for (auto& word : soundingMask)
        word.store (0, std::memory_order_relaxed);

    sourceBus.setEnabled (SourceBus::appSlot, true);
    for (const auto slot : { SourceBus::appSlot, SourceBus::desktopSlot, SourceBus::inputSlot })
        sourceBus.setTrackMask (slot, 1);

    // The log and the crash handler live until the process ends, so the code they run must stay
    // mapped even when a host unloads the plug-in.
    pinModuleInMemory();
    CrashLog::initialiseOnce (appDataFolder);

    const juce::String wrapperName = wrapperType == wrapperType_Standalone
                                         ? juce::String ("Standalone")
                                         : juce::String (getWrapperTypeDescription (wrapperType));
    logLine ("--- Tonefold starting (format: " + wrapperName + ") ---");

    if (wrapperType == wrapperType_Standalone)
        beginApplicationRun();

    // Pipes and ffmpeg logs of takes whose process crashed stay in the temporary folder otherwise.
    if (const auto removed = ProcessAndPipes::removeAbandonedFolders(); removed > 0)
        logLine ("Video: removed " + juce::String (removed) + " temporary take folder(s) left by an ended process");

    externalInstrument.initialise();

    // A port found by name, or back under a new identifier, is saved under its current identifier.
    hardwareMidiOut.onDeviceIdChanged = [this] (const juce::String& identifier) { hardwareMidiOutId = identifier; };
    loadPrefs();
}

void TonefoldProcessor::beginApplicationRun()
{
    runMarker = std::make_unique<RunMarker> (appDataFolder);

    // The audio device's thread is the framework's: its first block installs a stack made now.
    platform::prepareCallbackSignalStack();

    // The end of the desktop session (logout, shutdown, kill, the display going away) closes the
    // application as its close button does, so takes, layout and settings are kept.
    if (juce::JUCEApplicationBase::isStandaloneApp())
    {
        SessionEnd::watch ([]
        {
            if (auto* application = juce::JUCEApplicationBase::getInstance())
                application->systemRequestedQuit();
        });
    }

    if (runMarker->lastRunEndedUnexpectedly())
    {
        logLine ("The last run ended unexpectedly.");

        // Reading the history finishes the records that run left, while the program file on disk
        // is still the one whose lines they name.
        CrashHistory::toJson();
        crashReportOfferPending.store (true);
    }
}

TonefoldProcessor::~TonefoldProcessor()
{
    logLine ("shutdown: processor teardown begin");
    aliveFlag->store (false);

    finishMidiTakeOnQuit();
    finishAudioTakeOnQuit();

    if (videoRecorder != nullptr)
    {
        logLine ("shutdown: stopping video recorder");
        videoRecorder->stop();

        // A take running at quit is saved: the recorder waits for its file as it goes, while the
        // sound it reads from is still here.
        videoRecorder.reset();
    }

    logLine ("shutdown: auto-updater begin");
    updater.shutdown();
    logLine ("shutdown: auto-updater done");

    // Every take is in its file: from here on, a signal ends the process as it would anyway.
    if (runMarker != nullptr)
        SessionEnd::stopWatching();

    logLine ("shutdown: processor teardown body done (members destruct after this line)");
}

//==============================================================================
void TonefoldProcessor::finishMidiTakeOnQuit()
{
    // What was played is the user's performance: a take running at quit is written like any other.
    if (! midiRecorder.isRecording())
        return;

    logLine ("shutdown: finishing the MIDI take");

    if (stopMidiTake() == juce::File() && ! midiRecorder.didLastSaveFail())
        logLine ("MIDI take empty -- nothing saved");
}

void TonefoldProcessor::finishAudioTakeOnQuit()
{
    if (! recorder.isTakeRunning())
        return;

    logLine ("shutdown: finishing the audio take");
    stopAudioTake();

    for (const auto& file : recorder.lastSavedFiles())
        logLine ("Audio take saved: " + file.getFileName());
}

juce::File TonefoldProcessor::stopMidiTake()
{
    const auto file = midiRecorder.stopAndSave();

    if (file != juce::File() && file.existsAsFile())
    {
        logLine ("MIDI take saved: " + file.getFileName());
        return file;
    }

    if (midiRecorder.didLastSaveFail())
        logLine ("MIDI take lost: could not write the file in " + midiRecorder.getOutputFolder().getFullPathName());

    return {};
}

//==============================================================================
const juce::String TonefoldProcessor::getName() const { return "Tonefold"; }
double TonefoldProcessor::getTailLengthSeconds() const { return 0.0; }
bool TonefoldProcessor::acceptsMidi() const { return true; }
bool TonefoldProcessor::producesMidi() const { return true; }
bool TonefoldProcessor::isMidiEffect() const { return false; }
bool TonefoldProcessor::hasEditor() const { return true; }
int TonefoldProcessor::getNumPrograms() { return 1; }
int TonefoldProcessor::getCurrentProgram() { return 0; }
void TonefoldProcessor::setCurrentProgram (int) {}
const juce::String TonefoldProcessor::getProgramName (int) { return {}; }
void TonefoldProcessor::changeProgramName (int, const juce::String&) {}

bool TonefoldProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();

    return input.isDisabled() || input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
}

//==============================================================================
void TonefoldProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // The first block after a (re)start releases every note that was held.
    releaseAllNotesRequest.store (true);
    player.requestReleaseAll();

    // Nothing may write into the source bus while it is re-sized. The input slot stays off until
    // the tap is open again, so no capture delay is applied for a slot without a writer.
    const auto desktopCaptureWasEnabled = desktopCaptureEnabled.load();
    const auto inputTapWasOpen = inputTap.isOpen();
    setDesktopCaptureEnabled (false);
    sourceBus.setEnabled (SourceBus::inputSlot, false);
    inputTap.close();

    // A device restart ends a video take that is still recording; one the user already stopped
    // is left to finish. The recorder's sound thread may go on reading the video ring until the
    // take is finished, so the ring is rebuilt for the new rate only once that thread has ended.
    auto videoRingDeferred = false;

    if (videoRecorder != nullptr && (videoRecorder->isPullingAudio() || videoRecorder->isRecording()))
    {
        videoRingDeferred = true;
        videoRingSwapPending = true;

        // What was recorded up to here is finished and announced like any stopped take.
        if (videoRecorder->isRecording())
        {
            reportVideoFailure ("Recording stopped mid-take: the audio device restarted, which tears down the capture. "
                                "Nothing was lost before that point.");
            videoErrorKeepsFile = true;
        }

        std::weak_ptr<std::atomic<bool>> alive = aliveFlag;

        juce::MessageManager::callAsync ([this, alive]
        {
            auto flag = alive.lock();

            if (flag == nullptr || ! flag->load())
                return;

            // Stopped as the user's stop does: the file is finished and announced.
            if (videoRecorder != nullptr && videoRecorder->isRecording())
                stopVideoRecording();

            swapVideoRingWhenIdle();
        });
    }

    preparedSampleRate = sampleRate;
    preparedBlockSize = maximumBlockSize;
    const auto scratchSamples = juce::jmax (1, maximumBlockSize);

    analysisTap.setSampleRate (sampleRate);
    sourceBus.prepare (sampleRate, scratchSamples);

    // The rings are swapped in without suspension: the framework never runs a block meanwhile.
    {
        auto previous = clipRing.swapIn (AudioRing::allocate (sampleRate, 60.0, 2 * juce::jmax (1, recordTrackCount)), sampleRate);
        juce::ignoreUnused (previous);
    }
    if (! videoRingDeferred)
    {
        auto previous = videoRing.swapIn (AudioRing::allocate (sampleRate, 2.0, 8), sampleRate);
        juce::ignoreUnused (previous);
    }

    for (auto* scratch : { &inputCopy, &sourceMix, &metronomeOut, &appMix })
    {
        scratch->setSize (2, scratchSamples, false, true, false);
        scratch->clear();
    }

    trackBuffer.setSize (8, scratchSamples, false, true, false);
    trackBuffer.clear();

    // Room for the longest capture delay (0.4 s) beside one block.
    const auto delayLength = juce::nextPowerOfTwo (scratchSamples + (int) std::floor (0.4 * sampleRate) + 3);
    delayLine.setSize (2, delayLength, false, true, false);
    delayLine.clear();
    delayMask = delayLength - 1;
    delayWriteIndex = 0;
    lastCaptureDelay = -1;

    metronome.prepare (sampleRate);
    player.prepare (sampleRate);
    instrumentLimiter.prepare (sampleRate);

    // Room for a full block of file events and display-only copies without allocating.
    for (auto* scratch : { &playerMidi, &displayOnlyMidi })
        scratch->ensureSize (8192);

    keyboardSyncMidi.ensureSize (2048);

    // A full panic is 16 note-offs for each of 128 notes plus two controllers per channel, about
    // 18.7 KB of events; with room left for the block's own MIDI. The host's copy of the block and
    // the instrument's and the synthesiser's shares of it can hold all of that too.
    for (auto* scratch : { &panicMidi, &hostMidiCopy, &instrumentMidi, &synthMidi })
        scratch->ensureSize (32768);

    silentInputs.prepare (sampleRate);

    if (desktopCaptureWasEnabled)
        setDesktopCaptureEnabled (true);

    // Reopened from the saved choice, so an input that was replaced by the default while it was
    // unplugged comes back once it is there again.
    if (inputTapWasOpen)
        openAudioInput (true);

    synth.setCurrentPlaybackSampleRate (sampleRate);

    sampledInstrument.setPlaybackConfig (sampleRate, maximumBlockSize);
    applyInternalInstrument();

    externalInstrument.prepare (sampleRate, maximumBlockSize);

    hardwareMidiOut.prepare (sampleRate);

    prepared = true;

    // A hosted plug-in from a restored state is created only now that the sample rate is known.
    restoreExternalInstrument();

    const auto outId = hardwareMidiOutId.get();
    const auto outName = hardwareMidiOutName.get();

    if (outId.isNotEmpty() || outName.isNotEmpty())
    {
        hardwareMidiOut.openDevice (outId, outName);

        if (outName.isEmpty() && hardwareMidiOut.isOpen())
            hardwareMidiOutName = hardwareMidiOut.getDeviceName();
    }
}

void TonefoldProcessor::restoreExternalInstrument()
{
    if (! prepared || pendingExternalInstrument == nullptr)
        return;

    externalInstrument.restorePlugin (*pendingExternalInstrument, preparedSampleRate, preparedBlockSize);
    pendingExternalInstrument.reset();
}

std::unique_ptr<juce::XmlElement> TonefoldProcessor::createInstrumentStateXml() const
{
    if (pendingExternalInstrument != nullptr)
        return std::make_unique<juce::XmlElement> (*pendingExternalInstrument);

    return externalInstrument.createStateXml();
}

void TonefoldProcessor::releaseResources()
{
    // The device is stopping: the player forgets its notes without sending note-offs, the
    // hardware port gets its all-notes-off.
    player.playing = false;
    player.prepare (preparedSampleRate);
    externalInstrument.releaseResources();
    hardwareMidiOut.release();
    silentInputs.release();
}
