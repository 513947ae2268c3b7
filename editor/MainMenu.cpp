/*
 * Shows the "More" menu, carries out the chosen entry, and runs the stuck-note panic. Opening the
 * menu takes a snapshot of the editor, the devices and the player, from which the menu is built;
 * the chosen id comes back later and is matched against the lists saved at that moment. The panic
 * posts requests for the audio side and, after a short delay, reports how many notes were
 * released.
 */
#include "editor/TonefoldEditor.h"

#include "log/Log.h"
#include "ui/KioskFullScreen.h"

namespace
{
// The panic's notice waits this long, so that the audio thread has served the request.
constexpr int panicResultDelayMs = 150;
constexpr int panicNoticeMs = 3000;
} // namespace

//==============================================================================
// The "More" menu and the stuck-note panic.

sourcemenus::MainMenuState TonefoldEditor::captureMainMenuState (juce::Array<juce::MidiDeviceInfo>& inputs)
{
    // Besides the returned state, the caller's inputs array is filled in the same order as
    // state.midiInputs, so that a menu index finds its device again.
    sourcemenus::MainMenuState state;
    state.standalone = isStandaloneEditor();
    state.kioskFullScreen = isKioskFullScreen (getTopLevelComponent());
    state.sourceControlsOverflow = sourceControlsOverflow;
    state.sourceMode = sourceMode;
    state.pluginMode = pluginMode;

    for (const auto& choice : pluginChoices)
        state.pluginNames.add (choice.name);

    const auto& external = processor.externalInstrument;
    state.hostedPluginName = external.getPluginName();
    state.pluginHosted = external.hasPlugin();
    state.scan = scanStatus;

    if (auto* deviceManager = audioOutputPin.getDeviceManager())
    {
        if (auto* type = deviceManager->getCurrentDeviceTypeObject())
        {
            // JUCE needs a scan before the device names are asked for, and the scan also picks up
            // devices plugged in since. The false arguments below ask for outputs.
            type->scanForDevices();
            state.hasOutputDevices = true;
            state.outputNames = type->getDeviceNames (false);

            const auto defaultIndex = type->getDefaultDeviceIndex (false);

            // The default index may lie outside the list, for instance when there are no outputs;
            // the name is then left as it was.
            if (juce::isPositiveAndBelow (defaultIndex, state.outputNames.size()))
                state.defaultOutputName = state.outputNames[defaultIndex];

            state.pinnedOutput = processor.prefs.audioOutputDevicePin;
        }
    }

    const auto& player = processor.player;
    state.file.loaded = player.loaded.load();
    state.file.playing = player.playing.load();
    state.file.looping = player.loop.load();
    state.file.drumsMuted = player.muteChannel10.load();
    state.file.path = processor.playerFile.get();

    auto& selection = midiInputSelection;
    state.hasDeviceManager = selection.hasDeviceManager();
    inputs = selection.getAvailableMidiInputs();

    for (const auto& input : inputs)
        state.midiInputs.push_back ({ input.name, selection.isMidiInputListening (input),
                                      processor.isMidiInputSilent (input.identifier, input.name) });

    return state;
}

void TonefoldEditor::showMainMenu()
{
    // The callback keeps its own copy of these lists, since the menu returns before the user has
    // chosen.
    MainMenuLists lists;
    const auto state = captureMainMenuState (lists.midiInputs);

    // The result acts on the lists the user saw, not on lists a scan or a device change replaced.
    lists.pluginChoices = pluginChoices;
    lists.outputNames = state.outputNames;

    SafePointer<TonefoldEditor> safeThis (this);

    showMenuAsync (sourcemenus::buildMainMenu (state), moreButton, [safeThis, lists] (int id)
    {
        // The editor may be gone by the time the menu closes, and JUCE reports a dismissed menu as
        // 0.
        if (safeThis != nullptr && id > 0)
            safeThis->handleMainMenuResult (id, lists);
    });
}

void TonefoldEditor::handleMainMenuResult (int id, const MainMenuLists& lists)
{
    using namespace sourcemenus;
    auto& player = processor.player;

    // Single commands return from the switch; other ids fall through to the ranges below. Toggles
    // read the player's state now, so they flip the current value even if it changed while the
    // menu was open.
    switch (id)
    {
        case fullScreenId:           toggleFullScreen(); return;
        case systemOutputId:         audioOutputPin.setAudioOutputPin ({}); return;
        case settingsId:             openOptionsWindow(); return;
        case resetStuckNotesId:      resetStuckNotes(); return;
        case reportBugId:            openBugReport ({}); return;

        case mainInternalSynthId:
        case mainExternalPluginId:
            // The two ids must be consecutive: the subtraction gives 0 for the internal synth and
            // 1 for the external plugin, the value that the layout tests for.
            pluginMode = id - mainInternalSynthId;
            updateSourceStatus();
            markLayoutChanged();
            return;

        case mainOpenPluginEditorId: openHostedPluginWindow(); return;
        case mainRescanId:           processor.externalInstrument.startScan (ScanMode::fast); return;
        case mainThoroughScanId:     processor.externalInstrument.startScan (ScanMode::thorough); return;
        case importMidiFileId:       chooseMidiFile(); return;
        case playPauseId:            player.setPlaying (! player.playing.load()); return;

        case stopId:
            player.setPlaying (false);
            player.requestSeek (0.0);
            return;

        case loopId:                 player.loop.store (! player.loop.load()); return;
        case ejectFileId:            ejectMidiFile(); return;
        default:                     break;
    }

    // Each list owns the ids from its first one up to the start of the next range, and the offset
    // is the list index. The third plugin is firstMainPluginId + 2. The ranges must therefore keep
    // this order and stay wide enough for their lists.
    if (id >= firstMainPluginId && id < firstMainMidiInputId)
    {
        if (juce::isPositiveAndBelow (id - firstMainPluginId, lists.pluginChoices.size()))
            processor.externalInstrument.selectPlugin (lists.pluginChoices.getReference (id - firstMainPluginId));
    }
    else if (id >= firstMainMidiInputId && id < firstMainOutputId)
    {
        // The device manager must exist now, not only when the menu was built.
        if (midiInputSelection.hasDeviceManager() && juce::isPositiveAndBelow (id - firstMainMidiInputId, lists.midiInputs.size()))
        {
            const auto& input = lists.midiInputs.getReference (id - firstMainMidiInputId);
            midiInputSelection.setMidiInputEnabled (input.identifier, ! midiInputSelection.isMidiInputListening (input));
        }
    }
    else if (id >= firstMainOutputId && id < importMidiFileId)
    {
        if (audioOutputPin.getDeviceManager() != nullptr && juce::isPositiveAndBelow (id - firstMainOutputId, lists.outputNames.size()))
            audioOutputPin.setAudioOutputPin (lists.outputNames[id - firstMainOutputId]);
    }
}

//==============================================================================
void TonefoldEditor::resetStuckNotes()
{
    // Read before the requests go out; read later, it could already include notes released by this
    // panic, and the result would be too low.
    const auto before = processor.releasedNoteCount.load();

    // Served by the next block that runs; without audio the request waits for it.
    processor.releaseAllNotesRequest.store (true);
    processor.player.requestReleaseAll();

    // The latches on the editor's side are reset here at once, without waiting for the audio
    // thread.
    chordRoad.chordLatch.reset();
    chordRoad.captureLatch.reset();
    chordRoad.captureHoldingSeen = false;
    chordRoad.bassKeeper.reset();

    SafePointer<TonefoldEditor> safeThis (this);

    juce::Timer::callAfterDelay (panicResultDelayMs, [safeThis, before]
    {
        if (safeThis != nullptr)
            safeThis->showPanicResult (before);
    });
}

void TonefoldEditor::showPanicResult (int releasedBefore)
{
    // The counter is a running total, so only the difference counts: 12 before and 17 now means 5
    // notes. If no block has served the request yet, its notes are missing from the result.
    const auto released = processor.releasedNoteCount.load() - releasedBefore;

    noticeLayer().showMessage (sourcemenus::panicResultText (released), panicNoticeMs);
    logLine ("Panic: released " + juce::String (released) + " note(s)");
}
