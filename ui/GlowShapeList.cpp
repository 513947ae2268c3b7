/*
 * Collects rectangles and lines with their colours and turns them into a colour source for a
 * GlowPainter. Every shape added also updates a running hash and the record of whether more than
 * one colour occurs. applyTo uses that record to choose between no source and a blending function,
 * and glowColour uses it to pick the single colour. Blending weighs the shapes by their distance
 * from the point asked about.
 */
#include "ui/GlowShapeList.h"

#include "ui/ThemePalette.h"

#include <cmath>
#include <limits>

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
    // Multiplying after each xor makes the result depend on the order of the values, so the same
    // shapes added in another order give another hash.
    hash = (hash ^ value) * fnvPrime;
}

void GlowShapeList::noteColour (juce::Colour colour)
{
    // Alpha is dropped before comparing, so shapes that differ only in opacity count as one
    // colour.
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
    // Both line ends sit at the centre, so a rectangle without area is later measured as a single
    // point there.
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

    // noteColour has set firstColour by now, so this also catches a line that is the first shape
    // and changes colour along its length.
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
    return blend (shapes, radius, point);
}

juce::Colour GlowShapeList::blend (const std::vector<GlowShape>& shapes, float radius, juce::Point<float> p)
{
    const auto count = std::min (shapes.size(), (size_t) maxBlendedShapes);

    if (count == 0)
        return juce::Colour (0xFF000000u);

    struct Candidate { float distance; juce::Colour colour; };
    Candidate candidates[maxBlendedShapes];
    auto nearest = std::numeric_limits<float>::max();

    for (size_t i = 0; i < count; ++i)
    {
        const auto& s = shapes[i];
        Candidate c;

        if (s.rect.getWidth() > 0.0f && s.rect.getHeight() > 0.0f)
        {
            // Zero inside the rectangle's span, else the gap to the nearer edge: for a span of 10
            // to 20, x = 25 gives max (-15, 0, 5) = 5.
            const auto dx = std::max ({ s.rect.getX() - p.x, 0.0f, p.x - s.rect.getRight() });
            const auto dy = std::max ({ s.rect.getY() - p.y, 0.0f, p.y - s.rect.getBottom() });
            c = { std::hypot (dx, dy), juce::Colour (s.fromColour) };
        }
        else
        {
            const auto along = s.to - s.from;
            const auto lengthSquared = along.x * along.x + along.y * along.y;
            auto t = 0.0f;

            // t is the nearest position along the line, held between its ends. For a line from (0,
            // 0) to (10, 0) and the point (4, 3), t is 0.4 and the colour is mixed 40 % towards
            // toColour; a half width of 1 leaves a distance of 2. A line of no length keeps t at
            // 0.
            if (lengthSquared > 0.0f)
                t = juce::jlimit (0.0f, 1.0f, ((p - s.from).x * along.x + (p - s.from).y * along.y) / lengthSquared);

            const auto onLine = s.from + along * t;
            c = { std::max (0.0f, p.getDistanceFrom (onLine) - s.halfWidth),
                  juce::Colour (s.fromColour).interpolatedWith (juce::Colour (s.toColour), t) };
        }

        candidates[i] = c;
        nearest = std::min (nearest, c.distance);
    }

    // The owner promises a radius of at least 1; a smaller one would divide by nothing.
    const auto falloff = 0.15 * (double) std::max (radius, 1.0f);
    double r = 0.0, g = 0.0, b = 0.0, total = 0.0;

    for (size_t i = 0; i < count; ++i)
    {
        // Measuring from the nearest shape gives that shape weight 1, so the total cannot shrink
        // to zero far from everything. With radius 20 the falloff is 3: distances 0 and 3 weigh 1
        // and 0.37, or shares of 73 % and 27 %.
        const auto w = std::exp (-((double) candidates[i].distance - (double) nearest) / falloff);
        r += w * candidates[i].colour.getFloatRed();
        g += w * candidates[i].colour.getFloatGreen();
        b += w * candidates[i].colour.getFloatBlue();
        total += w;
    }

    // Only a point that is not a number leaves nothing to weigh.
    if (! (total > 0.0))
        return juce::Colour (shapes.front().fromColour).withAlpha ((juce::uint8) 255);

    return juce::Colour::fromFloatRGBA ((float) (r / total), (float) (g / total), (float) (b / total), 1.0f);
}

void GlowShapeList::applyTo (GlowPainter& painter) const
{
    if (! multiColour)
    {
        painter.setShapeSource ({}, 0);
        return;
    }

    std::vector<GlowShape> copy (shapes.begin(), shapes.begin() + (std::ptrdiff_t) std::min (shapes.size(), (size_t) maxBlendedShapes));

    // The function owns its shapes and radius and calls a static method, so it stays valid after
    // this list changes or is destroyed.
    painter.setShapeSource ([copy = std::move (copy), r = radius] (juce::Point<float> p) { return blend (copy, r, p); },
                            hash);
}

juce::Colour GlowShapeList::glowColour() const
{
    // firstColour was stored without alpha and would be fully transparent if used as it is.
    if (hasColour && ! multiColour)
        return juce::Colour (firstColour).withAlpha ((juce::uint8) 255);

    return ThemePalette::accent;
}
