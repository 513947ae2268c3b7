#include "widgets/analysis/OscilloscopeGlow.h"

#include "ui/AlphaByte.h"
#include "ui/render/BoxBlur.h"
#include "ui/render/MaskLayer.h"
#include "ui/glow/SourceColouredGlow.h"
#include "ui/WidgetPaintStyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // The audio meters' glow style, whose layers the oscilloscope shares.
    constexpr int glowStyle = 5;

    /** A copy of a part of the image into target, which is made only when its size changes. */
    void copyInto (juce::Image& target, const juce::Image& source, juce::Rectangle<int> part)
    {
        if (! (target.isValid() && target.getWidth() == part.getWidth() && target.getHeight() == part.getHeight()))
            target = juce::Image (juce::Image::SingleChannel, part.getWidth(), part.getHeight(), false, juce::SoftwareImageType());

        const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (target, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < part.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getPixelPointer (part.getX(), part.getY() + y), (size_t) part.getWidth());
    }

    /** Composites one layer's blurred mask, at the layer's alpha, over the single-channel
        target: each pixel a + d x (255 - a) / 255, rounded, a being the alpha times the level. */
    void compositeLayer (const juce::Image::BitmapData& mask, juce::Point<int> maskOrigin, juce::Image::BitmapData& out,
                         juce::uint32 layerAlpha)
    {
        const auto area = juce::Rectangle<int> (maskOrigin.x, maskOrigin.y, mask.width, mask.height).getIntersection ({ out.width, out.height });
        MaskLayer::composite (mask, maskOrigin, out, area, layerAlpha);
    }
}

OscilloscopeGlow::OscilloscopeGlow() = default;
OscilloscopeGlow::~OscilloscopeGlow() = default;

void OscilloscopeGlow::paint (juce::Graphics& g, juce::Rectangle<int> area, const juce::Path& trace, const juce::PathStrokeType& stroke,
                              float radius, const GlowPainter::ShapeSource& colours, juce::uint64 coloursHash,
                              RasterisedStroke* rasterised)
{
    if (trace.isEmpty() || ! (radius > 0.0f) || colours == nullptr)
        return;

    const PixelAnchor anchor (g, area.getPosition().toFloat());
    const auto size = SourceColouredGlow::imageBounds (anchor, area);

    if (size.isEmpty())
        return;

    auto geometry = SourceColouredGlow::fold (0x2545F4914F6CDD1Dull, (juce::uint64) (juce::uint32) area.getX() << 32 | (juce::uint32) area.getY());
    geometry = SourceColouredGlow::fold (geometry, (juce::uint64) (juce::uint32) size.getWidth() << 32 | (juce::uint32) size.getHeight());
    geometry = SourceColouredGlow::fold (geometry, anchor.keyBits());
    geometry = SourceColouredGlow::fold (geometry, (juce::uint64) GlowPainter::hashRound ((double) WidgetPaintStyle::glowAmount() * 1000.0));
    geometry = SourceColouredGlow::fold (geometry, (juce::uint64) GlowPainter::hashRound ((double) radius * 1000.0));
    geometry = SourceColouredGlow::fold (geometry, (juce::uint64) GlowPainter::hashRound ((double) stroke.getStrokeThickness() * 1000.0));

    for (juce::Path::Iterator it (trace); it.next();)
        geometry = SourceColouredGlow::fold (geometry, (juce::uint64) GlowPainter::hashPoint (it.x1, it.y1) ^ (juce::uint64) it.elementType);

    geometry = geometry == 0 ? 1 : geometry;

    const auto& shown = findOrBlur (geometry, trace, stroke, radius, anchor, size, rasterised);

    if (shown.serial != lastSerial)
    {
        coverage = shown.coverage;
        lastSerial = shown.serial;
        colouring.coverageChanged();
    }

    colouring.draw (g, coverage, anchor, colours, coloursHash);
}

OscilloscopeGlow::Kept& OscilloscopeGlow::findOrBlur (juce::uint64 key, const juce::Path& trace, const juce::PathStrokeType& stroke,
                                                      float radius, const PixelAnchor& anchor, juce::Rectangle<int> size,
                                                      RasterisedStroke* rasterised)
{
    ++uses;

    for (auto& entry : kept)
    {
        if (entry.key == key && entry.trace == trace && entry.coverage.getBounds() == size)
        {
            entry.lastUse = uses;
            return entry;
        }
    }

    // A few traces' worth, within a memory budget; the least recently shown makes room, and its
    // picture is drawn over for the new trace instead of a new one being made.
    constexpr size_t budgetBytes = (size_t) 4 << 20;
    const auto most = juce::jmax ((size_t) 2, budgetBytes / ((size_t) size.getWidth() * (size_t) size.getHeight()));
    juce::Image reused;

    while (kept.size() >= most)
    {
        auto oldest = std::min_element (kept.begin(), kept.end(), [] (const Kept& a, const Kept& b) { return a.lastUse < b.lastUse; });
        reused = oldest->coverage;
        kept.erase (oldest);
    }

    Kept entry;
    entry.serial = ++serials;
    entry.key = key;
    entry.trace = trace;
    entry.lastUse = uses;

    // Drawn over only while no one else holds it (the least recently shown is never the one on
    // show, which the member coverage holds).
    if (reused.isValid() && reused.getBounds() == size && reused.getReferenceCount() == 1)
    {
        reused.clear (reused.getBounds());
        entry.coverage = reused;
    }
    else
    {
        entry.coverage = juce::Image (juce::Image::SingleChannel, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());
    }

    coverage = entry.coverage;
    blurTrace (trace, stroke, radius, anchor, rasterised);
    GlowPainter::fadeEdges (entry.coverage, juce::roundToInt (12.0f * anchor.getScale()));
    kept.push_back (std::move (entry));
    return kept.back();
}

void OscilloscopeGlow::blurTrace (const juce::Path& trace, const juce::PathStrokeType& stroke, float radius, const PixelAnchor& anchor,
                                  RasterisedStroke* rasterised)
{
    ++blurs;
    const auto scale = anchor.getScale();
    const auto amount = (double) WidgetPaintStyle::glowAmount();
    const auto factors = glowFactors (glowStyle);
    std::array<float, 3> radii {};
    std::array<juce::uint32, 3> alphas {};
    auto widest = 0.0f;

    for (size_t k = 0; k < 3; ++k)
    {
        alphas[k] = alphaByte ((double) factors[k].alpha * amount);
        radii[k] = (float) juce::jmax (0, glowLayerRadius (factors[k].radius, radius)) * scale;
        widest = juce::jmax (widest, radii[k]);
    }

    // Room on every side for the widest layer's blur to fade out; the others take a part of it.
    const auto marginOf = [] (float r) { return (int) std::ceil (r * 1.5f) + 2; };
    const auto shape = fillTrace (trace, stroke, anchor, rasterised, marginOf (widest));

    if (shape.isEmpty())
        return;

    juce::Image::BitmapData out (coverage, juce::Image::BitmapData::readWrite);

    for (size_t k = 0; k < 3; ++k)
    {
        if (alphas[k] == 0)
            continue;

        const auto part = shape.expanded (marginOf (radii[k]));
        copyInto (layerMask, fill, part - fillOrigin);
        BoxBlur::gaussian (layerMask, radii[k]);
        const juce::Image::BitmapData mask (layerMask, juce::Image::BitmapData::readOnly);
        compositeLayer (mask, part.getPosition(), out, alphas[k]);
    }
}

juce::Rectangle<int> OscilloscopeGlow::fillTrace (const juce::Path& trace, const juce::PathStrokeType& stroke, const PixelAnchor& anchor,
                                                  RasterisedStroke* rasterised, int margin)
{
    // Where the owner rasterises the stroke in the display's physical pixels anyway, the filled
    // trace is that raster, whole pixels away: the coverage's pixel (0, 0) lies on the anchor's.
    const auto fromRaster = rasterised != nullptr && rasterised->rasterise();
    juce::Rectangle<int> shape;

    if (fromRaster)
    {
        shape = rasterised->getPhysicalBounds() - anchor.getPixel();
    }
    else
    {
        // The trace in the coverage's pixels: where it falls among the physical pixels.
        scaled = trace;
        scaled.applyTransform (anchor.logicalToPicture());
        juce::PathStrokeType scaledStroke (stroke);
        scaledStroke.setStrokeThickness (stroke.getStrokeThickness() * anchor.getScale());
        stroked.clear();
        scaledStroke.createStrokedPath (stroked, scaled);
        shape = stroked.getBounds().getSmallestIntegerContainer();
    }

    const auto bounds = shape.expanded (margin);

    if (shape.isEmpty() || bounds.getWidth() > 16384 || bounds.getHeight() > 16384)
        return {};

    if (fill.isValid() && fill.getBounds() == bounds.withZeroOrigin())
        fill.clear (fill.getBounds());
    else
        fill = juce::Image (juce::Image::SingleChannel, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());

    fillOrigin = bounds.getPosition();

    if (fromRaster)
    {
        juce::Image::BitmapData pixels (fill, juce::Image::BitmapData::readWrite);
        rasterised->addCoverageTo (pixels, anchor.getPixel() + fillOrigin);
        return shape;
    }

    juce::Graphics mg (fill);
    mg.setOrigin (-fillOrigin);
    mg.setColour (juce::Colours::white);
    mg.fillPath (stroked);
    return shape;
}
