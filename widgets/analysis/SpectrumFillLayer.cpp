/*
 * Fills the area below a curve by computing each physical pixel column itself and blending the
 * finished layer in one draw. paint sizes the layer, flattens the curve into layer pixels, then
 * for each column from left to right measures the curve, mixes the colour and writes the rows. The
 * layer and its per-column records survive between frames, so they must always change together:
 * writeColumn trusts the records to know which rows to clear and which to leave alone.
 */
#include "widgets/analysis/SpectrumFillLayer.h"

#include "ui/render/PixelAnchor.h"

#include <cmath>

// The curve has to run from left to right, because the search through its segments never goes
// back. columnColours must hold 32-bit ARGB pixels, at least columnCount of them in its first row,
// as its memory is read directly.
bool SpectrumFillLayer::paint (juce::Graphics& g, const juce::Path& curve, const juce::Image& columnColours, juce::Point<float> corner,
                               float bottom, int columnCount)
{
    const PixelAnchor anchor (g, corner);
    const auto size = anchor.pictureBoundsFor ({ (float) columnCount, juce::jmax (1.0f, bottom - corner.y) });

    if (size.getWidth() < 1 || size.getHeight() < 1)
        return false;

    resize (size.getWidth(), size.getHeight());

    if (! traceCurve (curve, anchor))
        return false;

    const juce::Image::BitmapData colours (columnColours, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData pixels (layer, juce::Image::BitmapData::readWrite);
    // Shared by all columns: each search resumes at the segment where the previous column stopped,
    // so the curve is walked once per frame.
    size_t segment = 0;
    auto highestRow = layer.getHeight();

    for (int c = 0; c < layer.getWidth(); ++c)
    {
        const auto measured = measureColumn (c, segment);
        const auto colour = colourOfColumn (c, anchor, colours, columnCount, corner.x);
        highestRow = juce::jmin (highestRow, writeColumn (pixels, c, measured, colour));
    }

    // Only the rows the fill reaches are blended.
    anchor.draw (g, layer, layer.getBounds().withTop (highestRow));
    return true;
}

// A new layer starts transparent, and the records say so: a top equal to the height means there
// are no rows to clear, and a solid start equal to the height means none can be kept.
void SpectrumFillLayer::resize (int width, int height)
{
    if (layer.getWidth() == width && layer.getHeight() == height)
        return;

    layer = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    tops.assign ((size_t) width, height);
    solidFrom.assign ((size_t) width, height);
    solidColours.assign ((size_t) width, 0);
}

bool SpectrumFillLayer::traceCurve (const juce::Path& curve, const PixelAnchor& anchor)
{
    outline.clear();

    for (juce::PathFlatteningIterator it (curve, anchor.logicalToPicture(), juce::Path::defaultToleranceForMeasurement); it.next();)
    {
        // Each step gives a line's two ends; the start is needed only once, as later lines add
        // their far end.
        if (outline.empty())
            outline.push_back ({ it.x1, it.y1 });

        outline.push_back ({ it.x2, it.y2 });
    }

    return outline.size() >= 2;
}

SpectrumFillLayer::ColumnHeights SpectrumFillLayer::measureColumn (int column, size_t& segment) const
{
    const auto height = (float) layer.getHeight();
    const auto first = outline.front().x;
    const auto last = outline.back().x;
    ColumnHeights measured;
    auto top = height, lowest = 0.0f;
    auto inside = 0;

    for (int k = 0; k < samples; ++k)
    {
        // Samples sit at the middle of sixteen equal slices: column 10 is measured from 10.03125
        // to 10.96875.
        const auto x = (float) column + ((float) k + 0.5f) / (float) samples;

        // Beyond the curve's ends the height is the layer's bottom, so the sample covers nothing.
        // It is left out of top and lowest, and inside then stays below samples.
        if (x < first || x > last)
        {
            measured.heights[(size_t) k] = height;
            continue;
        }

        // The bound keeps segment + 1 a valid index, so the last line is used to the end.
        while (segment + 2 < outline.size() && outline[segment + 1].x < x)
            ++segment;

        const auto a = outline[segment];
        const auto b = outline[segment + 1];
        // Linear between the two points: from (10, 40) to (12, 44), x 10.5 gives t 0.25 and y 41.
        // A vertical line would divide by zero and takes its far end instead.
        const auto t = b.x > a.x ? juce::jlimit (0.0f, 1.0f, (x - a.x) / (b.x - a.x)) : 1.0f;
        const auto y = juce::jlimit (0.0f, height, a.y + t * (b.y - a.y));
        measured.heights[(size_t) k] = y;
        top = juce::jmin (top, y);
        lowest = juce::jmax (lowest, y);
        ++inside;
    }

    measured.top = top;
    measured.lowest = lowest;
    measured.inside = inside;
    return measured;
}

juce::PixelARGB SpectrumFillLayer::colourOfColumn (int column, const PixelAnchor& anchor, const juce::Image::BitmapData& colours,
                                                   int columnCount, float plotLeft) const
{
    const auto columnColour = [&colours, columnCount] (int c)
    {
        // The double remainder also wraps negative columns: -1 of 400 reads column 399.
        return *reinterpret_cast<const juce::PixelARGB*> (colours.getPixelPointer ((c % columnCount + columnCount) % columnCount, 0));
    };

    // The plot column under this pixel's centre, and how far towards the next.
    const auto u = anchor.toLogical ({ (float) column + 0.5f, 0.0f }).x - plotLeft - 0.5f;
    const auto before = (int) std::floor (u);
    auto colour = columnColour (before);

    // A centre 2.75 pixels into the plot gives u 2.25, so column 2 is blended 64/256 towards
    // column 3.
    if (const auto towards = u - (float) before; towards > 0.0f)
        colour.tween (columnColour (before + 1), (juce::uint32) juce::roundToInt (towards * 256.0f));

    return colour;
}

int SpectrumFillLayer::writeColumn (juce::Image::BitmapData& pixels, int column, const ColumnHeights& measured, juce::PixelARGB colour)
{
    // Everything the row loop reads is held locally: the pixel writes could otherwise be taken
    // to change it, and it would be read again for every row.
    const auto height = layer.getHeight();
    const auto heights = measured.heights;
    const auto partial = measured.inside < samples;
    // Rows from firstRow up to wholeFrom are crossed by the curve. With top 50.3 and lowest 52.6
    // those are rows 50 to 52, and the column is whole from 53. A column with no sample on the
    // curve has its first row at the height, so nothing is written.
    const auto firstRow = juce::jlimit (0, height, (int) std::floor (measured.top));
    const auto wholeFrom = juce::jlimit (firstRow, height, (int) std::ceil (measured.lowest));
    auto* const columnTop = pixels.getPixelPointer (column, 0);
    const auto lineStride = (size_t) pixels.lineStride;
    const auto pixelAt = [columnTop, lineStride] (int row) { return reinterpret_cast<juce::PixelARGB*> (columnTop + (size_t) row * lineStride); };

    // Clears what the last frame left above the new top: if the column began at 40 and now begins
    // at 50, rows 40 to 49 become transparent.
    for (int r = tops[(size_t) column]; r < firstRow; ++r)
        pixelAt (r)->setARGB (0, 0, 0, 0);

    tops[(size_t) column] = firstRow;

    // Below the curve a column is its colour whole; the rows that were that already, the last
    // frame, are kept as they are.
    const auto keptFrom = solidColours[(size_t) column] == colour.getNativeARGB() ? juce::jmax (solidFrom[(size_t) column], firstRow) : height;
    // A column the curve covers only in part has no whole rows, so none is recorded for the next
    // frame to keep.
    const auto solid = partial ? height : wholeFrom;
    solidFrom[(size_t) column] = solid;
    solidColours[(size_t) column] = colour.getNativeARGB();

    for (int r = firstRow; r < height; ++r)
    {
        // Both tests are needed: the row must have been solid last frame and be solid now.
        if (r >= keptFrom && r >= solid)
            break;

        auto covered = 0.0f;

        if (r < wholeFrom || partial)
        {
            for (const auto y : heights)
                covered += juce::jlimit (0.0f, 1.0f, (float) r + 1.0f - y);

            covered /= (float) samples;
        }
        else
        {
            covered = 1.0f;
        }

        auto pixel = colour;
        const auto level = juce::roundToInt (covered * 255.0f);

        // The colour is premultiplied, so scaling by the level fades all four channels together: a
        // cover of 0.4 gives level 102.
        if (level < 255)
            pixel.multiplyAlpha (level);

        *pixelAt (r) = pixel;
    }

    return firstRow;
}
