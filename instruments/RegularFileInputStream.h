#pragma once

#include "platform/RegularFile.h"

#include <juce_core/juce_core.h>

/** A framework input stream over a file that was checked to be a plain file on the descriptor it
    reads, for decoders that take a stream (audio formats) and paths that come from documents.
    When the file is refused, the stream is empty and getStatus() says why. */
class RegularFileInputStream final : public juce::InputStream
{
public:
    /** maxBytes < 0 means no size limit. */
    explicit RegularFileInputStream (const juce::File& file, juce::int64 maxBytes = -1);

    platform::RegularFile::Status getStatus() const noexcept   { return source.getStatus(); }
    bool openedOk() const noexcept                             { return source.isOpen(); }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destination, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    platform::RegularFile source;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularFileInputStream)
};
