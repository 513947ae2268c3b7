#pragma once

#include "theory/KeyInfo.h"

#include <JuceHeader.h>

#include <array>
#include <vector>

/** The pure geometry of the music staff: the staff and clef tables, the spelling of notes into
    staff steps, accidental columns, seconds set beside each other and ledger lines.

    Vertical positions are diatonic steps: octave x 7 + letter (C 0 .. B 6), MIDI 60 = C4 = step
    28; every line and every space of a staff is one step. */
namespace StaffLayout
{
    /** SMuFL code points of the glyphs the staff draws. */
    namespace Glyph
    {
        inline constexpr juce::juce_wchar gClef = 0xE050;
        inline constexpr juce::juce_wchar cClef = 0xE05C;
        inline constexpr juce::juce_wchar fClef = 0xE062;
        inline constexpr juce::juce_wchar wholeNotehead = 0xE0A2;
        inline constexpr juce::juce_wchar flat = 0xE260;
        inline constexpr juce::juce_wchar natural = 0xE261;
        inline constexpr juce::juce_wchar sharp = 0xE262;
    }

    /** One kind of five-line staff. */
    struct StaffSpec
    {
        int topLine;
        int bottomLine;
        juce::juce_wchar clefGlyph;
        int clefAnchor;                  // the step the clef glyph's baseline sits on
        std::array<int, 7> sharpSteps;   // where the sharps of a key signature go, in order
        std::array<int, 7> flatSteps;
    };

    inline constexpr StaffSpec trebleStaff { 38, 30, Glyph::gClef, 32, { 38, 35, 39, 36, 33, 37, 34 }, { 34, 37, 33, 36, 32, 35, 31 } };
    inline constexpr StaffSpec bassStaff { 26, 18, Glyph::fClef, 24, { 24, 21, 25, 22, 19, 23, 20 }, { 20, 23, 19, 22, 18, 21, 17 } };
    inline constexpr StaffSpec altoStaff { 32, 24, Glyph::cClef, 28, { 31, 28, 32, 29, 26, 30, 27 }, { 27, 30, 26, 29, 25, 28, 24 } };

    /** The staves of one clef value (top staff first) and the fixed step range fitted into the
        widget. */
    struct ClefLayout
    {
        std::array<const StaffSpec*, 2> staves;
        int numStaves;
        int rangeTop;
        int rangeBottom;
    };

    /** 0 grand staff, 1 treble, 2 bass, 3 alto; values outside are clamped. */
    const ClefLayout& clefLayout (int clef);

    /** A note as the staff writes it. shownAccidental: -2 none, -1 flat, 0 natural, +1 sharp;
        alteration is the spelled -1, 0 or +1. */
    struct StaffNote
    {
        int step = 0;
        int shownAccidental = -2;
        int alteration = 0;

        bool operator== (const StaffNote&) const = default;
    };

    /** A notehead's place: x its left edge, y the y of its step. */
    struct PlacedNote
    {
        float x = 0.0f;
        float y = 0.0f;
        int step = 0;
    };

    /** Spells the notes (MIDI, ascending) in the key and sorts them by step, notes on one step
        keeping their order; both notes of a shared step show their accidental, a natural
        included. */
    std::vector<StaffNote> layoutNotes (const std::vector<int>& notes, const KeyInfo& key);

    /** The accidental column of each note (same order), -1 for a note without one. Visited from
        the highest note down; a note joins the first column whose last accidental lies at least
        6 steps above it, else opens a new one. Column 0 is nearest the notes. */
    std::vector<int> assignAccidentalColumns (const std::vector<StaffNote>& notes);

    /** The index of the layout's staff nearest the step (0 inside a staff); the upper staff wins
        a tie. */
    int nearestStaff (int step, const ClefLayout& layout);

    /** The steps of the ledger lines a note on the step needs on its nearest staff. */
    std::vector<int> ledgerSteps (int step, const ClefLayout& layout);

    /** Vertical scale and horizontal anchors of one paint, in pixels. */
    struct Geometry
    {
        float s = 2.0f;       // one step, half a staff space
        float y0 = 0.0f;
        int rangeTop = 0;
        float xRight = 8.0f;
        float staffLeft = 0.0f;
        float clefX = 0.0f;
        float keySigX = 0.0f;

        float stepY (int step) const noexcept   { return (float) (rangeTop - step) * s + y0; }
    };

    /** The scale and anchors for a widget width, the height left for the staves and the top of
        that area. */
    Geometry computeGeometry (const ClefLayout& layout, int width, int availableHeight, int top);

    /** Notes in ascending step order placed at noteX, the upper note of a second moved one head
        width to the right unless the note below it already moved. */
    std::vector<PlacedNote> placeNotes (const std::vector<StaffNote>& notes, const Geometry& geometry,
                                        float noteX, float headWidth);
}
