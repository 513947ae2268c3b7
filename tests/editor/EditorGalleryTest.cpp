/*
 * Renders the standalone editor inside a document window and saves one picture per theme and
 * width, six in all. Each theme gets a fresh harness and window, and the three widths then resize
 * that same editor. The one assertion here is that the editor kept the requested width.
 */
#include "editor/EditorHarness.h"

#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "support/TestDocumentWindow.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

TEST (EditorGalleryTest, TheWholeWindowOnFirstStartInBothThemesAtThreeWidths)
{
    struct Width { int width; const char* name; };
    const Width widths[] { { 1280, "wide" }, { 900, "narrow" }, { 560, "compact" } };

    for (const auto theme : { 0, 1 })
    {
        EditorHarness harness (juce::AudioProcessor::wrapperType_Standalone);
        auto& editor = harness.openEditor();

        // The first start's layout brings its own look; the theme is then switched as the options do.
        harness.applyTheme (theme);

        TestDocumentWindow window (false, { 20, 20 });
        window.show (editor);

        for (const auto& w : widths)
        {
            SCOPED_TRACE (w.name);
            editor.setSize (w.width, 720);
            // The condition never holds, so messages run until the 150 limit and pending layout
            // work can settle.
            runMessagesUntil ([] { return false; }, 150);
            ASSERT_EQ (editor.getWidth(), w.width);

            const auto picture = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
            saveGalleryPng (picture, juce::String ("editor-window-") + themeName (theme) + "-" + w.name + ".png");
        }
    }
}
