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
    double startTime = 0.0;   // seconds, where the stream's first frame or sample is presented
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

/** The mean brightness (0..255) of every frame of the first video stream, in presentation order. */
std::vector<double> frameBrightness (const juce::File& file);

/** One audio stream (index among the audio streams, from 0) decoded to mono at 48 kHz. */
std::vector<float> decodeAudio (const juce::File& file, int audioStream);
} // namespace tonefold::test
