#pragma once

#include <JuceHeader.h>

#include <vector>

/** One stop of a gradient: a position along it (0..1 once parsed) and an ARGB colour. */
struct ColourStop
{
    float position = 0.0f;
    juce::uint32 colour = 0;
};

/** The accent: one ARGB colour, or a gradient when it holds two or more stops. For a gradient,
    `colour` is the representative colour that single-colour uses (outlines, text) take. */
struct AccentPaint
{
    AccentPaint() = default;

    juce::uint32 colour = 0xFFFF5B5B;
    std::vector<ColourStop> stops;

    bool isGradient() const noexcept   { return stops.size() >= 2; }

    /** The one-line text form: "FFRRGGBB" for a plain colour, "0.0000:FFRRGGBB,1.0000:FF..." for
        a gradient (stops in their stored order). */
    juce::String toString() const;

    /** The colour itself, or for a gradient the stop with the highest saturation times
        brightness (the earliest of equals). */
    juce::uint32 representativeColour() const;

    /** FNV-1a over the code points of the text form; used in cache keys of accent-derived art.
        Kept until the colour or the stops change, so asking every frame builds no text. */
    juce::uint32 hash() const;

private:
    bool hashedPaintIsCurrent() const noexcept;

    // What the kept hash was taken of; the stops are compared bit for bit.
    mutable bool hasHash = false;
    mutable juce::uint32 hashedColour = 0;
    mutable std::vector<ColourStop> hashedStops;
    mutable juce::uint32 keptHash = 0;
};

/** FNV-1a (32 bit) over the code points of a text. */
juce::uint32 textHash (const juce::String& text) noexcept;

/** A named gradient the user can pick. */
struct SavedGradient
{
    juce::String id;
    juce::String name;
    std::vector<ColourStop> stops;
};

/** Reads the text form; returns the fallback whole when the text holds nothing usable. */
AccentPaint parseAccentPaint (const juce::String& text, const AccentPaint& fallback);

/** The paint's colour at a position along it (clamped to 0..1). */
juce::uint32 colourAtPosition (const AccentPaint& paint, float position);

/** Accepts exactly RRGGBB (made opaque) or AARRGGBB hex digits, blanks around allowed. */
bool parseHexColour (const juce::String& text, juce::uint32& out);

/** Eight upper-case hex digits, alpha first. */
juce::String toHexString (juce::uint32 value);

/** Drops stops whose position is not finite, clamps the rest into 0..1 and sorts them stably. */
void sortColourStops (std::vector<ColourStop>& stops);

const std::vector<SavedGradient>& builtinGradients();
SavedGradient makeBuiltinGradient (const juce::String& name, const std::vector<juce::uint32>& colours);

/** The user's own gradients (message thread only). */
const std::vector<SavedGradient>& savedGradients();
void setSavedGradients (std::vector<SavedGradient> list);

juce::String newGradientId();

/** Reads the "Gradients" element of the preferences; gradients with fewer than two stops are dropped. */
std::vector<SavedGradient> readSavedGradients (const juce::XmlElement& element);
std::unique_ptr<juce::XmlElement> writeSavedGradients (const std::vector<SavedGradient>& list);
