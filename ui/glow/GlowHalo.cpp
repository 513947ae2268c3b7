#include "ui/glow/GlowHalo.h"

#include "ui/render/PixelAnchor.h"
#include "ui/render/PixelKernels.h"
#include "ui/WidgetPaintStyle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
    struct HaloPass
    {
        float widthFactor;
        float alphaFactor;
    };

    // Widest and faintest first, so the tighter passes build up towards the line.
    constexpr std::array<HaloPass, 5> haloPasses { { { 6.0f, 0.04f }, { 4.6f, 0.06f }, { 3.4f, 0.085f },
                                                     { 2.4f, 0.115f }, { 1.7f, 0.15f } } };

    // Opacity is looked up by squared distance in steps of a sixteenth of a square pixel: from
    // the narrowest stroke's edge outwards that is under 0.03 pixel of distance a step, well
    // below what 8-bit opacity shows, and no square root is taken per pixel.
    constexpr float stepsPerSquarePixel = 16.0f;

    // Columns of the image composited together: narrow enough that a strip's rows hug the curve,
    // wide enough that each strip's own cost stays small.
    constexpr int stripWidth = 24;

    constexpr float farAway = PixelKernels::farAway;

    bool haloWanted (const juce::Path& path, float alpha)
    {
        return WidgetPaintStyle::glowEnabled() && ! path.isEmpty() && alpha > 0.0f;
    }

    float passAlpha (float alpha, const HaloPass& pass)
    {
        return juce::jlimit (0.0f, 1.0f, WidgetPaintStyle::glowAmount() * alpha * pass.alphaFactor);
    }
}

GlowHalo::GlowHalo() = default;
GlowHalo::~GlowHalo() = default;

void GlowHalo::draw (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float strokeWidth, float alpha)
{
    render (g, path, colour, nullptr, strokeWidth, alpha);
}

void GlowHalo::drawGradient (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient,
                             float strokeWidth, float alpha)
{
    render (g, path, {}, &gradient, strokeWidth, alpha);
}

void GlowHalo::render (juce::Graphics& g, const juce::Path& path, juce::Colour colour, const juce::ColourGradient* gradient,
                       float strokeWidth, float alpha)
{
    if (! haloWanted (path, alpha) || ! (strokeWidth > 0.0f) || g.isClipEmpty())
        return;

    const auto scale = PixelAnchor (g, {}).getScale();
    makeOpacityTable (strokeWidth, alpha, scale);

    // Everything the widest stroke can reach, within what the clip lets through.
    const auto logicalReach = reach / scale + 1.0f;
    const auto area = path.getBounds().expanded (logicalReach).getSmallestIntegerContainer()
                          .getIntersection (g.getClipBounds().expanded (1));

    if (area.isEmpty())
        return;

    // The image's pixels are the target's physical ones from where the area's corner falls.
    const PixelAnchor anchor (g, area.getPosition().toFloat());
    const auto size = anchor.pictureBoundsFor ({ (float) area.getWidth(), (float) area.getHeight() });
    width = juce::jmax (1, size.getWidth());
    height = juce::jmax (1, size.getHeight());

    if (! image.isValid() || image.getWidth() < width || image.getHeight() < height)
        image = juce::Image (juce::Image::ARGB, juce::jmax (width, image.isValid() ? image.getWidth() : 0),
                             juce::jmax (height, image.isValid() ? image.getHeight() : 0), true, juce::SoftwareImageType());

    // The buffers hold "far" and "no rows" between draws, so only what a draw touches is reset.
    const auto cells = (size_t) width * (size_t) height;

    if (squaredDistances.size() < cells)
        squaredDistances.resize (cells, farAway);

    if ((int) columnTop.size() < width)
    {
        columnTop.resize ((size_t) width, std::numeric_limits<int>::max());
        columnBottom.resize ((size_t) width, -1);
    }

    measure (path, anchor);
    composite (g, colour, gradient, anchor);
}

void GlowHalo::makeOpacityTable (float strokeWidth, float alpha, float scale)
{
    std::array<float, haloPasses.size()> halfWidths {}, opacities {};
    auto widest = 0.0f;

    for (size_t i = 0; i < haloPasses.size(); ++i)
    {
        halfWidths[i] = 0.5f * strokeWidth * haloPasses[i].widthFactor * scale;
        // Each stroke's colour carries its opacity as a byte.
        opacities[i] = (float) juce::Colours::white.withAlpha (passAlpha (alpha, haloPasses[i])).getAlpha() / 255.0f;
        widest = juce::jmax (widest, halfWidths[i]);
    }

    // A stroke's edge covers a pixel by how far the pixel's centre lies inside it, give or take
    // half a pixel; the strokes stack as layers of one colour do.
    reach = widest + 0.5f;
    const auto steps = (size_t) std::ceil (reach * reach * stepsPerSquarePixel) + 1;
    opacityByDistance.resize (steps);

    for (size_t k = 0; k < steps; ++k)
    {
        const auto distance = std::sqrt ((float) k / stepsPerSquarePixel);
        auto clear = 1.0f;

        for (size_t i = 0; i < haloPasses.size(); ++i)
            clear *= 1.0f - opacities[i] * juce::jlimit (0.0f, 1.0f, halfWidths[i] + 0.5f - distance);

        opacityByDistance[k] = (juce::uint32) juce::jlimit (0, 255, juce::roundToInt (255.0f * (1.0f - clear)));
    }
}

void GlowHalo::measure (const juce::Path& path, const PixelAnchor& anchor)
{
    // The strokes flatten their path at this tolerance in device pixels too.
    juce::PathFlatteningIterator it (path, anchor.logicalToPicture(), juce::Path::defaultToleranceForMeasurement);
    polyline.clear();

    while (it.next())
    {
        const juce::Point<float> start (it.x1, it.y1), end (it.x2, it.y2);

        if (polyline.empty())
            polyline.push_back (start);

        if (end != polyline.back())
            polyline.push_back (end);

        if (it.isLastInSubpath())
        {
            addPolyline (it.closesSubPath);
            polyline.clear();
        }
    }

    addPolyline (false);
}

PixelKernels::HaloColumn GlowHalo::segmentAt (size_t k, bool closed) const
{
    // Beyond its own ends a segment reaches only into the outer wedge of the joint with its
    // neighbour, where the strokes' mitred joint lies within both lines' widths; an open path's
    // two ends are cut square: with no neighbour there, the wedge is empty.
    const auto n = polyline.size();
    const auto a = polyline[k];
    const auto wraps = closed && n > 2;
    const auto previous = k > 0 ? a - polyline[k - 1] : (wraps ? polyline[n - 1] - polyline[n - 2] : juce::Point<float>());
    const auto next = k + 2 < n ? polyline[k + 2] - polyline[k + 1] : (wraps ? polyline[1] - polyline[0] : juce::Point<float>());
    return PixelKernels::HaloColumn::between (a, polyline[k + 1], previous, next);
}

juce::Rectangle<int> GlowHalo::pixelsNear (juce::Point<float> a, juce::Point<float> b) const
{
    // The pixel centres within the reach of the segment's bounding box, inside the image.
    const auto left = juce::jmax (0, (int) std::ceil (juce::jmin (a.x, b.x) - reach - 0.5f));
    const auto right = juce::jmin (width - 1, (int) std::floor (juce::jmax (a.x, b.x) + reach - 0.5f));
    const auto top = juce::jmax (0, (int) std::ceil (juce::jmin (a.y, b.y) - reach - 0.5f));
    const auto bottom = juce::jmin (height - 1, (int) std::floor (juce::jmax (a.y, b.y) + reach - 0.5f));

    if (left > right || top > bottom)
        return {};

    return { left, top, right - left + 1, bottom - top + 1 };
}

void GlowHalo::addPolyline (bool closed)
{
    const auto n = polyline.size();

    if (n < 2)
        return;

    const auto& kernels = PixelKernels::best();

    for (size_t k = 0; k + 1 < n; ++k)
    {
        const auto a = polyline[k];
        const auto v = polyline[k + 1] - a;

        if (! ((v.x * v.x + v.y * v.y) > 1.0e-12f))
            continue;

        const auto pixels = pixelsNear (a, polyline[k + 1]);

        if (pixels.isEmpty())
            continue;

        for (int c = pixels.getX(); c < pixels.getRight(); ++c)
        {
            columnTop[(size_t) c] = juce::jmin (columnTop[(size_t) c], pixels.getY());
            columnBottom[(size_t) c] = juce::jmax (columnBottom[(size_t) c], pixels.getBottom() - 1);
        }

        kernels.haloColumns (squaredDistances.data() + (size_t) pixels.getX() * (size_t) height, (size_t) height, pixels.getX(),
                             pixels.getWidth(), a.x, pixels.getY(), pixels.getBottom() - 1, segmentAt (k, closed));
    }
}

void GlowHalo::composite (juce::Graphics& g, juce::Colour colour, const juce::ColourGradient* gradient, const PixelAnchor& anchor)
{
    paintImage (colour, gradient, anchor);
    drawStrips (g, anchor);
    clearImage();
}

void GlowHalo::prepareRamp (const juce::ColourGradient& gradient, float length, float scale)
{
    // About one entry per pixel of the gradient's length.
    const auto entries = juce::jlimit (2, 4096, juce::roundToInt (length * scale) + 1);

    if (rampGradient == gradient && (int) rampColours.size() == entries)
        return;

    rampGradient = gradient;
    rampColours.resize ((size_t) entries);

    for (int i = 0; i < entries; ++i)
        rampColours[(size_t) i] = gradient.getColourAtPosition ((double) i / (double) (entries - 1))
                                      .withAlpha ((juce::uint8) 255).getPixelARGB();
}

juce::PixelARGB GlowHalo::rampColourAt (float position) const
{
    const auto lastEntry = (float) rampColours.size() - 1.0f;
    return rampColours[(size_t) juce::roundToInt (juce::jlimit (0.0f, 1.0f, position) * lastEntry)];
}

void GlowHalo::paintImage (juce::Colour colour, const juce::ColourGradient* gradient, const PixelAnchor& anchor)
{
    const auto scale = anchor.getScale();

    // A gradient's colour at an image pixel: its position along the gradient, looked up in a ramp.
    juce::Point<float> gradientStart, gradientAxis;
    auto axisScale = 0.0f;

    if (gradient != nullptr)
    {
        gradientStart = gradient->point1;
        gradientAxis = gradient->point2 - gradient->point1;
        const auto length = gradientAxis.getDistanceFromOrigin();
        prepareRamp (*gradient, length, scale);
        axisScale = length > 0.0f ? 1.0f / (length * length) : 0.0f;
    }

    const auto solid = colour.withAlpha ((juce::uint8) 255).getPixelARGB();
    const auto lastStep = (int) opacityByDistance.size() - 1;

    // Along a linear gradient, the position moves by a fixed amount per image pixel down; for
    // one running straight across (and for a single colour) every column has one colour, which
    // is looked up once for the column rather than for each of its pixels.
    const auto positionPerRow = gradientAxis.y * axisScale / scale;
    const auto linearRamp = gradient != nullptr && ! gradient->isRadial;
    const auto colourPerColumn = gradient == nullptr || (linearRamp && positionPerRow == 0.0f);

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int c = 0; c < width; ++c)
    {
        const auto top = columnTop[(size_t) c];
        const auto bottom = columnBottom[(size_t) c];

        if (top > bottom)
            continue;

        auto* column = squaredDistances.data() + (size_t) c * (size_t) height;
        const auto centre = anchor.toLogical ({ (float) c + 0.5f, (float) top + 0.5f });
        const auto x = centre.x, y = centre.y;
        auto position = (x - gradientStart.x) * gradientAxis.x * axisScale + (y - gradientStart.y) * gradientAxis.y * axisScale;
        auto pixel = colourPerColumn && linearRamp ? rampColourAt (position) : solid;
        auto* out = pixels.getPixelPointer (c, top);

        if (colourPerColumn)
        {
            PixelKernels::best().haloPixelsColumn (column, top, bottom, opacityByDistance.data(), lastStep, stepsPerSquarePixel,
                                                   pixel.getNativeARGB(), out, pixels.lineStride);
            continue;
        }

        // Otherwise each measured pixel takes its own colour, as the column's kernel would.
        const auto& onePixel = PixelKernels::plain();

        for (int r = top; r <= bottom; ++r, position += positionPerRow, out += pixels.lineStride)
        {
            if (column[r] >= farAway)
                continue;

            if (linearRamp)
            {
                pixel = rampColourAt (position);
            }
            else
            {
                const auto dx = x - gradientStart.x;
                const auto dy = anchor.toLogical ({ 0.0f, (float) r + 0.5f }).y - gradientStart.y;
                pixel = rampColourAt (std::sqrt ((dx * dx + dy * dy) * axisScale));
            }

            onePixel.haloPixelsColumn (column, r, r, opacityByDistance.data(), lastStep, stepsPerSquarePixel, pixel.getNativeARGB(),
                                       out, pixels.lineStride);
        }
    }
}

juce::Range<int> GlowHalo::stripRows (int x, int end) const
{
    auto top = std::numeric_limits<int>::max(), bottom = -1;

    for (int c = x; c < end; ++c)
    {
        top = juce::jmin (top, columnTop[(size_t) c]);
        bottom = juce::jmax (bottom, columnBottom[(size_t) c]);
    }

    return top > bottom ? juce::Range<int>() : juce::Range<int> (top, bottom + 1);
}

void GlowHalo::drawStrips (juce::Graphics& g, const PixelAnchor& anchor) const
{
    for (int x = 0; x < width; x += stripWidth)
    {
        const auto end = juce::jmin (width, x + stripWidth);
        const auto rows = stripRows (x, end);

        if (! rows.isEmpty())
            anchor.draw (g, image, { x, rows.getStart(), end - x, rows.getLength() });
    }
}

void GlowHalo::clearImage()
{
    // Leaves the image transparent and the rows unmeasured for the next draw. Each strip's rows
    // are cleared whole, a run of memory per row: a little more than was painted, but the rest
    // is transparent already.
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int x = 0; x < width; x += stripWidth)
    {
        const auto end = juce::jmin (width, x + stripWidth);
        const auto rows = stripRows (x, end);

        for (int r = rows.getStart(); r < rows.getEnd(); ++r)
            std::memset (pixels.getPixelPointer (x, r), 0, (size_t) (end - x) * (size_t) pixels.pixelStride);
    }

    std::fill (columnTop.begin(), columnTop.begin() + width, std::numeric_limits<int>::max());
    std::fill (columnBottom.begin(), columnBottom.begin() + width, -1);
}

void strokeGlowHalo (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float strokeWidth, float alpha)
{
    GlowHalo().draw (g, path, colour, strokeWidth, alpha);
}

void strokeGlowHaloGradient (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient,
                             float strokeWidth, float alpha)
{
    GlowHalo().drawGradient (g, path, gradient, strokeWidth, alpha);
}

juce::Colour brightenColour (juce::Colour colour, float gain, float alpha)
{
    const auto r = colour.getFloatRed();
    const auto g = colour.getFloatGreen();
    const auto b = colour.getFloatBlue();
    const auto brightest = juce::jmax (r, g, b);

    auto k = gain;

    if (brightest > 0.000001f && 1.0f / brightest < gain)
        k = 1.0f / brightest;

    return juce::Colour::fromFloatRGBA (k * r, k * g, k * b, juce::jlimit (0.0f, 1.0f, alpha));
}
