#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{
/** What the fault handler learns about one fault, in the vocabulary of Windows exception codes
    (0xC0000005 access violation, 0xC00000FD stack overflow, ...), which the crash log records. */
struct CrashSignalInfo
{
    std::uint32_t code = 0;

    /** The faulting instruction, from the signal's machine context (the address of the touched
        memory only tells a stack overflow apart); null when unknown. */
    const void* address = nullptr;
};

/** Called on the faulting thread, on an alternate signal stack. */
using CrashSignalCallback = void (*) (const CrashSignalInfo&);

/** Installs handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on an alternate stack. After the
    callback returns, each signal is passed on to the handler that was installed before (or to the
    default action), so the process still ends as it would have. Installing twice does nothing.

    The handler may run while the crashed thread holds any lock of the process (the allocator's
    among them), so it and everything it calls never allocate, take a lock or use stdio: the
    callback must keep to the same rule. What would need any of that (demangling names, reading
    source lines) is left to whoever reads the record later. */
void installCrashSignalHandlers (CrashSignalCallback callback);

/** The usable size of the alternate signal stacks this layer maps, in bytes. The handler builds a
    16 KB line on the stack and walks the frames; a test keeps its use well inside this. */
constexpr std::size_t alternateSignalStackSize = 64 * 1024;

/** Gives the calling thread an alternate signal stack, once per thread (later calls cost one
    thread-local check), and notes where the thread's own stack ends, so the handler can tell a
    stack overflow without asking the system (which would allocate). Signal stacks are per thread,
    and without one a stack overflow leaves the fault handler no stack to run on, so the process
    dies without a record. Every thread the program starts calls this first thing, and so do the
    program's callbacks on threads the framework starts (its MIDI input thread); threads of a host
    cannot be reached. A stack already there and large enough (a sanitizer's) is kept. */
void ensureAlternateSignalStack() noexcept;

/** Maps the memory of an alternate signal stack for a thread that must not allocate or map memory
    once it runs: the audio device's callback thread, which the framework starts. Call it before
    that thread's first callback; later calls do nothing. The memory is kept until the process
    ends, because the thread may still run on it after its owner has gone. */
void prepareCallbackSignalStack();

/** Gives the calling thread the stack that prepareCallbackSignalStack mapped, unless the thread
    already has one large enough or nothing was prepared. For the first callback of a thread it
    costs a few system calls; after that, one thread-local check. Never allocates. Threads take
    turns on one stack: a device restart ends the old callback thread before the new one starts.
    When the thread ends, the stack it had before is put back, so the runtime that tidies the
    thread up frees its own stack and never the shared one. */
void useCallbackSignalStack() noexcept;

/** The Windows exception code that corresponds to a POSIX signal and its si_code. */
std::uint32_t exceptionCodeForSignal (int signalNumber, int signalCode, bool isStackOverflow) noexcept;

/** Up to maxFrames return addresses of the calling thread's stack, innermost first. */
int captureStackFrames (void** frames, int maxFrames) noexcept;

/** Module file name (without folders), module base and symbol of an address. */
struct AddressInfo
{
    char moduleName[256] {};
    std::uintptr_t moduleBase = 0;

    /** The function's name as the module stores it (mangled), in memory that stays mapped while
        the module is loaded; null when unknown. */
    const char* symbol = nullptr;
    std::uintptr_t symbolAddress = 0;

    /** The address lies in the module that holds this code (see ownModule). */
    bool inOwnModule = false;
};

/** Describes an address from what is already in memory: the loader's lock-free lookup of the
    module, the function table read when the handlers were installed for this code's own module
    (whose functions are hidden from the loader), the module's dynamic symbols for any other.
    Safe inside the crash handler: it never allocates, locks or opens anything. Returns false when
    no loaded module contains the address. */
bool describeAddress (const void* address, AddressInfo& info) noexcept;

/** The module that holds this code: the program, or the plug-in's library inside a host. Known
    once the handlers are installed (empty texts before). The build id tells later readers of a
    crash record whether the file on disk is still the one that crashed. */
struct OwnModule
{
    const char* path = "";
    const char* buildId = "";   // lower-case hexadecimal; empty when the file carries none
    bool isMainProgram = false;
};

OwnModule ownModule() noexcept;
} // namespace platform
