/*
 * Turns pitch classes, MIDI notes and key indices into text in one of three naming styles. Names
 * come from fixed tables of twelve, one with sharps and one with flats for each style. Key-aware
 * names first go through spellInKey, which picks letter and accidental, and then through
 * letterName, which maps that pair back to a table entry. Key names take another path: restyle
 * parses the English name and swaps only its leading note. The app-wide style is merely stored
 * here; the naming functions use the style they are passed.
 */
#include "theory/NoteNames.h"

#include "theory/PitchClassSet.h"
#include "theory/SpelledNote.h"

#include <algorithm>
#include <atomic>

namespace
{
// Read by widgets while the options panel writes it, so it is an atomic.
std::atomic<int> appNoteNaming{0};

using NameTable = std::array<juce::String, 12>;

// Takes at most twelve names, as the index is not checked against the table size. The explicit
// UTF-8 wrapper is needed for the accented names.
NameTable makeTable (std::initializer_list<const char*> utf8Names)
{
    NameTable table;
    size_t i = 0;

    for (auto* name : utf8Names)
        table[i++] = juce::String (juce::CharPointer_UTF8 (name));

    return table;
}

// This table and the five below are function-local statics: built on first use, with
// initialisation that is thread-safe, and then only read, so references to them can be handed out.
const NameTable& englishSharps()
{
    static const auto table = makeTable ({"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"});
    return table;
}

const NameTable& englishFlats()
{
    static const auto table = makeTable ({"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"});
    return table;
}

const NameTable& frenchSharps()
{
    static const auto table =
        makeTable ({"Do", "Do#", "R\xc3\xa9", "R\xc3\xa9#", "Mi", "Fa", "Fa#", "Sol", "Sol#", "La", "La#", "Si"});
    return table;
}

const NameTable& frenchFlats()
{
    // The literal is split before the flat sign because b is also a hex digit and would be read as
    // part of the \xa9 escape. The sharp table needs no split, since # is not a hex digit.
    static const auto table = makeTable ({"Do",
                                          "R\xc3\xa9"
                                          "b",
                                          "R\xc3\xa9", "Mib", "Mi", "Fa", "Solb", "Sol", "Lab", "La", "Sib", "Si"});
    return table;
}

const NameTable& solfegeSharps()
{
    static const auto table =
        makeTable ({"Do", "Do#", "Re", "Re#", "Mi", "Fa", "Fa#", "Sol", "Sol#", "La", "La#", "Ti"});
    return table;
}

const NameTable& solfegeFlats()
{
    static const auto table =
        makeTable ({"Do", "Reb", "Re", "Mib", "Mi", "Fa", "Solb", "Sol", "Lab", "La", "Sib", "Ti"});
    return table;
}

// Single names read style 2 for every value above 1; whole tables read English for anything
// other than 1 and 2.
const NameTable& sharpsForName (NoteNamingStyle style)
{
    return style < 1 ? englishSharps() : style == 1 ? frenchSharps() : solfegeSharps();
}

const NameTable& flatsForName (NoteNamingStyle style)
{
    return style < 1 ? englishFlats() : style == 1 ? frenchFlats() : solfegeFlats();
}

bool isPitchClass (int value) noexcept
{
    return value >= 0 && value <= 11;
}

int letterPitchClass (juce::juce_wchar letter) noexcept
{
    switch (letter)
    {
        case 'A':
            return 9;
        case 'B':
            return 11;
        case 'C':
            return 0;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        default:
            return -1;
    }
}

// Out-of-range indices take the nearest end, so -1 gives the first key and 99 the last. The list
// must not be empty.
const KeyInfo& clampedKey (int keyIndex)
{
    const auto& keys = keyList();
    return keys[(size_t)juce::jlimit (0, (int)keys.size() - 1, keyIndex)];
}
} // namespace

void setAppNoteNaming (NoteNamingStyle style)
{
    // Relaxed order is enough because the style is a single number and no other data is published
    // through it.
    appNoteNaming.store (juce::jlimit (0, 2, style), std::memory_order_relaxed);
}

NoteNamingStyle getAppNoteNaming()
{
    return appNoteNaming.load (std::memory_order_relaxed);
}

namespace NoteNames
{
juce::String sharpName (int pitchClass, NoteNamingStyle style)
{
    return isPitchClass (pitchClass) ? sharpsForName (style)[(size_t)pitchClass] : juce::String ("?");
}

juce::String flatName (int pitchClass, NoteNamingStyle style)
{
    return isPitchClass (pitchClass) ? flatsForName (style)[(size_t)pitchClass] : juce::String ("?");
}

const std::array<juce::String, 12>& sharpNamesTable (NoteNamingStyle style)
{
    return style == 1 ? frenchSharps() : style == 2 ? solfegeSharps() : englishSharps();
}

const std::array<juce::String, 12>& flatNamesTable (NoteNamingStyle style)
{
    return style == 1 ? frenchFlats() : style == 2 ? solfegeFlats() : englishFlats();
}

// The natural pitch class is moved by the accidental and looked up in the matching table: letter 1
// with -1 goes from 2 to 1 and reads "Db" in English. Letters whose neighbour is a white key get
// the sign appended instead, so letter 0 with -1 gives "Cb" and not "B".
juce::String letterName (int letter, int accidental, NoteNamingStyle style)
{
    if (letter < 0 || letter > 6 || accidental < -1 || accidental > 1)
        return "?";

    const auto natural = naturalPitchClasses[(size_t)letter];

    if (accidental == 0)
        return flatName (natural, style);

    if (accidental < 0)
    {
        // C flat and F flat are white keys, so their names cannot come from the flat table.
        if (letter == 0 || letter == 3)
            return flatName (natural, style) + "b";

        return flatName (pitchClassOf (natural - 1), style);
    }

    // Likewise E sharp and B sharp.
    if (letter == 2 || letter == 6)
        return flatName (natural, style) + "#";

    return sharpName (pitchClassOf (natural + 1), style);
}

const KeyInfo& keyAt (int keyIndex)
{
    return clampedKey (keyIndex);
}

juce::String pitchClassName (int pitchClass, NoteNamingStyle style, int keyIndex)
{
    if (! isPitchClass (pitchClass))
        return "?";

    // Adding 60 only makes a MIDI note of the pitch class; the octave it brings is not used.
    const auto spelled = spellInKey (pitchClass + 60, keyAt (keyIndex));
    return letterName (spelled.letter, spelled.accidental, style);
}

juce::String noteNameWithOctave (int midiNote, int octaveOffset, NoteNamingStyle style, int keyIndex)
{
    if (midiNote < 0)
        return {};

    const auto spelled = spellInKey (midiNote, keyAt (keyIndex));
    // Note 60 spelled as C has octave 4, so with offset 0 it reads "C0", the same number
    // sharpNameWithOctave gets from 60 / 12 - 5. The two differ where the spelling crosses an
    // octave: as B sharp, note 60 has written octave 3 and reads "B#-1".
    return letterName (spelled.letter, spelled.accidental, style) + juce::String (spelled.octave + octaveOffset - 4);
}

juce::String sharpNameWithOctave (int midiNote, int octaveOffset, NoteNamingStyle style)
{
    if (midiNote < 0)
        return {};

    return sharpName (midiNote % 12, style) + juce::String (midiNote / 12 - 5 + octaveOffset);
}

juce::String widestName (NoteNamingStyle style, int keyIndex)
{
    juce::String widest;

    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
    {
        auto name = pitchClassName (pitchClass, style, keyIndex);

        // Comparing with >= lets a later name of equal length win. The length counts characters,
        // not drawn width.
        if (name.length() >= widest.length())
            widest = std::move (name);
    }

    return widest;
}

juce::String restyle (const juce::String& englishName, NoteNamingStyle style)
{
    // English names pass through untouched, as do texts that do not start with a capital A to G.
    if (style < 1 || englishName.isEmpty())
        return englishName;

    const auto pitchClass = letterPitchClass (englishName[0]);

    if (pitchClass < 0)
        return englishName;

    const auto effectiveStyle = std::min (style, 2);
    const auto second = englishName[1];

    // The accidental is folded into the pitch class and the rest is copied: "Bbm" in style 2 goes
    // from 11 to 10, reads "Sib" and ends as "Sibm".
    if (second == 'b')
        return flatName (pitchClassOf (pitchClass - 1), effectiveStyle) + englishName.substring (2);

    if (second == '#')
        return sharpName (pitchClassOf (pitchClass + 1), effectiveStyle) + englishName.substring (2);

    return flatName (pitchClass, effectiveStyle) + englishName.substring (1);
}

juce::String keyTonicName (int keyIndex, NoteNamingStyle style)
{
    // The key's short name goes in whole, so a minor key keeps its trailing "m" here, unlike in
    // keyDisplayName.
    return restyle (clampedKey (keyIndex).name, style);
}

juce::String keyDisplayName (int keyIndex, NoteNamingStyle style)
{
    const auto& key = clampedKey (keyIndex);
    auto name = key.name;

    // The "m" is dropped because the word is appended below: "C#m" becomes "C#", then "Do#" and
    // finally "Do# minor".
    if (key.minor != 0 && name.endsWith ("m"))
        name = name.dropLastCharacters (1);

    return restyle (name, style) + (key.minor != 0 ? " minor" : " major");
}
} // namespace NoteNames
