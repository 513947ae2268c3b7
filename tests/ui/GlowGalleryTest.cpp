// Pictures of the glow painter, the glow shapes, the halo strokes and the colour maps in both
// themes, written into the build folder's gallery.

#include "ui/ColourMaps.h"
#include "ui/EmbeddedFonts.h"
#include "ui/glow/GlowHalo.h"
#include "ui/glow/GlowPainter.h"
#include "ui/glow/GlowShapeList.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using tonefold::test::saveGalleryPng;

namespace
{
    // Image pixels per drawing unit. Code that reads pixels back has to multiply its coordinates
    // by it.
    constexpr float pictureScale = 2.0f;

    // Used for both file names and test names, so the two themes never write to the same picture.
    // Any mode but 0 counts as light.
    const char* themeName (int mode)   { return mode == 0 ? "dark" : "light"; }

    /** Draws at twice the size, like a high-density display, and saves the picture. */
    juce::Image picture (int width, int height, const juce::String& name, const std::function<void (juce::Graphics&)>& paint)
    {
        // Width and height are in drawing units: a picture 520 wide becomes an image of 1040
        // pixels.
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * pictureScale),
                           juce::roundToInt ((float) height * pictureScale), true, juce::SoftwareImageType());
        {
            // The context ends with this block, so drawing is finished before the image is saved
            // and returned.
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (pictureScale));
            g.fillAll (ThemePalette::canvasBackground);
            paint (g);
        }

        saveGalleryPng (image, name);
        return image;
    }

    void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
    {
        g.setColour (ThemePalette::textSecondary);
        g.setFont (uiFont (11.0f, 500));
        g.drawText (text, area, juce::Justification::centredLeft, true);
    }

    /** Stands in for a widget's own area: the glow lives in the widget's local coordinates. */
    void inCell (juce::Graphics& g, juce::Rectangle<int> cell, const std::function<void (juce::Graphics&, juce::Rectangle<int>)>& paint)
    {
        // Clip and origin are dropped on return, so each cell starts from the caller's
        // coordinates.
        const juce::Graphics::ScopedSaveState state (g);
        // The clip must come before the new origin, because the cell is given in the caller's
        // coordinates and would otherwise be shifted twice. It also keeps a wide glow out of the
        // neighbouring cells.
        g.reduceClipRegion (cell);
        g.setOrigin (cell.getPosition());
        paint (g, cell.withZeroOrigin());
    }

    // The parameter is the theme mode, so each test runs once per theme.
    class GlowGalleryTest : public ::testing::TestWithParam<int>
    {
    protected:
        void SetUp() override
        {
            loadEmbeddedFonts();
            // The glow switch and amount are global; setting them here keeps the pictures
            // independent of what ran before.
            appGlowEnabled = true;
            appGlowAmount = 1.0f;
            // The palette has to be set before picture() runs, which fills the background from it.
            applyThemeSolid (GetParam(), juce::Colour (0xFFFF5B5Bu));
        }

        void TearDown() override
        {
            applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
        }
    };
}

TEST_P (GlowGalleryTest, GlowOfEachStyle)
{
    const auto mode = GetParam();
    const int styles[] { 0, 1, 2, 3, 4, 5, 9 };
    // One painter for each of the 14 cells, owned outside the drawing callback, so no cell reuses
    // the area or glow of another.
    std::vector<std::unique_ptr<GlowPainter>> painters;

    const auto image = picture (7 * 150, 2 * 110 + 20, juce::String ("glow-styles-") + themeName (mode) + ".png", [&] (juce::Graphics& g)
    {
        for (int i = 0; i < 7; ++i)
        {
            caption (g, "style " + juce::String (styles[i]), { i * 150 + 10, 2, 140, 16 });

            for (int row = 0; row < 2; ++row)
            {
                // Top row: a filled key with a faded glow; bottom row: a stroked line drawn directly.
                const juce::Rectangle<int> cell (i * 150, 20 + row * 110, 150, 110);
                auto& painter = *painters.emplace_back (std::make_unique<GlowPainter> (styles[i]));

                inCell (g, cell, [&] (juce::Graphics& cg, juce::Rectangle<int> area)
                {
                    if (row == 0)
                    {
                        juce::Path key;
                        key.addRoundedRectangle (area.toFloat().reduced (45.0f, 30.0f), 4.0f);
                        // The area is set before the glow is asked for and is in cell coordinates,
                        // the same ones the path uses.
                        painter.setArea (area, 12);
                        painter.glowPath (cg, key, ThemePalette::accent, 16.0f, 1.0f);
                        // The key is filled after its glow, so its edge stays sharp on top of the
                        // light.
                        cg.setColour (ThemePalette::accent);
                        cg.fillPath (key);
                    }
                    else
                    {
                        juce::Path trace;
                        trace.startNewSubPath (15.0f, 70.0f);
                        // The control point at y = 0 pulls the curve up only halfway: its top is
                        // at y = 35, which leaves room above for the glow.
                        trace.quadraticTo (75.0f, 0.0f, 135.0f, 70.0f);
                        painter.setArea (area, 0);
                        // The glow gets the same stroke as the line drawn over it, so both have
                        // the same width.
                        painter.glowPathUnit (cg, trace, ThemePalette::accent, 16.0f, juce::PathStrokeType (2.0f));
                        cg.setColour (ThemePalette::accent);
                        cg.strokePath (trace, juce::PathStrokeType (2.0f));
                    }
                });
            }
        }
    });

    // Every glow leaves light around its shape.
    EXPECT_NE (image.getPixelAt ((int) (60 * pictureScale), (int) (55 * pictureScale)), juce::Colour (ThemePalette::canvasBackground));
}

TEST_P (GlowGalleryTest, MultiColourGlowFollowsTheNearestShape)
{
    const auto mode = GetParam();
    GlowPainter cellsPainter (3), circlePainter (1);

    picture (520, 300, juce::String ("glow-multicolour-") + themeName (mode) + ".png", [&] (juce::Graphics& g)
    {
        caption (g, "strip cells: one glow, coloured per cell (style 3)", { 10, 4, 500, 16 });

        inCell (g, { 10, 24, 500, 110 }, [&] (juce::Graphics& cg, juce::Rectangle<int> area)
        {
            GlowShapeList shapes (14.0f);
            juce::Path lit;

            for (int i = 0; i < 12; ++i)
            {
                // Leaves out cells 1, 4, 7 and 10, so eight are lit and the glow shows both
                // between close neighbours and across a gap.
                if (i % 3 == 1)
                    continue;

                // A step of 37 with a width of 30 leaves 7 between cells; the last one ends at
                // 467, inside the area of 500.
                const juce::Rectangle<float> cell (30.0f + (float) i * 37.0f, 35.0f, 30.0f, 40.0f);
                const auto colour = juce::Colour::fromHSV ((float) i / 12.0f, 0.85f, 1.0f, 1.0f);
                // The same rectangle goes into the shape list, which carries the colour, and into
                // the path, which gives the form of the light. They must match, or the colours
                // would sit beside their cells.
                shapes.add (cell, colour);
                lit.addRoundedRectangle (cell, 4.0f);
            }

            // The painter needs the shapes before glowPath(), which then draws all cells in one
            // call.
            shapes.applyTo (cellsPainter);
            cellsPainter.setArea (area, 10);
            cellsPainter.glowPath (cg, lit, shapes.glowColour(), 14.0f, 1.0f);

            for (const auto& s : shapes.getShapes())
            {
                // Reads colour and rectangle back from the list, so the fills use exactly what the
                // glow was coloured with.
                cg.setColour (juce::Colour (s.fromColour));
                cg.fillRoundedRectangle (s.rect, 4.0f);
            }
        });

        caption (g, "discs and lines blending along their length (style 1)", { 10, 140, 500, 16 });

        inCell (g, { 10, 160, 500, 135 }, [&] (juce::Graphics& cg, juce::Rectangle<int> area)
        {
            GlowShapeList shapes (12.0f);
            juce::Path lit;
            const juce::Point<float> a (80.0f, 70.0f), b (250.0f, 35.0f), c (420.0f, 85.0f);
            const juce::Colour ca (0xFFFFB020u), cb (0xFF20C0FFu), cc (0xFFE040FFu);

            // The last argument is half the line's thickness: 2 here matches the stroke of 4 used
            // below.
            shapes.addLine (a, b, ca, cb, 2.0f);
            shapes.addLine (b, c, cb, cc, 2.0f);

            for (auto [p, col] : { std::pair { a, ca }, std::pair { b, cb }, std::pair { c, cc } })
            {
                // A line whose two ends are the same point acts as a disc; its half thickness of
                // 14 matches the ellipse of 28.
                shapes.addLine (p, p, col, col, 14.0f);
                lit.addEllipse (p.x - 14.0f, p.y - 14.0f, 28.0f, 28.0f);
            }

            juce::Path lines;
            lines.startNewSubPath (a);
            lines.lineTo (b);
            lines.lineTo (c);
            juce::Path stroked;
            // Turns the open line into a filled outline, so that it can join the discs in one path
            // to glow.
            juce::PathStrokeType (4.0f).createStrokedPath (stroked, lines);
            lit.addPath (stroked);

            shapes.applyTo (circlePainter);
            circlePainter.setArea (area, 10);
            circlePainter.glowPath (cg, lit, shapes.glowColour(), 14.0f, 1.0f);

            for (auto [from, to, cFrom, cTo] : { std::tuple { a, b, ca, cb }, std::tuple { b, c, cb, cc } })
            {
                juce::Path segment;
                segment.startNewSubPath (from);
                segment.lineTo (to);
                // Each segment gets a gradient of its own, because one linear gradient could not
                // follow the bend at b.
                cg.setGradientFill (juce::ColourGradient (cFrom, from, cTo, to, false));
                cg.strokePath (segment, juce::PathStrokeType (4.0f));
            }

            // Drawn last, so the discs cover the ends of the segments.
            for (auto [p, col] : { std::pair { a, ca }, std::pair { b, cb }, std::pair { c, cc } })
            {
                cg.setColour (col);
                cg.fillEllipse (p.x - 14.0f, p.y - 14.0f, 28.0f, 28.0f);
            }
        });
    });
}

TEST_P (GlowGalleryTest, HaloStrokes)
{
    const auto mode = GetParam();

    picture (520, 230, juce::String ("glow-halo-") + themeName (mode) + ".png", [&] (juce::Graphics& g)
    {
        juce::Path trace;

        for (int x = 0; x <= 480; x += 2)
        {
            // A sine that fades to the right: it starts at y = 55, and the falling exponent
            // shrinks its swing of 30 to about 13 at x = 480.
            const auto y = 55.0f - 30.0f * std::sin ((float) x / 40.0f) * std::exp (-(float) x / 600.0f);

            if (x == 0)
                trace.startNewSubPath (20.0f, y);
            else
                trace.lineTo (20.0f + (float) x, y);
        }

        caption (g, "halo in one colour, trace brightened", { 10, 4, 500, 16 });
        const auto traceColour = brightenColour (ThemePalette::accent.darker (0.6f), 3.0f, 1.0f);
        {
            // Restoring the state drops this shift, so the one for the second trace does not add
            // to it.
            const juce::Graphics::ScopedSaveState state (g);
            g.addTransform (juce::AffineTransform::translation (0.0f, 15.0f));
            // The halo goes under the trace and takes the same path and line width.
            strokeGlowHalo (g, trace, traceColour, 1.6f, 1.0f);
            g.setColour (traceColour);
            g.strokePath (trace, juce::PathStrokeType (1.6f));
        }

        caption (g, "halo with a gradient", { 10, 114, 500, 16 });
        {
            const juce::Graphics::ScopedSaveState state (g);
            g.addTransform (juce::AffineTransform::translation (0.0f, 125.0f));
            // The ends at x = 20 and 500 are those of the trace, which puts the middle colour at x
            // = 260. Halo and line share the gradient, so their colours agree along the whole
            // length.
            juce::ColourGradient gradient (juce::Colour (0xFF20C0FFu), 20.0f, 0.0f, juce::Colour (0xFFFF40A0u), 500.0f, 0.0f, false);
            gradient.addColour (0.5, juce::Colour (0xFFFFD040u));
            strokeGlowHaloGradient (g, trace, gradient, 1.6f, 1.0f);
            g.setGradientFill (gradient);
            g.strokePath (trace, juce::PathStrokeType (1.6f));
        }
    });
}

TEST_P (GlowGalleryTest, ColourMapsAsRamps)
{
    const auto mode = GetParam();
    const auto names = colourMapNames();

    AccentPaint gradient;
    gradient.colour = 0xFF7C4DFFu;
    gradient.stops = { { 0.0f, 0xFF20C0FFu }, { 0.5f, 0xFF7C4DFFu }, { 1.0f, 0xFFFF40A0u } };

    picture (520, 8 * 34 + 10, juce::String ("colour-maps-") + themeName (mode) + ".png", [&] (juce::Graphics& g)
    {
        auto ramp = [&] (int row, const juce::String& label, const std::function<juce::Colour (float)>& colourAt)
        {
            const auto y = 10 + row * 34;
            caption (g, label, { 10, y, 110, 24 });

            // Dividing by 379, not 380, makes the last column exactly level 1, so both ends of
            // every map are shown.
            for (int x = 0; x < 380; ++x)
            {
                g.setColour (colourAt ((float) x / 379.0f));
                g.fillRect (130 + x, y, 1, 24);
            }
        };

        // The two ramps below use the fixed rows 6 and 7, so at most six maps fit here without
        // being painted over.
        for (int i = 0; i < names.size(); ++i)
            ramp (i, names[i], [i] (float level) { return colourMapColour (i, level); });

        ramp (6, "Accent, gradient", [&] (float level)
        {
            // accentRamp() takes only the level, so the gradient has to reach it through this
            // scope, which must still be alive during the call.
            const WidgetPaintStyle::Scope published (true, 1.0f, gradient);
            return accentRamp (level);
        });

        // Stretches the level to -0.3 up to 1.3. It crosses 0 at 0.1875 and 1 at 0.8125, so the
        // outer parts of the row show how values out of range are drawn.
        ramp (7, "Beyond 0..1", [] (float level) { return colourMapColour (2, level * 1.6f - 0.3f); });
    });
}

// The theme name replaces the numeric suffix of each test, so it may hold only letters, digits and
// underscores and must differ between modes.
INSTANTIATE_TEST_SUITE_P (Themes, GlowGalleryTest, ::testing::Values (0, 1),
                          [] (const auto& param) { return std::string (themeName (param.param)); });
