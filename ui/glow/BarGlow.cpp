#include "ui/glow/BarGlow.h"

#include "ui/AlphaByte.h"
#include "ui/ApproxEqual.h"
#include "ui/glow/GlowPainter.h"
#include "ui/render/PixelAnchor.h"
#include "ui/render/PixelKernels.h"
#include "ui/WidgetPaintStyle.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** value x level / 255, rounded to the nearest (the quotient never ends in a half). */
    juce::uint32 scaleLevel (juce::uint32 value, juce::uint32 level) noexcept
    {
        const auto t = value * level + 128;
        return (t + (t >> 8)) >> 8;
    }


    /** Lays a layer's alpha (layerAlpha times the blurred coverage across times the row's level)
        over count alphas. The pointers never overlap. */
    void layAlphaRun (juce::uint8* __restrict alphas, const juce::uint8* __restrict across, int count, juce::uint32 level,
                      juce::uint32 layerAlpha, const juce::uint8* alphaAtLevel, juce::uint8* __restrict masks) noexcept
    {
        // The row's mask (the coverage across at the row's level, as scaleLevel rounds it: every
        // sum fits 16 bits, so eight pixels go at a time), then the layer laid over the alphas by
        // the mask kernel, whose roundings are scaleLevel's.
        const auto level16 = (juce::uint16) level;

        for (int i = 0; i < count; ++i)
        {
            const auto t = (juce::uint16) (across[i] * level16 + 128);
            masks[i] = (juce::uint8) ((juce::uint16) (t + (t >> 8)) >> 8);
        }

        PixelKernels::best().compositeMaskRow (masks, alphas, count, layerAlpha, alphaAtLevel);
    }

    /** Where a pixel's byte at an index lies within its native 32-bit value. */
    constexpr juce::uint32 byteShift (int index) noexcept
    {
       #if JUCE_LITTLE_ENDIAN
        return (juce::uint32) (8 * index);
       #else
        return (juce::uint32) (8 * (3 - index));
       #endif
    }

    /** Writes count premultiplied pixels of one colour (16.16 fixed point per channel, 1 being
        full) at the alphas times the lesser of the row's and each column's fade (256 = none).
        The pointers never overlap, which lets the compiler run several pixels at once. */
    void colourRun (juce::uint32* __restrict out, const juce::uint8* __restrict alphas, const juce::uint16* __restrict fades,
                    int count, juce::uint16 rowFade, juce::uint32 red, juce::uint32 green, juce::uint32 blue) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const juce::uint32 alpha = ((juce::uint32) alphas[i] * std::min (rowFade, fades[i])) >> 8;
            const auto r = (red * alpha + 32768) >> 16, g = (green * alpha + 32768) >> 16, b = (blue * alpha + 32768) >> 16;
            out[i] = (alpha << byteShift (juce::PixelARGB::indexA)) | (r << byteShift (juce::PixelARGB::indexR))
                     | (g << byteShift (juce::PixelARGB::indexG)) | (b << byteShift (juce::PixelARGB::indexB));
        }
    }

    /** The coverage (0..255) of each pixel from first on by the span [low, high). */
    void spanCoverage (std::vector<juce::uint8>& out, int first, int count, float low, float high)
    {
        out.resize ((size_t) count);

        for (int i = 0; i < count; ++i)
        {
            const auto left = (float) (first + i);
            const auto covered = juce::jlimit (0.0f, 1.0f, juce::jmin (left + 1.0f, high) - juce::jmax (left, low));
            out[(size_t) i] = (juce::uint8) juce::roundToInt (covered * 255.0f);
        }
    }

    /** The box radius of the shadow's three passes for a blur radius: together they approximate a
        Gaussian whose sigma is half the radius. */
    int boxRadiusFor (float radius)
    {
        const auto sigma = radius / 2.0;
        const auto ideal = std::sqrt (12.0 * sigma * sigma / 3.0 + 1.0);
        return juce::jmax (1, (int) std::lround ((ideal - 1.0) / 2.0));
    }

    /** The shadow's blur along one line: the three box passes, pixels beyond the ends counting as
        empty, each average rounded as the image blur rounds it. */
    void blurLine (std::vector<juce::uint8>& line, float radius, std::vector<juce::uint8>& padded)
    {
        if (radius < 0.5f || line.empty())
            return;

        constexpr int passes = 3;
        const auto boxRadius = boxRadiusFor (radius);
        const auto inverse = (juce::uint32) (65536 / (2 * boxRadius + 1));
        const auto length = (int) line.size();

        for (int pass = 0; pass < passes; ++pass)
        {
            padded.assign ((size_t) (length + 2 * boxRadius + 1), 0);
            std::copy (line.begin(), line.end(), padded.begin() + boxRadius);
            juce::uint32 sum = 0;

            for (int i = 0; i < 2 * boxRadius; ++i)
                sum += padded[(size_t) i];

            for (int x = 0; x < length; ++x)
            {
                sum += padded[(size_t) (x + 2 * boxRadius)];
                line[(size_t) x] = (juce::uint8) ((sum * inverse + 32768) >> 16);
                sum -= padded[(size_t) x];
            }
        }
    }
}

namespace
{
    /** The weights the three box passes of blurLine give each neighbour, nearest in the middle. */
    std::vector<float> blurKernel (float radius)
    {
        std::vector<float> kernel { 1.0f };

        if (radius < 0.5f)
            return kernel;

        const auto box = 2 * boxRadiusFor (radius) + 1;

        for (int pass = 0; pass < 3; ++pass)
        {
            std::vector<float> wider (kernel.size() + (size_t) (box - 1), 0.0f);

            for (size_t i = 0; i < kernel.size(); ++i)
                for (int b = 0; b < box; ++b)
                    wider[i + (size_t) b] += kernel[i] / (float) box;

            kernel = std::move (wider);
        }

        return kernel;
    }
}

bool BarGlow::Key::operator== (const Key& other) const noexcept
{
    return bar == other.bar && paintedOver == other.paintedOver && area == other.area && fadeRadius == other.fadeRadius && colour == other.colour
           && approxEqual (radius, other.radius) && scaleAndPhase == other.scaleAndPhase
           && approxEqual (amount, other.amount) && hasHeightColour == other.hasHeightColour
           && colourHash == other.colourHash;
}

BarGlow::Key BarGlow::Key::acrossOnly() const noexcept
{
    auto across = *this;
    across.bar = { bar.getX(), 0.0f, bar.getWidth(), 0.0f };
    across.paintedOver = {};
    return across;
}

BarGlow::BarGlow (int styleToUse, float cornerSizeToUse) : style (styleToUse), cornerSize (cornerSizeToUse) {}

juce::Rectangle<int> BarGlow::wholePixelsWithin (juce::Rectangle<float> area) noexcept
{
    const auto left = (int) std::ceil (area.getX()), top = (int) std::ceil (area.getY());
    const auto right = (int) std::floor (area.getRight()), bottom = (int) std::floor (area.getBottom());

    if (right <= left || bottom <= top)
        return {};

    return { left, top, right - left, bottom - top };
}

BarGlow::~BarGlow() = default;

void BarGlow::draw (juce::Graphics& g, juce::Rectangle<float> bar, juce::Rectangle<int> paintedOver, juce::Rectangle<int> area,
                    int fadeRadius, juce::Colour colour, float radius, const HeightColour& heightColour, juce::uint64 colourHash)
{
    if (! WidgetPaintStyle::glowEnabled() || bar.isEmpty() || ! (radius > 0.0f) || area.isEmpty())
        return;

    // The image's pixel (0, 0) is the physical pixel the area's corner falls in.
    const PixelAnchor anchor (g, area.getPosition().toFloat());
    const auto size = anchor.pictureBoundsFor ({ (float) area.getWidth(), (float) area.getHeight() });

    if (size.isEmpty())
        return;

    const auto withHeightColour = heightColour != nullptr;
    const Key key { bar, paintedOver, area, juce::jmax (0, fadeRadius), withHeightColour ? 0u : colour.getARGB(), radius, anchor.keyBits(),
                    WidgetPaintStyle::glowAmount(), withHeightColour, withHeightColour ? colourHash : 0 };

    if (! (imageValid && key == lastKey))
    {
        // A bar that only moved up or down (a meter's every frame) keeps the rows it left alone.
        auto keepRows = imageValid && key.acrossOnly() == lastKey.acrossOnly();

        if (! (image.isValid() && image.getBounds() == size))
        {
            image = juce::Image (juce::Image::ARGB, size.getWidth(), size.getHeight(), false, juce::SoftwareImageType());
            keepRows = false;
        }

        const auto toImage = anchor.logicalToPicture();
        hidden = wholePixelsWithin (paintedOver.toFloat().transformedBy (toImage));
        makeLayers (bar.transformedBy (toImage), colour, radius, anchor.getScale(), withHeightColour);
        makeImage (juce::roundToInt ((float) key.fadeRadius * anchor.getScale()), heightColour, anchor, keepRows);
        lastKey = key;
        imageValid = true;
        ++renderCount;
    }

    if (drawnBounds.isEmpty() || g.isClipEmpty())
        return;

    juce::RectangleList<int> parts (drawnBounds);
    parts.subtract (hidden);

    for (const auto& part : parts)
        anchor.draw (g, image, part);
}

void BarGlow::makeLayers (juce::Rectangle<float> physicalBar, juce::Colour colour, float radius, float scale, bool withHeightColour)
{
    const auto amount = (double) WidgetPaintStyle::glowAmount();
    const auto factors = glowFactors (style);
    const auto base = withHeightColour ? juce::Colour (0xFFFFFFFFu) : colour;

    for (size_t k = 0; k < layers.size(); ++k)
    {
        auto& layer = layers[k];
        layer.alpha = alphaByte ((double) factors[k].alpha * amount);
        layer.premultiplied = base.withAlpha (layer.alpha).getPixelARGB();

        for (juce::uint32 level = 0; level < 256; ++level)
            layer.alphaAtLevel[level] = (juce::uint8) scaleLevel (layer.alpha, level);

        // The shadow's mask: the bar with room for the blur to fade out on every side.
        const auto blurRadius = (float) glowLayerRadius (factors[k].radius, radius) * scale;
        const auto margin = (int) std::ceil (blurRadius * 1.5f) + 2;
        const auto bounds = physicalBar.getSmallestIntegerContainer().expanded (margin);

        if (bounds.isEmpty() || bounds.getWidth() > 16384 || bounds.getHeight() > 16384)
        {
            layer.alpha = 0;
            continue;
        }

        spanCoverage (layer.across, bounds.getX(), bounds.getWidth(), physicalBar.getX(), physicalBar.getRight());
        spanCoverage (layer.down, bounds.getY(), bounds.getHeight(), physicalBar.getY(), physicalBar.getBottom());
        blurLine (layer.across, blurRadius, blurScratch);
        blurLine (layer.down, blurRadius, blurScratch);
        layer.placed = bounds;
        correctCorners (layer, physicalBar, cornerSize * scale, blurRadius);
    }
}

void BarGlow::correctCorners (Layer& layer, juce::Rectangle<float> physicalBar, float corner, float blurRadius)
{
    layer.corrections.clear();
    const auto cs = juce::jmin (corner, physicalBar.getWidth() * 0.5f, physicalBar.getHeight() * 0.5f);

    if (! (cs > 0.0f) || layer.alpha == 0)
        return;

    // A rounded corner leaves out (1 - pi / 4) cs^2 of the bar; where the blur spreads that below
    // a quarter of a level, the square corner is as good. The kernel's peak is at most one box's.
    const auto visible = [&] (float peak)
    {
        return (1.0f - juce::MathConstants<float>::pi / 4.0f) * cs * cs * peak * peak * (float) layer.alpha >= 0.25f;
    };

    if (! visible (blurRadius < 0.5f ? 1.0f : 1.0f / (float) (2 * boxRadiusFor (blurRadius) + 1)))
        return;

    const auto kernel = blurKernel (blurRadius);

    if (! visible (*std::max_element (kernel.begin(), kernel.end())))
        return;

    const auto half = (int) kernel.size() / 2;
    const auto x0 = physicalBar.getX(), y0 = physicalBar.getY(), x1 = physicalBar.getRight(), y1 = physicalBar.getBottom();
    const juce::Point<float> centres[] { { x0 + cs, y0 + cs }, { x1 - cs, y0 + cs }, { x0 + cs, y1 - cs }, { x1 - cs, y1 - cs } };

    for (const auto& centre : centres)
    {
        // The corner's square, and the pixels it touches.
        const auto square = juce::Rectangle<float> (centre.x < physicalBar.getCentreX() ? x0 : x1 - cs,
                                                    centre.y < physicalBar.getCentreY() ? y0 : y1 - cs, cs, cs);
        const auto pixels = square.getSmallestIntegerContainer();
        Correction correction;
        correction.window = pixels.expanded (half);
        correction.values.assign ((size_t) (correction.window.getWidth() * correction.window.getHeight()), 0.0f);

        for (int py = pixels.getY(); py < pixels.getBottom(); ++py)
        {
            for (int px = pixels.getX(); px < pixels.getRight(); ++px)
            {
                // What the rounding takes from this pixel, sampled 8 x 8.
                auto missing = 0;

                for (int sy = 0; sy < 8; ++sy)
                {
                    for (int sx = 0; sx < 8; ++sx)
                    {
                        const juce::Point<float> p ((float) px + ((float) sx + 0.5f) / 8.0f, (float) py + ((float) sy + 0.5f) / 8.0f);
                        missing += square.contains (p) && p.getDistanceFrom (centre) > cs ? 1 : 0;
                    }
                }

                if (missing == 0)
                    continue;

                const auto amount = -255.0f * (float) missing / 64.0f;

                for (int wy = -half; wy <= half; ++wy)
                {
                    auto* row = correction.values.data() + (size_t) ((py + wy - correction.window.getY()) * correction.window.getWidth());

                    for (int wx = -half; wx <= half; ++wx)
                        row[px + wx - correction.window.getX()] += amount * kernel[(size_t) (wy + half)] * kernel[(size_t) (wx + half)];
                }
            }
        }

        layer.corrections.push_back (std::move (correction));
    }
}

bool BarGlow::findDrawnBounds()
{
    drawnBounds = {};

    for (const auto& layer : layers)
    {
        const auto part = layer.placed.getIntersection (image.getBounds());

        if (layer.alpha != 0 && ! part.isEmpty())
            drawnBounds = drawnBounds.isEmpty() ? part : drawnBounds.getUnion (part);
    }

    return ! drawnBounds.isEmpty();
}

void BarGlow::prepareFades (int fadePixels)
{
    // The edge fade: a multiplier (1..256) per distance from the edge, smoothstep.
    const auto width = image.getWidth(), height = image.getHeight();
    fadeBand = std::min ({ fadePixels, width / 2, height / 2 });
    fadeFactors.resize ((size_t) juce::jmax (fadeBand, 0));

    for (int d = 0; d < fadeBand; ++d)
    {
        const auto t = (double) d / (double) fadeBand;
        fadeFactors[(size_t) d] = 1 + (int) std::floor (255.0 * t * t * (3.0 - 2.0 * t));
    }

    columnFades.resize ((size_t) drawnBounds.getWidth());

    for (int i = drawnBounds.getX(); i < drawnBounds.getRight(); ++i)
    {
        const auto d = std::min (i, width - 1 - i);
        columnFades[(size_t) (i - drawnBounds.getX())] = d < fadeBand ? (juce::uint16) fadeFactors[(size_t) d] : (juce::uint16) 256;
    }
}

void BarGlow::sampleHeightColours (const HeightColour& heightColour, const PixelAnchor& anchor)
{
    // Every 4 image pixels, blended between, as the glow painter samples its shape sources.
    heightSamples.resize ((size_t) (image.getHeight() / 4 + 2));

    for (size_t b = 0; b < heightSamples.size(); ++b)
    {
        const auto c = heightColour (anchor.toLogical ({ 0.0f, (float) (b * 4) }).y);
        heightSamples[b] = { (float) c.getRed(), (float) c.getGreen(), (float) c.getBlue() };
    }
}

void BarGlow::compositeLayers (int j, const std::array<int, 3>& down, const std::array<juce::Range<int>, 2>& runs, bool correctedRow,
                               bool byHeight)
{
    const auto left = drawnBounds.getX(), right = drawnBounds.getRight();

    // Coloured by height, a row is made of alphas alone; otherwise of pixels alone.
    if (byHeight)
        std::fill (rowAlpha.begin(), rowAlpha.end(), (juce::uint8) 0);
    else
        std::fill (rowPixels.begin(), rowPixels.end(), juce::PixelARGB (0, 0, 0, 0));

    for (size_t k = 0; k < layers.size(); ++k)
    {
        const auto& layer = layers[k];

        if (down[k] == 0 && ! correctedRow)
            continue;

        const auto level = (juce::uint32) down[k];
        const auto* across = layer.across.data() - layer.placed.getX();
        const auto from = juce::jmax (left, layer.placed.getX());
        const auto to = juce::jmin (right, layer.placed.getRight());

        // Lays the layer over the row with its mask at each pixel from maskAt.
        const auto composite = [&] (auto maskAt)
        {
            for (const auto& run : runs)
            {
                const auto runFrom = juce::jmax (run.getStart(), from);
                const auto runTo = juce::jmin (run.getEnd(), to);

                if (byHeight)
                {
                    const juce::uint32 layerAlpha = layer.alpha;
                    auto* alphas = rowAlpha.data() - left;

                    for (int i = runFrom; i < runTo; ++i)
                    {
                        const auto a = scaleLevel (layerAlpha, maskAt (i));
                        alphas[i] = (juce::uint8) (a + scaleLevel (alphas[i], 255 - a));
                    }
                }
                else
                {
                    const auto& c = layer.premultiplied;
                    auto* pixels = rowPixels.data() - left;

                    for (int i = runFrom; i < runTo; ++i)
                    {
                        const auto m = maskAt (i);

                        if (m != 0)
                            pixels[i].blend (juce::PixelARGB ((juce::uint8) scaleLevel (c.getAlpha(), m), (juce::uint8) scaleLevel (c.getRed(), m),
                                                              (juce::uint8) scaleLevel (c.getGreen(), m), (juce::uint8) scaleLevel (c.getBlue(), m)));
                    }
                }
            }
        };

        if (! correctedRow)
        {
            if (byHeight)
            {
                for (const auto& run : runs)
                {
                    const auto runFrom = juce::jmax (run.getStart(), from);
                    const auto runTo = juce::jmin (run.getEnd(), to);

                    if (runTo > runFrom)
                        layAlphaRun (rowAlpha.data() + (runFrom - left), across + runFrom, runTo - runFrom, level, layer.alpha,
                                     layer.alphaAtLevel.data(), rowMask.data() + (runFrom - left));
                }
            }
            else
            {
                composite ([across, level] (int i) { return scaleLevel (across[i], level); });
            }

            continue;
        }

        // A row through a rounded corner: the layer's mask with the corner's correction.
        auto* masks = rowMask.data() - left;

        for (int i = from; i < to; ++i)
            masks[i] = (juce::uint8) scaleLevel (across[i], level);

        for (const auto& correction : layer.corrections)
        {
            const auto& w = correction.window;

            if (j < w.getY() || j >= w.getBottom())
                continue;

            const auto* values = correction.values.data() + (size_t) ((j - w.getY()) * w.getWidth()) - w.getX();

            for (int i = juce::jmax (from, w.getX()); i < juce::jmin (to, w.getRight()); ++i)
                masks[i] = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) masks[i] + values[i]));
        }

        composite ([masks] (int i) { return (juce::uint32) masks[i]; });
    }
}

void BarGlow::writeRow (juce::Image::BitmapData& out, int j, const std::array<juce::Range<int>, 2>& runs, bool byHeight)
{
    const auto left = drawnBounds.getX();

    // The smoothstep grows with the distance, so the fade of the nearer edge is the smaller.
    const auto rowDistance = std::min (j, image.getHeight() - 1 - j);
    const auto rowFade = rowDistance < fadeBand ? (juce::uint16) fadeFactors[(size_t) rowDistance] : (juce::uint16) 256;
    const auto* columnFade = columnFades.data() - left;
    auto* p = reinterpret_cast<juce::PixelARGB*> (out.getLinePointer (j));

    if (byHeight)
    {
        const auto& s0 = heightSamples[(size_t) (j / 4)];
        const auto& s1 = heightSamples[(size_t) (j / 4 + 1)];
        const auto fy = (float) (j % 4) * 0.25f;

        // 16.16 fixed point, so that a pixel costs three multiplications.
        const auto fixed = [fy] (float a, float b) { return (juce::uint32) juce::roundToInt ((a + (b - a) * fy) * (65536.0f / 255.0f)); };
        const auto red = fixed (s0.r, s1.r), green = fixed (s0.g, s1.g), blue = fixed (s0.b, s1.b);
        const auto* alphas = rowAlpha.data() - left;

        for (const auto& run : runs)
            colourRun (reinterpret_cast<juce::uint32*> (p + run.getStart()), alphas + run.getStart(), columnFade + run.getStart(),
                       run.getLength(), rowFade, red, green, blue);

        return;
    }

    const auto* pixels = rowPixels.data() - left;

    for (const auto& run : runs)
    {
        for (int i = run.getStart(); i < run.getEnd(); ++i)
        {
            const auto& c = pixels[i];
            const juce::uint32 n = std::min (rowFade, columnFade[i]);
            p[i].setARGB ((juce::uint8) ((c.getAlpha() * n) >> 8), (juce::uint8) ((c.getRed() * n) >> 8),
                          (juce::uint8) ((c.getGreen() * n) >> 8), (juce::uint8) ((c.getBlue() * n) >> 8));
        }
    }
}

void BarGlow::makeImage (int fadePixels, const HeightColour& heightColour, const PixelAnchor& anchor, bool keepRows)
{
    rowsWrittenLastTime = 0;

    if (! findDrawnBounds())
        return;

    // Rows written for other columns, or for another key, hold nothing to keep.
    if (! keepRows || drawnBounds.getHorizontalRange() != sourceColumns || rowSources.size() != (size_t) image.getHeight())
    {
        rowSources.assign ((size_t) image.getHeight(), RowSource {});
        sourceColumns = drawnBounds.getHorizontalRange();
    }

    prepareFades (fadePixels);
    const auto byHeight = heightColour != nullptr;

    if (byHeight)
        sampleHeightColours (heightColour, anchor);

    const auto left = drawnBounds.getX(), right = drawnBounds.getRight();
    const auto count = (size_t) drawnBounds.getWidth();
    rowAlpha.resize (count);
    rowMask.resize (count);
    rowPixels.resize (count);

    juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    std::array<int, 3> previousDown { -1, -1, -1 };
    auto previousSkipped = false;

    for (int j = drawnBounds.getY(); j < drawnBounds.getBottom(); ++j)
    {
        // Each layer's blurred coverage of this row; rows that match the previous one share its
        // composite, so the middle of a tall bar is composited once.
        std::array<int, 3> down {};

        for (size_t k = 0; k < layers.size(); ++k)
        {
            const auto& layer = layers[k];
            const auto y = j - layer.placed.getY();
            down[k] = layer.alpha != 0 && y >= 0 && y < layer.placed.getHeight() ? layer.down[(size_t) y] : 0;
        }

        // Pixels the caller paints over are left out.
        const auto skipsPart = j >= hidden.getY() && j < hidden.getBottom();
        const auto gapStart = skipsPart ? juce::jlimit (left, right, hidden.getX()) : right;
        const auto gapEnd = skipsPart ? juce::jlimit (gapStart, right, hidden.getRight()) : right;
        const std::array<juce::Range<int>, 2> runs { juce::Range<int> (left, gapStart), juce::Range<int> (gapEnd, right) };

        auto correctedRow = false;

        for (const auto& layer : layers)
            for (const auto& correction : layer.corrections)
                correctedRow = correctedRow || (j >= correction.window.getY() && j < correction.window.getBottom());

        // A row made from the same coverage and gap as last time already holds its pixels.
        const RowSource source { down, { gapStart, gapEnd } };

        if (! correctedRow && rowSources[(size_t) j] == source)
            continue;

        if (down != previousDown || skipsPart != previousSkipped || correctedRow)
        {
            previousDown = down;
            previousSkipped = skipsPart;
            compositeLayers (j, down, runs, correctedRow, byHeight);

            // A corrected row is its own; the next row composites afresh.
            if (correctedRow)
                previousDown = { -1, -1, -1 };
        }

        writeRow (out, j, runs, byHeight);
        ++rowsWrittenLastTime;

        // A row through a rounded corner is made afresh every time.
        rowSources[(size_t) j] = correctedRow ? RowSource {} : source;
    }
}
