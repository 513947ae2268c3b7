/*
 * Checks the state of an editor right after it is built, and how its controls write back to the
 * processor and the saved layouts. An EditorHarness holds the processor and opens or closes the
 * editor; values put into the processor or the layout files have to be there before openEditor(),
 * since building the editor is what reads them. The processor and the files outlive each
 * closeEditor(), which is how a test passes state from one editor to the next.
 * skipFactoryLayouts() comes before the first openEditor() in tests that must start without seeded
 * presets.
 */
#include "editor/EditorHarness.h"

#include "canvas/AppSettingsGlobals.h"
#include "canvas/LayoutLook.h"
#include "theory/HoldSettings.h"

#include "support/TranslucentWindowsSwitch.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

// Lists direct children only, in JUCE's child order, which runs from the back to the front. The
// pointers are borrowed and hold only as long as the parent keeps those children.
std::vector<juce::Component*> childrenOf (const juce::Component& parent)
{
    std::vector<juce::Component*> children;

    for (int i = 0; i < parent.getNumChildComponents(); ++i)
        children.push_back (parent.getChildComponent (i));

    return children;
}
} // namespace

//==============================================================================
TEST (EditorConstructionTest, FirstStartOpensTheDefaultPresetWithItsWidgetsAndSize)
{
    // skipFactoryLayouts() is left out here because the test needs the seeded presets.
    EditorHarness harness;
    auto& editor = harness.openEditor();

    // Seeding made "Wide Layout" the default preset; an empty folder opens it.
    EXPECT_EQ (WidgetCanvas::readDefaultPresetName(), "Wide Layout");
    ASSERT_TRUE (WidgetCanvas::presetExists ("Wide Layout"));

    const auto preset = juce::parseXML (WidgetCanvas::presetFile ("Wide Layout"));
    // The lines below dereference the parsed preset, so a file that does not parse has to end the
    // test here.
    ASSERT_NE (preset, nullptr);

    int presetWidgets = 0;

    // Only direct children tagged "Widget" count; any other element adds 0. Five widgets beside
    // one other element would give 5.
    for (auto* child : preset->getChildIterator())
        presetWidgets += child->hasTagName ("Widget") ? 1 : 0;

    // Without this check, a preset with no widgets would pass the next comparison as 0 == 0.
    EXPECT_GT (presetWidgets, 0);
    EXPECT_EQ (editor.canvas->getNumFrames(), presetWidgets);

    // Its saved size, through the minimum-size floor.
    const auto saved = juce::Point<int> (preset->getIntAttribute ("width"), preset->getIntAttribute ("height"));
    // The expected size is worked out from the display area this editor sees, so the test does not
    // depend on one particular screen size.
    const auto opening = layoutOpeningSize (saved.x, saved.y, editor.currentDisplayArea(), readLayoutAspectRatio (*preset));
    EXPECT_EQ (editor.getWidth(), opening.x);
    EXPECT_EQ (editor.getHeight(), opening.y);

    EXPECT_EQ (editor.sourceSwitch.getSelectedIndex(), 2);
    EXPECT_TRUE (editor.constructed);
}

TEST (EditorConstructionTest, WithoutADefaultPresetTheDefaultWidgetsOpenAt1100By740)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();

    // Shows that the path without presets is really taken: a seeded preset would bring its own
    // size and widgets.
    EXPECT_TRUE (WidgetCanvas::listPresets().isEmpty());
    EXPECT_GT (editor.canvas->getNumFrames(), 0);
    EXPECT_EQ (editor.getWidth(), 1100);
    EXPECT_EQ (editor.getHeight(), 740);
    EXPECT_EQ (editor.sourceSwitch.getSelectedIndex(), 2);
    // With no active preset the name stays empty, and the layout button falls back to the plain
    // caption "LAYOUT".
    EXPECT_TRUE (editor.activePresetName.isEmpty());
    EXPECT_EQ (editor.layoutButton.getButtonText(), "LAYOUT");
}

TEST (EditorConstructionTest, AWorkingLayoutReopensAtItsSizeAndTheLimitsHoldTheFloor)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();

    {
        // The braces end the life of this reference together with the editor it names.
        // closeEditor() deletes that editor, so the second one needs a reference of its own.
        auto& editor = harness.openEditor();
        editor.setSize (900, 600);
        // The layout is saved directly instead of waiting for the delayed save. 900 by 600 lies
        // above the 460 by 300 floor and differs from the 1100 by 740 default, so finding it again
        // shows that the size came from the saved layout.
        ASSERT_TRUE (editor.canvas->saveWorkingLayout());
        harness.closeEditor();
    }

    auto& editor = harness.openEditor();
    EXPECT_EQ (editor.getWidth(), 900);
    EXPECT_EQ (editor.getHeight(), 600);

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 460);
    EXPECT_EQ (constrainer->getMinimumHeight(), 300);
    // The maximum is far beyond the sizes used here, so in effect only the floor limits resizing.
    EXPECT_EQ (constrainer->getMaximumWidth(), 100000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 100000);
    EXPECT_TRUE (editor.isResizable());
}

TEST (EditorConstructionTest, TheRestoredSoundSourceChoosesTheInstrumentKind)
{
    // soundSource is what the processor holds before the editor opens, kind is what the editor
    // must show, and writtenBack is what the processor must hold afterwards. Only 1 selects kind
    // 1. The values 2 and -3 fit neither kind, so they open as 0 and the stored value becomes 0 as
    // well.
    struct Case { int soundSource; int kind; int writtenBack; };
    const Case cases[] { { 1, 1, 1 }, { 0, 0, 0 }, { 2, 0, 0 }, { -3, 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.soundSource);
        // Each case gets its own harness, because opening an editor may rewrite soundSource and
        // would otherwise affect the next case.
        EditorHarness harness;
        harness.skipFactoryLayouts();
        harness.processor->soundSource = c.soundSource;
        auto& editor = harness.openEditor();

        EXPECT_EQ (editor.pluginMode, c.kind);
        EXPECT_EQ (editor.instrumentKindSwitch.getSelectedIndex(), c.kind);
        EXPECT_EQ (harness.processor->soundSource.load(), c.writtenBack);
    }
}

TEST (EditorConstructionTest, TheApplicationKeyComesFromTheSettingElseAWidgetHintElseC)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();

    {
        // A layout holding only a staff, saved in the key of index 7 (the staff stores its key).
        auto& editor = harness.openEditor();
        // The default widgets are removed so that the staff is the only widget that can supply a
        // key hint.
        editor.canvas->clearAll();
        ASSERT_NE (editor.canvas->addWidget ("musicStaff", 0, 0, 6, 4, {}), nullptr);
        // The staff is already on the canvas when the key is set, and the save follows both, so
        // the saved layout holds the staff with key 7.
        editor.setGlobalKey (7);
        ASSERT_TRUE (editor.canvas->saveWorkingLayout());
        harness.closeEditor();
    }

    // -1 means that no key is stored. Without this reset, a 7 left in the processor could satisfy
    // the checks below without the hint being read.
    harness.processor->globalKeyIndex = -1;
    auto& editor = harness.openEditor();
    // The hint is also written to the processor: -1 becomes 7, and from then on it counts as a
    // stored key.
    EXPECT_EQ (harness.processor->globalKeyIndex, 7);
    EXPECT_EQ (editor.canvas->getKeyIndex(), 7);
    EXPECT_EQ (editor.statusBar.getKeyIndex(), 7);
    harness.closeEditor();

    // A stored key wins over the hint.
    harness.processor->globalKeyIndex = 3;
    // The layout has just supplied 7, so 3 can only come from the processor.
    EXPECT_EQ (harness.openEditor().canvas->getKeyIndex(), 3);
    harness.closeEditor();

    // No stored key and no hint: C.
    harness.openEditor().canvas->clearAll();
    // harness.editor is the editor opened on the line above. Saving its empty canvas means that
    // the next editor loads a layout with no widget to give a hint.
    harness.editor->canvas->saveWorkingLayout();
    harness.closeEditor();
    // The 3 from the previous step has to be cleared, or it would win as a stored key. The
    // fallback is then stored too, so -1 turns into 0.
    harness.processor->globalKeyIndex = -1;
    EXPECT_EQ (harness.openEditor().canvas->getKeyIndex(), 0);
    EXPECT_EQ (harness.processor->globalKeyIndex, 0);
}

TEST (EditorConstructionTest, AnActivePresetIsTakenOnlyWhenItStillExists)
{
    EditorHarness harness;

    {
        auto& editor = harness.openEditor();
        // Three things are stored separately: the preset, the name of the active preset and the
        // mark for unsaved changes. The next editor has to put them together again.
        ASSERT_TRUE (editor.canvas->writePreset ("Stage"));
        ASSERT_TRUE (WidgetCanvas::writeActivePresetName ("Stage"));
        ASSERT_TRUE (WidgetCanvas::setActivePresetDirty (true));
        harness.closeEditor();
    }

    {
        auto& editor = harness.openEditor();
        EXPECT_EQ (editor.activePresetName, "Stage");
        EXPECT_TRUE (editor.activePresetDirty);
        // The button shows the preset name in capitals, while activePresetName keeps "Stage" as it
        // was written.
        EXPECT_EQ (editor.layoutButton.getButtonText(), "STAGE");
        EXPECT_TRUE (editor.saveLayoutButton.isVisible());
        harness.closeEditor();
    }

    // The test removes the preset but does not itself clear the active name or the dirty mark. The
    // next editor must still come up with neither, and so without a Save button.
    ASSERT_TRUE (WidgetCanvas::deletePreset ("Stage"));
    auto& editor = harness.openEditor();
    EXPECT_TRUE (editor.activePresetName.isEmpty());
    EXPECT_FALSE (editor.activePresetDirty);
    EXPECT_FALSE (editor.saveLayoutButton.isVisible());
}

TEST (EditorConstructionTest, ChildrenComeInConstructionOrderWithTheCanvasFirst)
{
    // Both wrappers are run because the application has one more button than the plug-in, and its
    // record overlay may not be a child at all.
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone })
    {
        const auto standalone = wrapper == juce::AudioProcessor::wrapperType_Standalone;
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        EditorHarness harness (wrapper);
        harness.skipFactoryLayouts();
        auto& e = harness.openEditor();

        // Child order is also painting order in JUCE: the first child lies behind its later
        // siblings. With the canvas first, the controls and dialogs are drawn over it. Moving an
        // addAndMakeVisible call in the editor can therefore change what covers what, and fails
        // this test.
        std::vector<juce::Component*> expected { e.canvas.get(), &e.inspector, &e.sourceSwitch, &e.instrumentKindSwitch,
                                                 &e.pluginButton, &e.openPluginButton, &e.scanButton, &e.midiInButton,
                                                 &e.audioButton, &e.midiFileButton, &e.ejectButton, &e.moreButton,
                                                 &e.layoutButton, &e.saveLayoutButton, &e.editButton, &e.focusButton };

        // In the application this button sits between the focus and settings buttons, so it has to
        // be added at exactly this point.
        if (standalone)
            expected.push_back (&e.fullScreenButton);

        for (auto* c : std::initializer_list<juce::Component*> { &e.settingsButton, &e.editBar, &e.palette, &e.promptDialog, &e.updateDialog,
                                                                 &e.bugReportDialog, &e.labelDialog })
            expected.push_back (c);

        // An overlay in its own window is not a child of the editor. Whether it has one depends on
        // the system, so the test asks the overlay instead of assuming an answer from the wrapper.
        if (! e.recordOverlay.hasOwnWindow())
            expected.push_back (&e.recordOverlay);

        for (auto* c : std::initializer_list<juce::Component*> { &e.statusBar, &e.volumeSlider, &e.instrumentButton })
            expected.push_back (c);

        // Comparing whole vectors checks the count as well as the order, so an extra or a missing
        // child fails too.
        EXPECT_EQ (childrenOf (e), expected);
    }
}

TEST (EditorConstructionTest, TheApplicationAndThePlugInDifferWhereTheyShould)
{
    {
        EditorHarness harness (juce::AudioProcessor::wrapperType_VST3);
        harness.skipFactoryLayouts();
        auto& editor = harness.openEditor();

        EXPECT_EQ (editor.fullScreenButton.getParentComponent(), nullptr);
        EXPECT_EQ (editor.floatingControls, nullptr);
        EXPECT_FALSE (editor.recordOverlay.hasOwnWindow());
        EXPECT_EQ (editor.recordOverlay.getParentComponent(), &editor);
        // A plug-in editor counts as settled as soon as it is built. The application's starts
        // unsettled, as checked below, and settles only once it is in a window and messages have
        // run.
        EXPECT_TRUE (editor.sizeSettled);
        EXPECT_TRUE (editor.canvas->isRunningAsPlugin());
    }

    // The application's notices float in a window of their own only where windows can be
    // see-through; elsewhere that window would cover the canvas with black.
    for (const auto seeThrough : { true, false })
    {
        SCOPED_TRACE (seeThrough ? "see-through windows" : "opaque windows only");
        // Set before the editor opens, because the overlay chooses between a window and a child
        // during construction. Being declared before the harness, the switch is also destroyed
        // after it.
        TranslucentWindowsSwitch translucent (seeThrough);
        EditorHarness harness (juce::AudioProcessor::wrapperType_Standalone);
        harness.skipFactoryLayouts();
        auto& editor = harness.openEditor();

        EXPECT_EQ (editor.fullScreenButton.getParentComponent(), &editor);
        EXPECT_NE (editor.floatingControls, nullptr);
        EXPECT_EQ (editor.recordOverlay.hasOwnWindow(), seeThrough);
        EXPECT_EQ (editor.recordOverlay.getParentComponent(), seeThrough ? nullptr : &editor);
        EXPECT_FALSE (editor.sizeSettled);
        EXPECT_FALSE (editor.canvas->isRunningAsPlugin());
    }
}

TEST (EditorConstructionTest, ToolbarCaptionsStylesAndTooltips)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();
    auto& e = harness.openEditor();

    // Style and icon are held as int so that enum values of both kinds fit one plain table. An
    // empty caption or tooltip means that the button must have none.
    struct Row { IconTextButton* button; juce::String caption; int style; int icon; juce::String tooltip; };
    // The eject caption goes through CharPointer_UTF8 because juce::String expects plain ASCII
    // when it is built from an ordinary literal.
    const Row rows[] {
        { &e.instrumentButton, "Synth", IconTextButton::field, IconTextButton::none, {} },
        { &e.pluginButton, "Select plugin", IconTextButton::field, IconTextButton::none, {} },
        { &e.openPluginButton, "Open", IconTextButton::field, IconTextButton::none, {} },
        { &e.scanButton, "Scan", IconTextButton::field, IconTextButton::refresh, "Rescan plugin folders" },
        { &e.midiInButton, "MIDI in", IconTextButton::field, IconTextButton::none, {} },
        { &e.audioButton, "Audio", IconTextButton::field, IconTextButton::none, {} },
        { &e.midiFileButton, "No file", IconTextButton::field, IconTextButton::none, {} },
        { &e.ejectButton, juce::String (juce::CharPointer_UTF8 ("\xc3\x97")), IconTextButton::field, IconTextButton::none, "Remove the loaded MIDI file" },
        { &e.moreButton, "PLUG", IconTextButton::field, IconTextButton::moreDots, "More" },
        { &e.layoutButton, "LAYOUT", IconTextButton::field, IconTextButton::none, {} },
        { &e.saveLayoutButton, "Save", IconTextButton::accentFill, IconTextButton::none, "Save layout  (Ctrl-S)" },
        { &e.editButton, "EDIT", IconTextButton::field, IconTextButton::none, {} },
        { &e.focusButton, {}, IconTextButton::field, IconTextButton::target, {} },
        { &e.settingsButton, {}, IconTextButton::field, IconTextButton::gear, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.caption);
        EXPECT_EQ (row.button->getButtonText(), row.caption);
        EXPECT_EQ (row.button->getStyle(), row.style);
        EXPECT_EQ (row.button->getIcon(), row.icon);
        EXPECT_EQ (row.button->getTooltip(), row.tooltip);
        // Open has a plug-in editor to open only while a plug-in is hosted, and none is here.
        EXPECT_EQ (row.button->isEnabled(), row.button != &e.openPluginButton);
    }

    EXPECT_TRUE (e.moreButton.isIconOnly());
    EXPECT_EQ (e.midiInButton.getDotColour(), 0xff3ddc8au);
    EXPECT_EQ (e.audioButton.getDotColour(), 0xff3ddc8au);

    EXPECT_EQ (e.sourceSwitch.getNumItems(), 4);
    EXPECT_EQ (e.instrumentKindSwitch.getNumItems(), 2);

    EXPECT_DOUBLE_EQ (e.volumeSlider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (e.volumeSlider.getMaximum(), 1.0);
    EXPECT_DOUBLE_EQ (e.volumeSlider.getInterval(), 0.01);
    // The slider snaps to steps of 0.01 and so may differ slightly from the gain: a gain of 0.333
    // would show as 0.33, which is 0.003 away and within the tolerance.
    EXPECT_NEAR (e.volumeSlider.getValue(), harness.processor->synth.masterGain, 0.01);
}

TEST (EditorConstructionTest, TheVolumeSliderSetsTheSynthAndSchedulesOneSave)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();
    // Time stands still unless the test changes counter.now, which makes the deadlines below
    // exact.
    ManualMillisecondCounter counter;
    auto& editor = harness.openEditor (counter.clocks());
    // Clears a deadline that opening the editor may have left, so the one checked below has to
    // come from the slider.
    editor.pendingLayoutSaveAt = 0;

    // The synchronous notification runs the slider's handler before setValue() returns. An
    // asynchronous one would leave the old gain in place when the next line reads it.
    editor.volumeSlider.setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (harness.processor->synth.masterGain, 0.25f);
    EXPECT_EQ (editor.pendingLayoutSaveAt, counter.now + 500);

    // A later move moves the deadline: a burst is saved once.
    counter.now += 120;
    editor.volumeSlider.setValue (0.5, juce::sendNotificationSync);
    // There is one deadline, and each move replaces it. With a start at 1000 the first move sets
    // 1500, and the move at 1120 sets 1620.
    EXPECT_EQ (editor.pendingLayoutSaveAt, counter.now + 500);
}

TEST (EditorConstructionTest, TheStatusBarStartsFromTheProcessorsSettings)
{
    for (const auto standalone : { false, true })
    {
        SCOPED_TRACE (standalone);
        EditorHarness harness (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                          : juce::AudioProcessor::wrapperType_VST3);
        harness.skipFactoryLayouts();
        auto& p = *harness.processor;
        p.recordFormat = 1;
        p.sustainEnabled = true;
        p.noteNames = 2;
        p.statusBarItem[3] = false;
        auto& editor = harness.openEditor();

        // Video exists only in the application; the plug-in shows it as audio.
        EXPECT_EQ (editor.statusBar.getRecordFormat(), standalone ? 1 : 0);
        // The plug-in changes only what it displays. The stored format stays 1, so opening the
        // editor does not overwrite the user's choice.
        EXPECT_EQ (p.recordFormat, 1);
        EXPECT_TRUE (editor.statusBar.isSustainOn());
        EXPECT_EQ (editor.statusBar.getNamingStyle(), 2);
        EXPECT_FALSE (editor.statusBar.isItemVisible (3));
        // Item 2 was left alone, which shows that hiding item 3 affects that item only.
        EXPECT_TRUE (editor.statusBar.isItemVisible (2));
        EXPECT_EQ (editor.statusBar.getClipSeconds(), 15);
        EXPECT_FALSE (editor.statusBar.isRecording());
        EXPECT_NE (editor.statusBar.getMetronomeBar(), nullptr);
    }
}

TEST (EditorConstructionTest, TheStatusBarSustainAndKeyReachTheProcessor)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();

    // Calls the handler directly, as the bar would after a click. The value must reach the
    // processor and also come back to the bar's own display.
    editor.statusBar.onSustainToggled (true);
    EXPECT_TRUE (harness.processor->sustainEnabled.load());
    EXPECT_TRUE (editor.statusBar.isSustainOn());
    editor.statusBar.onSustainToggled (false);
    EXPECT_FALSE (harness.processor->sustainEnabled.load());
    EXPECT_FALSE (editor.statusBar.isSustainOn());

    // The index must arrive unchanged in all three places: wrapped to twelve keys, 14 would turn
    // into 2.
    editor.statusBar.onKeyPicked (14);
    EXPECT_EQ (harness.processor->globalKeyIndex, 14);
    EXPECT_EQ (editor.canvas->getKeyIndex(), 14);
    EXPECT_EQ (editor.statusBar.getKeyIndex(), 14);
}

TEST (EditorConstructionTest, BuildingTheEditorHandsTheSettingsOverOnceAndMovesTheHoldGeneration)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();
    auto& p = *harness.processor;

    // Settle the process-wide values on the processor's own first.
    applyAppSettingsToGlobals (p);
    // The generation is shared by the whole process, so earlier tests may have moved it. Only the
    // difference from this starting value means anything.
    const auto start = holdSettingsGeneration();

    // Unchanged values leave the generation alone.
    harness.openEditor();
    EXPECT_EQ (holdSettingsGeneration(), start);
    harness.closeEditor();

    // Both label flags changed: two steps.
    p.prefs.holdLabelOnly = ! p.prefs.holdLabelOnly;
    // The flags are inverted rather than set to fixed values, so each one really changes whatever
    // its default is.
    p.prefs.holdFadeHeld = ! p.prefs.holdFadeHeld;
    harness.openEditor();
    EXPECT_EQ (holdSettingsGeneration(), start + 2);
    harness.closeEditor();

    // One changed: one step.
    p.prefs.holdFadeHeld = ! p.prefs.holdFadeHeld;
    harness.openEditor();
    // Still counted from the first starting value: two steps from the previous opening and one
    // from this one.
    EXPECT_EQ (holdSettingsGeneration(), start + 3);
}

TEST (EditorConstructionTest, MarkingTheLayoutDirtyWritesTheMarkerOnceAndShowsSave)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();
    ManualMillisecondCounter counter;
    auto& editor = harness.openEditor (counter.clocks());
    const auto marker = WidgetCanvas::activePresetDirtyFilePath();

    // One call sets the flag, schedules the save, writes the marker file and shows the Save
    // button; the checks below take these in turn.
    editor.markLayoutChanged();
    EXPECT_TRUE (editor.activePresetDirty);
    EXPECT_EQ (editor.pendingLayoutSaveAt, counter.now + 500);
    EXPECT_TRUE (marker.existsAsFile());
    EXPECT_TRUE (editor.saveLayoutButton.isVisible());

    // A second call with the same value does nothing: the marker is not written again.
    marker.deleteFile();
    // The deleted file serves as a probe: only a new write could bring it back. The flag is
    // already true, so the call has nothing to do.
    editor.markLayoutDirty (true);
    EXPECT_FALSE (marker.existsAsFile());

    // This time the value does change, so the call takes effect and hides the Save button again.
    editor.markLayoutDirty (false);
    EXPECT_FALSE (editor.activePresetDirty);
    EXPECT_FALSE (editor.saveLayoutButton.isVisible());
}

TEST (EditorConstructionTest, ResolveExistingFileFallsBackStepByStep)
{
    TempFolder folder;
    const auto midi = folder / "song.mid";
    midi.replaceWithText ("x");
    const auto sub = folder / "sub";
    sub.createDirectory();
    const auto fallback = juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    struct Case { juce::String path; juce::File expected; };
    // An existing file is returned as it is, a missing one gives its parent folder if that exists,
    // and everything else gives the fallback. Only one level up is tried: for "nowhere/gone.mid"
    // the folder "nowhere" is missing, and the existing folder above it is not used. A bare
    // "song.mid" has no full path and falls back too, even though a file of that name exists in
    // the test folder.
    const Case cases[] {
        { midi.getFullPathName(), midi },
        { folder.get().getChildFile ("gone.mid").getFullPathName(), folder.get() },
        { folder.get().getChildFile ("nowhere/gone.mid").getFullPathName(), fallback },
        { sub.getFullPathName(), folder.get() },   // an existing folder gives its parent
        { "song.mid", fallback },
        { "", fallback },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (TonefoldEditor::resolveExistingFile (c.path, juce::File::userMusicDirectory), c.expected);
    }
}

TEST (EditorConstructionTest, FindParentWindowAndTheSafePointerLookUp)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();
    EXPECT_EQ (editor.findParentWindow(), nullptr);

    juce::Component::SafePointer<juce::Component> pointer (&editor);
    EXPECT_EQ (TonefoldEditor::getEditorFromSafePointer (pointer), &editor);

    juce::Component::SafePointer<juce::Component> other (&editor.statusBar);
    // The pointer has to hold the editor itself. A child such as the status bar gives nullptr, as
    // its parents are not searched.
    EXPECT_EQ (TonefoldEditor::getEditorFromSafePointer (other), nullptr);

    {
        juce::DocumentWindow window ("Tonefold", juce::Colours::black, 0);
        // The window does not own the editor, because the harness will delete it. The content is
        // taken out again before the window is destroyed.
        window.setContentNonOwned (&editor, true);
        EXPECT_EQ (editor.findParentWindow(), &window);
        window.clearContentComponent();
    }

    harness.closeEditor();
    // A SafePointer turns null when its component is deleted, so a callback that runs late finds
    // nullptr instead of a dead editor.
    EXPECT_EQ (TonefoldEditor::getEditorFromSafePointer (pointer), nullptr);
}

TEST (EditorConstructionTest, AnyTakeRecordingFollowsTheThreeRecorders)
{
    EditorHarness harness;
    auto& p = *harness.processor;
    EXPECT_FALSE (p.isAnyTakeRecording());

    // One running recorder is enough to make the answer true, and no editor has to be open for it.
    p.midiRecorder.start (120.0, 48000.0, 4, 4);
    EXPECT_TRUE (p.isAnyTakeRecording());
}
