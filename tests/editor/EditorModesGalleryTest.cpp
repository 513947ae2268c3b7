/*
 * Renders the editor in two themes and saves PNG snapshots of its backdrop fits, drop hint, focus
 * mode and edit mode, with a few assertions alongside. The theme number goes to ThemedEditor,
 * whose editor is sized, put into a state through its own members or the processor's, then handed
 * to saveGallerySnapshot. The backdrop test draws its own picture and waits for it to be decoded
 * before the first saved shot. In the second test a state is undone before the next one, since the
 * shots of a theme share one editor.
 */
#include "editor/EditorHarness.h"

#include "support/Gallery.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** A 600 x 400 landscape-like picture: a sky gradient, a sun and hills, so fits are easy to tell apart. */
juce::File writeBackdropPicture (const juce::File& file)
{
    juce::Image image (juce::Image::RGB, 600, 400, true);
    {
        // The inner scope ends the Graphics object's life, so drawing is finished before the image
        // is encoded.
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a7bd5), 0.0f, 0.0f, juce::Colour (0xfff8b500), 0.0f, 400.0f, false));
        g.fillAll();
        g.setColour (juce::Colour (0xfffff3b0));
        g.fillEllipse (420.0f, 60.0f, 110.0f, 110.0f);
        juce::Path hills;
        hills.startNewSubPath (0.0f, 400.0f);
        hills.lineTo (0.0f, 300.0f);
        hills.quadraticTo (150.0f, 200.0f, 300.0f, 290.0f);
        hills.quadraticTo (450.0f, 360.0f, 600.0f, 260.0f);
        hills.lineTo (600.0f, 400.0f);
        hills.closeSubPath();
        g.setColour (juce::Colour (0xff2e7d32));
        g.fillPath (hills);
        g.setColour (juce::Colours::white);
        g.drawRect (image.getBounds(), 6);
    }

    // FileOutputStream starts at the end of a file that already exists, so the path must be a
    // fresh one for the PNG to stand alone.
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

} // namespace

TEST (EditorModesGalleryTest, TheFourBackdropFitsWithDim)
{
    // The position in this list is the canvasBgFit value the loop sets, so the order must match:
    // index 2 is saved as "stretch".
    const char* fitNames[] { "fill", "fit", "stretch", "tile" };

    for (const auto theme : { 0, 1 })
    {
        ThemedEditor rig (theme);
        auto& editor = rig.editor();
        const auto picture = writeBackdropPicture (rig.harness.file ("backdrop.png"));
        editor.setSize (1100, 640);

        // The first paint asks for the picture, which is decoded away from the message thread.
        rig.harness.processor->canvasBgImage = picture.getFullPathName();
        editor.createComponentSnapshot (editor.getLocalBounds());
        ASSERT_TRUE (runMessagesUntil ([&] { return ! editor.backdropCache.isLoading(); }));

        for (int fit = 0; fit < 4; ++fit)
        {
            rig.harness.processor->canvasBgImage = picture.getFullPathName();
            rig.harness.processor->canvasBgFit = fit;
            rig.harness.processor->canvasBgDim = 0.35f;
            editor.resized();
            saveGallerySnapshot (editor, "editor-backdrop-" + juce::String (fitNames[fit]) + "-" + themeName (theme) + ".png", 1.0f);
            EXPECT_TRUE (editor.backdropCache.getScaledPicture().isValid());
        }
    }
}

TEST (EditorModesGalleryTest, TheDropHintFocusModeAndEditModeAtTwoWidths)
{
    for (const auto theme : { 0, 1 })
    {
        ThemedEditor rig (theme);
        auto& editor = rig.editor();
        editor.setSize (1100, 640);

        editor.dragHintVisible = true;
        saveGallerySnapshot (editor, "editor-drop-hint-" + themeName (theme) + ".png", 1.0f);
        editor.dragHintVisible = false;

        editor.setFocusMode (true);
        saveGallerySnapshot (editor, "editor-focus-mode-" + themeName (theme) + ".png", 1.0f);
        editor.setFocusMode (false);

        editor.canvas->setEditMode (true);

        for (const auto width : { 560, 1280 })
        {
            editor.setSize (width, 640);
            editor.resized();
            // 560 falls below 620 and is saved as "compact", 1280 as "wide"; two widths on the
            // same side would overwrite each other's picture.
            saveGallerySnapshot (editor, "editor-edit-mode-" + juce::String (width < 620 ? "compact" : "wide") + "-" + themeName (theme) + ".png", 1.0f);
            EXPECT_TRUE (editor.editBar.isVisible());
        }

        editor.canvas->setEditMode (false);
    }
}
