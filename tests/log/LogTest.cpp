#include <gtest/gtest.h>

#include "log/CrashHistory.h"
#include "log/CrashLog.h"
#include "log/Log.h"
#include "log/ShutdownStepTimer.h"
#include "support/ChildRoutines.h"
#include "support/CrashingCode.h"
#include "support/HostileFiles.h"
#include "support/TempFolder.h"

#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <thread>
#include <unistd.h>

// The C library's own allocator, which a sanitizer build does not replace: its checks are the
// ones a crash inside free() comes from.
extern "C" void* __libc_malloc (size_t size);
extern "C" void __libc_free (void* block);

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
    EXPECT_TRUE (line.contains ("[_Z7logLineRKN4juce6StringE")) << line;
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

    // A loaded machine may sleep longer than asked, never shorter.
    const auto text = log().loadFileAsString();
    const auto prefix = juce::String (" | shutdown: inputMeterTap took ");
    ASSERT_TRUE (text.contains (prefix)) << text;
    const auto seconds = text.fromFirstOccurrenceOf (prefix, false, false).upToFirstOccurrenceOf (" s", false, false);
    EXPECT_TRUE (seconds.containsOnly ("0123456789.")) << seconds;
    EXPECT_GE (seconds.getDoubleValue(), 0.10);
}

TEST_F (LogTest, WithoutCrashRecordsTheHistoryIsAnEmptyArray)
{
    const auto json = CrashHistory::toJson();
    ASSERT_TRUE (json.isArray());
    EXPECT_EQ (json.size(), 0);
}

// The source line of the faulting write below, which crash records must name.
constexpr int faultingLine = __LINE__ + 7;

// Writes through a bad pointer; a function of its own, so the record can name where it faulted.
__attribute__ ((noinline)) void writeThroughABadPointer()
{
    // The address is read at run time, so the compiler does not see (and warn about) the fault.
    static volatile std::uintptr_t badAddress = 0x10;
    *reinterpret_cast<volatile int*> (badAddress) = 1;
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
        tonefold::test::recurseForEver (0);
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

    // The record names the faulting instruction (not the address it touched) and the stack, with
    // names as the module stores them: demangling allocates, which the handler may not.
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
    const auto crashes = crashLinesIn (log);
    ASSERT_EQ (crashes.size(), 1) << text;
    EXPECT_TRUE (crashes[0].contains ("!! CRASH: code 0xc0000005 at " + executable + "+0x")) << crashes[0];
    EXPECT_TRUE (crashes[0].fromFirstOccurrenceOf (" at ", false, false).upToFirstOccurrenceOf (" | ", false, false)
                     .contains ("[_ZN12_GLOBAL__N_123writeThroughABadPointerEv"))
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

namespace
{
/** The "at" part of a summary: the faulting instruction's frame. */
juce::String faultingFrameOf (const juce::String& summary)
{
    return summary.fromFirstOccurrenceOf (" at ", false, false).upToFirstOccurrenceOf (" | ", false, false);
}

TEST_F (LogTest, ACrashedChildsRecordNamesTheFaultingSourceLine)
{
    TempFolder childFolder;
    EXPECT_NE (tonefold::test::runChildRoutine ("crashWithLog", childFolder.get().getFullPathName()), 0);

    const auto recordFolder = CrashHistory::recordFolderIn (childFolder.get());
    ASSERT_EQ (recordFolder.findChildFiles (juce::File::findFiles, false, "crash-*.txt").size(), 1)
        << "the handler writes a record of its own";

    // The first read finishes the record: source lines, kept as JSON, logged once.
    const auto records = CrashHistory::readFolder (recordFolder);
    ASSERT_EQ (records.size(), 1);

    const auto& record = records.getReference (0);
    const auto summary = record["summary"].toString();
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
    EXPECT_TRUE (faultingFrameOf (summary).contains ("writeThroughABadPointer()")) << summary;
    EXPECT_TRUE (faultingFrameOf (summary).endsWith (" (LogTest.cpp:" + juce::String (faultingLine) + ")]")) << summary;
    EXPECT_TRUE (summary.startsWith ("code 0xc0000005 at " + executable + "+0x")) << summary;
    EXPECT_TRUE (summary.fromFirstOccurrenceOf (" | stack: ", false, false).contains ("(LogTest.cpp:")) << summary;
    EXPECT_EQ (record["process"].toString(), executable);
    EXPECT_EQ (record["version"].toString(), JucePlugin_VersionString);
    EXPECT_EQ (record["exception"].toString(), "0xc0000005 (access violation)");
    EXPECT_FALSE ((bool) record["inHost"]);

    const auto when = juce::Time::fromISO8601 (record["when"].toString());
    EXPECT_LT (std::abs ((juce::Time::getCurrentTime() - when).inSeconds()), 300.0) << record["when"].toString();

    EXPECT_TRUE (recordFolder.findChildFiles (juce::File::findFiles, false, "crash-*.txt").isEmpty());
    EXPECT_TRUE (log().loadFileAsString().contains ("(LogTest.cpp:" + juce::String (faultingLine) + ")"));

    // Read again, the finished record is the same.
    const auto again = CrashHistory::readFolder (recordFolder);
    ASSERT_EQ (again.size(), 1);
    EXPECT_EQ (juce::JSON::toString (again[0]), juce::JSON::toString (record));
}

TEST_F (LogTest, TheHistoryReadsTheRecordsBesideTheLog)
{
    const auto recordFolder = CrashHistory::recordFolderIn (folder.get());
    EXPECT_TRUE (recordFolder.isDirectory());

    // A crash of this very process is recorded while the process goes on (a fault the caller
    // survives; the process would normally end right after).
    CrashLog::crashHandler ({ 0xC0000094u, reinterpret_cast<const void*> (&writeThroughABadPointer) });

    const auto json = CrashHistory::toJson();
    ASSERT_EQ (json.size(), 1);
    EXPECT_EQ (json[0]["exception"].toString(), "0xc0000094 (integer divide by zero)");
    EXPECT_TRUE (faultingFrameOf (json[0]["summary"].toString()).contains ("writeThroughABadPointer() (LogTest.cpp:"))
        << json[0]["summary"].toString();
}

/** A record as the crash handler writes it, for a module that is not on disk. */
juce::String handWrittenRecord (juce::int64 time, const juce::String& code, bool complete = true)
{
    juce::String text;
    text << "Tonefold crash record\nprocess: SomeHost\nversion: 0.1.7\nin_host: 1\n"
         << "module: /nowhere/Tonefold.so\nbuild_id: 0123\ntime: " << time << "\ncode: " << code << "\n"
         << "at: 1 10 Tonefold.so+0x10 [f()]\n";

    if (code != "c00000fd")
        text << "frame: 1 18 Tonefold.so+0x18 [f()+0x8]\nframe: 0 20 libc.so.6+0x20 [abort]\n";

    return complete ? text + "end\n" : text;
}

TEST (CrashHistoryFolder, KeepsTheNewestRecordsAndDropsWhatIsNoRecord)
{
    TempFolder folder;
    const juce::int64 base = 1700000000000;

    for (int i = 0; i < 7; ++i)
        (folder / ("crash-" + juce::String (base + i * 1000) + "-42.txt"))
            .replaceWithText (handWrittenRecord (base + i * 1000, i == 6 ? "c00000fd" : "c0000005"));

    const auto notARecord = folder / ("crash-" + juce::String (base + 5500) + "-43.txt");
    notARecord.replaceWithText ("not a record");
    notARecord.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
    (folder / ("crash-" + juce::String (base + 9000) + "-44.txt")).replaceWithText (handWrittenRecord (base + 9000, "c0000005", false));
    (folder / "notes.txt").replaceWithText ("kept");

    const auto records = CrashHistory::readFolder (folder.get());
    ASSERT_EQ (records.size(), CrashHistory::maxRecords);

    // Newest first; a record still being written waits for a later read.
    EXPECT_EQ (records[0]["summary"].toString(),
               "code 0xc00000fd at Tonefold.so+0x10 [f()] | stack overflow (backtrace skipped: no stack left to walk)");
    EXPECT_EQ (records[1]["summary"].toString(),
               "code 0xc0000005 at Tonefold.so+0x10 [f()] | stack: Tonefold.so+0x18 [f()+0x8] < libc.so.6+0x20 [abort]");
    EXPECT_EQ (records[1]["when"].toString(), juce::Time (base + 5000).toISO8601 (true));
    EXPECT_EQ (records[4]["when"].toString(), juce::Time (base + 2000).toISO8601 (true));

    for (const auto& record : records)
    {
        EXPECT_EQ (record["process"].toString(), "SomeHost");
        EXPECT_TRUE ((bool) record["inHost"]);
    }

    const auto names = [&folder]
    {
        juce::StringArray found;
        for (const auto& file : folder.get().findChildFiles (juce::File::findFiles, false))
            found.add (file.getFileName());

        found.sort (false);
        return found;
    }();

    EXPECT_EQ (names.size(), CrashHistory::maxRecords + 2) << names.joinIntoString (" ");
    EXPECT_TRUE (names.contains ("notes.txt"));
    EXPECT_TRUE (names.contains ("crash-" + juce::String (base + 9000) + "-44.txt"));
    EXPECT_FALSE (names.contains ("crash-" + juce::String (base + 1000) + "-42.json")) << "older than the newest five";
    EXPECT_FALSE (names.contains ("crash-" + juce::String (base + 5500) + "-43.txt"));
}

TEST_F (LogTest, ThisSuiteIsAProgramTheLoaderReportsOneSegmentAtATimeAndRecordsCountFromItsStart)
{
    // The suite is linked with its segments apart, so that its crash records are those of such a
    // program: the loader's lock-free lookup then gives the start of a function's segment, not
    // the start of the program that offsets count from.
    const auto* function = reinterpret_cast<const void*> (&writeThroughABadPointer);
    Dl_info named {};
    dl_find_object found {};
    ASSERT_NE (dladdr (function, &named), 0);
    ASSERT_EQ (_dl_find_object (const_cast<void*> (function), &found), 0);
    EXPECT_NE (found.dlfo_map_start, named.dli_fbase);

    // The record's offsets still count from the program's start.
    platform::AddressInfo info;
    ASSERT_TRUE (platform::describeAddress (function, info));
    EXPECT_EQ (info.moduleBase, reinterpret_cast<std::uintptr_t> (named.dli_fbase));
    EXPECT_TRUE (info.inOwnModule);
    EXPECT_STREQ (info.symbol, "_ZN12_GLOBAL__N_123writeThroughABadPointerEv");
}

TEST_F (LogTest, SourceLinesAreNamedOnlyForTheFileThatCrashed)
{
    // This process's own module, as a record would name one of its functions.
    platform::AddressInfo info;
    const auto* function = reinterpret_cast<const void*> (&writeThroughABadPointer);
    ASSERT_TRUE (platform::describeAddress (function, info));
    ASSERT_TRUE (info.inOwnModule);

    const auto own = platform::ownModule();
    ASSERT_NE (juce::String (own.buildId), "");
    const auto offset = juce::String::toHexString ((juce::int64) (reinterpret_cast<std::uintptr_t> (function) - info.moduleBase));

    // Without a build id nothing tells that the file on disk is the one that crashed.
    struct Case { const char* buildId; bool named; };
    const Case cases[] = { { own.buildId, true }, { "", false }, { "0badc0de", false } };
    int time = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.buildId);
        TempFolder records;
        juce::String text;
        text << "Tonefold crash record\nprocess: p\nversion: v\nin_host: 0\nmodule: " << own.path
             << "\nbuild_id: " << c.buildId << "\ntime: " << ++time << "\ncode: c0000005\nat: 1 " << offset << " "
             << CrashLog::describeAddress (function) << "\nend\n";
        (records / "crash-1-1.txt").replaceWithText (text);

        const auto read = CrashHistory::readFolder (records.get());
        ASSERT_EQ (read.size(), 1);
        EXPECT_EQ (read[0]["summary"].toString().contains ("(LogTest.cpp:"), c.named) << read[0]["summary"].toString();
    }
}
} // namespace

namespace
{
// Frees a block twice, straight through the C library: it notices in free(), while it holds the
// heap's lock, and aborts. A block of 4000 bytes is beyond the per-thread cache and the fast bins,
// so it is freed under that lock; the block after it keeps it from merging into the heap's top.
__attribute__ ((noinline)) void freeTwiceInsideTheAllocator()
{
    void* block = __libc_malloc (4000);
    void* after = __libc_malloc (64);
    __libc_free (block);
    __libc_free (block);
    __libc_free (after);
}

// The child crashes inside the allocator, where a handler that allocates would wait for ever. A
// process with threads takes the heap's lock (one without skips it); the per-thread cache is
// switched off by the test, as a busy program's may be empty, so that every allocation needs it.
const tonefold::test::ChildRoutine crashInsideFreeChild ("crashInsideFree", [] (const juce::String& folder)
{
    std::thread ([] {}).join();
    CrashLog::initialise (juce::File (folder));
    logLine ("child about to free a block twice");
    freeTwiceInsideTheAllocator();
    return 0;
});

TEST (CrashLogChildProcess, ACrashInsideTheAllocatorEndsWithinSecondsAndLeavesARecord)
{
    TempFolder folder;
    juce::String output;
    const int exitCode = tonefold::test::runChildRoutine ("crashInsideFree", folder.get().getFullPathName(), 20000, &output,
                                                          { "GLIBC_TUNABLES=glibc.malloc.tcache_count=0" });
    ASSERT_EQ (exitCode, 128 + SIGABRT) << "the crashed child did not end (-1: it hung)\n" << output;

    const auto log = folder / "Tonefold.log";
    const auto crashes = crashLinesIn (log);
    ASSERT_EQ (crashes.size(), 1) << log.loadFileAsString();
    EXPECT_TRUE (crashes[0].contains ("!! CRASH: code 0xc0000409 at ")) << crashes[0];
    EXPECT_TRUE (crashes[0].contains ("freeTwiceInsideTheAllocator")) << crashes[0];

    const auto records = CrashHistory::readFolder (CrashHistory::recordFolderIn (folder.get()));
    ASSERT_EQ (records.size(), 1);
    EXPECT_EQ (records[0]["exception"].toString(), "0xc0000409 (abort)");
    const auto summary = records[0]["summary"].toString();
    EXPECT_TRUE (summary.fromFirstOccurrenceOf ("(anonymous namespace)::freeTwiceInsideTheAllocator()+0x", false, false)
                     .upToFirstOccurrenceOf ("]", false, false).contains (" (LogTest.cpp:"))
        << summary;
}

// Types with long names: a function taking all of them has a mangled name of some 900 characters.
struct ThePartOfAVeryLongTypeNameThatComesFirstInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesSecondInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesThirdInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesFourthInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesFifthInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesSixthInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesSeventhInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesEighthInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesNinthInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesTenthInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesEleventhInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesTwelfthInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesThirteenthInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesFourteenthInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesFifteenthInTheList {};
struct ThePartOfAVeryLongTypeNameThatComesSixteenthInTheList {};

template <typename... Parts>
struct Assembly {};

using LongAssembly = Assembly<ThePartOfAVeryLongTypeNameThatComesFirstInTheList, ThePartOfAVeryLongTypeNameThatComesSecondInTheList,
                              ThePartOfAVeryLongTypeNameThatComesThirdInTheList, ThePartOfAVeryLongTypeNameThatComesFourthInTheList,
                              ThePartOfAVeryLongTypeNameThatComesFifthInTheList, ThePartOfAVeryLongTypeNameThatComesSixthInTheList,
                              ThePartOfAVeryLongTypeNameThatComesSeventhInTheList, ThePartOfAVeryLongTypeNameThatComesEighthInTheList,
                              ThePartOfAVeryLongTypeNameThatComesNinthInTheList, ThePartOfAVeryLongTypeNameThatComesTenthInTheList,
                              ThePartOfAVeryLongTypeNameThatComesEleventhInTheList, ThePartOfAVeryLongTypeNameThatComesTwelfthInTheList,
                              ThePartOfAVeryLongTypeNameThatComesThirteenthInTheList, ThePartOfAVeryLongTypeNameThatComesFourteenthInTheList,
                              ThePartOfAVeryLongTypeNameThatComesFifteenthInTheList, ThePartOfAVeryLongTypeNameThatComesSixteenthInTheList>;

template <typename Anything>
__attribute__ ((noinline)) void faultInAFrameWithAVeryLongName (Anything)
{
    writeThroughABadPointer();

    // Something after the call, so that it stays a call with a frame of this function's own.
    asm volatile ("" ::: "memory");
}

constexpr unsigned char unusedStackByte = 0xa5;

/** Runs after the crash handler (it was installed before it, so the handler passes the signal on
    here), on the same alternate stack: reports how much of the painted stack was used, and ends
    the process. Only system calls, as befits a handler. */
void reportAlternateStackUse (int, siginfo_t*, void*)
{
    stack_t current {};
    sigaltstack (nullptr, &current);

    const auto* low = static_cast<const unsigned char*> (current.ss_sp);
    size_t untouched = 0;

    while (untouched < current.ss_size && low[untouched] == unusedStackByte)
        ++untouched;

    char text[64] = "alternate stack used: ";
    auto length = std::strlen (text);
    char digits[24];
    int count = 0;

    for (auto used = current.ss_size - untouched; count == 0 || used != 0; used /= 10)
        digits[count++] = (char) ('0' + used % 10);

    while (count > 0)
        text[length++] = digits[--count];

    text[length++] = '\n';
    [[maybe_unused]] const auto written = ::write (STDOUT_FILENO, text, length);
    _exit (3);
}

// The child crashes in a frame whose name is long, with its alternate stack painted beforehand.
const tonefold::test::ChildRoutine longNamedFrameChild ("crashInALongNamedFrame", [] (const juce::String& folder)
{
    struct sigaction measure {};
    measure.sa_sigaction = reportAlternateStackUse;
    measure.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&measure.sa_mask);
    sigaction (SIGSEGV, &measure, nullptr);

    CrashLog::initialise (juce::File (folder));

    stack_t current {};
    sigaltstack (nullptr, &current);
    std::memset (current.ss_sp, unusedStackByte, current.ss_size);

    faultInAFrameWithAVeryLongName (LongAssembly {});
    return 0;
});

/** The mangled name of the first frame of a raw record whose name holds the text, or empty. */
juce::String mangledFrameNamed (const juce::String& record, const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (record);

    for (const auto& line : lines)
        if (line.startsWith ("frame: ") && line.contains (text))
            return line.fromFirstOccurrenceOf (" [", false, false).upToFirstOccurrenceOf ("+0x", false, false);

    return {};
}

TEST (CrashLogChildProcess, AFrameWithAVeryLongNameIsRecordedWithStackToSpare)
{
    TempFolder folder;
    juce::String output;
    ASSERT_EQ (tonefold::test::runChildRoutine ("crashInALongNamedFrame", folder.get().getFullPathName(), 20000, &output), 3)
        << output;

    // The handler leaves a quarter of its stack unused, for what a crash elsewhere may need more.
    const auto used = output.fromFirstOccurrenceOf ("alternate stack used: ", false, false).getLargeIntValue();
    EXPECT_GT (used, 0) << output;
    EXPECT_LE (used, (juce::int64) platform::alternateSignalStackSize * 3 / 4) << output;

    const auto crashes = crashLinesIn (folder / "Tonefold.log");
    ASSERT_EQ (crashes.size(), 1);
    const auto recordFolder = CrashHistory::recordFolderIn (folder.get());
    const auto raw = recordFolder.findChildFiles (juce::File::findFiles, false, "crash-*.txt");
    ASSERT_EQ (raw.size(), 1);

    // The frame the long name belongs to, whole in the record.
    const auto rawText = raw[0].loadFileAsString();
    const auto mangled = mangledFrameNamed (rawText, "faultInAFrameWithAVeryLongName");
    EXPECT_TRUE (mangled.startsWith ("_Z")) << rawText;
    EXPECT_GT (mangled.length(), 600) << mangled;
    EXPECT_TRUE (crashes[0].contains (mangled)) << crashes[0];

    const auto records = CrashHistory::readFolder (recordFolder);
    ASSERT_EQ (records.size(), 1);
    EXPECT_TRUE (records[0]["summary"].toString().contains (
                     "faultInAFrameWithAVeryLongName<(anonymous namespace)::Assembly<(anonymous namespace)::ThePartOfAVeryLongTypeNameThatComesFirstInTheList"))
        << records[0]["summary"].toString();
}

// The child sets the log up where something other than a file stands in the log's place.
const tonefold::test::ChildRoutine logAtAStandInChild ("logWhereAStandInIs", [] (const juce::String& folder)
{
    CrashLog::initialise (juce::File (folder));
    logLine ("a line after the start");
    return CrashLog::logFile() == juce::File() ? 0 : 1;
});

TEST (CrashLogStart, ALogThatIsNoRegularFileIsLeftAloneAndTheLogGoesToStandardError)
{
    for (const auto standIn : tonefold::test::allStandIns())
    {
        SCOPED_TRACE (tonefold::test::nameOf (standIn));
        TempFolder folder;
        const auto log = folder / "Tonefold.log";
        ASSERT_TRUE (tonefold::test::placeStandIn (standIn, log));

        juce::String output;
        EXPECT_EQ (tonefold::test::runChildRoutine ("logWhereAStandInIs", folder.get().getFullPathName(), 20000, &output), 0)
            << "-1: the start waited on the log\n" << output;
        EXPECT_TRUE (output.contains (" | Crash handlers in place")) << output;
        EXPECT_TRUE (output.contains (" | a line after the start")) << output;
        EXPECT_TRUE (output.contains (" | The log goes to standard error: " + log.getFullPathName() + " cannot be written (")) << output;
    }
}

TEST_F (LogTest, TheLogSaysTheCrashHandlersAreInPlaceRightAfterItsHeader)
{
    juce::StringArray lines;
    lines.addLines (log().loadFileAsString());
    lines.removeEmptyStrings();
    const auto header = lines.indexOf (CrashLog::welcomeLine());
    ASSERT_GE (header, 0);
    EXPECT_TRUE (lines[header + 1].startsWith ("Log started: "));
    EXPECT_TRUE (lines[header + 2].endsWith (" | Crash handlers in place (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)")) << lines[header + 2];
}
} // namespace

namespace
{
TEST (CrashHistoryFolder, WhatIsNoFinishedRecordIsDroppedWithoutBeingTakenForOne)
{
    struct Case { const char* name; juce::String text; };
    const Case cases[] = {
        { "80 KB of nested arrays", juce::String::repeatedString ("[", 80 * 1024) },
        { "80 KB of nested objects", juce::String::repeatedString ("{\"a\":", 16 * 1024) },
        { "an array", "[1]" },
        { "an array of a record", "[{\"when\":\"2024-01-01T00:00:00.000Z\",\"summary\":\"x\"}]" },
        { "a text", "\"when\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder folder;
        const auto file = folder / "crash-1700000000000-7.json";
        ASSERT_TRUE (file.replaceWithText (c.text));
        (folder / "crash-1600000000000-7.json")
            .replaceWithText (R"json({"when":"2020-09-13T12:26:40.000Z","process":"Tonefold","version":"0.1.7","exception":"0xc0000005 (access violation)","inHost":false,"summary":"code 0xc0000005 at ?"})json");

        const auto records = CrashHistory::readFolder (folder.get());
        ASSERT_EQ (records.size(), 1);
        EXPECT_EQ (records[0]["when"].toString(), "2020-09-13T12:26:40.000Z");
        EXPECT_FALSE (file.exists());
    }
}

TEST (CrashHistoryFolder, ARecordNamingAPipeOrADeviceAsItsModuleIsReadWithoutWaiting)
{
    for (const auto standIn : tonefold::test::allStandIns())
    {
        SCOPED_TRACE (tonefold::test::nameOf (standIn));
        TempFolder folder;
        const auto module = folder / "Tonefold.so";
        ASSERT_TRUE (tonefold::test::placeStandIn (standIn, module));

        juce::String text;
        text << "Tonefold crash record\nprocess: Tonefold\nversion: 0.1.7\nin_host: 0\nmodule: " << module.getFullPathName()
             << "\nbuild_id: 0123456789abcdef\ntime: 1700000000000\ncode: c0000005\nat: 1 10 Tonefold.so+0x10 [_Z1fv]\nend\n";
        const auto records = CrashHistory::recordFolderIn (folder.get());
        records.createDirectory();
        records.getChildFile ("crash-1700000000000-9.txt").replaceWithText (text);

        juce::Array<juce::var> read;
        tonefold::test::returnsWithin (tonefold::test::hangTimeoutMs, [&] { read = CrashHistory::readFolder (records); },
                                       "reading a record whose module is a stand-in");
        ASSERT_EQ (read.size(), 1);
        EXPECT_EQ (read[0]["summary"].toString(), "code 0xc0000005 at Tonefold.so+0x10 [f()]");
    }
}
} // namespace

namespace
{
TEST (CrashHistoryFolder, BytesThatAreNoTextInARecordAreReadAsQuestionMarks)
{
    // A module path in another encoding, and a record cut off inside a character.
    TempFolder folder;
    const std::string record = "Tonefold crash record\nprocess: Tonefold\nversion: 0.1.7\nin_host: 0\nmodule: /caf\xe9/Tonefold.so\n"
                               "build_id: 0123\ntime: 1700000000000\ncode: c0000005\nat: 0 10 caf\xe9.so+0x10 [_Z1fv]\nend\n"
                               "frame: 0 20 x.so+0x20 [\xfb";
    const auto file = folder / "crash-1700000000000-5.txt";
    ASSERT_TRUE (file.replaceWithData (record.data(), record.size()));

    const auto records = CrashHistory::readFolder (folder.get());
    ASSERT_EQ (records.size(), 1);
    EXPECT_EQ (records[0]["summary"].toString(), "code 0xc0000005 at caf?.so+0x10 [f()] | stack: x.so+0x20 [?");
}
} // namespace

namespace
{
TEST (CrashHistoryFolder, NamesThatAreNotUtf8AreLeftAloneAndTheRecordsBesideThemRead)
{
    TempFolder folder;
    (folder / "crash-1700000000000-8.txt").replaceWithText (handWrittenRecord (1700000000000, "c0000005"));
    const tonefold::test::RawNamedFiles odd (folder.get(), { "crash-17\xfb.txt", "crash-\xc0\x80.json", "\xff\xfe" });
    ASSERT_TRUE (odd.wereMade());

    const auto records = CrashHistory::readFolder (folder.get());
    ASSERT_EQ (records.size(), 1);
    EXPECT_EQ (records[0]["process"].toString(), "SomeHost");
}
} // namespace
