#include "log/CrashLog.h"

#include "log/CrashHistory.h"
#include "log/Log.h"
#include "log/ProcessLogFile.h"
#include "log/SymbolNames.h"
#include "log/WriteWhole.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace
{
// Never destroyed: lines written while the process shuts down (static destructors included) must
// still find a logger. Only moving the log to another folder replaces it.
ProcessLogFile* processLogger = nullptr;
std::mutex loggerMutex;

// The crash handler cannot take the file logger's lock (the faulting thread may hold it), so it
// appends to the same file (or standard error) through a copy of the logger's descriptor.
std::atomic<int> crashDescriptor { -1 };

// Initial-exec keeps the flag in static TLS, so touching it inside a signal handler never allocates,
// even when the code lives in a plug-in loaded at run time.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool insideCrashHandler = false;

constexpr const char* platformName = "Linux (Desktop)";

/** A fixed-size text buffer that never allocates; text past its end is dropped. */
template <int capacity>
class TextBuffer final
{
public:
    void append (const char* text) noexcept
    {
        while (*text != 0 && length < capacity - 1)
            buffer[length++] = *text++;

        buffer[length] = 0;
    }

    void appendHex (std::uintptr_t value) noexcept
    {
        char digits[2 * sizeof (value) + 1];
        int count = 0;

        do
        {
            digits[count++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value != 0);

        char text[sizeof (digits)];
        for (int i = 0; i < count; ++i)
            text[i] = digits[count - 1 - i];

        text[count] = 0;
        append (text);
    }

    void appendDecimal (long value, int minDigits) noexcept
    {
        char digits[24];
        int count = 0;

        do
        {
            digits[count++] = static_cast<char> ('0' + value % 10);
            value /= 10;
        } while (value != 0 || count < minDigits);

        char text[sizeof (digits)];
        for (int i = 0; i < count; ++i)
            text[i] = digits[count - 1 - i];

        text[count] = 0;
        append (text);
    }

    const char* text() const noexcept { return buffer; }
    int size() const noexcept { return length; }

private:
    char buffer[static_cast<size_t> (capacity)] {};
    int length = 0;
};

using LineWriter = TextBuffer<16384>;

// One line of a crash record: a frame's description holds the symbol's mangled name, which runs to
// a few kilobytes for a deeply templated function.
using RecordLine = TextBuffer<8192>;

// Prepared by initialise, so the handler only fills in what the crash itself tells: the path the
// record files start with and the record's first lines (program, version, module).
char recordPathPrefix[4096] {};
char recordHeader[8192] {};
std::atomic<bool> recordsPrepared { false };

// The local time's distance from UTC, in seconds, taken when the log is set up: the handler cannot
// ask for the time zone (that reads files and takes a lock).
std::atomic<long> localTimeOffsetSeconds { 0 };

void noteLocalTimeOffset()
{
    const auto now = std::time (nullptr);
    tm local {};
    localtime_r (&now, &local);
    localTimeOffsetSeconds.store (local.tm_gmtoff);
}

/** The calendar date of a day counted from 1970-01-01, by the proleptic Gregorian calendar. */
void dateOfDay (long day, long& year, long& month, long& dayOfMonth) noexcept
{
    // Counted in 400-year eras from 0000-03-01, so that the leap day ends each year.
    const long shifted = day + 719468;
    const long era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const long dayOfEra = shifted - era * 146097;
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long monthFromMarch = (5 * dayOfYear + 2) / 153;

    dayOfMonth = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

template <typename Buffer>
void appendTimestamp (Buffer& line) noexcept
{
    timespec now {};
    clock_gettime (CLOCK_REALTIME, &now);

    const long seconds = now.tv_sec + localTimeOffsetSeconds.load();
    const long day = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const long secondOfDay = seconds - day * 86400;

    long year = 0, month = 0, dayOfMonth = 0;
    dateOfDay (day, year, month, dayOfMonth);

    line.appendDecimal (year, 4);
    line.append ("-");
    line.appendDecimal (month, 2);
    line.append ("-");
    line.appendDecimal (dayOfMonth, 2);
    line.append (" ");
    line.appendDecimal (secondOfDay / 3600, 2);
    line.append (":");
    line.appendDecimal (secondOfDay / 60 % 60, 2);
    line.append (":");
    line.appendDecimal (secondOfDay % 60, 2);
    line.append (".");
    line.appendDecimal (now.tv_nsec / 1000000, 3);
}

/** The symbol as the module names it (mangled) and the displacement: "name+0x1c". */
template <typename Buffer>
bool appendSymbol (Buffer& line, const void* address, const platform::AddressInfo& info) noexcept
{
    if (info.symbol == nullptr || info.symbol[0] == 0)
        return false;

    line.append (info.symbol);

    const auto displacement = reinterpret_cast<std::uintptr_t> (address) - info.symbolAddress;
    if (displacement != 0)
    {
        line.append ("+0x");
        line.appendHex (displacement);
    }

    return true;
}

template <typename Buffer>
void appendAddress (Buffer& line, const void* address, const platform::AddressInfo& info, bool known) noexcept
{
    if (! known)
    {
        line.append ("?");
        return;
    }

    line.append (info.moduleName);
    line.append ("+0x");
    line.appendHex (reinterpret_cast<std::uintptr_t> (address) - info.moduleBase);

    if (info.symbol != nullptr && info.symbol[0] != 0)
    {
        line.append (" [");
        appendSymbol (line, address, info);
        line.append ("]");
    }
}

template <typename Buffer>
void appendAddress (Buffer& line, const void* address) noexcept
{
    platform::AddressInfo info;
    const bool known = platform::describeAddress (address, info);
    appendAddress (line, address, info, known);
}


/** "<key>: <0|1 own module> <offset from the module's base> <description>" and a line break. The
    reader of the record resolves source lines from the offsets of the program's own frames. */
void writeRecordAddress (int descriptor, const char* key, const void* address) noexcept
{
    platform::AddressInfo info;
    const bool known = platform::describeAddress (address, info);

    RecordLine line;
    line.append (key);
    line.append (known && info.inOwnModule ? ": 1 " : ": 0 ");
    line.appendHex (known ? reinterpret_cast<std::uintptr_t> (address) - info.moduleBase : 0);
    line.append (" ");
    appendAddress (line, address, info, known);
    line.append ("\n");
    writeWhole (descriptor, line.text(), static_cast<size_t> (line.size()));
}

/** A file of its own per crash, beside the log: written with system calls only, complete up to the
    "end" line when the handler got that far. */
__attribute__ ((noinline)) void writeCrashRecord (std::uint32_t code, const void* address, void* const* frames, int numFrames) noexcept
{
    if (! recordsPrepared.load())
        return;

    timespec now {};
    clock_gettime (CLOCK_REALTIME, &now);
    const long milliseconds = now.tv_sec * 1000L + now.tv_nsec / 1000000L;

    TextBuffer<static_cast<int> (sizeof (recordPathPrefix)) + 64> path;
    path.append (recordPathPrefix);
    path.appendDecimal (milliseconds, 1);
    path.append ("-");
    path.appendDecimal (static_cast<long> (getpid()), 1);
    path.append (".txt");

    const int descriptor = ::open (path.text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return;

    writeWhole (descriptor, recordHeader, std::strlen (recordHeader));

    RecordLine line;
    line.append ("time: ");
    line.appendDecimal (milliseconds, 1);
    line.append ("\ncode: ");
    line.appendHex (code);
    line.append ("\n");
    writeWhole (descriptor, line.text(), static_cast<size_t> (line.size()));

    writeRecordAddress (descriptor, "at", address);

    for (int i = 0; i < numFrames; ++i)
        writeRecordAddress (descriptor, "frame", frames[i]);

    writeWhole (descriptor, "end\n", 4);
    ::close (descriptor);
}

/** Fills the record's path prefix and header; called once the handlers know the module. */
void prepareCrashRecords (const juce::File& recordFolder)
{
    recordsPrepared.store (false);
    recordFolder.createDirectory();

    const auto own = platform::ownModule();
    const auto prefix = recordFolder.getChildFile ("crash-").getFullPathName();

    juce::String header;
    header << "Tonefold crash record\n"
           << "process: " << juce::File ("/proc/self/exe").getLinkedTarget().getFileName() << "\n"
           << "version: " << JucePlugin_VersionString << "\n"
           << "in_host: " << (own.isMainProgram ? "0" : "1") << "\n"
           << "module: " << juce::String::fromUTF8 (own.path) << "\n"
           << "build_id: " << own.buildId << "\n";

    if (prefix.getNumBytesAsUTF8() >= sizeof (recordPathPrefix) || header.getNumBytesAsUTF8() >= sizeof (recordHeader))
        return;

    prefix.copyToUTF8 (recordPathPrefix, sizeof (recordPathPrefix));
    header.copyToUTF8 (recordHeader, sizeof (recordHeader));
    recordsPrepared.store (true);
}

bool isLoggedCode (std::uint32_t code) noexcept
{
    constexpr std::uint32_t threadNaming = 0x406D1388u;
    constexpr std::uint32_t languageException = 0xE06D7363u;
    return code >= 0xC0000000u && code != threadNaming && code != languageException;
}

/** The "!! CRASH" line, appended to the log. A function of its own, like writeCrashRecord, so the
    two buffers never take stack at the same time: on a stack overflow the handler has only the
    alternate signal stack. */
__attribute__ ((noinline)) void writeCrashLine (std::uint32_t code, const void* address, void* const* frames, int numFrames) noexcept
{
    LineWriter line;
    appendTimestamp (line);
    line.append (" | !! CRASH: code 0x");
    line.appendHex (code);
    line.append (" at ");
    appendAddress (line, address);

    if (code == 0xC00000FDu)
    {
        line.append (" | stack overflow (backtrace skipped: no stack left to walk)");
    }
    else if (numFrames > 0)
    {
        line.append (" | stack: ");

        for (int i = 0; i < numFrames; ++i)
        {
            if (i > 0)
                line.append (" < ");

            appendAddress (line, frames[i]);
        }
    }

    line.append ("\r\n");

    const int descriptor = crashDescriptor.load();

    if (descriptor >= 0)
        writeWhole (descriptor, line.text(), static_cast<size_t> (line.size()));
}

void handleCrashSignal (const platform::CrashSignalInfo& crash)
{
    CrashLog::crashHandler (crash);
}
} // namespace

juce::File CrashLog::defaultLogFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tonefold");
}

void CrashLog::initialise (const juce::File& logFolder)
{
    // The handlers come first, so that a crash while the log is being set up is recorded too.
    noteLocalTimeOffset();
    platform::installCrashSignalHandlers (handleCrashSignal);

    logFolder.createDirectory();
    const auto records = CrashHistory::recordFolderIn (logFolder);
    prepareCrashRecords (records);
    CrashHistory::setFolder (records);

    int descriptor = -1;

    {
        const std::lock_guard<std::mutex> lock (loggerMutex);
        auto* logger = new ProcessLogFile (logFolder.getChildFile ("Tonefold.log"), welcomeLine(), maxInitialLogBytes);
        descriptor = logger->duplicateDescriptor();
        juce::Logger::setCurrentLogger (logger);
        delete std::exchange (processLogger, logger);
    }

    const int previous = crashDescriptor.exchange (descriptor);
    if (previous >= 0)
        ::close (previous);

    logLine ("Crash handlers in place (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)");
}

void CrashLog::initialiseOnce (const juce::File& logFolder)
{
    static std::once_flag once;
    std::call_once (once, [&logFolder] { initialise (logFolder); });
}

juce::String CrashLog::welcomeLine()
{
    return juce::String ("Tonefold ") + JucePlugin_VersionString + " | "
         + juce::SystemStats::getOperatingSystemName() + " | " + platformName;
}

juce::File CrashLog::logFile()
{
    const std::lock_guard<std::mutex> lock (loggerMutex);
    return processLogger != nullptr ? processLogger->getLogFile() : juce::File();
}

// Kept out of line so that every crash record's stack names the handler.
__attribute__ ((noinline)) void CrashLog::crashHandler (const platform::CrashSignalInfo& crash)
{
    if (insideCrashHandler)
        return;

    insideCrashHandler = true;

    if (isLoggedCode (crash.code))
    {
        void* frames[maxCrashFrames];
        const int count = crash.code == 0xC00000FDu ? 0 : platform::captureStackFrames (frames, maxCrashFrames);

        writeCrashLine (crash.code, crash.address, frames, count);
        writeCrashRecord (crash.code, crash.address, frames, count);
    }

    releaseHandlerGuard();
}

juce::String CrashLog::describeAddress (const void* address)
{
    auto line = std::make_unique<LineWriter>();
    appendAddress (*line, address);
    return symbolNames::readableFrame (juce::String::fromUTF8 (line->text()));
}

juce::String CrashLog::symbolAt (const void* address)
{
    platform::AddressInfo info;
    if (! platform::describeAddress (address, info))
        return {};

    auto line = std::make_unique<LineWriter>();
    appendSymbol (*line, address, info);
    return symbolNames::readableSymbol (juce::String::fromUTF8 (line->text()));
}

void CrashLog::releaseHandlerGuard() noexcept
{
    insideCrashHandler = false;
}
