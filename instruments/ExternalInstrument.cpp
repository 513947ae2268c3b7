/*
 * Loads, exchanges and renders the hosted plug-in, and fills the list that decides what may be
 * loaded. A selection or restore is matched against that list, leaves a marker file on disk and
 * starts an asynchronous creation; completeCreation then hands over the state, prepares the
 * instance and puts it in place. Generation numbers let an answer overtaken by a later request or
 * unload be dropped. The instance changes hands under instanceLock, which render only tries to
 * take. Scans are driven by the timer, through worker lanes or one file per tick. initialise must
 * run before any of this.
 */
#include "instruments/ExternalInstrument.h"

#include "log/Log.h"
#include "log/ShutdownStepTimer.h"
#include "platform/OwnFile.h"
#include "platform/RegularFile.h"
#include "platform/XmlText.h"
#include "instruments/OutOfProcessScanner.h"
#include "instruments/ScanMarkers.h"

#include <algorithm>
#include <string_view>

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// An empty folder gives an empty File, which writePluginList takes as a sign to keep the list in
// memory only. Otherwise the folder is created on the way, so even asking for a path can touch the
// disk.
juce::File inDataFolder (const juce::File& folder, const char* name)
{
    if (folder == juce::File())
        return {};

    folder.createDirectory();
    return folder.getChildFile (name);
}

// The list file is rewritten at most this often during a scan, so a crash loses little.
constexpr double listWriteIntervalMs = 2000.0;
constexpr double progressLogIntervalMs = 5000.0;
constexpr int laneTimerMs = 100;
constexpr int inProcessTimerMs = 1;
constexpr juce::int64 largestModuleInfoBytes = 4 * 1024 * 1024;
// render resizes the scratch buffer without giving memory back, so a plug-in with up to this many
// outputs, at no more than the prepared block size, causes no allocation on the audio thread.
constexpr int preparedScratchChannels = 8;

/** A hosted plug-in's saved state as it is handed back to it. The framework's VST3 host reads a
    state that is an XML state block with its own XML parser, which is not safe on malformed
    text: such a block is read with the program's reader first and handed over as the framework
    itself writes it; false when the reader refuses it. Any other state goes over as it is. */
bool readableSavedState (const juce::MemoryBlock& saved, juce::MemoryBlock& handedOver)
{
    handedOver.reset();

    if (! platform::isXmlStateBlock (saved.getData(), saved.getSize()))
    {
        handedOver = saved;
        return true;
    }

    const auto element = platform::parseXmlStateBlock (saved.getData(), saved.getSize());

    if (element == nullptr)
        return false;

    // Writing the parsed tree out again means the plug-in's host code parses text made by the
    // framework, not the bytes that came with the document.
    juce::AudioProcessor::copyXmlToBinary (*element, handedOver);
    return true;
}
} // namespace

//==============================================================================
struct ExternalInstrument::PluginLoadRequest
{
    // The raw pointer may be used only after weakOwner has been found non-null, because the
    // creation can finish after the owner is gone.
    ExternalInstrument* owner = nullptr;
    juce::WeakReference<ExternalInstrument> weakOwner;
    // The value of loadGeneration when the request was made; a different value on completion means
    // that the request has been overtaken.
    int generation = 0;
    juce::String pluginName;
};

// Adds the decoded state. The callback captures the whole request by value, so the state lives
// until the creation answers.
struct ExternalInstrument::PluginRestoreRequest : ExternalInstrument::PluginLoadRequest
{
    juce::MemoryBlock state;
};

//==============================================================================
juce::File ExternalInstrument::defaultDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tonefold");
}

ExternalInstrument::ExternalInstrument() : ExternalInstrument (Environment {}) {}

ExternalInstrument::ExternalInstrument (Environment environmentIn) : environment (std::move (environmentIn)) {}

// The scan job goes first, while the plug-in list it was given still exists. unloadPlugin calls
// onBeforeUnload, so whatever that callback refers to has to outlive this object.
ExternalInstrument::~ExternalInstrument()
{
    {
        const ShutdownStepTimer step ("externalInstrument");

        stopTimer();

        const auto wasScanning = scanning;
        scanJob.reset();

        if (wasScanning)
            writePluginList (false); // the next start must see that this scan never finished

        unloadPlugin();
    }

    // Creations still pending find a null weakOwner from here on and return without touching the
    // members about to be destroyed.
    masterReference.clear();
}

juce::File ExternalInstrument::pluginListFile() const { return inDataFolder (environment.dataFolder, "pluginList.xml"); }
juce::File ExternalInstrument::deadMansPedalFile() const { return inDataFolder (environment.dataFolder, "deadMansPedal.txt"); }
juce::File ExternalInstrument::loadingMarkerFile() const { return inDataFolder (environment.dataFolder, "loadingPlugin.txt"); }

void ExternalInstrument::initialise()
{
    formatManager.addFormat (new juce::VST3PluginFormat());
    knownPlugins.setCustomScanner (std::make_unique<OutOfProcessScanner> (environment.scannerExecutable,
                                                                          environment.scanBudgets.firstAttemptMs));
    // Decided once: a helper that appears later is not noticed until initialise runs again, and
    // scans stay in-process until then.
    scannerHelperPresent = environment.scannerExecutable != juce::File() && environment.scannerExecutable.existsAsFile();
    readPluginList();
}

//==============================================================================
void ExternalInstrument::writePluginList (bool completed)
{
    auto xml = knownPlugins.createXml();

    if (xml == nullptr)
        return;

    xml->setAttribute ("tonefoldScanCompleted", completed ? "1" : "0");
    scanCompleted = completed;

    const auto file = pluginListFile();

    if (file != juce::File() && ! xml->writeTo (file))
        ScanMarkers::noteFailedWrite (file, "Scan", "the plug-in list lives on only until the program ends.");
}

void ExternalInstrument::readPluginList()
{
    juce::MemoryBlock bytes;

    // This is also the way out on a first start, when there is no file yet: the list stays empty
    // and scanCompleted stays false.
    if (! platform::readOwnFile (pluginListFile(), maxPluginListBytes, bytes))
        return;

    const auto xml = platform::parseXmlText (bytes.getData(), bytes.getSize());

    if (xml == nullptr)
    {
        logLine ("Plug-ins: " + pluginListFile().getFullPathName() + " could not be read; the list starts empty.");
        return;
    }

    knownPlugins.recreateFromXml (*xml);
    // A list without the attribute counts as completed.
    scanCompleted = xml->getBoolAttribute ("tonefoldScanCompleted", true);
}

//==============================================================================
bool ExternalInstrument::isBlockedByLoadingMarker (const juce::String& name)
{
    const auto marker = loadingMarkerFile();

    if (! marker.existsAsFile())
        return false;

    // A marker that this host wrote for a creation still under way (a selection made again before
    // the first one finished) is not a sign of a crash: only one left by an earlier run is.
    const auto text = ScanMarkers::readLoadingMarker (marker);
    const auto blocked = text == name && text != markerWrittenHere;
    deleteLoadingMarker();

    if (! blocked)
        return false;

    logLine ("Skipping plugin that previously crashed during loading: " + name);

    if (onNotice)
        onNotice ("Plugin '" + name + "' previously crashed and was blocked. Select it again to retry.");

    return true;
}

void ExternalInstrument::writeLoadingMarker (const juce::String& name)
{
    ScanMarkers::writeLoadingMarker (loadingMarkerFile(), name);
    // Kept in memory as well, so that isBlockedByLoadingMarker can tell this run's own marker from
    // one left on disk by a run that ended.
    markerWrittenHere = name;
}

void ExternalInstrument::deleteLoadingMarker()
{
    loadingMarkerFile().deleteFile();
    markerWrittenHere.clear();
}

// Returns the list's own entry, matched by format, id and file; the name is not compared, so a
// renamed plug-in is still found. A blacklisted file is turned down before the entries are looked
// at.
std::optional<juce::PluginDescription> ExternalInstrument::findListedPlugin (const juce::PluginDescription& description) const
{
    if (knownPlugins.getBlacklistedFiles().contains (description.fileOrIdentifier))
        return std::nullopt;

    for (const auto& listed : knownPlugins.getTypes())
        if (listed.pluginFormatName == description.pluginFormatName
            && listed.uniqueId == description.uniqueId
            && listed.fileOrIdentifier == description.fileOrIdentifier)
            return listed;

    return std::nullopt;
}

void ExternalInstrument::refuseUnlisted (const juce::PluginDescription& description)
{
    logLine ("Refusing to load a plugin that is not in the scanned plugin list: " + description.name
             + " (" + description.fileOrIdentifier + ")");

    if (onNotice)
        onNotice ("Plugin '" + description.name + "' is not among the scanned plugins. Rescan plugins, then select it again.");
}

bool ExternalInstrument::refuseOwnPlugin (const juce::PluginDescription& description)
{
    if (! OwnPlugin::isOwnPlugin (description, environment.ownBundle))
        return false;

    logLine ("Refusing to load Tonefold's own plugin inside Tonefold: " + description.name + " ("
             + description.fileOrIdentifier + ")");

    if (onNotice)
        onNotice ("Plugin '" + description.name + "' is Tonefold itself and cannot be hosted inside Tonefold.");

    return true;
}

// An overtaken request may clear away only its own marker; one that names another plug-in stays.
void ExternalInstrument::deleteMarkerIfItNames (const juce::String& name)
{
    const auto marker = loadingMarkerFile();

    if (marker.existsAsFile() && ScanMarkers::readLoadingMarker (marker) == name)
        deleteLoadingMarker();
}

// Unloads first, so a selection that is then refused or blocked leaves nothing hosted.
// restorePlugin does it the other way round and unloads only once its checks have passed.
void ExternalInstrument::selectPlugin (const juce::PluginDescription& description)
{
    unloadPlugin();

    if (refuseOwnPlugin (description))
        return;

    const auto listed = findListedPlugin (description);

    if (! listed.has_value())
    {
        refuseUnlisted (description);
        return;
    }

    const auto chosen = *listed;

    if (isBlockedByLoadingMarker (chosen.name))
        return;

    // unloadPlugin has already raised the counter once, so a first selection goes from 0 to 1
    // there and gets generation 2 here.
    const auto generation = ++loadGeneration;
    liveCreationGeneration = generation;
    // The marker must be on disk before creation starts: if the plug-in takes the process down,
    // this file is all the next run has to go by.
    writeLoadingMarker (chosen.name);

    PluginLoadRequest request { this, this, generation, chosen.name };

    formatManager.createPluginInstanceAsync (chosen, sampleRate, blockSize,
        [request] (std::unique_ptr<juce::AudioPluginInstance> created, const juce::String& error)
        {
            if (request.weakOwner.get() == nullptr)
                return; // the instance, if any, goes with the argument

            request.owner->completeCreation (request, nullptr, std::move (created), error);
        });
}

void ExternalInstrument::restorePlugin (const juce::XmlElement& element, double newSampleRate, int newBlockSize)
{
    // Stored before the checks, so the new rate and block size hold for later creations even when
    // this restore is refused.
    sampleRate = newSampleRate;
    blockSize = newBlockSize;

    const auto* child = element.getFirstChildElement();
    juce::PluginDescription described;

    if (child == nullptr || ! described.loadFromXml (*child))
        return;

    if (refuseOwnPlugin (described))
        return;

    // The document only names the plug-in; what gets loaded is the list's own entry for it.
    const auto listed = findListedPlugin (described);

    if (! listed.has_value())
    {
        refuseUnlisted (described);
        return;
    }

    const auto chosen = *listed;

    if (isBlockedByLoadingMarker (chosen.name))
        return;

    // Being a restore is signalled to completeCreation by a non-null state pointer, so an element
    // without saved state still counts as one, with an empty block.
    PluginRestoreRequest request;
    const auto stateText = element.getStringAttribute ("pluginState");

    if (stateText.isNotEmpty())
        request.state.fromBase64Encoding (stateText);

    // Must come before the fields below are set, since it raises loadGeneration and clears both
    // liveCreationGeneration and restoringElement. From a counter of 5, the unload makes it 6 and
    // this request becomes 7.
    unloadPlugin();

    request.owner = this;
    request.weakOwner = this;
    request.generation = ++loadGeneration;
    request.pluginName = chosen.name;
    liveCreationGeneration = request.generation;
    // From here createStateXml answers with this copy, since there is no instance to ask until the
    // creation completes.
    restoringElement = std::make_unique<juce::XmlElement> (element);

    writeLoadingMarker (chosen.name);

    formatManager.createPluginInstanceAsync (chosen, newSampleRate, newBlockSize,
        [request] (std::unique_ptr<juce::AudioPluginInstance> created, const juce::String& error)
        {
            if (request.weakOwner.get() == nullptr)
                return;

            request.owner->completeCreation (request, &request.state, std::move (created), error);
        });
}

// Final stage of both selectPlugin and restorePlugin. The marker stays on disk through state
// hand-over and preparation, so a crash in either also blocks the plug-in next time. An instance
// that is not swapped in is destroyed with the argument on return.
void ExternalInstrument::completeCreation (const PluginLoadRequest& request,
                                           const juce::MemoryBlock* restoreState,
                                           std::unique_ptr<juce::AudioPluginInstance> created,
                                           const juce::String& error)
{
    const auto restoring = restoreState != nullptr;

    // Say A was selected as generation 2. If it is then unloaded, the counter is 3 and no creation
    // is live, so A's leftover marker is removed. If A is instead selected again as generation 4,
    // that creation is live and the marker is left to it.
    if (loadGeneration.load() != request.generation)
    {
        // While a newer creation runs, the marker is that creation's, even under the same name.
        if (liveCreationGeneration == 0)
            deleteMarkerIfItNames (request.pluginName);

        return;
    }

    // Cleared before the outcome is known, so a failed restore also ends here and isRestoring
    // turns false either way.
    liveCreationGeneration = 0;
    restoringElement.reset();

    if (created == nullptr)
    {
        logLine ((restoring ? "Failed to restore plugin: " : "Failed to load plugin: ") + error);
        deleteLoadingMarker();

        if (onNotice)
            onNotice (error);

        return;
    }

    int channels = 0;
    juce::MemoryBlock stateToHandOver;
    // A selection, or a restore with no saved state, counts as readable but leaves stateToHandOver
    // empty, and so setStateInformation is not called for it.
    const auto stateReadable = ! restoring || restoreState->isEmpty() || readableSavedState (*restoreState, stateToHandOver);

    if (! stateReadable)
    {
        logLine ("Plugin state of " + request.pluginName + " refused: it is not well-formed XML ("
                 + juce::String ((juce::int64) restoreState->getSize()) + " bytes); the plugin keeps its defaults");

        if (onNotice)
            onNotice ("Plugin '" + request.pluginName + "' could not get its saved settings back: they are damaged. "
                      "It was loaded with its default settings.");
    }

    // Code of the plug-in runs in this block. An exception ends the load with a notice and before
    // the swap, so a half-prepared instance never reaches render.
    try
    {
        if (restoring && stateReadable && ! stateToHandOver.isEmpty())
            created->setStateInformation (stateToHandOver.getData(), (int) stateToHandOver.getSize());

        applyStereoLayout (*created);
        // Read after the layout request, because the plug-in may have refused it; render relies on
        // the count the plug-in really has.
        channels = created->getTotalNumOutputChannels();

        // The current values are used, not those the creation started with, since prepare may have
        // changed them in the meantime.
        created->setRateAndBufferSizeDetails (sampleRate, blockSize);
        created->prepareToPlay (sampleRate, blockSize);
    }
    catch (...)
    {
        logLine (restoring ? "Plugin threw during restore/prepare" : "Plugin threw an exception during prepareToPlay");
        deleteLoadingMarker();

        if (onNotice)
            onNotice (restoring ? "Plugin crashed during state restoration" : "Plugin crashed during preparation");

        return;
    }

    swapInstance (std::move (created), channels);
    deleteLoadingMarker();

    const auto name = getPluginName();

    if (restoring)
        logLine ("Restored plugin: " + name + " ("
                 + (restoreState->isEmpty() ? juce::String ("NO saved state")
                                            : juce::String ((juce::int64) restoreState->getSize()) + " bytes of state")
                 + ", gen " + juce::String (request.generation) + ")");
    else
        logLine ("Loaded plugin: " + name);

    if (onPluginLoaded)
        onPluginLoaded();
}

// Tries stereo in and out for a plug-in with one bus each way, then stereo out with every input
// disabled. With no input buses the loop adds nothing and only the output is asked for. A plug-in
// with several output buses, or one that refuses both, keeps its own layout, and render adapts the
// channels.
void ExternalInstrument::applyStereoLayout (juce::AudioPluginInstance& plugin)
{
    // The framework expects a layout with one entry per bus the plug-in has, so a request that
    // cannot fit the plug-in's buses is simply one it refuses.
    const auto inputBuses = plugin.getBusCount (true);
    const auto outputBuses = plugin.getBusCount (false);

    juce::AudioProcessor::BusesLayout stereoInOut;
    stereoInOut.inputBuses.add (juce::AudioChannelSet::stereo());
    stereoInOut.outputBuses.add (juce::AudioChannelSet::stereo());

    if (inputBuses == 1 && outputBuses == 1 && plugin.setBusesLayout (stereoInOut))
        return;

    if (outputBuses != 1)
        return;

    juce::AudioProcessor::BusesLayout stereoOut;

    for (int i = 0; i < inputBuses; ++i)
        stereoOut.inputBuses.add (juce::AudioChannelSet::disabled());

    stereoOut.outputBuses.add (juce::AudioChannelSet::stereo());
    plugin.setBusesLayout (stereoOut);
}

// Only the pointers and the channel count change under the lock. The old instance is released and
// destroyed after it, so a slow plug-in does not hold up the audio thread.
void ExternalInstrument::swapInstance (std::unique_ptr<juce::AudioPluginInstance> newInstance, int channels)
{
    if (instance != nullptr && onBeforeUnload)
        onBeforeUnload();

    std::unique_ptr<juce::AudioPluginInstance> old;

    {
        const juce::ScopedLock lock (instanceLock);
        old = std::move (instance);
        instance = std::move (newInstance);
        // Set under the same lock as the instance, so render never pairs one plug-in with the
        // channel count of another.
        hostedOutputChannels = channels;
    }

    if (old != nullptr)
        old->releaseResources();
}

// Also cancels a creation under way: raising the counter makes its answer stale. onBeforeUnload is
// called even when nothing is hosted, unlike in swapInstance.
void ExternalInstrument::unloadPlugin()
{
    if (onBeforeUnload)
        onBeforeUnload();

    ++loadGeneration;
    liveCreationGeneration = 0;
    restoringElement.reset();

    std::unique_ptr<juce::AudioPluginInstance> old;

    {
        const juce::ScopedLock lock (instanceLock);
        old = std::move (instance);
        hostedOutputChannels = 0;
    }

    if (old != nullptr)
        old->releaseResources();
}

// Builds what restorePlugin reads back: the description as first child and the state as base64 in
// an attribute. With nothing hosted the element has no child, which restorePlugin takes as nothing
// to do. The lock is not taken, since instances are replaced on this same thread, and holding it
// would silence render while the plug-in writes its state.
std::unique_ptr<juce::XmlElement> ExternalInstrument::createStateXml() const
{
    if (restoringElement != nullptr)
        return std::make_unique<juce::XmlElement> (*restoringElement);

    auto element = std::make_unique<juce::XmlElement> ("ExternalInstrument");

    if (instance != nullptr)
    {
        element->addChildElement (instance->getPluginDescription().createXml().release());

        juce::MemoryBlock state;
        instance->getStateInformation (state);
        element->setAttribute ("pluginState", state.toBase64Encoding());
    }

    return element;
}

juce::String ExternalInstrument::getPluginName() const
{
    const juce::ScopedLock lock (instanceLock);
    return instance != nullptr ? instance->getName() : juce::String();
}

bool ExternalInstrument::hasPlugin() const
{
    const juce::ScopedLock lock (instanceLock);
    return instance != nullptr;
}

juce::Array<juce::PluginDescription> ExternalInstrument::getInstrumentTypes() const
{
    juce::Array<juce::PluginDescription> result;

    for (const auto& description : knownPlugins.getTypes())
    {
        if (! description.isInstrument || OwnPlugin::isOwnPlugin (description, environment.ownBundle))
            continue;

        auto kept = std::find_if (result.begin(), result.end(),
                                  [&] (const juce::PluginDescription& d) { return d.name == description.name; });

        // The first entry of a name holds its place in the result, and a later VST3 entry of that
        // name overwrites it there. Among several VST3 entries with one name, the last one wins.
        if (kept == result.end())
            result.add (description);
        else if (description.pluginFormatName == "VST3")
            *kept = description;
    }

    return result;
}

//==============================================================================
void ExternalInstrument::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    // Sized here so that render normally finds enough room; a block size of zero still gets one
    // sample.
    scratch.setSize (preparedScratchChannels, juce::jmax (1, newBlockSize));

    const juce::ScopedLock lock (instanceLock);

    if (instance != nullptr)
        instance->prepareToPlay (newSampleRate, newBlockSize);
}

bool ExternalInstrument::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A try-lock, because the audio thread must not wait for the message thread. A block that
    // meets an exchange is reported as not rendered.
    const juce::ScopedTryLock lock (instanceLock);

    if (! lock.isLocked() || instance == nullptr)
        return false;

    const auto hosted = hostedOutputChannels;
    const auto channels = buffer.getNumChannels();
    const auto samples = buffer.getNumSamples();

    if (hosted <= 0 || hosted == channels)
    {
        instance->processBlock (buffer, midi);
        return true;
    }

    // With 6 hosted outputs and a stereo buffer, shared is 2: the plug-in works on 6 scratch
    // channels, and its first two are copied back while the other four are dropped.
    const auto shared = juce::jmin (hosted, channels);
    scratch.setSize (hosted, samples, false, false, true);
    // Resizing leaves old samples behind, and channels beyond the shared ones must reach the
    // plug-in silent. This is also why an already cleared buffer needs no copying.
    scratch.clear();

    for (int c = 0; c < shared; ++c)
        if (! buffer.hasBeenCleared())
            scratch.copyFrom (c, 0, buffer, c, 0, samples);

    instance->processBlock (scratch, midi);

    // Channels the plug-in does not fill would otherwise still carry the input.
    buffer.clear();

    for (int c = 0; c < shared; ++c)
        buffer.copyFrom (c, 0, scratch, c, 0, samples);

    // A mono plug-in is heard on both sides: its single channel, now in channel 0, is repeated in
    // channel 1.
    if (hosted == 1 && channels >= 2 && samples > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, samples);

    return true;
}

void ExternalInstrument::releaseResources()
{
    const juce::ScopedLock lock (instanceLock);

    if (instance != nullptr)
        instance->releaseResources();
}

//==============================================================================
bool isInstrumentBundle (const juce::File& bundle)
{
    const auto contents = bundle.getChildFile ("Contents");
    auto path = contents.getChildFile ("Resources").getChildFile ("moduleinfo.json").getFullPathName();
    auto info = std::make_unique<platform::RegularFile> (path.toRawUTF8(), largestModuleInfoBytes);

    // The second location is tried only when the first file is missing. One that exists but cannot
    // be read leads to the answer true further down.
    if (info->getStatus() == platform::RegularFile::Status::missing)
    {
        path = contents.getChildFile ("moduleinfo.json").getFullPathName();
        info = std::make_unique<platform::RegularFile> (path.toRawUTF8(), largestModuleInfoBytes);
    }

    // Read as the program's own files are: a pipe or a device in its place would wait or read
    // for ever on the message thread. What cannot be read says nothing, so the bundle is scanned.
    std::vector<char> bytes;

    if (! info->isOpen() || ! info->readAll (bytes) || bytes.empty())
        return true;

    // Searched as bytes: the file is not ours, and need not be valid text.
    const auto holds = [&bytes] (std::string_view word)
    {
        return std::search (bytes.begin(), bytes.end(), word.begin(), word.end()) != bytes.end();
    };

    // Without a closing quote, the search also finds longer values such as "Instrument|Piano". Any
    // string in the file that begins this way counts, so a doubtful bundle is scanned rather than
    // left out.
    return holds ("\"Instrument") || holds ("\"Synth");
}

juce::String scanInFlightText (const std::vector<LaneSlot>& slots, double now)
{
    juce::StringArray entries;

    // A lane with an empty file name is idle. Seconds are cut, not rounded: 12900 ms shows as 12
    // s.
    for (const auto& slot : slots)
        if (slot.file.isNotEmpty())
            entries.add (juce::File::createFileWithoutCheckingPath (slot.file).getFileName() + " ("
                         + juce::String ((juce::int64) ((now - slot.startMs) / 1000.0)) + " s)");

    // Sorted before the cut, so the two names shown depend on the files in flight and not on the
    // lanes they run in. Five busy lanes give two entries and "+3 more".
    entries.sort (false);

    if (entries.size() > 2)
    {
        const auto dropped = entries.size() - 2;
        entries.removeRange (2, dropped);
        entries.add ("+" + juce::String (dropped) + " more");
    }

    return entries.joinIntoString (", ");
}

// Lists the files a scan has to load and counts those left out. The instrument check comes before
// the listing check, so in a fast scan a listed non-instrument counts as skipped, not cached.
// Blacklisted files count as neither.
std::vector<ScanCandidate> ExternalInstrument::collectScanCandidates (ScanMode mode)
{
    cachedCount = 0;
    skippedCount = 0;
    std::vector<ScanCandidate> result;
    const auto fast = mode == ScanMode::fast;

    for (auto* format : formatManager.getFormats())
    {
        for (const auto& path : format->searchPathsForPlugins (environment.pluginSearchPath, true, false))
        {
            if (OwnPlugin::isInsideBundle (path, environment.ownBundle))
                continue;

            if (fast && format->getName() == "VST3" && ! isInstrumentBundle (juce::File (path)))
            {
                ++skippedCount;
                continue;
            }

            if (knownPlugins.isListingUpToDate (path, *format))
            {
                ++cachedCount;
                continue;
            }

            if (fast && knownPlugins.getBlacklistedFiles().contains (path))
                continue;

            result.push_back ({ format, path });
        }
    }

    return result;
}

// Works out the candidates, then hands them to worker lanes or to the in-process queue;
// timerCallback carries on from there. A call during a running scan does nothing.
void ExternalInstrument::startScan (ScanMode mode)
{
    if (scanning)
        return;

    deadMansPedal = deadMansPedalFile();
    const auto pedalLines = ScanMarkers::readPedalFile (deadMansPedal);

    // Collected before a thorough scan wipes the blacklist and the pedal file, since these names
    // decide which candidates count as retries.
    auto earlierFailures = knownPlugins.getBlacklistedFiles();

    for (const auto& line : pedalLines)
        earlierFailures.addIfNotAlreadyThere (line);

    if (mode == ScanMode::thorough)
    {
        knownPlugins.clearBlacklistedFiles();
        deadMansPedal.deleteFile();
    }
    else
    {
        // A name still in the pedal file belongs to a load that never finished, so a fast scan
        // treats it as a failure and passes over it.
        for (const auto& line : pedalLines)
            knownPlugins.addToBlacklist (line);
    }

    auto candidates = collectScanCandidates (mode);
    scanTotal = (int) candidates.size();

    // With nothing to load the scan ends inside this call: the list is saved as complete and
    // onScanFinished runs before startScan returns.
    if (candidates.empty())
    {
        writePluginList (true);

        if (onScanFinished)
            onScanFinished();

        return;
    }

    scanning = true;
    // All three start together, so the first progress line and the first interim save come a full
    // interval after the start.
    scanStartMs = lastProgressLogMs = lastListWriteMs = nowMs();

    const auto total = juce::String (scanTotal.load());
    const auto counts = total + " to load, " + juce::String (cachedCount) + " cached, " + juce::String (skippedCount)
                        + " skipped as non-instruments";

    if (scannerHelperPresent)
    {
        const auto lanes = scanLaneCount (juce::SystemStats::getNumPhysicalCpus());
        logLine ("Scan started (" + juce::String (mode == ScanMode::fast ? "fast" : "thorough") + "): " + counts + ", "
                 + juce::String (lanes) + " lanes");

        // Counted before the job is built, because both containers are moved into it.
        const auto retries = std::count_if (candidates.begin(), candidates.end(),
                                            [&] (const ScanCandidate& c) { return earlierFailures.contains (c.fileOrIdentifier); });

        if (retries >= 1)
            logLine ("Scan: " + juce::String ((int) retries) + " of these failed before -- giving them a longer "
                     + juce::String (environment.scanBudgets.retryMs / 1000)
                     + " s budget, since a previous timeout usually means a big sample instrument was starved rather than broken.");

        scanJob.reset();
        scanJob = std::make_unique<ScanJob> (knownPlugins, environment.scannerExecutable, deadMansPedal, std::move (candidates),
                                             std::move (earlierFailures), lanes, environment.scanBudgets);
        startTimer (laneTimerMs);
    }
    else
    {
        logLine ("Scan started (in-process fallback, no helper): " + counts);
        inProcessQueue = std::move (candidates);
        inProcessNext = 0;
        startTimer (inProcessTimerMs);
    }
}

void ExternalInstrument::timerCallback()
{
    if (! scanning)
    {
        stopTimer();
        return;
    }

    // An existing scanJob is what marks a lane scan; without one, the tick belongs to the
    // in-process queue.
    if (scanJob != nullptr)
    {
        const auto done = scanJob->getDoneCount();
        const auto now = nowMs();
        const auto inFlight = scanInFlightText (scanJob->getLaneSlots(), now);

        if (onScanProgress)
            onScanProgress (done, scanTotal.load(), inFlight);

        if (now - lastProgressLogMs > progressLogIntervalMs)
        {
            lastProgressLogMs = now;
            logLine ("Scan: still running -- " + juce::String (done) + "/" + juce::String (scanTotal.load())
                     + " done; in flight: " + (inFlight.isEmpty() ? juce::String ("(nothing)") : inFlight));
        }

        if (scanJob->haveAllLanesFinished())
            finishLaneScan();
        else if (now - lastListWriteMs > listWriteIntervalMs)
        {
            lastListWriteMs = now;
            writePluginList (false);
        }

        return;
    }

    stepInProcessScan();
}

// Takes the results out of the job before destroying it. If the helper could not be launched, no
// file is blamed for it and the list is saved as incomplete.
void ExternalInstrument::finishLaneScan()
{
    const auto failed = scanJob->getFailedFiles();
    const auto refused = scanJob->didWorkerRefuse();
    const auto done = scanJob->getDoneCount();
    const auto total = scanTotal.load();

    if (refused)
        logLine ("Scan: scanner helper failed to launch -- aborting scan without blacklisting anything. "
                 "Check that TonefoldPluginScanner is present next to the app executable and is signed.");
    else
        for (const auto& file : failed)
            knownPlugins.addToBlacklist (file);

    scanJob.reset();
    // Cleared before the callbacks below, so that onScanFinished may start another scan.
    scanning = false;
    stopTimer();

    const auto instruments = getInstrumentTypes().size();
    logLine ("Scan finished in " + juce::String ((nowMs() - scanStartMs) / 1000.0, 1) + " s: " + juce::String (done) + "/"
             + juce::String (total) + " processed, " + juce::String (failed.size()) + " failed, " + juce::String (instruments)
             + " instruments available");

    writePluginList (! refused);

    if (onScanProgress)
        onScanProgress (total, total, {});

    if (onScanFinished)
        onScanFinished();
}

// Loads one file per tick, so the message loop gets its turn between files. The end is noticed on
// the tick after the last file: three candidates take four ticks.
void ExternalInstrument::stepInProcessScan()
{
    if (inProcessNext >= (int) inProcessQueue.size())
    {
        inProcessQueue.clear();
        scanning = false;
        stopTimer();

        const auto instruments = getInstrumentTypes().size();
        logLine ("Scan finished in " + juce::String ((nowMs() - scanStartMs) / 1000.0, 1) + " s (in-process): "
                 + juce::String (instruments) + " instruments available");
        writePluginList (true);

        if (onScanFinished)
            onScanFinished();

        return;
    }

    const auto candidate = inProcessQueue[(size_t) inProcessNext++];
    const auto& path = candidate.fileOrIdentifier;

    auto lines = ScanMarkers::readPedalFile (deadMansPedal);
    ScanMarkers::moveToEnd (lines, path);
    // Written before the load: if the plug-in ends the process, its path stays in the file and the
    // next startScan finds it there.
    ScanMarkers::writePedalFile (deadMansPedal, lines);

    juce::OwnedArray<juce::PluginDescription> found;
    candidate.format->findAllTypesForFile (found, path);

    for (auto* description : found)
        knownPlugins.addType (*description);

    // The load came back, so the path is struck off; names left by earlier runs stay in the file.
    lines.removeString (path);
    ScanMarkers::writePedalFile (deadMansPedal, lines);

    const auto now = nowMs();

    if (now - lastListWriteMs > listWriteIntervalMs)
    {
        lastListWriteMs = now;
        writePluginList (false);
    }

    // inProcessNext has already moved on, so after the first of three files this reports 1 of 3.
    if (onScanProgress)
        onScanProgress (inProcessNext, scanTotal.load(), {});
}
