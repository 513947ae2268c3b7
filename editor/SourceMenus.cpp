/*
 * Turns state passed in by the caller into menu descriptions, button captions and notices. Each
 * builder starts an empty MenuModel, adds items by id, text, enabled flag and tick, and returns
 * it; the scan, kind and transport helpers append to a menu already begun. List rows get a base id
 * plus their index, so whoever handles the result must look the index up in the same list, in the
 * same order. Ids are unique within a menu but not between menus: 3 is the rescan item in the
 * plug-in menu and the system output in the main menu.
 */
#include "editor/SourceMenus.h"

namespace sourcemenus
{
// The ids are parameters because two menus use these items: the plug-in menu passes 3 and 4, the
// main menu 31 and 32.
void appendScanItems (MenuModel& menu, const ScanStatus& scan, int rescanId, int thoroughId)
{
    menu.addSeparator();

    // With 5 of 20 done the progress lines appear; at 20 of 20, or with a total of 0, the two scan
    // commands are offered.
    if (! scan.isRunning())
    {
        menu.addItem (rescanId, "Rescan plugins...");
        menu.addItem (thoroughId, "Scan all plugins (thorough)...");
        return;
    }

    // The progress lines carry the rescan id only because every item needs one; they are disabled.
    menu.addItem (rescanId, "Scanning " + juce::String (scan.done) + "/" + juce::String (scan.total) + "...", false);

    // Left out while the scan has reported no current item, so no bare "Now:" line appears.
    if (scan.nowText.isNotEmpty())
        menu.addItem (rescanId, "Now: " + scan.nowText, false);
}

// Used by the instrument and plug-in menus. The main menu adds the same two rows under its own
// ids, 20 and 21.
static void addKindItems (MenuModel& menu, int pluginMode)
{
    menu.addItem (internalSynthId, "Internal synth", true, pluginMode == 0);
    menu.addItem (externalPluginId, "External plugin", true, pluginMode == 1);
}

MenuModel buildInternalInstrumentMenu (bool kindSwitchVisible, int pluginMode,
                                       const juce::StringArray& instrumentNames,
                                       const juce::StringArray& instrumentIds,
                                       const juce::String& currentInstrumentId)
{
    MenuModel menu;

    if (! kindSwitchVisible)
    {
        addKindItems (menu, pluginMode);
        menu.addSeparator();
    }

    // The two arrays must run in parallel: the name is displayed, while the id at the same index
    // decides the tick. The third instrument gets id 102.
    for (int i = 0; i < instrumentNames.size(); ++i)
        menu.addItem (firstInstrumentId + i, instrumentNames[i], true, instrumentIds[i] == currentInstrumentId);

    return menu;
}

MenuModel buildPluginMenu (int pluginMode, const juce::StringArray& pluginNames,
                           const juce::String& hostedPluginName, bool pluginHosted,
                           const ScanStatus& scan)
{
    MenuModel menu;
    addKindItems (menu, pluginMode);

    // With the internal synth chosen, the menu ends after the two kind items.
    if (pluginMode != 1)
        return menu;

    menu.addSeparator();

    for (int i = 0; i < pluginNames.size(); ++i)
        menu.addItem (firstPluginId + i, pluginNames[i], true, pluginNames[i] == hostedPluginName);

    // Held back during a scan, when the list may be empty simply because the scan has not
    // finished.
    if (pluginNames.isEmpty() && ! scan.isRunning())
        menu.addItem (noPluginsFoundId, "No plugins found", false);

    menu.addSeparator();
    menu.addItem (openPluginEditorId, "Open plugin editor", pluginHosted);
    appendScanItems (menu, scan, rescanId, thoroughScanId);
    return menu;
}

// Keeps the ids and texts of these items the same in the MIDI file menu and the main menu.
static void addTransportItems (MenuModel& menu, const MidiFileState& file)
{
    // One id serves both texts, so the handler has to toggle according to the player's state.
    menu.addItem (playPauseId, file.playing ? "Pause" : "Play");
    menu.addItem (stopId, "Stop");
    menu.addItem (loopId, "Loop", true, file.looping);
}

MenuModel buildMidiFileMenu (const MidiFileState& file)
{
    MenuModel menu;
    menu.addItem (importMidiFileId, "Import MIDI file...");

    // The remaining items act on a loaded file, so without one there is only the import.
    if (! file.loaded)
        return menu;

    menu.addSeparator();
    addTransportItems (menu, file);
    menu.addSeparator();
    menu.addItem (muteDrumsId, "Mute drums (channel 10)", true, file.drumsMuted);
    menu.addSeparator();
    menu.addItem (revealFileId, "Reveal in file manager");
    menu.addItem (ejectFileId, "Eject " + fileNameOf (file.path));
    return menu;
}

MenuModel buildMainMenu (const MainMenuState& state)
{
    MenuModel menu;

    if (state.standalone)
        menu.addItem (fullScreenId, state.kioskFullScreen ? "Exit full screen" : "Full screen");

    menu.addItem (settingsId, "Settings...");
    menu.addItem (resetStuckNotesId, "Reset stuck notes");
    menu.addItem (reportBugId, "Report a bug...");

    // The source items below are added only when the state says the toolbar's source controls
    // overflow.
    if (! state.sourceControlsOverflow)
        return menu;

    menu.addSeparator();

    // Modes are 0 MIDI, 1 audio output, 2 plug-in and 3 file, and each adds only its own items.
    switch (state.sourceMode)
    {
        case 2:
            menu.addItem (mainInternalSynthId, "Internal synth", true, state.pluginMode == 0);
            menu.addItem (mainExternalPluginId, "External plugin", true, state.pluginMode == 1);

            if (state.pluginMode == 1)
            {
                menu.addSeparator();

                for (int i = 0; i < state.pluginNames.size(); ++i)
                    menu.addItem (firstMainPluginId + i, state.pluginNames[i], true,
                                  state.pluginNames[i] == state.hostedPluginName);

                menu.addSeparator();
                menu.addItem (mainOpenPluginEditorId, "Open plugin editor", state.pluginHosted);
                appendScanItems (menu, state.scan, mainRescanId, mainThoroughScanId);
            }
            break;

        case 1:
            if (state.hasOutputDevices)
            {
                // An empty pinnedOutput means the system default is followed, so this row takes
                // the tick.
                menu.addItem (systemOutputId,
                              state.defaultOutputName.isEmpty() ? juce::String ("System default")
                                                                : "System default (" + state.defaultOutputName + ")",
                              true, state.pinnedOutput.isEmpty());
                menu.addSeparator();

                // The test for a non-empty pin keeps a nameless output from being ticked together
                // with the default row.
                for (int i = 0; i < state.outputNames.size(); ++i)
                    menu.addItem (firstMainOutputId + i, state.outputNames[i], true,
                                  state.pinnedOutput.isNotEmpty() && state.outputNames[i] == state.pinnedOutput);
            }
            break;

        case 3:
            menu.addItem (importMidiFileId, "Import MIDI file...");

            if (state.file.loaded)
            {
                menu.addSeparator();
                addTransportItems (menu, state.file);
                menu.addItem (ejectFileId, "Eject " + fileNameOf (state.file.path));
            }
            break;

        // An unknown mode gets the MIDI input list too.
        case 0:
        default:
            for (int i = 0; i < (int) state.midiInputs.size(); ++i)
            {
                const auto& input = state.midiInputs[(size_t) i];
                // Without a device manager the rows are still listed, with their ticks, but cannot
                // be chosen.
                menu.addItem (firstMainMidiInputId + i,
                              input.silent ? input.name + juce::String (juce::CharPointer_UTF8 ("  \xe2\x80\x94  silent"))
                                           : input.name,
                              state.hasDeviceManager, input.listening);
            }
            break;
    }

    return menu;
}

// Skips juce::File's path check, so text that is not an absolute path raises no assertion. An
// empty path gives an empty name.
juce::String fileNameOf (const juce::String& path)
{
    return path.isEmpty() ? juce::String() : juce::File::createFileWithoutCheckingPath (path).getFileName();
}

// Judges by the ending alone; the file is not opened and need not exist.
bool isMidiFilePath (const juce::String& path)
{
    return path.endsWithIgnoreCase (".mid") || path.endsWithIgnoreCase (".midi");
}

juce::String windowTitleFor (const juce::String& playerFile)
{
    if (playerFile.isEmpty())
        return "Tonefold";

    return juce::String (juce::CharPointer_UTF8 ("Tonefold \xe2\x80\x94 ")) + fileNameOf (playerFile);
}

// Names a single input, but counts several: three listening inputs give "3 MIDI in".
juce::String midiInCaption (const juce::StringArray& listeningInputNames)
{
    if (listeningInputNames.isEmpty())
        return "MIDI in";

    if (listeningInputNames.size() == 1)
        return listeningInputNames[0];

    return juce::String (listeningInputNames.size()) + " MIDI in";
}

// Zero and negative counts both read as nothing released; 1 takes the singular.
juce::String panicResultText (int released)
{
    if (released <= 0)
        return "No stuck notes";

    return "Released " + juce::String (released) + (released == 1 ? " stuck note" : " stuck notes");
}
} // namespace sourcemenus
