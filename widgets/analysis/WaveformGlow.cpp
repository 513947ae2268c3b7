/*
 * Draws a waveform's glow from a blurred coverage picture that is kept between paints, so that a
 * scrolling history usually needs just its two ends blurred again. Paint looks for a kept picture
 * that fits, moves it along or blurs it whole, copies it into a second picture whose edges are
 * faded, and lets the colouring step tint and draw that. The kept picture stays unfaded because a
 * faded edge would otherwise travel inwards with the scroll. The layers must be set before the
 * geometry key is taken, as the key includes them.
 */
#include "widgets/analysis/WaveformGlow.h"

#include "ui/AlphaByte.h"
#include "ui/render/PixelAnchor.h"
#include "ui/glow/SourceColouredGlow.h"
#include "ui/WidgetPaintStyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
    // The audio meters' glow style, whose layers the waveform shares.
    constexpr int glowStyle = 5;


    // Either way the caller gets an all-zero image to render into. The format matters only when a
    // new image is made.
    void makeOrClear (juce::Image& image, juce::Image::PixelFormat format, int width, int height)
    {
        if (SourceColouredGlow::sizeMatches (image, width, height))
            image.clear (image.getBounds());
        else
            image = juce::Image (format, width, height, true, juce::SoftwareImageType());
    }
}

// Three placeholder layers, one for each that setLayers fills in before the first blur.
WaveformGlow::WaveformGlow()
    : shadow { { juce::Colour (0x00000000u), 1, {}, 0 },
               { juce::Colour (0x00000000u), 1, {}, 0 },
               { juce::Colour (0x00000000u), 1, {}, 0 } }
{
}

WaveformGlow::~WaveformGlow() = default;

// A change of glow amount alters the layers' alpha, which geometryKey includes, so kept pictures
// made with the old amount stop matching.
void WaveformGlow::setLayers()
{
    // White: the shape source colours the coverage afterwards.
    const auto amount = (double) WidgetPaintStyle::glowAmount();
    const auto factors = glowFactors (glowStyle);

    for (int k = 0; k < 3; ++k)
    {
        const auto& f = factors[(size_t) k];
        const auto layerColour = juce::Colour (0xFFFFFFFFu).withAlpha (alphaByte ((double) f.alpha * amount));
        const auto layerRadius = glowLayerRadius (f.radius, radius);

        if (shadow.getLayer (k).colour != layerColour)
            shadow.setColour (k, layerColour);

        if (shadow.getLayer (k).radius != layerRadius)
            shadow.setRadius (k, layerRadius);
    }
}

// At a scale of 1.5, two columns are exactly 3 pixels but one column is 1.5 and fails. The
// tolerance absorbs the rounding of a float scale.
bool WaveformGlow::movesByWholePixels (juce::int64 columns, float scale) noexcept
{
    const auto exact = (double) columns * (double) scale;
    return std::abs (exact - std::round (exact)) <= 1.0e-3;
}

// Covers what shapes the coverage except the history's position, which paint compares by step.
// Colours are absent because the coverage is white and tinted later.
juce::uint64 WaveformGlow::geometryKey (juce::Rectangle<int> area, int columns, int historyKey, juce::uint64 scaleAndPhase) const
{
    // Going through 32 bits first keeps a negative coordinate's sign from spilling into the other
    // half.
    auto h = SourceColouredGlow::fold (0x2545F4914F6CDD1Dull, (juce::uint64) (juce::uint32) area.getX() << 32 | (juce::uint32) area.getY());
    h = SourceColouredGlow::fold (h, (juce::uint64) (juce::uint32) area.getWidth() << 32 | (juce::uint32) area.getHeight());
    h = SourceColouredGlow::fold (h, (juce::uint64) (juce::uint32) columns << 32 | (juce::uint32) historyKey);
    h = SourceColouredGlow::fold (h, scaleAndPhase);

    for (int k = 0; k < shadow.getNumLayers(); ++k)
        h = SourceColouredGlow::fold (h, (juce::uint64) shadow.getLayer (k).colour.getAlpha() << 32 | (juce::uint32) shadow.getLayer (k).radius);

    return h == 0 ? 1 : h;
}

// historyStep counts the columns the history has advanced. Moving old pixels along assumes that
// past columns keep their shape, so historyKey has to change whenever they don't.
void WaveformGlow::paint (juce::Graphics& g, juce::Rectangle<int> area, int columns, juce::int64 historyStep, int historyKey,
                          const EnvelopeBuilder& envelopes, const GlowPainter::ShapeSource& colours, juce::uint64 coloursHash)
{
    if (columns < 1 || envelopes == nullptr || colours == nullptr)
        return;

    const PixelAnchor anchor (g, area.getPosition().toFloat());
    const auto size = SourceColouredGlow::imageBounds (anchor, area);

    if (size.isEmpty())
        return;

    setLayers();
    const auto geometry = geometryKey (area, columns, historyKey, anchor.keyBits());
    const auto holds = [&] (const Unfaded& u) { return u.geometry == geometry && u.image.isValid() && u.image.getBounds() == size; };
    auto scrolled = historyStep - last.step;
    auto kept = holds (last);

    // Moved by a fraction of a pixel: the last coverage is kept aside, and this one is moved on
    // from one kept earlier that the history has since moved on from by whole pixels (or, with
    // none, drawn over the oldest).
    if (kept && scrolled > 0 && ! movesByWholePixels (scrolled, anchor.getScale()))
    {
        // At a scale of 1.5, steps 10 and 11 are each blurred whole. Step 12 is 1.5 pixels past
        // step 11 but 3 pixels past step 10, so the picture of step 10 is swapped in and only its
        // ends are redone; step 13 then continues from step 11 in the same way.
        const auto movedOnFrom = [&] (const Unfaded& e)
        {
            return e.geometry == geometry && e.image.isValid() && historyStep > e.step
                   && movesByWholePixels (historyStep - e.step, anchor.getScale());
        };

        auto* next = std::find_if (earlier.begin(), earlier.end(), movedOnFrom);

        if (next == earlier.end())
            next = std::min_element (earlier.begin(), earlier.end(), [] (const Unfaded& a, const Unfaded& b)
            {
                // Unused slots sort first, then the lowest step, so a useful picture is given up
                // last.
                return a.image.isValid() == b.image.isValid() ? a.step < b.step : ! a.image.isValid();
            });

        std::swap (last, *next);
        // Both values described the picture just put aside and must be taken again for the one
        // swapped in.
        scrolled = historyStep - last.step;
        kept = holds (last);
    }

    // With the same geometry and step the faded coverage is still right, and only the colouring
    // runs.
    if (! kept || scrolled != 0)
    {
        if (! (kept && blurEnds (envelopes, columns, scrolled, anchor)))
            blurWhole (envelopes, columns, size, anchor);

        last.geometry = geometry;
        last.step = historyStep;
        fadeCoverage (anchor.getScale());
        colouring.coverageChanged();
    }

    colouring.draw (g, coverage, anchor, colours, coloursHash);
}

void WaveformGlow::fadeCoverage (float scale)
{
    const auto width = last.image.getWidth(), height = last.image.getHeight();

    // No clearing is needed, as each row is overwritten in full below.
    if (! SourceColouredGlow::sizeMatches (coverage, width, height))
        coverage = juce::Image (juce::Image::SingleChannel, width, height, false, juce::SoftwareImageType());

    {
        const juce::Image::BitmapData from (last.image, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (coverage, juce::Image::BitmapData::writeOnly);

        // Copied row by row because a line may be padded beyond its width; a single-channel pixel
        // is one byte.
        for (int y = 0; y < height; ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) width);
    }

    GlowPainter::fadeEdges (coverage, juce::roundToInt ((float) fadeRadius * scale));
}

void WaveformGlow::blurWhole (const EnvelopeBuilder& envelopes, int columns, juce::Rectangle<int> size, const PixelAnchor& anchor)
{
    makeOrClear (last.image, juce::Image::SingleChannel, size.getWidth(), size.getHeight());
    path.clear();
    envelopes (path, 0, columns - 1);
    shadow.renderAlphaInto (last.image, path, std::nullopt, anchor.getScale(), anchor.toPicture ({}));
    ++wholeBlurs;
}

// Returns false before touching any pixel when the picture cannot be moved along, and paint then
// blurs it whole. A history that went backwards is one such case.
bool WaveformGlow::blurEnds (const EnvelopeBuilder& envelopes, int columns, juce::int64 scrolled, const PixelAnchor& anchor)
{
    // Moving the coverage along is exact only when the history moved by whole pixels, as it
    // does at every whole display scale.
    const auto scale = anchor.getScale();
    const auto shift = (int) std::lround ((double) scrolled * (double) scale);
    const auto width = last.image.getWidth();

    if (scrolled <= 0 || ! movesByWholePixels (scrolled, scale) || shift > width)
        return false;

    // A column's points shape the pixels beside them, and the blur spreads those by three box
    // passes of about half a layer's radius each; four more pixels keep clear of rounding.
    auto widest = 0;

    for (int k = 0; k < shadow.getNumLayers(); ++k)
        widest = juce::jmax (widest, shadow.getLayer (k).radius);

    // With a widest radius of 10 at scale 1, reach is 19. For a width of 400 and a shift of 2,
    // rightStart is 379: pixels 379 to 399 are redone because the old blur ended there without the
    // new columns, and pixels 0 to 18 because they still hold light from columns that have
    // scrolled out.
    const auto reach = (int) std::ceil (1.5 * widest * scale) + 4;
    const auto rightStart = width - shift - reach;

    // Only while the ends' blurs are apart and narrower than the whole.
    if (rightStart - reach <= 2 * reach)
        return false;

    {
        juce::Image::BitmapData data (last.image, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < data.height; ++y)
        {
            auto* row = data.getLinePointer (y);
            // The regions overlap, which memmove allows and memcpy does not.
            std::memmove (row, row + shift, (size_t) (width - shift));
            std::memset (row + width - shift, 0, (size_t) shift);
        }
    }

    // The columns whose points reach a pixel (columns stand at their logical x).
    const auto columnAt = [&anchor] (int pixel) { return anchor.toLogical ({ (float) pixel, 0.0f }).x; };
    // Each strip takes columns from one reach beyond its inner edge, and rounding outwards can
    // only add a column. In the example above, the right strip starts from pixel 360 and the left
    // one runs to pixel 38.
    const auto firstRight = juce::jlimit (0, columns - 1, (int) std::floor (columnAt (rightStart - reach)));
    const auto lastLeft = juce::jlimit (0, columns - 1, (int) std::ceil (columnAt (2 * reach)));

    blurColumns (envelopes, firstRight, columns - 1, rightStart, width, anchor);
    blurColumns (envelopes, 0, lastLeft, 0, reach, anchor);
    ++endBlurs;
    return true;
}

void WaveformGlow::blurColumns (const EnvelopeBuilder& envelopes, int firstColumn, int lastColumn, int firstPixel, int endPixel,
                                const PixelAnchor& anchor)
{
    // The envelopes cut off at firstColumn and lastColumn have ends of their own there, which
    // the caller keeps a reach away from the pixels taken.
    const auto stripWidth = endPixel - firstPixel;
    const auto height = last.image.getHeight();

    // The scratch image only grows in width while the height stays the same, so the two strips of
    // different widths can share it.
    if (! (scratch.isValid() && scratch.getWidth() >= stripWidth && scratch.getHeight() == height))
        scratch = juce::Image (juce::Image::SingleChannel, juce::jmax (stripWidth, scratch.isValid() ? scratch.getWidth() : 0), height,
                               true, juce::SoftwareImageType());
    else
        scratch.clear (scratch.getBounds());

    path.clear();
    envelopes (path, firstColumn, lastColumn);
    // Shifting by firstPixel puts the strip's first pixel at the scratch image's left edge.
    shadow.renderAlphaInto (scratch, path, std::nullopt, anchor.getScale(), anchor.toPicture ({}) - juce::Point<float> ((float) firstPixel, 0.0f));

    const juce::Image::BitmapData from (scratch, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (last.image, juce::Image::BitmapData::readWrite);

    // The strip replaces the old pixels instead of adding to them, since it already holds the
    // light of each column within reach.
    for (int y = 0; y < height; ++y)
        std::memcpy (to.getPixelPointer (firstPixel, y), from.getLinePointer (y), (size_t) stripWidth);
}
