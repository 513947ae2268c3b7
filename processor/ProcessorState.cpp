/*
 * Moves settings between the live processor, the saved state block and the preferences file.
 * Saving takes a TonefoldState snapshot of the processor and writes it as binary XML. Restoring
 * works the other way in two passes: each takes a snapshot, reads keys from the XML over it and
 * writes the result back, so a field the reader leaves alone returns with its current value. The
 * preferences are loaded between the passes, which lets them replace the app-wide values the
 * project has just set. The MIDI file and the hosted instrument come last, since they depend on
 * settings restored before them.
 */
#include "processor/TonefoldProcessor.h"

#include "capture/AlphaVideoEncoder.h"

#include "log/Log.h"
#include "processor/TonefoldState.h"

namespace
{
using Processor = TonefoldProcessor;

// Deep copy, with null staying null. The processor and the preferences each own their widget
// defaults, so a later change to one tree does not reach the other.
std::unique_ptr<juce::XmlElement> copyOf (const std::unique_ptr<juce::XmlElement>& e)
{
    return e != nullptr ? std::make_unique<juce::XmlElement> (*e) : nullptr;
}

// Reads the processor without changing it. A new persistent setting needs a line here and one in
// applyLeadingKeys or applyRemainingKeys; without the first, a restore that finds no key for it
// would write back the default of TonefoldState instead of the current value.
TonefoldState captureState (const Processor& p)
{
    TonefoldState s;
    s.soundSource = p.soundSource.load();
    s.synthVolume = p.synth.masterGain;
    s.internalInstrument = p.internalInstrument.get();
    s.hardwareMidiOutId = p.hardwareMidiOutId.get();
    s.hardwareMidiOutName = p.hardwareMidiOutName.get();
    s.themeMode = p.themeMode;
    s.accentColour = p.accentColour;
    s.accentPaint = p.accentPaint;
    s.canvasBgColour = p.canvasBgColour;
    s.canvasTransparent = p.canvasTransparent;
    s.canvasBgImage = p.canvasBgImage;
    s.canvasBgFit = p.canvasBgFit;
    s.canvasBgDim = p.canvasBgDim;
    s.savedAccents = p.savedAccents;
    s.glowEnabled = p.glowEnabled;
    s.glowAmount = p.glowAmount;
    s.globalFont = p.globalFont;
    s.vizColorMap = p.vizColorMap;
    s.noteNames = p.noteNames;
    s.globalKeyIndex = p.globalKeyIndex;
    s.statusBarVisible = p.statusBarVisible;
    s.statusBarItems = p.statusBarItem;
    s.sustainEnabled = p.sustainEnabled;
    s.analysisSource = p.analysisSource;
    s.passInputToOutput = p.passInputToOutput;
    s.srcAppGain = p.sourceBus.getGain (SourceBus::appSlot);
    s.srcDesktopGain = p.sourceBus.getGain (SourceBus::desktopSlot);
    s.srcInputGain = p.sourceBus.getGain (SourceBus::inputSlot);
    s.srcAppTracks = p.sourceBus.getTrackMask (SourceBus::appSlot);
    s.srcDesktopTracks = p.sourceBus.getTrackMask (SourceBus::desktopSlot);
    s.srcInputTracks = p.sourceBus.getTrackMask (SourceBus::inputSlot);
    s.inputDevice = p.inputDevice.get();
    s.inputMono = p.inputMono;
    s.recClipSeconds = p.recorder.getClipSeconds();
    s.recBitDepth = p.recorder.getBitDepth();

    // The default folder is stored as "no choice", so that it follows the user's music folder.
    auto folder = p.recorder.getOutputFolder();
    s.recSaveDir = folder == AudioRecorder::defaultFolder() ? juce::String() : folder.getFullPathName();

    s.videoRes = p.videoRes;
    s.videoFps = p.videoFps;
    s.videoFormat = p.videoFormat;
    s.videoMaxSizeMB = p.videoMaxSizeMB;
    s.videoTargetSeconds = p.videoTargetSeconds;
    s.videoAlpha = p.videoAlpha;
    s.videoAlphaCodec = p.videoAlphaCodec;
    s.videoSaveDir = p.videoSaveDir.get();
    s.syphonEnabled = p.syphonEnabled;
    s.syphonAlphaMode = p.syphonAlphaMode;
    s.copyRecordingToClipboard = p.copyRecordingToClipboard;
    s.captureSyncMs = p.captureSyncMs;
    s.recordFormat = p.recordFormat;
    s.metroBpm = p.metronome.bpm.load();
    s.metroNum = p.metronome.numerator.load();
    s.metroDen = p.metronome.denominator.load();
    s.metroSubdiv = p.metronome.subdivision.load();
    s.metroVolume = p.metronome.volume.load();
    s.metroSound = p.metronome.sound.load();
    s.metroAccent = p.metronome.accent.load();
    s.metroAudible = p.metronome.audible.load();
    s.metroInCapture = p.metronome.inCapture.load();
    s.metroHostSync = p.metronome.hostSync.load();
    // Neither apply function writes this path back. setStateInformation hands it to loadMidiFile,
    // which sets playerFile only once the load has succeeded.
    s.playerFile = p.playerFile.get();
    s.playerTempoScale = p.player.tempoScale.load();
    s.playerLoop = p.player.loop.load();
    // The masks travel as signed integers, so a mask with bit 31 set is stored as a negative
    // number; applyRemainingKeys casts it back to the same 32 bits.
    s.playerTrackMute = (int) p.player.trackMuteMask.load();
    s.playerTrackSolo = (int) p.player.trackSoloMask.load();
    s.playerMuteCh10 = p.player.muteChannel10.load();
    s.playerProgramChanges = p.player.sendProgramChanges.load();
    s.playerSyncMetronomeTempo = p.playerSyncMetronomeTempo;
    s.playerSendToPluginOut = p.playerSendToPluginOut;
    s.playerInMidiTakes = p.playerInMidiTakes;
    return s;
}

/** The keys a restore reads before the preferences file. */
void applyLeadingKeys (Processor& p, const TonefoldState& s)
{
    p.soundSource.exchange (s.soundSource);
    p.synth.masterGain = s.synthVolume;
    // Goes through the setter, because the sampled instrument has to be loaded or unloaded to
    // match the new id.
    p.setInternalInstrument (s.internalInstrument);
    p.hardwareMidiOutId = s.hardwareMidiOutId;
    p.hardwareMidiOutName = s.hardwareMidiOutName;
    p.themeMode = s.themeMode;
    p.accentColour = s.accentColour;
    p.accentPaint = s.accentPaint;
    p.canvasBgColour = s.canvasBgColour;
    p.canvasTransparent = s.canvasTransparent;
    p.canvasBgImage = s.canvasBgImage;
    p.canvasBgFit = s.canvasBgFit;
    p.canvasBgDim = s.canvasBgDim;
    // From here on the fields are ones that copyAppWideInto also copies. They are set before
    // loadPrefs runs, so a preferences file that is found replaces them, while a missing one is
    // created from them.
    p.savedAccents = s.savedAccents;
    p.glowEnabled = s.glowEnabled;
    p.glowAmount = s.glowAmount;
    p.globalFont = s.globalFont;
    p.noteNames = s.noteNames;
    p.recordFormat = s.recordFormat;
}

/** The keys a restore reads after the preferences file. */
void applyRemainingKeys (Processor& p, const TonefoldState& s)
{
    // None of the fields written in this function is among those loadPrefs sets, so this pass
    // cannot undo the user's preferences. Keep it that way when adding a field.
    p.vizColorMap = s.vizColorMap;
    p.globalKeyIndex = s.globalKeyIndex;
    p.statusBarVisible = s.statusBarVisible;
    p.statusBarItem = s.statusBarItems;
    p.sustainEnabled = s.sustainEnabled;
    p.analysisSource = s.analysisSource;
    p.passInputToOutput = s.passInputToOutput;
    p.sourceBus.setGain (SourceBus::appSlot, s.srcAppGain);
    p.sourceBus.setGain (SourceBus::desktopSlot, s.srcDesktopGain);
    p.sourceBus.setGain (SourceBus::inputSlot, s.srcInputGain);
    p.sourceBus.setTrackMask (SourceBus::appSlot, s.srcAppTracks);
    p.sourceBus.setTrackMask (SourceBus::desktopSlot, s.srcDesktopTracks);
    p.sourceBus.setTrackMask (SourceBus::inputSlot, s.srcInputTracks);
    p.inputDevice = s.inputDevice;
    p.inputMono = s.inputMono;
    // The tap holds its own mono setting, which has to change together with the member above.
    p.inputTap.setMono (s.inputMono);
    p.recorder.setClipSeconds (s.recClipSeconds);
    p.recorder.setBitDepth (s.recBitDepth);

    // Empty text is how captureState marks the default folder; it is not a path to hand to the
    // recorder.
    if (s.recSaveDir.isNotEmpty())
        p.recorder.setOutputFolder (juce::File (s.recSaveDir));

    p.videoRes = s.videoRes;
    p.videoFps = s.videoFps;
    p.videoFormat = s.videoFormat;
    p.videoMaxSizeMB = s.videoMaxSizeMB;
    p.videoTargetSeconds = s.videoTargetSeconds;
    p.videoAlpha = s.videoAlpha;
    p.videoAlphaCodec = s.videoAlphaCodec;
    p.videoSaveDir = s.videoSaveDir;
    p.syphonEnabled = s.syphonEnabled;
    p.syphonAlphaMode = s.syphonAlphaMode;
    p.copyRecordingToClipboard = s.copyRecordingToClipboard;
    p.captureSyncMs = s.captureSyncMs;
    p.metronome.bpm = s.metroBpm;
    p.metronome.setTimeSignature (s.metroNum, s.metroDen);
    p.metronome.subdivision = s.metroSubdiv;
    p.metronome.volume = s.metroVolume;
    p.metronome.sound = s.metroSound;
    p.metronome.accent = s.metroAccent;
    p.metronome.audible = s.metroAudible;
    p.metronome.inCapture = s.metroInCapture;
    p.metronome.hostSync = s.metroHostSync;
    // When the restored MIDI file loads and has a positive tempo, loadMidiFile computes this again
    // from the metronome; otherwise the stored value stands.
    p.player.tempoScale = s.playerTempoScale;
    p.player.loop = s.playerLoop;
    p.player.trackMuteMask = (juce::uint32) s.playerTrackMute;
    p.player.trackSoloMask = (juce::uint32) s.playerTrackSolo;
    p.player.muteChannel10 = s.playerMuteCh10;
    p.player.sendProgramChanges = s.playerProgramChanges;
    // Has to be in place before the MIDI file is restored, since loadMidiFile reads it to decide
    // whether the file sets the metronome.
    p.playerSyncMetronomeTempo = s.playerSyncMetronomeTempo;
    p.playerSendToPluginOut = s.playerSendToPluginOut;
    p.playerInMidiTakes = s.playerInMidiTakes;
}

// The counterpart of the assignments at the end of loadPrefs: an app-wide setting must appear in
// both, or it is saved but not read back, or the reverse. The MIDI input lists and the ffmpeg path
// exist only in the preferences and are left alone here.
void copyAppWideInto (TonefoldPrefs& prefs, const Processor& p)
{
    prefs.savedAccents = p.savedAccents;
    prefs.glowEnabled = p.glowEnabled;
    prefs.glowAmount = p.glowAmount;
    prefs.globalFont = p.globalFont;
    prefs.noteNames = p.noteNames;
    prefs.recordFormat = p.recordFormat;
    prefs.widgetDefaults = copyOf (p.widgetDefaults);
}
} // namespace

//==============================================================================
void TonefoldProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Only the plug-in keeps its hosted instrument in the state; the application keeps it with
    // the layout.
    std::unique_ptr<juce::XmlElement> instrument;

    if (! isStandalone())
        instrument = createInstrumentStateXml();

    // In the application the instrument pointer is still null at this point, and the state is
    // written without one.
    auto element = captureState (*this).toXml (instrument.get());
    destData.reset();
    copyXmlToBinary (*element, destData);
}

void TonefoldProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto element = TonefoldState::parseStateBlock (data, sizeInBytes);

    // Data that does not parse to a state element ends the restore here, before any setting has
    // changed.
    if (! TonefoldState::isStateElement (element.get()))
        return;

    TonefoldState::noteSchemaVersion (*element);

    auto state = captureState (*this);
    state.readLeadingKeys (*element);
    applyLeadingKeys (*this, state);

    // The preferences file holds the user's app-wide choices; they win over the project's.
    loadPrefs();
    savePrefs();

    // A second snapshot is taken so that the remaining keys are read over the values as they stand
    // after the preferences were loaded.
    state = captureState (*this);
    state.readRemainingKeys (*element);
    applyRemainingKeys (*this, state);

    // Runs after the remaining keys because loadMidiFile uses the restored metronome tempo and
    // sync choice. With sync off, a stored 90 bpm and a file at 120 give a tempo scale of 0.75.
    TonefoldState::restoreMidiFile (element->getStringAttribute ("playerFile"),
                                    [this] (const juce::File& file, juce::String& error)
                                    {
                                        return loadMidiFile (file.getFullPathName(), error);
                                    });

    // The parsed element is destroyed when this function returns, so the pending instrument needs
    // a copy of its own. It is set before restoreExternalInstrument is called.
    if (auto* instrument = element->getChildByName ("ExternalInstrument"))
        pendingExternalInstrument = std::make_unique<juce::XmlElement> (*instrument);

    restoreExternalInstrument();
    updateRecordTracks();
}

//==============================================================================
juce::File TonefoldProcessor::prefsFile() const
{
    // Creates the folder on every call, so reading or saving the preferences touches the disk even
    // on the first run. A folder that already exists is left as it is.
    appDataFolder.createDirectory();
    return appDataFolder.getChildFile ("prefs.xml");
}

void TonefoldProcessor::loadPrefs()
{
    // Starts from the live values, so whatever the load does not set comes back unchanged in the
    // assignments below.
    copyAppWideInto (prefs, *this);
    auto result = prefs.load (prefsFile());

    // With no file yet, one is written from the current values; during a restore those are the
    // project's.
    if (result == TonefoldPrefs::LoadResult::missing)
    {
        savePrefs();
        return;
    }

    // Any other result than loaded leaves the processor's members as they are.
    if (result != TonefoldPrefs::LoadResult::loaded)
        return;

    // The video encoders look for ffmpeg once per process, on first use: the preference counts
    // when it is read before that.
    AlphaVideoEncoder::setFfmpegPathPreference (prefs.ffmpegPath);

    savedAccents = prefs.savedAccents;
    glowEnabled = prefs.glowEnabled;
    glowAmount = prefs.glowAmount;
    globalFont = prefs.globalFont;
    noteNames = prefs.noteNames;
    recordFormat = prefs.recordFormat;
    widgetDefaults = copyOf (prefs.widgetDefaults);
}

// The processor's members are the live values, so they are copied over the preferences before each
// write; otherwise changes made since the last load would be lost from the file.
void TonefoldProcessor::savePrefs()
{
    copyAppWideInto (prefs, *this);
    prefs.save (prefsFile());
}

void TonefoldProcessor::setMidiInputSilent (const juce::MidiDeviceInfo& input, bool silent)
{
    // A device with neither identifier nor name could not be recognised again, so it is not
    // listed. Either one alone is enough.
    if (input.identifier.isEmpty() && input.name.isEmpty())
        return;

    // The list lives in the preferences object itself, and saving at once keeps the file in step
    // with it.
    TonefoldPrefs::setMidiInputListed (prefs.silentMidiInputs, input, silent);
    savePrefs();
}

void TonefoldProcessor::setMidiInputDisabled (const juce::MidiDeviceInfo& input, bool disabled)
{
    if (input.identifier.isEmpty() && input.name.isEmpty())
        return;

    // Separate from the silent list: an input can be on either, both or neither.
    TonefoldPrefs::setMidiInputListed (prefs.disabledMidiInputs, input, disabled);
    savePrefs();
}

bool TonefoldProcessor::isMidiInputSilent (const juce::String& identifier, const juce::String& name) const
{
    return TonefoldPrefs::isMidiInputListed (prefs.silentMidiInputs, identifier, name);
}

bool TonefoldProcessor::isMidiInputDisabled (const juce::String& identifier, const juce::String& name) const
{
    return TonefoldPrefs::isMidiInputListed (prefs.disabledMidiInputs, identifier, name);
}
