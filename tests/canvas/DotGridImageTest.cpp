/*
 * Checks the cached dot grid on three levels: that its picture matches one painted directly, that
 * it renders anew only when an input changes, and that a WidgetCanvas drives it accordingly.
 * gridPicture() paints the same scene through draw() or the static paintDots(), and
 * largestChannelDifference() reduces two pictures to one number. The other two tests read
 * getRenderCount(), a running total, so their steps depend on the order in which they run.
 */
#include "canvas/DotGridImage.h"
#include "canvas/WidgetCanvas.h"

#include "ui/ThemePalette.h"

#include "support/TestWidgets.h"

#include <gtest/gtest.h>

using tonefold::test::makeTestWidgetFactory;
using tonefold::test::RecordingTestWidget;

namespace
{
    // Shade and dot are translucent, so their blending is compared too; the ground is opaque and
    // gives them something to blend with.
    const juce::Colour shade (0x73102030), dot (0x6bf0e0d0), ground (0xff2a2d35);

    /** The grid over the ground colour at a pixel scale, drawn straight or from the cache. */
    juce::Image gridPicture (int width, int height, int step, float scale, DotGridImage* cache)
    {
        juce::Image picture (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                             juce::roundToInt ((float) height * scale), true, juce::SoftwareImageType());
        juce::Graphics g (picture);
        // The scale goes in before anything is drawn, so the fill and the grid use logical units:
        // 300 x 200 at scale 2 fills a 600 x 400 picture.
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (ground);

        if (cache != nullptr)
            cache->draw (g, width, height, step, shade, dot);
        else
            DotGridImage::paintDots (g, width, height, step, shade, dot);

        return picture;
    }

    // Walks the size of a and returns the worst red, green or blue difference at one pixel, or 0
    // for identical pictures. Alpha is left out, since the opaque ground makes it the same
    // throughout.
    int largestChannelDifference (const juce::Image& a, const juce::Image& b)
    {
        int largest = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                largest = juce::jmax (largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()));
            }

        return largest;
    }
} // namespace

TEST (DotGridImageTest, TheCachedGridLooksLikeTheGridDrawnStraight)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        DotGridImage cache;
        const auto cached = gridPicture (300, 200, 24, scale, &cache);
        const auto straight = gridPicture (300, 200, 24, scale, nullptr);

        ASSERT_EQ (cached.getWidth(), straight.getWidth());
        // Blending by way of an image can round differently from blending straight onto the
        // ground, so two levels out of 255 are allowed.
        EXPECT_LE (largestChannelDifference (cached, straight), 2);
        EXPECT_EQ (cache.getImage().getWidth(), juce::roundToInt (300 * scale));
    }
}

TEST (DotGridImageTest, TheImageIsDrawnAgainOnlyWhenWhatItShowsChanged)
{
    juce::Image target (juce::Image::ARGB, 400, 300, true, juce::SoftwareImageType());
    DotGridImage cache;

    struct Case
    {
        const char* what;
        int width, height, step;
        juce::Colour shade, dot;
        // Total renders since the cache was made, not renders for this row; the rows build on one
        // another and cannot be reordered freely.
        int renders;
    };

    const Case cases[] {
        { "first draw", 300, 200, 24, shade, dot, 1 },
        { "same again", 300, 200, 24, shade, dot, 1 },
        { "wider", 320, 200, 24, shade, dot, 2 },
        { "taller", 320, 240, 24, shade, dot, 3 },
        { "spacing", 320, 240, 16, shade, dot, 4 },
        { "shade colour", 320, 240, 16, shade.withAlpha (0.2f), dot, 5 },
        { "dot colour", 320, 240, 16, shade.withAlpha (0.2f), dot.withAlpha (0.9f), 6 },
        { "unchanged", 320, 240, 16, shade.withAlpha (0.2f), dot.withAlpha (0.9f), 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Graphics g (target);
        cache.draw (g, c.width, c.height, c.step, c.shade, c.dot);
        EXPECT_EQ (cache.getRenderCount(), c.renders);
    }

    // A context of another pixel scale (a display of another density) gets its own image.
    juce::Image large (juce::Image::ARGB, 640, 480, true, juce::SoftwareImageType());
    juce::Graphics g (large);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    // These are the arguments of the last row, so the scale alone causes the seventh render, and
    // 320 units become 640 pixels.
    cache.draw (g, 320, 240, 16, shade.withAlpha (0.2f), dot.withAlpha (0.9f));
    EXPECT_EQ (cache.getRenderCount(), 7);
    EXPECT_EQ (cache.getImage().getWidth(), 640);
}

TEST (DotGridImageTest, TheCanvasGridFollowsResizeGridSizeAndTheme)
{
    const auto mode = getThemeMode();
    const auto accent = getAppAccentPaint();

    std::vector<RecordingTestWidget*> made;
    WidgetCanvas canvas (makeTestWidgetFactory (&made));
    canvas.setBounds (0, 0, 480, 320);
    canvas.addWidget ("chordName", 0, 0, 4, 2, {});
    canvas.setEditMode (true);

    const auto paint = [&canvas]
    {
        juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        canvas.paintEntireComponent (g, true);
        return canvas.getDotGrid().getRenderCount();
    };

    EXPECT_EQ (paint(), 1);
    EXPECT_EQ (paint(), 1) << "a paint with nothing changed copies the grid";

    canvas.setSize (520, 320);
    EXPECT_EQ (paint(), 2) << "resize";

    canvas.setGridPx (32);
    EXPECT_EQ (paint(), 3) << "grid spacing";

    // Switches to the other mode with another accent. The theme is global, so the mode and accent
    // saved at the start are put back below.
    applyThemeSolid (mode == 0 ? 1 : 0, juce::Colour (0xFFFF5B5Bu));
    EXPECT_EQ (paint(), 4) << "theme";
    applyTheme (mode, accent);

    // Nothing is painted after this call, so the image has to be released by the mode change
    // itself.
    canvas.setEditMode (false);
    EXPECT_FALSE (canvas.getDotGrid().getImage().isValid()) << "outside edit mode no grid is kept";
}
