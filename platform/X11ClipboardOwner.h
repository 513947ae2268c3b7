#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

/** Holds an X11 selection (the clipboard by default) with a list of files and a text, and answers
    other programs' requests for it on a display connection and thread of its own, so the message
    loop never waits for a paste.

    Offered targets: TARGETS, TIMESTAMP, text/uri-list (file URIs, one per line), the file managers'
    x-special/gnome-copied-files ("copy", then the URIs) and the text as UTF8_STRING, TEXT,
    text/plain;charset=utf-8 and, when every character fits in Latin-1, STRING and text/plain.
    Answers go out whole in one property; one larger than maxAnswerBytes (or than the server takes in
    one request) is refused, as is any other target.

    Threads: offer, setText, owns and the destructor from any one thread at a time. */
class X11ClipboardOwner final
{
public:
    /** Connects nothing yet; the selection is named as X11 names it ("CLIPBOARD", "PRIMARY"). */
    explicit X11ClipboardOwner (const juce::String& selectionName = "CLIPBOARD");

    /** Gives up the selection and closes the connection. */
    ~X11ClipboardOwner();

    /** Takes the selection with these absolute paths and this text; true once the display server
        has made this the owner. False without a display or when another client took it first. */
    bool offer (const juce::StringArray& paths, const juce::String& text);

    /** Replaces the text of the current offer; the files stay. */
    void setText (const juce::String& text);

    /** True while the offer is on the selection (another program's copy ends it). */
    bool owns() const;

    /** "file://" and the path with every byte but unreserved characters and '/' percent-encoded. */
    static juce::String fileUri (const juce::String& path);

    /** The URIs of the paths, each ended by "\r\n". */
    static juce::String uriList (const juce::StringArray& paths);

    /** "copy" and the URIs of the paths, one per line, with no line end after the last. */
    static juce::String gnomeCopiedFiles (const juce::StringArray& paths);

    static constexpr size_t maxAnswerBytes = 1 << 20;

private:
    struct Connection;

    bool connect();
    void run();

    juce::String selectionName;
    std::unique_ptr<Connection> connection;
    std::thread thread;

    mutable std::mutex lock;
    std::condition_variable answered;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (X11ClipboardOwner)
};
