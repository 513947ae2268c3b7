#include "editor/TonefoldEditor.h"

#include "capture/LiveOutput.h"
#include "editor/SharedLookAndFeel.h"
#include "options/OptionsFrame.h"
#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr int maxSavedColours = 12;

// The backdrop picture's fit (fill, fit, stretch, tile) and how far it may be dimmed.
constexpr int maxBackdropFit = 3;
constexpr float maxBackdropDim = 0.8f;

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

/** The senders a live output publishes in this alpha mode (0 straight, 1 premultiplied, 2 both),
    in quotes, joined by " + ". */
juce::String senderNamesFor (int mode)
{
    juce::StringArray names;

    if (mode != 1)
        names.add (quoted (LiveOutput::senderBaseName));

    if (mode != 0)
        names.add (quoted (LiveOutput::premultipliedSenderName));

    return names.joinIntoString (" + ");
}

/** The status line under the live-output switch. */
juce::String liveOutputStatus (bool available, const juce::String& whyNot, const juce::String& error,
                               const LiveOutput* output, int mode)
{
    if (! available)
        return whyNot.isNotEmpty() ? whyNot : juce::String ("Not available in this build.");

    if (error.isNotEmpty())
        return error;

    if (output == nullptr || ! output->isRunning())
        return "Off.";

    if (! output->isAnnounced())
        return "Starting - capturing, server not announced yet.";

    // Receivers see the names the output really published; another program's sender of the same
    // name makes it publish under a suffixed one.
    auto published = output->senderNames();
    auto names = senderNamesFor (mode);

    if (! published.isEmpty())
    {
        for (auto& name : published)
            name = quoted (name);

        names = published.joinIntoString (" + ");
    }

    if (! output->canReportReceivers())
        return "Publishing as " + names + ".";

    if (output->hasReceivers())
        return "Publishing as " + names + " - connected.";

    return "Publishing as " + names + " - waiting for an app to connect.";
}
} // namespace

//==============================================================================
void TonefoldEditor::attachOptionsWindowCallbacks()
{
    // "Done" and "Cancel": the window goes, the panel stays as it was for the next opening.
    optionsPanel.onClose = [this] { closeOptionsWindow(); };
}

RecordOverlay& TonefoldEditor::noticeLayer()
{
    // What the user just did there is answered there: a notice over the canvas would be hidden
    // behind the options window.
    if (optionsWindow == nullptr || lastPressedWindow.get() != optionsWindow.get() || ! optionsPanel.isShowing()
        || optionsWindow->isMinimised())
        return recordOverlay;

    // Over the page, clear of the sidebar and the footer.
    const auto w = optionsPanel.getWidth();
    const auto h = optionsPanel.getHeight();
    const auto sidebar = optionsSidebarArea (w, h);
    optionsNotices.attachTo (&optionsPanel, { sidebar.getRight(), 0, w - sidebar.getRight(), h - optionsFooterHeight (h) }, 0);
    return optionsNotices;
}

void TonefoldEditor::openOptionsWindow()
{
    syncAppearanceOptions();
    syncDeviceAndChordOptions();
    syncRecordingOptions();
    optionsPanel.setUpdateState (true, updateAvailable);
    showOptionsWindow();
}

void TonefoldEditor::closeOptionsWindow()
{
    // Its place is kept for the next opening, also after a restart.
    if (optionsWindow != nullptr && optionsWindow->isOnDesktop() && ! optionsWindow->isMinimised()
        && ! optionsWindow->isFullScreen())
    {
        const auto bounds = optionsWindow->boundsToRemember();

        if (bounds != processor.prefs.optionsWindowBounds)
        {
            processor.prefs.optionsWindowBounds = bounds;
            processor.savePrefs();
        }
    }

    // The pointer is cleared before the window goes, so nothing reaches a half-destroyed window.
    std::unique_ptr<OptionsWindow> (optionsWindow.release()).reset();
}

//==============================================================================
void TonefoldEditor::syncAppearanceOptions()
{
    auto& panel = optionsPanel;

    std::vector<juce::uint32> saved;

    for (int i = 0; i < juce::jmin (maxSavedColours, processor.savedAccents.size()); ++i)
        saved.push_back (processor.savedAccents[i]);

    panel.setSavedColours (std::move (saved));

    // A solid accent that is neither a preset nor saved is remembered at the front of the saved
    // colours; the panel announces that through onSavedColoursChanged, which stores it.
    panel.setTheme (processor.themeMode, processor.accentColour, currentAccentPaint());

    panel.setSavedGradients (processor.prefs.gradients);
    panel.setBackdropColour (processor.canvasBgColour);
    panel.setTransparentBackground (transparentBackground, transparentBackgroundAvailable(), isStandaloneEditor());

    updateLiveOutputStatus();

    panel.setImageBrowsePath (processor.prefs.imageBrowsePath);
    panel.setBackdrop (processor.canvasBgImage, juce::jlimit (0, maxBackdropFit, processor.canvasBgFit),
                       juce::jlimit (0.0f, maxBackdropDim, processor.canvasBgDim));
    panel.refresh();

    panel.setGlow (processor.glowEnabled, processor.glowAmount);
    panel.setMeterGradient (processor.vizColorMap >= 0 ? processor.vizColorMap : -1);

    // An empty choice is the embedded sans; a family no longer installed selects the first item.
    panel.setInterfaceFont (processor.globalFont.isNotEmpty() ? processor.globalFont : sansFamilyName());
}

void TonefoldEditor::syncDeviceAndChordOptions()
{
    auto& panel = optionsPanel;

    // Devices without a name cannot be told apart in the list and are left out.
    juce::StringArray outputNames, outputIds;

    for (const auto& device : midiInputSelection.getOutputDevices().getAvailableDevices())
    {
        if (device.name.isEmpty())
            continue;

        outputNames.add (device.name);
        outputIds.add (device.identifier);
    }

    panel.setMidiOutputs (outputNames, outputIds, processor.hardwareMidiOutId.get());

    panel.setSustainPedal (processor.sustainEnabled.load());
    panel.setHoldOptions (processor.prefs.holdLastChord, processor.prefs.holdLabelOnly, processor.prefs.holdFadeHeld);
    panel.setKeepBassNote (processor.prefs.keepBassNote);

    panel.setWidgetFont (noteFont.isNotEmpty() ? noteFont : monoFamilyName());
    panel.setNoteNames (juce::jlimit (0, 2, processor.noteNames));
    panel.setNoteNaming ((int) getAppNoteNaming(), processor.globalKeyIndex);
    panel.setChordDefinitions (processor.prefs.chordDefinitions);

    panel.setUiSize (juce::jlimit (0, 2, uiSize));
    panel.setCanvasGutter (canvas != nullptr ? canvas->getGutter() : 0);

    panel.setAudioOutputDeviceName (processor.prefs.audioOutputDevicePin);

    // The panel follows the application's device manager; the plug-in has none.
    auto* manager = audioOutputPin.getDeviceManager();

    if (manager != panel.deviceManager)
        panel.setDeviceManager (manager);

    panel.rebuildDeviceLists();
    panel.rebuildMidiInputList();
}

void TonefoldEditor::syncRecordingOptions()
{
    auto& panel = optionsPanel;

    panel.setVideoRecordingAvailable (isStandaloneEditor());

    const auto codecs = processor.captureBackends.alphaVideoCodecs != nullptr ? processor.captureBackends.alphaVideoCodecs()
                                                                              : juce::Array<AlphaVideoCodec>();
    panel.setAlphaCodecs (processor.videoAlpha, processor.effectiveAlphaCodec(), codecs);
    panel.updateRecordingEstimate();

    panel.setVideoOptions (processor.videoRes, processor.videoFps, processor.videoFormat,
                           processor.getVideoFolder().getFullPathName());

    panel.setVideoLimits (processor.videoMaxSizeMB, processor.videoTargetSeconds);
    panel.updateRecordingEstimate();
    panel.setVideoRecordingState (processor.isVideoTakeActive());

    panel.setCaptureSync (processor.captureSyncMs.load());

    panel.setMetronome (&processor.metronome, ! isStandaloneEditor());
    panel.setFollowMidiFileTempo (processor.playerSyncMetronomeTempo.load());

    updateAudioSourceLabels();

    // Every driver's input devices, once each; the plug-in's inputs are the host's business.
    juce::StringArray inputNames;

    if (auto* manager = audioOutputPin.getDeviceManager())
    {
        for (auto* type : manager->getAvailableDeviceTypes())
        {
            type->scanForDevices();

            for (const auto& name : type->getDeviceNames (true))
                if (name.isNotEmpty())
                    inputNames.addIfNotAlreadyThere (name);
        }
    }

    panel.setAudioInputDevices (inputNames, processor.inputDevice.get());

    panel.setAudioRecordingState (processor.recorder.isTakeRunning());
    panel.setGrabClipSeconds ((int) processor.recorder.getClipSeconds(), processor.recorder.getBitDepth(),
                              processor.recorder.getOutputFolder().getFullPathName());
    panel.setCopyToClipboard (processor.copyRecordingToClipboard);

    panel.setStatusBarState (processor.statusBarVisible, processor.statusBarItem);
}

void TonefoldEditor::showOptionsWindow()
{
    if (optionsWindow != nullptr)
    {
        optionsWindow->toFront (true);
        return;
    }

    optionsPanel.setVisible (true);

    optionsWindow = std::make_unique<OptionsWindow> (ThemePalette::menuBackground);
    optionsWindow->setLookAndFeel (&getSharedLookAndFeel());
    optionsWindow->setContentNonOwned (&optionsPanel, false);
    optionsWindow->setResizable (true, false);

    const auto mainArea = mainDisplayArea != nullptr ? mainDisplayArea() : juce::Rectangle<int>();
    const auto minHeight = OptionsWindow::minimumHeightFor (mainArea.getHeight());
    optionsWindow->setResizeLimits (OptionsWindow::minWidth, minHeight, OptionsWindow::maxWidth, OptionsWindow::maxHeight);

    // One size and place: where the user left it last time (in this run or an earlier one), else
    // the initial size in the middle of the screen. The window is made on the desktop only now,
    // at that place, so the window manager never sees another size or position first.
    juce::Array<juce::Rectangle<int>> userAreas;

    if (displayUserAreas != nullptr)
        userAreas = displayUserAreas();

    optionsWindow->setBounds (OptionsWindow::placementFor (processor.prefs.optionsWindowBounds, userAreas, mainArea));

    // A host's window would otherwise cover the options of its plug-in.
    if (! isStandaloneEditor())
        optionsWindow->setAlwaysOnTop (true);

    optionsWindow->addToDesktop();
    optionsWindow->setVisible (true);
    optionsWindow->toFront (true);

    optionsWindow->onClose = [this] { closeOptionsWindow(); };
}

//==============================================================================
void TonefoldEditor::updateLiveOutputStatus()
{
    const auto available = processor.isLiveOutputAvailable();
    const auto whyNot = processor.getLiveOutputUnavailableText();
    const auto mode = juce::jlimit (0, 2, processor.syphonAlphaMode);
    const auto status = liveOutputStatus (available, whyNot, liveOutputError, processor.getLiveOutput(), mode);
    liveOutputAvailableSeen = available;

    // The panel repaints a changed switch and lays the page out again when the rows change.
    optionsPanel.setLiveOutput (processor.syphonEnabled, available, mode, status, whyNot);
}

void TonefoldEditor::updateAudioSourceLabels()
{
    // Routing cannot change while a take writes the tracks.
    const auto locked = processor.recorder.isTakeRunning() || processor.isVideoTakeActive();
    const auto& bus = processor.sourceBus;

    const auto row = [&] (const char* label, int slot, bool hasMono, bool mono)
    {
        AudioSourceRow r;
        r.label = label;
        r.sourceId = slot;
        r.enabled = bus.isEnabled (slot);
        r.available = true;
        r.gain = bus.getGain (slot);
        r.trackMask = bus.getTrackMask (slot) & 0xF;
        r.tracksLocked = locked;
        r.monoAvailable = hasMono;
        r.mono = mono;
        return r;
    };

    optionsPanel.setAudioSources ({ row ("App audio (synth)", SourceBus::appSlot, false, false),
                                    row ("Desktop audio", SourceBus::desktopSlot, false, false),
                                    row ("Microphone / audio input", SourceBus::inputSlot, true, processor.inputMono) });

    optionsPanel.setRecordTrackSummary (processor.getRecordTracks());
}
