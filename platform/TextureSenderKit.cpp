#include "platform/TextureSenderKit.h"

#include "platform/PipeWireSenderKit.h"

std::shared_ptr<TextureSenderKit> TextureSenderKit::platform()
{
    // One connection to the daemon serves the whole process. It is never taken down: its loop
    // thread may still be running while the process exits.
    static auto* const kit = new std::shared_ptr<TextureSenderKit> (std::make_shared<PipeWireSenderKit>());
    return *kit;
}
