#include "ui/glow/GlowPainter.h"
#include "ui/glow/GlowShapeList.h"
#include "ui/WidgetPaintStyle.h"

#include "BenchDisplay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

namespace
{
// A widget of 600 x 200 logical pixels at an odd position of a display of the row's scale, with
// 16 lit cells in as many colours: the case of a chromatic strip or pad grid glowing per cell.
constexpr int widgetWidth = 600, widgetHeight = 200;
constexpr int litCells = 16;

juce::Rectangle<float> cellBounds (int i)
{
    return { 10.0f + (float) (i % 8) * 73.0f, 30.0f + (float) (i / 8) * 75.0f, 60.0f, 60.0f };
}

/** The lit shapes of one paint pass; hueShift moves every colour, which changes the shapes' hash. */
GlowShapeList litShapes (float hueShift)
{
    GlowShapeList shapes (14.0f);

    for (int i = 0; i < litCells; ++i)
        shapes.add (cellBounds (i), juce::Colour::fromHSV (std::fmod ((float) i / (float) litCells + hueShift, 1.0f), 0.85f, 1.0f, 1.0f));

    return shapes;
}

juce::Path litPath()
{
    juce::Path path;

    for (int i = 0; i < litCells; ++i)
        path.addRoundedRectangle (cellBounds (i), 4.0f);

    return path;
}

struct Scene
{
    explicit Scene (float scale)
        : target (juce::Image::ARGB, juce::roundToInt ((float) (widgetWidth + 2 * benchsupport::ScaledWindow::left) * scale),
                  juce::roundToInt ((float) (widgetHeight + 2 * benchsupport::ScaledWindow::top) * scale), true, juce::SoftwareImageType()),
          g (target)
    {
        g.addTransform (juce::AffineTransform::translation ((float) benchsupport::ScaledWindow::left, (float) benchsupport::ScaledWindow::top)
                            .scaled (scale));
    }

    juce::Image target;
    juce::Graphics g;
    GlowPainter painter { 3 };
    juce::Path path = litPath();

    /** One paint of the owner: a fresh shape list, the area, the glow. */
    void paint (float hueShift)
    {
        const auto shapes = litShapes (hueShift);
        shapes.applyTo (painter);
        painter.setArea ({ 0, 0, widgetWidth, widgetHeight }, 12);
        painter.glowPath (g, path, shapes.glowColour(), 14.0f, 1.0f);
    }
};

void glowUnchangedKey (benchmark::State& state)
{
    appGlowEnabled = true;
    appGlowAmount = 1.0f;
    Scene scene (benchsupport::displayScaleOf (state));
    scene.paint (0.0f);

    for (auto _ : state)
        scene.paint (0.0f);
}

// The painter's own work for an unchanged key (shape list, key, the decision to reuse the
// image) without compositing the 1200 x 400 image into the target, which the clip prevents.
void glowUnchangedKeyWithoutComposite (benchmark::State& state)
{
    appGlowEnabled = true;
    appGlowAmount = 1.0f;
    Scene scene (benchsupport::displayScaleOf (state));
    scene.paint (0.0f);
    scene.g.reduceClipRegion (juce::Rectangle<int>());

    for (auto _ : state)
        scene.paint (0.0f);
}

void glowFullRender (benchmark::State& state)
{
    appGlowEnabled = true;
    appGlowAmount = 1.0f;
    Scene scene (benchsupport::displayScaleOf (state));
    scene.paint (0.0f);

    // New colours every time: a new key, so the image is rendered, faded and recoloured again
    // (the blur of the unchanged path stays cached, as it does while a chord changes colour).
    int frame = 0;

    for (auto _ : state)
        scene.paint ((float) (++frame % 64) / 64.0f);
}

/** Paints with a new path and new colours every time, so that the glow is composited anew. */
void paintChangingPaths (benchmark::State& state, const std::function<juce::Path (int frame)>& pathAt)
{
    appGlowEnabled = true;
    appGlowAmount = 1.0f;
    Scene scene (benchsupport::displayScaleOf (state));
    int frame = 0;

    for (auto _ : state)
    {
        scene.path = pathAt (++frame);
        scene.paint ((float) (frame % 64) / 64.0f);
    }
}

// The cells moved by whole pixels every time: the layers are made again from the cells' blurs.
void glowFullRenderWithBlur (benchmark::State& state)
{
    paintChangingPaths (state, [] (int frame)
    {
        auto path = litPath();
        path.applyTransform (juce::AffineTransform::translation ((float) (frame % 2), 0.0f));
        return path;
    });
}

// Every lit cell in a size never seen before, every time: no blur of an earlier paint can be
// reused, each layer is blurred anew.
void glowFullRenderNewShapes (benchmark::State& state)
{
    paintChangingPaths (state, [] (int frame)
    {
        juce::Path path;

        for (int i = 0; i < litCells; ++i)
            path.addRoundedRectangle (cellBounds (i).withWidth (50.0f + (float) ((frame * litCells + i) % 4096) / 409.6f), 4.0f);

        return path;
    });
}
} // namespace

BENCHMARK (glowUnchangedKey)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond);
BENCHMARK (glowUnchangedKeyWithoutComposite)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond);
BENCHMARK (glowFullRender)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond);
BENCHMARK (glowFullRenderWithBlur)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond);
BENCHMARK (glowFullRenderNewShapes)->Apply (benchsupport::atDisplayScales)->Unit (benchmark::kMillisecond);

namespace
{
// What compositing a 1200 x 400 premultiplied image costs the framework's software renderer on
// its own: the floor under any glow that covers the whole widget.
void compositeFullImageReference (benchmark::State& state)
{
    juce::Image target (juce::Image::ARGB, 1200, 400, true, juce::SoftwareImageType());
    juce::Image glow (juce::Image::ARGB, 1200, 400, true, juce::SoftwareImageType());
    glow.clear (glow.getBounds(), juce::Colour (0x40FF8020u));
    juce::Graphics g (target);

    for (auto _ : state)
        g.drawImageAt (glow, 0, 0);
}
} // namespace

BENCHMARK (compositeFullImageReference)->Unit (benchmark::kMillisecond);
