/*
 * Fires the options panel's callbacks on one open editor and saves three snapshots: as opened,
 * then after each of two groups of changes. The groups build on each other, so what the second
 * leaves alone, such as the note naming, carries over into the last picture. Only the final
 * interface size and the empty status bar area are asserted; the pictures are left to the eye.
 */
#include "editor/EditorHarness.h"
#include "editor/LookGlobalsScope.h"

#include "support/Gallery.h"
#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
void save (TonefoldEditor& editor, const juce::String& name)
{
    saveGalleryPng (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), name);
}
} // namespace

// The factory layout as the options change its look: what a user sees in the main window behind
// the options after each group of changes.
TEST (EditorOptionsAppearanceGalleryTest, TheMainWindowFollowsTheLookOptions)
{
    LookGlobalsScope globals;
    EditorHarness harness;
    auto& editor = harness.openEditor();
    auto& panel = editor.optionsPanel;
    editor.setSize (1100, 700);
    save (editor, "options-look-0-as-opened.png");

    AccentPaint gradient;
    gradient.colour = 0xff808080;
    gradient.stops = { { 0.0f, 0xff2f80ed }, { 1.0f, 0xffb23ad1 } };

    panel.onThemeModeChanged (1);
    panel.onAccentPaintChanged (gradient, true);
    panel.onUiSizeChanged (2);
    panel.onNoteNamesChanged (1);
    save (editor, "options-look-1-light-gradient-large-solfege.png");

    panel.onThemeModeChanged (0);
    // Replaces the gradient with a plain colour. The half alpha is dropped for theming, so
    // 0x8022c55e paints as opaque 0xff22c55e.
    panel.onAccentColourChanged (0x8022c55e);
    panel.onUiSizeChanged (0);
    panel.onCanvasGutterChanged (12);
    panel.onWidgetFontChanged ("IBM Plex Mono");
    panel.onGlowEnabledChanged (false);
    panel.onStatusBarVisibleChanged (false);
    save (editor, "options-look-2-dark-green-small-gutter-mono-no-status-bar.png");

    EXPECT_EQ (editor.uiSize, 0);
    EXPECT_TRUE (editor.statusBarArea.isEmpty());
}
