#pragma once

#include "platform/PipeWireConnection.h"
#include "platform/TextureSenderKit.h"

#include <functional>

/** One published picture as a PipeWire video source node ("Video/Source", BGRA with its alpha,
    node name and description the sender's name). The node appears with the first picture, in that
    picture's size; a picture of another size renegotiates the format with the receivers.

    send only leaves the picture where the connection's loop thread takes it: that thread copies it
    into a free buffer of the stream, and when none is free the picture is dropped. Nothing here
    waits on the loop thread. When the daemon goes away the pictures are dropped; when it comes
    back the node is made again under the same name. */
class PipeWireSender final : public TextureSenderKit::Sender
{
public:
    /** connectionToUse: gives the kit's connection, or none while it is not made yet. */
    explicit PipeWireSender (std::function<std::shared_ptr<PipeWireConnection>()> connectionToUse);
    ~PipeWireSender() override;

    /** Pictures are shared from memory: any device, or none, will do. */
    bool openDevice (CpuTextureDevice* device) override;
    bool hasDevice() const override { return deviceOpen; }

    juce::String setName (const juce::String& name) override;
    void setFormat (TextureSenderKit::TextureFormat) override {}
    void setFrameRate (double framesPerSecond) override;
    bool send (const CpuTexture* texture) override;
    void release() override;
    void closeDevice() override { deviceOpen = false; }
    bool hasReceivers() const override;

    /** The name the node carries; empty while not named. */
    juce::String getNameInUse() const { return nameInUse; }

    /** Pictures the loop thread put into the stream's buffers, and pictures dropped for want of a
        free buffer, since the name was set. */
    juce::uint64 getFramesQueued() const;
    juce::uint64 getFramesDropped() const;

private:
    class Stream;

    std::function<std::shared_ptr<PipeWireConnection>()> connectionOf;
    std::shared_ptr<PipeWireConnection> connection;
    std::shared_ptr<Stream> stream;
    juce::String nameInUse;
    double framesPerSecond = 60.0;
    bool deviceOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PipeWireSender)
};
