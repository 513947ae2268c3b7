/*
 * Renders the canvas, the palette and the edit bar in both themes and saves the pictures as PNG
 * files. inBothThemes() applies a theme, runs the test body, which builds its components afresh,
 * and ends on the dark theme. Apart from the checks that a drag really yields guides and spacing
 * marks, the tests do not judge what the pictures show.
 */
#include "canvas/EditBar.h"
#include "canvas/WidgetCanvas.h"
#include "canvas/WidgetPalette.h"

#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"

#include "support/Gallery.h"
#include "support/ScopedLayoutFolder.h"
#include "support/TempFolder.h"
#include "support/TestWidgets.h"

#include <gtest/gtest.h>

using tonefold::test::makeTestWidgetFactory;
using tonefold::test::saveGalleryPng;
using tonefold::test::saveGallerySnapshot;
using tonefold::test::ScopedLayoutFolder;
using tonefold::test::TempFolder;

namespace
{
/** The editor's area behind a canvas in edit mode. */
class EditBackdrop final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override   { g.fillAll (ThemePalette::canvasEditBackground); }
};

const char* themeName (int mode)
{
    return mode == 0 ? "dark" : "light";
}

/** Each theme in turn, the dark one restored afterwards. */
template <typename Body>
void inBothThemes (Body&& body)
{
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        applyTheme (mode, AccentPaint());
        body (mode);
    }

    // Still reached when an ASSERT in the body fails, as that returns from the body alone. It sets
    // the dark theme with the default accent, not whatever was active before.
    applyTheme (0, AccentPaint());
}
} // namespace

TEST (EditingGalleryTest, GuidesAndSpacingMarksWhileDragging)
{
    TempFolder root;
    const ScopedLayoutFolder layoutFolder (root / "Tonefold");

    inBothThemes ([] (int mode)
    {
        TonefoldLookAndFeel laf;
        EditBackdrop board;
        board.setLookAndFeel (&laf);
        board.setSize (1200, 800);

        WidgetCanvas canvas (makeTestWidgetFactory());
        canvas.setBounds (board.getLocalBounds());
        board.addAndMakeVisible (canvas);
        // Snap is off so that the fractional positions and the pixel bounds set below are not tied
        // to the grid.
        canvas.snap = false;
        canvas.setEditMode (true);

        canvas.addWidget ("chordName", 0.0f, 0.0f, 1.5f, 2.0f, {});
        canvas.addWidget ("circleOfFifths", 8.5f, 0.0f, 1.5f, 2.0f, {});
        canvas.addWidget ("keyboard", 0.5f, 5.0f, 11.0f, 2.5f, {});
        canvas.addWidget ("padGrid", 6.5f, 2.5f, 2.0f, 2.0f, {});
        canvas.addWidget ("notePills", 4.0f, 0.2f, 1.0f, 1.0f, {});

        // The note pills dragged between the two top frames: equal gaps and a guide on the top.
        auto* dragged = canvas.getFrame (4);
        canvas.handleFrameClick (dragged, {});
        // At 100 px a unit the top frames end at 150 and begin again at 850. From 446 to 546 the
        // gaps are 296 and 304, so a pull of 4 px to 450 makes both 300; the top edge is likewise
        // 4 px from the frames' 0.
        dragged->setBounds (446, 4, 100, 100);
        canvas.dragFrame (dragged);

        ASSERT_EQ (canvas.getMarks().size(), 2u);
        ASSERT_FALSE (canvas.getGuides().empty());

        saveGalleryPng (board.createComponentSnapshot (board.getLocalBounds(), true, 1.0f),
                        juce::String ("canvas-guides-") + themeName (mode) + ".png");

        // The pad grid pulled onto the canvas's centre line, which the keyboard's centre shares.
        canvas.finishClick();
        auto* pads = canvas.getFrame (3);
        canvas.handleFrameClick (pads, {});
        // The centre lies at 603, 3 px from the canvas's 600; the keyboard's is at 0.5 + 11 / 2 =
        // 6 units, also 600.
        pads->setBounds (503, 250, 200, 200);
        canvas.dragFrame (pads);
        ASSERT_FALSE (canvas.getGuides().empty());

        saveGalleryPng (board.createComponentSnapshot (board.getLocalBounds(), true, 1.0f),
                        juce::String ("canvas-guides-centre-") + themeName (mode) + ".png");
        board.setLookAndFeel (nullptr);
    });
}

TEST (EditingGalleryTest, ThePalette)
{
    inBothThemes ([] (int mode)
    {
        TonefoldLookAndFeel laf;
        EditBackdrop board;
        board.setLookAndFeel (&laf);
        board.setSize (240, 720);

        WidgetPalette palette;
        board.addAndMakeVisible (palette);
        // The preferred height, but at most 720 - 28 = 692, which leaves 14 px above and below.
        palette.setBounds (14, 14, 210, juce::jmin (palette.getPreferredHeight(), board.getHeight() - 28));

        saveGalleryPng (board.createComponentSnapshot (board.getLocalBounds(), true, 2.0f),
                        juce::String ("palette-") + themeName (mode) + ".png");

        // A short panel scrolls.
        palette.setSize (210, 360);
        saveGalleryPng (board.createComponentSnapshot (board.getLocalBounds().withHeight (400), true, 2.0f),
                        juce::String ("palette-short-") + themeName (mode) + ".png");
        board.setLookAndFeel (nullptr);
    });
}

TEST (EditingGalleryTest, TheEditBarAtThreeWidths)
{
    inBothThemes ([] (int mode)
    {
        // One width for each layout: 1280 has the arrange caption and the grid group, 800 loses
        // both, and 560 also drops the button captions.
        for (int width : { 1280, 800, 560 })
        {
            TonefoldLookAndFeel laf;
            EditBar bar;
            bar.setLookAndFeel (&laf);
            bar.setSize (width, 44);
            bar.setLayoutOptions (width > 919, width >= 620, width > 919, true);
            // Snap is off at 800 alone, and the add button below is lit at 1280 alone, so the set
            // shows both states of each.
            bar.setSnap (width != 800);
            bar.setRatio (16.0 / 9.0);
            bar.setCurrentSize (width, 720);
            bar.setAddWidgetActive (width == 1280);

            saveGallerySnapshot (bar, "edit-bar-" + juce::String (width) + "-" + themeName (mode) + ".png", 2.0f);
            bar.setLookAndFeel (nullptr);
        }
    });
}
