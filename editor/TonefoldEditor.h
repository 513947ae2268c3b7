#pragma once

#include "canvas/EditBar.h"
#include "canvas/LayoutLookTarget.h"
#include "canvas/WidgetCanvas.h"
#include "canvas/WidgetInspector.h"
#include "canvas/WidgetPalette.h"
#include "diagnostics/BugReportDialog.h"
#include "editor/BackdropImageCache.h"
#include "editor/ChordRoad.h"
#include "editor/WindowContentConstrainer.h"
#include "editor/EditorClocks.h"
#include "editor/EditorFrameTimer.h"
#include "editor/HostedPluginWindow.h"
#include "editor/OptionsWindow.h"
#include "editor/SourceMenus.h"
#include "platform/Clipboard.h"
#include "platform/SettingsPageLauncher.h"
#include "platform/Utf8WindowTitle.h"
#include "options/ChordLabelDialog.h"
#include "options/OptionsPanel.h"
#include "processor/AudioOutputPin.h"
#include "processor/TonefoldProcessor.h"
#include "processor/MidiInputSelection.h"
#include "ui/AccentPaint.h"
#include "ui/FloatingControls.h"
#include "canvas/CanvasBackdrop.h"
#include "ui/IconTextButton.h"
#include "ui/MenuModel.h"
#include "ui/PromptDialog.h"
#include "ui/UpdateDialog.h"
#include "ui/RecordOverlay.h"
#include "ui/SegmentedControl.h"
#include "ui/StatusBar.h"
#include "ui/TonefoldLookAndFeel.h"
#include "ui/TooltipPopup.h"
#include "ui/TypingKeyboard.h"

#include <JuceHeader.h>

#include <memory>
#include <optional>

/** The main window content of the application and of the plug-in: the widget canvas with its
    inspector and palette, the top bar with the sound-source controls, the edit bar, the status bar,
    the prompt card and the record overlay. It lives shorter than the processor it edits and holds
    a reference to it; the processor's createEditor makes one per open window.

    Members are declared in construction order (they are destroyed in reverse); the construction
    sequence lives in TonefoldEditor.cpp, the widget factory, the bar layout and
    painting, and the teardown in files of their own. Children are public so that the parts of the
    editor built apart, and the tests, reach them. Message thread only. */
class TonefoldEditor final : public juce::AudioProcessorEditor,
                                              public juce::FileDragAndDropTarget,
                                              private LayoutLookTarget
{
public:
    using ContentAspectConstrainer = ::ContentAspectConstrainer;

    explicit TonefoldEditor (TonefoldProcessor& processor,
                             EditorClocks clocks = EditorClocks::system());
    ~TonefoldEditor() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Finds the application's window once and sets it up around the editor (standalone only). */
    void parentHierarchyChanged() override;

    /** Brings the backdrop picture cache up to date for the canvas at this physical pixel scale. */
    void updateBackdropImageCache (float scale);

    /** The width the top bar keeps for the accent mark and the "TONEFOLD" wordmark: 8 when the
        editor is compact, else the wordmark's glyph width plus 15. */
    int wordmarkWidth() const;

    //==============================================================================
    /** Arms one save of the working layout 500 ms from now; repeated calls move the deadline, so a
        burst of changes is saved once. */
    void scheduleLayoutSave() override;

    /** scheduleLayoutSave, then the active preset shows unsaved changes. */
    void markLayoutChanged();

    /** Sets whether the canvas differs from the active preset, mirrored by the marker file. */
    void markLayoutDirty (bool dirty);

    /** The layout button's caption and the save button's visibility. */
    void updateLayoutButton();

    /** Stores the application key (0..23) and pushes it to every widget and the status bar. */
    void setGlobalKey (int key);

    /** The instrument button's caption: the internal instrument's name, " …" while it loads. */
    void updateInstrumentButton() override;

    /** The plug-ins offered by the instrument menus, and the plug-in button's caption. */
    void updateSelectPluginButton();

    /** The source switches and the processor's sound source follow the editor's modes; the
        instrument captions are refreshed and the bars laid out again. */
    void updateSourceStatus() override;

    /** The look and feel re-reads the palette and fonts, and every part repaints with it. */
    void refreshLookAndFeel() override;

    /** Gives the editor this size: in the application by resizing the window around it (through
        the window's constrainer, optionally about its old centre, then kept on its display); in
        the plug-in by resizing the editor. */
    void resizeHostWindow (int width, int height, bool centre) override;

    /** resizeHostWindow without centring, each side first clamped into currentDisplayArea. */
    void resizeHostWindowWithinLimits (int width, int height);

    /** Standalone only: moves the top-level window into the user area of its display. */
    void clampWindowToDisplay();

    /** One-time set-up of the application window once it has a size: the aspect lock, the wanted
        editor size and the first tracked size. Logged. */
    void configureWindow();

    /** From now on a size change is the user's resize and is saved with the layout. */
    void armResizeTracker();

    /** Installs (ratio above 0), updates or removes (0 or less) the aspect lock on the application
        window; resizeNow gives the window the locked height at once. */
    void applyAspectLock (double ratio, bool resizeNow) override;

    /** The width of the window frame around the editor, as windowChromeHeight. */
    int windowChromeWidth() const;

    //==============================================================================
    // Focus mode, full screen and the see-through window (Modes.cpp).

    /** The focus button's entry: leaves canvas editing (saving the layout at once) when turning
        focus mode on, applies it and takes the keyboard focus. */
    void setFocusMode (bool on);

    /** Brings the controls in line with focusMode and the full-screen state; does nothing when
        neither changed since the last call, so the frame timer calls it every tick. */
    void applyFocusMode();

    void setControlsVisible (bool show);

    /** Standalone only: the top-level window enters or leaves the desktop's kiosk mode. */
    void toggleFullScreen();

    /** Whether the window fills the screen in kiosk mode: its size is then the screen's. */
    bool isFullScreenSize() const;

    /** The size a layout records for this window: the size it had before full screen while the
        window fills the screen, else empty (the editor's own size). */
    juce::Point<int> recordedWindowSize() const;

    /** Standalone only: makes the window see-through (a backdrop window shows behind it) or opaque
        again, re-creating its native peer. Refused while a window video take runs, and, with a
        notice saying why, where windows cannot be see-through or the backdrop cannot be placed
        behind the window. True when the state in effect now equals on. */
    bool setTransparentBackground (bool on);

    /** Whether the see-through window can be offered: the application on a desktop whose windows
        can be see-through. */
    bool transparentBackgroundAvailable() const;

    /** Re-creates the window's peer see-through (with the backdrop behind it) or opaque. */
    void applyWindowTransparency (juce::DocumentWindow& window, bool on);

    /** Keeps the canvas opaque, logging the reason and showing it in a notice. */
    void refuseTransparentBackground (const juce::String& reason);

    /** The accent paint of the settings, the accent colour as its fallback. */
    AccentPaint currentAccentPaint() const;

    /** The canvas colour of the settings, else the theme's for the canvas's mode. */
    juce::uint32 currentBackdropColour() const;

    /** The size limits of the editor: 460 x 300 up to the user area of its display, at least
        1920 x 1080. */
    windowsize::Limits currentDisplayArea() const;

    /** The height of the window frame around the editor: the nearest parent window's height less
        the editor's, at least 0; 0 without such a window (the plug-in). */
    int windowChromeHeight() const;

    /** The nearest DocumentWindow among the editor's parents, or null. */
    juce::DocumentWindow* findParentWindow() const;

    /** The editor a SafePointer still refers to, or null once it has gone. */
    static TonefoldEditor* getEditorFromSafePointer (const juce::Component::SafePointer<juce::Component>& pointer);

    /** Where a file chooser starts for a remembered path: the file when it exists, else its
        folder when that exists, else the special location (also for a path that is not absolute).
        A path naming an existing folder gives that folder's parent. */
    static juce::File resolveExistingFile (const juce::String& path, juce::File::SpecialLocationType fallback);

    /** The widget factory the canvas is given: makeWidget of the processor, each widget given its
        processor objects and a repaint of this editor's canvas. */
    WidgetCanvas::WidgetFactory makeWidgetFactory();

    //==============================================================================
    // Sound sources, instruments, plug-ins and MIDI files (Sources.cpp,
    // ...Instruments.cpp, ...MidiFiles.cpp, ...MainMenu.cpp).

    /** The instrument button's menu: the kind items when the kind switch is hidden, then the
        internal instruments. */
    void showInternalInstrumentMenu();
    void handleInternalInstrumentMenuResult (int id, const juce::Array<InternalInstrumentInfo>& entries);

    /** The plug-in button's menu: the kind items and, for hosted plug-ins, the list, the editor
        item and the scan items. */
    void showInstrumentMenu();
    void handlePluginMenuResult (int id, const juce::Array<juce::PluginDescription>& choices);

    /** Shows the hosted plug-in's editor in its window, or brings that window to the front. */
    void openHostedPluginWindow();

    /** What the scan-progress callback does with one report. */
    void handleScanProgress (int done, int total, const juce::String& inFlight);

    /** What the hosted-instrument holder's notice callback does with one message. */
    void handleInstrumentNotice (const juce::String& message);

    /** The "More" menu; its source section appears while the top bar has no room for the source
        controls. */
    void showMainMenu();
    sourcemenus::MainMenuState captureMainMenuState (juce::Array<juce::MidiDeviceInfo>& inputs);

    /** The lists the main menu showed, so that its result acts on what the user saw. */
    struct MainMenuLists
    {
        juce::Array<juce::PluginDescription> pluginChoices;
        juce::Array<juce::MidiDeviceInfo> midiInputs;
        juce::StringArray outputNames;
    };

    void handleMainMenuResult (int id, const MainMenuLists& lists);

    /** Releases every sounding note and clears the held-chord state; the released count is shown
        150 ms later. */
    void resetStuckNotes();
    void showPanicResult (int releasedBefore);

    /** The MIDI file button's menu. */
    void showMidiFileMenu();
    void handleMidiFileMenuResult (int id);

    /** Opens the file chooser; a chosen file goes to chooseMidiFileResult. */
    void chooseMidiFile();

    /** Loads the chosen path when it names an existing file; anything else is ignored. */
    void chooseMidiFileResult (const juce::File& chosen);

    /** Hands the file to the player; on failure the previous file stays and the reason is shown. */
    void loadMidiFile (const juce::File& file);
    void ejectMidiFile();
    void updateWindowTitle();
    void updateMidiFileButton();

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //==============================================================================
    // Layout presets and edit mode (Presets.cpp).

    /** Result ids of the layouts menu; preset i of the listed names is firstPresetItem + i. */
    enum LayoutsMenuItem
    {
        saveChangesItem = 1,
        saveAsNewItem = 2,
        renameItem = 3,
        duplicateItem = 4,
        defaultItem = 5,
        deleteItem = 6,
        newLayoutItem = 7,
        bringAllBackItem = 8,
        firstPresetItem = 1000
    };

    /** The layouts menu for these preset names and this default name, from the editor's state. */
    MenuModel buildLayoutsMenu (const juce::StringArray& presetNames, const juce::String& defaultName) const;

    /** Builds the layouts menu from the presets folder and shows it below the layout button. */
    void showLayoutsMenu();

    /** What the layouts menu does with its result; presetNames are the names it was built with. */
    void handleLayoutsMenuResult (int result, const juce::StringArray& presetNames, const juce::String& defaultName);

    /** The "Save Layout As" card; an empty suggestion proposes "My Layout". */
    void showSaveLayoutAsPrompt (const juce::String& suggestion);

    /** The "Rename Layout" card for the active preset. */
    void showRenameLayoutPrompt();

    /** The "Save" button, Ctrl+S and "Save changes": the active preset takes the canvas, else the
        save-as card opens. */
    void saveActivePresetOrAsk();

    /** Stores the active preset name in the editor and in the active-name file (with a canvas). */
    void setActivePresetName (const juce::String& name);

    /** Shows or hides the widget palette; it shows only while the canvas is in edit mode. */
    void setEditMode (bool on);

    /** Fills the widget inspector for a widget (its settings page among it) and shows it. */
    void showWidgetInspector (VizWidget* widget, const juce::String& typeId, const juce::String& fontName);

    /** The name a preset is stored under (trimmed, made a legal file name), or empty when the name
        is refused: empty, holding a slash, a backslash or "..", or an absolute path. Names read
        from the active-name and default-name files pass the same rule. */
    static juce::String storablePresetName (const juce::String& name);

    bool paletteShown = false;   // the widget palette is showing

    //==============================================================================
    // The canvas's callbacks (CanvasCallbacks.cpp) and those of the
    // inspector, edit bar, palette and layout controls (Panels.cpp).

    /** What the editor does with a widget's chord-label request. */
    void handleChordLabelRequest (const VizWidget::ChordLabelRequest& request);

    /** Makes the list the user's chord definitions: the preferences' list, the process-wide list
        in force, the preferences file and the options panel's list. */
    void applyChordDefinitions (ChordDefinitionList list);

    //==============================================================================
    // The options window (OptionsWindowSync.cpp).

    /** Pushes the current settings of the processor, the editor and the system into the options
        panel, then shows it in its window: a new one when there is none, else the open one comes
        to the front. */
    void openOptionsWindow();

    /** Deletes the options window; the panel keeps its page, search and scroll position. */
    void closeOptionsWindow();

    /** Where a notice shows now: over the options panel when the options window is where the
        user last clicked, else over the canvas. */
    RecordOverlay& noticeLayer();

    /** The options panel's live-output switch, alpha mode, sender line and status line. */
    void updateLiveOutputStatus();

    /** The options panel's three audio-source rows and its record-track summary. */
    void updateAudioSourceLabels();

    /** The user area of the main display, empty when none is known; the options window's
        smallest height follows it. Replaceable (tests). */
    std::function<juce::Rectangle<int>()> mainDisplayArea = []
    {
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return display->userArea;

        return juce::Rectangle<int>();
    };

    /** The user areas of every display, where a remembered options window may reopen.
        Replaceable (tests). */
    std::function<juce::Array<juce::Rectangle<int>>()> displayUserAreas = []
    {
        juce::Array<juce::Rectangle<int>> areas;

        for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
            areas.add (display.userArea);

        return areas;
    };

    //==============================================================================
    // Chord labels (ChordLabels.cpp) and bug reports
    // (Diagnostics.cpp).

    /** Opens the chord-label dialog over the editor for these notes, as a new label or for an
        existing definition; nothing for fewer than two pitch classes. Answers an armed capture. */
    void openChordLabelDialog (const std::vector<int>& notes, const std::optional<ChordDefinition>& existing = std::nullopt);

    /** Alt+D: the dialog for the chord that sounds, else for the last chord of the past six
        seconds. False when there is none. */
    bool labelCurrentChord();

    /** Where a fired chord capture goes: the chord-label dialog when it was armed for it or is
        open, else the options panel's capture card while that listens, else nowhere. */
    void deliverCapturedChord (const std::vector<int>& notes, int target);

    /** Opens the bug-report panel over the whole editor; the pre-fill never replaces typed text. */
    void openBugReport (const juce::String& descriptionPreFill);

    /** A bug report's diagnostics as they are now: the processor's system information, then what
        only the editor knows (layout, size, source, hosted plug-in, audio device, MIDI inputs,
        crashes). Built afresh on the message thread each time Send is pressed. */
    juce::DynamicObject::Ptr buildDiagnosticsSnapshot();

    /** The prompt after an unexpected quit: "Report it" opens the bug report with its description
        begun, "Not now" closes the card. */
    void offerCrashReport();

    /** Once the application's window is set up, offers a report when its last run ended without
        closing properly (once per run) and no other card shows. Called by the frame timer. */
    void takeCrashReportOffer();

    //==============================================================================
    // Recording commands (Recording.cpp).

    /** Starts a take in the record format when none of that format runs, else stops it: a window
        video in the application, a MIDI take, or else a WAV take. */
    void toggleRecording();

    /** Starts a window video take of the top-level window; false when the processor refused it
        (it reports the reason itself). */
    bool startVideoTake();

    /** Reports the paths that name existing files (kind 0 audio, 1 video, 2 MIDI): the status
        bar's saved notice, and the clipboard copy when that setting is on. Nothing for none. */
    void announceSavedFiles (const juce::StringArray& paths, int kind);
    void announceSavedFile (const juce::String& path, int kind);

    /** Right after the audio recorder refused a take: tells the user why and logs it. */
    void checkDiskSpaceForRecording();

    //==============================================================================
    // The options' recording and video folders (OptionsRecording.cpp).

    /** Where a folder chooser's answer goes: a chosen folder becomes the recordings (or video)
        folder and the options show it; the empty file of a cancelled chooser changes nothing. */
    void chooseRecordingsFolderResult (const juce::File& chosen);
    void chooseVideoFolderResult (const juce::File& chosen);

    //==============================================================================
    // Capture permission prompts (PermissionPrompts.cpp).

    /** Shows the prompt card for a refused capture permission: 1 microphone, 2 desktop audio,
        3 screen recording; any other code shows nothing. */
    void showPermissionPrompt (int code);

    //==============================================================================
    // The frame timer (FrameTimer.cpp).

    /** One frame, every 16 ms on the message thread: housekeeping of windows, devices, takes and
        notices, the widget ticks, then the chord road; the frame timer has the window paint what
        it changed right after it. Never waits on another thread. */
    void timerCallback();

    int getTimerInterval() const noexcept    { return frameTimer.getInterval(); }

    /** The frame timer's interval in ms. */
    static constexpr int frameIntervalMs = 16;

    //==============================================================================
    // Members in construction order.

    // Live output restart state.
    juce::String liveOutputError;             // the last start error, for the status text
    int liveOutputFailures = 0;               // failed starts since the output was switched on
    std::optional<bool> liveOutputAvailableSeen; // availability as the options were last told; none yet
    juce::uint32 liveOutputRetryAtMs = 0;     // no start before this millisecond-counter time
    int liveOutputAlphaMode = -1;             // alpha mode the running output started with; -1 none

    juce::String noteFont;         // widget font family carried by layouts; "" = embedded sans
    int uiSize = 1;                // 0 small, 1 normal, 2 large
    float uiScale = 1.0f;          // 0.9, 1.0 or 1.1

private:
    /** Runs applyAppSettingsToGlobals when it is built, so that the theme, fonts and chord rules
        are process-wide before the look and feel reads them. */
    struct AppSettingsApplied
    {
        explicit AppSettingsApplied (const TonefoldProcessor& processor);
    };

    AppSettingsApplied appSettingsApplied;

    // Started last in the constructor, stopped first in the teardown.
    EditorFrameTimer frameTimer { *this, [this] { timerCallback(); } };

public:
    TonefoldLookAndFeel lookAndFeel;
    TonefoldProcessor& processor;

    OptionsPanel optionsPanel;                 // shown inside the options window

    SegmentedControl sourceSwitch;             // "MIDI", "AUD", "PLUG", "FILE"
    SegmentedControl instrumentKindSwitch;     // "INT", "EXT"
    juce::Slider volumeSlider;                 // synth volume 0..1
    IconTextButton instrumentButton { "Synth" };
    IconTextButton pluginButton { "Select plugin" };
    IconTextButton openPluginButton { "Open" };
    IconTextButton scanButton { "Scan" };
    IconTextButton midiInButton { "MIDI in" };
    IconTextButton audioButton { "Audio" };
    IconTextButton midiFileButton { "No file" };
    IconTextButton ejectButton { juce::String (juce::CharPointer_UTF8 ("\xc3\x97")) };
    IconTextButton moreButton { "PLUG" };      // icon only; the caption is never drawn

    int sourceMode = 2;         // 0 MIDI, 1 audio, 2 instrument ("PLUG"), 3 MIDI file
    int lastSourceMode = 2;     // the last mode other than the MIDI file one; written into layouts
    int pluginMode = 0;         // 0 internal instrument, 1 hosted plug-in

    IconTextButton layoutButton { "Layout" };
    IconTextButton saveLayoutButton { "Save" };
    IconTextButton editButton { "EDIT" };
    IconTextButton settingsButton { {} };
    IconTextButton fullScreenButton { {} };
    IconTextButton focusButton { {} };

    bool focusApplied = false;
    bool focusMode = false;
    bool fullScreenApplied = false;
    bool activePresetDirty = false;
    juce::String activePresetName;

    EditBar editBar;
    StatusBar statusBar;
    WidgetPalette palette;
    PromptDialog promptDialog;
    UpdateDialog updateDialog;                 // hidden until a check for updates answers
    BugReportDialog bugReportDialog;           // hidden until a report is asked for
    ChordLabelDialog labelDialog;              // hidden until a chord is labelled
    RecordOverlay recordOverlay;
    RecordOverlay optionsNotices { false };    // the notices' layer over the options panel

    /** The window of the user's last mouse press in this process (menus and call-outs, which
        belong to the window they were opened from, are passed over). */
    class LastPressedWindow final : private juce::MouseListener
    {
    public:
        LastPressedWindow()            { juce::Desktop::getInstance().addGlobalMouseListener (this); }
        ~LastPressedWindow() override  { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

        juce::Component* get() const   { return window.getComponent(); }

    private:
        void mouseDown (const juce::MouseEvent& e) override
        {
            auto* peer = e.eventComponent != nullptr ? e.eventComponent->getPeer() : nullptr;

            if (peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
                window = &peer->getComponent();
        }

        juce::Component::SafePointer<juce::Component> window;
    };

    LastPressedWindow lastPressedWindow;
    std::unique_ptr<FloatingControls> floatingControls;   // standalone only
    juce::SharedResourcePointer<TooltipPopup> tooltips;   // one for every editor of the process

    EditorClocks clocks;

    // Frame timer state; the periodic steps count ticks of this one timer.
    juce::int64 lastTickMs = 0;             // wall clock of the previous tick; 0 before the first
    bool videoTakeSeen = false;             // a window video take ran at the previous tick
    juce::int64 videoWorstGapMs = 0;        // largest gap between ticks during the video take
    int videoSlowTicks = 0;                 // gaps over 100 ms during the video take
    int videoTakeIdSeen = 0;                // the processor's id of that take
    juce::File finishedVideoFile;           // what the last video take saved; none when nothing
    bool windowAttached = false;            // the editor sits in the application's window
    bool outputPinChecked = false;          // the first audio output check has run
    int outputPinTicks = 30;                // starts half a period in: the second check comes sooner
    int midiReconcileTicks = 0;
    int standaloneSaveTicks = 0;
    int captureStatsTicks = 0;
    int lastAudioCallbackCount = 0;
    int audioStallTicks = 0;                // consecutive ticks without a new audio block
    int audioReopenAttempts = 0;            // forced device reopens since the blocks last moved
    double playerResumePosition = -1.0;     // where the player goes on after a forced reopen; -1 it was stopped
    juce::String playerResumeFile;           // the file it was playing then
    bool audioDeviceMissing = false;        // the application has no audio device open
    bool noAudioDeviceToastShown = false;
    static const juce::String noAudioDeviceCaption;
    bool optionsButtonHidden = false;
    bool takeSeen = false;                  // a take of any kind ran at the previous tick
    juce::uint32 takeStartMs = 0;           // millisecond counter when the running take was seen
    int lastNoteOnCount = 0;
    int midiBlinkTicks = 0;
    int lastClipSeconds = -1;

    juce::uint32 pendingLayoutSaveAt = 0;   // millisecond counter of the deferred save; 0 = none
    double aspectRatio = 0.0;               // locked width / height of the content; 0 = free

    // The application's audio output and MIDI inputs; every operation does nothing in the plug-in.
    AudioOutputPin audioOutputPin { processor };
    MidiInputSelection midiInputSelection { processor, audioOutputPin };

    juce::Array<juce::PluginDescription> pluginChoices;

    double lastMetronomeBpm = -1.0;         // the metronome tempo last seen; none yet

    // The computer keyboard plays the shared keyboard state wherever the focus is in the editor
    // or a widget's own window, except in a text field. It outlives the pop-outs it listens to.
    TypingKeyboard typingKeyboard { processor.keyboardState };

    std::unique_ptr<WidgetCanvas> canvas;
    WidgetInspector inspector;

    // Bar layout, kept between passes.
    juce::Rectangle<int> topBarArea, editBarArea, statusBarArea;

    // Held notes to the widgets' chords, and the chord capture.
    ChordRoad chordRoad;
    std::vector<int> soundingNotes, pressedNotes;   // the frame's notes for the chord road

    bool sizeSettled = false;       // resizes count as the user's (true from construction in the plug-in)
    int desiredWidth = 1100;
    int desiredHeight = 740;
    bool constructed = false;       // true once construction has finished
    bool sourceControlsOverflow = false;   // the top bar had no room for the source controls

    // The application window around the editor.
    bool windowConfigured = false;          // configureWindow has done its work
    bool sizeSaveSuppressed = false;        // resizes are not saved (a window rebuild is under way)
    int trackedWidth = 0, trackedHeight = 0;   // the size last accepted as the editor's; 0 x 0 none yet
    int attachTicks = 0;                    // frame ticks while attached and not yet settled
    ContentAspectConstrainer aspectConstrainer;
    juce::ComponentBoundsConstrainer* savedWindowConstrainer = nullptr;   // the window's own, while locked
    bool aspectLockInstalled = false;

    bool transparentBackground = false;     // the see-through window is in effect
    std::unique_ptr<CanvasBackdrop> canvasBackdrop;   // exists exactly while the window is see-through

    bool dragHintVisible = false;           // a file drag is over the editor

    // The plug-in scan as the scan-progress callback last reported it.
    sourcemenus::ScanStatus scanStatus;
    int knownPluginCount = -1;              // known plug-in types when the choices were last refreshed
    std::unique_ptr<HostedPluginWindow> hostedPluginWindow;
    std::unique_ptr<OptionsWindow> optionsWindow;   // OptionsWindowSync.cpp
    std::unique_ptr<Utf8WindowTitle> windowTitle;   // the application window's title, whole
    std::unique_ptr<juce::FileChooser> midiFileChooser;
    BackdropImageCache backdropCache { [this] { repaint(); } };

    // Recording and permission prompts; the system services can be replaced (tests).
    juce::uint32 lastCtrlRMs = 0;           // millisecond counter of the last accepted Ctrl+R
    Clipboard* recordingClipboard = &Clipboard::platform();
    SettingsPageLauncher* settingsPageLauncher = &SettingsPageLauncher::platform();

    // The options' folder chooser (OptionsRecording.cpp): the one
    // open now, kept until the next replaces it or the editor goes.
    std::unique_ptr<juce::FileChooser> folderChooser;

    //==============================================================================
    // Update checks and the updater's results (Updates.cpp).

    bool updateAvailable = false;   // the updater reported an update since this editor was built

    /** "Check for updates" and the updater's three results; part of the support callbacks. */
    void attachUpdateCallbacks();

    /** The application starts the updater, with the update feed and key of backend.xml in the
        processor's data folder, unless it runs already; the plug-in never does. */
    void startUpdaterOnce();

    /** The updater outlives the editor: its results must find nobody once the editor goes. */
    void clearUpdaterCallbacks();

    /** The updater's dialog, over the options window when it is open (the check came from
        there), else over the editor. */
    void showUpdateNotice (const UpdateNotice& notice);

private:
    //==============================================================================
    // What a layout's look reads and writes of this window.
    WidgetCanvas* getLayoutCanvas() override                { return canvas.get(); }
    juce::String getNoteFont() const override               { return noteFont; }
    void setNoteFont (const juce::String& family) override  { noteFont = family; }
    int getUiSize() const override                          { return uiSize; }
    void setUiSize (int size, float interfaceScale) override;
    int getSourceMode() const override                      { return sourceMode; }
    int getSourceModeToReturnTo() const override            { return lastSourceMode; }
    void setSourceMode (int mode) override;
    int getPluginMode() const override                      { return pluginMode; }
    void setPluginMode (int mode) override                  { pluginMode = mode; }
    double getAspectRatio() const override                  { return aspectRatio; }
    windowsize::Limits getSizeLimits() const override       { return currentDisplayArea(); }
    void setWantedSize (int width, int height) override;
    void refreshLookAndFeelColours() override;
    void repaintWindow() override                           { repaint(); }
    bool isConstructionFinished() const override            { return constructed; }

    //==============================================================================
    void configureToolbarButtons();
    void configureSourceCommands();
    void assignProcessorCallbacks();
    void startFirstPluginScan();
    void updateDeviceCaptions();
    void configureStatusBar();
    void layoutTopBarRight (int width, int buttonY, bool compact, bool narrow, int& x);
    void layoutSourceControls (int buttonY, bool narrow, int x);
    void refreshButtonStyles (bool narrow);
    void layoutEditBar (int width, int top, int workingHeight, bool compact, int& workingTop);
    void layoutFocusMode (int width, int height);
    void trackUserResize();
    void attachToWindow (juce::DocumentWindow& window);

    /** Shrinks the wanted size so that the window, with its chrome, fits the user area; true
        when it did. */
    bool clampWantedSizeToDisplay (juce::Rectangle<int> userArea, juce::BorderSize<int> chrome);
    bool isModalCardShowing() const;

    /** The editor takes the keyboard focus; nothing while it is not on screen (a hidden window
        cannot hold the focus). */
    void takeKeyboardFocus()   { if (isShowing()) grabKeyboardFocus(); }
    bool handleEscape();

    bool isStandaloneEditor() const noexcept   { return processor.isStandalone(); }

    // Wiring of the canvas, panels and layout controls, once, during construction.
    void attachCanvasCallbacks();
    void attachPanelCallbacks();
    void attachLayoutControls();

    // Steps of the presets' commands.
    void saveLayoutAs (const juce::String& typedName);
    void renameLayout (const juce::String& typedName, const juce::String& oldName);
    void writeNamedPreset (const juce::String& storedName);
    void confirmReplace (const juce::String& storedName, std::function<void()> replace);
    void deleteActivePreset();
    void startNewLayout();
    void openPreset (const juce::String& name);
    void adoptPreset (bool canvasStepSucceeded, const juce::String& name, const juce::String& failedAction);
    void reportLayoutFailure (const juce::String& text);
    void showPromptCard();

    // The two dialogs' callbacks, assigned once during construction (...EditorChordLabels.cpp,
    // ...EditorDiagnostics.cpp), and the cards that cover the editor while they show.
    void attachBugReportDialog();
    void attachChordLabelDialog();
    void layoutCoveringCards (int width, int height);

    // The options panel's callbacks, assigned once during construction, by page group.
    void attachOptionsPanelCallbacks();
    void attachOptionsWindowCallbacks();        // ...EditorOptionsWindow.cpp
    void attachAppearanceOptionCallbacks();     // ...EditorOptionsAppearance.cpp
    void attachAudioOptionCallbacks();          // ...EditorOptionsAudio.cpp
    void attachChordOptionCallbacks();          // ...EditorOptionsChords.cpp
    void attachRecordingOptionCallbacks();      // ...EditorOptionsRecording.cpp
    void attachSupportOptionCallbacks();        // ...EditorOptionsSupport.cpp

    // Steps of the options' recording callbacks (...EditorOptionsRecording.cpp).
    void toggleAudioRecordingFromOptions();
    void launchFolderChooser (const juce::String& title, const juce::File& start,
                              void (TonefoldEditor::*result) (const juce::File&));

    // Recording.
    void configureRecordCallbacks();
    juce::Array<int> appliedRecordTracks() const;
    bool handleRecordKey();
    void startMidiTake();
    void stopMidiTake();
    void takePermissionRequest();

    // Steps of openOptionsWindow (OptionsWindowSync.cpp).
    void syncAppearanceOptions();
    void syncDeviceAndChordOptions();
    void syncRecordingOptions();
    void showOptionsWindow();

    // Steps of the frame timer.
    void followWindowSetUp();
    void checkTickGap (juce::int64 now);
    void keepLiveOutput();
    void checkAudioOutputPin();
    void watchAudioCallback();
    void audioDeviceReopened();

    /** The audio button says when no audio device is open, and a notice says it once. */
    void followAudioDeviceState();
    void logCaptureStatistics();
    void tickWidgetFrame();
    void updateTakeAndStatusBar();
    void followMidiFile();
    void followSoundSource();
    void updateVideoTake();
    void showPostedNotices();
    void runChordRoad();
    void resetDeviceWatch();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonefoldEditor)
};
