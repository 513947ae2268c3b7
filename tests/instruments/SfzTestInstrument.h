#pragma once

#include "tests/support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace tonefold::test
{
/** Writes sine-tone samples and .sfz text into a temporary folder, so tests and benchmarks
    build the instruments they play at run time. */
class SfzTestInstrument final
{
public:
    /** A sine of the given frequency (and amplitude, length in seconds) as a 16-bit file in the
        format its extension names (WAV, AIFF, FLAC or Ogg). A loop (start, end frames) is stored
        in a WAV file's sampler chunk when loopEnd > 0. */
    juce::File writeSine (const juce::String& name, double frequency, double seconds,
                          double rate = 48000.0, float amplitude = 0.5f, int channels = 1,
                          juce::int64 loopStart = 0, juce::int64 loopEnd = 0) const
    {
        auto file = folder / name;
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        juce::StringPairArray metadata;

        if (loopEnd > 0)
        {
            metadata.set ("NumSampleLoops", "1");
            metadata.set ("Loop0Start", juce::String (loopStart));
            metadata.set ("Loop0End", juce::String (loopEnd));
            metadata.set ("Loop0Type", "0");
        }

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());

        if (format == nullptr)
            return {};

        std::unique_ptr<juce::OutputStream> stream (new juce::FileOutputStream (file));
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) channels,
                                                                                  16, metadata, 0));
        if (writer == nullptr)
            return {};

        stream.release();
        auto frames = (int) std::lround (seconds * rate);
        juce::AudioBuffer<float> buffer (channels, frames);

        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }

    juce::File writeText (const juce::String& name, const juce::String& text) const
    {
        auto file = folder / name;
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    const juce::File& root() const noexcept { return folder.get(); }

private:
    TempFolder folder;
};
} // namespace tonefold::test
