/*
 * Writes chords and chord notes as roman numerals. A pitch class is counted in semitones from the
 * tonic and looked up in a table of prefix and numeral; romanNumeralSymbol then adjusts the case,
 * adds the quality mark and the suffix from ChordNamer, and appends a differing bass after a
 * slash. degreeLabelFor works from the chord root instead: it asks ChordNamer for a digit label
 * and replaces the digits with a numeral where one exists.
 */
#include "theory/RomanNumerals.h"

#include "theory/ChordNamer.h"
#include "platform/NumbersFromText.h"

#include <array>

namespace
{
struct NumeralEntry
{
    const char* prefix;
    const char* numeral;
};

// Indexed by semitones above the tonic. Notes between the major-scale degrees are written as
// flats, except for 6, which is a raised fourth.
constexpr std::array<NumeralEntry, 12> numeralsBySemitone{{
    {"", "I"},
    {"b", "II"},
    {"", "II"},
    {"b", "III"},
    {"", "III"},
    {"", "IV"},
    {"#", "IV"},
    {"", "V"},
    {"b", "VI"},
    {"", "VI"},
    {"b", "VII"},
    {"", "VII"},
}};

const NumeralEntry& numeralEntry (int pitchClass, int tonic)
{
    // The difference may be negative, so it is wrapped: pitch class 0 over tonic 9 gives -9, then
    // 3, which is "bIII".
    return numeralsBySemitone[(size_t)pitchClassOf (pitchClass - tonic)];
}

juce::String romanForDegreeNumber (int number)
{
    switch (number)
    {
        case 1:
            return "I";
        case 2:
            return "II";
        case 3:
            return "III";
        case 4:
            return "IV";
        case 5:
            return "V";
        case 6:
            return "VI";
        case 7:
            return "VII";
        case 9:
            return "IX";
        case 11:
            return "XI";
        case 13:
            return "XIII";
        default:
            return {};
    }
}
} // namespace

juce::String romanNumeral (int pitchClass, int tonic)
{
    const auto& entry = numeralEntry (pitchClass, tonic);
    return juce::String (entry.prefix) + entry.numeral;
}

NumeralQualityMark numeralQualityMark (ChordQuality quality)
{
    switch (chordQualityId (quality))
    {
        case chordQualityId (ChordQuality::Minor):
        case chordQualityId (ChordQuality::Minor7):
        case chordQualityId (ChordQuality::MinorMajor7):
            return {true, {}};
        case chordQualityId (ChordQuality::Diminished):
        case chordQualityId (ChordQuality::Diminished7):
            return {true, juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"))};
        case chordQualityId (ChordQuality::HalfDiminished7):
            return {true, juce::String (juce::CharPointer_UTF8 ("\xc3\xb8"))};
        case chordQualityId (ChordQuality::Augmented):
            return {false, "+"};
        // Other qualities stay upper case and unmarked, which leaves it to the suffix to tell them
        // apart.
        default:
            return {false, {}};
    }
}

juce::String degreeLabelFor (int midiNote, int rootPitchClass, ChordQuality quality, const IntervalSet& intervals,
                             bool plainDigits, const SpellingMap* spelling)
{
    if (midiNote < 0 || rootPitchClass < 0)
        return {};

    // Both values are reduced before subtracting, so large inputs cannot overflow: note 63 over
    // root 0 gives 3.
    const auto interval = pitchClassOf (pitchClassOf (midiNote) - pitchClassOf (rootPitchClass));
    const auto label = ChordNamer::degreeLabel (interval, quality, intervals, spelling);

    if (plainDigits || label.isEmpty())
        return label;

    const auto firstDigit = label.indexOfAnyOf ("0123456789");

    if (firstDigit < 0)
        return label;

    const auto number = label.substring (firstDigit);

    // Only a label that ends in one plain number is converted; with anything after the digits it
    // is returned as it came.
    if (! number.containsOnly ("0123456789"))
        return label;

    const auto degree = platform::integerFromText (number);

    // The bound is checked before the cast to int, so a huge number in a user's spelling stays as
    // digits.
    if (! degree.has_value() || *degree > 1000)
        return label;

    const auto numeral = romanForDegreeNumber ((int) *degree);
    // The text before the digits is kept, so "b3" becomes "bIII". A number without a numeral, such
    // as 10, leaves the label unchanged.
    return numeral.isEmpty() ? label : label.substring (0, firstDigit) + numeral;
}

juce::String degreeLabelFor (int midiNote, int rootPitchClass, ChordQuality quality, const IntervalSet& intervals,
                             bool plainDigits, const SpellingMap& spelling)
{
    return degreeLabelFor (midiNote, rootPitchClass, quality, intervals, plainDigits, &spelling);
}

juce::String romanNumeralSymbol (const ChordReading& reading, int tonicPitchClass)
{
    if (! reading.namesChord())
        return {};

    const auto& entry = numeralEntry (reading.root, tonicPitchClass);
    const auto mark = numeralQualityMark (reading.quality);
    juce::String numeral (entry.numeral);

    // Only the numeral is lowered; the accidental prefix is added separately below.
    if (mark.lowerCase)
        numeral = numeral.toLowerCase();

    auto result = juce::String (entry.prefix) + numeral + mark.mark +
                  ChordNamer::buildSuffix (reading.quality, reading.intervals, ChordNamer::SuffixForm::numeral,
                                           &reading.spelling);

    // A negative bass adds nothing, nor does one that matches the root in another octave. The bass
    // numeral shows position only, so it stays upper case even after a minor chord: tonic 0, minor
    // root 0 and bass 3 end in "/bIII".
    if (reading.bass >= 0 && pitchClassOf (reading.bass) != reading.root)
    {
        const auto& bassEntry = numeralEntry (pitchClassOf (reading.bass), tonicPitchClass);
        result << "/" << bassEntry.prefix << bassEntry.numeral;
    }

    return result;
}
