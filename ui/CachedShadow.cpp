#include "ui/CachedShadow.h"

#include <array>
#include <cmath>

namespace
{
    /** One box-blur pass along rows (or along columns when vertical) of a single-channel image. */
    void boxBlurPass (juce::Image::BitmapData& data, int boxRadius, bool vertical)
    {
        const auto length = vertical ? data.height : data.width;
        const auto lines = vertical ? data.width : data.height;
        const auto step = vertical ? data.lineStride : data.pixelStride;
        const auto window = 2 * boxRadius + 1;

        std::vector<juce::uint8> source ((size_t) length);

        for (int line = 0; line < lines; ++line)
        {
            auto* first = vertical ? data.getPixelPointer (line, 0) : data.getLinePointer (line);

            for (int i = 0; i < length; ++i)
                source[(size_t) i] = first[i * step];

            // Running sum over a window that treats pixels beyond the edges as empty.
            int sum = 0;
            for (int i = 0; i <= juce::jmin (boxRadius, length - 1); ++i)
                sum += source[(size_t) i];

            for (int i = 0; i < length; ++i)
            {
                first[i * step] = (juce::uint8) ((sum + window / 2) / window);

                const auto entering = i + boxRadius + 1;
                const auto leaving = i - boxRadius;

                if (entering < length)
                    sum += source[(size_t) entering];
                if (leaving >= 0)
                    sum -= source[(size_t) leaving];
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
        const auto ideal = std::sqrt (12.0 * sigma * sigma / passes + 1.0);
        const auto boxRadius = juce::jmax (1, (int) std::lround ((ideal - 1.0) / 2.0));

        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

        for (int pass = 0; pass < passes; ++pass)
        {
            boxBlurPass (data, boxRadius, false);
            boxBlurPass (data, boxRadius, true);
        }
    }
}

CachedShadow::CachedShadow (std::initializer_list<Layer> newLayers)
{
    for (const auto& layer : newLayers)
        if ((int) layers.size() < maxLayers)
            layers.push_back ({ layer, {}, {}, false, {}, {}, false });
}

const CachedShadow::Layer& CachedShadow::getLayer (int index) const
{
    return layers[(size_t) index].layer;
}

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
    renderLayers (g, path, std::nullopt);
}

void CachedShadow::render (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke)
{
    renderLayers (g, path, stroke);
}

void CachedShadow::updateMasks (const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke, float scale)
{
    if (! (path == cachedPath) || stroke != cachedStroke || scale != cachedScale)
    {
        cachedPath = path;
        cachedStroke = stroke;
        cachedScale = scale;

        for (auto& cached : layers)
            cached.valid = false;
    }

    for (auto& cached : layers)
        if (! cached.valid)
            blurLayer (cached, scale);
}

void CachedShadow::renderLayers (juce::Graphics& g, const juce::Path& path,
                               const std::optional<juce::PathStrokeType>& stroke)
{
    if (path.isEmpty() || layers.empty())
        return;

    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    updateMasks (path, stroke, scale);

    for (auto& cached : layers)
    {
        if (cached.mask.isNull() || cached.layer.colour.isTransparent())
            continue;

        // A tinted image is drawn as a plain image; filling through the mask as a clip would
        // turn it into an edge table on every draw, which costs far more.
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        g.setOpacity (1.0f);
        g.drawImageAt (tintedMask (cached),
                       cached.origin.x + juce::roundToInt ((float) cached.layer.offset.x * scale),
                       cached.origin.y + juce::roundToInt ((float) cached.layer.offset.y * scale));
    }
}

const juce::Image& CachedShadow::tintedMask (CachedLayer& cached)
{
    if (cached.tintValid && cached.tintedColour == cached.layer.colour)
        return cached.tinted;

    const auto width = cached.mask.getWidth();
    const auto height = cached.mask.getHeight();

    if (! (cached.tinted.isValid() && cached.tinted.getBounds() == cached.mask.getBounds()))
        cached.tinted = juce::Image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());

    cached.tintedColour = cached.layer.colour;
    cached.tintValid = true;
    const auto colour = cached.layer.colour.getPixelARGB(); // premultiplied
    const juce::uint32 a = colour.getAlpha(), r = colour.getRed(), gr = colour.getGreen(), b = colour.getBlue();

    const juce::Image::BitmapData maskData (cached.mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData tintData (cached.tinted, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* m = maskData.getLinePointer (y);
        auto* out = reinterpret_cast<juce::PixelARGB*> (tintData.getLinePointer (y));

        for (int x = 0; x < width; ++x)
        {
            const juce::uint32 level = m[x * maskData.pixelStride];
            out[x].setARGB ((juce::uint8) ((a * level + 127) / 255), (juce::uint8) ((r * level + 127) / 255),
                            (juce::uint8) ((gr * level + 127) / 255), (juce::uint8) ((b * level + 127) / 255));
        }
    }

    return cached.tinted;
}

void CachedShadow::renderInto (juce::Image& target, const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke,
                               float scale, juce::Point<int> targetOrigin)
{
    if (path.isEmpty() || layers.empty() || ! target.isValid() || target.getFormat() != juce::Image::ARGB)
        return;

    updateMasks (path, stroke, juce::jmax (1.0f, scale));
    const auto maskScale = cachedScale;
    juce::Image::BitmapData out (target, juce::Image::BitmapData::readWrite);

    for (auto& cached : layers)
    {
        if (cached.mask.isNull() || cached.layer.colour.isTransparent())
            continue;

        const auto left = cached.origin.x + juce::roundToInt ((float) cached.layer.offset.x * maskScale) + targetOrigin.x;
        const auto top = cached.origin.y + juce::roundToInt ((float) cached.layer.offset.y * maskScale) + targetOrigin.y;
        const auto area = juce::Rectangle<int> (left, top, cached.mask.getWidth(), cached.mask.getHeight())
                              .getIntersection (target.getBounds());

        if (area.isEmpty())
            continue;

        // The layer's colour at every mask level, premultiplied.
        const auto colour = cached.layer.colour.getPixelARGB();
        const juce::uint32 ca = colour.getAlpha(), cr = colour.getRed(), cg = colour.getGreen(), cb = colour.getBlue();
        std::array<juce::PixelARGB, 256> atLevel;

        for (juce::uint32 level = 0; level < 256; ++level)
            atLevel[level].setARGB ((juce::uint8) ((ca * level + 127) / 255), (juce::uint8) ((cr * level + 127) / 255),
                                    (juce::uint8) ((cg * level + 127) / 255), (juce::uint8) ((cb * level + 127) / 255));

        const juce::Image::BitmapData mask (cached.mask, juce::Image::BitmapData::readOnly);

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto* m = mask.getPixelPointer (area.getX() - left, y - top);
            auto* d = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (area.getX(), y));

            for (int x = 0; x < area.getWidth(); ++x, m += mask.pixelStride, ++d)
                if (*m != 0)
                    d->blend (atLevel[*m]);
        }
    }
}

void CachedShadow::blurLayer (CachedLayer& cached, float scale)
{
    cached.valid = true;
    cached.mask = {};
    cached.tintValid = false;
    ++blurCount;

    const auto radius = (float) juce::jmax (0, cached.layer.radius) * scale;
    const auto spread = (float) juce::jmax (0, cached.layer.spread) * scale;

    auto shape = cachedPath;
    shape.applyTransform (juce::AffineTransform::scale (scale));

    if (cachedStroke.has_value())
    {
        juce::Path stroked;
        juce::PathStrokeType scaledStroke (*cachedStroke);
        scaledStroke.setStrokeThickness (cachedStroke->getStrokeThickness() * scale);
        scaledStroke.createStrokedPath (stroked, shape);
        shape = stroked;
    }

    // Room for the spread and for the blur to fade out on every side.
    const auto margin = (int) std::ceil (radius * 1.5f + spread) + 2;
    const auto bounds = shape.getBounds().getSmallestIntegerContainer().expanded (margin);

    if (bounds.isEmpty() || bounds.getWidth() > 16384 || bounds.getHeight() > 16384)
        return;

    juce::Image mask (juce::Image::SingleChannel, bounds.getWidth(), bounds.getHeight(), true,
                      juce::SoftwareImageType());
    {
        juce::Graphics mg (mask);
        mg.setOrigin (-bounds.getPosition());
        mg.setColour (juce::Colours::white);
        mg.fillPath (shape);

        if (spread > 0.0f)
            mg.strokePath (shape, juce::PathStrokeType (2.0f * spread, juce::PathStrokeType::curved));
    }

    gaussianBlur (mask, radius);
    cached.mask = mask;
    cached.origin = bounds.getPosition();
}
