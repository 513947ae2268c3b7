#pragma once

#include <JuceHeader.h>

/** Geometry and small drawings of the Devices page's rows, shared by the MIDI-input list and the
    meter-source rows. Pixels of the row they are given. */
namespace DevicesPageGeometry
{
/** Rows of the MIDI-input list and of the meter-source list. */
constexpr int midiInputRowHeight = 26;
constexpr int sourceRowHeight = 34;

/** The list heights follow the row count, between one row and four (MIDI) or six (sources); the
    2 px hold the list's outline. */
int midiInputListHeight (int numInputs);
int meterSourceListHeight (int numRows);

/** The speaker zone at the right of a MIDI-input row: a square as tall as the row less 4 px. */
juce::Rectangle<int> midiInputSpeakerArea (int width, int height);

/** The check box at the left of a MIDI-input row. */
juce::Rectangle<int> midiInputCheckBoxArea (int width, int height);

/** Where a MIDI-input row's name goes: between the check box and the speaker zone. */
juce::Rectangle<int> midiInputNameArea (int width, int height);

/** Whether a point of a MIDI-input row falls in its speaker zone (rows 2 .. h − 2, exclusive). */
bool isInMidiInputSpeakerZone (int x, int y, int width, int height);

/** The two parts of the "Rate" / "Buffer" row and the gap between them. */
struct RateBufferParts
{
    juce::Rectangle<int> rate, buffer;
};

RateBufferParts rateBufferParts (juce::Rectangle<int> row);

/** The tick of a ticked check box, stroked in a box. */
void drawCheckTick (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour);

/** A loudspeaker, with sound waves or, when silenced, a cross, filling a box. */
void drawSpeakerGlyph (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, bool silenced);
} // namespace DevicesPageGeometry
