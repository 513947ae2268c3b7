#pragma once

#include "ui/MenuModel.h"

#include <JuceHeader.h>

#include <vector>

/** The menus of the sound-source controls as data, built from a snapshot of the editor's state, and
    the small texts that go with them. Pure: nothing here reads the processor or shows anything. */
namespace sourcemenus
{
/** Menu item ids shared by the builders and the editor's result handlers. */
enum ItemIds
{
    // Main ("More") menu.
    fullScreenId = 1,
    settingsId = 2,
    resetStuckNotesId = 4,
    reportBugId = 5,
    systemOutputId = 3,
    mainInternalSynthId = 20,
    mainExternalPluginId = 21,
    mainOpenPluginEditorId = 30,
    mainRescanId = 31,
    mainThoroughScanId = 32,
    firstMainPluginId = 100,
    firstMainMidiInputId = 200,
    firstMainOutputId = 300,

    // Instrument and plug-in menus.
    noPluginsFoundId = 1,
    openPluginEditorId = 2,
    rescanId = 3,
    thoroughScanId = 4,
    internalSynthId = 10,
    externalPluginId = 11,
    firstInstrumentId = 100,
    firstPluginId = 100,

    // MIDI file items (in their own menu and in the main menu).
    importMidiFileId = 400,
    playPauseId = 401,
    stopId = 402,
    loopId = 403,
    muteDrumsId = 404,
    revealFileId = 405,
    ejectFileId = 406
};

/** The plug-in scan as the editor last heard of it. */
struct ScanStatus
{
    int done = 0;
    int total = 0;
    juce::String nowText;

    bool isRunning() const noexcept   { return total > 0 && done < total; }
};

/** The MIDI file player as the menus see it. */
struct MidiFileState
{
    bool loaded = false;
    bool playing = false;
    bool looping = false;
    bool drumsMuted = false;
    juce::String path;   // full path of the loaded file; empty when none
};

/** A MIDI input as the main menu lists it. */
struct MidiInputRow
{
    juce::String name;
    bool listening = false;
    bool silent = false;
};

/** Everything the main menu shows. */
struct MainMenuState
{
    bool standalone = false;
    bool kioskFullScreen = false;
    bool sourceControlsOverflow = false;
    int sourceMode = 2;
    int pluginMode = 0;

    // Source "PLUG" with the hosted plug-in chosen.
    juce::StringArray pluginNames;
    juce::String hostedPluginName;
    bool pluginHosted = false;
    ScanStatus scan;

    // Source "AUD": only with the standalone device manager and its current device type.
    bool hasOutputDevices = false;
    juce::StringArray outputNames;
    juce::String defaultOutputName;
    juce::String pinnedOutput;

    // Source "FILE".
    MidiFileState file;

    // Source "MIDI": the inputs, enabled only with the standalone device manager.
    std::vector<MidiInputRow> midiInputs;
    bool hasDeviceManager = false;
};

/** The scan items: a separator, then "Rescan plugins..." and "Scan all plugins (thorough)...", or
    while a scan runs its disabled progress lines. */
void appendScanItems (MenuModel& menu, const ScanStatus& scan, int rescanId, int thoroughId);

/** The menu of the instrument button: the kind items when the kind switch is hidden, then one
    item per internal instrument, the current one ticked. */
MenuModel buildInternalInstrumentMenu (bool kindSwitchVisible, int pluginMode,
                                       const juce::StringArray& instrumentNames,
                                       const juce::StringArray& instrumentIds,
                                       const juce::String& currentInstrumentId);

/** The menu of the plug-in button. */
MenuModel buildPluginMenu (int pluginMode, const juce::StringArray& pluginNames,
                           const juce::String& hostedPluginName, bool pluginHosted,
                           const ScanStatus& scan);

/** The menu of the MIDI file button. */
MenuModel buildMidiFileMenu (const MidiFileState& file);

/** The main menu of the "More" button. */
MenuModel buildMainMenu (const MainMenuState& state);

/** The file name of a full path, as the captions and the eject item show it. */
juce::String fileNameOf (const juce::String& path);

/** True for a path ending in ".mid" or ".midi", in any case. */
bool isMidiFilePath (const juce::String& path);

/** The application window's title for a loaded file (empty: none). */
juce::String windowTitleFor (const juce::String& playerFile);

/** The caption of the MIDI-in button for the inputs that are listening. */
juce::String midiInCaption (const juce::StringArray& listeningInputNames);

/** The notice after a panic that released this many notes. */
juce::String panicResultText (int released);
} // namespace sourcemenus
