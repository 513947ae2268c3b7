#pragma once

#include <JuceHeader.h>

/** The fade of a glow picture's edges: a pixel within the band of an edge is scaled by a
    smoothstep of its distance from the nearest edge (0 on the edge, whole from the band's width
    in), so a glow its picture cuts ends softly. The picture is premultiplied ARGB or
    single-channel; every byte of a pixel fades alike. */
namespace EdgeFade
{
    /** Fades the image's edges over fadePixels, touching only the pixels within the area: the rest
        is transparent, which fading leaves as it is. */
    void fadeWithin (juce::Image& image, int fadePixels, juce::Rectangle<int> within);
}
