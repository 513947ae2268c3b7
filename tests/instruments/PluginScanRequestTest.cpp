/*
 * Checks the byte layout of a scan request, its round trip through encode and decode, and the
 * messages decode must refuse. A request is the format name and the file, each ended by a zero
 * byte, then optionally a time limit in four bytes.
 */
#include "instruments/PluginScanRequest.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto v : values)
        block.append (&v, 1); // little-endian: the low byte

    return block;
}
} // namespace

TEST (PluginScanRequestTest, LaneRequestIsFormatFileAndLittleEndianLimit)
{
    const auto encoded = PluginScanRequest { "VST3", "/a/B.vst3", 31500 }.encode();
    // 31500 is 0x7b0c, so the limit is written as 0c 7b 00 00.
    const auto expected = bytes ({ 'V', 'S', 'T', '3', 0, '/', 'a', '/', 'B', '.', 'v', 's', 't', '3', 0, 0x0c, 0x7b, 0, 0 });
    EXPECT_EQ (encoded, expected);
}

TEST (PluginScanRequestTest, RequestWithoutLimitEndsAfterTheSecondZero)
{
    const auto encoded = PluginScanRequest { "VST3", "x", std::nullopt }.encode();
    EXPECT_EQ (encoded, bytes ({ 'V', 'S', 'T', '3', 0, 'x', 0 }));
}

TEST (PluginScanRequestTest, DecodesWhatItEncodesIncludingNonAsciiPaths)
{
    const PluginScanRequest cases[] = {
        { "VST3", juce::CharPointer_UTF8 ("/home/u/.vst3/Gr\xc3\xbc\xc3\x9f" "e.vst3"), 91500 },
        { "VST3", "/p.vst3", std::nullopt },
    };

    for (const auto& request : cases)
    {
        SCOPED_TRACE (request.fileOrIdentifier);
        const auto decoded = PluginScanRequest::decode (request.encode());
        ASSERT_TRUE (decoded.has_value());
        EXPECT_EQ (decoded->formatName, request.formatName);
        EXPECT_EQ (decoded->fileOrIdentifier, request.fileOrIdentifier);
        EXPECT_EQ (decoded->timeLimitMs, request.timeLimitMs);
    }
}

TEST (PluginScanRequestTest, RejectsMalformedMessages)
{
    // In order: nothing at all, no zero, no second zero, an empty format, an empty file, and a
    // limit of two bytes where four are needed.
    const juce::MemoryBlock cases[] = {
        bytes ({}),
        bytes ({ 'V', 'S', 'T', '3' }),
        bytes ({ 'V', 'S', 'T', '3', 0, 'x' }),
        bytes ({ 0, 'x', 0 }),
        bytes ({ 'V', 0, 0 }),
        bytes ({ 'V', 0, 'x', 0, 1, 2 }),
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_FALSE (PluginScanRequest::decode (cases[i]).has_value());
    }
}
