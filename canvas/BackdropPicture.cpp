/*
 * Decides from a few header bytes whether a picture file may go to an image decoder, without
 * decoding it. pictureRefusal opens the file under a size cap, then headerSize recognises the
 * format by its leading bytes and reads the dimensions, walking the segments when it is a JPEG.
 * The format name and the size come back separately, so an unknown format and a damaged header get
 * different reasons.
 */
#include "canvas/BackdropPicture.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace backdroppicture
{
namespace
{
struct PictureSize
{
    int width = 0, height = 0;
};

// A short read counts as failure, so a truncated file ends the parse instead of leaving stale
// buffer bytes to be taken for header data.
bool readExactly (platform::RegularFile& file, std::int64_t at, juce::uint8* bytes, size_t count)
{
    return file.setPosition (at) && file.read (bytes, count) == (std::int64_t) count;
}

int bigEndian16 (const juce::uint8* b)    { return (b[0] << 8) | b[1]; }
int littleEndian16 (const juce::uint8* b) { return b[0] | (b[1] << 8); }

// The 64-bit result keeps a set top bit positive: FF FF FF FF gives 4294967295, not -1.
juce::int64 bigEndian32 (const juce::uint8* b)
{
    return ((juce::int64) b[0] << 24) | ((juce::int64) b[1] << 16) | ((juce::int64) b[2] << 8) | (juce::int64) b[3];
}

/** The frame size of a JPEG: the first start-of-frame segment, found by walking the segments. */
std::optional<PictureSize> jpegSize (platform::RegularFile& file)
{
    std::int64_t at = 2;   // after the start-of-image marker

    // Each pass returns or moves forward by at least one byte, so the walk ends at the latest when
    // a read runs past the end of the file.
    for (;;)
    {
        juce::uint8 marker[4];

        if (! readExactly (file, at, marker, 2))
            return std::nullopt;

        if (marker[0] != 0xFF)
            return std::nullopt;

        // Moves one byte only, because the second 0xFF may itself be the start of the real marker.
        if (marker[1] == 0xFF)   // fill byte
        {
            ++at;
            continue;
        }

        const auto type = marker[1];

        // Markers without a length.
        if (type == 0x01 || (type >= 0xD0 && type <= 0xD7))
        {
            at += 2;
            continue;
        }

        if (type == 0xD9 || type == 0xDA)   // end of image, or the scan began without a frame
            return std::nullopt;

        if (! readExactly (file, at + 2, marker + 2, 2))
            return std::nullopt;

        const auto length = bigEndian16 (marker + 2);

        // The length counts its own two bytes, so a smaller value is malformed.
        if (length < 2)
            return std::nullopt;

        // C4, C8 and CC lie inside the start-of-frame range but do not start a frame: C4 holds
        // Huffman tables, C8 is reserved and CC holds arithmetic coding conditions.
        const auto isFrame = type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC;

        if (isFrame)
        {
            juce::uint8 frame[5];

            if (! readExactly (file, at + 4, frame, 5))
                return std::nullopt;

            // The segment gives precision, height, then width: 08 02 D0 05 00 is 1280 wide and 720
            // high.
            return PictureSize { bigEndian16 (frame + 3), bigEndian16 (frame + 1) };
        }

        // Skips the two marker bytes and the segment: from offset 2, a length of 16 leads to
        // offset 20.
        at += 2 + length;
    }
}

std::optional<PictureSize> headerSize (platform::RegularFile& file, juce::String& kind)
{
    juce::uint8 head[24] {};

    if (! readExactly (file, 0, head, 4))
        return std::nullopt;

    static constexpr juce::uint8 pngSignature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

    // 24 bytes cover the signature, the first chunk's length and type, and the width and height at
    // offsets 16 and 20.
    if (readExactly (file, 0, head, 24) && std::equal (std::begin (pngSignature), std::end (pngSignature), head)
        && std::memcmp (head + 12, "IHDR", 4) == 0)
    {
        kind = "PNG";
        const auto w = bigEndian32 (head + 16), h = bigEndian32 (head + 20);
        constexpr juce::int64 largestInt = std::numeric_limits<int>::max();
        // Clamped before the cast, so a huge value cannot turn negative and still fails the side
        // limit.
        return PictureSize { (int) std::min (w, largestInt), (int) std::min (h, largestInt) };
    }

    if (readExactly (file, 0, head, 10) && (std::memcmp (head, "GIF87a", 6) == 0 || std::memcmp (head, "GIF89a", 6) == 0))
    {
        kind = "GIF";
        return PictureSize { littleEndian16 (head + 6), littleEndian16 (head + 8) };
    }

    if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
    {
        // Set before the walk, so a JPEG whose walk fails is reported as damaged rather than as an
        // unknown format.
        kind = "JPEG";
        return jpegSize (file);
    }

    return std::nullopt;
}
} // namespace

bool isAcceptedLayoutPath (const juce::String& text)
{
    if (text.isEmpty())
        return true;

    return ! text.contains ("://") && juce::File::isAbsolutePath (text);
}

juce::String pictureRefusal (const juce::File& file)
{
    const auto path = file.getFullPathName();
    platform::RegularFile opened (path.toRawUTF8(), maxFileBytes);

    switch (opened.getStatus())
    {
        case platform::RegularFile::Status::opened:      break;
        case platform::RegularFile::Status::missing:     return "no such file, or a folder";
        case platform::RegularFile::Status::notRegular:  return "not a regular file";
        case platform::RegularFile::Status::tooLarge:    return "larger than 64 MB";
        case platform::RegularFile::Status::unreadable:  return "cannot be read";
    }

    juce::String kind;
    const auto size = headerSize (opened, kind);

    if (kind.isEmpty())
        return "not a PNG, JPEG or GIF picture";

    if (! size.has_value() || size->width <= 0 || size->height <= 0)
        return "a damaged " + kind + " header";

    if (size->width > maxSidePixels || size->height > maxSidePixels)
        return juce::String (size->width) + " x " + juce::String (size->height) + " pixels is larger than "
               + juce::String (maxSidePixels) + " pixels a side";

    // Multiplied in 64 bits. 16384 x 4096 is exactly the limit and passes; 16384 x 4097 is refused
    // although each side is allowed.
    if ((juce::int64) size->width * size->height > maxPixels)
        return juce::String (size->width) + " x " + juce::String (size->height) + " pixels is more than 8192 x 8192";

    return {};
}
} // namespace backdroppicture
