#pragma once

#include <juce_core/juce_core.h>

#include "platform/CrashSignals.h"

/** Owns the process log file and the crash handler. Both are set up once per process and live
    until it ends, so lines written during shutdown still reach the file. */
class CrashLog final
{
public:
    /** Logs longer than this are cut down to their tail when the process starts. */
    static constexpr juce::int64 maxInitialLogBytes = 262144;

    /** At most this many stack frames are written for one crash. */
    static constexpr int maxCrashFrames = 24;

    /** The per-user folder the log lives in ("Tonefold" in the application data folder). */
    static juce::File defaultLogFolder();

    /** Installs the crash handler (first, so that a crash while the log is set up is recorded),
        then creates the log file in the given folder, makes it JUCE's current logger and logs that
        the handlers are in place. When the log's path is not a regular file the log goes to the
        standard error stream. Calling it again moves the log to another folder. */
    static void initialise (const juce::File& logFolder = defaultLogFolder());

    /** initialise(), but only the first call in the process does anything. */
    static void initialiseOnce (const juce::File& logFolder = defaultLogFolder());

    /** "Tonefold <version> | <operating system> | Linux (Desktop)" */
    static juce::String welcomeLine();

    /** The log file, or an empty File when the log was never set up or goes to standard error. */
    static juce::File logFile();

    /** Writes one "!! CRASH" line for a fault and a record file of its own, unless the code is not
        an error or the calling thread is already inside the handler. Runs on the faulting thread
        inside a signal handler, maybe while that thread holds the allocator's lock: it builds the
        line on the stack, names functions as the modules store them (mangled) and writes with
        system calls only. */
    static void crashHandler (const platform::CrashSignalInfo& crash);

    /** "module+0xoffset [symbol]" for an address, with the symbol demangled, or "?" when no loaded
        module holds it. */
    static juce::String describeAddress (const void* address);

    /** The demangled symbol at an address with its displacement ("name+0x1c"), or empty when
        unknown. */
    static juce::String symbolAt (const void* address);

    /** Clears the calling thread's "inside the crash handler" flag. */
    static void releaseHandlerGuard() noexcept;

private:
    CrashLog() = delete;
};
