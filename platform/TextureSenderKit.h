#pragma once

#include "platform/CpuTextureDevice.h"

#include <memory>

/** The system that shares pictures between programs on one machine: one sender per published
    name, which receivers list and read. The output hands it its pictures; the kit keeps the
    machine-wide list of senders and the shared copies that receivers read. On Linux the kit is
    PipeWire: each sender is a video source node.

    Threads: a sender is used by one thread at a time (the output serialises its calls). */
class TextureSenderKit
{
public:
    enum class TextureFormat
    {
        bgra8 // B8G8R8A8, 8 bits per channel
    };

    /** One published picture under one name. */
    class Sender
    {
    public:
        virtual ~Sender() = default;

        /** Shares textures of the given device, which the sender uses but does not own. Given none,
            the kit makes a device of its own. False when no device can be had. */
        virtual bool openDevice (CpuTextureDevice* device) = 0;

        virtual bool hasDevice() const = 0;

        /** Asks for a name. When another sender on this machine has it, the kit takes the name with
            "_1" appended (then "_2", ...) until one is free. Returns the name in use; empty when
            the kit refuses. */
        virtual juce::String setName (const juce::String& name) = 0;

        virtual void setFormat (TextureFormat format) = 0;

        /** How many pictures a second will come, at most; receivers are told. */
        virtual void setFrameRate (double framesPerSecond) = 0;

        /** Publishes one picture. The first call registers the sender for receivers to see; a
            picture of another size replaces the shared copy. False, sending nothing, for no texture
            or an empty one. */
        virtual bool send (const CpuTexture* texture) = 0;

        /** Unregisters the name and drops the shared copy; harmless when nothing is registered. */
        virtual void release() = 0;

        /** Lets go of the device. */
        virtual void closeDevice() = 0;

        /** Whether a receiver reads this sender now; false where the kit cannot tell. Any thread. */
        virtual bool hasReceivers() const = 0;
    };

    virtual ~TextureSenderKit() = default;

    /** Whether this system has the kit at all. Answers at once, without waiting on the system;
        false while that is not known yet. */
    virtual bool isSupported() = 0;

    /** Whether senders can tell that a receiver reads them. */
    virtual bool canReportReceivers() const = 0;

    /** A new, unnamed sender; none when this system has no such kit at all. */
    virtual std::unique_ptr<Sender> createSender() = 0;

    /** The running platform's kit, one for the whole process. */
    static std::shared_ptr<TextureSenderKit> platform();
};
