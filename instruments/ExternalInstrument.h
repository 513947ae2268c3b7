#pragma once

#include "instruments/OwnPlugin.h"
#include "instruments/ScanJob.h"
#include "instruments/ScannerSuperprocess.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** Which plug-in files a scan looks at: a fast scan skips plug-ins that are not instruments and
    files that failed before; a thorough one forgets past failures and looks at everything whose
    listing is not up to date. */
enum class ScanMode
{
    fast = 0,
    thorough = 1
};

/** Hosts at most one VST3 instrument plug-in for the processor, and keeps the list of known
    plug-ins with the scans that fill it.

    Everything runs on the message thread except render (audio thread) and prepare and
    releaseResources (the thread that prepares or releases the processor). */
class ExternalInstrument final : public juce::Timer
{
public:
    /** Where the host keeps its files and looks for plug-ins and its scan worker. The defaults are
        the user's own; tests pass temporary folders. */
    struct Environment
    {
        juce::File dataFolder = defaultDataFolder();
        juce::File scannerExecutable = scannerExecutablePath();
        juce::FileSearchPath pluginSearchPath { "~/.vst3;/usr/lib/vst3;/usr/local/lib/vst3" };
        ScanBudgets scanBudgets;
        /** The program's own bundle when it runs as a plug-in: never scanned, offered or loaded. */
        juce::File ownBundle = OwnPlugin::runningBundle();
    };

    /** The "Tonefold" folder inside the user's application data folder. */
    static juce::File defaultDataFolder();

    ExternalInstrument();
    explicit ExternalInstrument (Environment environment);
    ~ExternalInstrument() override;

    std::function<void (int done, int total, const juce::String& inFlight)> onScanProgress;
    std::function<void()> onScanFinished;
    std::function<void()> onPluginLoaded;
    std::function<void (const juce::String& message)> onNotice;
    std::function<void()> onBeforeUnload; // lets the window showing the instance's editor close first

    /** Adds the VST3 format and the out-of-process scanner, then reads the plug-in list file. */
    void initialise();

    void selectPlugin (const juce::PluginDescription& description);

    /** Recreates the plug-in an "ExternalInstrument" element describes, with its saved state.
        The plug-in must be a listed, not blacklisted entry of the scanned plug-in list. */
    void restorePlugin (const juce::XmlElement& element, double sampleRate, int blockSize);

    void unloadPlugin();

    /** The hosted plug-in and its state. While a restore's plug-in is still being created, a copy
        of the element that restore was given, so a save made meanwhile loses nothing. */
    std::unique_ptr<juce::XmlElement> createStateXml() const;

    /** True from a restore's start until its plug-in is in place or failed. */
    bool isRestoring() const noexcept { return restoringElement != nullptr; }
    juce::String getPluginName() const;
    bool hasPlugin() const;

    /** The hosted instance, for the message thread only (its editor window and control labels). */
    juce::AudioPluginInstance* getHostedInstance() const noexcept { return instance.get(); }

    /** The instrument plug-ins of the list, one per name, a VST3 one preferred; never this
        program's own plug-in. */
    juce::Array<juce::PluginDescription> getInstrumentTypes() const;

    void prepare (double sampleRate, int blockSize);

    /** Audio thread: renders the hosted instance into buffer; false (and buffer untouched) when
        nothing is hosted or the instance is being exchanged. */
    bool render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    void releaseResources();

    void startScan (ScanMode mode);
    std::vector<ScanCandidate> collectScanCandidates (ScanMode mode);
    bool isScanning() const noexcept { return scanning; }
    bool isScannerHelperPresent() const noexcept { return scannerHelperPresent; }
    bool isScanCompleted() const noexcept { return scanCompleted; }
    int getCachedCount() const noexcept { return cachedCount; }
    int getSkippedCount() const noexcept { return skippedCount; }

    void timerCallback() override;

    void writePluginList (bool completed);
    void readPluginList();
    juce::File pluginListFile() const;

    /** The largest plug-in list read (thousands of plug-ins take a few megabytes). */
    static constexpr juce::int64 maxPluginListBytes = 32 * 1024 * 1024;
    juce::File deadMansPedalFile() const;
    juce::File loadingMarkerFile() const;

    juce::KnownPluginList& getKnownPlugins() noexcept { return knownPlugins; }

private:
    struct PluginLoadRequest;
    struct PluginRestoreRequest;

    bool isBlockedByLoadingMarker (const juce::String& name);
    void writeLoadingMarker (const juce::String& name);
    void deleteLoadingMarker();
    std::optional<juce::PluginDescription> findListedPlugin (const juce::PluginDescription& description) const;
    void refuseUnlisted (const juce::PluginDescription& description);
    bool refuseOwnPlugin (const juce::PluginDescription& description);
    void completeCreation (const PluginLoadRequest& request,
                           const juce::MemoryBlock* restoreState,
                           std::unique_ptr<juce::AudioPluginInstance> created,
                           const juce::String& error);
    void deleteMarkerIfItNames (const juce::String& name);
    static void applyStereoLayout (juce::AudioPluginInstance& plugin);
    void swapInstance (std::unique_ptr<juce::AudioPluginInstance> newInstance, int channels);
    void finishLaneScan();
    void stepInProcessScan();

    const Environment environment;

    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;

    juce::CriticalSection instanceLock;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    // Written by prepare (the host's thread) and read when an instance is created (message thread).
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> blockSize { 512 };

    bool scanning = false;
    bool scannerHelperPresent = false;
    std::atomic<int> scanTotal { 0 };
    juce::File deadMansPedal;
    double scanStartMs = 0.0, lastProgressLogMs = 0.0, lastListWriteMs = 0.0;
    int cachedCount = 0, skippedCount = 0;
    std::unique_ptr<ScanJob> scanJob;
    std::vector<ScanCandidate> inProcessQueue;
    int inProcessNext = 0;

    std::atomic<int> loadGeneration { 0 };
    int liveCreationGeneration = 0; // the creation under way, 0 when none
    int hostedOutputChannels = 0;
    juce::AudioBuffer<float> scratch;
    bool scanCompleted = false;
    juce::String markerWrittenHere; // the name in the marker file while this host's creation runs
    std::unique_ptr<juce::XmlElement> restoringElement; // the element of the restore under way

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExternalInstrument)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExternalInstrument)
};

/** Whether a VST3 bundle's module information marks it as an instrument, or cannot tell. */
bool isInstrumentBundle (const juce::File& bundle);

/** The busy lanes as "File.vst3 (12 s)", sorted, at most two of them and "+N more". */
juce::String scanInFlightText (const std::vector<LaneSlot>& slots, double nowMs);
