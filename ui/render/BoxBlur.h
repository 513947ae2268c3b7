#pragma once

#include <JuceHeader.h>

/** The glow's blur of a single-channel image: three box passes per direction, which approximate
    a Gaussian whose sigma is half the radius; pixels beyond the edges count as empty. */
namespace BoxBlur
{
    /** Blurs the image in place; radius in image pixels, nothing below 0.5. */
    void gaussian (juce::Image& image, float radius);

    /** How far (image pixels) the blur of a radius reaches on each side. */
    int reach (float radius);
}
