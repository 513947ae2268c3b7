#pragma once

#include "capture/AlphaVideoCodec.h"
#include "engine/Metronome.h"
#include "instruments/MidiInputDevices.h"
#include "options/AudioSourceListModel.h"
#include "options/CardBuilder.h"
#include "options/ChordDefListModel.h"
#include "options/ChordLabelEditor.h"
#include "options/ClipDragButton.h"
#include "options/GradientEditor.h"
#include "options/OptionsPages.h"
#include "options/OptionsPanelCallbacks.h"
#include "options/PageLayoutKit.h"
#include "options/PathLabel.h"
#include "options/ThirdPartyNotices.h"
#include "options/WrappedNoteLabel.h"
#include "ui/IconTextButton.h"
#include "ui/MenuModel.h"
#include "ui/MetronomeBar.h"
#include "ui/SegmentedControl.h"
#include "ui/ToggleSwitch.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

/** Where the Chord definitions page's capture card is. */
enum class ChordCaptureState : int
{
    idle = 0,
    listening = 1,
    captured = 2,
    editing = 3
};

/** The settings panel: a searchable sidebar of pages, the current page as a scrolling stack of
    cards, and a footer. It keeps no settings of its own: every change goes out at once through a
    callback member, which the editor assigns, and the editor pushes state back through setters.
    Closing the window that shows it leaves the panel, its page, search and scroll positions
    alive. Message thread only.

    The callback members come from OptionsPanelCallbacks; setters change controls without
    notification and fire no callback. */
class OptionsPanel : public OptionsPanelCallbacks,
                     public juce::Component,
                     private juce::ChangeListener,
                     private juce::ComponentListener,
                     public juce::ListBoxModel
{
public:
    /** midiInputs lists the MIDI inputs of the Devices page (the system's by default). */
    explicit OptionsPanel (std::unique_ptr<MidiInputDevices> midiInputs = MidiInputDevices::createSystemDevices());
    ~OptionsPanel() override;

    //==============================================================================
    /** The Content: the scrolled surface that holds every page control and paints what the page
        layout records (title, cards, texts). */
    class Content final : public juce::Component
    {
    public:
        explicit Content (OptionsPanel& owner);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        OptionsPanel& panel;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    //==============================================================================
    // Shell

    /** Shows a page from its top. Ids outside the page table are ignored. */
    void selectPage (int pageId);

    /** Lays the current page out again and keeps the scroll position. Call after a change that
        alters what a page shows. */
    void refresh();

    /** The sidebar rows for the current search and scroll offset (clamps the offset). */
    std::vector<SidebarRow> filterPages();

    juce::Rectangle<int> sidebarArea() const;
    juce::Rectangle<int> searchBoxBounds() const;
    juce::Rectangle<int> frameBounds() const;

    //==============================================================================
    // Updates

    /** Shows the update button (when an updater is present) enabled, in the accent style with
        "Update available" or outlined with "Check for updates"; lays the footer out again. */
    void setUpdateState (bool updaterPresent, bool isUpdateAvailable);

    /** Ends a check that found nothing or failed: the button is enabled again with its caption. */
    void refreshUpdateButton();

    //==============================================================================
    // Devices and the queries to the editor

    /** The standalone application's device manager, or null (the plug-in). The panel follows its
        changes while it is set; it must outlive the panel or be replaced first. The device lists
        and the MIDI inputs are rebuilt and the page laid out again. */
    void setDeviceManager (juce::AudioDeviceManager* manager);

    /** Refills "Driver", "Output", "Rate" and "Buffer" from the device manager; nothing without
        one. */
    void rebuildDeviceLists();

    /** Lists the MIDI inputs again (none without a device manager). */
    void rebuildMidiInputList();

    /** The chosen output device, "" for the system default; rebuilds the lists when it changed. */
    void setAudioOutputDeviceName (const juce::String& name);

    /** "None", then the devices; current "" selects "None", an unknown one nothing. */
    void setMidiOutputs (const juce::StringArray& names, const juce::StringArray& identifiers,
                         const juce::String& currentIdentifier);

    void setAudioInputDevices (const juce::StringArray& names, const juce::String& currentName);

    /** Replaces the meter-source rows; the page is laid out again when their number changed. */
    void setAudioSources (std::vector<AudioSourceRow> sources);

    // The MIDI-input list of the Devices page.
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;

    /** Toggles listening, or in the speaker zone of a listening input, silencing. Ignored without
        a device manager. */
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

    //==============================================================================
    // Audio recording page

    void setAudioRecordingState (bool recording);

    /** The take line: the file (shortened) and how many further track files came with it. */
    void setLastTake (const juce::File& file, int extraStems);

    /** Selects the clip length and bit depth items nearest the values and shows the folder. */
    void setGrabClipSeconds (int seconds, int bitDepth, const juce::String& folderText);

    void setCopyToClipboard (bool on);

    /** The record tracks that are written, by index from 0. */
    void setRecordTrackSummary (const juce::Array<int>& tracks);

    void setCaptureSync (int ms);

    /** Asks isMidiInputListening; without it, whether the device manager has the input enabled
        (false without a device manager). */
    bool queryMidiInputListening (const juce::String& identifier, const juce::String& name) const;

    /** Asks isMidiInputSilenced; false without it. */
    bool queryMidiInputSilenced (const juce::String& identifier, const juce::String& name) const;

    /** Asks getClipFilesForDrag; an empty list without it. */
    juce::Array<juce::File> queryClipFilesForDrag() const;

    //==============================================================================
    // Metronome page

    /** The processor's metronome (it must outlive the panel) and whether this is a plug-in
        instance, which shows "Follow host tempo". The first metronome creates the transport
        preview; the controls then show the metronome's values. Null leaves the page waiting. */
    void setMetronome (Metronome* newMetronome, bool hosted);

    void setFollowMidiFileTempo (bool on);

    //==============================================================================
    // Detection page

    void setSustainPedal (bool on);

    /** Lays the page out again when it is showing and the rows it shows change. */
    void setHoldOptions (bool holdLastChord, bool holdLabelOnly, bool fadeHeldNotes);

    void setKeepBassNote (bool on);

    //==============================================================================
    // Chord definitions page

    /** The host's list, shown as it stands. */
    void setChordDefinitions (std::vector<ChordDefinition> list);

    /** The naming of every note and chord name on the page and in its editor. */
    void setNoteNaming (int style, int key);

    /** The chord the host caught while the page was listening; ignored in any other state. */
    void setCapturedChord (const std::vector<int>& notes);

    /** Makes the page current without scrolling to its top. */
    void showChordDefinitionsPage();

    /** The capture card's listening or captured state, drawn on the Content. */
    void paintCaptureCard (juce::Graphics& g);

    // The capture card's actions.
    void startChordCapture();
    void stopChordCapture();
    void recaptureChord();
    void labelCapturedChord();
    void saveEditedDefinition();
    void editDefinitionRow (int row);

    ChordCaptureState chordCaptureState = ChordCaptureState::idle;
    std::vector<int> capturedNotes;
    juce::String editingDefinitionId;
    std::vector<ChordDefinition> chordDefinitions;
    int chordNamingStyle = 0;
    int chordKeyIndex = 0;
    juce::Rectangle<int> captureCardBounds;

    /** Seconds, for the listening dots; the wall clock unless a test sets its own. */
    std::function<double()> captureClock;

    IconTextButton addDefinitionButton { "Add definition" };
    IconTextButton cancelCaptureButton { "Cancel" };
    IconTextButton recaptureButton { "Recapture" };
    IconTextButton addLabelButton { "Add label" };
    juce::Label emptyDefinitionsLabel;
    MiniKeyboard captureKeyboard;
    ChordLabelEditor chordLabelEditor;

    // The model outlives the list box that points at it.
    ChordDefListModel chordDefListModel;
    juce::ListBox chordDefinitionsList;

    //==============================================================================
    // Interface page

    /** Whether the window can really be transparent (shows the "Capture" card with its switch)
        and whether it is. Where it cannot, explainUnavailable keeps the card, saying so instead of
        offering the switch. The page is laid out again when the availability changes. */
    void setTransparentBackground (bool on, bool available, bool explainUnavailable = false);

    /** The theme mode, the accent colour and the accent paint; Style follows the paint. A new
        solid accent colour that is neither a preset nor saved is remembered at the front of the
        saved colours and announced through onSavedColoursChanged (the one setter that fires). */
    void setTheme (int mode, juce::uint32 accent, const AccentPaint& paint);

    /** Replaces the saved colours, keeping the first twelve. */
    void setSavedColours (std::vector<juce::uint32> colours);

    void setSavedGradients (std::vector<SavedGradient> gradients);

    /** Selects the last backdrop swatch of that colour, or none. */
    void setBackdropColour (juce::uint32 argb);

    /** The picture path ("" for none), its fit (0..3) and dim (0..0.8). */
    void setBackdrop (const juce::String& picturePath, int fit, float dim);

    void setGlow (bool on, float amount);

    /** The folder the picture chooser starts in next (when it exists). Any thread. */
    void setImageBrowsePath (const juce::String& path);
    juce::String getImageBrowsePath() const;

    /** The builtin gradients, then the user's. */
    std::vector<SavedGradient> allGradients() const;

    /** Makes a gradient the accent and selects the "Gradient" style. */
    void applyGradient (const SavedGradient& gradient);

    /** The context menu of the user's gradient at savedIndex: "Edit", "Duplicate", "Delete". */
    void showGradientMenu (int savedIndex);

    /** The menu's answer for a saved gradient. A deleted panel, a dismissed menu or an index that
        went out of range does nothing. */
    static void onGradientMenuResult (juce::Component::SafePointer<OptionsPanel> panel, int savedIndex, int itemId);

    void notifySavedGradients();

    /** The gradient menu as data: Edit 1, Duplicate 2, a separator, Delete 3. */
    static MenuModel gradientMenuModel();

    /** Where the picture chooser starts: the folder of the browse path when it exists, else the
        user's Pictures folder. */
    juce::File pictureChooserStart() const;

    /** A file the picture chooser returned: set as the backdrop picture when the picture check
        accepts it; otherwise nothing changes and the refusal is logged. */
    void backdropPictureChosen (const juce::File& file);

    /** Clicks on the page's tiles and swatches; true when one was hit. */
    bool handleInterfaceClick (juce::Point<int> position, bool rightButton);

    void paintInterfacePage (juce::Graphics& g);

    /** The "Capture" card is laid out only while one of these is set. */
    bool transparentAvailable = false;
    bool transparentUnavailableExplained = false;

    std::vector<juce::uint32> backdropPresets;
    int backdropColourIndex = 0;
    juce::String backdropPicturePath;
    std::unique_ptr<juce::FileChooser> backdropChooser;
    AccentPaint accentPaint;
    std::vector<SavedGradient> savedGradients;
    bool gradientEditorOpen = false;

    // The page's painted elements, rebuilt by every layout of the page.
    std::vector<juce::Rectangle<int>> accentSwatchBounds, savedSwatchBounds, backdropSwatchBounds,
        gradientTileBounds;

    juce::Label modeLabel { {}, "Mode" };
    SegmentedControl modeControl;
    juce::Label styleLabel { {}, "Style" };
    SegmentedControl styleControl;
    juce::Label accentLabel { {}, "Accent" };
    juce::Label savedLabel { {}, "Saved" };
    juce::Label appearanceHintLabel;
    GradientEditor gradientEditor;
    juce::Label backdropLabel { {}, "Backdrop" };
    juce::Label pictureLabel { {}, "Picture" };
    IconTextButton choosePictureButton { "Choose..." };
    IconTextButton removePictureButton { "Remove" };
    juce::Label fitLabel { {}, "Fit" };
    SegmentedControl fitControl;
    juce::Label dimLabel { {}, "Dim" };
    juce::Slider dimSlider;
    ToggleSwitch glowSwitch;
    juce::Label glowAmountLabel { {}, "Amount" };
    juce::Slider glowAmountSlider;
    ToggleSwitch transparentBackgroundSwitch;
    IconTextButton focusModeButton { "Focus mode" };

    //==============================================================================
    // Video & streaming page

    /** Whether window recording exists (the standalone program); the "Video" card is laid out
        only while it is set. */
    void setVideoRecordingAvailable (bool available);

    /** resolution 0 window, 1 1080p, 2 720p; fps 30 or 60; format 0 .mov, 1 .mp4. */
    void setVideoOptions (int resolution, int fps, int format, const juce::String& folderText);

    /** Megabytes (0 or less: unlimited) and seconds; values without an item fall back to
        "Off (unlimited)" and "1 minute". */
    void setVideoLimits (int maxSizeMB, int targetSeconds);

    /** The alpha codecs on offer; the codec combo is refilled only when their number changed. */
    void setAlphaCodecs (bool wanted, int currentCodecId, const juce::Array<AlphaVideoCodec>& codecs);

    void setVideoRecordingState (bool recording);

    /** A message on the video status line; warnings show in the alert colour. */
    void setVideoStatus (const juce::String& text, bool warning);

    void setLastVideo (const juce::File& file);

    /** alphaMode 0 straight, 1 premultiplied, 2 both. unavailableText: when the output is not
        available, why, for a card that says so; empty to leave the card out (a plug-in has none). */
    void setLiveOutput (bool on, bool available, int alphaMode, const juce::String& status,
                        const juce::String& unavailableText = {});

    /** Dims and disables the video controls that do not apply and writes the alpha note and the
        estimate line; lays the page out again when the alpha state flipped since the last run. */
    void updateRecordingEstimate();

    /** Writes the sender line for the selected alpha mode. */
    void spoutHelpText();

    bool videoRecordingAvailable = false;
    bool liveOutputAvailable = false;
    juce::String liveOutputUnavailableText; // shown in the card while live output is not available
    bool alphaAvailable = false;
    bool alphaWanted = false;
    int videoFormat = 0;
    juce::Array<AlphaVideoCodec> alphaCodecs;
    bool lastEstimateAlphaOn = false;
    bool videoStatusWarning = false;
    bool videoNoteShowsFile = false;
    juce::Colour alphaNoteColour;

    IconTextButton recordVideoButton { "Record video" };
    juce::Label videoStatusLabel;
    juce::Label videoResolutionLabel { {}, "Resolution" };
    juce::ComboBox videoResolutionBox;
    juce::Label videoFrameRateLabel { {}, "Frame rate" };
    juce::ComboBox videoFrameRateBox;
    juce::Label videoFormatLabel { {}, "Format" };
    juce::ComboBox videoFormatBox;
    ToggleSwitch videoAlphaSwitch;
    juce::Label alphaCodecLabel { {}, "Alpha codec" };
    juce::ComboBox alphaCodecBox;
    WrappedNoteLabel alphaNoteLabel;
    juce::Label videoMaxSizeLabel { {}, "Max size" };
    juce::ComboBox videoMaxSizeBox;
    juce::Label videoTargetLengthLabel { {}, "Target length" };
    juce::ComboBox videoTargetLengthBox;
    WrappedNoteLabel videoEstimateLabel;
    juce::Label videoSaveToLabel { {}, "Save to" };
    PathLabel videoFolderLabel;
    IconTextButton changeVideoFolderButton { juce::CharPointer_UTF8 ("Change\xe2\x80\xa6") };
    IconTextButton revealVideoFolderButton { "Reveal" };
    juce::Label videoNoteLabel;

    ToggleSwitch liveOutputSwitch;
    juce::Label liveAlphaLabel { {}, "Alpha" };
    juce::ComboBox liveAlphaModeBox;
    WrappedNoteLabel senderLineLabel;
    WrappedNoteLabel liveStatusLabel;
    WrappedNoteLabel liveHelpLabel;
    WrappedNoteLabel spoutCreditLabel;

    //==============================================================================
    // Text & notes, Layout and Status bar pages

    /** Selects the family in both font lists' order; a family not in the list selects the first. */
    void setInterfaceFont (const juce::String& family);
    void setWidgetFont (const juce::String& family);

    /** 0..2, clamped. */
    void setUiSize (int size);

    /** The selected note-name card, clamped to 0..2 (a NoteNamingStyle). */
    void setNoteNames (int style);

    void setCanvasGutter (int px);

    /** The show switch and the seven item switches (enabled only while the bar is shown). The
        dimming of the item rows follows at the next layout. */
    void setStatusBarState (bool visible, const std::array<bool, 7>& items);

    /** The item tags beside the switches and the preview of the bar, on the Status bar page. */
    void paintStatusBarPreview (juce::Graphics& g);

    /** The note-name cards of the Text & notes page, from the last layout. */
    void paintNoteNameCards (juce::Graphics& g);

    static constexpr int statusBarItemCount = 7;

    /** Where the preview of the bar puts its texts: the shown items' previews in lines, as many as
        they take in the preview box (an item is never split), the first line ending before the
        "LIVE" tag. Content pixels. */
    struct StatusPreviewLayout
    {
        juce::StringArray lines;
        std::vector<juce::Rectangle<int>> lineAreas;
        juce::Rectangle<int> liveArea;
        juce::Font font, liveFont;
    };

    /** The preview's layout in a box, with every item or with the items switched on. */
    StatusPreviewLayout statusPreviewLayout (juce::Rectangle<int> box, bool everyItem) const;

    juce::StringArray fontFamilies;
    int noteNamesRow = 0;
    std::vector<juce::Rectangle<int>> noteNameCardBounds;
    std::array<juce::Rectangle<int>, statusBarItemCount> statusItemRowBounds;
    juce::Rectangle<int> statusPreviewBounds;

    juce::Label interfaceFontLabel { {}, "Interface font" };
    juce::ComboBox interfaceFontBox;
    juce::Label widgetFontLabel { {}, "Widget font" };
    juce::ComboBox widgetFontBox;
    juce::Label uiSizeLabel { {}, "UI size" };
    SegmentedControl uiSizeControl;

    juce::Label gutterLabel { {}, "Gutter" };
    juce::Slider gutterSlider;
    juce::Label gutterValueLabel;
    juce::Label layoutHelpLabel;

    ToggleSwitch showStatusBarSwitch;
    std::array<juce::Label, statusBarItemCount> statusItemLabels;
    std::array<ToggleSwitch, statusBarItemCount> statusItemSwitches;

    //==============================================================================
    // Meter gradient page

    /** -1 selects "Per widget", 0..5 a colour map. */
    void setMeterGradient (int index);

    void paintMeterGradientPage (juce::Graphics& g);

    /** A click on a meter tile; true when one was hit. */
    bool handleMeterGradientClick (juce::Point<int> position);

    /** 0 "Per widget", i >= 1 colour map i - 1. */
    int meterGradientRow = 0;
    std::vector<juce::Rectangle<int>> meterTileBounds;

    //==============================================================================
    // Support page

    /** Opens the notices file with the desktop's application when it is there. */
    void openThirdPartyNotices();

    /** The folder of the program's module, which the notices are looked up from; the tests point
        it at folders of their own. */
    juce::File noticesModuleFolder = programModuleFolder();

    juce::Label supportTextLabel;
    IconTextButton reportBugButton { "Report a bug..." };
    juce::Label creditsLabel;
    IconTextButton thirdPartyNoticesButton { "Third-party notices" };

    //==============================================================================
    // Accent colours

    /** Opens the colour selector call-out at the add-colour swatch. Picking changes the accent
        live; closing it keeps the colour among the saved colours. */
    void openColourSelector();

    /** Keeps the accent colour at the front of the saved colours unless it is a preset or already
        saved, and tells the editor. */
    void saveSelectorColour();

    /** The action of a saved swatch's "Remove from saved" menu: result 1 removes the entry at
        index. A deleted panel, another result or a stale index does nothing. */
    static void removeSavedColour (juce::Component::SafePointer<OptionsPanel> panel, int menuResult, int index);

    /** One colour swatch: filled, optionally outlined, and ringed when selected. */
    static void drawSwatch (juce::Graphics& g, juce::Rectangle<float> bounds, juce::uint32 colour,
                            bool selected, bool outlined, float cornerRadius);

    /** The selection rings around a tile or swatch with the given corner radius. */
    static void drawSwatchSelection (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius,
                                     juce::Colour colour);

    //==============================================================================
    // Page layout kit: a page's layout places its controls with these; only what the current
    // layout places is visible, painted and clickable.

    /** Lays the current page out at a content width (at least 320) and sizes the Content, never
        shorter than the viewport. */
    void layoutPage (int contentWidth);

    void placeComponent (juce::Component& component, juce::Rectangle<int> bounds);

    /** A label and its control side by side in a row (rows of 46 px). */
    void placeLabelAndControl (juce::Rectangle<int> row, juce::Component& label, int labelWidth,
                               juce::Component& control, int controlWidth);

    /** A switch at the right of the row with its title and description beside it; a click
        anywhere on the row flips the switch. Take the row with toggleRowHeight. */
    void addToggleRow (juce::Rectangle<int> row, const juce::String& rowTitle, const juce::String& description,
                       ToggleSwitch& toggle);

    int toggleRowHeight (const juce::String& description, int rowWidth) const;

    /** A description row in the builder's card; returns where a control of controlWidth goes
        (empty for 0). */
    juce::Rectangle<int> addRowText (CardBuilder& builder, const juce::String& text, int controlWidth);

    /** A note outside any card, taken from the top of the page area. */
    void addNote (juce::Rectangle<int>& area, const juce::String& text);

    int smallTextHeight (const juce::String& text, int width) const;

    //==============================================================================
    // Content surface

    void paintContent (juce::Graphics& g);

    /** A click on the Content at a point in its coordinates. */
    void handleContentClick (juce::Point<int> position, bool rightButton = false);

    /** Recolours the search field and the panel's labels from the palette. */
    void applyThemeColours();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void lookAndFeelChanged() override;

    //==============================================================================
    // Panel state. The Content and the page layouts read it; only the panel's own handlers and
    // setters change it.

    juce::TextEditor searchBox;

    /** The search field's text, trimmed and lower-cased. */
    juce::String searchText;

    /** Offset of the sidebar rows in pixels: 0 or negative. */
    int sidebarScroll = 0;

    // The result of the last layoutPage.
    std::vector<SettingsCard> cards;
    juce::String pageTitleText, pageSubtitleText;
    std::vector<juce::Component*> laidOutComponents;
    std::vector<TextItem> textItems;
    std::vector<ToggleRowHit> toggleRows;

    Content content { *this };
    juce::Viewport viewport;

    int currentPage = OptionsPageId::devices;

    // The accent swatches of the Interface page and the colour selector call-out.
    juce::uint32 accentColour = 0xFFFF5B5Bu;
    std::vector<juce::uint32> accentPresets;
    std::vector<juce::uint32> savedColours;
    juce::Rectangle<int> addSwatchBounds;
    juce::Component::SafePointer<juce::ColourSelector> colourSelector;

    // Detection page: how played notes become the chord on screen.
    ToggleSwitch sustainPedalSwitch, holdLastChordSwitch, holdLabelOnlySwitch, fadeHeldNotesSwitch,
        keepBassNoteSwitch;

    // Metronome page. Every control but "Follow the MIDI file" writes the metronome directly.
    juce::Label metronomeSoundLabel { {}, "Sound" };
    juce::ComboBox metronomeSoundBox;
    juce::Label metronomeVolumeLabel { {}, "Volume" };
    juce::Slider metronomeVolumeSlider;
    juce::Label metronomeSubdivisionLabel { {}, "Subdivision" };
    juce::ComboBox metronomeSubdivisionBox;
    ToggleSwitch accentDownbeatSwitch, playClickAloudSwitch, includeInCaptureSwitch, followHostTempoSwitch,
        followMidiFileSwitch;

    /** The processor's metronome, not owned; null until setMetronome gives one. */
    Metronome* metronome = nullptr;

    /** The live transport at the top of the Metronome page, on the metronome it was made for. */
    std::unique_ptr<MetronomeBar> metronomePreview;
    Metronome* previewMetronome = nullptr;

    bool hostedInstance = false;

    /** Not owned; null in the plug-in. */
    juce::AudioDeviceManager* deviceManager = nullptr;

    // Devices page. Combo and list contents are what the setters and the device manager gave.
    juce::String outputDeviceName;
    juce::StringArray inputDeviceNames, midiOutputIds, midiInputNames, midiInputIds;

    juce::Label midiOutLabel { {}, "MIDI out" };
    juce::ComboBox midiOutBox;
    juce::Label stuckNotesLabel { {}, "Stuck notes" };
    IconTextButton resetStuckNotesButton { "Reset stuck notes" };

    // Declared before its list box, which must go first.
    std::unique_ptr<AudioSourceListModel> audioSourceModel;
    juce::ListBox audioSourceList;
    WrappedNoteLabel meterSourceHelpLabel;
    juce::Label inputLabel { {}, "Input" };
    juce::ComboBox inputBox;

    juce::Label driverLabel { {}, "Driver" };
    juce::ComboBox driverBox;
    juce::Label outputLabel { {}, "Output" };
    juce::ComboBox outputBox;
    juce::Label rateLabel { {}, "Rate" };
    juce::ComboBox rateBox;
    juce::Label bufferLabel { {}, "Buffer" };
    juce::ComboBox bufferBox;
    WrappedNoteLabel midiHelpLabel;
    juce::ListBox midiInputList;

    // Audio recording page
    IconTextButton recordButton { "Record" };
    juce::Label recordStatusLabel;
    juce::Label takeLineLabel;
    juce::Label trackSummaryLabel;
    std::unique_ptr<ClipDragButton> clipButton;
    ToggleSwitch copyToClipboardSwitch;
    juce::Label clipLengthLabel { {}, "Clip length" };
    juce::ComboBox clipLengthBox;
    juce::Label recordFormatLabel { {}, "Format" };
    juce::ComboBox bitDepthBox;
    juce::Label saveToLabel { {}, "Save to" };
    PathLabel recordingsFolderLabel;
    IconTextButton changeRecordingsFolderButton { juce::CharPointer_UTF8 ("Change\xe2\x80\xa6") };
    IconTextButton revealRecordingsFolderButton { "Reveal" };

    juce::Label captureSyncLabel { {}, "Capture sync" };
    juce::Slider captureSyncSlider;
    juce::Label captureSyncValueLabel;
    WrappedNoteLabel captureSyncHelpLabel;

    /** The record tracks the summary line names. */
    juce::Array<int> recordTracks;

    /** Whether the take line names a saved file (it is drawn brighter then). */
    bool takeLineShowsFile = false;

    bool updateAvailable = false;
    bool updaterPresent = false;

    IconTextButton checkForUpdatesButton { "Check for updates" };
    IconTextButton revealLogButton { "Reveal log" };
    IconTextButton footerReportBugButton { "Report a bug..." };
    IconTextButton cancelButton { "Cancel" };
    IconTextButton doneButton { "Done" };

protected:
    /** Lays out the current page's cards and controls over the builder's area. */
    virtual void layoutPageContents (CardBuilder& builder);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void componentBeingDeleted (juce::Component&) override;

    void paintSidebar (juce::Graphics&);
    void searchTextChanged();
    void searchReturnPressed();
    void checkForUpdatesClicked();
    void revealLogClicked();

    void buildMidiOutRows();
    void buildDetectionPage();
    void buildMeterSourceRows();
    void buildAudioRecordingPage();
    void buildCaptureSyncRow();
    void buildDeviceRows();
    void buildMetronomePage();
    void buildChordDefinitionsPage();
    void buildInterfacePage();
    void buildVideoPage();
    void buildTextNotesPage();
    void buildWorkspacePage();
    void buildStatusBarPage();
    void buildSupportPage();
    void layoutDevicesPage (CardBuilder&);
    void layoutAudioRecordingPage (CardBuilder&);
    void layoutDetectionPage (CardBuilder&);
    void layoutMetronomePage (CardBuilder&);
    void layoutChordDefinitionsPage (CardBuilder&);
    void layoutInterfacePage (CardBuilder&);
    void layoutVideoPage (CardBuilder&);
    void layoutTextNotesPage (CardBuilder&);
    void layoutWorkspacePage (CardBuilder&);
    void layoutStatusBarPage (CardBuilder&);
    void applyStatusItemDimming();
    void layoutMeterGradientPage (CardBuilder&);
    void layoutSupportPage (CardBuilder&);
    void applyDevicesPageColours();
    void applyAudioRecordingPageColours();
    void applyVideoPageColours();
    void applySmallPagesColours();

    void driverChosen();
    void outputChosen();
    void rateChosen();
    void bufferChosen();
    void captureSyncTyped();

    std::unique_ptr<MidiInputDevices> midiInputDevices;

    /** A toggle row taken from the builder at the height its description needs. */
    void takeToggleRow (CardBuilder& builder, const juce::String& rowTitle, const juce::String& description,
                        ToggleSwitch& toggle);

    bool isFramePart (const juce::Component* child) const;

    mutable juce::CriticalSection imageBrowseLock;
    juce::String imageBrowsePath;

    // The open selector's address: while it is being deleted the safe pointer can no longer
    // name it (its type is gone by then).
    const juce::Component* watchedSelector = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionsPanel)
};
