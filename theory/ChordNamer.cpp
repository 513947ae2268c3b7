/*
 * Turns chord qualities and interval sets into the text shown for chords: suffixes, full symbols
 * and degree labels. The functions share no state; those that weigh several tones convert the set
 * with tonesOf, and suffix writing and alteration counting are left to ChordTones. Spelling
 * overrides travel as a pointer that may be null, down to spellingOr or writeSuffix. Lists of
 * qualities and alternative labels are built by running the same text functions on a quality's own
 * template.
 */
#include "theory/ChordNamer.h"

#include "theory/ChordTones.h"
#include "theory/SpelledNote.h"

#include <algorithm>

using namespace ChordTones;

//==============================================================================
namespace ChordNamer
{
std::vector<int> qualityTemplate (ChordQuality quality)
{
    return templateIntervals (quality);
}

// A diminished seventh counts as 9, the same pitch class as a sixth; degreeLabel relies on this to
// print "bb7" instead of "6" or "13".
int seventhInterval (ChordQuality quality) noexcept
{
    switch (chordQualityId (quality))
    {
        case chordQualityId (ChordQuality::Major7):
        case chordQualityId (ChordQuality::MinorMajor7):
        case chordQualityId (ChordQuality::Major7Sus4):
            return 11;
        case chordQualityId (ChordQuality::Dominant7):
        case chordQualityId (ChordQuality::Minor7):
        case chordQualityId (ChordQuality::HalfDiminished7):
        case chordQualityId (ChordQuality::Dominant7Sus4):
            return 10;
        case chordQualityId (ChordQuality::Diminished7):
            return 9;
        default:
            return -1;
    }
}

// The value 6 is what makes degreeLabel call that tone "b5"; for other qualities the same tone is
// a "#11".
int alteredFifth (ChordQuality quality) noexcept
{
    switch (chordQualityId (quality))
    {
        case chordQualityId (ChordQuality::Diminished):
        case chordQualityId (ChordQuality::Diminished7):
        case chordQualityId (ChordQuality::HalfDiminished7):
            return 6;
        case chordQualityId (ChordQuality::Augmented):
            return 8;
        default:
            return -1;
    }
}

IntervalSet intervalsFromRoot (const std::set<int>& pitchClasses, int root)
{
    IntervalSet result;

    // The difference can be negative and is wrapped: pitch class 0 over root 9 gives -9, which
    // becomes 3.
    for (auto pitchClass : pitchClasses)
        result.insert (pitchClassOf (pitchClass - root));

    return result;
}

int countAlterations (ChordQuality quality, const IntervalSet& intervals)
{
    // Qualified, since ordinary lookup would stop at this namespace's function of the same name.
    return ChordTones::countAlterations (quality, tonesOf (intervals));
}

//==============================================================================
juce::String buildSuffix (ChordQuality quality, const IntervalSet& intervals, SuffixForm form,
                          const SpellingMap* spelling)
{
    ChordText out;
    writeSuffix (out, quality, tonesOf (intervals), form, spelling);
    return out.toString();
}

// Lets a caller pass a spelling map without naming a form. The form is given explicitly in the
// call, which selects the four-argument overload and not this one again.
juce::String buildSuffix (ChordQuality quality, const IntervalSet& intervals, const SpellingMap* spelling)
{
    return buildSuffix (quality, intervals, SuffixForm::full, spelling);
}

juce::String buildSuffix (ChordQuality quality, const IntervalSet& intervals, const SpellingMap& spelling)
{
    return buildSuffix (quality, intervals, SuffixForm::full, &spelling);
}

juce::String chordSymbol (int root, const juce::String& suffix, int bassPitchClass, NoteNamingStyle style, int keyIndex)
{
    auto symbol = NoteNames::pitchClassName (root, style, keyIndex) + suffix;

    // A negative bass means that none is shown. In English and C, root 0 with an empty suffix and
    // bass 4 gives "C/E", while bass 0 gives just "C".
    if (bassPitchClass >= 0 && bassPitchClass != root)
    {
        symbol << "/";

        if (bassPitchClass > 11)
        {
            symbol << "?";
        }
        else
        {
            // Adding 60 puts the pitch class in the octave from middle C for spellInKey; only the
            // letter and accidental of the result are used.
            const auto spelled = spellInKey (bassPitchClass + 60, NoteNames::keyAt (keyIndex));
            symbol << NoteNames::letterName (spelled.letter, spelled.accidental, style);
        }
    }

    return symbol;
}

juce::String readingSymbol (const ChordReading& reading, NoteNamingStyle style, int keyIndex)
{
    // The bass is stored as a note, so it is reduced here. A negative one must stay -1, since
    // wrapping it would turn "no bass" into pitch class 11.
    if (reading.namesChord() && (style != 0 || keyIndex != 0))
        return chordSymbol (reading.root, reading.suffix, reading.bass < 0 ? -1 : pitchClassOf (reading.bass), style,
                            keyIndex);

    return reading.symbol;
}

// Third and seventh are looked up in the intervals, but the altered fifth and the diminished
// seventh come from the quality. Tones 0, 4, 7, 10 and 11 have fixed labels and ignore the
// spelling map.
juce::String degreeLabel (int interval, ChordQuality quality, const IntervalSet& intervals, const SpellingMap* spelling)
{
    const auto tones = tonesOf (intervals);
    const auto has = [tones] (int k) { return tones.has (k); };
    const bool third = has (3) || has (4);
    const bool seventh = has (10) || has (11);

    switch (pitchClassOf (interval))
    {
        case 0:
            return "1";
        case 1:
            return spellingOr (spelling, 1, "b9");
        case 2:
            // "2" needs both third and fourth to be absent: {0, 2, 7} gives "2", {0, 2, 5, 7}
            // gives "9".
            return spellingOr (spelling, 2, (! third && ! has (5)) ? "2" : "9");
        case 3:
            return spellingOr (spelling, 3, has (4) ? "#9" : "b3");
        case 4:
            return "3";
        case 5:
            return spellingOr (spelling, 5, third ? "11" : "4");
        case 6:
            return spellingOr (spelling, 6, alteredFifth (quality) == 6 ? "b5" : "#11");
        case 7:
            return "5";
        case 8:
            return spellingOr (spelling, 8, "#5");
        case 9:
            // The diminished seventh is tested first. Otherwise {0, 4, 7, 9} gives "6", and adding
            // 10 makes it "13".
            return spellingOr (spelling, 9, seventhInterval (quality) == 9 ? "bb7" : seventh ? "13" : "6");
        case 10:
            return "b7";
        default:
            return "7";
    }
}

juce::String degreeLabel (int interval, ChordQuality quality, const IntervalSet& intervals, const SpellingMap& spelling)
{
    return degreeLabel (interval, quality, intervals, &spelling);
}

juce::StringArray degreeAlternatives (int interval, ChordQuality quality)
{
    const auto x = pitchClassOf (interval);
    juce::StringArray labels;

    switch (x)
    {
        case 1:
            labels.addArray ({"b9", "b2"});
            break;
        case 2:
            labels.addArray ({"9", "2"});
            break;
        case 3:
            labels.addArray ({"b3", "#9"});
            break;
        case 5:
            labels.addArray ({"11", "4"});
            break;
        case 6:
            labels.addArray ({"#11", "b5"});
            break;
        case 8:
            labels.addArray ({"#5", "b13"});
            break;
        case 9:
            if (quality == ChordQuality::Diminished7)
                labels.addArray ({"bb7", "13", "6"});
            else
                labels.addArray ({"13", "6"});
            break;
        default:
            break;
    }

    // For Major and interval 3 the template already holds 4, so the own label is "#9" and the list
    // becomes "#9", "b3". An index of 0 needs no move, and -1 means that the label is not listed.
    const auto own = templateDegreeLabel (x, quality);
    const auto index = labels.indexOf (own);

    if (index > 0)
        labels.move (index, 0);

    return labels;
}

// The interval need not belong to the template, which only supplies the context: 9 on a major
// triad gives "6".
juce::String templateDegreeLabel (int interval, ChordQuality quality)
{
    const auto row = qualityTemplate (quality);
    return degreeLabel (interval, quality, IntervalSet (row.begin(), row.end()));
}

juce::String qualityName (ChordQuality quality)
{
    const auto row = qualityTemplate (quality);
    return buildSuffix (quality, IntervalSet (row.begin(), row.end()));
}

juce::String spellingOr (const SpellingMap* spelling, int interval, const juce::String& defaultText)
{
    // An entry wins whatever its text; the map is searched by the exact key, so callers pass an
    // interval already reduced to 0..11.
    if (spelling != nullptr)
        if (auto it = spelling->find (interval); it != spelling->end())
            return it->second;

    return defaultText;
}

// True only for an explicit override: a tone without an entry gives false even if its default
// label equals the text.
bool spellingIs (const SpellingMap* spelling, int interval, const juce::String& text)
{
    if (spelling == nullptr)
        return false;

    auto it = spelling->find (interval);
    return it != spelling->end() && it->second == text;
}

int extensionSortKey (const juce::String& label)
{
    // The view borrows the label's own bytes, so it is valid only as long as the label is.
    return ChordTones::extensionSortKey (std::string_view (label.toRawUTF8(), label.getNumBytesAsUTF8()));
}

void appendExtension (ExtensionList& extensions, const juce::String& label)
{
    // The key comes first in the pair, so sorting the list orders it by number and then by label.
    // Nothing is sorted here.
    extensions.emplace_back (extensionSortKey (label), label);
}
} // namespace ChordNamer
