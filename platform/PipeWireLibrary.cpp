/*
 * Fills one process-wide table of libpipewire function pointers on the first call to get; a failed
 * load is not tried again.
 */
#include "platform/PipeWireLibrary.h"

#include "log/Log.h"

#include <dlfcn.h>
#include <mutex>

const PipeWireLibrary& PipeWireLibrary::get()
{
    static PipeWireLibrary library;
    static std::once_flag once;

    std::call_once (once, []
    {
        auto* handle = dlopen ("libpipewire-0.3.so.0", RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            logLine ("PipeWire: libpipewire-0.3.so.0 could not be loaded");
            return;
        }

        auto complete = true;

// The cast takes each pointer's type from the PipeWire header; one missing symbol leaves complete
// false.
#define TONEFOLD_PIPEWIRE_RESOLVE(name)                                                \
    library.name = reinterpret_cast<decltype (&::name)> (dlsym (handle, #name));       \
    complete = complete && library.name != nullptr;
        TONEFOLD_PIPEWIRE_FUNCTIONS (TONEFOLD_PIPEWIRE_RESOLVE)
#undef TONEFOLD_PIPEWIRE_RESOLVE

        if (! complete)
        {
            logLine ("PipeWire: libpipewire-0.3.so.0 lacks functions this program needs");
            return;
        }

        library.pw_init (nullptr, nullptr);
        // Set last, so it stays false after either early return, even when some pointers were
        // resolved.
        library.loaded = true;
    });

    return library;
}
