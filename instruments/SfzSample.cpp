#include "instruments/SfzSample.h"

#include "instruments/RegularFileInputStream.h"

std::unique_ptr<SfzSample> SfzSample::load (const juce::File& file, juce::AudioFormatManager& formats, juce::String& error)
{
    // Only plain files, checked on the opened descriptor: a device or pipe named in an instrument
    // must not stall the loader.
    auto stream = std::make_unique<RegularFileInputStream> (file);

    if (! stream->openedOk())
    {
        error = (stream->getStatus() == platform::RegularFile::Status::unreadable ? "cannot read sample "
                                                                                  : "cannot find sample ")
              + file.getFullPathName().quoted();
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
    {
        error = "cannot read sample " + file.getFullPathName().quoted();
        return nullptr;
    }

    auto rate = reader->sampleRate;
    auto frames = reader->lengthInSamples;

    if (! (rate >= 1000.0 && rate <= 768000.0) || reader->numChannels < 1 || frames <= 0)
    {
        error = "cannot read sample " + file.getFullPathName().quoted();
        return nullptr;
    }

    if ((double) frames > rate * 60.0 * maxMinutes)
    {
        error = "sample " + file.getFullPathName().quoted() + " is longer than " + juce::String (maxMinutes) + " minutes";
        return nullptr;
    }

    std::unique_ptr<SfzSample> sample (new SfzSample());
    sample->numChannels = (int) juce::jmin (2u, reader->numChannels);
    sample->numFrames = frames;
    sample->sampleRate = rate;

    try
    {
        sample->data.setSize (sample->numChannels, (int) frames + leadingPad + trailingPad);
    }
    catch (const std::bad_alloc&)
    {
        error = "not enough memory for sample " + file.getFullPathName().quoted();
        return nullptr;
    }

    sample->data.clear();

    if (! reader->read (&sample->data, leadingPad, (int) frames, 0, true, sample->numChannels > 1))
    {
        error = "cannot read sample " + file.getFullPathName().quoted();
        return nullptr;
    }

    auto& metadata = reader->metadataValues;

    if (metadata.getValue ("NumSampleLoops", "0").getIntValue() > 0)
    {
        auto start = metadata.getValue ("Loop0Start", "0").getLargeIntValue();
        auto end = metadata.getValue ("Loop0End", "0").getLargeIntValue();

        if (start >= 0 && end > start && end < frames)
        {
            sample->fileLoopStart = start;
            sample->fileLoopEnd = end;
        }
    }

    return sample;
}
