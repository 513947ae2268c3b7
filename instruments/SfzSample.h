#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** One sample file decoded whole into memory (one or two channels of floats), with the loop
    points stored in the file, if any. */
class SfzSample final
{
public:
    /** Decodes the file with the given formats; gives nullptr and a reason when it cannot, when
        its header claims more audio than the file holds, or when it would take the memory of an
        instrument's samples (bytesInUse by those decoded before it) past byteLimit. */
    static std::unique_ptr<SfzSample> load (const juce::File& file, juce::AudioFormatManager& formats,
                                            juce::int64 bytesInUse, juce::int64 byteLimit, juce::String& error);

    /** The memory a decoded sample of this shape takes. */
    static juce::int64 memoryFor (int numChannels, juce::int64 numFrames) noexcept;

    juce::int64 getMemoryBytes() const noexcept  { return memoryFor (numChannels, numFrames); }

    int getNumChannels() const noexcept          { return numChannels; }
    juce::int64 getNumFrames() const noexcept    { return numFrames; }
    double getSampleRate() const noexcept        { return sampleRate; }

    /** Frames 0..numFrames-1 of a channel (0 or 1; a mono sample gives its one channel for both).
        Reading up to two frames before the start or after the end gives silence. */
    const float* getChannel (int channel) const noexcept
    {
        return data.getReadPointer (juce::jmin (channel, numChannels - 1)) + leadingPad;
    }

    bool hasFileLoop() const noexcept            { return fileLoopEnd > fileLoopStart; }
    juce::int64 getFileLoopStart() const noexcept { return fileLoopStart; }
    juce::int64 getFileLoopEnd() const noexcept  { return fileLoopEnd; }

    /** Longest sample accepted, in minutes of audio at the file's own rate. */
    static constexpr int maxMinutes = 10;

private:
    SfzSample() = default;

    static constexpr int leadingPad = 2;
    static constexpr int trailingPad = 4;

    juce::AudioBuffer<float> data;
    int numChannels = 1;
    juce::int64 numFrames = 0;
    double sampleRate = 44100.0;
    juce::int64 fileLoopStart = 0, fileLoopEnd = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SfzSample)
};
