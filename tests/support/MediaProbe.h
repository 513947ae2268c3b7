#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tonefold::test
{
/** One stream of a movie file as ffprobe reads it. */
struct ProbedStream
{
    juce::String type;        // "video" or "audio"
    juce::String codec;       // e.g. "h264", "qtrle", "prores", "aac"
    juce::String pixelFormat; // video only
    int width = 0, height = 0;
    int frames = 0;           // frames (or audio packets) decoded
    double duration = 0.0;    // seconds
    int sampleRate = 0, channels = 0;
};

struct ProbedMedia
{
    bool readable = false;
    double duration = 0.0; // of the whole file, seconds
    std::vector<ProbedStream> streams;

    int count (const juce::String& type) const;
    const ProbedStream* first (const juce::String& type) const;
};

/** Runs ffprobe on a file, counting its frames. */
ProbedMedia probeMedia (const juce::File& file);

/** Decodes one video frame into straight-alpha BGRA bytes (width x height x 4); empty on failure. */
std::vector<juce::uint8> decodeFrame (const juce::File& file, int frameIndex, int width, int height);
} // namespace tonefold::test
