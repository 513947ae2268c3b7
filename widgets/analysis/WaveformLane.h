#pragma once

#include "analysis/BandSplitFilters.h"

#include <JuceHeader.h>

#include <vector>

/** The history of one waveform lane: per column the smallest and largest sample of its slice and
    its colour, with the band state of the Multi-band colouring. */
struct WaveformLane final
{
    /** Every column back to 0 (colours transparent) and no band history; the filters run on. */
    void clear (int columns);

    /** Writes one column at position from the frames [begin, end) of the two channels, picking
        the lane's channel. colourMode 1 colours by the three bands, 2 and above by peak level
        through colour map colourMode - 1; 0 stores no colour. */
    void fillColumn (int position, const float* left, const float* right, int begin, int end, int channel,
                     int colourMode);

    std::vector<float> lows, highs;
    std::vector<juce::Colour> colours;
    float bandLow = 0.0f, bandMid = 0.0f, bandHigh = 0.0f;   // smoothed band RMS of the last column
    bool hasBands = false;
    BandSplitFilters split;

    JUCE_LEAK_DETECTOR (WaveformLane)
};
