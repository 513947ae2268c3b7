#pragma once

#include <juce_core/juce_core.h>

/** One transparent-video codec the external encoder offers: id 2 QuickTime Animation, id 3 Apple
    ProRes 4444. */
struct AlphaVideoCodec
{
    int id = 0;
    juce::String label;
    juce::String description;
};
