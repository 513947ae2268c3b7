#pragma once

#include "ui/AccentPaint.h"
#include "ui/render/FrameworkRules.h"

#include <JuceHeader.h>

#include <optional>
#include <vector>

/** The colour of a pitch class by its place on the circle of fifths counted from a root: the root
    is blue (hue 2/3) and every fifth clockwise turns the hue by 1/12. Pitch classes outside 0..11
    are taken modulo 12. Shared by the drawn keyboard and the piano roll. */
juce::Colour noteColourByFifths (int pitchClass, int rootPitchClass, float saturation, float brightness, float alpha);

/** The small geometric and colour rules of the drawn keyboard, kept apart from any component so
    they can be checked one by one. Pixels are the keyboard's logical pixels. */
namespace KeyboardRules
{
    /** Rounds to the nearest integer, halves to the even neighbour (0.5 -> 0, 1.5 -> 2). */
    int roundHalfEven (double value) noexcept;

    /** Whether the MIDI note is a black key (pitch classes 1, 3, 6, 8, 10; negative notes too). */
    bool isBlackNote (int note) noexcept;

    /** How many of the notes low..high (both included) are white keys; 0 when high < low. */
    int countWhiteKeys (int low, int high) noexcept;

    /** The horizontal extent of a key from the start of note 0: the framework's octave table for
        the black-key width proportion, every edge rounded to a whole pixel (halves away from
        zero), and never a negative width. */
    juce::Range<float> keyPosition (int note, float keyWidth, float blackWidthRatio);

    /** How many key widths a range of keys spans from the first key's left edge to the last key's
        right edge (unrounded): the number of white keys when both ends are white, less when an end
        is a black key. */
    float rangeWidthInKeys (int low, int high, float blackWidthRatio);

    /** The whole semitones the shown chord moves by in shift mode (bendMode 1): the bend rounded
        halves to even once it is at least 0.03 in size; 0 otherwise. */
    int bendShift (float bendSemitones, int bendMode) noexcept;

    /** Whether a key that is drawn down shows faded: all of them while fadeAll is on; else only
        with fadeSustained, without a display override, for a note not physically pressed. */
    bool isFaded (bool drawnDown, bool fadeAll, bool fadeSustained, bool displayOverride, bool pressed) noexcept;

    /** The colour rule in force: a negative mode is rainbow (0) for lit-only styles, accent (1)
        otherwise. */
    int effectiveColourMode (int keyColourMode, bool litKeysOnly) noexcept;

    /** The note's place on the circle of fifths, 0..1 in steps of 1/11. */
    float placeOnFifths (int note) noexcept;

    /** A mode's colour for a note: 0 rainbow from the key's tonic (rootPitchClass), 1 the accent at
        the note's place in the range (alpha from the theme's key-down overlay), 2..7 colour map
        mode - 2 by the place on the circle of fifths. mode must already be effective (>= 0). */
    juce::Colour noteColourForMode (int mode, int note, int rootPitchClass, int rangeStart, int rangeEnd,
                                    const AccentPaint& accent, juce::uint8 overlayAlpha);

    /** The fill of a lit key: lit-only styles scale the saturation by styleSaturation; the others
        take the key-down overlay's alpha. */
    juce::Colour keyColour (juce::Colour noteColour, bool litKeysOnly, float styleSaturation, juce::uint8 overlayAlpha);

    /** A faded key's colour: saturation times 0.26 (lit-only) or 0.5, then brightness times 1.15. */
    juce::Colour fadedColour (juce::Colour colour, bool litKeysOnly);

    /** The alpha a colour gets when laid over a key below it: 1 - (1 - a)^2. */
    juce::uint8 easedAlpha (float alpha) noexcept;
    juce::Colour withEasedAlpha (juce::Colour colour);

    //==============================================================================
    /** The top and the bottom rectangle a key's lit shape is made of. */
    struct KeyShape
    {
        juce::Rectangle<float> top, bottom;
    };

    /** The geometry a key shape is computed from. The neighbour edges are those of the black keys
        just below and just above a white key (absent when that neighbour is white or outside the
        range). */
    struct KeyShapeInput
    {
        juce::Rectangle<float> key;
        bool black = false;
        float componentHeight = 0.0f;
        float keyWidth = 0.0f;
        bool litKeysOnly = false;
        float inset = 0.0f;
        std::optional<float> blackBelowRight, blackAboveLeft;
    };

    /** The inset at the top of lit-only styles: min(0.11 x height, 0.7 x key width), else 0. */
    float topInset (float componentHeight, float keyWidth, bool litKeysOnly) noexcept;

    /** The black keys' length under a top inset. */
    float blackLength (float componentHeight, float inset) noexcept;

    KeyShape keyShapeRects (const KeyShapeInput& input);

    /** A rectangle whose two bottom corners are rounded with cubic curves (a plain rectangle when
        the radius, limited to half the sides, is 0.5 or less). */
    juce::Path roundedBottomPath (juce::Rectangle<float> area, float radius);

    /** Fills the same shape without building a path. */
    void fillRoundedBottom (juce::Graphics& g, juce::Rectangle<float> area, float radius);

    /** The same in an opaque vertical gradient, its square part written straight into a
        software target where it can be (SoftwareBlend::fillVerticalGradient, rows keeping the
        gradient's table); the gradient is the graphics' fill afterwards. */
    void fillRoundedBottom (juce::Graphics& g, juce::Rectangle<float> area, float radius, const juce::ColourGradient& gradient,
                            FrameworkRules::VerticalGradient& rows);

    /** The pixels that lie wholly inside the rectangle. */
    juce::Rectangle<int> wholePixelCover (juce::Rectangle<float> area);

    /** The pixels wholly inside a rectangle with rounded bottom corners: one or two rectangles. */
    std::vector<juce::Rectangle<int>> wholePixelCoverRounded (juce::Rectangle<float> area, float radius);

    //==============================================================================
    /** The label font size that fits a sample text measuring w100 at 100 px into the available
        width, limited by the key width: 0 when either width is not positive. */
    float labelFontSize (float available, float w100, float keyWidth) noexcept;

    /** Black or white, whichever reads better over every candidate colour laid over both key
        backgrounds. */
    juce::Colour labelColour (const std::vector<juce::Colour>& candidates, juce::Colour whiteBackground, juce::Colour blackBackground);

    /** Perceived brightness 0..1 of an opaque colour. */
    float perceivedBrightness (juce::Colour colour) noexcept;

    /** Where a glide marker of a held note sits: the key at or below note + bend (limited to the
        range) and the fraction towards the next key; pinned to the range's end with fraction 0. */
    struct GlideTarget
    {
        int key = 0;
        float fraction = 0.0f;
    };

    GlideTarget glideTarget (int note, float bendSemitones, int rangeStart, int rangeEnd) noexcept;

    /** In shift mode, how strongly the next key in the bend's direction is lit (0 when under 0.02)
        and that direction (+1 or -1). */
    struct ShiftNeighbour
    {
        float weight = 0.0f;
        int direction = 1;
    };

    ShiftNeighbour shiftNeighbour (float bendSemitones, int shift) noexcept;
}
