#include "platform/Clipboard.h"

#include "platform/X11ClipboardOwner.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr int openAttempts = 10;
constexpr int retryDelayMs = 25;
constexpr size_t dropHeaderBytes = 20;

/** The X11 clipboard has no lock to take: the files go on it through a selection owner of our
    own, which offers them as files and as text. Without a display it cannot be taken, and the
    framework's clipboard gets the text alone. */
class LinuxClipboard final : public Clipboard
{
public:
    bool open() override   { return true; }
    bool empty() override  { return true; }

    bool setFileList (const juce::MemoryBlock&, const juce::StringArray& paths) override
    {
        const auto text = paths.joinIntoString ("\r\n");

        if (! owner.offer (paths, text))
            juce::SystemClipboard::copyTextToClipboard (text);

        return true;
    }

    bool setText (const juce::String& text) override
    {
        if (owner.owns())
            owner.setText (text);
        else
            juce::SystemClipboard::copyTextToClipboard (text);

        return true;
    }

    void close() override {}

private:
    X11ClipboardOwner owner;
};

void writeLittleEndian32 (juce::MemoryBlock& block, size_t offset, juce::uint32 value)
{
    for (size_t i = 0; i < 4; ++i)
        block[offset + i] = (char) ((value >> (8 * i)) & 0xff);
}
} // namespace

Clipboard& Clipboard::platform()
{
    static LinuxClipboard clipboard;
    return clipboard;
}

juce::MemoryBlock buildFileDropBlock (const juce::StringArray& paths)
{
    std::vector<std::u16string> wide;
    size_t characters = 0;

    for (const auto& path : paths)
    {
        // Code units, not characters: a character outside the basic plane takes two.
        const auto utf16 = path.toUTF16();
        const auto units = utf16.sizeInBytes() / 2 - 1;
        wide.emplace_back (reinterpret_cast<const char16_t*> (utf16.getAddress()), units);
        characters += wide.back().size() + 1;
    }

    juce::MemoryBlock block (dropHeaderBytes + 2 * characters + 2, true);
    writeLittleEndian32 (block, 0, (juce::uint32) dropHeaderBytes); // offset of the file list
    // Bytes 4..15: the drop point (0, 0) and the non-client flag 0, left zero.
    writeLittleEndian32 (block, 16, 1);                             // wide characters

    auto offset = dropHeaderBytes;

    for (const auto& path : wide)
    {
        for (auto c : path)
        {
            block[offset++] = (char) (c & 0xff);
            block[offset++] = (char) ((c >> 8) & 0xff);
        }

        offset += 2; // the path's terminating zero
    }

    return block;
}

bool copyFilesToClipboard (const juce::StringArray& paths, Clipboard& clipboard)
{
    juce::StringArray files;

    for (const auto& path : paths)
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
            files.add (path);

    if (files.isEmpty())
        return false;

    const auto block = buildFileDropBlock (files);

    auto opened = false;

    for (int attempt = 0; attempt < openAttempts && ! opened; ++attempt)
    {
        opened = clipboard.open();

        if (! opened)
            juce::Thread::sleep (retryDelayMs);
    }

    if (! opened)
        return false;

    if (! clipboard.empty() || ! clipboard.setFileList (block, files))
    {
        clipboard.close();
        return false;
    }

    // The text form is a convenience; the copy counts once the file list is in.
    clipboard.setText (files.joinIntoString ("\r\n"));
    clipboard.close();
    return true;
}

bool copyFilesToClipboard (const juce::StringArray& paths)
{
    return copyFilesToClipboard (paths, Clipboard::platform());
}
