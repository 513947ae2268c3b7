/*
 * Renders the interface, meter gradient and support pages of the options panel and saves a picture
 * of each state worth looking at. Both tests go through two modes and two widths and build a new
 * panel for each pair, so no panel state carries over. Within a pair the steps build on one
 * another, so their order matters. The assertions in between make sure that the picture about to
 * be taken shows the state its name promises.
 */
#include "OptionsPanelHarness.h"

#include "support/Gallery.h"
#include "support/MouseEvents.h"
#include "support/TempFolder.h"

using namespace tonefold::test;

namespace
{
// Mode 0 is dark and any other value light: "support", 1, 660 and "with-notices" give
// options-support-light-660-with-notices.png. Page, mode, width and state together keep the
// pictures from overwriting one another.
juce::String pictureName (const char* page, int mode, int width, const char* state)
{
    return juce::String ("options-") + page + (mode == 0 ? "-dark-" : "-light-") + juce::String (width) + "-" + state
           + ".png";
}

// The bounds are in the content component's own coordinates. The handler is called directly, so
// the target need not be scrolled into view first.
void clickContent (OptionsPanel& panel, juce::Rectangle<int> bounds)
{
    const auto centre = bounds.getCentre().toFloat();
    panel.content.mouseDown (mouseEventAt (panel.content, centre.x, centre.y));
}

/** A small landscape picture, for the backdrop row. */
juce::File writePicture (const juce::File& file)
{
    juce::Image image (juce::Image::RGB, 320, 180, true);
    {
        // The inner scope ends the Graphics object, and with it the drawing, before the image is
        // encoded.
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF1D3557), 0.0f, 0.0f, juce::Colour (0xFFE76F51), 320.0f,
                                                 180.0f, false));
        g.fillAll();
    }

    // The stream is closed when the function returns, so the caller gets a file that is completely
    // written.
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

} // namespace

TEST (AppearancePagesGalleryTest, InterfacePageInItsStyles)
{
    TempFolder folder;
    // Written once and then only read, so the four passes can share it.
    const auto picture = writePicture (folder / "stage.png");

    for (int mode : { 0, 1 })
    {
        for (int width : { 820, 660 })
        {
            SCOPED_TRACE (juce::String (mode) + " " + juce::String (width));
            PanelSetUp<> setUp (width, 640, mode);
            auto& panel = setUp.panel;
            panel.selectPage (OptionsPageId::interface);

            // The accent the theme was applied with, so the page and the panel's chrome agree.
            panel.setTheme (mode, AccentPaint().colour, AccentPaint());
            panel.setSavedColours ({ 0xFF2EC4B6u, 0xFFFF9F1Cu, 0xFF8338ECu, 0xFFE63946u });
            panel.setBackdropColour (0xFF00B140u);
            saveGallerySnapshot (panel, pictureName ("interface", mode, width, "solid-saved-colours"), 1.0f);

            // Gradient style, then the last tile opens the editor on a new gradient.
            panel.setSavedGradients ({ { "u1", "Dusk", { { 0.0f, 0xFFFF5F6Du }, { 0.55f, 0xFFFFC371u },
                                                           { 1.0f, 0xFF8338ECu } } } });
            // Index 1 is the gradient style; the tiles are laid out only while it is chosen.
            panel.styleControl.setSelectedIndex (1, true);
            // Needed before back(), which is undefined on an empty vector.
            ASSERT_FALSE (panel.gradientTileBounds.empty());
            clickContent (panel, panel.gradientTileBounds.back());
            ASSERT_TRUE (panel.gradientEditor.isVisible());
            scrollToShow (panel, panel.gradientEditor);
            saveGallerySnapshot (panel, pictureName ("interface", mode, width, "gradient-editor-open"), 1.0f);

            // Back to a solid accent, with a backdrop picture, glow and the transparent window.
            panel.gradientEditor.onCancel();
            panel.styleControl.setSelectedIndex (0, true);
            // The 1 chooses the fit and 0.35 the dimming of the picture.
            panel.setBackdrop (picture.getFullPathName(), 1, 0.35f);
            panel.setGlow (true, 0.6f);
            // The second argument makes the capture card available, the first turns its switch on.
            // The focus mode button needs both.
            panel.setTransparentBackground (true, true);
            ASSERT_TRUE (panel.focusModeButton.isVisible());
            // The content's full height is further than the view can go; the viewport limits it,
            // which leaves the bottom of the page in view.
            panel.viewport.setViewPosition (0, panel.content.getHeight());
            saveGallerySnapshot (panel, pictureName ("interface", mode, width, "picture-capture"), 1.0f);
        }
    }
}

TEST (AppearancePagesGalleryTest, MeterGradientAndSupportPages)
{
    // Stands in for the program's folder and starts empty, so the support page first finds no
    // notices.
    TempFolder program;

    for (int mode : { 0, 1 })
    {
        for (int width : { 820, 660 })
        {
            SCOPED_TRACE (juce::String (mode) + " " + juce::String (width));
            PanelSetUp<> setUp (width, 640, mode);
            auto& panel = setUp.panel;
            // Set before the support page is selected, because that page looks for the notices in
            // this folder as it is laid out.
            panel.noticesModuleFolder = program.get();

            panel.selectPage (OptionsPageId::meterGradient);
            saveGallerySnapshot (panel, pictureName ("meter-gradient", mode, width, "per-widget"), 1.0f);
            // The editor lays the page out again after pushing its state, as it does here.
            panel.setMeterGradient (2);
            panel.refresh();
            saveGallerySnapshot (panel, pictureName ("meter-gradient", mode, width, "colour-map"), 1.0f);

            panel.selectPage (OptionsPageId::support);
            ASSERT_FALSE (panel.thirdPartyNoticesButton.isVisible());
            saveGallerySnapshot (panel, pictureName ("support", mode, width, "without-notices"), 1.0f);

            const auto notices = program / "THIRD-PARTY-NOTICES.txt";
            ASSERT_TRUE (notices.replaceWithText ("notices"));
            // The row follows the file only when the page is laid out again, so the new file needs
            // this refresh to show.
            panel.refresh();
            ASSERT_TRUE (panel.thirdPartyNoticesButton.isVisible());
            saveGallerySnapshot (panel, pictureName ("support", mode, width, "with-notices"), 1.0f);
            // The folder is shared by all four passes, and the next one expects to start without
            // notices again.
            ASSERT_TRUE (notices.deleteFile());
        }
    }
}
