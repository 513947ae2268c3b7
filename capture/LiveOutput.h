#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Publishes the program's window to other programs as a shared texture. */
class LiveOutput
{
public:
    /** The texture-sharing system behind the output, as users know it. */
    static constexpr const char* backendName = "Spout";

    /** The sender names receivers list: the straight one, and the premultiplied one that the
        premultiplied and both modes publish. */
    static constexpr const char* senderBaseName = "Tonefold";
    static constexpr const char* premultipliedSenderName = "Tonefold Premultiplied";

    virtual ~LiveOutput() = default;

    /** alphaMode: 0 straight, 1 premultiplied, 2 both (two senders). On false, error holds why. */
    virtual bool start (juce::ComponentPeer* window,
                        int topInset,
                        const juce::String& senderName,
                        int alphaMode,
                        juce::String& error) = 0;

    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    /** The height in px of the window chrome above the content, cropped from every published
        frame; a changed value makes the next frame crop afresh. Message thread. */
    virtual void setTopInset (int px) = 0;
};
