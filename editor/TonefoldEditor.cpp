#include "editor/TonefoldEditor.h"

#include "canvas/AppSettingsGlobals.h"
#include "canvas/LayoutLook.h"
#include "editor/SharedLookAndFeel.h"
#include "editor/WindowSizing.h"
#include "instruments/SampledInstrument.h"
#include "platform/DesktopWindowStacking.h"
#include "platform/KeyAutoRepeat.h"
#include "ui/render/SoftwareImageBlend.h"
#include "ui/ThemePalette.h"

namespace
{
// The status dot of the MIDI-in, audio and plug-in buttons: the device side is alive.
constexpr juce::uint32 liveDotColour = 0xff3ddc8a;

// How long after the last layout change the working layout is saved.
constexpr juce::uint32 layoutSaveDelayMs = 500;

// Without the server's own repeat marking, a key-up followed this soon by a key-down of the same
// key is a repeat: the server sends the two together, so a few milliseconds hold them both.
constexpr int keyRepeatWindowMs = 15;
} // namespace

TonefoldEditor::AppSettingsApplied::AppSettingsApplied (const TonefoldProcessor& p)
{
    applyAppSettingsToGlobals (p);
}

//==============================================================================
TonefoldEditor::TonefoldEditor (TonefoldProcessor& p, EditorClocks editorClocks)
    : juce::AudioProcessorEditor (p),
      appSettingsApplied (p),
      processor (p),
      recordOverlay (p.isStandalone() && DesktopWindowStacking::canShowTranslucentWindows()),
      clocks (std::move (editorClocks)),
      sizeSettled (! p.isStandalone())
{
    setLookAndFeel (&lookAndFeel);

    // The direct drawing checks itself against the framework once, before anything is drawn.
    SoftwareImageBlend::directPathsEnabled();

    // Layout files live in the processor's data folder (a temporary one in tests).
    WidgetCanvas::setLayoutFolder (processor.appDataFolder);

    canvas = std::make_unique<WidgetCanvas> (makeWidgetFactory());
    canvas->setRunningAsPlugin (! isStandaloneEditor());
    canvas->getRecordedWindowSize = [this] { return recordedWindowSize(); };
    addAndMakeVisible (*canvas);

    // In place before any layout is read, so a layout's size and look apply while it loads.
    attachLayoutLook (*canvas, processor, *this);

    pluginMode = processor.soundSource.load() == 1 ? 1 : 0;
    sourceMode = 2;

    // Seeding, then the working layout, else the default preset, else the default widget set. A
    // layout that carries a size only sets desiredWidth x desiredHeight here: nothing is resized
    // before construction has finished.
    canvas->openStartupLayout();

    // Every instance of the plug-in shares the working layout, so its instrument kind is the last
    // one any instance chose; what this instance plays is in its own state.
    if (! isStandaloneEditor())
        pluginMode = processor.soundSource.load() == 1 ? 1 : 0;

    const auto presetName = storablePresetName (WidgetCanvas::readActivePresetName());

    if (presetName.isNotEmpty() && WidgetCanvas::presetExists (presetName))
    {
        activePresetName = presetName;
        activePresetDirty = WidgetCanvas::isActivePresetDirty();
    }

    attachCanvasCallbacks();

    canvas->colourMap = processor.vizColorMap;

    auto key = processor.globalKeyIndex;

    if (key < 0)
        key = juce::jmax (0, canvas->findKeyIndexHint());

    setGlobalKey (key);

    addChildComponent (inspector);

    sourceSwitch.setFieldStyle (true);
    sourceSwitch.setJoined();
    sourceSwitch.setAccentSelection();

    for (auto* item : { "MIDI", "AUD", "PLUG", "FILE" })
        sourceSwitch.addItem (item);

    sourceSwitch.setSelectedIndex (sourceMode, false);
    addAndMakeVisible (sourceSwitch);

    instrumentKindSwitch.setFieldStyle (true);
    instrumentKindSwitch.setJoined();
    instrumentKindSwitch.addItem ("INT");
    instrumentKindSwitch.addItem ("EXT");
    instrumentKindSwitch.setSelectedIndex (pluginMode, false);
    addAndMakeVisible (instrumentKindSwitch);

    configureToolbarButtons();
    configureSourceCommands();
    attachLayoutControls();

    setWantsKeyboardFocus (true);
    setOpaque (true);

    // Where the display server marks a held key's repeats itself, every key-up is a release;
    // elsewhere a key-up waits a moment for the key-down that would make it a repeat.
    addKeyListener (&typingKeyboard);
    typingKeyboard.setRepeatWindowMs (KeyAutoRepeat::askForDetectableRepeat() ? 0 : keyRepeatWindowMs);

    canvas->snap = processor.prefs.editSnap;
    canvas->setGridPx (processor.prefs.editGridPx);
    editBar.setSnap (processor.prefs.editSnap);
    editBar.setGridPx (processor.prefs.editGridPx);
    editBar.setVisible (false);
    addChildComponent (editBar);

    addChildComponent (palette);
    addChildComponent (promptDialog);
    addChildComponent (updateDialog);
    attachPanelCallbacks();

    attachBugReportDialog();
    attachChordLabelDialog();

    if (isStandaloneEditor())
    {
        floatingControls = std::make_unique<FloatingControls>();

        // Unlike the focus button, the way back leaves canvas editing alone.
        floatingControls->onLeaveFocusMode = [this]
        {
            focusMode = false;
            applyFocusMode();
            takeKeyboardFocus();
        };
    }

    // The tips show in a window of their own, drawn like the program's other windows.
    tooltips->setLookAndFeel (&getSharedLookAndFeel());

    // In the application the record overlay follows the editor in a window of its own where
    // windows can be see-through; elsewhere such a window would cover the canvas with black, so
    // it is a layer inside the editor, as in the plug-in.
    if (! recordOverlay.hasOwnWindow())
        addChildComponent (recordOverlay);

    // Notices raised while the user works in the options window show in it, not behind it.
    optionsPanel.addChildComponent (optionsNotices);

    attachOptionsPanelCallbacks();

    configureStatusBar();
    addAndMakeVisible (statusBar);

    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    volumeSlider.setRange (0.0, 1.0, 0.01);
    volumeSlider.setValue (processor.synth.masterGain, juce::dontSendNotification);
    volumeSlider.onValueChange = [this]
    {
        // The block callback reads the volume once per block; one block late is fine.
        processor.synth.masterGain = (float) volumeSlider.getValue();
        // Layouts carry the volume.
        scheduleLayoutSave();
    };
    volumeSlider.setVisible (true);
    addChildComponent (volumeSlider);

    instrumentButton.setStyle (IconTextButton::field);
    instrumentButton.setMonoCaption();
    instrumentButton.setShowsChevron();
    instrumentButton.onClick = [this] { showInternalInstrumentMenu(); };
    addChildComponent (instrumentButton);
    updateInstrumentButton();

    assignProcessorCallbacks();
    updateSelectPluginButton();
    updateSourceStatus();
    updateMidiFileButton();
    updateWindowTitle();
    startFirstPluginScan();

    // The device watch reports to this editor; the chord road feeds the canvas.
    audioOutputPin.onSourceStatusChanged = [this] { updateSourceStatus(); };
    audioOutputPin.onAudioDeviceReopened = [this] { audioDeviceReopened(); };
    midiInputSelection.onSourceStatusChanged = [this] { updateSourceStatus(); };
    midiInputSelection.onDeviceWatchReset = [this] { resetDeviceWatch(); };

    chordRoad.onBroadcast = [this] (const ChordSnapshot& live, const ChordSnapshot& held)
    {
        if (canvas != nullptr)
            canvas->broadcastChord (live, held);
    };

    setResizable (true, false);
    setSize (desiredWidth, desiredHeight);
    setResizeLimits (windowsizing::minEditorWidth, windowsizing::minEditorHeight, 100000, 100000);

    sizeSettled = ! isStandaloneEditor();

    // The plug-in's opening size is its own; the host's first resize after it is the user's.
    if (sizeSettled)
    {
        trackedWidth = getWidth();
        trackedHeight = getHeight();
    }

    constructed = true;

    startUpdaterOnce();

    // Last, so that no tick sees a half-built editor.
    frameTimer.start (frameIntervalMs);
}

//==============================================================================
void TonefoldEditor::configureToolbarButtons()
{
    // Every toolbar button is laid out and styled now; a button whose command comes with a later
    // part of the editor stays disabled until that part assigns its click.
    const auto configure = [this] (IconTextButton& button, bool mono, bool chevron)
    {
        button.setStyle (IconTextButton::field);

        if (mono)
            button.setMonoCaption();

        if (chevron)
            button.setShowsChevron();

        button.setEnabled (false);
    };

    configure (pluginButton, true, true);
    addAndMakeVisible (pluginButton);

    configure (openPluginButton, true, false);
    addChildComponent (openPluginButton);

    configure (scanButton, true, false);
    scanButton.setIcon (IconTextButton::refresh);
    scanButton.setTooltip ("Rescan plugin folders");
    addChildComponent (scanButton);

    configure (midiInButton, true, true);
    midiInButton.setDotColour (liveDotColour);
    addAndMakeVisible (midiInButton);

    configure (audioButton, true, true);
    audioButton.setDotColour (liveDotColour);
    addAndMakeVisible (audioButton);

    configure (midiFileButton, true, true);
    midiFileButton.setDotColour (ThemePalette::scrollbarThumb.getARGB());
    addChildComponent (midiFileButton);

    configure (ejectButton, false, false);
    ejectButton.setTooltip ("Remove the loaded MIDI file");
    addChildComponent (ejectButton);

    configure (moreButton, false, false);
    moreButton.setIcon (IconTextButton::moreDots);
    moreButton.setIconOnly (true);
    moreButton.setTooltip ("More");
    addChildComponent (moreButton);

    configure (layoutButton, true, true);
    addAndMakeVisible (layoutButton);
    updateLayoutButton();

    saveLayoutButton.setStyle (IconTextButton::accentFill);
    saveLayoutButton.setTooltip ("Save layout  (Ctrl-S)");
    saveLayoutButton.setEnabled (false);
    saveLayoutButton.setVisible (true);
    addChildComponent (saveLayoutButton);

    configure (editButton, true, false);
    addAndMakeVisible (editButton);

    configure (focusButton, false, false);
    focusButton.setIcon (IconTextButton::target);
    focusButton.setEnabled (true);
    focusButton.onClick = [this] { setFocusMode (! focusMode); };
    addAndMakeVisible (focusButton);

    // Full screen exists only in the application; in the plug-in the button is never a child.
    if (isStandaloneEditor())
    {
        configure (fullScreenButton, false, false);
        fullScreenButton.setIcon (IconTextButton::fullScreenCorners);
        fullScreenButton.setEnabled (true);
        fullScreenButton.onClick = [this] { toggleFullScreen(); };
        addAndMakeVisible (fullScreenButton);
    }

    configure (settingsButton, false, false);
    settingsButton.setIcon (IconTextButton::gear);
    settingsButton.setEnabled (true);
    settingsButton.onClick = [this] { openOptionsWindow(); };
    addAndMakeVisible (settingsButton);
}

void TonefoldEditor::configureStatusBar()
{
    statusBar.onSustainToggled = [this] (bool on)
    {
        processor.sustainEnabled.store (on);
        statusBar.setSustain (on);
        optionsPanel.setSustainPedal (on);

        // Keyboard widgets draw the sustain state.
        if (canvas != nullptr)
            canvas->repaint();
    };

    statusBar.onKeyPicked = [this] (int key) { setGlobalKey (key); };

    configureRecordCallbacks();

    statusBar.setMetronome (&processor.metronome);
    statusBar.setMidiFilePlayer (&processor.player);
    statusBar.setTransportVisible (processor.player.loaded.load());
    statusBar.setVideoAvailable (isStandaloneEditor());

    for (int item = 0; item < StatusBar::numItems; ++item)
        statusBar.setItemVisible (item, processor.statusBarItem[(size_t) item]);

    statusBar.setSustain (processor.sustainEnabled.load());
    statusBar.setNamingStyle (processor.noteNames);
    statusBar.setClipSeconds ((int) processor.recorder.getClipSeconds());

    // The plug-in records no window video: a stored video format shows as audio there.
    const auto format = juce::jlimit (0, 2, processor.recordFormat);
    statusBar.setRecordFormat (format == 1 && ! isStandaloneEditor() ? 0 : format);
    statusBar.setRecording (processor.isAnyTakeRecording());
}

//==============================================================================
void TonefoldEditor::scheduleLayoutSave()
{
    pendingLayoutSaveAt = clocks.nowMillisecondCounter() + layoutSaveDelayMs;

    // 0 means "no save pending"; a deadline that lands on it after the counter wraps moves by 1 ms.
    if (pendingLayoutSaveAt == 0)
        pendingLayoutSaveAt = 1;
}

void TonefoldEditor::markLayoutChanged()
{
    scheduleLayoutSave();
    markLayoutDirty (true);
}

void TonefoldEditor::markLayoutDirty (bool dirty)
{
    if (dirty == activePresetDirty)
        return;

    activePresetDirty = dirty;

    if (canvas != nullptr)
        WidgetCanvas::setActivePresetDirty (dirty);

    updateLayoutButton();
    repaint();
}

void TonefoldEditor::updateLayoutButton()
{
    const auto caption = (activePresetName.isNotEmpty() ? activePresetName : juce::String ("Layout")).toUpperCase();

    if (layoutButton.getButtonText() != caption)
        layoutButton.setButtonText (caption);

    saveLayoutButton.setVisible (activePresetDirty && ! focusApplied);
    resized();
}

void TonefoldEditor::setGlobalKey (int key)
{
    processor.globalKeyIndex = key;

    if (canvas != nullptr)
        canvas->setKeyIndexAll (key);

    if (statusBar.getKeyIndex() != key)
    {
        statusBar.setKeyIndex (key);
        statusBar.resized();
        statusBar.repaint();
    }
}

void TonefoldEditor::updateInstrumentButton()
{
    juce::String caption ("Synth");
    const auto id = processor.internalInstrument.get();

    for (const auto& entry : listInternalInstruments (processor.instrumentSearchFolders()))
    {
        if (entry.id == id)
        {
            caption = entry.name;
            break;
        }
    }

    if (processor.sampledInstrument.isLoading())
        caption = caption.isEmpty() ? juce::String (juce::CharPointer_UTF8 (" \xe2\x80\xa6"))
                                    : caption + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\xa6"));

    if (instrumentButton.getButtonText() != caption)
    {
        instrumentButton.setButtonText (caption);
        instrumentButton.repaint();
    }
}

void TonefoldEditor::updateSelectPluginButton()
{
    pluginChoices = processor.externalInstrument.getInstrumentTypes();

    const auto name = processor.externalInstrument.getPluginName();
    const auto caption = name.isNotEmpty() ? name : juce::String ("Select plugin");
    openPluginButton.setEnabled (processor.externalInstrument.hasPlugin());

    if (pluginButton.getButtonText() != caption)
    {
        pluginButton.setButtonText (caption);
        pluginButton.repaint();
    }
}

void TonefoldEditor::updateSourceStatus()
{
    const auto showIndex = [] (SegmentedControl& control, int index)
    {
        // setSelectedIndex clamps, stores and repaints only a change.
        control.setSelectedIndex (juce::jmax (0, index), false);
    };

    showIndex (sourceSwitch, sourceMode);
    showIndex (instrumentKindSwitch, pluginMode);

    processor.soundSource.store (pluginMode == 1 ? 1 : 0);

    updateSelectPluginButton();
    updateDeviceCaptions();
    updateInstrumentButton();
    resized();
}

void TonefoldEditor::refreshLookAndFeel()
{
    lookAndFeel.refreshColours();
    getSharedLookAndFeel().refreshColours();
    sendLookAndFeelChange();

    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        top->sendLookAndFeelChange();

    // The editor's other windows are not its children: they follow at once as well. A closed
    // options window's panel is brought up to date for its next opening.
    for (auto* window : std::initializer_list<juce::Component*> { optionsWindow.get(), hostedPluginWindow.get(),
                                                                  floatingControls.get() })
    {
        if (window != nullptr)
        {
            window->sendLookAndFeelChange();
            window->repaint();
        }
    }

    if (optionsWindow == nullptr)
        optionsPanel.sendLookAndFeelChange();

    if (recordOverlay.isOnDesktop())
    {
        recordOverlay.sendLookAndFeelChange();
        recordOverlay.repaint();
    }

    resized();
    repaint();

    if (canvas != nullptr)
    {
        canvas->sendLookAndFeelChangeToPopOuts();
        canvas->accentChangedAll();
        canvas->repaint();
    }
}

void TonefoldEditor::refreshLookAndFeelColours()
{
    lookAndFeel.refreshColours();
}

//==============================================================================
void TonefoldEditor::setUiSize (int size, float interfaceScale)
{
    uiSize = size;
    uiScale = interfaceScale;
}

void TonefoldEditor::setSourceMode (int mode)
{
    sourceMode = mode;
    lastSourceMode = mode;
}

void TonefoldEditor::setWantedSize (int width, int height)
{
    desiredWidth = width;
    desiredHeight = height;
}

juce::DocumentWindow* TonefoldEditor::findParentWindow() const
{
    return findParentComponentOfClass<juce::DocumentWindow>();
}

TonefoldEditor* TonefoldEditor::getEditorFromSafePointer (const juce::Component::SafePointer<juce::Component>& pointer)
{
    return dynamic_cast<TonefoldEditor*> (pointer.getComponent());
}

juce::File TonefoldEditor::resolveExistingFile (const juce::String& path, juce::File::SpecialLocationType fallback)
{
    if (juce::File::isAbsolutePath (path))
    {
        const juce::File file (path);

        if (file.existsAsFile())
            return file;

        if (const auto parent = file.getParentDirectory(); parent.isDirectory())
            return parent;
    }

    return juce::File::getSpecialLocation (fallback);
}
