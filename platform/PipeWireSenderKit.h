#pragma once

#include "platform/PipeWireConnection.h"
#include "platform/TextureSenderKit.h"

#include <thread>

/** The texture-sharing kit on PipeWire: each sender a video source node of the kit's connection.
    The connection is made on a worker as the kit is made, so that neither making the kit nor
    asking whether it is supported ever waits on the daemon.

    Threads: any. */
class PipeWireSenderKit final : public TextureSenderKit
{
public:
    /** remote: the daemon's socket name or path; empty for the user's own daemon. */
    explicit PipeWireSenderKit (const juce::String& remote = {});
    ~PipeWireSenderKit() override;

    /** A daemon answered the kit's first attempt to connect. */
    bool isSupported() override;

    /** Whether the first attempt has answered, either way. */
    bool hasAnswered() const;

    bool canReportReceivers() const override { return true; }
    std::unique_ptr<Sender> createSender() override;

    /** The kit's connection; none until the worker has made it. */
    std::shared_ptr<PipeWireConnection> getConnection() const;

private:
    struct State
    {
        mutable std::mutex lock;
        std::shared_ptr<PipeWireConnection> connection;
    };

    std::shared_ptr<State> state = std::make_shared<State>();
    std::thread maker;

    // No leak detector: the process's own kit lives until the process ends.
    JUCE_DECLARE_NON_COPYABLE (PipeWireSenderKit)
};
