#pragma once

#include <JuceHeader.h>

/** One meter source as the Devices page lists it; the editor builds the rows. */
struct AudioSourceRow
{
    juce::String label;
    int sourceId = 0;            ///< passed back in every callback: 0 app audio, 1 desktop audio, 2 audio input
    bool enabled = false;
    bool available = true;       ///< false dims the row and makes it ignore clicks
    float gain = 1.0f;           ///< linear, 0 .. 1.5
    int trackMask = 0;           ///< bit i: the source feeds record track i + 1
    bool tracksLocked = false;   ///< true while a recording runs
    bool monoAvailable = false;  ///< the row shows the "M" box
    bool mono = false;

    void assign (const AudioSourceRow& other) { *this = other; }
};
