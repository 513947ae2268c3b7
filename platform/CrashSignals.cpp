#include "platform/CrashSignals.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{
constexpr int handledSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
constexpr int numHandledSignals = static_cast<int> (sizeof (handledSignals) / sizeof (handledSignals[0]));

std::atomic<CrashSignalCallback> installedCallback { nullptr };
struct sigaction previousActions[numHandledSignals] {};

// Demangling may grow its buffer with realloc; a buffer made ahead keeps the common case
// free of allocation inside the handler.
char* demangleBuffer = nullptr;
size_t demangleBufferSize = 0;

/** The function symbols of the module that holds this code, read from its ELF symbol table when the
    handler is installed. Our code is built with hidden visibility, so the dynamic loader cannot name
    its functions; the full table can, without any work left for the moment of the crash. */
class OwnModuleSymbols final
{
public:
    struct Entry
    {
        std::uintptr_t start;
        std::uintptr_t size;
        const char* name;
    };

    void load()
    {
        Dl_info self {};
        link_map* map = nullptr;

        if (dladdr1 (reinterpret_cast<const void*> (&installCrashSignalHandlers), &self, reinterpret_cast<void**> (&map),
                     RTLD_DL_LINKMAP) == 0
            || self.dli_fname == nullptr)
            return;

        // The loader names the program by the text it was started with, which need not be a path
        // that opens from here; the kernel knows the file itself.
        mainProgram = map != nullptr && (map->l_name == nullptr || map->l_name[0] == 0);
        const auto length = mainProgram ? ::readlink ("/proc/self/exe", path, sizeof (path) - 1) : -1;

        if (length > 0)
            path[length] = 0;
        else
            std::strncpy (path, self.dli_fname, sizeof (path) - 1);

        base = reinterpret_cast<std::uintptr_t> (self.dli_fbase);

        const int descriptor = ::open (path, O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return;

        struct stat status {};
        if (fstat (descriptor, &status) == 0 && status.st_size > static_cast<off_t> (sizeof (Elf64_Ehdr)))
        {
            mappedSize = static_cast<size_t> (status.st_size);
            void* mapped = mmap (nullptr, mappedSize, PROT_READ, MAP_PRIVATE, descriptor, 0);
            image = mapped != MAP_FAILED ? static_cast<const char*> (mapped) : nullptr;
        }

        ::close (descriptor);

        if (image != nullptr)
            readSymbols (base);
    }

    bool contains (std::uintptr_t moduleBase) const noexcept { return base != 0 && moduleBase == base; }

    OwnModule describe() const noexcept { return { path, buildId, mainProgram }; }

    const Entry* find (std::uintptr_t address) const noexcept
    {
        auto after = std::upper_bound (entries.begin(), entries.end(), address,
                                       [] (std::uintptr_t a, const Entry& e) { return a < e.start; });
        if (after == entries.begin())
            return nullptr;

        const auto& candidate = *(after - 1);
        return address < candidate.start + std::max<std::uintptr_t> (candidate.size, 1) ? &candidate : nullptr;
    }

private:
    bool inImage (std::uint64_t offset, std::uint64_t length) const noexcept
    {
        return offset <= mappedSize && length <= mappedSize - offset;
    }

    void readSymbols (std::uintptr_t loadBase)
    {
        const auto* header = reinterpret_cast<const Elf64_Ehdr*> (image);
        if (std::memcmp (header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64
            || ! inImage (header->e_shoff, std::uint64_t { header->e_shnum } * sizeof (Elf64_Shdr)))
            return;

        // Position-independent images are relocated by their load base; fixed ones are not.
        const std::uintptr_t bias = header->e_type == ET_EXEC ? 0 : loadBase;
        const auto* sections = reinterpret_cast<const Elf64_Shdr*> (image + header->e_shoff);

        for (int i = 0; i < header->e_shnum; ++i)
            if (sections[i].sh_type == SHT_NOTE && inImage (sections[i].sh_offset, sections[i].sh_size))
                readBuildId (image + sections[i].sh_offset, sections[i].sh_size);

        for (int i = 0; i < header->e_shnum; ++i)
        {
            const auto& table = sections[i];
            if (table.sh_type != SHT_SYMTAB || table.sh_link >= header->e_shnum || table.sh_entsize != sizeof (Elf64_Sym))
                continue;

            const auto& names = sections[table.sh_link];
            if (! inImage (table.sh_offset, table.sh_size) || ! inImage (names.sh_offset, names.sh_size))
                continue;

            const auto* symbols = reinterpret_cast<const Elf64_Sym*> (image + table.sh_offset);
            const auto count = table.sh_size / sizeof (Elf64_Sym);
            entries.reserve (count / 2);

            for (std::uint64_t s = 0; s < count; ++s)
            {
                const auto& symbol = symbols[s];
                if (ELF64_ST_TYPE (symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_name >= names.sh_size)
                    continue;

                entries.push_back ({ bias + symbol.st_value, symbol.st_size, image + names.sh_offset + symbol.st_name });
            }
        }

        std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.start < b.start; });
    }

    void readBuildId (const char* notes, std::uint64_t size) noexcept
    {
        const auto aligned = [] (std::uint64_t n) { return (n + 3) & ~std::uint64_t { 3 }; };

        for (std::uint64_t at = 0; at + sizeof (Elf64_Nhdr) <= size;)
        {
            const auto* note = reinterpret_cast<const Elf64_Nhdr*> (notes + at);
            const auto nameAt = at + sizeof (Elf64_Nhdr);
            const auto descriptionAt = nameAt + aligned (note->n_namesz);
            const auto next = descriptionAt + aligned (note->n_descsz);

            if (next > size)
                return;

            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp (notes + nameAt, "GNU", 4) == 0
                && note->n_descsz * 2 < sizeof (buildId))
            {
                const auto* bytes = reinterpret_cast<const unsigned char*> (notes + descriptionAt);

                for (std::uint32_t i = 0; i < note->n_descsz; ++i)
                {
                    buildId[2 * i] = "0123456789abcdef"[bytes[i] >> 4];
                    buildId[2 * i + 1] = "0123456789abcdef"[bytes[i] & 0xf];
                }

                buildId[2 * note->n_descsz] = 0;
                return;
            }

            at = next;
        }
    }

    char path[4096] {};
    char buildId[129] {};
    bool mainProgram = false;
    std::uintptr_t base = 0;
    const char* image = nullptr;
    size_t mappedSize = 0;
    std::vector<Entry> entries;
};

OwnModuleSymbols ownModuleSymbols;

void demangleInto (const char* mangled, char* target, size_t targetSize) noexcept
{
    int status = -1;

    if (demangleBuffer != nullptr)
    {
        size_t length = demangleBufferSize;
        char* demangled = abi::__cxa_demangle (mangled, demangleBuffer, &length, &status);

        if (status == 0 && demangled != nullptr)
        {
            demangleBuffer = demangled; // may have been grown
            demangleBufferSize = std::max (demangleBufferSize, length);
            mangled = demangled;
        }
    }

    std::strncpy (target, mangled, targetSize - 1);
    target[targetSize - 1] = 0;
}

// The handler builds a 16 KB line on the stack and walks the frames; this leaves it ample room.
constexpr size_t usableStackSize = 64 * 1024;

/** Whether the calling thread already has an alternate signal stack of at least usableStackSize. */
bool hasLargeEnoughSignalStack() noexcept
{
    stack_t current {};
    return sigaltstack (nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= usableStackSize;
}

/** usableStackSize bytes above an inaccessible page, so a handler that overran the stack faults at
    once instead of writing over whatever lies below it. Null when the memory could not be mapped. */
char* mapSignalStack (size_t& mappedSize) noexcept
{
    const auto pageSize = (size_t) sysconf (_SC_PAGESIZE);
    mappedSize = usableStackSize + pageSize;
    void* mapped = mmap (nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    if (mapped == MAP_FAILED)
        return nullptr;

    mprotect (mapped, pageSize, PROT_NONE);
    return static_cast<char*> (mapped);
}

bool useSignalStack (char* mapped, size_t mappedSize) noexcept
{
    stack_t stack {};
    stack.ss_sp = mapped + (mappedSize - usableStackSize);
    stack.ss_size = usableStackSize;
    return sigaltstack (&stack, nullptr) == 0;
}

/** The calling thread's alternate signal stack: installed when the thread has none large enough,
    removed and freed when the thread ends (before the sanitizer runtime tidies the thread up, so
    it never frees a stack it did not make). */
class AlternateSignalStack final
{
public:
    AlternateSignalStack() noexcept
    {
        if (hasLargeEnoughSignalStack())
            return;

        char* mapped = mapSignalStack (mappedSize);

        if (mapped == nullptr)
            return;

        if (! useSignalStack (mapped, mappedSize))
        {
            munmap (mapped, mappedSize);
            return;
        }

        memory = mapped;
    }

    ~AlternateSignalStack()
    {
        if (memory == nullptr)
            return;

        stack_t disabled {};
        disabled.ss_flags = SS_DISABLE;
        sigaltstack (&disabled, nullptr);
        munmap (memory, mappedSize);
    }

    AlternateSignalStack (const AlternateSignalStack&) = delete;
    AlternateSignalStack& operator= (const AlternateSignalStack&) = delete;

private:
    void* memory = nullptr;
    size_t mappedSize = 0;
};

// Mapped once by prepareCallbackSignalStack, never unmapped; the size is written before the pointer.
size_t callbackStackMappedSize = 0;
std::atomic<char*> callbackStack { nullptr };

// Initial-exec keeps the flag in static TLS, so the audio thread's first look at it never allocates.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool callbackStackChecked = false;

int indexOfSignal (int signalNumber)
{
    for (int i = 0; i < numHandledSignals; ++i)
        if (handledSignals[i] == signalNumber)
            return i;

    return -1;
}

// A fault within a page or two of the end of the thread's stack is a stack overflow.
bool isStackOverflowAddress (const void* faultAddress)
{
    pthread_attr_t attributes;

    if (pthread_getattr_np (pthread_self(), &attributes) != 0)
        return false;

    void* stackLow = nullptr;
    size_t stackSize = 0;
    size_t guardSize = 0;
    pthread_attr_getstack (&attributes, &stackLow, &stackSize);
    pthread_attr_getguardsize (&attributes, &guardSize);
    pthread_attr_destroy (&attributes);

    const auto fault = reinterpret_cast<std::uintptr_t> (faultAddress);
    const auto low = reinterpret_cast<std::uintptr_t> (stackLow);
    const auto margin = static_cast<std::uintptr_t> (guardSize + 2 * 4096);
    return fault + margin >= low && fault < low + 4096;
}

void passOn (int signalNumber, siginfo_t* info, void* context)
{
    const auto index = indexOfSignal (signalNumber);
    const auto& previous = previousActions[index];

    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr)
    {
        previous.sa_sigaction (signalNumber, info, context);
        return;
    }

    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr)
    {
        previous.sa_handler (signalNumber);
        return;
    }

    // Default action: reinstate it and let the signal take its course. A fault re-executes the
    // faulting instruction on return; a raised signal is delivered again once unblocked.
    signal (signalNumber, SIG_DFL);
    if (info == nullptr || info->si_code <= 0)
        raise (signalNumber);
}

// The instruction the thread was executing when the signal came, from its saved registers.
const void* instructionPointerOf (void* context) noexcept
{
    if (context == nullptr)
        return nullptr;

    const auto& machine = static_cast<const ucontext_t*> (context)->uc_mcontext;

   #if defined (__x86_64__)
    return reinterpret_cast<const void*> (machine.gregs[REG_RIP]);
   #elif defined (__i386__)
    return reinterpret_cast<const void*> (machine.gregs[REG_EIP]);
   #elif defined (__aarch64__)
    return reinterpret_cast<const void*> (machine.pc);
   #elif defined (__arm__)
    return reinterpret_cast<const void*> (machine.arm_pc);
   #else
    (void) machine;
    return nullptr;
   #endif
}

void handleSignal (int signalNumber, siginfo_t* info, void* context)
{
    if (auto* callback = installedCallback.load())
    {
        // For a memory fault si_addr is the memory that was touched: it tells a stack overflow,
        // but where the program was is the instruction pointer.
        const auto* touched = info != nullptr ? info->si_addr : nullptr;
        const bool overflow = signalNumber == SIGSEGV && info != nullptr && isStackOverflowAddress (touched);

        CrashSignalInfo crash;
        crash.code = exceptionCodeForSignal (signalNumber, info != nullptr ? info->si_code : 0, overflow);
        crash.address = instructionPointerOf (context);
        callback (crash);
    }

    passOn (signalNumber, info, context);
}
} // namespace

std::uint32_t exceptionCodeForSignal (int signalNumber, int signalCode, bool isStackOverflow) noexcept
{
    switch (signalNumber)
    {
        case SIGSEGV: return isStackOverflow ? 0xC00000FDu : 0xC0000005u; // stack overflow / access violation
        case SIGBUS:  return 0xC0000006u;                                  // in-page error
        case SIGILL:  return signalCode == ILL_PRVOPC ? 0xC0000096u       // privileged instruction
                                                      : 0xC000001Du;      // illegal instruction
        case SIGABRT: return 0xC0000409u;                                  // fail-fast (abort)
        case SIGFPE:
            switch (signalCode)
            {
                case FPE_INTOVF: return 0xC0000095u; // integer overflow
                case FPE_FLTDIV: return 0xC000008Eu; // float divide by zero
                case FPE_FLTOVF: return 0xC0000091u; // float overflow
                case FPE_FLTUND: return 0xC0000093u; // float underflow
                case FPE_FLTRES: return 0xC000008Fu; // float inexact result
                case FPE_FLTINV: return 0xC0000090u; // float invalid operation
                default:         return 0xC0000094u; // integer divide by zero
            }
        default: return 0;
    }
}

void installCrashSignalHandlers (CrashSignalCallback callback)
{
    if (installedCallback.exchange (callback) != nullptr)
        return;

    // Load the unwinder now: its first use allocates, which must not happen inside the handler.
    void* warmUp[4];
    backtrace (warmUp, 4);

    demangleBufferSize = 4096;
    demangleBuffer = static_cast<char*> (std::malloc (demangleBufferSize));
    ownModuleSymbols.load();

    ensureAlternateSignalStack();

    for (int i = 0; i < numHandledSignals; ++i)
    {
        struct sigaction action {};
        action.sa_sigaction = handleSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset (&action.sa_mask);
        sigaction (handledSignals[i], &action, &previousActions[i]);
    }
}

void ensureAlternateSignalStack() noexcept
{
    static thread_local AlternateSignalStack stackOfThisThread;
    (void) stackOfThisThread;
}

void prepareCallbackSignalStack()
{
    static std::once_flag once;

    std::call_once (once, []
    {
        callbackStack.store (mapSignalStack (callbackStackMappedSize));
    });
}

void useCallbackSignalStack() noexcept
{
    if (callbackStackChecked)
        return;

    char* mapped = callbackStack.load();

    if (mapped == nullptr)
        return;

    callbackStackChecked = true;

    if (! hasLargeEnoughSignalStack())
        useSignalStack (mapped, callbackStackMappedSize);
}

OwnModule ownModule() noexcept
{
    return ownModuleSymbols.describe();
}

int captureStackFrames (void** frames, int maxFrames) noexcept
{
    return backtrace (frames, maxFrames);
}

bool describeAddress (const void* address, AddressInfo& info) noexcept
{
    Dl_info loaderInfo {};

    if (address == nullptr || dladdr (address, &loaderInfo) == 0 || loaderInfo.dli_fname == nullptr)
        return false;

    const char* fileName = loaderInfo.dli_fname;
    if (const char* slash = std::strrchr (fileName, '/'))
        fileName = slash + 1;

    std::strncpy (info.moduleName, fileName, sizeof (info.moduleName) - 1);
    info.moduleBase = reinterpret_cast<std::uintptr_t> (loaderInfo.dli_fbase);
    info.symbol[0] = 0;
    info.symbolAddress = 0;
    info.inOwnModule = ownModuleSymbols.contains (info.moduleBase);

    if (const auto* own = ownModuleSymbols.find (reinterpret_cast<std::uintptr_t> (address)))
    {
        demangleInto (own->name, info.symbol, sizeof (info.symbol));
        info.symbolAddress = own->start;
    }
    else if (loaderInfo.dli_sname != nullptr)
    {
        demangleInto (loaderInfo.dli_sname, info.symbol, sizeof (info.symbol));
        info.symbolAddress = reinterpret_cast<std::uintptr_t> (loaderInfo.dli_saddr);
    }

    return true;
}
} // namespace platform
