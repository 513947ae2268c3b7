#include "platform/ModulePinning.h"

#include <atomic>
#include <dlfcn.h>

namespace
{
class LinuxModulePinning final : public ModulePinning
{
public:
    // Reopening the already loaded object with RTLD_NODELETE makes every later dlclose leave it
    // mapped. The handle is deliberately never closed.
    void pinModuleContaining (const void* codeAddress) override
    {
        Dl_info info {};

        if (dladdr (codeAddress, &info) == 0 || info.dli_fname == nullptr)
            return;

        dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
};

std::atomic<ModulePinning*> testBackend { nullptr };
} // namespace

ModulePinning& ModulePinning::platform()
{
    static LinuxModulePinning backend;
    return backend;
}

void ModulePinning::setBackendForTesting (ModulePinning* backend)
{
    testBackend.store (backend);
}

void pinModuleInMemory()
{
    auto* backend = testBackend.load();
    auto& target = backend != nullptr ? *backend : ModulePinning::platform();
    target.pinModuleContaining (reinterpret_cast<const void*> (&pinModuleInMemory));
}
