/*
 * Turns a scan request into bytes and back. Each text ends in a zero byte, so the decoder needs no
 * length fields, and what follows the second text is either nothing or the limit.
 */
#include "instruments/PluginScanRequest.h"

juce::MemoryBlock PluginScanRequest::encode() const
{
    juce::MemoryOutputStream out;
    out.write (formatName.toRawUTF8(), formatName.getNumBytesAsUTF8());
    // The UTF-8 byte count leaves out the terminator, so it is written separately.
    out.writeByte (0);
    out.write (fileOrIdentifier.toRawUTF8(), fileOrIdentifier.getNumBytesAsUTF8());
    out.writeByte (0);

    if (timeLimitMs.has_value())
        out.writeInt (*timeLimitMs); // little-endian

    return out.getMemoryBlock();
}

std::optional<PluginScanRequest> PluginScanRequest::decode (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    auto readText = [&] (size_t& pos) -> std::optional<juce::String>
    {
        const auto start = pos;

        while (pos < size && data[pos] != 0)
            ++pos;

        // Running out of bytes before a zero means the text was cut off.
        if (pos >= size)
            return std::nullopt;

        auto text = juce::String::fromUTF8 (data + start, (int) (pos - start));
        ++pos;
        return text;
    };

    size_t pos = 0;
    auto format = readText (pos);

    if (! format.has_value())
        return std::nullopt;

    auto file = readText (pos);

    if (! file.has_value() || format->isEmpty() || file->isEmpty())
        return std::nullopt;

    PluginScanRequest request { *format, *file, std::nullopt };
    // "VST3" and "/a" take 5 + 3 = 8 bytes, so a 12-byte request leaves 4 here.
    const auto rest = size - pos;

    if (rest == 4)
        request.timeLimitMs = (int) juce::ByteOrder::littleEndianInt (data + pos);
    else if (rest != 0)
        return std::nullopt;

    return request;
}
