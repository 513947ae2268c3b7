#pragma once

#include <JuceHeader.h>

/** The contrast ratio of two colours as the web's accessibility guidelines define it: from 1 (the
    same luminance) to 21 (black on white). Alpha is ignored: composite translucent colours first. */
float contrastRatio (juce::Colour a, juce::Colour b);

/** The preferred text colour when it reaches the ratio on the background; otherwise that colour
    moved towards black (on a light background) or white (on a dark one) just far enough to reach
    the ratio, or all the way where even that falls short. */
juce::Colour readableOn (juce::Colour background, juce::Colour preferred, float minimumRatio = 4.5f);
