/*
 * Builds the PipeWire connection on a worker thread and passes it, through a lock-guarded state
 * block, to the kit's queries and its senders.
 */
#include "platform/PipeWireSenderKit.h"

#include "platform/CrashSignals.h"
#include "platform/PipeWireSender.h"

PipeWireSenderKit::PipeWireSenderKit (const juce::String& remote)
{
    maker = std::thread ([state = state, remote]
    {
        platform::ensureAlternateSignalStack();
        auto connection = std::make_shared<PipeWireConnection> (remote);
        // Locked only once the connection is built, so getConnection never waits for that work.
        const std::lock_guard<std::mutex> sl (state->lock);
        state->connection = std::move (connection);
    });
}

PipeWireSenderKit::~PipeWireSenderKit()
{
    if (maker.joinable())
        maker.join();
}

bool PipeWireSenderKit::isSupported()
{
    const auto connection = getConnection();
    return connection != nullptr && connection->probe() == PipeWireConnection::Probe::answered;
}

bool PipeWireSenderKit::hasAnswered() const
{
    const auto connection = getConnection();
    return connection != nullptr && connection->probe() != PipeWireConnection::Probe::pending;
}

std::unique_ptr<TextureSenderKit::Sender> PipeWireSenderKit::createSender()
{
    // The sender gets a lookup because the connection may still be null here; its own reference to
    // state keeps the lookup valid after the kit is gone.
    return std::make_unique<PipeWireSender> ([state = state]
    {
        const std::lock_guard<std::mutex> sl (state->lock);
        return state->connection;
    });
}

std::shared_ptr<PipeWireConnection> PipeWireSenderKit::getConnection() const
{
    const std::lock_guard<std::mutex> sl (state->lock);
    return state->connection;
}
