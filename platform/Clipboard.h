#pragma once

#include <juce_core/juce_core.h>

/** The system clipboard as the recording hand-off uses it: opened (one attempt at a time, since
    another program may hold it), emptied, given a file list and a text, closed.

    Windows takes the file list as a file-drop block; on Linux the clipboard selection is offered
    as file URIs for file managers and as the paths, joined by "\r\n", for text fields.
    Message thread. */
class Clipboard
{
public:
    virtual ~Clipboard() = default;

    /** One attempt to take the clipboard; false while another program holds it. */
    virtual bool open() = 0;
    virtual bool empty() = 0;
    /** The files, as the file-drop block and as their list. */
    virtual bool setFileList (const juce::MemoryBlock& fileDropBlock, const juce::StringArray& paths) = 0;
    virtual bool setText (const juce::String& text) = 0;
    virtual void close() = 0;

    /** The clipboard of the running platform. */
    static Clipboard& platform();
};

/** The file-drop block of the paths: a 20-byte header (offset of the list 20, drop point (0, 0),
    not in the non-client area, wide characters), then each path in UTF-16 with its terminating
    zero, then one more zero character; little-endian, 20 + 2 x (sum of (length + 1)) + 2 bytes. */
juce::MemoryBlock buildFileDropBlock (const juce::StringArray& paths);

/** Puts the files on the clipboard, as files and as text (their paths joined by "\r\n"). Keeps
    the paths that name existing files (folders, missing files and relative paths are dropped, in
    order). Takes the clipboard in up to ten attempts 25 ms apart. True when the file list was
    placed; a failure to place the text does not change that. */
bool copyFilesToClipboard (const juce::StringArray& paths, Clipboard& clipboard);

/** The same on the platform's clipboard. */
bool copyFilesToClipboard (const juce::StringArray& paths);
