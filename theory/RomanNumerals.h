#pragma once

#include "theory/ChordReading.h"

/** How a roman numeral shows a chord's quality: lower case for minor-type chords, plus a mark. */
struct NumeralQualityMark
{
    bool lowerCase = false;
    juce::String mark; // "°", "ø", "+" or empty
};

/** Accidental prefix and numeral of the pitch class counted from the tonic, such as "bVI". */
juce::String romanNumeral (int pitchClass, int tonic);

NumeralQualityMark numeralQualityMark (ChordQuality quality);

/** The degree of a note above a chord root ("b3", or "bIII" when plainDigits is false);
    empty when the note or the root is negative. */
juce::String degreeLabelFor (int midiNote, int rootPitchClass, ChordQuality quality, const IntervalSet& intervals,
                             bool plainDigits, const SpellingMap* spelling = nullptr);
juce::String degreeLabelFor (int midiNote, int rootPitchClass, ChordQuality quality, const IntervalSet& intervals,
                             bool plainDigits, const SpellingMap& spelling);

/** The roman-numeral label of a chord relative to the tonic, such as "viiø7" or "I/III";
    empty when the reading names no chord. */
juce::String romanNumeralSymbol (const ChordReading& reading, int tonicPitchClass);
