/*
 * Decodes a whole sample file into a padded float buffer, after checking what its header claims.
 * load opens the file, creates a reader, then tests format, length and memory before it allocates
 * anything, and reads the loop points last. Each failure fills error and returns nullptr, so a
 * caller never gets a half-loaded sample. The caller keeps the running memory total and passes it
 * in as bytesInUse.
 */
#include "instruments/SfzSample.h"

#include "instruments/RegularFileInputStream.h"

namespace
{
// Formats whose frames are stored as they are, so that a header's claim can be checked against
// the file's size before anything is allocated for it.
bool isUncompressed (const juce::AudioFormatReader& reader)
{
    const auto name = reader.getFormatName();
    return name == "WAV file" || name == "AIFF file";
}
} // namespace

// The padding counts too: two channels of 44100 frames take 2 * (44100 + 6) * 4 = 352848 bytes.
// The first cast makes the whole product 64-bit.
juce::int64 SfzSample::memoryFor (int numChannels, juce::int64 numFrames) noexcept
{
    return (juce::int64) juce::jmax (1, numChannels) * (numFrames + leadingPad + trailingPad) * (juce::int64) sizeof (float);
}

std::unique_ptr<SfzSample> SfzSample::load (const juce::File& file, juce::AudioFormatManager& formats,
                                            juce::int64 bytesInUse, juce::int64 byteLimit, juce::String& error)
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

    // The length must be taken here, because the next line moves the stream away.
    const auto fileBytes = stream->getTotalLength();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
    {
        error = "cannot read sample " + file.getFullPathName().quoted();
        return nullptr;
    }

    auto rate = reader->sampleRate;
    auto frames = reader->lengthInSamples;

    // The rate test is written as a negated range so that NaN fails it as well.
    if (! (rate >= 1000.0 && rate <= 768000.0) || reader->numChannels < 1 || frames <= 0)
    {
        error = "cannot read sample " + file.getFullPathName().quoted();
        return nullptr;
    }

    // At 44100 Hz the limit is 26460000 frames. At the highest accepted rate it is 460800000,
    // which still fits the int casts further down.
    if ((double) frames > rate * 60.0 * maxMinutes)
    {
        error = "sample " + file.getFullPathName().quoted() + " is longer than " + juce::String (maxMinutes) + " minutes";
        return nullptr;
    }

    // A header may claim any length; a 44-byte file must not make room for minutes of audio.
    const auto bytesPerFrame = (juce::int64) juce::jmax (1u, reader->numChannels * reader->bitsPerSample / 8);

    // Stereo 16-bit audio takes 4 bytes a frame, so a 4000-byte file can hold at most 1000 frames.
    // Compressed formats are left out, since their files are normally smaller than the decoded
    // frames.
    if (isUncompressed (*reader) && frames > fileBytes / bytesPerFrame)
    {
        error = "sample " + file.getFullPathName().quoted() + " is shorter than its header says";
        return nullptr;
    }

    // Only the first two channels are kept; the memory check below counts just those.
    const auto numChannels = (int) juce::jmin (2u, reader->numChannels);

    // Subtracting from the limit, rather than adding to the total, leaves the new size alone on
    // its side of the comparison.
    if (memoryFor (numChannels, frames) > byteLimit - bytesInUse)
    {
        error = "the instrument's samples would take more than " + juce::String (byteLimit / (1024 * 1024))
              + " MB of memory with sample " + file.getFullPathName().quoted();
        return nullptr;
    }

    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SfzSample> sample (new SfzSample());
    sample->numChannels = numChannels;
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

    // setSize leaves the memory uninitialised. Clearing it makes the padding silent, which the
    // voice's interpolation relies on at both ends of the sample.
    sample->data.clear();

    // Frame 0 of the file lands after the leading padding, matching the offset that getChannel
    // adds.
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

        // The end is the last frame of the loop, so it must be below the frame count. Points that
        // fail leave both fields at 0, which hasFileLoop reports as no loop.
        if (start >= 0 && end > start && end < frames)
        {
            sample->fileLoopStart = start;
            sample->fileLoopEnd = end;
        }
    }

    return sample;
}
