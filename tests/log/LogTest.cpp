#include <gtest/gtest.h>

#include "log/CrashHistory.h"
#include "log/CrashLog.h"
#include "log/Log.h"
#include "log/ShutdownStepTimer.h"
#include "support/ChildRoutines.h"
#include "support/TempFolder.h"

#include <csignal>
#include <thread>

namespace
{
using tonefold::test::TempFolder;

juce::StringArray crashLinesIn (const juce::File& log)
{
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());

    juce::StringArray crashes;
    for (const auto& line : lines)
        if (line.contains ("!! CRASH"))
            crashes.add (line);

    return crashes;
}

// A fresh log per test; the logger stays installed afterwards, as it would in the application.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override { CrashLog::initialise (folder.get()); }

    juce::File log() const { return folder / "Tonefold.log"; }

    TempFolder folder;
};

TEST (LogTimestamp, HasMillisecondsPaddedToThreeDigits)
{
    const juce::Time moment (2025, 2, 14, 9, 5, 7, 42, true);
    EXPECT_EQ (logTimestampFor (moment), "2025-03-14 09:05:07.042");
    EXPECT_EQ (logTimestampFor (juce::Time (2025, 11, 31, 23, 59, 59, 999, true)), "2025-12-31 23:59:59.999");
    EXPECT_EQ (logTimestampFor (juce::Time (2025, 0, 1, 0, 0, 0, 0, true)), "2025-01-01 00:00:00.000");
}

TEST_F (LogTest, LinesFollowTheWelcomeHeaderInTheGivenFolder)
{
    EXPECT_EQ (CrashLog::logFile(), log());

    logLine ("hello from a test");
    const auto text = log().loadFileAsString();

    EXPECT_TRUE (text.contains (CrashLog::welcomeLine()));
    EXPECT_TRUE (text.contains (" | hello from a test\r\n"));
    EXPECT_GT (text.indexOf (" | hello from a test"), text.indexOf (CrashLog::welcomeLine()));
}

TEST (CrashLogWelcome, NamesVersionSystemAndPlatform)
{
    EXPECT_EQ (CrashLog::welcomeLine(),
               "Tonefold 0.1.7 | " + juce::SystemStats::getOperatingSystemName() + " | Linux (Desktop)");
}

TEST (CrashLogStart, LongLogIsCutToItsTailAtALineBreak)
{
    TempFolder folder;
    const auto log = folder / "Tonefold.log";

    std::string lines;
    for (int lineNumber = 0; lines.size() < 300000; ++lineNumber)
        lines += "old line " + std::to_string (lineNumber) + "\n";

    const juce::String oldText (lines.substr (lines.size() - 300000));
    ASSERT_TRUE (log.replaceWithText (oldText, false, false, nullptr));

    CrashLog::initialise (folder.get());
    const auto text = log.loadFileAsString();
    const auto headerStart = text.indexOf ("**********");
    ASSERT_GT (headerStart, 0);

    const auto kept = text.substring (0, headerStart);
    EXPECT_LE (kept.length(), static_cast<int> (CrashLog::maxInitialLogBytes));
    EXPECT_TRUE (kept.startsWith ("old line ") || kept.startsWith ("\n"));
    EXPECT_TRUE (oldText.trimEnd().endsWith (kept.trimEnd()));
    EXPECT_GT (kept.length(), 262000);
}

TEST_F (LogTest, EveryMessageIsOneLineWhateverTextItQuotes)
{
    // A path from a document can hold anything: it must not be able to forge a line of its own.
    const auto sharp = juce::String::fromUTF8 ("\xe2\x99\xaf");
    logLine ("Could not open /tmp/x\n2026-01-01 00:00:00.000 | forged\r\nzero\x01" + juce::String::charToString (0x7f)
             + "\ttab" + juce::String::charToString (0x85) + juce::String::charToString (0x2028) + "end " + sharp);

    juce::StringArray lines;
    lines.addLines (log().loadFileAsString());
    lines.removeEmptyStrings();

    ASSERT_FALSE (lines.isEmpty());
    EXPECT_TRUE (lines[lines.size() - 1].endsWith ("| Could not open /tmp/x\\n2026-01-01 00:00:00.000 | forged\\r\\nzero"
                                                   "\\x01\\x7F\\ttab\\x85\\u2028end " + sharp))
        << lines[lines.size() - 1];

    for (const auto& line : lines)
        EXPECT_FALSE (line.startsWith ("2026-01-01") || line.startsWith ("zero")) << line;
}

TEST_F (LogTest, CodesThatAreNotErrorsWriteNothing)
{
    const std::uint32_t ignored[] = { 0x80000003u, 0xE06D7363u, 0x406D1388u, 0x40010006u };

    for (auto code : ignored)
    {
        SCOPED_TRACE (juce::String::toHexString (static_cast<juce::int64> (code)).toStdString());
        CrashLog::crashHandler ({ code, nullptr });
    }

    EXPECT_TRUE (crashLinesIn (log()).isEmpty());
}

TEST_F (LogTest, AccessViolationWritesOneLineWithABoundedBacktrace)
{
    CrashLog::crashHandler ({ 0xC0000005u, reinterpret_cast<const void*> (&logLine) });

    const auto crashes = crashLinesIn (log());
    ASSERT_EQ (crashes.size(), 1);

    const auto& line = crashes[0];
    EXPECT_TRUE (line.contains (" | !! CRASH: code 0xc0000005 at "));
    EXPECT_TRUE (line.contains ("[logLine"));
    ASSERT_TRUE (line.contains (" | stack: "));

    const auto stack = line.fromFirstOccurrenceOf (" | stack: ", false, false);
    int frames = 1;
    for (int at = stack.indexOf (" < "); at >= 0; at = stack.indexOf (at + 3, " < "))
        ++frames;

    EXPECT_GT (frames, 1);
    EXPECT_LE (frames, CrashLog::maxCrashFrames);
}

TEST_F (LogTest, StackOverflowSkipsTheBacktrace)
{
    CrashLog::crashHandler ({ 0xC00000FDu, nullptr });

    const auto crashes = crashLinesIn (log());
    ASSERT_EQ (crashes.size(), 1);
    EXPECT_TRUE (crashes[0].contains ("!! CRASH: code 0xc00000fd at ? | stack overflow (backtrace skipped: no stack left to walk)"));
    EXPECT_FALSE (crashes[0].contains ("stack: "));
}

TEST_F (LogTest, UnknownAddressIsAQuestionMarkAndKnownOneNamesModuleAndSymbol)
{
    EXPECT_EQ (CrashLog::describeAddress (nullptr), "?");
    EXPECT_EQ (CrashLog::describeAddress (reinterpret_cast<const void*> (std::uintptr_t { 0x10 })), "?");
    EXPECT_TRUE (CrashLog::symbolAt (nullptr).isEmpty());

    const auto* function = reinterpret_cast<const void*> (&logLine);
    const auto text = CrashLog::describeAddress (function);
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
    EXPECT_TRUE (text.startsWith (executable + "+0x")) << text;
    EXPECT_TRUE (text.endsWith ("[logLine(juce::String const&)]")) << text;
    EXPECT_EQ (CrashLog::symbolAt (static_cast<const char*> (function) + 4), "logLine(juce::String const&)+0x4");
}

TEST (CrashSignalCodes, SignalsMapToTheMatchingExceptionCodes)
{
    struct Case { int signalNumber; int signalCode; bool overflow; std::uint32_t expected; };
    const Case cases[] = {
        { SIGSEGV, SEGV_MAPERR, false, 0xC0000005u },
        { SIGSEGV, SEGV_MAPERR, true, 0xC00000FDu },
        { SIGBUS, BUS_ADRERR, false, 0xC0000006u },
        { SIGILL, ILL_ILLOPC, false, 0xC000001Du },
        { SIGFPE, FPE_INTDIV, false, 0xC0000094u },
        { SIGFPE, FPE_FLTDIV, false, 0xC000008Eu },
        { SIGABRT, SI_TKILL, false, 0xC0000409u },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.signalNumber);
        EXPECT_EQ (platform::exceptionCodeForSignal (c.signalNumber, c.signalCode, c.overflow), c.expected);
    }
}

TEST (ShutdownStepTimerMessages, OnlySlowStepsAreReportedInSeconds)
{
    EXPECT_TRUE (ShutdownStepTimer::messageFor ("recorder", 99.0).isEmpty());
    EXPECT_EQ (ShutdownStepTimer::messageFor ("recorder", 100.0), "shutdown: recorder took 0.10 s");
    EXPECT_EQ (ShutdownStepTimer::messageFor ("sampledInstrument", 350.0), "shutdown: sampledInstrument took 0.35 s");
    EXPECT_EQ (ShutdownStepTimer::messageFor ("externalInstrument", 1234.0), "shutdown: externalInstrument took 1.23 s");
}

TEST_F (LogTest, SlowShutdownStepIsLogged)
{
    {
        ShutdownStepTimer timer ("inputMeterTap");
        juce::Thread::sleep (120);
    }

    EXPECT_TRUE (log().loadFileAsString().contains (" | shutdown: inputMeterTap took 0.1"));
}

TEST (CrashHistoryJson, IsAnEmptyArray)
{
    const auto json = CrashHistory::toJson();
    ASSERT_TRUE (json.isArray());
    EXPECT_EQ (json.size(), 0);
}

// Writes through a bad pointer; a function of its own, so the record can name where it faulted.
__attribute__ ((noinline)) void writeThroughABadPointer()
{
    // The address is read at run time, so the compiler does not see (and warn about) the fault.
    static volatile std::uintptr_t badAddress = 0x10;
    *reinterpret_cast<volatile int*> (badAddress) = 1;
}

// Recurses until the thread's stack is gone.
__attribute__ ((noinline)) int recurseForEver (int depth)
{
    volatile char frame[512];
    frame[0] = (char) depth;

    if (depth < 0) // never; keeps the compiler from calling the recursion endless
        return 0;

    return recurseForEver (depth + 1) + frame[0];
}

// The child sets the log up in the folder it is given, then dies of a real access violation.
const tonefold::test::ChildRoutine crashingChild ("crashWithLog", [] (const juce::String& folder)
{
    CrashLog::initialise (juce::File (folder));
    logLine ("child about to crash");
    writeThroughABadPointer();
    return 0;
});

// The child sets the log up on its main thread, then overflows the stack of a thread it starts.
const tonefold::test::ChildRoutine overflowingThreadChild ("overflowOnAThread", [] (const juce::String& folder)
{
    CrashLog::initialise (juce::File (folder));
    logLine ("child about to overflow a thread's stack");

    std::thread thread ([]
    {
        platform::ensureAlternateSignalStack();
        recurseForEver (0);
    });

    thread.join();
    return 0;
});

TEST (CrashLogChildProcess, CrashingChildLeavesARecordInTheLog)
{
    TempFolder folder;
    const int exitCode = tonefold::test::runChildRoutine ("crashWithLog", folder.get().getFullPathName());
    EXPECT_NE (exitCode, 0);

    const auto log = folder / "Tonefold.log";
    const auto text = log.loadFileAsString();
    EXPECT_TRUE (text.contains (" | child about to crash"));

    // The record names the faulting instruction (not the address it touched) and the stack.
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
    const auto crashes = crashLinesIn (log);
    ASSERT_EQ (crashes.size(), 1) << text;
    EXPECT_TRUE (crashes[0].contains ("!! CRASH: code 0xc0000005 at " + executable + "+0x")) << crashes[0];
    EXPECT_TRUE (crashes[0].fromFirstOccurrenceOf (" at ", false, false).upToFirstOccurrenceOf (" | ", false, false)
                     .contains ("[" + juce::String ("(anonymous namespace)::writeThroughABadPointer()")))
        << crashes[0];
    EXPECT_TRUE (crashes[0].contains (" | stack: ")) << crashes[0];
    EXPECT_TRUE (crashes[0].contains ("crashHandler")) << crashes[0];
}

TEST (CrashLogChildProcess, AStackOverflowOnAStartedThreadLeavesARecord)
{
    TempFolder folder;
    const int exitCode = tonefold::test::runChildRoutine ("overflowOnAThread", folder.get().getFullPathName());
    EXPECT_NE (exitCode, 0);

    const auto log = folder / "Tonefold.log";
    const auto text = log.loadFileAsString();
    EXPECT_TRUE (text.contains (" | child about to overflow a thread's stack"));

    const auto crashes = crashLinesIn (log);
    ASSERT_EQ (crashes.size(), 1) << text;
    EXPECT_TRUE (crashes[0].contains ("!! CRASH: code 0xc00000fd at ")) << crashes[0];
    EXPECT_TRUE (crashes[0].contains ("recurseForEver")) << crashes[0];
    EXPECT_TRUE (crashes[0].contains (" | stack overflow (backtrace skipped: no stack left to walk)")) << crashes[0];
}
} // namespace
