#pragma once

#include <JuceHeader.h>

/** Composites the part of the premultiplied ARGB image into the graphics' target at the given
    transform (image pixels to the graphics' logical pixels) with the framework's own blending
    arithmetic, but four pixels at a time and skipping transparent ones, when that comes down to
    whole-pixel placement in a software image clipped to rectangles at full opacity; returns
    false, having drawn nothing, otherwise, so the caller draws the image through the framework.
    The result is the same either way. */
bool blendIntoSoftwareTarget (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> part,
                              const juce::AffineTransform& placement);
