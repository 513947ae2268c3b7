/*
 * Renders the editor's recording notices to PNG files in theme 0 and theme 1, so that their look
 * can be judged by eye; the few assertions only check that a scene was reached. Each scene builds
 * a fresh GalleryRig, puts the processor or recorder into the state that leads to a notice, drives
 * the editor and then saves a snapshot. Order matters, because a picture shows only what the calls
 * before it have put on screen.
 */
#include "editor/EditorHarness.h"

#include "support/FakeCapture.h"
#include "support/FakeClipboard.h"
#include "support/FakeSettingsPageLauncher.h"
#include "support/Gallery.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** An editor in the chosen theme, recording into a temporary folder, copying to a fake clipboard
    and opening settings pages through a fake launcher. The plug-in's editor holds its notices'
    overlay as a child, so one snapshot shows the toasts too. */
struct GalleryRig
{
    explicit GalleryRig (int theme)
    {
        harness.skipFactoryLayouts();
        auto& p = *harness.processor;
        p.recorder.setOutputFolder (harness.folder.get().getChildFile ("Tonefold Recordings"));
        p.copyRecordingToClipboard = true;

        auto& editor = harness.openEditor();
        editor.recordingClipboard = &clipboard;
        editor.settingsPageLauncher = &launcher;
        harness.applyTheme (theme);
        editor.setSize (1000, 620);
    }

    TonefoldEditor& editor()   { return *harness.editor; }
    TonefoldProcessor& processor()      { return *harness.processor; }

    void save (const juce::String& name)
    {
        saveGalleryPng (editor().createComponentSnapshot (editor().getLocalBounds(), true, 1.0f), name + ".png");
    }

    EditorHarness harness;
    FakeClipboard clipboard;
    FakeSettingsPageLauncher launcher;
};
} // namespace

TEST (EditorRecordingGalleryTest, PermissionCardsWithAndWithoutASettingsPage)
{
    for (const auto theme : { 0, 1 })
    {
        for (const auto pages : { true, false })
        {
            GalleryRig rig (theme);
            rig.launcher.pagesAvailable = pages;
            rig.processor().requestPermission (pages ? 1 : 2);
            // The frame timer is ticked by hand, and the dialog must be visible after this one
            // tick of the request made above.
            rig.editor().timerCallback();
            ASSERT_TRUE (rig.editor().promptDialog.isVisible());
            rig.save ("editor-permission-" + juce::String (pages ? "settings-page" : "no-page") + "-" + themeName (theme));
        }

        GalleryRig rig (theme);
        rig.editor().showPermissionPrompt (3);
        rig.save ("editor-permission-video-" + themeName (theme));
    }
}

TEST (EditorRecordingGalleryTest, RefusalAndWarningToasts)
{
    for (const auto theme : { 0, 1 })
    {
        {
            GalleryRig rig (theme);
            rig.processor().freeDiskSpace = [] (const juce::File&) { return (juce::int64) 500'000'000; };
            // A factory that returns no writer makes the take fail to start. The 500'000'000 free
            // bytes only choose the wording, here the one for a full disk with 0.5 GB left.
            rig.processor().recorder.writerFactory = [] (const juce::File&, double, int) { return std::unique_ptr<juce::AudioFormatWriter>(); };
            rig.editor().toggleRecording();
            rig.save ("editor-recording-disk-refusal-" + themeName (theme));
        }

        {
            GalleryRig rig (theme);
            // A plain file stands where a parent folder is needed, so "inside" can't be created
            // beneath it and the take has nowhere to go.
            const auto blocker = rig.harness.file ("not a folder");
            blocker.replaceWithText ("x");
            rig.processor().recorder.setOutputFolder (blocker.getChildFile ("inside"));
            rig.editor().statusBar.onRecordFormatChanged (2);   // as the user picks it
            rig.editor().toggleRecording();
            // One note is enough to make the take worth saving. Without it the take would count as
            // empty and the picture would show that notice instead of the loss.
            rig.processor().midiRecorder.push (0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
            rig.editor().toggleRecording();
            rig.save ("editor-recording-midi-lost-" + themeName (theme));
        }

        {
            // The alpha warning, drawn in the overlay as the application window's own overlay does.
            GalleryRig rig (theme);
            rig.editor().recordOverlay.showMessage (juce::String::fromUTF8 ("Alpha take, but the canvas is opaque \xe2\x80\x94 turn on Theme \xe2\x86\x92 Backdrop \xe2\x86\x92 Transparent background"), 6000);
            rig.save ("editor-recording-alpha-warning-" + themeName (theme));
        }
    }
}

TEST (EditorRecordingGalleryTest, TheStatusBarAfterASavedTake)
{
    for (const auto theme : { 0, 1 })
    {
        GalleryRig rig (theme);
        auto& p = rig.processor();
        // Only the first two slots count, so the take saves two files and the picture shows the
        // status bar's text for a file with stems.
        p.recordTrackIds = { 0, 1, 0, 0 };
        p.recordTrackCount = 2;
        rig.editor().toggleRecording();
        rig.editor().toggleRecording();
        ASSERT_EQ (p.recorder.lastSavedFiles().size(), 2);
        rig.save ("editor-recording-saved-take-" + themeName (theme));

        // An empty MIDI take's notice in the same place.
        rig.editor().statusBar.onRecordFormatChanged (2);
        rig.editor().toggleRecording();
        rig.editor().toggleRecording();
        rig.save ("editor-recording-midi-empty-" + themeName (theme));
    }
}
