#pragma once

#include "theory/ChordReading.h"
#include "theory/NoteNames.h"

#include <memory>
#include <vector>

/** A user's own label for a chord shape. The mask is relative to the lowest note, so the label
    applies to the shape in every transposition. */
struct ChordDefinition
{
    juce::String id;                            // random UUID in dashed form
    PitchClassMask mask = 1;                    // relative to the lowest note
    int root = 0;                               // offset of the root above the lowest note
    ChordQuality quality = ChordQuality::Major; // never Unknown after normalise
    IntervalSet intervals{0};                   // above the root
    SpellingMap spelling;                       // degree-label overrides
    bool slash = true;                          // show the lowest note as slash bass
    std::vector<int> voicing;                   // offsets of the notes as played, for previews
    bool on = true;                             // in force; one per mask after an upsert
    bool session = false;                       // meant to last until the program ends

    /** Brings every field into range: bit 0 set, root and intervals reduced (0 included),
        voicing ascending and non-negative, Unknown turned into Major, and only spelling labels
        that the tone may carry. */
    void normalise();

    /** Same label: mask, root, quality, intervals, slash and spelling (not id, voicing, on, session). */
    bool sameContent (const ChordDefinition& other) const;

    /** A new definition (with a new id) that labels the notes as the reading does. */
    static ChordDefinition fromReading (const ChordReading& reading, const std::vector<int>& notes);

    /** The label's chord symbol when the lowest note has the given pitch class. */
    juce::String symbolFor (int lowestPitchClass, NoteNamingStyle style, int keyIndex) const;

    /** The suffix, followed by "/" and the bass's degree when the slash shows a foreign bass. */
    juce::String suffixText() const;

    /** Degree labels of every interval, such as "1 · b3 · 5 · b7". */
    juce::String degreesText() const;

    /** The notes to preview: the voicing as played, else the mask's pitch classes. */
    std::vector<int> voicingIntervals() const;

    bool operator== (const ChordDefinition&) const = default;
};

using ChordDefinitionList = std::vector<ChordDefinition>;

/** MIDI notes 48 + i for every set bit i; {48} for an empty mask. */
std::vector<int> notesFromMask (PitchClassMask mask);

/** Every note minus the lowest, ascending, without repeats. */
std::vector<int> relativeVoicing (const std::vector<int>& notes);

/** Replaces the entry that matches the definition (same id, or else same content) among those
    of its mask, or inserts it at the front; afterwards it is the only entry of its mask that is on. */
void upsertChordDefinition (ChordDefinitionList& list, const ChordDefinition& definition);

void disableChordDefinitionsWithMask (ChordDefinitionList& list, PitchClassMask mask);

/** Reads the `Def` children of a `ChordDefinitions` element. Definitions meant for one session
    come back switched off; shapes of a single note are dropped. */
ChordDefinitionList readChordDefinitions (const juce::XmlElement& element);

std::unique_ptr<juce::XmlElement> writeChordDefinitions (const ChordDefinitionList& list);
