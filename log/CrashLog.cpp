#include "log/CrashLog.h"

#include "log/Log.h"
#include "log/ProcessLogFile.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace
{
// Never destroyed: lines written while the process shuts down (static destructors included) must
// still find a logger. Only moving the log to another folder replaces it.
ProcessLogFile* processLogger = nullptr;
std::mutex loggerMutex;

// The crash handler cannot take the file logger's lock (the faulting thread may hold it), so it
// appends to the same file through a descriptor of its own, opened once.
std::atomic<int> crashDescriptor { -1 };

// Initial-exec keeps the flag in static TLS, so touching it inside a signal handler never allocates,
// even when the code lives in a plug-in loaded at run time.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool insideCrashHandler = false;

constexpr const char* platformName = "Linux (Desktop)";

/** A fixed-size text buffer that never allocates; text past its end is dropped. */
class LineWriter final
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
    static constexpr int capacity = 16384;
    char buffer[capacity] {};
    int length = 0;
};

void appendTimestamp (LineWriter& line) noexcept
{
    timeval now {};
    gettimeofday (&now, nullptr);

    tm local {};
    localtime_r (&now.tv_sec, &local);

    line.appendDecimal (local.tm_year + 1900, 4);
    line.append ("-");
    line.appendDecimal (local.tm_mon + 1, 2);
    line.append ("-");
    line.appendDecimal (local.tm_mday, 2);
    line.append (" ");
    line.appendDecimal (local.tm_hour, 2);
    line.append (":");
    line.appendDecimal (local.tm_min, 2);
    line.append (":");
    line.appendDecimal (local.tm_sec, 2);
    line.append (".");
    line.appendDecimal (now.tv_usec / 1000, 3);
}

bool appendSymbol (LineWriter& line, const void* address, const platform::AddressInfo& info) noexcept
{
    if (info.symbol[0] == 0)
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

void appendAddress (LineWriter& line, const void* address) noexcept
{
    platform::AddressInfo info;

    if (! platform::describeAddress (address, info))
    {
        line.append ("?");
        return;
    }

    line.append (info.moduleName);
    line.append ("+0x");
    line.appendHex (reinterpret_cast<std::uintptr_t> (address) - info.moduleBase);

    if (info.symbol[0] != 0)
    {
        line.append (" [");
        appendSymbol (line, address, info);
        line.append ("]");
    }
}

bool isLoggedCode (std::uint32_t code) noexcept
{
    constexpr std::uint32_t threadNaming = 0x406D1388u;
    constexpr std::uint32_t languageException = 0xE06D7363u;
    return code >= 0xC0000000u && code != threadNaming && code != languageException;
}

void writeCrashLine (const LineWriter& line) noexcept
{
    const int descriptor = crashDescriptor.load();

    if (descriptor >= 0)
    {
        [[maybe_unused]] auto written = ::write (descriptor, line.text(), static_cast<size_t> (line.size()));
    }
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
    logFolder.createDirectory();
    const auto file = logFolder.getChildFile ("Tonefold.log");

    {
        const std::lock_guard<std::mutex> lock (loggerMutex);
        auto* logger = new ProcessLogFile (file, welcomeLine(), maxInitialLogBytes);
        juce::Logger::setCurrentLogger (logger);
        delete std::exchange (processLogger, logger);
    }

    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const int previous = crashDescriptor.exchange (descriptor);
    if (previous >= 0)
        ::close (previous);

    platform::installCrashSignalHandlers (handleCrashSignal);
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

void CrashLog::crashHandler (const platform::CrashSignalInfo& crash)
{
    if (insideCrashHandler)
        return;

    insideCrashHandler = true;

    if (isLoggedCode (crash.code))
    {
        LineWriter line;
        appendTimestamp (line);
        line.append (" | !! CRASH: code 0x");
        line.appendHex (crash.code);
        line.append (" at ");
        appendAddress (line, crash.address);

        if (crash.code == 0xC00000FDu)
        {
            line.append (" | stack overflow (backtrace skipped: no stack left to walk)");
        }
        else
        {
            void* frames[maxCrashFrames];
            const int count = platform::captureStackFrames (frames, maxCrashFrames);

            if (count > 0)
            {
                line.append (" | stack: ");

                for (int i = 0; i < count; ++i)
                {
                    if (i > 0)
                        line.append (" < ");

                    appendAddress (line, frames[i]);
                }
            }
        }

        line.append ("\r\n");
        writeCrashLine (line);
    }

    releaseHandlerGuard();
}

juce::String CrashLog::describeAddress (const void* address)
{
    auto line = std::make_unique<LineWriter>();
    appendAddress (*line, address);
    return juce::String::fromUTF8 (line->text());
}

juce::String CrashLog::symbolAt (const void* address)
{
    platform::AddressInfo info;
    if (! platform::describeAddress (address, info))
        return {};

    auto line = std::make_unique<LineWriter>();
    appendSymbol (*line, address, info);
    return juce::String::fromUTF8 (line->text());
}

void CrashLog::releaseHandlerGuard() noexcept
{
    insideCrashHandler = false;
}
