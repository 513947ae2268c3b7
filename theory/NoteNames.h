#pragma once

#include "theory/KeyInfo.h"

#include <array>

/** 0 English, 1 "Solfège (français)", 2 "Solfège (English)". */
using NoteNamingStyle = int;

/** The app-wide naming style, clamped to 0..2. Safe to call from any thread. */
void setAppNoteNaming (NoteNamingStyle style);
NoteNamingStyle getAppNoteNaming();

/** Every name of a note, chord root or key that the program shows. Pure apart from reading
    keyList; safe on any thread. */
namespace NoteNames
{
juce::String sharpName (int pitchClass, NoteNamingStyle style);
juce::String flatName (int pitchClass, NoteNamingStyle style);

const std::array<juce::String, 12>& sharpNamesTable (NoteNamingStyle style);
const std::array<juce::String, 12>& flatNamesTable (NoteNamingStyle style);

/** Letter 0..6 = C..B, accidental -1/0/+1; "?" for anything else. */
juce::String letterName (int letter, int accidental, NoteNamingStyle style);

/** The key at the index, clamped into keyList. */
const KeyInfo& keyAt (int keyIndex);

/** The pitch class spelled in the key and written in the style, "?" outside 0..11. */
juce::String pitchClassName (int pitchClass, NoteNamingStyle style, int keyIndex);

/** The spelled name followed by the spelled octave + octaveOffset - 4; empty for a negative note. */
juce::String noteNameWithOctave (int midiNote, int octaveOffset, NoteNamingStyle style, int keyIndex);

/** The sharp name followed by note / 12 - 5 + octaveOffset; empty for a negative note. */
juce::String sharpNameWithOctave (int midiNote, int octaveOffset, NoteNamingStyle style);

/** The longest of the twelve pitch-class names in that style and key (the highest on ties);
    layout code measures text with it. */
juce::String widestName (NoteNamingStyle style, int keyIndex);

/** Rewrites the leading English note name (letter and accidental) in the style. */
juce::String restyle (const juce::String& englishName, NoteNamingStyle style);

juce::String keyTonicName (int keyIndex, NoteNamingStyle style);

/** Such as "C major" or "Do# minor". */
juce::String keyDisplayName (int keyIndex, NoteNamingStyle style);
} // namespace NoteNames
