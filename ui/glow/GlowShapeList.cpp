#include "ui/glow/GlowShapeList.h"

#include "ui/glow/SourceSampleGrid.h"
#include "ui/render/FrameworkRules.h"
#include "ui/render/PixelKernels.h"
#include "ui/ThemePalette.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

namespace
{
    constexpr juce::uint64 fnvPrime = 0x100000001B3ull;

    juce::uint32 rgbOf (juce::Colour colour) noexcept
    {
        return colour.getARGB() & 0x00FFFFFFu;
    }
}

GlowShapeList::GlowShapeList (float radiusToUse) : radius (radiusToUse)
{
}

void GlowShapeList::mix (juce::uint64 value) noexcept
{
    hash = (hash ^ value) * fnvPrime;
}

void GlowShapeList::noteColour (juce::Colour colour)
{
    const auto rgb = rgbOf (colour);

    if (! hasColour)
    {
        hasColour = true;
        firstColour = rgb;
    }
    else if (rgb != firstColour)
    {
        multiColour = true;
    }
}

void GlowShapeList::add (juce::Rectangle<float> rect, juce::Colour colour)
{
    const auto centre = rect.getCentre();
    shapes.push_back ({ rect, centre, centre, colour.getARGB(), colour.getARGB(), 0.0f });

    noteColour (colour);
    mix (rgbOf (colour));
    mix (GlowPainter::hashPoint (rect.getX(), rect.getY()));
    mix (GlowPainter::hashPoint (rect.getRight(), rect.getBottom()));
}

void GlowShapeList::addLine (juce::Point<float> from, juce::Point<float> to, juce::Colour fromColour,
                             juce::Colour toColour, float halfWidth)
{
    shapes.push_back ({ {}, from, to, fromColour.getARGB(), toColour.getARGB(), halfWidth });

    noteColour (fromColour);

    if (rgbOf (toColour) != firstColour)
        multiColour = true;

    mix (rgbOf (fromColour));
    mix (rgbOf (toColour));
    mix (GlowPainter::hashPoint (from.x, from.y));
    mix (GlowPainter::hashPoint (to.x, to.y));
    mix ((juce::uint64) GlowPainter::hashRound ((double) halfWidth * 8.0));
}

juce::Colour GlowShapeList::colourAt (juce::Point<float> point) const
{
    return blend (prepare (shapes), radius, point);
}

std::vector<GlowShapeList::PreparedShape> GlowShapeList::prepare (const std::vector<GlowShape>& shapes)
{
    const auto count = std::min (shapes.size(), (size_t) maxBlendedShapes);
    std::vector<PreparedShape> prepared (count);

    for (size_t i = 0; i < count; ++i)
    {
        const auto& s = shapes[i];
        auto& p = prepared[i];
        p.isRect = s.rect.getWidth() > 0.0f && s.rect.getHeight() > 0.0f;
        p.rect = s.rect;
        p.from = s.from;
        p.along = s.to - s.from;

        const auto lengthSquared = p.along.x * p.along.x + p.along.y * p.along.y;
        p.inverseLengthSquared = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
        p.halfWidth = s.halfWidth;
        p.fromColour = juce::Colour (s.fromColour);
        p.toColour = juce::Colour (s.toColour);
        p.red = p.fromColour.getFloatRed();
        p.green = p.fromColour.getFloatGreen();
        p.blue = p.fromColour.getFloatBlue();
        p.toRed = p.toColour.getFloatRed();
        p.toGreen = p.toColour.getFloatGreen();
        p.toBlue = p.toColour.getFloatBlue();
        p.blends = ! p.isRect && s.fromColour != s.toColour;
    }

    return prepared;
}

namespace
{
    /** Prepared shapes laid out lane by lane, as the pixel kernels measure a point against
        them; lanes past the shapes are empty rectangles at the origin. */
    class ShapeLaneStore
    {
    public:
        template <typename Shapes>
        explicit ShapeLaneStore (const Shapes& shapes)
        {
            const auto count = (shapes.size() + 7) & ~(size_t) 7;
            values.assign (count * numRows, 0.0f);
            isRect.assign (count, -1);

            const auto row = [this, count] (int index) { return values.data() + (size_t) index * count; };

            for (size_t i = 0; i < shapes.size(); ++i)
            {
                const auto& s = shapes[i];
                isRect[i] = s.isRect ? -1 : 0;
                row (0)[i] = s.rect.getX();
                row (1)[i] = s.rect.getY();
                row (2)[i] = s.rect.getRight();
                row (3)[i] = s.rect.getBottom();
                row (4)[i] = s.from.x;
                row (5)[i] = s.from.y;
                row (6)[i] = s.along.x;
                row (7)[i] = s.along.y;
                row (8)[i] = s.inverseLengthSquared;
                row (9)[i] = s.halfWidth;
            }

            lanes = { row (0), row (1), row (2), row (3), row (4), row (5), row (6), row (7), row (8), row (9), isRect.data(), count };
        }

        /** Each shape's distance from the point (squared for a rectangle), and how far along
            its line the nearest point lies. */
        void measure (const PixelKernels::Set& kernels, juce::Point<float> point, float* distances, float* along) const
        {
            kernels.measureShapes (lanes, point.x, point.y, distances, along);
        }

        /** The candidates near enough to count, from the distances measure gave (rectangles'
            taken to their roots in place), and the nearest distance among them. */
        juce::uint64 near (const PixelKernels::Set& kernels, juce::uint64 candidates, float reach, float* distances, float& nearest) const
        {
            return kernels.nearShapes (lanes.isRect, lanes.count, distances, candidates, reach, nearest);
        }

    private:
        static constexpr int numRows = 10;
        std::vector<float> values;
        std::vector<juce::int32> isRect;
        PixelKernels::ShapeLanes lanes;
    };

    /** The blend of GlowShapeList::blend from the shapes' distances as ShapeLaneStore measures
        them (rectangles' squared; taken to their roots by nearShapes where they count), the
        colour along a line whose two colours differ given by colourAlong (index, t, red, green,
        blue), which adds nothing to the arithmetic. */
    template <typename Shapes, typename ColourAlong>
    juce::Colour blendShapes (const Shapes& shapes, const ShapeLaneStore& store, const PixelKernels::Set& kernels, float radius,
                              juce::uint64 candidates, float* distances, const float* along, ColourAlong&& colourAlong)
    {
        if (shapes.empty())
            return juce::Colour (0xFF000000u);

        // The owner promises a radius of at least 1; a smaller one would divide by nothing.
        const auto falloff = 0.15f * std::max (radius, 1.0f);

        // Beyond 20 falloffs a shape weighs below 2e-9 of the nearest: nothing an 8-bit colour shows.
        const auto reach = 20.0f * falloff;

        // The candidates among the shapes there are that lie within reach of the nearest.
        const auto count = shapes.size();
        const auto weighed = candidates & (count >= 64 ? ~juce::uint64 (0) : (juce::uint64 (1) << count) - 1);
        auto nearest = 0.0f;
        const auto near = store.near (kernels, weighed, reach, distances, nearest);
        float r = 0.0f, g = 0.0f, b = 0.0f, total = 0.0f;

        for (auto bits = near; bits != 0; bits &= bits - 1)
        {
            const auto i = (size_t) std::countr_zero (bits);
            const auto beyondNearest = distances[i] - nearest;

            // The nearest shape weighs exactly 1 (e to the 0): no exponential is worked out for it.
            const auto w = beyondNearest == 0.0f ? 1.0f : std::exp (-beyondNearest / falloff);
            const auto& s = shapes[i];

            if (s.blends)
            {
                float red, green, blue;
                colourAlong (i, along[i], red, green, blue);
                r += w * red;
                g += w * green;
                b += w * blue;
            }
            else
            {
                r += w * s.red;
                g += w * s.green;
                b += w * s.blue;
            }

            total += w;
        }

        // Only a point that is not a number leaves nothing to weigh.
        if (! (total > 0.0f))
            return shapes.front().fromColour.withAlpha ((juce::uint8) 255);

        // Colour::fromFloatRGBA's bytes, without the call.
        return juce::Colour (0xFF000000u | (FrameworkRules::colourByte (r / total) << 16) | (FrameworkRules::colourByte (g / total) << 8)
                             | FrameworkRules::colourByte (b / total));
    }
}

juce::Colour GlowShapeList::blend (const std::vector<PreparedShape>& shapes, float radius, juce::Point<float> point,
                                   juce::uint64 candidates)
{
    // The plain loops measure here: the reference the look-up's vector measure is held to.
    float distances[maxBlendedShapes], along[maxBlendedShapes];
    const ShapeLaneStore store (shapes);
    store.measure (PixelKernels::plain(), point, distances, along);

    return blendShapes (shapes, store, PixelKernels::plain(), radius, candidates, distances, along, [&shapes] (size_t i, float t, float& red, float& green, float& blue)
    {
        const auto c = shapes[i].fromColour.interpolatedWith (shapes[i].toColour, t);
        red = c.getFloatRed();
        green = c.getFloatGreen();
        blue = c.getFloatBlue();
    });
}

class GlowShapeList::TiledLookUp final
{
public:
    TiledLookUp (std::vector<PreparedShape> preparedShapes, float radiusToUse)
        : shapes (std::move (preparedShapes)), radius (radiusToUse), lanes (shapes)
    {
    }

    juce::Colour colourAt (juce::Point<float> point)
    {
        // Far out or not a number: every shape is weighed.
        if (! (std::abs (point.x) < 1.0e6f && std::abs (point.y) < 1.0e6f))
            return blend (shapes, radius, point);

        return lookUp (point);
    }

    bool answersFor (const std::vector<PreparedShape>& others, float otherRadius) const
    {
        const auto same = [] (const PreparedShape& a, const PreparedShape& b)
        {
            return a.isRect == b.isRect && a.rect == b.rect && a.from == b.from && a.along == b.along
                   && a.halfWidth == b.halfWidth && a.fromColour == b.fromColour && a.toColour == b.toColour;
        };

        return radius == otherRadius && std::equal (shapes.begin(), shapes.end(), others.begin(), others.end(), same);
    }

    /** The colours given at a painter's sample grid, for every painter given this look-up. */
    const std::shared_ptr<SourceSampleGrid> samples = std::make_shared<SourceSampleGrid>();

private:
    struct StepColour
    {
        float red = 0.0f, green = 0.0f, blue = 0.0f;
        bool known = false;
    };

    /** The colour at a point, weighing only the shapes that can count in its tile. */
    juce::Colour lookUp (juce::Point<float> point)
    {
        const auto tx = (int) std::floor (point.x / tileSize);
        const auto ty = (int) std::floor (point.y / tileSize);
        const auto key = ((juce::uint64) (juce::uint32) tx << 32) | (juce::uint64) (juce::uint32) ty;

        // The painter asks row by row, so the tile is most often the last one.
        if (! hasLast || key != lastKey)
        {
            auto found = tiles.find (key);

            if (found == tiles.end())
                found = tiles.emplace (key, candidatesFor (tx, ty)).first;

            lastKey = key;
            lastCandidates = found->second;
            hasLast = true;
        }

        float distances[maxBlendedShapes], along[maxBlendedShapes];
        lanes.measure (kernels, point, distances, along);

        return blendShapes (shapes, lanes, kernels, radius, lastCandidates, distances, along, [this] (size_t i, float t, float& red, float& green, float& blue)
        {
            colourAlong (i, t, red, green, blue);
        });
    }

    /** A blending line's colour at t along it, as interpolatedWith gives it. Between the ends
        that depends on t only through its step of 1/255, so each step's colour is kept once met;
        at and beyond the ends it is the end's own colour. */
    void colourAlong (size_t index, float t, float& red, float& green, float& blue)
    {
        const auto& s = shapes[index];
        const auto interpolate = [&s] (float along, StepColour& out)
        {
            const auto c = s.fromColour.interpolatedWith (s.toColour, along);
            out = { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), true };
        };

        StepColour found;

        if (t <= 0.0f)
        {
            found = { s.red, s.green, s.blue, true };
        }
        else if (t >= 1.0f)
        {
            found = { s.toRed, s.toGreen, s.toBlue, true };
        }
        else if (! std::isnan (t))
        {
            if (stepColours.empty())
                stepColours.resize (shapes.size() * 256);

            auto& entry = stepColours[index * 256 + (size_t) juce::roundToInt (t * 255.0f)];

            if (! entry.known)
                interpolate (t, entry);

            found = entry;
        }
        else
        {
            interpolate (t, found);
        }

        red = found.red;
        green = found.green;
        blue = found.blue;
    }

    static constexpr float tileSize = 16.0f;   // logical pixels

    /** The shape's distance from a point as blend measures it. */
    static float distanceTo (const PreparedShape& s, juce::Point<float> point)
    {
        if (s.isRect)
        {
            const auto dx = std::max ({ s.rect.getX() - point.x, 0.0f, point.x - s.rect.getRight() });
            const auto dy = std::max ({ s.rect.getY() - point.y, 0.0f, point.y - s.rect.getBottom() });
            return std::sqrt (dx * dx + dy * dy);
        }

        const auto rel = point - s.from;
        const auto t = juce::jlimit (0.0f, 1.0f, (rel.x * s.along.x + rel.y * s.along.y) * s.inverseLengthSquared);
        const auto off = rel - s.along * t;
        return std::max (0.0f, std::sqrt (off.x * off.x + off.y * off.y) - s.halfWidth);
    }

    /** No point of the tile is nearer to the shape than this. */
    static float leastDistance (const PreparedShape& s, juce::Rectangle<float> tile)
    {
        const auto box = s.isRect ? s.rect : juce::Rectangle<float> (s.from, s.from + s.along);
        const auto dx = std::max ({ box.getX() - tile.getRight(), 0.0f, tile.getX() - box.getRight() });
        const auto dy = std::max ({ box.getY() - tile.getBottom(), 0.0f, tile.getY() - box.getBottom() });
        return std::max (0.0f, std::sqrt (dx * dx + dy * dy) - (s.isRect ? 0.0f : s.halfWidth));
    }

    /** The shapes that can count somewhere in the tile. A distance is convex over the plane, so
        its largest value in the tile is at a corner, and the nearest shape of any point in the
        tile is no farther than the least of those largest values; a shape farther than that and
        blend's reach (with a pixel to spare for rounding) never counts there. */
    juce::uint64 candidatesFor (int tx, int ty) const
    {
        const juce::Rectangle<float> tile ((float) tx * tileSize, (float) ty * tileSize, tileSize, tileSize);
        const auto count = shapes.size();
        auto nearestFarthest = std::numeric_limits<float>::max();

        for (size_t i = 0; i < count; ++i)
        {
            auto farthest = 0.0f;

            for (const auto corner : { tile.getTopLeft(), tile.getTopRight(), tile.getBottomLeft(), tile.getBottomRight() })
                farthest = std::max (farthest, distanceTo (shapes[i], corner));

            nearestFarthest = std::min (nearestFarthest, farthest);
        }

        const auto limit = nearestFarthest + 20.0f * 0.15f * std::max (radius, 1.0f) + 1.0f;
        juce::uint64 candidates = 0;

        for (size_t i = 0; i < count; ++i)
            if (leastDistance (shapes[i], tile) <= limit)
                candidates |= juce::uint64 (1) << i;

        return candidates;
    }

    const std::vector<PreparedShape> shapes;
    const float radius;
    const ShapeLaneStore lanes;
    const PixelKernels::Set& kernels = PixelKernels::best();
    std::unordered_map<juce::uint64, juce::uint64> tiles;
    juce::uint64 lastKey = 0, lastCandidates = 0;
    bool hasLast = false;
    std::vector<StepColour> stepColours; // per shape, 256 steps along it; empty until a line blends
};

void GlowShapeList::applyTo (GlowPainter& painter) const
{
    if (! multiColour)
    {
        painter.setShapeSource ({}, 0);
        return;
    }

    // The hash names the shapes and their colours: while it (and the radius) stays, the
    // painter's source answers as a new one would, and the look-up it learnt is kept with it.
    const auto sourceKey = getSourceKey();

    if (painter.hasShapeSource() && painter.getShapeHash() == sourceKey)
        return;

    // Shapes met before (a chord played again): the source that learnt their colours.
    if (painter.useKeptShapeSource (sourceKey))
        return;

    // Shared, so that copies of the source share what the tiles learnt; the painters given the
    // same shapes one after the other (the layers of one widget's glow) share one look-up, and
    // so its tiles and the colours it found along the lines. Glows are set up as widgets paint,
    // on the message thread only, so the last look-up made needs no lock.
    static std::weak_ptr<TiledLookUp> lastMade;
    static juce::uint64 lastHash = 0;
    auto prepared = prepare (shapes);
    auto lookUp = lastMade.lock();

    if (lookUp == nullptr || lastHash != hash || ! lookUp->answersFor (prepared, radius))
    {
        lookUp = std::make_shared<TiledLookUp> (std::move (prepared), radius);
        lastMade = lookUp;
        lastHash = hash;
    }

    // The painters given the look-up also share the colours it gave at their sample grids: the
    // glows of one widget cover much the same area, and a colour found there once is not sought again.
    painter.setShapeSource (SourceSampleGrid::Source { [lookUp] (juce::Point<float> p) { return lookUp->colourAt (p); }, lookUp->samples },
                            sourceKey);
}

juce::uint64 GlowShapeList::getSourceKey() const noexcept
{
    return (hash ^ (juce::uint64) std::bit_cast<juce::uint32> (radius)) * fnvPrime;
}

juce::Colour GlowShapeList::glowColour() const
{
    if (hasColour && ! multiColour)
        return juce::Colour (firstColour).withAlpha ((juce::uint8) 255);

    return ThemePalette::accent;
}
