#pragma once

#include "capture/AudioRecorder.h"
#include "capture/CaptureBackends.h"
#include "engine/AnalysisTap.h"
#include "processor/AtomicText.h"
#include "processor/AudioThreadPriority.h"
#include "processor/AutoUpdater.h"
#include "engine/AudioRing.h"
#include "engine/InputMeterTap.h"
#include "processor/KeyboardStateBridge.h"
#include "engine/Metronome.h"
#include "engine/SafetyLimiter.h"
#include "engine/SilentMidiInputs.h"
#include "engine/SourceBus.h"
#include "processor/TonefoldPrefs.h"
#include "instruments/ExternalInstrument.h"
#include "instruments/HardwareMidiOut.h"
#include "instruments/MidiFilePlayer.h"
#include "instruments/MidiPerformanceRecorder.h"
#include "instruments/SampledInstrument.h"
#include "instruments/FmSynth.h"
#include "log/RunMarker.h"
#include "platform/X11ErrorGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

/** The engine object of both the application and the plug-in. It owns every engine component for
    its whole life, holds the settings that the state and the preferences persist, and runs the block
    callback that keeps the held-note state the rest of the program reads.

    Settings are members named after the key that persists them; the message thread writes them
    and the block callback reads each once per block. Those the block callback reads are relaxed
    atomics. */
class TonefoldProcessor final : public juce::AudioProcessor
{
public:
    /** appDataFolder is where the process log lives; the per-user "Tonefold" folder by default. */
    explicit TonefoldProcessor (const juce::File& appDataFolder = defaultAppDataFolder());
    ~TonefoldProcessor() override;

    static juce::File defaultAppDataFolder();

    /** The bus layout: a stereo "Output" bus, and a stereo "Input" bus unless the wrapper is the
        standalone one (whose audio input comes through the input meter tap instead). */
    static BusesProperties createBusesProperties (WrapperType wrapper);

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Services for the message thread.

    /** Keys held, ascending (a snapshot; the two halves may come from consecutive blocks). */
    std::vector<int> getPressedNotes() const;

    /** Keys held or held by the sustain pedal, ascending. */
    std::vector<int> getSoundingNotes() const;

    /** The same two lists written into the caller's vectors, which keep their storage. */
    void getPressedNotes (std::vector<int>& notes) const;
    void getSoundingNotes (std::vector<int>& notes) const;

    /** Velocity of the latest note-on of a note; 100 for a note outside 0..127. */
    int getNoteVelocity (int note) const;

    /** Stores the internal-instrument choice and makes the sampled instrument follow it. */
    void setInternalInstrument (const juce::String& id);

    /** Reads a MIDI file on this thread and, when it loads, hands it to the player in place of the
        current one. On failure the current file keeps playing and error holds the reason. */
    bool loadMidiFile (const juce::String& path, juce::String& error);

    /** Stops the player, releases its notes and removes its file. */
    void ejectMidiFile();

    /** Plays the file at the metronome's tempo: tempo scale = metronome bpm / the file's tempo. */
    void updatePlayerTempoScale();

    /** Message thread: loads the sampled instrument named by internalInstrument (unless it is
        already loaded or loading), or unloads it for "synth" or an instrument not installed. */
    void applyInternalInstrument();

    /** Where the built-in sampled instruments are looked for: beside the program, then in the
        data folder. */
    juce::Array<juce::File> instrumentSearchFolders() const;

    /** Stores a copy of a widget's settings as the default for new widgets of that type. */
    void setWidgetDefaults (const juce::String& typeId, const juce::XmlElement& settings);

    /** The delay, in samples, by which the program's own sound reaches the source mix so that it
        meets sources captured with latency: the sync offset, one block and the extra capture
        latency, rounded to the nearest sample (ties to even), never below 0 and never more than
        the delay line (of delayLineLength samples) can hold beside one block. */
    static int computeCaptureDelay (int captureSyncMs, int blockSize, double sampleRate,
                                    double extraLatencySeconds, int delayLineLength);

    /** The last capture delay above 0 that the block callback used; -1 after a prepare. */
    int getLastCaptureDelay() const noexcept { return lastCaptureDelay; }
    int getDelayLineLength() const noexcept { return delayLine.getNumSamples(); }

    bool isStandalone() const noexcept { return wrapperType == wrapperType_Standalone; }
    bool isPrepared() const noexcept { return prepared; }
    double getPreparedSampleRate() const noexcept { return preparedSampleRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    //==============================================================================
    // Engine components and published state, in construction order.

    /** The application's mark of a run under way (null in a plug-in). Declared first so it goes
        last: only a run that got through its whole teardown has ended properly. */
    std::unique_ptr<RunMarker> runMarker;

    /** X errors of the framework's windows never reach a host's handler while this instance
        exists: its editor, a hosted plug-in's window and the editor's peer all go before it. */
    X11ErrorGuard xErrorGuard;

    /** First built and last destroyed: the update library may report until the very end. Started
        by the application's editor only. */
    AutoUpdater updater;

    juce::MidiKeyboardState keyboardState;
    KeyboardStateBridge keyboardBridge { keyboardState };

    /** The application's device thread notes itself here; the editor's frame timer has its
        real-time priority asked for. Tests replace the request before the first block. */
    AudioThreadPriority audioThreadPriority;

    // 128-bit note masks, two 64-bit words each (notes 0..63, 64..127); each word stored whole.
    std::array<std::atomic<juce::uint64>, 2> pressedMask {};
    std::array<std::atomic<juce::uint64>, 2> soundingMask {};
    std::array<std::atomic<juce::uint8>, 128> noteVelocity {};
    std::atomic<int> pitchBend { 0 };    // -8192..8191
    std::atomic<int> modWheel { 0 };     // 0..127

    FmSynth synth;

    /** At the internal instrument's output: chords at full velocity stay below full scale, quiet
        playing passes bit for bit. */
    SafetyLimiter instrumentLimiter;

    ExternalInstrument externalInstrument;
    HardwareMidiOut hardwareMidiOut;
    SampledInstrument sampledInstrument;
    AnalysisTap analysisTap;
    SourceBus sourceBus;
    AudioRing clipRing;
    AudioRecorder recorder { &clipRing };
    MidiPerformanceRecorder midiRecorder;
    Metronome metronome;
    MidiFilePlayer player;

    //==============================================================================
    // Settings, named after the key that persists them.

    std::atomic<int> soundSource { 0 };
    AtomicText internalInstrument { "cp80" };
    AtomicText hardwareMidiOutId, hardwareMidiOutName;
    int themeMode = 0;
    juce::uint32 accentColour = 0xffff5b5b;
    juce::String accentPaint;
    juce::uint32 canvasBgColour = 0;
    bool canvasTransparent = false;
    juce::String canvasBgImage;
    int canvasBgFit = 0;
    float canvasBgDim = 0.35f;
    juce::Array<juce::uint32> savedAccents;
    bool glowEnabled = true;
    float glowAmount = 1.0f;
    juce::String globalFont;
    int noteNames = 0;
    int vizColorMap = -1;
    int globalKeyIndex = 0;
    bool statusBarVisible = true;
    std::array<bool, 7> statusBarItem { true, true, true, true, true, true, true };
    int recordFormat = 0;
    // The block callback reads these five and the three player flags below (relaxed, once per
    // block) while the message thread may write them.
    std::atomic<bool> sustainEnabled { false };
    std::atomic<int> analysisSource { 0 };
    std::atomic<bool> passInputToOutput { false };
    AtomicText inputDevice;   // the state writer may read it on a host thread
    bool inputMono = true;
    int videoRes = 0, videoFps = 60;
    int videoFormat = 1; // 0 ".mov (H.264)", 1 ".mp4 (H.264)": H.264 takes are MPEG-4 files unless the user picks QuickTime
    int videoMaxSizeMB = 0, videoTargetSeconds = 60;
    bool videoAlpha = false;
    int videoAlphaCodec = 1;
    AtomicText videoSaveDir;   // the state writer may read it on a host thread
    bool syphonEnabled = false;
    int syphonAlphaMode = 1;
    bool copyRecordingToClipboard = true;
    std::atomic<int> captureSyncMs { 0 };
    std::atomic<bool> playerSyncMetronomeTempo { true }, playerSendToPluginOut { false }, playerInMidiTakes { false };
    AtomicText playerFile;

    //==============================================================================
    std::atomic<int> noteOnCount { 0 };
    /** One more for every block the block callback runs; the editor watches it for a device
        that stopped calling back. */
    std::atomic<int> audioCallbackCount { 0 };
    SilentMidiInputs silentInputs;
    juce::int64 midiTakeSamplePosition = 0;

    // Record-track routing: which tracks go to the clip ring and the recorders, as channel pairs.
    std::array<int, 4> recordTrackIds { 0, 0, 0, 0 };
    int recordTrackCount = 1;
    bool recordTracksPending = false;

    InputMeterTap inputTap { sourceBus };
    AudioRing videoRing;

    /** Shared with every asynchronous callback the processor hands out; false once the processor
        is being destroyed, so such a callback then does nothing. */
    std::shared_ptr<std::atomic<bool>> aliveFlag = std::make_shared<std::atomic<bool>> (true);

    // Panic: set by the message thread; the next block releases every held note and adds their
    // number to releasedNoteCount.
    std::atomic<bool> releaseAllNotesRequest { false };
    std::atomic<int> releasedNoteCount { 0 };

    /** A hosted instrument read from a state or a layout, waiting until the processor knows its
        sample rate; null when none waits. */
    std::unique_ptr<juce::XmlElement> pendingExternalInstrument;

    /** Recreates the hosted instrument from pendingExternalInstrument once the processor has
        been prepared (until then the element keeps waiting), then drops the element. */
    void restoreExternalInstrument();

    /** What a saved state or layout carries of the hosted instrument: a copy of the element a
        restore waits with or is creating its plug-in from, else the hosted plug-in's own state.
        Message thread. */
    std::unique_ptr<juce::XmlElement> createInstrumentStateXml() const;

    /** The cached "WidgetDefaults" element of the preferences; null until first needed. */
    std::unique_ptr<juce::XmlElement> widgetDefaults;

    const juce::File appDataFolder;

    //==============================================================================
    // Preferences file (ProcessorState.cpp). The preference-only settings live in
    // prefs; the six app-wide ones (savedAccents, glowEnabled, glowAmount, globalFont, noteNames,
    // recordFormat) and widgetDefaults are the members above and are copied in and out.

    TonefoldPrefs prefs;

    /** prefs.xml in the data folder (which is created when missing). */
    juce::File prefsFile() const;
    void loadPrefs();
    void savePrefs();

    void setMidiInputSilent (const juce::MidiDeviceInfo& input, bool silent);
    void setMidiInputDisabled (const juce::MidiDeviceInfo& input, bool disabled);
    bool isMidiInputSilent (const juce::String& identifier, const juce::String& name) const;
    bool isMidiInputDisabled (const juce::String& identifier, const juce::String& name) const;

    //==============================================================================
    // Record tracks, takes and the capture features (ProcessorCapture.cpp).

    /** How capture objects are made; empty entries mean this build has no such back-end. */
    CaptureBackends captureBackends = defaultCaptureBackends();

    /** The back-ends of this platform: the alpha codecs are those of the process's ffmpeg, asked
        on first use; the window video recorder is made only when that ffmpeg was found. */
    static CaptureBackends defaultCaptureBackends();

    /** Free bytes on the volume of a folder; 0 or less when unknown. Replaceable for tests. */
    std::function<juce::int64 (const juce::File&)> freeDiskSpace = [] (const juce::File& folder) { return folder.getBytesFreeOnVolume(); };

    void updateRecordTracks();
    juce::Array<int> getRecordTracks() const;
    /** False, changing nothing, while a WAV or video take runs. */
    bool setSourceTracks (int slot, int mask);
    /** Ends the WAV take and applies a routing change that waited for it. */
    void stopAudioTake();

    /** Ends the MIDI take and writes it; logs the saved file, or the folder of a take that could
        not be written. Returns the file, or a default File when nothing was saved. */
    juce::File stopMidiTake();

    /** A WAV take, a window video take or a MIDI take is running. */
    bool isAnyTakeRecording() const noexcept;

    bool startVideoRecording (juce::ComponentPeer* window, int topInset);
    void stopVideoRecording();
    bool isVideoTakeActive() const noexcept { return videoTakeActive.load(); }
    /** A stopped video take whose file is still being finished; its report follows. */
    bool isVideoTakeSaving() const noexcept { return videoTakeSaving.load(); }
    bool isAlphaVideoAvailable() const;
    int effectiveAlphaCodec() const;
    juce::File videoFileName() const;
    juce::File getVideoFolder() const;
    int videoBitrate() const;
    double estimateVideoByteRate() const;
    void reportVideoFailure (const juce::String& text);
    bool takeVideoError (juce::String& text);
    /** A video error waits for the editor (it is not taken by this) that says the take's file
        is not to be reported as saved; a notice that a take was cut short but kept is not one. */
    bool hasVideoErrorPending() const noexcept { return videoErrorPending.load() && ! videoErrorKeepsFile.load(); }
    juce::File getLastVideoFile() const;
    /** Set when the last take stopped at its size limit; the editor exchanges it with false. */
    std::atomic<bool> videoStoppedAtLimit { false };

    /** How one window video take ended. */
    struct VideoTakeResult
    {
        int takeId = 0;              // getVideoTakeId() while that take ran
        juce::File file;             // the file the take saved; none when it saved nothing
        bool stoppedAtLimit = false; // the take ended at its size limit
        int sizeLimitMB = 0;         // the size limit the take ran with; 0 none
    };

    /** The result of the take that ended last, handed out once: false when none waits. A new
        take drops a result nobody took. Message thread. */
    bool takeVideoTakeResult (VideoTakeResult& result);

    /** The id of the take started last; 0 before the first. */
    int getVideoTakeId() const noexcept { return videoTakeId.load(); }

    bool isLiveOutputAvailable() const;

    /** Why the standalone program cannot publish now; empty while it can, and in a plug-in or a
        build without live output, where there is nothing to explain. */
    juce::String getLiveOutputUnavailableText() const;

    bool startLiveOutput (juce::ComponentPeer* window, int topInset, juce::String& error);
    void stopLiveOutput();
    /** True while a live output exists and publishes the window. */
    bool isLiveOutputRunning() const;
    /** The live output, for its status queries; null until one was first started. */
    const LiveOutput* getLiveOutput() const noexcept { return liveOutput.get(); }
    /** Hands the window chrome's height to a live output, when one exists. */
    void setLiveOutputTopInset (int px);
    void setDesktopCaptureEnabled (bool on);
    bool isDesktopCaptureEnabled() const noexcept { return desktopCaptureEnabled.load(); }
    void setAudioInputDevice (const juce::String& name);
    void openAudioInput (bool on);

    /** Stores a permission prompt code (1 microphone, 2 desktop audio) unless one waits already;
        returns the code that was waiting. */
    int requestPermission (int code);
    bool takePermissionRequest (int& code);
    bool takeInputNotice (juce::String& text);

    /** True once when the application's last run ended without closing properly, so that the
        first editor offers a bug report about it. Message thread. */
    bool takeCrashReportOffer() noexcept { return crashReportOfferPending.exchange (false); }

private:
    /** The settings the block callback uses, read once at the top of each block (audio thread). */
    struct BlockSettings
    {
        bool sustainEnabled = false;
        int analysisSource = 0;
        bool passInputToOutput = false;
        int captureSyncMs = 0;
        bool playerSyncMetronomeTempo = true;
        bool playerSendToPluginOut = false;
        bool playerInMidiTakes = false;
    };

    /** Marks the application's run and takes note of how the last one ended. */
    void beginApplicationRun();

    /** Rebuilds the video ring for the prepared rate when a device restart asked for it and no
        take's sound thread reads it any more. Message thread. */
    void swapVideoRingWhenIdle();

    void readBlockSettings() noexcept;
    void finishMidiTakeOnQuit();
    void finishAudioTakeOnQuit();
    void renderSoundSource (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& instrumentEvents, int numSamples);
    void mergePlayerMidi (juce::MidiBuffer& midi);
    void releasePlayerNotesOnUserPlay (const juce::MidiBuffer& midi);
    void recordMidiTake (const juce::MidiBuffer& midi, int numSamples);
    juce::MidiBuffer& instrumentMidiOf (juce::MidiBuffer& midi);
    const juce::MidiBuffer& synthMidiOf (const juce::MidiBuffer& midi);
    void swapPlayerFile (std::unique_ptr<LoadedMidiFile> newFile);
    void updateNoteState (const juce::MidiBuffer& midi);
    void echoSustainedNotesOnKeyboard (int numSamples);
    void publishMasks() noexcept;
    void buildSourceMixAndFeedTaps (juce::AudioBuffer<float>& output, int n, int inputs, int outputs,
                                    const PlayerPositionInfo& position);
    int currentCaptureDelay() const noexcept;

    // Scratch buffers, sized in prepareToPlay so the block callback does not allocate.
    juce::AudioBuffer<float> inputCopy, sourceMix, metronomeOut, appMix, delayLine, trackBuffer;
    juce::MidiBuffer playerMidi, hostMidiCopy, displayOnlyMidi, instrumentMidi, keyboardSyncMidi;
    juce::MidiBuffer panicMidi;   // the panic's or the file's releases followed by the block's own
    juce::MidiBuffer synthMidi;   // the block's channel messages, when it holds longer ones

    BlockSettings blockSettings;

    // Held-note state, written only by the block callback.
    bool sustainDown = false;
    std::array<bool, 128> noteDown {}, keyboardEcho {}, sustained {};
    juce::uint16 inputSustainChannels = 0;
    std::array<juce::uint64, 2> inputNoteMask {};

    // The own sound's delay line: a power-of-two ring.
    int delayWriteIndex = 0, delayMask = 0, lastCaptureDelay = -1;

    double preparedSampleRate = 44100.0;
    int preparedBlockSize = 512;
    bool prepared = false;

    // Window video take state, and the capture objects made on first use. They come last so that
    // they go first: before the rings, the source bus and the input tap their threads use.
    int videoPull (float* destination, int frames);
    std::atomic<bool> videoTakeActive { false };
    std::atomic<bool> videoTakeSaving { false };
    bool videoRingSwapPending = false;   // message thread: a restart's new video ring waits for the take to end
    std::atomic<bool> videoErrorPending { false };
    std::atomic<bool> videoErrorKeepsFile { false };   // the waiting text is a notice about a file that is kept
    std::atomic<int> videoTakeId { 0 };
    int64_t videoReadCursor = 0;
    int videoChannels = 1;
    std::vector<std::vector<float>> videoPullScratch;
    std::vector<float*> videoPullPointers;
    juce::String videoError;
    juce::File lastVideoFile;
    VideoTakeResult videoTakeResult;                  // guarded by videoLock
    std::atomic<bool> videoTakeResultPending { false };
    juce::CriticalSection videoLock;
    std::atomic<bool> desktopCaptureEnabled { false };   // read by the block callback for the capture delay
    std::atomic<int> permissionRequest { 0 };
    std::atomic<bool> crashReportOfferPending { false };
    std::atomic<bool> inputNoticePending { false };
    juce::String inputNotice;
    std::unique_ptr<VideoRecorder> videoRecorder;
    std::unique_ptr<LiveOutput> liveOutput;
    std::unique_ptr<DesktopAudioCapture> desktopCapture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonefoldProcessor)
};
