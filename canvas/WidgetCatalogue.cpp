#include "canvas/WidgetCatalogue.h"

const std::vector<WidgetCatalogueEntry>& widgetCatalogue()
{
    static const std::vector<WidgetCatalogueEntry> catalogue {
        { "keyboard",       "Keyboard",         12, 1, 4, 1 },
        { "pianoRoll",      "Piano Roll",       12, 3, 4, 1 },
        { "chordName",      "Chord Name",        4, 2, 2, 1 },
        { "circleOfFifths", "Circle of Fifths",  4, 4, 2, 2 },
        { "notePills",      "Now Playing",       6, 1, 2, 1 },
        { "chromaticStrip", "Chromatic Strip",   4, 1, 2, 1 },
        { "keyBadge",       "Key Badge",         2, 1, 1, 1 },
        { "musicStaff",     "Staff",             6, 4, 2, 1 },
        { "padGrid",        "Pad Grid",          4, 4, 2, 2 },
        { "metronome",      "Metronome",         5, 1, 1, 1 },
        { "beatBar",        "Beat Bar",          5, 1, 1, 1 },
        { "spectrum",       "Spectrum",          6, 3, 3, 2 },
        { "spectrogram",    "Spectrogram",       8, 4, 4, 2 },
        { "oscilloscope",   "Oscilloscope",      6, 3, 3, 2 },
        { "waveform",       "Waveform",          8, 2, 4, 1 },
        { "vuMeter",        "VU Meter",          2, 4, 1, 2 },
        { "loudness",       "Loudness",          3, 3, 2, 2 },
        { "stereometer",    "Stereometer",       4, 4, 2, 2 },
        { "camera",         "Camera",            4, 3, 2, 2 },
    };

    return catalogue;
}

const WidgetCatalogueEntry* findWidgetCatalogueEntry (const juce::String& typeId)
{
    for (const auto& entry : widgetCatalogue())
        if (entry.typeId == typeId)
            return &entry;

    return nullptr;
}
