#include "ui/glow/GlowPainter.h"

#include "ui/AlphaByte.h"
#include "ui/glow/EdgeFade.h"
#include "ui/glow/SourceSampleGrid.h"
#include "ui/render/PixelAnchor.h"
#include "ui/render/PixelClearing.h"
#include "ui/render/PixelKernels.h"
#include "ui/WidgetPaintStyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
    /** Clears the pixels of the part before that are not in the part kept. */
    void clearOutside (juce::Image& image, juce::Rectangle<int> before, juce::Rectangle<int> kept)
    {
        before = before.getIntersection (image.getBounds());
        const auto overlap = before.getIntersection (kept);

        if (overlap.isEmpty())
        {
            PixelClearing::clear (image, before);
            return;
        }

        PixelClearing::clear (image, before.withBottom (overlap.getY()));
        PixelClearing::clear (image, before.withTop (overlap.getBottom()));
        PixelClearing::clear (image, { before.getX(), overlap.getY(), overlap.getX() - before.getX(), overlap.getHeight() });
        PixelClearing::clear (image, { overlap.getRight(), overlap.getY(), before.getRight() - overlap.getRight(), overlap.getHeight() });
    }

    constexpr std::array<GlowLayerFactors, 3> defaultFactors { { { 0.20f, 0.60f }, { 0.42f, 0.40f }, { 0.88f, 0.18f } } };

    constexpr std::array<std::array<GlowLayerFactors, 3>, 6> styleFactors { {
        { { { 0.24f, 1.25f }, { 0.48f, 0.75f }, { 0.90f, 0.35f } } },   // keyboard key glow
        { { { 0.20f, 0.65f }, { 0.44f, 0.42f }, { 0.90f, 0.20f } } },   // circle of fifths
        { { { 0.18f, 0.55f }, { 0.40f, 0.35f }, { 0.85f, 0.15f } } },   // keyboard, second painter
        { { { 0.20f, 0.62f }, { 0.42f, 0.40f }, { 0.88f, 0.18f } } },   // chromatic strip, pad grid
        { { { 0.22f, 0.70f }, { 0.44f, 0.45f }, { 0.90f, 0.20f } } },   // metronome bar
        { { { 0.22f, 0.30f }, { 0.42f, 0.18f }, { 0.80f, 0.08f } } },   // beat bar, audio meters
    } };

    /** Boost's hash_combine step on 64 bits. */
    juce::uint64 fold (juce::uint64 h, juce::uint64 value) noexcept
    {
        return h ^ (value + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
    }

    juce::uint64 packInts (juce::int64 upper, juce::int64 lower) noexcept
    {
        return ((juce::uint64) (juce::uint32) upper << 32) | (juce::uint64) (juce::uint32) lower;
    }
}

std::array<GlowLayerFactors, 3> glowFactors (int style)
{
    if (juce::isPositiveAndBelow (style, (int) styleFactors.size()))
        return styleFactors[(size_t) style];

    return defaultFactors;
}

GlowPainter::GlowPainter (int styleToUse)
    : style (styleToUse),
      shadow { { juce::Colour (0x00000000u), 1, {}, 0 },
               { juce::Colour (0x00000000u), 1, {}, 0 },
               { juce::Colour (0x00000000u), 1, {}, 0 } }
{
}

GlowPainter::~GlowPainter() = default;

void GlowPainter::shareKeptBlurs (const GlowPainter& other)
{
    if (other.style == style)
        shadow.shareKeptBlurs (other.shadow);
}

void GlowPainter::setArea (juce::Rectangle<int> bounds, int newFadeRadius)
{
    area = bounds;
    fadeRadius = juce::jmax (0, newFadeRadius);
}

void GlowPainter::setComposited (bool shouldComposite)
{
    if (composited == shouldComposite)
        return;

    composited = shouldComposite;
    lastKey = 0;
}

void GlowPainter::setGlow (juce::Colour colour, float radius, float newIntensity)
{
    const auto amount = (double) WidgetPaintStyle::glowAmount();
    const auto factors = glowFactors (style);

    for (int k = 0; k < 3; ++k)
    {
        const auto& f = factors[(size_t) k];
        const auto layerColour = colour.withAlpha (alphaByte ((double) f.alpha * amount * (double) newIntensity));
        const auto layerRadius = glowLayerRadius (f.radius, radius);
        const auto& current = shadow.getLayer (k);

        if (current.colour != layerColour)
            shadow.setColour (k, layerColour);

        if (current.radius != layerRadius)
            shadow.setRadius (k, layerRadius);
    }
}

void GlowPainter::setShapeSource (ShapeSource source, juce::uint64 hash)
{
    // A few sources are kept: a widget goes back and forth between a handful of chords, whose
    // sources have found their colours already. Each holds the colours at its grid (a word for
    // every 4 x 4 pixels of the glow's area), and a keyboard keeps a dozen painters: only four.
    constexpr size_t sourcesKept = 4;

    if (shapeSource != nullptr && hash != shapeHash)
    {
        keptSources.erase (std::remove_if (keptSources.begin(), keptSources.end(),
                                           [this] (const auto& kept) { return kept.first == shapeHash; }),
                           keptSources.end());
        keptSources.insert (keptSources.begin(), { shapeHash, std::move (shapeSource) });

        if (keptSources.size() > sourcesKept)
            keptSources.pop_back();
    }

    shapeSource = std::move (source);
    shapeHash = hash;

    if (shapeSource == nullptr)
        lastKey = 0;
}

bool GlowPainter::useKeptShapeSource (juce::uint64 hash)
{
    const auto kept = std::find_if (keptSources.begin(), keptSources.end(), [hash] (const auto& k) { return k.first == hash; });

    if (kept == keptSources.end())
        return false;

    auto source = std::move (kept->second);
    keptSources.erase (kept);
    setShapeSource (std::move (source), hash);
    return true;
}

void GlowPainter::drawShadow (juce::Graphics& g, const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke)
{
    if (stroke.has_value())
        shadow.render (g, path, *stroke);
    else
        shadow.render (g, path);
}

void GlowPainter::render (juce::Graphics& g, const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke)
{
    const auto withSource = shapeSource != nullptr;

    if ((fadeRadius <= 0 && ! withSource && ! composited) || area.getWidth() < 1 || area.getHeight() < 1)
    {
        drawShadow (g, path, stroke);
        return;
    }

    // The image's pixel (0, 0) is the physical pixel the area's corner falls in.
    const PixelAnchor anchor (g, area.getPosition().toFloat());
    const auto size = anchor.pictureBoundsFor ({ (float) area.getWidth(), (float) area.getHeight() });

    if (size.isEmpty())
        return;

    // Everything that goes into the image is in its key: while that holds, it is drawn again
    // as it is.
    const auto geometry = coverageKey (path, stroke, size.getWidth(), size.getHeight(), anchor.keyBits());
    const auto key = cacheKey (geometry);

    if (key == lastKey && cachedImage.isValid())
    {
        drawCached (g, anchor);
        return;
    }

    if (withSource)
        renderColouredFromSource (path, stroke, anchor, size, geometry);
    else
        renderInLayerColours (path, stroke, anchor, size);

    lastKey = key;
    drawCached (g, anchor);
}

void GlowPainter::renderColouredFromSource (const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke,
                                            const PixelAnchor& anchor, juce::Rectangle<int> size, juce::uint64 geometry)
{
    // The source gives every pixel its colour, so the shadow's colour does not matter (it is
    // white): only its coverage is composited, faded, then coloured into the image. While only
    // the colours change (a chord in other colours on the same keys) the coverage stays.
    const auto blursBefore = shadow.getBlurCount();
    shadow.prepare (path, stroke, anchor.getScale(), anchor.getPhase());
    geometry = shadow.getBlurCount() == blursBefore ? geometry : 0;

    const auto sizeMatches = [size] (const juce::Image& image) { return image.isValid() && image.getBounds() == size; };

    // The one before is kept too: chords played in turn go back and forth between shapes.
    if (geometry != 0 && geometry != coverageGeometry && geometry == previousGeometry && sizeMatches (previousCoverage))
    {
        std::swap (coverage, previousCoverage);
        std::swap (coverageGeometry, previousGeometry);
        std::swap (coverageBounds, previousBounds);
    }
    else if (geometry == 0 || geometry != coverageGeometry || ! sizeMatches (coverage))
    {
        // Each coverage picture is clear outside the part its glow reached: only that is cleared.
        auto reached = coverageBounds;

        if (coverageGeometry != 0)
        {
            reached = previousBounds;
            std::swap (coverage, previousCoverage);
            std::swap (coverageBounds, previousBounds);
            previousGeometry = coverageGeometry;
        }

        if (sizeMatches (coverage))
            PixelClearing::clear (coverage, reached);
        else
            coverage = juce::Image (juce::Image::SingleChannel, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());

        coverageBounds = shadow.renderAlphaInto (coverage, path, stroke, anchor.getScale(), anchor.toPicture ({}));
        EdgeFade::fadeWithin (coverage, juce::roundToInt ((float) fadeRadius * anchor.getScale()), coverageBounds);
        coverageGeometry = geometry;
    }

    // Only the part the coverage reaches is coloured; what the glow before reached beyond it is
    // cleared, so the image stays transparent outside the drawn part.
    if (sizeMatches (cachedImage))
        clearOutside (cachedImage, drawnBounds, coverageBounds);
    else
        cachedImage = juce::Image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());

    drawnBounds = coverageBounds;
    colourFromSource (coverage, cachedImage, shapeSource, anchor.toLogical ({}), anchor.getScale(), coverageBounds);
}

void GlowPainter::renderInLayerColours (const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke,
                                        const PixelAnchor& anchor, juce::Rectangle<int> size)
{
    // Made again whenever the key changed; the shadow's own cache keeps the blur. Outside what
    // the last glow reached the image is still clear, so only that part is cleared (where the
    // first layer does not write over it), and only what this one reaches is faded.
    auto toClear = drawnBounds;

    if (! (cachedImage.isValid() && cachedImage.getBounds() == size))
    {
        cachedImage = juce::Image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());
        toClear = {};
    }

    // The coverage pictures are kept for the next glow from a source, but no longer match a key.
    coverageGeometry = 0;
    previousGeometry = 0;
    drawnBounds = shadow.renderInto (cachedImage, path, stroke, anchor.getScale(), anchor.toPicture ({}), toClear);
    EdgeFade::fadeWithin (cachedImage, juce::roundToInt ((float) fadeRadius * anchor.getScale()), drawnBounds);
}

void GlowPainter::drawCached (juce::Graphics& g, const PixelAnchor& anchor)
{
    // Drawing through the framework costs about 2 ns a pixel even where the glow is
    // transparent: only the part the glow reaches is drawn, on whole pixels.
    if (cachedImage.isValid())
        anchor.draw (g, cachedImage, drawnBounds);
}

void GlowPainter::glowPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float radius, float newIntensity)
{
    if (! WidgetPaintStyle::glowEnabled() || path.isEmpty() || ! (radius > 0.0f) || ! (newIntensity > 0.0f))
        return;

    intensity = newIntensity;
    setGlow (shapeSource != nullptr ? juce::Colour (0xFFFFFFFFu) : colour, radius, newIntensity);
    render (g, path);
}

void GlowPainter::glowPathUnit (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float radius,
                                const std::optional<juce::PathStrokeType>& stroke)
{
    if (! WidgetPaintStyle::glowEnabled() || path.isEmpty() || ! (radius > 0.0f))
        return;

    intensity = 1.0f;
    setGlow (shapeSource != nullptr ? juce::Colour (0xFFFFFFFFu) : colour, radius, 1.0f);
    render (g, path, stroke);
}

juce::int64 GlowPainter::hashRound (double value) noexcept
{
    if (! std::isfinite (value))
        return 0;

    return (juce::int64) std::llround (juce::jlimit (-4.0e18, 4.0e18, value));
}

juce::uint64 GlowPainter::hashPoint (float x, float y) noexcept
{
    return packInts (hashRound ((double) x * 8.0), hashRound ((double) y * 8.0));
}

juce::uint64 GlowPainter::coverageKey (const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke,
                                       int width, int height, juce::uint64 scaleAndPhase) const
{
    juce::uint64 h = 0x2545F4914F6CDD1Dull;

    for (juce::Path::Iterator it (path); it.next();)
    {
        h = fold (h, (juce::uint64) it.elementType);
        h = fold (h, hashPoint (it.x1, it.y1));
        h = fold (h, hashPoint (it.x2, it.y2));
        h = fold (h, hashPoint (it.x3, it.y3));
    }

    if (stroke.has_value())
        h = fold (h, (juce::uint64) hashRound ((double) stroke->getStrokeThickness() * 64.0));

    h = fold (h, packInts (width, height));
    h = fold (h, packInts (area.getX(), area.getY()));
    h = fold (h, scaleAndPhase);
    h = fold (h, (juce::uint64) hashRound ((double) WidgetPaintStyle::glowAmount() * 1000.0));
    h = fold (h, (juce::uint64) (juce::int64) fadeRadius);
    h = fold (h, (juce::uint64) hashRound ((double) intensity * 1000.0));

    for (int k = 0; k < shadow.getNumLayers(); ++k)
        h = fold (h, packInts (shadow.getLayer (k).colour.getAlpha(), shadow.getLayer (k).radius));

    return h;
}

juce::uint64 GlowPainter::cacheKey (juce::uint64 coverageKeyValue) const
{
    auto h = coverageKeyValue;

    if (shapeSource != nullptr)
    {
        h = fold (h, shapeHash);
    }
    else
    {
        // Without a source the image holds the layers' own colours.
        h = fold (h, 0x6A09E667F3BCC908ull);

        for (int k = 0; k < shadow.getNumLayers(); ++k)
            h = fold (h, shadow.getLayer (k).colour.getARGB());
    }

    return h == 0 ? 1 : h;
}

void GlowPainter::fadeEdges (juce::Image& image, int fadePixels)
{
    EdgeFade::fadeWithin (image, fadePixels, image.getBounds());
}


namespace
{
    /** The samples of a sample grid, each channel a plane of columns x rows values (0..255). */
    struct SamplePlanes
    {
        std::vector<float> red, green, blue;

        void clear (size_t count)
        {
            red.assign (count, 0.0f);
            green.assign (count, 0.0f);
            blue.assign (count, 0.0f);
        }

        void set (size_t index, float r, float g, float b) noexcept
        {
            red[index] = r;
            green[index] = g;
            blue[index] = b;
        }
    };

    /** The source's colour every 4 image pixels: columns 0..width/4 + 1, rows 0..height/4 + 1,
        of the grid's window whose first sample is the grid's (firstColumn, firstRow). With a
        needed map (one flag per sample) only the flagged samples are asked for; the others stay
        black, as no visible pixel blends them. With a kept grid the samples it holds are taken
        from it and those asked for are kept there. */
    void sampleSource (SamplePlanes& samples, const GlowPainter::ShapeSource& source, int columns, int rows,
                       juce::Point<float> areaOrigin, float scale, const std::vector<juce::uint8>* needed = nullptr,
                       int firstColumn = 0, int firstRow = 0, const SourceSampleGrid::Source* sharing = nullptr)
    {
        samples.clear ((size_t) (columns * rows));
        auto* kept = sharing != nullptr ? sharing->grid.get() : nullptr;

        for (int b = 0; b < rows; ++b)
        {
            // The part of the row the kept grid holds.
            auto* keptRow = kept != nullptr ? kept->getRow (b + firstRow) : nullptr;
            const auto keptColumns = keptRow != nullptr ? juce::jlimit (0, columns, kept->getNumColumns() - firstColumn) : 0;

            for (int a = 0; a < columns; ++a)
            {
                const auto index = (size_t) (b * columns + a);

                if (needed != nullptr && (*needed)[index] == 0)
                    continue;

                const auto point = [&]
                {
                    return juce::Point<float> ((float) ((a + firstColumn) * 4) / scale + areaOrigin.x,
                                               (float) ((b + firstRow) * 4) / scale + areaOrigin.y);
                };

                if (a < keptColumns)
                {
                    auto& known = keptRow[firstColumn + a];

                    if (known == 0)
                        known = SourceSampleGrid::packed (sharing->colourAt (point()));

                    samples.set (index, (float) ((known >> 16) & 0xFFu), (float) ((known >> 8) & 0xFFu), (float) (known & 0xFFu));
                    continue;
                }

                const auto c = source (point());
                samples.set (index, (float) c.getRed(), (float) c.getGreen(), (float) c.getBlue());
            }
        }
    }

    /** Which samples a single-channel coverage image needs: those next to a 4 x 4 block of pixels
        with any coverage (a pixel blends the four samples around its block). */
    void markNeededSamples (const juce::Image::BitmapData& coverage, int columns, int rows, std::vector<juce::uint8>& needed)
    {
        needed.assign ((size_t) (columns * rows), 0);
        const auto blockColumns = (coverage.width + 3) / 4;
        jassert (blockColumns < columns);

        // The four rows of a block row or-ed together, padded with clear pixels to whole blocks.
        std::vector<juce::uint8> merged ((size_t) blockColumns * 4);

        for (int by = 0; by * 4 < coverage.height && by + 1 < rows; ++by)
        {
            std::fill (merged.begin(), merged.end(), (juce::uint8) 0);

            for (int j = by * 4; j < juce::jmin (coverage.height, by * 4 + 4); ++j)
            {
                const auto* line = coverage.getLinePointer (j);
                auto* out = merged.data();

                for (int i = 0; i < coverage.width; ++i)
                    out[i] |= line[i];
            }

            // A lit block needs the samples at its four corners: columns bx and bx + 1 of rows
            // by and by + 1 (the grid has a column and a row more than there are blocks).
            auto* above = needed.data() + (size_t) (by * columns);
            auto* below = above + columns;
            juce::uint8 litBefore = 0;

            for (int bx = 0; bx < blockColumns; ++bx)
            {
                juce::uint32 four;
                std::memcpy (&four, merged.data() + bx * 4, sizeof (four));
                const auto lit = (juce::uint8) (four != 0 ? 1 : 0);
                const auto corner = (juce::uint8) (lit | litBefore);
                above[bx] |= corner;
                below[bx] |= corner;
                litBefore = lit;
            }

            above[blockColumns] |= litBefore;
            below[blockColumns] |= litBefore;
        }
    }

    /** Colours each pixel of out from the samples at the alpha read from alphaSource (alphaByte
        is the alpha's byte within a pixel there); pixels without alpha are written transparent
        when clearTransparent is set, else left alone. With the needed map the samples were made
        from (see markNeededSamples), each row's samples are blended down only over the columns
        its block row needs: a pixel with alpha lies in a lit block, whose corners are all needed,
        and a pixel without comes out transparent whatever (finite) samples it is given. */
    void colourRows (const juce::Image::BitmapData& alphaSource, int alphaByte, juce::Image::BitmapData& out,
                     const SamplePlanes& samples, int columns, bool clearTransparent,
                     const std::vector<juce::uint8>* needed = nullptr)
    {
        // One row at a time: the samples blended down to the row, then across to every pixel of
        // it, in floats; only the product with the pixel's alpha is rounded.
        std::vector<float> reds ((size_t) columns), greens ((size_t) columns), blues ((size_t) columns);

        const auto width = out.width;
        const auto& kernels = PixelKernels::best();
        const auto byKernel = clearTransparent && alphaSource.pixelStride == 1;

        // The row's pixels between the samples, where the kernel does not colour them.
        std::vector<float> pixelReds, pixelGreens, pixelBlues;

        if (! byKernel)
        {
            const auto padded = (size_t) (columns * 4);
            pixelReds.resize (padded);
            pixelGreens.resize (padded);
            pixelBlues.resize (padded);
        }

        // The columns a block row's blend covers: all of them, or those its needed samples span.
        auto spanFrom = 0, spanTo = columns;

        for (int j = 0; j < out.height; ++j)
        {
            const auto first = (size_t) ((j / 4) * columns);
            const auto fy = (float) (j % 4) * 0.25f;

            if (j % 4 == 0 && byKernel && needed != nullptr)
            {
                const auto* flags = needed->data() + first;
                spanFrom = 0;
                spanTo = columns;

                while (spanFrom < columns && flags[spanFrom] == 0)
                    ++spanFrom;

                while (spanTo > spanFrom && flags[spanTo - 1] == 0)
                    --spanTo;
            }

            const auto blendDown = [first, columns, fy, spanFrom, spanTo] (const std::vector<float>& channel, std::vector<float>& row)
            {
                const auto* row0 = channel.data() + first;
                const auto* row1 = row0 + columns;

                for (auto a = (size_t) spanFrom; a < (size_t) spanTo; ++a)
                    row[a] = row0[a] + (row1[a] - row0[a]) * fy;
            };

            blendDown (samples.red, reds);
            blendDown (samples.green, greens);
            blendDown (samples.blue, blues);

            const auto* alphas = alphaSource.getLinePointer (j) + alphaByte;
            auto* p = reinterpret_cast<juce::PixelARGB*> (out.getLinePointer (j));

            // A transparent pixel comes out as 0 from the same arithmetic (its factor is 0), so
            // with clearing wanted the pixels need no test and go a block at a time.
            if (byKernel)
            {
                kernels.colourFromSamples (alphas, reds.data(), greens.data(), blues.data(), p, width);
                continue;
            }

            // The row's pixels between the samples.
            for (size_t a = 0; a + 1 < (size_t) columns; ++a)
            {
                for (size_t q = 0; q < 4; ++q)
                {
                    const auto fx = (float) q * 0.25f;
                    pixelReds[a * 4 + q] = reds[a] + (reds[a + 1] - reds[a]) * fx;
                    pixelGreens[a * 4 + q] = greens[a] + (greens[a + 1] - greens[a]) * fx;
                    pixelBlues[a * 4 + q] = blues[a] + (blues[a + 1] - blues[a]) * fx;
                }
            }

            const auto stride = alphaSource.pixelStride;

            for (int i = 0; i < width; ++i)
            {
                const auto alpha = alphas[i * stride];

                if (alpha == 0)
                {
                    if (clearTransparent)
                        p[i].setARGB (0, 0, 0, 0);

                    continue;
                }

                const auto k = (float) alpha * (1.0f / 255.0f);

                // Samples are 0..255, so each product stays within 0..alpha; adding a half rounds.
                p[i].setARGB (alpha, (juce::uint8) (pixelReds[(size_t) i] * k + 0.5f), (juce::uint8) (pixelGreens[(size_t) i] * k + 0.5f),
                              (juce::uint8) (pixelBlues[(size_t) i] * k + 0.5f));
            }
        }
    }
}

void GlowPainter::recolourFromSource (juce::Image& image, const ShapeSource& source, juce::Point<float> areaOrigin, float scale)
{
    if (! image.isValid() || image.getFormat() != juce::Image::ARGB || source == nullptr || ! (scale > 0.0f))
        return;

    const auto columns = image.getWidth() / 4 + 2;
    SamplePlanes samples;
    sampleSource (samples, source, columns, image.getHeight() / 4 + 2, areaOrigin, scale);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    colourRows (data, juce::PixelARGB::indexA, data, samples, columns, false);
}

void GlowPainter::colourFromSource (const juce::Image& coverageImage, juce::Image& target, const ShapeSource& source,
                                    juce::Point<float> areaOrigin, float scale)
{
    colourFromSource (coverageImage, target, source, areaOrigin, scale, target.getBounds());
}

void GlowPainter::colourFromSource (const juce::Image& coverageImage, juce::Image& target, const ShapeSource& source,
                                    juce::Point<float> areaOrigin, float scale, juce::Rectangle<int> within)
{
    if (! coverageImage.isValid() || coverageImage.getFormat() != juce::Image::SingleChannel
        || ! target.isValid() || target.getFormat() != juce::Image::ARGB || target.getBounds() != coverageImage.getBounds()
        || source == nullptr || ! (scale > 0.0f))
        return;

    within = within.getIntersection (target.getBounds());

    if (within.isEmpty())
        return;

    // The part is widened to the 4-pixel blocks of the sample grid on its left and top, so that
    // it samples where the whole image would and every pixel in it comes out the same.
    const auto left = within.getX() & ~3, top = within.getY() & ~3;
    const juce::Rectangle<int> part (left, top, within.getRight() - left, within.getBottom() - top);
    const auto columns = part.getWidth() / 4 + 2;
    const auto rows = part.getHeight() / 4 + 2;
    const juce::Image::BitmapData alphas (coverageImage, part.getX(), part.getY(), part.getWidth(), part.getHeight());
    std::vector<juce::uint8> needed;
    markNeededSamples (alphas, columns, rows, needed);
    SamplePlanes samples;

    // A source that brings a grid shares the samples with the other painters given it.
    const auto* sharing = source.target<SourceSampleGrid::Source>();

    if (sharing != nullptr && sharing->grid != nullptr)
        sharing->grid->prepare (areaOrigin, scale, target.getWidth() / 4 + 2, target.getHeight() / 4 + 2);

    sampleSource (samples, source, columns, rows, areaOrigin, scale, &needed, left / 4, top / 4, sharing);
    juce::Image::BitmapData out (target, part.getX(), part.getY(), part.getWidth(), part.getHeight(),
                                 juce::Image::BitmapData::writeOnly);
    colourRows (alphas, 0, out, samples, columns, true, &needed);
}
