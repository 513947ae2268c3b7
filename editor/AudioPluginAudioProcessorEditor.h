#pragma once

#include "canvas/EditBar.h"
#include "canvas/LayoutLookTarget.h"
#include "canvas/WidgetCanvas.h"
#include "canvas/WidgetInspector.h"
#include "canvas/WidgetPalette.h"
#include "editor/EditorClocks.h"
#include "processor/AudioPluginAudioProcessor.h"
#include "ui/FloatingControls.h"
#include "ui/IconTextButton.h"
#include "ui/PromptDialog.h"
#include "ui/RecordOverlay.h"
#include "ui/SegmentedControl.h"
#include "ui/StatusBar.h"
#include "ui/TonelyLookAndFeel.h"

#include <JuceHeader.h>

#include <memory>

/** The main window content of the application and of the plug-in: the widget canvas with its
    inspector and palette, the top bar with the sound-source controls, the edit bar, the status bar,
    the prompt card and the record overlay. It lives shorter than the processor it edits and holds
    a reference to it; the processor's createEditor makes one per open window.

    Members are declared in construction order (they are destroyed in reverse); the construction
    sequence lives in AudioPluginAudioProcessorEditor.cpp, the widget factory, the bar layout and
    painting, and the teardown in files of their own. Children are public so that the parts of the
    editor built apart, and the tests, reach them. Message thread only. */
class AudioPluginAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                              private LayoutLookTarget
{
public:
    explicit AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor& processor,
                                              EditorClocks clocks = EditorClocks::system());
    ~AudioPluginAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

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

    /** Gives the editor this size (the window around it follows). */
    void resizeHostWindow (int width, int height, bool centre) override;

    /** The size limits of the editor: 460 x 300 up to the user area of its display, at least
        1920 x 1080. */
    windowsize::Limits currentDisplayArea() const;

    /** The nearest DocumentWindow among the editor's parents, or null. */
    juce::DocumentWindow* findParentWindow() const;

    /** The editor a SafePointer still refers to, or null once it has gone. */
    static AudioPluginAudioProcessorEditor* getEditorFromSafePointer (const juce::Component::SafePointer<juce::Component>& pointer);

    /** Where a file chooser starts for a remembered path: the file when it exists, else its
        folder when that exists, else the special location (also for a path that is not absolute).
        A path naming an existing folder gives that folder's parent. */
    static juce::File resolveExistingFile (const juce::String& path, juce::File::SpecialLocationType fallback);

    /** The widget factory the canvas is given: makeWidget of the processor, each widget given its
        processor objects and a repaint of this editor's canvas. */
    WidgetCanvas::WidgetFactory makeWidgetFactory();

    //==============================================================================
    // Members in construction order.

    juce::String noteFont;         // widget font family carried by layouts; "" = embedded sans
    int uiSize = 1;                // 0 small, 1 normal, 2 large
    float uiScale = 1.0f;          // 0.9, 1.0 or 1.1

private:
    /** Runs applyAppSettingsToGlobals when it is built, so that the theme, fonts and chord rules
        are process-wide before the look and feel reads them. */
    struct AppSettingsApplied
    {
        explicit AppSettingsApplied (const AudioPluginAudioProcessor& processor);
    };

    AppSettingsApplied appSettingsApplied;

public:
    TonelyLookAndFeel lookAndFeel;
    AudioPluginAudioProcessor& processor;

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
    RecordOverlay recordOverlay;
    std::unique_ptr<FloatingControls> floatingControls;   // standalone only

    EditorClocks clocks;
    juce::uint32 pendingLayoutSaveAt = 0;   // millisecond counter of the deferred save; 0 = none
    double aspectRatio = 0.0;               // locked width / height of the content; 0 = free

    juce::Array<juce::PluginDescription> pluginChoices;

    std::unique_ptr<WidgetCanvas> canvas;
    WidgetInspector inspector;

    // Bar layout, kept between passes.
    juce::Rectangle<int> topBarArea, editBarArea, statusBarArea;

    bool sizeSettled = false;       // resizes count as the user's (true from construction in the plug-in)
    int desiredWidth = 1100;
    int desiredHeight = 740;
    bool constructed = false;       // true once construction has finished
    bool sourceControlsOverflow = false;   // the top bar had no room for the source controls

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
    void applyAspectLock (double ratio, bool resizeNow) override;
    windowsize::Limits getSizeLimits() const override       { return currentDisplayArea(); }
    void setWantedSize (int width, int height) override;
    void refreshLookAndFeelColours() override;
    void repaintWindow() override                           { repaint(); }
    bool isConstructionFinished() const override            { return constructed; }

    //==============================================================================
    void configureToolbarButtons();
    void configureStatusBar();
    void layoutTopBarRight (int width, int buttonY, bool compact, bool narrow, int& x);
    void layoutSourceControls (int buttonY, bool narrow, int x);
    void refreshButtonStyles (bool narrow);
    void layoutEditBar (int width, int top, int workingHeight, bool compact, int& workingTop);

    bool isStandaloneEditor() const noexcept   { return processor.isStandalone(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessorEditor)
};
