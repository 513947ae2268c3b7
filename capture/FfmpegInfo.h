#pragma once

#include <juce_core/juce_core.h>

/** The ffmpeg program this process uses and what it can encode. Found once per process. */
struct FfmpegInfo
{
    juce::File path;        // none when no ffmpeg was found
    bool hasQtrle = false;  // QuickTime Animation
    bool hasProres = false; // prores_ks (ProRes 4444 with alpha)
    bool hasLibx264 = false;
    bool hasAac = false;
    juce::String problem;   // what is wrong, empty when nothing is
};
