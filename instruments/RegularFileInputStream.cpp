/*
 * Adapts a checked file to the framework's stream interface, where a refused file behaves like an
 * empty one.
 */
#include "instruments/RegularFileInputStream.h"

RegularFileInputStream::RegularFileInputStream (const juce::File& file, juce::int64 maxBytes)
    : source (file.getFullPathName().toRawUTF8(), maxBytes)
{
}

juce::int64 RegularFileInputStream::getTotalLength()
{
    return source.isOpen() ? source.getSize() : 0;
}

bool RegularFileInputStream::isExhausted()
{
    // A failed read also counts as the end, so loops that read until exhausted stop.
    return failed || ! source.isOpen() || source.getPosition() >= source.getSize();
}

int RegularFileInputStream::read (void* destination, int maxBytesToRead)
{
    if (failed || ! source.isOpen() || maxBytesToRead <= 0)
        return 0;

    const auto got = source.read (destination, (size_t) maxBytesToRead);

    if (got < 0)
    {
        // Never reset, so later reads return 0 even after a seek.
        failed = true;
        return 0;
    }

    return (int) got;
}

juce::int64 RegularFileInputStream::getPosition()
{
    return source.getPosition();
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    return source.setPosition (juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition));
}
