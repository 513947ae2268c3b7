/*
 * Photographs the chord label dialog and the bug report over a real window, in two themes and two
 * editor sizes, eight pictures in all. Each theme gets a fresh harness, editor and window, and the
 * sizes then reuse them, so each dialog must be closed before the next one opens. The pictures are
 * taken of the window, with the editor and the open dialog in it.
 */
#include "editor/EditorHarness.h"

#include "canvas/AppSettingsGlobals.h"

#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "support/TestDocumentWindow.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

TEST (EditorDialogsGalleryTest, TheChordLabelAndTheFocusedBugReportOverTheWindowInBothThemes)
{
    struct Size { int width, height; const char* name; };
    const Size sizes[] { { 1100, 740, "large" }, { 660, 480, "small" } };

    for (const auto theme : { 0, 1 })
    {
        EditorHarness harness (juce::AudioProcessor::wrapperType_Standalone);
        auto& editor = harness.openEditor();
        harness.processor->themeMode = theme;
        // The theme was changed after the editor had opened, so the globals and the look and feel
        // are brought up to date before anything is shown.
        applyAppSettingsToGlobals (*harness.processor, editor.noteFont);
        editor.refreshLookAndFeel();

        TestDocumentWindow window (false, { 20, 20 });
        window.show (editor);

        // The X server hands the new window the focus in its own time, later on a busy machine.
        ASSERT_TRUE (runMessagesUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }, 5000));
        const juce::String themeName (theme == 0 ? "dark" : "light");

        for (const auto& size : sizes)
        {
            SCOPED_TRACE (size.name);
            editor.setSize (size.width, size.height);

            editor.openChordLabelDialog ({ 50, 57, 60, 64, 67 });
            // The condition never holds, so messages run for the full 150 ms.
            runMessagesUntil ([] { return false; }, 150);
            ASSERT_TRUE (editor.labelDialog.isShowing());
            EXPECT_EQ (editor.labelDialog.getBounds(), editor.getLocalBounds());
            saveGalleryPng (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f),
                            "editor-chord-label-" + themeName + "-" + size.name + ".png");
            editor.labelDialog.setVisible (false);

            editor.openBugReport ("The chord name froze after I changed the layout.");
            // A timeout is not reported here; the focus expectation below turns it into a failure.
            runMessagesUntil ([&] { return editor.bugReportDialog.hasKeyboardFocus (true); }, 2000);
            ASSERT_TRUE (editor.bugReportDialog.isShowing());
            EXPECT_TRUE (editor.bugReportDialog.hasKeyboardFocus (true)) << "the report takes the keyboard";
            saveGalleryPng (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f),
                            "editor-bug-report-" + themeName + "-" + size.name + ".png");
            editor.bugReportDialog.dismiss();
        }
    }
}
