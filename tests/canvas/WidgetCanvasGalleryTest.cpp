/*
 * Renders a canvas of six test widgets under both themes and saves PNG images for a person to look
 * at. Each pass applies a theme, fills a canvas over a backdrop, puts three frames into different
 * states and checks those states before the first snapshot. It then takes a close-up with two
 * buttons hovered, and last a plain view outside edit mode. The test asserts the states only; the
 * pictures are saved, not compared.
 */
#include "canvas/WidgetCanvas.h"

#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"

#include "support/Gallery.h"
#include "support/MouseEvents.h"
#include "support/TestWidgets.h"

#include <gtest/gtest.h>

using tonefold::test::makeTestWidgetFactory;
using tonefold::test::saveGalleryPng;

namespace
{
    /** The editor's area behind a canvas in edit mode. */
    class EditBackdrop final : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override   { g.fillAll (ThemePalette::canvasEditBackground); }
    };
}

TEST (WidgetCanvasGalleryTest, ACanvasInEditModeInBothThemes)
{
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        applyTheme (mode, mode == 0 ? AccentPaint() : parseAccentPaint ("0:FF5B8CFF,0.5:FFB45BFF,1:FFFF5BA8", {}));

        TonefoldLookAndFeel laf;
        EditBackdrop board;
        // The canvas has no look-and-feel of its own, so as a child it inherits this one from the
        // board.
        board.setLookAndFeel (&laf);
        board.setSize (720, 480);

        WidgetCanvas canvas (makeTestWidgetFactory());
        canvas.setBounds (board.getLocalBounds());
        board.addAndMakeVisible (canvas);

        canvas.addWidget ("chordName", 0.5f, 0.5f, 4.0f, 2.5f, {});
        canvas.addWidget ("circleOfFifths", 5.0f, 0.5f, 3.0f, 3.5f, {});
        canvas.addWidget ("padGrid", 8.5f, 0.5f, 3.0f, 3.5f, {});
        canvas.addWidget ("notePills", 0.5f, 3.5f, 4.0f, 1.0f, {});
        canvas.addWidget ("keyBadge", 5.0f, 4.5f, 1.5f, 1.0f, {});
        canvas.addWidget ("keyboard", 0.5f, 5.5f, 11.0f, 2.0f, {});
        canvas.setEditMode (true);

        // Selected (halo and gear), hovered, and popped out into a window of its own.
        canvas.selectOnly (canvas.getFrame (0));
        canvas.getFrame (1)->mouseEnter (mouseEventAt (*canvas.getFrame (1), 40, 40, {}));
        canvas.popOut (canvas.getFrame (2));

        ASSERT_TRUE (canvas.getFrame (0)->getGearButton().isVisible());
        ASSERT_TRUE (canvas.getFrame (1)->isHovered());
        ASSERT_TRUE (canvas.getFrame (2)->getPopBackButton().isVisible());

        const auto name = juce::String (mode == 0 ? "dark" : "light");
        saveGalleryPng (board.createComponentSnapshot (board.getLocalBounds(), true, 2.0f), "canvas-edit-" + name + ".png");

        // Close up: the selected frame's corner with its gear, and the placeholder's button hovered.
        auto* placeholder = canvas.getFrame (2);
        placeholder->getPopBackButton().mouseEnter (mouseEventAt (placeholder->getPopBackButton(), 5, 5, {}));
        canvas.getFrame (0)->getGearButton().mouseEnter (mouseEventAt (canvas.getFrame (0)->getGearButton(), 5, 5, {}));
        // The crop is 520 x 200 px from x = 200. With 60 px cells, frame 0 ends at x = 270, so its
        // top right corner is inside, and frame 2 spans 510 to 690.
        const auto topRight = board.getLocalBounds().withTrimmedLeft (200).withHeight (200);
        saveGalleryPng (board.createComponentSnapshot (topRight, true, 3.0f), "canvas-edit-closeup-" + name + ".png");

        // Outside edit mode the canvas draws nothing of its own: only the widgets show.
        canvas.bringAllBack();
        canvas.setEditMode (false);
        saveGalleryPng (board.createComponentSnapshot (board.getLocalBounds(), true, 1.0f), "canvas-play-" + name + ".png");

        board.setLookAndFeel (nullptr);
    }

    // The loop ends on mode 1, and the theme outlives this test, so mode 0 is put back for
    // whatever runs next.
    applyTheme (0, AccentPaint());
}
