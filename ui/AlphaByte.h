#pragma once

#include <JuceHeader.h>

#include <cmath>

/** An opacity from 0 to 1 as the nearest byte level; anything not above 0 (NaN included) is 0,
    anything from 1 up is 255. The glow's layers and the meters' bar glow round alike with it. */
inline juce::uint8 alphaByte (double alpha)
{
    if (! (alpha > 0.0))
        return 0;

    if (alpha >= 1.0)
        return 255;

    return (juce::uint8) std::lround (alpha * 255.0);
}
