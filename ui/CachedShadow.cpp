/*
 * Draws layered soft shadows of a path, filled or stroked, and keeps the costly blurred masks
 * between draws. Each way of drawing (onto a Graphics, into an ARGB image, into a single-channel
 * image) first calls updateMasks, which stores the path, stroke and scale and has blurLayer
 * rebuild the layers that are no longer valid. The placing code reads that stored scale, so the
 * order matters. Colour and offset are applied while drawing and need no new blur, whereas radius
 * and spread do. One shape is remembered at a time, so alternating between two paths blurs on
 * every draw.
 */
#include "ui/CachedShadow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
    /** Divides a window's sum by the window size in 16-bit fixed point, rounding to nearest. The
        reciprocal is rounded down, so a full window of 255 stays 255 and never wraps. */
    struct WindowAverage
    {
        // For a window of 3 the reciprocal is 21845; a full sum of 765 gives 765 * 21845 + 32768,
        // which shifts down to 255. A sum is at most 255 times the window, so the product stays
        // within 255 * 65536 and fits 32 bits.
        explicit WindowAverage (int window) : inverse ((juce::uint32) (65536 / window)) {}

        juce::uint8 operator() (juce::uint32 sum) const noexcept
        {
            return (juce::uint8) ((sum * inverse + 32768) >> 16);
        }

        juce::uint32 inverse;
    };

    /** One box-blur pass along the rows of a single-channel image; pixels beyond the edges count
        as empty. The row is copied between zero margins so the running sum needs no edge tests. */
    void boxBlurRows (juce::Image::BitmapData& data, int boxRadius, std::vector<juce::uint8>& padded)
    {
        const auto width = data.width;
        const WindowAverage average (2 * boxRadius + 1);
        // Zeroes the whole buffer once; each row then overwrites only the middle, so the margins
        // stay zero for all rows.
        padded.assign ((size_t) (width + 2 * boxRadius + 1), 0);

        for (int y = 0; y < data.height; ++y)
        {
            auto* row = data.getLinePointer (y);
            std::copy (row, row + width, padded.begin() + boxRadius);

            // padded[x + boxRadius] is pixel x: the window of x spans padded[x .. x + 2r].
            juce::uint32 sum = 0;

            // Loads all but the last cell of the first window, which the loop below adds. With
            // radius 1 the row 0, 255, 0 becomes 85, 85, 85, as each window holds the 255 once.
            for (int i = 0; i < 2 * boxRadius; ++i)
                sum += padded[(size_t) i];

            for (int x = 0; x < width; ++x)
            {
                sum += padded[(size_t) (x + 2 * boxRadius)];
                // Writing in place is fine because the sums are read from the padded copy.
                row[x] = average (sum);
                sum -= padded[(size_t) x];
            }
        }
    }

    /** One box-blur pass down the columns, row by row with a running sum per column, so memory
        is read in order instead of a column at a time. */
    void boxBlurColumns (juce::Image::BitmapData& data, int boxRadius, std::vector<juce::uint8>& source,
                         std::vector<juce::uint32>& sums)
    {
        const auto width = data.width;
        const auto height = data.height;
        const WindowAverage average (2 * boxRadius + 1);

        // The whole image is copied because a row leaving the window has already been overwritten
        // with its blurred version. Nothing needs clearing, as the copy fills every byte.
        source.resize ((size_t) (width * height));

        for (int y = 0; y < height; ++y)
            std::copy (data.getLinePointer (y), data.getLinePointer (y) + width, source.begin() + (ptrdiff_t) y * width);

        auto sourceRow = [&] (int y) { return source.data() + (ptrdiff_t) y * width; };

        sums.assign ((size_t) width, 0);

        // Starts with the window of row 0, which is rows 0 to boxRadius; the limit covers images
        // shorter than that.
        for (int y = 0; y <= juce::jmin (boxRadius, height - 1); ++y)
        {
            const auto* in = sourceRow (y);

            for (int x = 0; x < width; ++x)
                sums[(size_t) x] += in[x];
        }

        for (int y = 0; y < height; ++y)
        {
            auto* out = data.getLinePointer (y);

            for (int x = 0; x < width; ++x)
                out[x] = average (sums[(size_t) x]);

            // Once row y is written, the sums move on to the window of row y + 1. With radius 1,
            // going from row 1 to row 2 adds row 3 and takes off row 0. Rows outside the image are
            // skipped, which counts them as empty.
            if (y + boxRadius + 1 < height)
            {
                const auto* entering = sourceRow (y + boxRadius + 1);

                for (int x = 0; x < width; ++x)
                    sums[(size_t) x] += entering[x];
            }

            // A row is subtracted only after it was added, so the unsigned sums cannot drop below
            // zero.
            if (y - boxRadius >= 0)
            {
                const auto* leaving = sourceRow (y - boxRadius);

                for (int x = 0; x < width; ++x)
                    sums[(size_t) x] -= leaving[x];
            }
        }
    }

    /** Three box passes per direction approximate a Gaussian whose sigma is half the radius. */
    void gaussianBlur (juce::Image& image, float radius)
    {
        if (radius < 0.5f)
            return;

        const auto sigma = radius / 2.0;
        constexpr int passes = 3;
        // Solves for the box width whose variance, taken three times, equals sigma squared. Radius
        // 8 gives sigma 4 and a width of sqrt (65), about 8.06, hence a box radius of 4 and a
        // window of 9. The minimum of 1 keeps small radii from blurring nothing.
        const auto ideal = std::sqrt (12.0 * sigma * sigma / passes + 1.0);
        const auto boxRadius = juce::jmax (1, (int) std::lround ((ideal - 1.0) / 2.0));

        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        jassert (data.pixelStride == 1);

        // Shared by the three passes, so the buffers are allocated once per blur.
        std::vector<juce::uint8> line, copy;
        std::vector<juce::uint32> sums;

        for (int pass = 0; pass < passes; ++pass)
        {
            boxBlurRows (data, boxRadius, line);
            boxBlurColumns (data, boxRadius, copy, sums);
        }
    }
}

CachedShadow::CachedShadow (std::initializer_list<Layer> newLayers)
{
    // Layers beyond maxLayers are dropped. Both flags start false, so the first draw makes the
    // mask and its tint.
    for (const auto& layer : newLayers)
        if ((int) layers.size() < maxLayers)
            layers.push_back ({ layer, {}, {}, false, {}, {}, false });
}

const CachedShadow::Layer& CachedShadow::getLayer (int index) const
{
    // The index is not checked here, unlike in the setters, so the caller must keep it within the
    // layer count.
    return layers[(size_t) index].layer;
}

// The mask stays valid, since it holds coverage without colour; tintedMask notices the change by
// comparing colours. An index out of range is ignored.
void CachedShadow::setColour (int index, juce::Colour colour)
{
    if (juce::isPositiveAndBelow (index, getNumLayers()))
        layers[(size_t) index].layer.colour = colour;
}

void CachedShadow::setOffset (int index, juce::Point<int> offset)
{
    if (juce::isPositiveAndBelow (index, getNumLayers()))
        layers[(size_t) index].layer.offset = offset;
}

void CachedShadow::setRadius (int index, int radius)
{
    if (! juce::isPositiveAndBelow (index, getNumLayers()))
        return;

    auto& cached = layers[(size_t) index];

    // Setting the same radius again costs nothing; a new one discards the mask of this layer
    // alone.
    if (cached.layer.radius != radius)
    {
        cached.layer.radius = radius;
        cached.valid = false;
    }
}

void CachedShadow::setSpread (int index, int spread)
{
    if (! juce::isPositiveAndBelow (index, getNumLayers()))
        return;

    auto& cached = layers[(size_t) index];

    if (cached.layer.spread != spread)
    {
        cached.layer.spread = spread;
        cached.valid = false;
    }
}

void CachedShadow::render (juce::Graphics& g, const juce::Path& path)
{
    // No stroke means the shadow of the filled shape. Mixing this with the stroked version on one
    // object makes updateMasks rebuild every layer each time.
    renderLayers (g, path, std::nullopt);
}

void CachedShadow::render (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke)
{
    renderLayers (g, path, stroke);
}

void CachedShadow::updateMasks (const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke, float scale)
{
    // The path is compared by its coordinates, so even a moved copy of the same shape is blurred
    // again. A shadow that only has to shift can use the layer offset instead.
    if (! (path == cachedPath) || stroke != cachedStroke || scale != cachedScale)
    {
        cachedPath = path;
        cachedStroke = stroke;
        cachedScale = scale;

        for (auto& cached : layers)
            cached.valid = false;
    }

    // Also picks up layers that setRadius or setSpread marked while the shape stayed the same.
    for (auto& cached : layers)
        if (! cached.valid)
            blurLayer (cached, scale);
}

void CachedShadow::renderLayers (juce::Graphics& g, const juce::Path& path,
                               const std::optional<juce::PathStrokeType>& stroke)
{
    if (path.isEmpty() || layers.empty())
        return;

    // Masks are made at the resolution of the display, but never below one pixel per unit.
    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    updateMasks (path, stroke, scale);

    for (auto& cached : layers)
    {
        // The mask is null when blurLayer found the shape too large.
        if (cached.mask.isNull() || cached.layer.colour.isTransparent())
            continue;

        // A tinted image is drawn as a plain image; filling through the mask as a clip would
        // turn it into an edge table on every draw, which costs far more.
        const juce::Graphics::ScopedSaveState state (g);
        // The mask is already in physical pixels, so the context's scale is undone and one mask
        // pixel meets one screen pixel. The offset must then be scaled by hand: 4 units at scale 2
        // are 8 pixels. The saved state ends with each layer, so the transforms do not add up.
        g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        g.setOpacity (1.0f);
        g.drawImageAt (tintedMask (cached),
                       cached.origin.x + juce::roundToInt ((float) cached.layer.offset.x * scale),
                       cached.origin.y + juce::roundToInt ((float) cached.layer.offset.y * scale));
    }
}

namespace
{
/** A colour at every mask level 0..255, premultiplied and rounded to the nearest step. */
std::array<juce::PixelARGB, 256> colourAtEveryLevel (juce::Colour colour)
{
    // The channels come premultiplied, so scaling all four by the level keeps them a valid
    // premultiplied colour. Alpha 128 at level 128 gives (16384 + 127) / 255 = 64.
    const auto pixel = colour.getPixelARGB();
    const juce::uint32 a = pixel.getAlpha(), r = pixel.getRed(), g = pixel.getGreen(), b = pixel.getBlue();
    std::array<juce::PixelARGB, 256> atLevel;

    for (juce::uint32 level = 0; level < 256; ++level)
        atLevel[level].setARGB ((juce::uint8) ((a * level + 127) / 255), (juce::uint8) ((r * level + 127) / 255),
                                (juce::uint8) ((g * level + 127) / 255), (juce::uint8) ((b * level + 127) / 255));

    return atLevel;
}
} // namespace

const juce::Image& CachedShadow::tintedMask (CachedLayer& cached)
{
    // blurLayer clears tintValid, so a new mask is tinted again even when the colour is unchanged.
    if (cached.tintValid && cached.tintedColour == cached.layer.colour)
        return cached.tinted;

    const auto width = cached.mask.getWidth();
    const auto height = cached.mask.getHeight();

    // An image of the right size is reused, and a new one is not cleared, because the loop below
    // writes every pixel.
    if (! (cached.tinted.isValid() && cached.tinted.getBounds() == cached.mask.getBounds()))
        cached.tinted = juce::Image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());

    cached.tintedColour = cached.layer.colour;
    cached.tintValid = true;
    const auto atLevel = colourAtEveryLevel (cached.layer.colour);
    const juce::Image::BitmapData maskData (cached.mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData tintData (cached.tinted, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* m = maskData.getLinePointer (y);
        auto* out = reinterpret_cast<juce::PixelARGB*> (tintData.getLinePointer (y));

        for (int x = 0; x < width; ++x)
            out[x] = atLevel[m[x * maskData.pixelStride]];
    }

    return cached.tinted;
}

// Blends the layers in their stored order, later ones on top, and returns the bounding box of the
// touched area in target pixels, empty when nothing was drawn. The target origin is where the
// path's own origin falls in the target.
juce::Rectangle<int> CachedShadow::renderInto (juce::Image& target, const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke,
                               float scale, juce::Point<int> targetOrigin)
{
    if (path.isEmpty() || layers.empty() || ! target.isValid() || target.getFormat() != juce::Image::ARGB)
        return {};

    updateMasks (path, stroke, juce::jmax (1.0f, scale));
    juce::Image::BitmapData out (target, juce::Image::BitmapData::readWrite);
    juce::Rectangle<int> touched;

    for (auto& cached : layers)
    {
        if (cached.mask.isNull() || cached.layer.colour.isTransparent())
            continue;

        const auto placed = placeInTarget (cached, targetOrigin);
        const auto left = placed.getX();
        const auto top = placed.getY();
        const auto area = placed.getIntersection (target.getBounds());

        if (area.isEmpty())
            continue;

        touched = touched.isEmpty() ? area : touched.getUnion (area);

        const auto atLevel = colourAtEveryLevel (cached.layer.colour);

        const juce::Image::BitmapData mask (cached.mask, juce::Image::BitmapData::readOnly);

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            // Steps from target to mask coordinates. A shadow starting at left = -5 is clipped to
            // target column 0, which reads mask column 5.
            const auto* m = mask.getPixelPointer (area.getX() - left, y - top);
            auto* d = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (area.getX(), y));

            for (int x = 0; x < area.getWidth(); ++x, m += mask.pixelStride, ++d)
                if (*m != 0)
                    d->blend (atLevel[*m]);
        }
    }

    return touched;
}

juce::Rectangle<int> CachedShadow::placeInTarget (const CachedLayer& cached, juce::Point<int> targetOrigin) const
{
    // Uses the scale stored by updateMasks, so that has to run first. A mask origin of -14, an
    // offset of 4 at scale 2 and a target origin of 20 place the left edge at 14.
    return { cached.origin.x + juce::roundToInt ((float) cached.layer.offset.x * cachedScale) + targetOrigin.x,
             cached.origin.y + juce::roundToInt ((float) cached.layer.offset.y * cachedScale) + targetOrigin.y,
             cached.mask.getWidth(), cached.mask.getHeight() };
}

// Does the same as renderInto for a single-channel target, where only the alpha of each layer's
// colour counts and its hue is ignored.
juce::Rectangle<int> CachedShadow::renderAlphaInto (juce::Image& target, const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke,
                                    float scale, juce::Point<int> targetOrigin)
{
    if (path.isEmpty() || layers.empty() || ! target.isValid() || target.getFormat() != juce::Image::SingleChannel)
        return {};

    updateMasks (path, stroke, juce::jmax (1.0f, scale));
    juce::Image::BitmapData out (target, juce::Image::BitmapData::readWrite);
    juce::Rectangle<int> touched;

    for (auto& cached : layers)
    {
        if (cached.mask.isNull() || cached.layer.colour.isTransparent())
            continue;

        const auto placed = placeInTarget (cached, targetOrigin);
        const auto area = placed.getIntersection (target.getBounds());

        if (area.isEmpty())
            continue;

        touched = touched.isEmpty() ? area : touched.getUnion (area);

        // The layer's alpha at every mask level.
        const juce::uint32 layerAlpha = cached.layer.colour.getAlpha();
        std::array<juce::uint8, 256> atLevel;

        for (juce::uint32 level = 0; level < 256; ++level)
            atLevel[level] = (juce::uint8) ((layerAlpha * level + 127) / 255);

        const juce::Image::BitmapData mask (cached.mask, juce::Image::BitmapData::readOnly);

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto* m = mask.getPixelPointer (area.getX() - placed.getX(), y - placed.getY());
            auto* d = out.getPixelPointer (area.getX(), y);

            for (int x = 0; x < area.getWidth(); ++x)
            {
                const juce::uint32 a = atLevel[m[x]];
                // Lays one alpha over another: 128 over 128 gives 128 + (128 * 127 + 127) / 255 =
                // 192. The result cannot pass 255, so the byte does not wrap.
                d[x] = (juce::uint8) (a + ((juce::uint32) d[x] * (255 - a) + 127) / 255);
            }
        }
    }

    return touched;
}

void CachedShadow::blurLayer (CachedLayer& cached, float scale)
{
    // Set before the work, so a shape that is given up on below is not tried again at every draw;
    // its null mask makes the drawing code skip the layer.
    cached.valid = true;
    cached.mask = {};
    cached.tintValid = false;
    ++blurCount;

    // Negative values count as zero, and both sizes are turned into mask pixels here.
    const auto radius = (float) juce::jmax (0, cached.layer.radius) * scale;
    const auto spread = (float) juce::jmax (0, cached.layer.spread) * scale;

    auto shape = cachedPath;
    shape.applyTransform (juce::AffineTransform::scale (scale));

    if (cachedStroke.has_value())
    {
        juce::Path stroked;
        juce::PathStrokeType scaledStroke (*cachedStroke);
        // The path has been scaled already, so the thickness must follow, or the outline would
        // come out half as thick at scale 2.
        scaledStroke.setStrokeThickness (cachedStroke->getStrokeThickness() * scale);
        scaledStroke.createStrokedPath (stroked, shape);
        shape = stroked;
    }

    // Room for the spread and for the blur to fade out on every side.
    const auto margin = (int) std::ceil (radius * 1.5f + spread) + 2;
    // Radius 8 with spread 2 at scale 1 gives 12 + 2 + 2 = 16 pixels a side. Three passes with box
    // radius 4 reach 12 pixels, so the blur fades out before the edge of the mask.
    const auto bounds = shape.getBounds().getSmallestIntegerContainer().expanded (margin);

    if (bounds.isEmpty() || bounds.getWidth() > 16384 || bounds.getHeight() > 16384)
        return;

    juce::Image mask (juce::Image::SingleChannel, bounds.getWidth(), bounds.getHeight(), true,
                      juce::SoftwareImageType());
    {
        // The inner block ends the drawing context before the blur opens the same pixels. Moving
        // the origin puts the corner of the bounds at pixel 0, 0.
        juce::Graphics mg (mask);
        mg.setOrigin (-bounds.getPosition());
        mg.setColour (juce::Colours::white);
        mg.fillPath (shape);

        // The stroke is centred on the outline, so twice the spread in width grows the shape by
        // the spread on its outer side; the curved joints round the corners.
        if (spread > 0.0f)
            mg.strokePath (shape, juce::PathStrokeType (2.0f * spread, juce::PathStrokeType::curved));
    }

    gaussianBlur (mask, radius);
    cached.mask = mask;
    // Remembers the corner moved to 0, 0 above, so that drawing can put the mask back where the
    // shape lies.
    cached.origin = bounds.getPosition();
}
