#pragma once

#include <JuceHeader.h>

/** The part of bounds a glow painter's image needs for the glow of shapes inside shapeBounds:
    the shapes grown by the farthest reach of the style's blurred layers at the given glow radius
    and by the fade band, kept within bounds. Outside it the glow is transparent, and its edges
    that lie inside bounds fade only where no glow reaches, so the glow is painted as over the
    whole of bounds while the painter clears, fades and composites a smaller image. */
juce::Rectangle<int> glowAreaAround (juce::Rectangle<float> shapeBounds, int style, float radius,
                                     int fadeRadius, juce::Rectangle<int> bounds);
