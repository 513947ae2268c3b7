/*
 * Builds chord definitions from readings or XML and turns them back into symbols, degree texts and
 * XML. A definition is stored relative to its lowest note: bit 0 of the mask is that note and the
 * root is an interval above it, so one entry fits every transposition. Creating, inserting and
 * reading all go through normalise, which lets masks and contents be compared directly. The list
 * functions rely on this when they decide which entries describe the same shape.
 */
#include "theory/ChordDefinition.h"

#include "theory/ChordNamer.h"
#include "platform/NumbersFromText.h"

#include <algorithm>

namespace
{
juce::String newDefinitionId()
{
    return juce::Uuid().toDashedString();
}

template <typename Collection>
juce::String joinNumbers (const Collection& numbers)
{
    juce::StringArray pieces;

    for (auto n : numbers)
        pieces.add (juce::String (n));

    return pieces.joinIntoString (",");
}

// Blank pieces are skipped, so "0,4, ,7" gives 0, 4, 7. Order and duplicates are kept here;
// normalise sorts them out.
std::vector<int> parseNumbers (const juce::String& text)
{
    std::vector<int> numbers;

    for (const auto& piece : juce::StringArray::fromTokens (text, ",", {}))
    {
        const auto trimmed = piece.trim();

        if (trimmed.isEmpty())
            continue;

        // A number beyond an int is no interval or degree: it is skipped like an empty piece.
        if (const auto value = platform::intFromText (trimmed))
            numbers.push_back (*value);
    }

    return numbers;
}

// Pairs are written as interval:label with commas between them. A label must not contain a comma,
// because parseSpelling splits there; a colon survives, since only the first one separates.
juce::String writeSpelling (const SpellingMap& spelling)
{
    juce::StringArray pieces;

    for (const auto& [interval, label] : spelling)
        pieces.add (juce::String (interval) + ":" + label);

    return pieces.joinIntoString (",");
}

SpellingMap parseSpelling (const juce::String& text)
{
    SpellingMap spelling;

    for (const auto& piece : juce::StringArray::fromTokens (text, ",", {}))
    {
        const auto colon = piece.indexOfChar (':');

        if (colon < 0)
            continue;

        const auto interval = platform::intFromText (piece.substring (0, colon).trim());

        if (! interval.has_value())
            continue;

        // When an interval appears twice, the later piece wins.
        spelling[*interval] = piece.substring (colon + 1).trim();
    }

    return spelling;
}

const char* flag (bool value)
{
    return value ? "1" : "0";
}
} // namespace

//==============================================================================
void ChordDefinition::normalise()
{
    // The lowest note is part of its own shape, so bit 0 is set even if the source left it out.
    mask = static_cast<PitchClassMask> (mask | 1u);
    root = pitchClassOf (root);

    // Starting from 0 keeps the root in the set. Intervals beyond an octave fold back, so 4, 7, 14
    // become 0, 2, 4, 7.
    IntervalSet reduced{0};

    for (auto interval : intervals)
        reduced.insert (pitchClassOf (interval));

    intervals = std::move (reduced);

    std::vector<int> played;

    // Unlike the intervals, voicing offsets are not folded into an octave, because they record how
    // the chord was spread. 12, 0, -3, 7, 12 becomes 0, 7, 12.
    for (auto offset : voicing)
        if (offset >= 0)
            played.push_back (offset);

    std::sort (played.begin(), played.end());
    played.erase (std::unique (played.begin(), played.end()), played.end());
    voicing = std::move (played);

    // Must come before the spelling filter below, which asks for the labels allowed under this
    // quality.
    if (quality == ChordQuality::Unknown)
        quality = ChordQuality::Major;

    // Keys are visited in ascending order, so of two keys that reduce to one interval the
    // larger one wins.
    SpellingMap kept;

    for (const auto& [key, label] : spelling)
    {
        const auto interval = pitchClassOf (key);

        // A label survives only if its interval is in the chord and the namer offers that label
        // for it. With keys 3 and 15, both reduce to 3, and the label of 15 replaces the other
        // only if it passes this test.
        if (intervals.count (interval) != 0 && ChordNamer::degreeAlternatives (interval, quality).contains (label))
            kept[interval] = label;
    }

    spelling = std::move (kept);
}

bool ChordDefinition::sameContent (const ChordDefinition& other) const
{
    // Id, voicing and the on and session flags are left out, so the same chord in another voicing
    // counts as equal. Both sides should be normalised, or equal chords may compare as different.
    return mask == other.mask && root == other.root && quality == other.quality && intervals == other.intervals &&
           slash == other.slash && spelling == other.spelling;
}

ChordDefinition ChordDefinition::fromReading (const ChordReading& reading, const std::vector<int>& notes)
{
    ChordDefinition definition;
    definition.id = newDefinitionId();
    definition.mask = pitchClassMaskFromNotes (notes);

    const auto lowestPitchClass = notes.empty() ? 0 : pitchClassOf (*std::min_element (notes.begin(), notes.end()));

    if (reading.namesChord())
    {
        // A C chord over E gives 0 - 4 = -4, which reduces to 8. symbolFor reverses this by adding
        // the lowest pitch class again: 8 + 4 = 12, back to 0.
        definition.root = pitchClassOf (reading.root - lowestPitchClass);
        definition.quality = reading.quality;
        definition.intervals = reading.intervals;
        definition.slash = reading.bass >= 0;
    }
    else
    {
        // Without a named chord the lowest note serves as the root. The intervals are then read
        // straight from the mask, and the quality is worked out from them, so this order matters.
        definition.root = 0;
        definition.intervals = intervalSetFromMask (definition.mask, 0);
        definition.quality = ChordNamer::classifyQuality (definition.intervals);
        definition.slash = false;
    }

    definition.voicing = relativeVoicing (notes);
    definition.on = true;
    definition.session = false;
    definition.normalise();
    return definition;
}

juce::String ChordDefinition::symbolFor (int lowestPitchClass, NoteNamingStyle style, int keyIndex) const
{
    const auto suffix = ChordNamer::buildSuffix (quality, intervals, spelling);
    return ChordNamer::chordSymbol (pitchClassOf (root + lowestPitchClass), suffix, slash ? lowestPitchClass : -1,
                                    style, keyIndex);
}

juce::String ChordDefinition::suffixText() const
{
    auto text = ChordNamer::buildSuffix (quality, intervals, spelling);

    // With a root of 0 the lowest note is the root itself, so there is no separate bass to show.
    if (slash && root != 0)
    {
        // Turns the root's distance above the bass into the bass's distance above the root: a root
        // of 8 gives 4. The bass may not be among the chord's intervals, so it is added to a copy
        // before its label is looked up.
        const auto bassInterval = pitchClassOf (-root);
        auto withBass = intervals;
        withBass.insert (bassInterval);
        text << "/" << ChordNamer::degreeLabel (bassInterval, quality, withBass, &spelling);
    }

    return text;
}

juce::String ChordDefinition::degreesText() const
{
    juce::StringArray labels;

    for (auto interval : intervals)
        labels.add (ChordNamer::degreeLabel (interval, quality, intervals, &spelling));

    // The separator is a middle dot given as UTF-8 bytes, which juce::String must be told about,
    // since it takes plain char text as ASCII.
    return labels.joinIntoString (juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")));
}

std::vector<int> ChordDefinition::voicingIntervals() const
{
    // The recorded voicing comes first. Without one, the mask gives a close position within one
    // octave.
    if (! voicing.empty())
        return voicing;

    std::vector<int> offsets;

    for (int i = 0; i < 12; ++i)
        if ((mask >> i) & 1)
            offsets.push_back (i);

    return offsets;
}

//==============================================================================
std::vector<int> notesFromMask (PitchClassMask mask)
{
    std::vector<int> notes;

    for (int i = 0; i < 12; ++i)
        if ((mask >> i) & 1)
            notes.push_back (48 + i);

    // An empty mask still yields one note, so callers never get an empty list.
    if (notes.empty())
        notes.push_back (48);

    return notes;
}

std::vector<int> relativeVoicing (const std::vector<int>& notes)
{
    if (notes.empty())
        return {};

    // Notes 64, 60, 76, 60 become 0, 4, 16: sorted, without duplicates, and with wide spacing
    // preserved.
    const auto lowest = *std::min_element (notes.begin(), notes.end());
    std::vector<int> offsets;

    for (auto note : notes)
        offsets.push_back (note - lowest);

    std::sort (offsets.begin(), offsets.end());
    offsets.erase (std::unique (offsets.begin(), offsets.end()), offsets.end());
    return offsets;
}

// Leaves exactly one entry with this mask switched on, provided the list's masks are normalised.
// The first entry that matches by id or content is overwritten in place; the others with the mask
// are switched off but stay in the list.
void upsertChordDefinition (ChordDefinitionList& list, const ChordDefinition& definition)
{
    auto normalised = definition;
    normalised.normalise();

    bool replaced = false;

    for (auto& entry : list)
    {
        if (entry.mask != normalised.mask)
            continue;

        if (replaced)
        {
            entry.on = false;
            continue;
        }

        // Two empty ids don't count as a match, or unrelated entries without an id would overwrite
        // each other.
        const bool sameId = entry.id.isNotEmpty() && entry.id == normalised.id;

        if (sameId || entry.sameContent (normalised))
        {
            // An entry matched by content alone keeps the id it already had in the list.
            const auto oldId = entry.id;
            entry = normalised;

            if (oldId.isNotEmpty())
                entry.id = oldId;

            entry.on = true;
            replaced = true;
        }
        else
        {
            entry.on = false;
        }
    }

    if (! replaced)
    {
        // The definition is switched on even if the caller passed it in as off.
        normalised.on = true;
        list.insert (list.begin(), std::move (normalised));
    }
}

// The mask is compared as given, so it needs bit 0 set to match normalised entries.
void disableChordDefinitionsWithMask (ChordDefinitionList& list, PitchClassMask mask)
{
    for (auto& entry : list)
        if (entry.mask == mask)
            entry.on = false;
}

ChordDefinitionList readChordDefinitions (const juce::XmlElement& element)
{
    ChordDefinitionList list;

    for (auto* child : element.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("Def"))
            continue;

        ChordDefinition definition;
        definition.id = child->getStringAttribute ("id");

        // An entry without an id gets a new one, so that later updates can find it by id.
        if (definition.id.isEmpty())
            definition.id = newDefinitionId();

        // A missing or unreadable mask becomes 1, which the check at the end of the loop drops.
        definition.mask = static_cast<PitchClassMask> (platform::intFromText (child->getStringAttribute ("mask", "1")).value_or (1));
        definition.root = platform::intFromText (child->getStringAttribute ("root")).value_or (0);
        definition.quality = chordQualityFromToken (child->getStringAttribute ("quality", "maj"));

        const auto intervals = parseNumbers (child->getStringAttribute ("intervals"));
        definition.intervals = IntervalSet (intervals.begin(), intervals.end());
        definition.voicing = parseNumbers (child->getStringAttribute ("voicing"));
        definition.spelling = parseSpelling (child->getStringAttribute ("spelling"));
        definition.slash = child->getBoolAttribute ("slash", true);
        definition.session = child->getBoolAttribute ("session", false);
        // A session entry comes back switched off, whatever its own on attribute says.
        definition.on = child->getBoolAttribute ("on", true) && ! definition.session;

        // Has to run before the mask check: it sets bit 0, so a stored mask of 0 turns into 1 and
        // is dropped as well.
        definition.normalise();

        // Only the lowest note left: no shape to label.
        if (definition.mask != 1)
            list.push_back (std::move (definition));
    }

    return list;
}

std::unique_ptr<juce::XmlElement> writeChordDefinitions (const ChordDefinitionList& list)
{
    auto element = std::make_unique<juce::XmlElement> ("ChordDefinitions");

    // List order is preserved, which matters because the first matching entry that is on wins a
    // lookup.
    for (const auto& definition : list)
    {
        auto* def = element->createNewChildElement ("Def");
        def->setAttribute ("id", definition.id);
        // The cast selects the int overload of setAttribute for the mask type.
        def->setAttribute ("mask", (int)definition.mask);
        def->setAttribute ("root", definition.root);
        def->setAttribute ("quality", chordQualityToken (definition.quality));
        def->setAttribute ("intervals", joinNumbers (definition.intervals));
        def->setAttribute ("voicing", joinNumbers (definition.voicing));
        def->setAttribute ("spelling", writeSpelling (definition.spelling));
        def->setAttribute ("slash", flag (definition.slash));
        def->setAttribute ("on", flag (definition.on));
        def->setAttribute ("session", flag (definition.session));
    }

    return element;
}
