#pragma once

#include <juce_core/juce_core.h>

/** What one transparent-video encode is asked to make. */
struct AlphaEncoderConfig
{
    int inputWidth = 0;       // the cropped window in pixels, even
    int inputHeight = 0;
    int outputWidth = 0;      // 0 or less: the input's size
    int outputHeight = 0;
    int framesPerSecond = 60;
    int codecId = 2;          // 2 QuickTime Animation, 3 Apple ProRes 4444
    bool unpremultiply = true;
    bool withAudio = false;
    double sampleRate = 48000.0;
    int channelsPerTrack = 2;
    int trackCount = 0;
    int audioBitrate = 128000; // bits per second
    juce::File outputPath;
};
