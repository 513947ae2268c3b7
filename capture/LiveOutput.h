#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Publishes the program's window to other programs as a live picture stream.

    Threads: every call on the message thread. */
class LiveOutput
{
public:
    /** The picture-sharing system behind the output, as users know it. */
    static constexpr const char* backendName = "PipeWire";

    /** Why live output cannot run where the system has no such service running. */
    static constexpr const char* unsupportedText = "Live output needs a running PipeWire server.";

    /** The sender names receivers list: the straight one, and the premultiplied one that the
        premultiplied and both modes publish. */
    static constexpr const char* senderBaseName = "Tonefold";
    static constexpr const char* premultipliedSenderName = "Tonefold Premultiplied";

    virtual ~LiveOutput() = default;

    /** alphaMode: 0 straight, 1 premultiplied, anything else both (two senders). On false, error
        holds why and nothing is left running. */
    virtual bool start (juce::ComponentPeer* window,
                        int topInset,
                        const juce::String& senderName,
                        int alphaMode,
                        juce::String& error) = 0;

    /** Harmless when not running, also twice in a row. */
    virtual void stop() = 0;

    virtual bool isRunning() const = 0;

    /** Whether a receiving program is connected; meaningful only when canReportReceivers. */
    virtual bool hasReceivers() const = 0;
    virtual bool canReportReceivers() const = 0;

    /** True once the first picture of this run has reached the senders, until stop. */
    virtual bool isAnnounced() const = 0;

    /** The names receivers see while running, straight sender first. A name another sender
        already had is published with a suffix, so these can differ from the requested ones. */
    virtual juce::StringArray senderNames() const = 0;

    /** Logical pixels to cut from the top of the window (the host window's title bar); any rate,
        only a changed value costs a new crop. */
    virtual void setTopInset (int pixels) = 0;
};
