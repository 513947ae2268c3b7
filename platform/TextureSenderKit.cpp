#include "platform/TextureSenderKit.h"

namespace
{
/** Linux has no texture-sharing system that receiving programs here speak, so the kit says that
    it is not supported and makes no senders. */
class LinuxTextureSenderKit final : public TextureSenderKit
{
public:
    bool isSupported() override { return false; }
    std::unique_ptr<Sender> createSender() override { return nullptr; }
};
} // namespace

std::shared_ptr<TextureSenderKit> TextureSenderKit::platform()
{
    return std::make_shared<LinuxTextureSenderKit>();
}
