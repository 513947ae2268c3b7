#pragma once

#include "theory/ChordReading.h"
#include "theory/NoteNames.h"

#include <utility>
#include <vector>

/** The chord-naming engine: pure functions over interval sets, safe on any thread. */
namespace ChordNamer
{
//==============================================================================
// Vocabulary

/** The canonical intervals of a quality; an id outside 0..15 gives the major triad. */
std::vector<int> qualityTemplate (ChordQuality quality);

/** The quality's own seventh (11, 10 or 9), -1 for the triads, sus, power and Unknown. */
int seventhInterval (ChordQuality quality) noexcept;

/** The quality's own altered fifth (6 or 8), -1 when its fifth is perfect or absent. */
int alteredFifth (ChordQuality quality) noexcept;

/** Every pitch class counted in semitones above the root; holds 0 only if the root is among them. */
IntervalSet intervalsFromRoot (const std::set<int>& pitchClasses, int root);

/** Number of altered tensions (#5, b9, #9, #11) that the intervals add to the quality. */
int countAlterations (ChordQuality quality, const IntervalSet& intervals);

//==============================================================================
// Recognition

/** Names the chord of the notes (any order, duplicates allowed). Deterministic: the same notes
    in any order give the same reading. Fewer than two pitch classes name no chord. */
ChordReading recognise (const std::vector<int>& notes);

/** Up to three readings of the notes for the chord-name popover, the recognised one first;
    empty when the notes name no chord. */
std::vector<ChordReading> alternateReadings (const std::vector<int>& notes);

/** The quality the intervals above a root suggest; never Unknown, Major for an empty set. */
ChordQuality classifyQuality (const IntervalSet& intervals);

/** Whether the quality is a sensible description of the intervals. */
bool isPlausibleReading (ChordQuality quality, const IntervalSet& intervals);

/** Penalty of a candidate root: missing template tones, awkward bass, length of the name.
    Lower is better. */
int scoreReading (ChordQuality quality, const IntervalSet& intervals, int bassInterval);

/** The intervals hold a third and nothing outside the quality's template (a sixth allowed when
    the quality has no seventh of its own). */
bool fitsTemplate (ChordQuality quality, const IntervalSet& intervals);

struct UpperTriad
{
    bool found = false;
    int root = -1;
    bool minor = false;
};

/** A major or minor triad formed by exactly three pitch classes above a foreign bass. */
UpperTriad findUpperTriad (const std::vector<int>& sortedNotes, int bassPitchClass);

/** Sets root, intervals and quality with their suffix and English symbol in C; leaves the bass
    note and the spelling alone. */
void setReading (ChordReading& reading, int root, const IntervalSet& intervals, ChordQuality quality,
                 int bassPitchClass);

//==============================================================================
// Text

/** Numeral form leaves out the "m", "dim" and "aug" base that a roman numeral already shows. */
enum class SuffixForm
{
    full,
    numeral
};

/** The quality-and-extensions text of a chord such as "m7(b9)"; "?" for Unknown. The spelling
    map, when given, overrides the label of single tones. */
juce::String buildSuffix (ChordQuality quality, const IntervalSet& intervals, SuffixForm form = SuffixForm::full,
                          const SpellingMap* spelling = nullptr);

juce::String buildSuffix (ChordQuality quality, const IntervalSet& intervals, const SpellingMap* spelling);
juce::String buildSuffix (ChordQuality quality, const IntervalSet& intervals, const SpellingMap& spelling);

/** Root name + suffix, then "/" and the bass name when the bass pitch class (>= 0) differs. */
juce::String chordSymbol (int root, const juce::String& suffix, int bassPitchClass, NoteNamingStyle style,
                          int keyIndex);

/** The reading's symbol in another style or key; the stored symbol for English in C. */
juce::String readingSymbol (const ChordReading& reading, NoteNamingStyle style, int keyIndex);

/** The degree label ("b3", "#11", "13" ...) of an interval in the context of a chord. */
juce::String degreeLabel (int interval, ChordQuality quality, const IntervalSet& intervals,
                          const SpellingMap* spelling = nullptr);
juce::String degreeLabel (int interval, ChordQuality quality, const IntervalSet& intervals,
                          const SpellingMap& spelling);

/** The labels a tone may be printed as, the quality's own label first; empty for 0, 4, 7, 10, 11. */
juce::StringArray degreeAlternatives (int interval, ChordQuality quality);

juce::String templateDegreeLabel (int interval, ChordQuality quality);

/** The suffix of the quality on its own template, used to label qualities in lists. */
juce::String qualityName (ChordQuality quality);

juce::String spellingOr (const SpellingMap* spelling, int interval, const juce::String& defaultText);
bool spellingIs (const SpellingMap* spelling, int interval, const juce::String& text);

/** Sort key of a bracketed tension: 5, 9, 11 or 13 by the number its label carries. */
int extensionSortKey (const juce::String& label);

using ExtensionList = std::vector<std::pair<int, juce::String>>;
void appendExtension (ExtensionList& extensions, const juce::String& label);
} // namespace ChordNamer
