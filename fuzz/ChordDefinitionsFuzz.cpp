#include "platform/XmlText.h"
#include "theory/ChordDefinition.h"

// The input is taken as the chord labels of the preferences (a ChordDefinitions element). Reading
// must neither crash nor hang; every label comes out in range, names its chord, and writes back to
// a list that reads as itself.
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    const auto element = platform::parseXmlText (data, size);

    if (element == nullptr)
        return 0;

    const auto list = readChordDefinitions (*element);

    for (const auto& definition : list)
    {
        if ((definition.mask & 1) == 0 || definition.root < 0 || definition.root > 11)
            __builtin_trap();

        for (auto note : definition.voicing)
            if (note < 0)
                __builtin_trap();

        juce::ignoreUnused (definition.symbolFor (3, NoteNamingStyle {}, 0), definition.suffixText(),
                            definition.degreesText(), definition.voicingIntervals(), notesFromMask (definition.mask));
    }

    ChordDefinitionList edited;

    for (const auto& definition : list)
        upsertChordDefinition (edited, definition);

    const auto written = writeChordDefinitions (list);
    const auto reread = readChordDefinitions (*written);

    if (reread.size() != list.size())
        __builtin_trap();

    for (size_t i = 0; i < list.size(); ++i)
        if (! reread[i].sameContent (list[i]))
            __builtin_trap();

    return 0;
}
