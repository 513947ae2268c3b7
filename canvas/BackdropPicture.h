#pragma once

#include <JuceHeader.h>

/** The rules for the canvas's backdrop picture: which path a layout may set, and which file may be
    handed to an image decoder. The picture loader calls pictureRefusal before every decode,
    whatever the path came from. */
namespace backdroppicture
{
constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;
constexpr int maxSidePixels = 16384;

/** The most pixels a picture may have: decoded, one of 8192 x 8192 takes 256 MB. */
constexpr juce::int64 maxPixels = (juce::int64) 8192 * 8192;

/** A layout may set the picture path only to nothing or to an absolute path of this machine (not
    a URL). */
bool isAcceptedLayoutPath (const juce::String& text);

/** Empty when the file may be decoded: a regular file (no folder, device or pipe) of at most
    64 MB whose header says PNG, JPEG or GIF with neither side above 16384 pixels and no more
    pixels than 8192 x 8192. Otherwise a short reason for the log. Only the header is read. */
juce::String pictureRefusal (const juce::File& file);
} // namespace backdroppicture
