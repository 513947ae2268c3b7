#include "ui/glow/CachedShadow.h"

#include "ui/render/BoxBlur.h"
#include "ui/render/DirectPixelTarget.h"
#include "ui/render/MaskLayer.h"
#include "ui/render/PixelAnchor.h"
#include "ui/render/PixelClearing.h"
#include "ui/render/PixelKernels.h"
#include "ui/render/SoftwareImageBlend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace
{
    /** A position in a target split into the whole pixel and the fraction beyond it. */
    std::pair<juce::Point<int>, juce::Point<float>> wholeAndPhase (juce::Point<float> position)
    {
        const juce::Point<float> whole (std::floor (position.x), std::floor (position.y));
        return { whole.toInt(), position - whole };
    }

    /** A colour at every mask level 0..255, premultiplied and rounded to the nearest step. */
    std::array<juce::PixelARGB, 256> colourAtEveryLevel (juce::Colour colour)
    {
        const auto pixel = colour.getPixelARGB();
        const juce::uint32 a = pixel.getAlpha(), r = pixel.getRed(), g = pixel.getGreen(), b = pixel.getBlue();
        std::array<juce::PixelARGB, 256> atLevel;

        for (juce::uint32 level = 0; level < 256; ++level)
            atLevel[level].setARGB ((juce::uint8) ((a * level + 127) / 255), (juce::uint8) ((r * level + 127) / 255),
                                    (juce::uint8) ((g * level + 127) / 255), (juce::uint8) ((b * level + 127) / 255));

        return atLevel;
    }

    /** One row of a mask (maskStride bytes a level) in the colour atLevel gives each level, over
        a row of ARGB (destStride 4) or RGB (3) pixels, with the framework's arithmetic. A mask
        of one byte a level over ARGB pixels is tinted and blended in one pass by the pixel
        kernels (the colour itself being its tint at the full level). Otherwise, level 0 being
        transparent and leaving the pixel as it was, only the covered runs are tinted (into row)
        and blended; a run ends where eight uncovered pixels follow. Within a run the mask is
        tinted eight levels at a time: the uncovered pixels a run takes in come out transparent
        and are left as they were. */
    void blendTintedRow (const juce::uint8* m, int maskStride, const std::array<juce::PixelARGB, 256>& atLevel,
                         juce::uint8* d, int destStride, int width, std::vector<juce::PixelARGB>& row)
    {
        if (maskStride == 1 && destStride == 4)
        {
            PixelKernels::best().blendTintedRow (m, atLevel[255].getNativeARGB(), d, width);
            return;
        }

        if ((int) row.size() < width)
            row.resize ((size_t) width);

        const auto uncoveredEight = [maskStride, width] (const juce::uint8* levels, int x)
        {
            if (maskStride != 1 || x + 8 > width)
                return false;

            juce::uint64 eight;
            std::memcpy (&eight, levels + x, sizeof (eight));
            return eight == 0;
        };

        int x = 0;

        while (x < width)
        {
            while (uncoveredEight (m, x))
                x += 8;

            while (x < width && m[x * maskStride] == 0)
                ++x;

            const auto first = x;

            while (x < width && ! uncoveredEight (m, x))
            {
                if (maskStride == 1 && x + 8 <= width)
                {
                    for (int k = 0; k < 8; ++k)
                        row[(size_t) (x + k)] = atLevel[m[x + k]];

                    x += 8;
                    continue;
                }

                row[(size_t) x] = atLevel[m[x * maskStride]];
                ++x;
            }

            if (x > first)
                SoftwareImageBlend::blendRow (reinterpret_cast<const juce::uint8*> (row.data() + first), d + first * destStride,
                                              x - first, destStride);
        }
    }
}

CachedShadow::CachedShadow (std::initializer_list<Layer> newLayers)
{
    for (const auto& layer : newLayers)
    {
        if ((int) layers.size() >= maxLayers)
            break;

        layers.emplace_back().layer = layer;
    }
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
        cached.stamps.clear();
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
        cached.stamps.clear();
    }
}

void CachedShadow::shareKeptBlurs (const CachedShadow& other)
{
    if (&other == this || ! cachedPath.isEmpty() || other.cachedScale <= 0.0f)
        return;

    cachedScale = other.cachedScale;
    cachedStroke = other.cachedStroke;

    for (size_t k = 0; k < juce::jmin (layers.size(), other.layers.size()); ++k)
    {
        auto& cached = layers[k];
        const auto& theirs = other.layers[k];
        cached.layer.radius = theirs.layer.radius;
        cached.layer.spread = theirs.layer.spread;
        cached.valid = false;
        cached.stamps = theirs.stamps;
        cached.updates = theirs.updates;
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

void CachedShadow::prepare (const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke, float scale,
                            juce::Point<float> phase)
{
    if (! path.isEmpty() && ! layers.empty())
        updateMasks (path, stroke, scale, phase);
}

void CachedShadow::updateMasks (const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke, float scale,
                                juce::Point<float> phase)
{
    if (! (path == cachedPath) || stroke != cachedStroke || scale != cachedScale || phase != cachedPhase)
    {
        // The pieces' masks hold for another path or phase (each piece keeps its own place
        // within its pixel), not for another stroke or scale.
        const auto keepStamps = stroke == cachedStroke && scale == cachedScale;
        cachedPath = path;
        cachedStroke = stroke;
        cachedScale = scale;
        cachedPhase = phase;

        for (auto& cached : layers)
        {
            cached.valid = false;

            if (! keepStamps)
                cached.stamps.clear();
        }
    }

    for (auto& cached : layers)
        if (! cached.valid)
            blurLayer (cached);
}

void CachedShadow::renderLayers (juce::Graphics& g, const juce::Path& path,
                               const std::optional<juce::PathStrokeType>& stroke)
{
    if (path.isEmpty() || layers.empty())
        return;

    // The masks are made where the path's origin falls among the physical pixels.
    const PixelAnchor anchor (g, {});
    updateMasks (path, stroke, anchor.getScale(), anchor.getPhase());

    std::optional<DirectPixelTarget> target;   // made only for a mask blended straight

    for (auto& cached : layers)
    {
        if (cached.mask.isNull() || cached.layer.colour.isTransparent())
            continue;

        const auto placed = placeInTarget (cached, {});

        // A mask is tinted once and the tinted image drawn as long as its colour holds. A new
        // mask's first paint (it may not be painted again: lit shapes that come and go), and a
        // colour that changes on the same mask (a level that fades) while the masks turn over
        // every paint, blend the mask straight in its colour instead, row by row as the tinted
        // image would be and only inside the clip; should that colour hold for another paint,
        // it is tinted after all. (Tinting and drawing a picture once costs more than the one
        // straight blend.)
        const auto tintReady = cached.tintValid && cached.tintedColour == cached.layer.colour;
        const auto colourHeld = cached.blendedValid && cached.blendedColour == cached.layer.colour;
        const auto fleeting = cached.paintsOfMask == 0 || cached.lastMaskPaintedOnce || cached.tintValid;
        const auto straight = fleeting && ! tintReady && ! colourHeld;
        ++cached.paintsOfMask;

        if (straight && ! target.has_value())
            target.emplace (g);

        if (straight && target->isValid())
        {
            cached.blendedColour = cached.layer.colour;
            cached.blendedValid = true;
            const auto atLevel = colourAtEveryLevel (cached.layer.colour);
            const juce::Image::BitmapData mask (cached.mask, juce::Image::BitmapData::readOnly);
            const auto area = placed + anchor.getPixel();
            thread_local std::vector<juce::PixelARGB> row;

            target->visitRows (area, target->getClip(), [&] (juce::uint8* pixels, int x, int y, int count, int pixelStride)
            {
                blendTintedRow (mask.getPixelPointer (x - area.getX(), y - area.getY()), mask.pixelStride, atLevel,
                                pixels, pixelStride, count, row);
            });

            continue;
        }

        // A tinted image is drawn as a plain image; filling through the mask as a clip would
        // turn it into an edge table on every draw, which costs far more.
        const auto& tinted = tintedMask (cached);
        anchor.draw (g, tinted, tinted.getBounds(), placed.getPosition());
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
    const auto atLevel = colourAtEveryLevel (cached.layer.colour);
    const juce::Image::BitmapData maskData (cached.mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData tintData (cached.tinted, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* m = maskData.getLinePointer (y);

        // A mask of one byte a level is tinted by the pixel kernels (the colour itself being
        // its tint at the full level).
        if (maskData.pixelStride == 1)
        {
            PixelKernels::best().tintRow (m, atLevel[255].getNativeARGB(), tintData.getLinePointer (y), width);
            continue;
        }

        auto* out = reinterpret_cast<juce::PixelARGB*> (tintData.getLinePointer (y));

        for (int x = 0; x < width; ++x)
            out[x] = atLevel[m[x * maskData.pixelStride]];
    }

    return cached.tinted;
}

template <typename Composite>
juce::Rectangle<int> CachedShadow::compositeLayers (juce::Image& target, const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke,
                                                    float scale, juce::Point<float> position, Composite&& composite)
{
    const auto [targetOrigin, phase] = wholeAndPhase (position);
    updateMasks (path, stroke, juce::jmax (1.0f, scale), phase);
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

        const juce::Image::BitmapData mask (cached.mask, juce::Image::BitmapData::readOnly);
        composite (cached, mask, placed.getPosition(), out, area);
    }

    return touched;
}

juce::Rectangle<int> CachedShadow::renderInto (juce::Image& target, const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke,
                                               float scale, juce::Point<float> position, std::optional<juce::Rectangle<int>> clearFirst)
{
    if (path.isEmpty() || layers.empty() || ! target.isValid() || target.getFormat() != juce::Image::ARGB)
    {
        if (clearFirst.has_value() && target.isValid())
            PixelClearing::clear (target, *clearFirst);

        return {};
    }

    auto toClear = clearFirst;

    const auto touched = compositeLayers (target, path, stroke, scale, position,
                                          [&toClear] (const CachedLayer& cached, const juce::Image::BitmapData& mask,
                                                      juce::Point<int> maskPosition, juce::Image::BitmapData& out,
                                                      juce::Rectangle<int> area)
    {
        const auto atLevel = colourAtEveryLevel (cached.layer.colour);
        thread_local std::vector<juce::PixelARGB> row;

        // Blended over transparent pixels a tint comes out as itself: the first layer into a
        // clear image is written as its tints (one byte a level over ARGB pixels), and what it
        // writes need not be cleared first.
        auto write = false;

        if (toClear.has_value())
        {
            write = mask.pixelStride == 1 && out.pixelStride == 4;
            juce::RectangleList<int> rest (*toClear);

            if (write)
                rest.subtract (area);

            for (const auto& part : rest)
                PixelClearing::clear (out, part);

            toClear.reset();
        }

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto* levels = mask.getPixelPointer (area.getX() - maskPosition.x, y - maskPosition.y);
            auto* pixels = out.getPixelPointer (area.getX(), y);

            if (write)
                PixelKernels::best().tintRow (levels, atLevel[255].getNativeARGB(), pixels, area.getWidth());
            else
                blendTintedRow (levels, mask.pixelStride, atLevel, pixels, out.pixelStride, area.getWidth(), row);
        }
    });

    // No layer was drawn: the part is cleared all the same.
    if (toClear.has_value())
        PixelClearing::clear (target, *toClear);

    return touched;
}

juce::Rectangle<int> CachedShadow::placeInTarget (const CachedLayer& cached, juce::Point<int> targetOrigin) const
{
    return { cached.origin.x + juce::roundToInt ((float) cached.layer.offset.x * cachedScale) + targetOrigin.x,
             cached.origin.y + juce::roundToInt ((float) cached.layer.offset.y * cachedScale) + targetOrigin.y,
             cached.mask.getWidth(), cached.mask.getHeight() };
}

juce::Rectangle<int> CachedShadow::renderAlphaInto (juce::Image& target, const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke,
                                                    float scale, juce::Point<float> position)
{
    if (path.isEmpty() || layers.empty() || ! target.isValid() || target.getFormat() != juce::Image::SingleChannel)
        return {};

    return compositeLayers (target, path, stroke, scale, position,
                            [] (const CachedLayer& cached, const juce::Image::BitmapData& mask, juce::Point<int> maskPosition,
                                juce::Image::BitmapData& out, juce::Rectangle<int> area)
    {
        MaskLayer::composite (mask, maskPosition, out, area, cached.layer.colour.getAlpha());
    });
}

namespace
{
    // Pieces whose points differ by less than this (physical pixels) share a blur: the same
    // shape placed elsewhere differs in its last bits from rounding.
    constexpr float shapeTolerance = 1.0f / 1024.0f;

    juce::uint64 foldHash (juce::uint64 h, float value) noexcept
    {
        const auto steps = std::isfinite (value) ? (juce::int64) std::llround ((double) value * 256.0) : 0;
        return (h ^ (juce::uint64) steps) * 0x100000001B3ull;
    }

    bool sameShape (const juce::Path& a, const juce::Path& b)
    {
        if (a.isUsingNonZeroWinding() != b.isUsingNonZeroWinding())
            return false;

        juce::Path::Iterator i (a), j (b);

        for (;;)
        {
            const auto more = i.next();

            if (more != j.next())
                return false;

            if (! more)
                return true;

            if (i.elementType != j.elementType
                || std::abs (i.x1 - j.x1) > shapeTolerance || std::abs (i.y1 - j.y1) > shapeTolerance
                || std::abs (i.x2 - j.x2) > shapeTolerance || std::abs (i.y2 - j.y2) > shapeTolerance
                || std::abs (i.x3 - j.x3) > shapeTolerance || std::abs (i.y3 - j.y3) > shapeTolerance)
                return false;
        }
    }
}

CachedShadow::Piece CachedShadow::makePiece (const juce::Path& part)
{
    const auto bounds = part.getBounds();
    Piece piece;
    piece.corner = { (int) std::floor (bounds.getX()), (int) std::floor (bounds.getY()) };
    piece.local = part;
    piece.local.applyTransform (juce::AffineTransform::translation ((float) -piece.corner.x, (float) -piece.corner.y));
    piece.hash = 0xCBF29CE484222325ull;

    for (juce::Path::Iterator it (piece.local); it.next();)
    {
        piece.hash = foldHash (piece.hash, (float) it.elementType);

        for (auto value : { it.x1, it.y1, it.x2, it.y2, it.x3, it.y3 })
            piece.hash = foldHash (piece.hash, value);
    }

    return piece;
}

bool CachedShadow::splitIntoPieces (const juce::Path& scaled, float reach, std::vector<Piece>& pieces) const
{
    pieces.clear();
    juce::Path current;
    current.setUsingNonZeroWinding (scaled.isUsingNonZeroWinding());

    const auto finish = [&]
    {
        if (current.isEmpty())
            return true;

        if (pieces.size() >= mostPieces)
            return false;

        pieces.push_back (makePiece (current));
        current = {};
        current.setUsingNonZeroWinding (scaled.isUsingNonZeroWinding());
        return true;
    };

    for (juce::Path::Iterator it (scaled); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                if (! finish())
                    return false;

                current.startNewSubPath (it.x1, it.y1);
                break;
            case juce::Path::Iterator::lineTo:        current.lineTo (it.x1, it.y1); break;
            case juce::Path::Iterator::quadraticTo:   current.quadraticTo (it.x1, it.y1, it.x2, it.y2); break;
            case juce::Path::Iterator::cubicTo:       current.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3); break;
            case juce::Path::Iterator::closePath:     current.closeSubPath(); break;
            default:                                  return false;
        }
    }

    if (! finish())
        return false;

    mergeMeetingPieces (pieces, reach, scaled.isUsingNonZeroWinding());
    return ! pieces.empty();
}

void CachedShadow::mergeMeetingPieces (std::vector<Piece>& pieces, float reach, bool nonZeroWinding)
{
    // Only pieces whose pixels (grown by the stroke and the spread) never meet add up to the
    // whole: subpaths that meet (a hole inside its outline, two shapes that overlap, the sides
    // of a polygon) are one piece, blurred together, until no two pieces meet.
    for (bool merged = true; merged;)
    {
        merged = false;
        std::vector<juce::Rectangle<float>> reaches;
        reaches.reserve (pieces.size());

        for (const auto& piece : pieces)
            reaches.push_back (piece.local.getBounds().translated ((float) piece.corner.x, (float) piece.corner.y).expanded (reach));

        for (size_t i = 0; i < reaches.size() && ! merged; ++i)
        {
            for (size_t j = i + 1; j < reaches.size(); ++j)
            {
                if (! reaches[i].intersects (reaches[j]))
                    continue;

                // The later subpaths join the earlier piece, in the path's order.
                juce::Path joined;
                joined.setUsingNonZeroWinding (nonZeroWinding);

                for (auto* part : { &pieces[i], &pieces[j] })
                    joined.addPath (part->local, juce::AffineTransform::translation ((float) part->corner.x, (float) part->corner.y));

                pieces.erase (pieces.begin() + (std::ptrdiff_t) j);
                pieces.erase (pieces.begin() + (std::ptrdiff_t) i);
                pieces.push_back (makePiece (joined));
                std::rotate (pieces.begin() + (std::ptrdiff_t) i, pieces.end() - 1, pieces.end());
                merged = true;
                break;
            }
        }
    }
}

juce::Image CachedShadow::blurShape (const juce::Path& shape, float radius, float spread, juce::Point<int>& maskOrigin)
{
    ++blurCount;

    // Room for the spread and for the blur to fade out on every side.
    const auto margin = (int) std::ceil (radius * 1.5f + spread) + 2;
    const auto bounds = shape.getBounds().getSmallestIntegerContainer().expanded (margin);

    if (bounds.isEmpty() || bounds.getWidth() > 16384 || bounds.getHeight() > 16384)
        return {};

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

    BoxBlur::gaussian (mask, radius);
    maskOrigin = bounds.getPosition();
    return mask;
}

void CachedShadow::forgetOldStamps (CachedLayer& cached, juce::uint32 update, float scale)
{
    // A widget cycles through a handful of shapes (the chords played in turn light a few keys or
    // discs among a dozen), so the pieces stay while their masks fit the budget, the most
    // recently used first; those of the last two paths stay whatever they weigh, so that going
    // back and forth blurs nothing. The budget grows with the display's pixels, so that as many
    // shapes stay at every scale.
    const auto budgetBytes = (size_t) ((double) (2 << 20) * juce::jlimit (1.0, 16.0, (double) scale * (double) scale));
    const auto weight = [] (const Stamp& stamp)
    {
        return stamp.mask.isValid() ? (size_t) stamp.mask.getWidth() * (size_t) stamp.mask.getHeight() : (size_t) 0;
    };

    size_t total = 0;

    for (const auto& stamp : cached.stamps)
        total += weight (stamp);

    if (total <= budgetBytes)
        return;

    std::vector<const Stamp*> byAge;

    for (const auto& stamp : cached.stamps)
        byAge.push_back (&stamp);

    std::sort (byAge.begin(), byAge.end(), [] (const Stamp* a, const Stamp* b) { return a->lastUse > b->lastUse; });

    size_t kept = 0;
    juce::uint32 oldestKept = update;

    for (const auto* stamp : byAge)
    {
        if (update - stamp->lastUse > 1 && kept + weight (*stamp) > budgetBytes)
            break;

        kept += weight (*stamp);
        oldestKept = stamp->lastUse;
    }

    // Stamps of one use are kept or dropped together, so the cut never depends on their order.
    cached.stamps.erase (std::remove_if (cached.stamps.begin(), cached.stamps.end(),
                                         [oldestKept] (const Stamp& stamp) { return stamp.lastUse < oldestKept; }),
                         cached.stamps.end());
}

bool CachedShadow::newPiecesCostLessThanTheWhole (const CachedLayer& cached, const std::vector<Piece>& pieces, float margin) const
{
    double newArea = 0.0;
    juce::Rectangle<float> whole;
    std::vector<const Piece*> newShapes;

    for (const auto& piece : pieces)
    {
        const auto bounds = piece.local.getBounds().translated ((float) piece.corner.x, (float) piece.corner.y).expanded (margin);
        whole = whole.isEmpty() ? bounds : whole.getUnion (bounds);

        const auto same = [&piece] (const juce::Path& shape, juce::uint64 hash) { return hash == piece.hash && sameShape (shape, piece.local); };
        const auto known = std::any_of (cached.stamps.begin(), cached.stamps.end(), [&same] (const Stamp& stamp) { return same (stamp.piece, stamp.hash); })
                        || std::any_of (newShapes.begin(), newShapes.end(), [&same] (const Piece* other) { return same (other->local, other->hash); });

        if (! known)
        {
            newShapes.push_back (&piece);
            newArea += (double) bounds.getWidth() * (double) bounds.getHeight();
        }
    }

    return newArea <= (double) whole.getWidth() * (double) whole.getHeight();
}

CachedShadow::Stamp* CachedShadow::findStamp (CachedLayer& cached, const Piece& piece)
{
    for (auto& stamp : cached.stamps)
        if (stamp.hash == piece.hash && sameShape (stamp.piece, piece.local))
            return &stamp;

    return nullptr;
}

CachedShadow::Stamp& CachedShadow::stampFor (CachedLayer& cached, const Piece& piece, float radius, float spread)
{
    if (auto* kept = findStamp (cached, piece))
        return *kept;

    Stamp stamp;
    stamp.piece = piece.local;
    stamp.hash = piece.hash;

    if (cachedStroke.has_value())
    {
        juce::PathStrokeType scaledStroke (*cachedStroke);
        scaledStroke.setStrokeThickness (cachedStroke->getStrokeThickness() * cachedScale);
        juce::Path stroked;
        scaledStroke.createStrokedPath (stroked, piece.local);
        stamp.mask = blurShape (stroked, radius, spread, stamp.origin);
    }
    else
    {
        stamp.mask = blurShape (piece.local, radius, spread, stamp.origin);
    }

    cached.stamps.push_back (std::move (stamp));
    return cached.stamps.back();
}

void CachedShadow::sumStamps (CachedLayer& cached, const std::vector<std::pair<const Stamp*, juce::Rectangle<int>>>& placed,
                              juce::Rectangle<int> bounds)
{
    // The pieces do not overlap, so the blur of the whole is the sum of theirs. The sums are
    // drawn into the corner of one kept picture, cleared first, as long as no one else holds
    // the last sum: a fresh picture of the widget's size per change costs more in new memory
    // than the clearing. The kept picture grows to the largest sum met.
    cached.mask = {};
    auto& storage = cached.sumStorage;

    if (! (storage.isValid() && storage.getReferenceCount() == 1 && storage.getWidth() >= bounds.getWidth()
           && storage.getHeight() >= bounds.getHeight()))
    {
        const auto width = juce::jmax (bounds.getWidth(), storage.isValid() ? storage.getWidth() : 0);
        const auto height = juce::jmax (bounds.getHeight(), storage.isValid() ? storage.getHeight() : 0);
        storage = juce::Image (juce::Image::SingleChannel, width, height, false, juce::SoftwareImageType());
    }

    auto mask = storage.getClippedImage ({ 0, 0, bounds.getWidth(), bounds.getHeight() });

    juce::Image::BitmapData out (mask, juce::Image::BitmapData::readWrite);
    PixelClearing::clear (out, { out.width, out.height });
    const auto& kernels = PixelKernels::best();

    for (const auto& [stamp, area] : placed)
    {
        const juce::Image::BitmapData in (stamp->mask, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < area.getHeight(); ++y)
            kernels.addSaturatedRow (in.getLinePointer (y), out.getPixelPointer (area.getX() - bounds.getX(), area.getY() - bounds.getY() + y),
                                     area.getWidth());
    }

    cached.mask = mask;
    cached.origin = bounds.getPosition();
}

bool CachedShadow::composeFromStamps (CachedLayer& cached, const std::vector<Piece>& pieces, float radius, float spread)
{
    // When the pieces not met before would take more blurring than the whole shape, the whole
    // is blurred instead.
    const auto margin = std::ceil (radius * 1.5f + spread) + 2.0f
                        + (cachedStroke.has_value() ? cachedStroke->getStrokeThickness() * cachedScale : 0.0f);

    if (! newPiecesCostLessThanTheWhole (cached, pieces, margin))
        return false;

    const auto update = ++cached.updates;

    for (const auto& piece : pieces)
        stampFor (cached, piece, radius, spread).lastUse = update;

    forgetOldStamps (cached, update, cachedScale);

    // Every piece's stamp survived: those of the latest use are never dropped.
    std::vector<std::pair<const Stamp*, juce::Rectangle<int>>> placed;
    juce::Rectangle<int> bounds;

    for (const auto& piece : pieces)
    {
        const auto* stamp = findStamp (cached, piece);

        if (stamp == nullptr || ! stamp->mask.isValid())
            continue;

        const juce::Rectangle<int> area (piece.corner.x + stamp->origin.x, piece.corner.y + stamp->origin.y,
                                         stamp->mask.getWidth(), stamp->mask.getHeight());
        placed.emplace_back (stamp, area);
        bounds = bounds.isEmpty() ? area : bounds.getUnion (area);
    }

    if (bounds.isEmpty())
    {
        cached.mask = {};
        return true;
    }

    if (bounds.getWidth() > 16384 || bounds.getHeight() > 16384)
        return false;

    // The sum of one stamp is the stamp itself (a polygon, whose sides all meet, is one piece):
    // its mask is drawn as it is, with no picture cleared and added to.
    if (placed.size() == 1)
    {
        cached.mask = placed.front().first->mask;
        cached.origin = bounds.getPosition();
        return true;
    }

    sumStamps (cached, placed, bounds);
    return true;
}

void CachedShadow::blurLayer (CachedLayer& cached)
{
    // The last mask stays until it is replaced: a sum of stamps of its size is drawn into it.
    cached.valid = true;
    cached.tintValid = false;
    cached.blendedValid = false;
    cached.lastMaskPaintedOnce = cached.paintsOfMask == 1;
    cached.paintsOfMask = 0;

    const auto scale = cachedScale;
    const auto radius = (float) juce::jmax (0, cached.layer.radius) * scale;
    const auto spread = (float) juce::jmax (0, cached.layer.spread) * scale;

    auto shape = cachedPath;
    shape.applyTransform (juce::AffineTransform::scale (scale).translated (cachedPhase.x, cachedPhase.y));

    // Blurring is linear: pieces that never touch are blurred one by one, and a piece met
    // before (a key or pad lit again, or moved by whole pixels) is not blurred again.
    const auto strokeReach = cachedStroke.has_value() ? 2.0f * cachedStroke->getStrokeThickness() * scale : 0.0f;
    std::vector<Piece> pieces;

    if (splitIntoPieces (shape, strokeReach + spread + 2.0f, pieces) && composeFromStamps (cached, pieces, radius, spread))
        return;

    cached.stamps.clear();
    cached.mask = {};

    if (cachedStroke.has_value())
    {
        juce::Path stroked;
        juce::PathStrokeType scaledStroke (*cachedStroke);
        scaledStroke.setStrokeThickness (cachedStroke->getStrokeThickness() * scale);
        scaledStroke.createStrokedPath (stroked, shape);
        shape = stroked;
    }

    cached.mask = blurShape (shape, radius, spread, cached.origin);
}
