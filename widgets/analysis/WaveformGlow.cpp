#include "widgets/analysis/WaveformGlow.h"

#include "ui/AlphaByte.h"
#include "ui/SourceColouredGlow.h"
#include "ui/WidgetPaintStyle.h"

#include <cmath>
#include <cstring>

namespace
{
    // The audio meters' glow style, whose layers the waveform shares.
    constexpr int glowStyle = 5;


    void makeOrClear (juce::Image& image, juce::Image::PixelFormat format, int width, int height)
    {
        if (SourceColouredGlow::sizeMatches (image, width, height))
            image.clear (image.getBounds());
        else
            image = juce::Image (format, width, height, true, juce::SoftwareImageType());
    }
}

WaveformGlow::WaveformGlow()
    : shadow { { juce::Colour (0x00000000u), 1, {}, 0 },
               { juce::Colour (0x00000000u), 1, {}, 0 },
               { juce::Colour (0x00000000u), 1, {}, 0 } }
{
}

WaveformGlow::~WaveformGlow() = default;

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

juce::uint64 WaveformGlow::geometryKey (juce::Rectangle<int> area, int columns, int historyKey, float scale) const
{
    auto h = SourceColouredGlow::fold (0x2545F4914F6CDD1Dull, (juce::uint64) (juce::uint32) area.getX() << 32 | (juce::uint32) area.getY());
    h = SourceColouredGlow::fold (h, (juce::uint64) (juce::uint32) area.getWidth() << 32 | (juce::uint32) area.getHeight());
    h = SourceColouredGlow::fold (h, (juce::uint64) (juce::uint32) columns << 32 | (juce::uint32) historyKey);
    h = SourceColouredGlow::fold (h, (juce::uint64) GlowPainter::hashRound ((double) scale * 1000.0));

    for (int k = 0; k < shadow.getNumLayers(); ++k)
        h = SourceColouredGlow::fold (h, (juce::uint64) shadow.getLayer (k).colour.getAlpha() << 32 | (juce::uint32) shadow.getLayer (k).radius);

    return h == 0 ? 1 : h;
}

void WaveformGlow::paint (juce::Graphics& g, juce::Rectangle<int> area, int columns, juce::int64 historyStep, int historyKey,
                          const EnvelopeBuilder& envelopes, const GlowPainter::ShapeSource& colours, juce::uint64 coloursHash)
{
    if (columns < 1 || envelopes == nullptr || colours == nullptr)
        return;

    auto scale = 1.0f;
    const auto size = SourceColouredGlow::imageBounds (g, area, scale);

    if (size.isEmpty())
        return;

    const auto width = size.getWidth(), height = size.getHeight();

    setLayers();
    const auto geometry = geometryKey (area, columns, historyKey, scale);
    const auto scrolled = historyStep - lastStep;
    const auto kept = geometry == lastGeometry && SourceColouredGlow::sizeMatches (unfaded, width, height);

    if (! kept || scrolled != 0)
    {
        // Moving the coverage along is exact only where a column is a whole image pixel.
        const auto canScroll = kept && scale == 1.0f && area.getPosition().isOrigin() && columns == width
                               && scrolled > 0 && scrolled <= (juce::int64) width;

        if (! (canScroll && blurEnds (envelopes, columns, (int) scrolled)))
            blurWhole (envelopes, columns, width, height,
                       { -juce::roundToInt ((float) area.getX() * scale), -juce::roundToInt ((float) area.getY() * scale) }, scale);

        lastGeometry = geometry;
        lastStep = historyStep;

        if (! SourceColouredGlow::sizeMatches (coverage, width, height))
            coverage = juce::Image (juce::Image::SingleChannel, width, height, false, juce::SoftwareImageType());

        {
            const juce::Image::BitmapData from (unfaded, juce::Image::BitmapData::readOnly);
            juce::Image::BitmapData to (coverage, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < height; ++y)
                std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) width);
        }

        GlowPainter::fadeEdges (coverage, juce::roundToInt ((float) fadeRadius * scale));
        colouring.coverageChanged();
    }

    colouring.draw (g, coverage, area, scale, colours, coloursHash);
}

void WaveformGlow::blurWhole (const EnvelopeBuilder& envelopes, int columns, int width, int height, juce::Point<int> imageOrigin,
                              float scale)
{
    makeOrClear (unfaded, juce::Image::SingleChannel, width, height);
    path.clear();
    envelopes (path, 0, columns - 1);
    shadow.renderAlphaInto (unfaded, path, std::nullopt, scale, imageOrigin);
    ++wholeBlurs;
}

bool WaveformGlow::blurEnds (const EnvelopeBuilder& envelopes, int columns, int scrolled)
{
    // A column's points shape the pixels beside them, and the blur spreads those by three box
    // passes of about half a layer's radius each; four more pixels keep clear of rounding.
    auto widest = 0;

    for (int k = 0; k < shadow.getNumLayers(); ++k)
        widest = juce::jmax (widest, shadow.getLayer (k).radius);

    const auto reach = (int) std::ceil (1.5 * widest) + 4;
    const auto width = unfaded.getWidth();
    const auto rightStart = width - scrolled - reach;

    // Only while the ends' blurs are apart and narrower than the whole.
    if (rightStart - reach <= 2 * reach)
        return false;

    {
        juce::Image::BitmapData data (unfaded, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < data.height; ++y)
        {
            auto* row = data.getLinePointer (y);
            std::memmove (row, row + scrolled, (size_t) (width - scrolled));
            std::memset (row + width - scrolled, 0, (size_t) scrolled);
        }
    }

    blurColumns (envelopes, rightStart - reach, columns - 1, rightStart, width);
    blurColumns (envelopes, 0, 2 * reach, 0, reach);
    ++endBlurs;
    return true;
}

void WaveformGlow::blurColumns (const EnvelopeBuilder& envelopes, int firstColumn, int lastColumn, int firstPixel, int endPixel)
{
    // The envelopes cut off at firstColumn and lastColumn have ends of their own there, which
    // the caller keeps a reach away from the pixels taken.
    const auto stripWidth = endPixel - firstPixel;
    const auto height = unfaded.getHeight();

    if (! (scratch.isValid() && scratch.getWidth() >= stripWidth && scratch.getHeight() == height))
        scratch = juce::Image (juce::Image::SingleChannel, juce::jmax (stripWidth, scratch.isValid() ? scratch.getWidth() : 0), height,
                               true, juce::SoftwareImageType());
    else
        scratch.clear (scratch.getBounds());

    path.clear();
    envelopes (path, firstColumn, lastColumn);
    shadow.renderAlphaInto (scratch, path, std::nullopt, 1.0f, { -firstPixel, 0 });

    const juce::Image::BitmapData from (scratch, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (unfaded, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < height; ++y)
        std::memcpy (to.getPixelPointer (firstPixel, y), from.getLinePointer (y), (size_t) stripWidth);
}
