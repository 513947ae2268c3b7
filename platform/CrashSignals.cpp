#include "platform/CrashSignals.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

// The program's file, read when the handlers are installed: the loader names it by an empty text.
char mainProgramPath[4096] {};

/** Copies a NUL-terminated text, cut to fit. No library call: the handler uses it. */
void copyText (const char* source, char* target, size_t targetSize) noexcept
{
    size_t i = 0;

    for (; source[i] != 0 && i + 1 < targetSize; ++i)
        target[i] = source[i];

    target[i] = 0;
}

/** Where a loaded module lies in memory: one range, or one per segment when its segments lie apart
    (the pages between them belong to nothing and must not be read). */
struct ModuleExtent
{
    static constexpr int maxRanges = 16;

    std::uintptr_t starts[maxRanges] {};
    std::uintptr_t ends[maxRanges] {};
    int numRanges = 0;

    void add (std::uintptr_t start, std::uintptr_t end) noexcept
    {
        if (numRanges < maxRanges && start < end)
        {
            starts[numRanges] = start;
            ends[numRanges] = end;
            ++numRanges;
        }
    }

    bool contains (std::uintptr_t address, std::uintptr_t size) const noexcept
    {
        for (int i = 0; i < numRanges; ++i)
            if (address >= starts[i] && address <= ends[i] && size <= ends[i] - address)
                return true;

        return false;
    }
};

/** The main program as it was loaded, read when the handlers are installed. The loader's lock-free
    lookup reports a program whose segments lie apart in memory (as a linker may lay them out) one
    segment at a time: no base for the offsets of a record, nor an extent that holds its tables. */
struct MainProgramImage
{
    std::uintptr_t base = 0;   // where its lowest segment's first page starts, as the loader counts it
    ModuleExtent extent;

    void load() noexcept
    {
        // The loader lists the main program first.
        dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data) -> int
        {
            auto& image = *static_cast<MainProgramImage*> (data);
            const auto pageMask = ~(static_cast<std::uintptr_t> (sysconf (_SC_PAGESIZE)) - 1);
            auto lowest = ~std::uintptr_t { 0 };

            for (int i = 0; i < info->dlpi_phnum; ++i)
            {
                const auto& segment = info->dlpi_phdr[i];

                if (segment.p_type != PT_LOAD)
                    continue;

                const auto start = info->dlpi_addr + (segment.p_vaddr & pageMask);
                lowest = std::min (lowest, start);
                image.extent.add (start, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
            }

            image.base = image.extent.numRanges > 0 ? lowest : 0;
            return 1;
        }, this);
    }
};

MainProgramImage mainProgramImage;

/** The dynamic symbol table of a loaded module, found through its dynamic section in memory: what
    the loader's own address lookup reads, without the loader's lock. Every table is checked to lie
    inside the module's mapping before it is read. */
class DynamicSymbols final
{
public:
    DynamicSymbols (const link_map& mapToUse, const ModuleExtent& extentToUse) noexcept
        : map (mapToUse), extent (extentToUse)
    {
        const auto* entry = map.l_ld;
        std::uintptr_t gnuHash = 0;
        std::uintptr_t sysvHash = 0;

        // A dynamic section has a few dozen entries; the bound guards against a damaged one.
        for (int i = 0; i < 4096 && contains (reinterpret_cast<std::uintptr_t> (entry), sizeof (*entry)); ++i, ++entry)
        {
            if (entry->d_tag == DT_NULL)
                break;

            switch (entry->d_tag)
            {
                case DT_SYMTAB:   symbols = reinterpret_cast<const ElfW (Sym)*> (relocated (entry->d_un.d_ptr)); break;
                case DT_STRTAB:   names = reinterpret_cast<const char*> (relocated (entry->d_un.d_ptr)); break;
                case DT_STRSZ:    namesSize = entry->d_un.d_val; break;
                case DT_GNU_HASH: gnuHash = relocated (entry->d_un.d_ptr); break;
                case DT_HASH:     sysvHash = relocated (entry->d_un.d_ptr); break;
                default: break;
            }
        }

        if (symbols == nullptr || names == nullptr || ! contains (reinterpret_cast<std::uintptr_t> (names), namesSize))
            return;

        count = sysvHash != 0 ? countFromSysvHash (sysvHash) : gnuHash != 0 ? countFromGnuHash (gnuHash) : 0;

        if (! contains (reinterpret_cast<std::uintptr_t> (symbols), count * sizeof (ElfW (Sym))))
            count = 0;
    }

    /** The function whose code holds the address, as the loader would name it. */
    void find (std::uintptr_t address, AddressInfo& info) const noexcept
    {
        const ElfW (Sym)* best = nullptr;
        std::uintptr_t bestStart = 0;

        for (size_t i = 0; i < count; ++i)
        {
            const auto& symbol = symbols[i];
            const auto type = ELF64_ST_TYPE (symbol.st_info);

            if ((type != STT_FUNC && type != STT_GNU_IFUNC) || symbol.st_shndx == SHN_UNDEF || symbol.st_value == 0
                || symbol.st_name >= namesSize)
                continue;

            const auto symbolStart = map.l_addr + symbol.st_value;

            if (symbolStart > address || (symbol.st_size != 0 && address - symbolStart >= symbol.st_size))
                continue;

            if (best == nullptr || symbolStart > bestStart)
            {
                best = &symbol;
                bestStart = symbolStart;
            }
        }

        if (best != nullptr)
        {
            info.symbol = names + best->st_name;
            info.symbolAddress = bestStart;
        }
    }

private:
    bool contains (std::uintptr_t address, std::uintptr_t size) const noexcept
    {
        return extent.contains (address, size);
    }

    /** The loader rewrites most modules' dynamic entries to run-time addresses; read-only ones
        (the kernel's vDSO) keep file addresses. */
    std::uintptr_t relocated (std::uintptr_t value) const noexcept
    {
        if (contains (value, 1))
            return value;

        return contains (value + map.l_addr, 1) ? value + map.l_addr : 0;
    }

    size_t countFromSysvHash (std::uintptr_t table) const noexcept
    {
        const auto* words = reinterpret_cast<const std::uint32_t*> (table);
        return contains (table, 2 * sizeof (std::uint32_t)) ? words[1] : 0;
    }

    /** A GNU hash table does not say how many symbols there are: the last chain that a bucket
        starts ends at the last one. */
    size_t countFromGnuHash (std::uintptr_t table) const noexcept
    {
        const auto* words = reinterpret_cast<const std::uint32_t*> (table);

        if (! contains (table, 4 * sizeof (std::uint32_t)))
            return 0;

        const auto numBuckets = words[0];
        const auto firstSymbol = words[1];
        const auto bloomWords = words[2] * (sizeof (ElfW (Addr)) / sizeof (std::uint32_t));
        const auto* buckets = words + 4 + bloomWords;
        const auto* chains = buckets + numBuckets;

        if (! contains (reinterpret_cast<std::uintptr_t> (buckets), std::uintptr_t { numBuckets } * sizeof (std::uint32_t)))
            return 0;

        std::uint32_t last = 0;

        for (std::uint32_t i = 0; i < numBuckets; ++i)
            last = std::max (last, buckets[i]);

        if (last < firstSymbol)
            return firstSymbol;

        for (;; ++last)
        {
            const auto* link = chains + (last - firstSymbol);

            if (! contains (reinterpret_cast<std::uintptr_t> (link), sizeof (*link)))
                return 0;

            if ((*link & 1) != 0)
                return last + 1;
        }
    }

    const link_map& map;
    const ModuleExtent& extent;
    const ElfW (Sym)* symbols = nullptr;
    const char* names = nullptr;
    size_t namesSize = 0;
    size_t count = 0;
};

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
        ownMap = map;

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

    bool isModule (const link_map* map) const noexcept { return ownMap != nullptr && map == ownMap; }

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
    const link_map* ownMap = nullptr;
    const char* image = nullptr;
    size_t mappedSize = 0;
    std::vector<Entry> entries;
};

OwnModuleSymbols ownModuleSymbols;

constexpr size_t usableStackSize = alternateSignalStackSize;

// Where the calling thread's stack ends, read where its alternate stack is set up (reading it in
// the handler would allocate): the lowest usable address and the size of the guard below it. Zero
// for a thread whose bounds were never read. Initial-exec keeps them in static TLS, so the handler
// reads them without allocating, even in a plug-in loaded at run time.
__attribute__ ((tls_model ("initial-exec"))) thread_local std::uintptr_t stackLowOfThisThread = 0;
__attribute__ ((tls_model ("initial-exec"))) thread_local std::uintptr_t stackGuardOfThisThread = 0;

/** Notes the calling thread's stack bounds. Allocates (the system reads them through a cpu set,
    or /proc for the main thread), so never from the handler or an audio callback. */
void noteStackBoundsOfThisThread() noexcept
{
    pthread_attr_t attributes;

    if (pthread_getattr_np (pthread_self(), &attributes) != 0)
        return;

    void* stackLow = nullptr;
    size_t stackSize = 0;
    size_t guardSize = 0;
    pthread_attr_getstack (&attributes, &stackLow, &stackSize);
    pthread_attr_getguardsize (&attributes, &guardSize);
    pthread_attr_destroy (&attributes);

    stackGuardOfThisThread = guardSize;
    stackLowOfThisThread = reinterpret_cast<std::uintptr_t> (stackLow);
}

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
        noteStackBoundsOfThisThread();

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

// The signal stack a callback thread had before it took the shared one, put back when the thread
// ends. Whatever made that stack frees the stack it finds at the thread's end (the sanitizer
// runtime does): handed the shared one, it would unmap memory the next callback thread runs its
// handler on, and later memory that by then belongs to something else.
__attribute__ ((tls_model ("initial-exec"))) thread_local stack_t stackBeforeCallbackStack {};

// Its destructor runs when a thread that took the shared stack ends; created with the stack.
pthread_key_t callbackThreadEnd {};
bool callbackThreadEndCreated = false;

void putBackStackBeforeCallbackStack (void*) noexcept
{
    sigaltstack (&stackBeforeCallbackStack, nullptr);
}

int indexOfSignal (int signalNumber)
{
    for (int i = 0; i < numHandledSignals; ++i)
        if (handledSignals[i] == signalNumber)
            return i;

    return -1;
}

// The stack pointer the thread had when the signal came, from its saved registers.
std::uintptr_t stackPointerOf (const void* context) noexcept
{
    if (context == nullptr)
        return 0;

    const auto& machine = static_cast<const ucontext_t*> (context)->uc_mcontext;

   #if defined (__x86_64__)
    return static_cast<std::uintptr_t> (machine.gregs[REG_RSP]);
   #elif defined (__i386__)
    return static_cast<std::uintptr_t> (machine.gregs[REG_ESP]);
   #elif defined (__aarch64__)
    return static_cast<std::uintptr_t> (machine.sp);
   #elif defined (__arm__)
    return static_cast<std::uintptr_t> (machine.arm_sp);
   #else
    (void) machine;
    return 0;
   #endif
}

/** A fault within a page or two of the end of the thread's stack is a stack overflow. Where the
    thread's bounds were never noted (a host's thread, the audio callback thread), a fault just
    below the stack pointer or within the frame it was building counts: memory there is the stack
    itself, and only its guard can fault. */
bool isStackOverflowAddress (const void* faultAddress, const void* context) noexcept
{
    constexpr std::uintptr_t page = 4096;
    const auto fault = reinterpret_cast<std::uintptr_t> (faultAddress);

    if (stackLowOfThisThread != 0)
    {
        const auto low = stackLowOfThisThread;
        const auto margin = stackGuardOfThisThread + 2 * page;
        return fault + margin >= low && fault < low + page;
    }

    // The largest frame of ours is the crash line's 16 KB; a frame far larger is rare.
    constexpr std::uintptr_t largestFrame = 256 * 1024;
    const auto stackPointer = stackPointerOf (context);
    return stackPointer != 0 && fault + page >= stackPointer && fault < stackPointer + largestFrame;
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
        // A signal sent by a process (si_code <= 0) carries no address.
        const bool fromKernel = info != nullptr && info->si_code > 0;
        const bool overflow = signalNumber == SIGSEGV && fromKernel && isStackOverflowAddress (info->si_addr, context);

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

    const auto length = ::readlink ("/proc/self/exe", mainProgramPath, sizeof (mainProgramPath) - 1);
    mainProgramPath[length > 0 ? length : 0] = 0;

    mainProgramImage.load();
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
        // Setting the key costs no allocation while it is among the first 32 keys of the process
        // (those live in each thread's own block): it is made before the first device starts.
        callbackThreadEndCreated = pthread_key_create (&callbackThreadEnd, putBackStackBeforeCallbackStack) == 0;

        if (callbackThreadEndCreated)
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

    if (hasLargeEnoughSignalStack() || sigaltstack (nullptr, &stackBeforeCallbackStack) != 0)
        return;

    if (useSignalStack (mapped, callbackStackMappedSize))
        pthread_setspecific (callbackThreadEnd, &stackBeforeCallbackStack);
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
    dl_find_object found {};

    if (address == nullptr || _dl_find_object (const_cast<void*> (address), &found) != 0)
        return false;

    const auto* map = found.dlfo_link_map;
    const auto isMainProgram = map == nullptr || map->l_name == nullptr || map->l_name[0] == 0;
    const char* path = isMainProgram ? mainProgramPath : map->l_name;
    const char* fileName = path;

    for (const char* c = path; *c != 0; ++c)
        if (*c == '/')
            fileName = c + 1;

    copyText (fileName, info.moduleName, sizeof (info.moduleName));
    // A module the loader reports whole is one range; the main program is what was read of it.
    ModuleExtent foundExtent;
    foundExtent.add (reinterpret_cast<std::uintptr_t> (found.dlfo_map_start), reinterpret_cast<std::uintptr_t> (found.dlfo_map_end));
    const auto wholeProgram = isMainProgram && mainProgramImage.base != 0;
    const auto& extent = wholeProgram ? mainProgramImage.extent : foundExtent;

    info.moduleBase = wholeProgram ? mainProgramImage.base : reinterpret_cast<std::uintptr_t> (found.dlfo_map_start);
    info.symbol = nullptr;
    info.symbolAddress = 0;
    info.inOwnModule = ownModuleSymbols.isModule (map);

    const auto at = reinterpret_cast<std::uintptr_t> (address);

    if (const auto* own = info.inOwnModule ? ownModuleSymbols.find (at) : nullptr)
    {
        info.symbol = own->name;
        info.symbolAddress = own->start;
    }
    else if (map != nullptr)
    {
        const DynamicSymbols symbols (*map, extent);
        symbols.find (at, info);
    }

    return true;
}
} // namespace platform
