/*
 * Turns accent paints into text and back, picks one colour to stand for a gradient, mixes colours
 * along it, and holds the built-in and user gradient lists. Text goes through parseAccentPaint,
 * which collects the readable stops, has sortColourStops order them and falls back when none is
 * left; toString writes the same form, and the hash is taken of that text. The XML functions reuse
 * this pair for the stops of each saved gradient. Reading does not install anything: the user list
 * in userGradients changes only through setSavedGradients.
 */
#include "ui/AccentPaint.h"

#include "platform/NumbersFromText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr juce::uint32 defaultAccent = 0xFFFF5B5B;

    // The product comes down to (hi - lo) / 255, and alpha plays no part. For 0xFFEAB308 that is
    // (234 - 8) / 255, about 0.89, against 0.64 for 0xFFFF5B5B.
    float saturationTimesBrightness (juce::uint32 argb)
    {
        const auto r = (int) ((argb >> 16) & 0xFF);
        const auto g = (int) ((argb >> 8) & 0xFF);
        const auto b = (int) (argb & 0xFF);
        const auto hi = std::max ({ r, g, b });
        const auto lo = std::min ({ r, g, b });

        // Black would otherwise divide by zero below.
        if (hi == 0)
            return 0.0f;

        const auto saturation = (float) (hi - lo) / (float) hi;
        const auto brightness = (float) hi / 255.0f;
        return saturation * brightness;
    }

    // Needs at least one stop, since front() is read before any test.
    juce::uint32 representativeOf (const std::vector<ColourStop>& stops)
    {
        auto best = stops.front().colour;
        auto bestScore = saturationTimesBrightness (best);

        for (size_t i = 1; i < stops.size(); ++i)
        {
            const auto score = saturationTimesBrightness (stops[i].colour);

            // The strict comparison lets the earliest of equal stops win, so the result is the
            // same on every call.
            if (score > bestScore)
            {
                best = stops[i].colour;
                bestScore = score;
            }
        }

        return best;
    }

    bool isHexDigit (juce::juce_wchar c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    std::vector<SavedGradient>& userGradients()
    {
        // Built on first use and empty until setSavedGradients fills it.
        static std::vector<SavedGradient> list;
        return list;
    }
}

//==============================================================================
juce::String AccentPaint::toString() const
{
    if (! isGradient())
        return toHexString (colour);

    juce::StringArray parts;

    for (const auto& stop : stops)
    {
        // Adding zero turns a negative zero into a plain one, so it never prints as "-0.0000".
        const auto position = stop.position + 0.0f;
        // Four decimals are kept, so 0.33333 is written as 0.3333 and reads back as that.
        parts.add (juce::String ((double) position, 4) + ":" + toHexString (stop.colour));
    }

    return parts.joinIntoString (",");
}

juce::uint32 AccentPaint::representativeColour() const
{
    return isGradient() ? representativeOf (stops) : colour;
}

bool AccentPaint::hashedPaintIsCurrent() const noexcept
{
    // Without hasHash, a plain paint of colour 0 would match the untouched snapshot and be given
    // hash 0. Equal sizes are checked first so that the loop can index both lists.
    if (! hasHash || hashedColour != colour || hashedStops.size() != stops.size())
        return false;

    // Comparing bits lets a NaN position match itself; 0.0 and -0.0 count as different, which
    // costs one rebuild but gives the same text.
    for (size_t i = 0; i < stops.size(); ++i)
        if (stops[i].colour != hashedStops[i].colour
            || std::memcmp (&stops[i].position, &hashedStops[i].position, sizeof (float)) != 0)
            return false;

    return true;
}

juce::uint32 AccentPaint::hash() const
{
    if (! hashedPaintIsCurrent())
    {
        keptHash = textHash (toString());
        hashedColour = colour;
        hashedStops = stops;
        hasHash = true;
    }

    return keptHash;
}

juce::uint32 textHash (const juce::String& text) noexcept
{
    juce::uint32 h = 0x811C9DC5u;

    // The xor comes before the multiplication, as FNV-1a requires, and the product wraps modulo
    // 2^32. Empty text returns the starting value.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        h ^= (juce::uint32) p.getAndAdvance();
        h *= 16777619u;
    }

    return h;
}

//==============================================================================
bool parseHexColour (const juce::String& text, juce::uint32& out)
{
    const auto trimmed = text.trim();
    const auto length = trimmed.length();

    if (length != 6 && length != 8)
        return false;

    // Every character is checked first because getHexValue64 skips those that are not hex digits,
    // so a mistyped colour would still give a number.
    for (auto p = trimmed.getCharPointer(); ! p.isEmpty();)
        if (! isHexDigit (p.getAndAdvance()))
            return false;

    auto value = (juce::uint32) trimmed.getHexValue64();

    // Six digits carry no alpha: "FF5B5B" reads as 0x00FF5B5B and becomes 0xFFFF5B5B.
    if (length == 6)
        value |= 0xFF000000u;

    // Written only on success, so a caller's value survives a failed parse.
    out = value;
    return true;
}

juce::String toHexString (juce::uint32 value)
{
    // The padding matters for reading back: 0x00FF5B5B without its zeros would have six digits,
    // which parseHexColour takes as an opaque colour.
    return juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 8).toUpperCase();
}

void sortColourStops (std::vector<ColourStop>& stops)
{
    // Has to come before the sort, since a NaN gives the comparison no consistent order.
    stops.erase (std::remove_if (stops.begin(), stops.end(),
                                 [] (const ColourStop& s) { return ! std::isfinite (s.position); }),
                 stops.end());

    for (auto& stop : stops)
        stop.position = juce::jlimit (0.0f, 1.0f, stop.position);

    // Two stops at the same position form a hard edge, and a stable sort keeps which colour comes
    // first.
    std::stable_sort (stops.begin(), stops.end(),
                      [] (const ColourStop& a, const ColourStop& b) { return a.position < b.position; });
}

AccentPaint parseAccentPaint (const juce::String& text, const AccentPaint& fallback)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return fallback;

    if (! trimmed.containsChar (':'))
    {
        AccentPaint plain;
        plain.stops.clear();

        if (parseHexColour (trimmed, plain.colour))
            return plain;

        return fallback;
    }

    std::vector<ColourStop> stops;
    juce::StringArray pieces;
    pieces.addTokens (trimmed, ",", {});

    for (const auto& rawPiece : pieces)
    {
        const auto piece = rawPiece.trim();
        const auto colon = piece.indexOfChar (':');

        // Covers both a missing colon (-1) and a colon with no position before it (0).
        if (piece.isEmpty() || colon <= 0)
            continue;

        juce::uint32 colour = 0;

        if (! parseHexColour (piece.substring (colon + 1), colour))
            continue;

        // A position that is not a finite number (nan, inf) has no place on the gradient; such a
        // stop is unusable, like one whose colour cannot be read. Finite positions outside 0..1
        // are clamped, before narrowing to float so that huge values stay defined.
        const auto read = platform::numberFromText (piece.substring (0, colon));

        if (! read.has_value())
            continue;

        const auto position = *read;

        stops.push_back ({ (float) juce::jlimit (0.0, 1.0, position), colour });
    }

    if (stops.size() >= 2)
    {
        // The order set here is what colourAtPosition relies on, and it also decides which of two
        // equally strong colours represents the gradient.
        sortColourStops (stops);
        AccentPaint gradient;
        gradient.colour = representativeOf (stops);
        gradient.stops = std::move (stops);
        return gradient;
    }

    // One usable stop cannot make a gradient, so its colour becomes a plain paint and its position
    // is dropped.
    if (stops.size() == 1)
    {
        AccentPaint plain;
        plain.colour = stops.front().colour;
        return plain;
    }

    return fallback;
}

// Expects the stops in ascending order. A position that is NaN or infinite counts as 0.
juce::uint32 colourAtPosition (const AccentPaint& paint, float position)
{
    if (! paint.isGradient())
        return paint.colour;

    const auto& stops = paint.stops;
    const auto x = std::isfinite (position) ? juce::jlimit (0.0f, 1.0f, position) : 0.0f;

    if (x <= stops.front().position)
        return stops.front().colour;

    for (size_t i = 1; i < stops.size(); ++i)
    {
        // The first stop at or beyond x ends the segment, and the one before it lies below x. With
        // stops at 0.25 and 0.75, x = 0.5 gives a span of 0.5 and t = 0.5; the floor on the span
        // keeps the divisor from getting tiny.
        if (stops[i].position >= x)
        {
            const auto& previous = stops[i - 1];
            const auto span = std::max (stops[i].position - previous.position, 0.000001f);
            const auto t = (x - previous.position) / span;
            return juce::Colour (previous.colour).interpolatedWith (juce::Colour (stops[i].colour), t).getARGB();
        }
    }

    return stops.back().colour;
}

//==============================================================================
SavedGradient makeBuiltinGradient (const juce::String& name, const std::vector<juce::uint32>& colours)
{
    // The id is derived from the name, "Sunset" giving "builtin.sunset", so renaming a gradient
    // also changes its id.
    SavedGradient gradient;
    gradient.id = "builtin." + name.toLowerCase().replaceCharacter (' ', '-');
    gradient.name = name;

    const auto count = colours.size();

    for (size_t i = 0; i < count; ++i)
    {
        // Spreads the colours evenly, three of them landing at 0, 0.5 and 1; a lone colour sits at
        // 0, which avoids dividing by zero.
        const auto position = count > 1 ? (float) i / (float) (count - 1) : 0.0f;
        gradient.stops.push_back ({ position, colours[i] });
    }

    return gradient;
}

const std::vector<SavedGradient>& builtinGradients()
{
    static const std::vector<SavedGradient> list {
        makeBuiltinGradient ("Sunset",   { 0xFFFF5B5B, 0xFFFF8A3D, 0xFFEAB308 }),
        makeBuiltinGradient ("Ocean",    { 0xFF5B8CFF, 0xFF5FD0BD, 0xFF3DDC8A }),
        makeBuiltinGradient ("Violet",   { 0xFF5B8CFF, 0xFFB45BFF, 0xFFFF5BA8 }),
        makeBuiltinGradient ("Spectrum", { 0xFFFF5B5B, 0xFFEAB308, 0xFF3DDC8A, 0xFF5B8CFF, 0xFFB45BFF }),
        makeBuiltinGradient ("Mono",     { 0xFF5C5C66, 0xFFFFFFFF })
    };

    return list;
}

const std::vector<SavedGradient>& savedGradients()
{
    return userGradients();
}

void setSavedGradients (std::vector<SavedGradient> list)
{
    // Replaces the whole list. A reference from savedGradients() stays valid and shows the new
    // content, but references to its former elements do not survive.
    userGradients() = std::move (list);
}

juce::String newGradientId()
{
    return juce::Uuid().toDashedString();
}

std::vector<SavedGradient> readSavedGradients (const juce::XmlElement& element)
{
    std::vector<SavedGradient> result;
    // A plain paint, so a child whose stops cannot be read comes back as no gradient and is left
    // out below.
    const AccentPaint fallback;

    for (auto* child : element.getChildWithTagNameIterator ("Gradient"))
    {
        auto id = child->getStringAttribute ("id");

        // The new id is not written back to the element, so reading the same element again gives
        // another one.
        if (id.isEmpty())
            id = newGradientId();

        const auto name = child->hasAttribute ("name") ? child->getStringAttribute ("name")
                                                       : juce::String ("Gradient");
        auto paint = parseAccentPaint (child->getStringAttribute ("stops"), fallback);

        if (paint.isGradient())
            result.push_back ({ id, name, std::move (paint.stops) });
    }

    return result;
}

std::unique_ptr<juce::XmlElement> writeSavedGradients (const std::vector<SavedGradient>& list)
{
    auto element = std::make_unique<juce::XmlElement> ("Gradients");

    for (const auto& gradient : list)
    {
        // The colour stays at its default because toString ignores it for a gradient. With fewer
        // than two stops that default would be written instead, and reading would drop the entry.
        AccentPaint paint;
        paint.stops = gradient.stops;

        auto* child = element->createNewChildElement ("Gradient");
        child->setAttribute ("id", gradient.id);
        child->setAttribute ("name", gradient.name);
        child->setAttribute ("stops", paint.toString());
    }

    return element;
}
