#include "platform/TextFileReplace.h"

namespace platform
{
bool replaceFileWithText (const juce::File& file, const juce::String& text, bool asUtf16)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    const auto withCrLf = text.replace ("\r\n", "\n").replace ("\n", "\r\n");

    {
        juce::FileOutputStream out (temp.getFile()); // buffered, 16384 bytes

        if (! out.openedOk())
            return false;

        if (asUtf16)
        {
            // Written unit by unit from a real UTF-16 conversion, so characters outside the basic
            // plane keep their surrogate pairs.
            out.writeByte ((char) 0xff);
            out.writeByte ((char) 0xfe);

            auto units = withCrLf.toUTF16();
            const auto* raw = reinterpret_cast<const juce::uint16*> (units.getAddress());

            for (size_t i = 0; raw[i] != 0; ++i)
                out.writeShort ((short) raw[i]); // little-endian
        }
        else
        {
            out.write (withCrLf.toRawUTF8(), withCrLf.getNumBytesAsUTF8());
        }

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}
} // namespace platform
