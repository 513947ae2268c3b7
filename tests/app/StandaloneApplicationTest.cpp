/*
 * Runs the built standalone application as a separate process in a temporary home and judges it
 * from outside, by its exit status, its output and log, its windows and the files it leaves. The
 * tests that start it follow one path: find the binary, prepare the home, spawn, poll for a log
 * line or a window, ask it to quit and then read what is left. Whatever the application should
 * meet at its start has to lie in the home before the spawn. The tests of the licence notices
 * start no application and compare files in the build, an install prefix and the source tree.
 */
#include "options/OptionsPanel.h"
#include "options/ThirdPartyNotices.h"

#include "tests/app/ApplicationRun.h"

#include "support/Gallery.h"
#include "support/HostileFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tonefold::test;

TEST (StandaloneApplicationTest, StartsWithoutAudioDeviceStaysUpAndClosesCleanly)
{
    const auto app = builtApplication();
    // When no build configuration holds the binary, builtApplication returns an empty File, so the
    // test stops here and spawns nothing.
    ASSERT_TRUE (app.existsAsFile()) << "the standalone application was not built";

    TempFolder home;
    const auto log = logIn (home.get());
    const auto pid = startApplication (app, home.get());
    // A failed spawn gives -1, and the test must not go on with it: kill would take -1 as every
    // process it may signal, and waitpid as any child.
    ASSERT_GE (pid, 0);

    // A sanitizer build on a loaded machine can take many seconds to start: wait for its first
    // log line (the framework handles interrupts by then), then check that it stays up.
    const auto started = [&]
    {
        // A file that does not exist yet reads as empty text, so polling can begin before the
        // application has written anything.
        return (home.get().getChildFile ("output.txt").loadFileAsString() + log.loadFileAsString())
            .contains ("--- Tonefold starting (format: Standalone) ---");
    };

    // -1 is what waitForExit returns for a process that still runs; any other value means that it
    // ended and was reaped.
    auto earlyExit = -1;

    // Each round of waitForExit (pid, 100) looks at 0, 50 and 100 and sleeps 50 ms after each
    // look, about 150 ms in all, so the 600 rounds allow about 90 seconds.
    for (int waited = 0; waited < 60000 && earlyExit == -1 && ! started(); waited += 100)
        earlyExit = waitForExit (pid, 100);

    // Skipped once an exit was seen: the child is reaped by then, and a second wait would find no
    // such child and return -1, as if it still ran.
    if (earlyExit == -1)
        earlyExit = waitForExit (pid, 3000);

    EXPECT_EQ (earlyExit, -1) << "the application ended before three seconds had passed";

    // Only a process that still runs may be signalled, since the system can give a reaped process
    // id to another process.
    if (earlyExit == -1)
    {
        // The main window as the display shows it, into the gallery.
        EXPECT_TRUE (waitForMainWindow (60000)) << "no Tonefold window appeared";
        juce::Thread::sleep (2000);   // its first paint
        const auto picture = tonefold::test::galleryFolder().getChildFile ("standalone-application.png");
        // A picture left by an earlier run would satisfy the check below even if import wrote
        // nothing.
        picture.deleteFile();
        picture.getParentDirectory().createDirectory();
        // outputOf returns only after the tool has closed its output and ended, so the file can be
        // checked at once.
        outputOf ({ "import", "-window", "root", picture.getFullPathName() });
        EXPECT_TRUE (picture.existsAsFile()) << "import wrote no screenshot";

        // An interrupt asks the framework's event loop to quit the application normally.
        EXPECT_EQ (quitApplication (pid), 0) << home.get().getChildFile ("output.txt").loadFileAsString();
        // The marker carries the process id in its name, so it is looked up for this very run, and
        // only after the process has ended.
        EXPECT_FALSE (log.getSiblingFile ("running-" + juce::String (pid) + ".marker").exists())
            << "a run that ended properly leaves no marker";
    }

    // Read after the process has ended, so that the lines written during its shutdown are
    // included.
    const auto text = home.get().getChildFile ("output.txt").loadFileAsString() + log.loadFileAsString();
    EXPECT_TRUE (text.contains ("--- Tonefold starting (format: Standalone) ---"));
    EXPECT_TRUE (text.contains ("shutdown: processor teardown begin"));
}

// Both runs share one home: the second start has to find the record and the log that the first one
// left.
TEST (StandaloneApplicationTest, TheStartAfterACrashOffersAReportAndNamesTheCrashedLines)
{
    const auto app = builtApplication();
    ASSERT_TRUE (app.existsAsFile()) << "the standalone application was not built";

    TempFolder home;
    const auto handlersInPlace = " | Crash handlers in place";

    // The first run crashes.
    const auto first = startApplication (app, home.get());
    ASSERT_GE (first, 0);
    // The signal has to wait for this line: before a handler is installed, SIGSEGV simply ends the
    // process and no record is written.
    ASSERT_TRUE (waitForText (first, home.get(), handlersInPlace, 60000)) << textOf (home.get());
    kill (first, SIGSEGV);
    const auto crashed = waitForExit (first, 20000);
    EXPECT_NE (crashed, -1) << "the crashed run did not end";
    // Either kind of end will do except a clean one: an exit status is returned as it is, and a
    // death by signal as 128 plus its number, so SIGSEGV (11) gives 139.
    EXPECT_NE (crashed, 0);

    // A first run that hangs is ended by force, so that it does not share the home with the
    // second.
    if (crashed == -1)
    {
        kill (first, SIGKILL);
        waitForExit (first, 5000);
    }

    const auto records = logIn (home.get()).getSiblingFile ("Crashes");
    EXPECT_TRUE (logIn (home.get()).loadFileAsString().contains ("!! CRASH: code 0xc0000005"));
    // Fatal, because the rest of the test is about this one record.
    ASSERT_EQ (records.findChildFiles (juce::File::findFiles, false, "crash-*.txt").size(), 1);

    // The next start finishes the record with source lines and offers a report.
    const auto second = startApplication (app, home.get());
    ASSERT_GE (second, 0);
    // Each wait searches the whole output and log again, so a line that came before an earlier
    // wait had finished is still found.
    EXPECT_TRUE (waitForText (second, home.get(), "The last run ended unexpectedly.", 60000)) << textOf (home.get());
    EXPECT_TRUE (waitForText (second, home.get(), "Crash of an earlier run (", 60000));
    EXPECT_TRUE (waitForMainWindow (60000)) << "no Tonefold window appeared";

    // The rest of the line after the phrase; it is empty when the phrase is missing.
    const auto finished = textOf (home.get()).fromFirstOccurrenceOf ("Crash of an earlier run (", false, false)
                              .upToFirstOccurrenceOf ("\n", false, false);
    // Compared both ways: a build with line information must name a source file, and one without
    // it must not.
    EXPECT_EQ (finished.contains (".cpp:"), TONEFOLD_APP_HAS_LINE_INFO != 0) << finished;
    EXPECT_EQ (records.findChildFiles (juce::File::findFiles, false, "crash-*.json").size(), 1);

    // The prompt card, as the display shows it, into the gallery.
    EXPECT_TRUE (waitForText (second, home.get(), "Offering a report of the unexpected quit.", 60000));
    juce::Thread::sleep (2000);   // the card's first paint
    const auto picture = tonefold::test::galleryFolder().getChildFile ("standalone-crash-report-prompt.png");
    picture.deleteFile();
    picture.getParentDirectory().createDirectory();
    outputOf ({ "import", "-window", "root", picture.getFullPathName() });
    EXPECT_TRUE (picture.existsAsFile());

    EXPECT_EQ (quitApplication (second), 0) << textOf (home.get());
}

TEST (StandaloneApplicationTest, StartsWithAPipeOrADeviceInTheLogsPlaceAndLogsToStandardError)
{
    const auto app = builtApplication();
    ASSERT_TRUE (app.existsAsFile()) << "the standalone application was not built";

    // Each kind gets a fresh home, so nothing from the pipe's run can affect the device's.
    for (const auto standIn : { tonefold::test::StandIn::pipe, tonefold::test::StandIn::endlessDevice })
    {
        SCOPED_TRACE (tonefold::test::nameOf (standIn));
        TempFolder home;
        ASSERT_TRUE (logIn (home.get()).getParentDirectory().createDirectory());
        ASSERT_TRUE (tonefold::test::placeStandIn (standIn, logIn (home.get())));

        const auto pid = startApplication (app, home.get());
        ASSERT_GE (pid, 0);
        const auto output = home.get().getChildFile ("output.txt");
        // waitForText leaves out a log that is no regular file, so here it finds the line in
        // output.txt alone; opening the pipe to read it could block the test itself.
        EXPECT_TRUE (waitForText (pid, home.get(), "--- Tonefold starting (format: Standalone) ---", 60000)) << output.loadFileAsString();
        EXPECT_TRUE (waitForMainWindow (60000)) << "no Tonefold window appeared";
        EXPECT_TRUE (output.loadFileAsString().contains (" | The log goes to standard error: " + logIn (home.get()).getFullPathName()))
            << output.loadFileAsString();
        EXPECT_EQ (quitApplication (pid), 0) << output.loadFileAsString();
    }
}

TEST (StandaloneApplicationTest, StartsPastCrashRecordsThatWouldHoldItsReaderUpOrBreakIt)
{
    const auto app = builtApplication();
    ASSERT_TRUE (app.existsAsFile()) << "the standalone application was not built";

    TempFolder home;
    const auto folder = logIn (home.get()).getParentDirectory();
    const auto records = folder.getChildFile ("Crashes");
    ASSERT_TRUE (records.createDirectory());

    // A run that never ended properly: the start reads the records it finds.
    ASSERT_TRUE (folder.getChildFile ("running-1.marker").replaceWithText ("2024-01-01T00:00:00.000Z\n"));

    // A record naming a named pipe as its module, one of nothing but nested arrays, and one that
    // is an array.
    tonefold::test::NamedPipe module (folder.getChildFile ("Tonefold.so"));
    ASSERT_TRUE (module.wasCreated());
    juce::String pipeRecord;
    // The module path names the pipe made above, so a reader that opened it as an ordinary file
    // would wait for a writer.
    pipeRecord << "Tonefold crash record\nprocess: Tonefold\nversion: 0.1.7\nin_host: 0\nmodule: " << module.getFile().getFullPathName()
               << "\nbuild_id: 0123456789abcdef\ntime: 1700000000000\ncode: c0000005\nat: 1 10 Tonefold.so+0x10 [_Z1fv]\nend\n";
    ASSERT_TRUE (records.getChildFile ("crash-1700000000000-11.txt").replaceWithText (pipeRecord));
    // 81920 opening brackets and not one closed: a parser that calls itself for each level would
    // go that deep.
    ASSERT_TRUE (records.getChildFile ("crash-1700000001000-12.json").replaceWithText (juce::String::repeatedString ("[", 80 * 1024)));
    // Valid JSON, but its top level is an array where a reader may expect an object.
    ASSERT_TRUE (records.getChildFile ("crash-1700000002000-13.json").replaceWithText ("[1]"));

    const auto pid = startApplication (app, home.get());
    ASSERT_GE (pid, 0);
    EXPECT_TRUE (waitForText (pid, home.get(), "Crash of an earlier run (", 60000)) << textOf (home.get());
    EXPECT_TRUE (waitForMainWindow (60000)) << "no Tonefold window appeared";
    EXPECT_EQ (quitApplication (pid), 0) << textOf (home.get());

    const auto finished = textOf (home.get()).fromFirstOccurrenceOf ("Crash of an earlier run (", false, false)
                              .upToFirstOccurrenceOf ("\n", false, false);
    // The symbol _Z1fv from the record comes out demangled as f(), with module and offset
    // unchanged.
    EXPECT_TRUE (finished.contains ("): code 0xc0000005 at Tonefold.so+0x10 [f()]")) << finished;
    // Three records were put in and one may remain; the pattern has no extension, so text and JSON
    // files both count.
    EXPECT_EQ (records.findChildFiles (juce::File::findFiles, false, "crash-*").size(), 1);
}

TEST (StandaloneApplicationTest, TheNoticesLieBesideTheApplicationWhereTheSupportPageFindsThem)
{
    const auto app = builtApplication();
    ASSERT_TRUE (app.existsAsFile()) << "the standalone application was not built";

    const auto found = findThirdPartyNotices (app.getParentDirectory());
    EXPECT_EQ (found, app.getSiblingFile ("THIRD-PARTY-NOTICES.txt"));
    EXPECT_TRUE (found.hasIdenticalContentTo (sourceNotices()));

    OptionsPanel panel;
    panel.setSize (820, 640);
    // Set before the page is selected, so that the folder is known when the support page is shown.
    panel.noticesModuleFolder = app.getParentDirectory();
    panel.selectPage (OptionsPageId::support);
    EXPECT_TRUE (panel.thirdPartyNoticesButton.isVisible());
}

TEST (StandaloneApplicationTest, InstallingPutsTheNoticesWhereAnInstalledApplicationFindsThem)
{
    // Without the variable, plain cmake is looked up on the PATH.
    const auto cmake = juce::SystemStats::getEnvironmentVariable ("TONEFOLD_CMAKE_COMMAND", "cmake");
    const auto binaryDir = juce::SystemStats::getEnvironmentVariable ("TONEFOLD_BINARY_DIR", {});
    TempFolder prefix;

    juce::ChildProcess install;
    ASSERT_TRUE (install.start (juce::StringArray { cmake, "--install", binaryDir, "--prefix",
                                                    prefix.get().getFullPathName() }));
    // Reading to the end comes before asking for the exit code: it keeps a full pipe from blocking
    // the child, and the output is there for the failure message.
    const auto output = install.readAllProcessOutput();
    ASSERT_EQ (install.getExitCode(), 0u) << output;

    const auto installed = prefix / "share/doc/tonefold/THIRD-PARTY-NOTICES.txt";
    // The search starts from the bin folder of the prefix, which this test never checks for a
    // binary; the result has to lie under share.
    EXPECT_EQ (findThirdPartyNotices (prefix / "bin"), installed);
    EXPECT_TRUE (installed.hasIdenticalContentTo (sourceNotices()));
}

TEST (StandaloneApplicationTest, TheNoticesCarryEveryVendoredFontsLicence)
{
    const auto notices = sourceNotices().loadFileAsString();
    ASSERT_TRUE (notices.isNotEmpty());

    const auto fonts = sourceNotices().getSiblingFile ("fonts").findChildFiles (juce::File::findFiles, false,
                                                                                 "*-LICENSE.txt");
    // An exact count, so that a wrong folder cannot let the loop pass over nothing; adding or
    // removing a font licence means changing it.
    ASSERT_EQ (fonts.size(), 4);

    for (const auto& licence : fonts)
    {
        SCOPED_TRACE (licence.getFileName());
        juce::StringArray lines;
        lines.addLines (licence.loadFileAsString());
        lines.trim();
        EXPECT_TRUE (notices.contains (lines[0])) << "its copyright line";
    }

    for (const auto* text : { "SIL OPEN FONT LICENSE Version 1.1", "Raw Material Software Limited",
                              "Steinberg Media Technologies GmbH", "GNU GENERAL PUBLIC LICENSE" })
        EXPECT_TRUE (notices.contains (text)) << text;
}

namespace
{
/** Something in the place of a file the framework reads for the application, in a fresh home. */
struct FrameworkFileCase
{
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest requires.
    const char* name;
    const char* path;   // in the home folder
    // Puts the obstacle at the given file and returns false when it could not.
    std::function<bool (const juce::File&)> place;
    // True where the unusable file is expected to be kept under a .bad name and reported in the
    // log.
    bool keptAside;
};

constexpr const char* settingsPath = ".config/Tonefold.settings";
constexpr const char* moduleInfoPath = ".vst3/Odd.vst3/Contents/moduleinfo.json";

// The lambda keeps the pointer, not a copy of the text, so content must outlive it; string
// literals do.
std::function<bool (const juce::File&)> withText (const char* content)
{
    return [content] (const juce::File& f) { return f.replaceWithText (content); };
}

std::function<bool (const juce::File&)> withStandIn (tonefold::test::StandIn kind)
{
    return [kind] (const juce::File& f) { return tonefold::test::placeStandIn (kind, f); };
}

// Each row becomes a test of its own. Only the settings files with real text are expected to be
// kept aside; for pipes and devices the test asks for a window and for proper settings afterwards.
const FrameworkFileCase frameworkFileCases[] {
    { "SettingsWithAnInstructionInTheRoot", settingsPath, withText ("<PROPERTIES><?pi?>text</PROPERTIES>"), true },
    { "SettingsWithAnInstructionInTheDeviceSetup", settingsPath,
      withText (R"(<PROPERTIES><VALUE name="audioSetup"><DEVICESETUP><?pi?>text</DEVICESETUP></VALUE></PROPERTIES>)"), true },
    { "SettingsAsANamedPipe", settingsPath, withStandIn (tonefold::test::StandIn::pipe), false },
    { "SettingsAsALinkToDevZero", settingsPath, withStandIn (tonefold::test::StandIn::endlessDevice), false },
    { "PluginModuleInfoAsANamedPipe", moduleInfoPath, withStandIn (tonefold::test::StandIn::pipe), false },
    { "PluginModuleInfoAsALinkToDevZero", moduleInfoPath, withStandIn (tonefold::test::StandIn::endlessDevice), false },
};

class StandaloneFrameworkFilesTest : public ::testing::TestWithParam<FrameworkFileCase> {};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FrameworkFileCase.
void PrintTo (const FrameworkFileCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string caseName (const ::testing::TestParamInfo<FrameworkFileCase>& c)
{
    return c.param.name;
}
} // namespace

TEST_P (StandaloneFrameworkFilesTest, TheWindowAppearsWhateverStandsInPlaceOfTheFile)
{
    const auto app = builtApplication();
    ASSERT_TRUE (app.existsAsFile()) << "the standalone application was not built";

    const auto& c = GetParam();
    TempFolder home;
    const auto file = home.get().getChildFile (c.path);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (c.place (file));

    const auto pid = startApplication (app, home.get());
    ASSERT_GE (pid, 0);
    // Asks for a window of this very process, as one from another test on the same display would
    // prove nothing.
    const auto appeared = waitForWindowOf (pid, 120000);
    EXPECT_TRUE (appeared) << textOf (home.get());

    if (appeared)
    {
        EXPECT_EQ (quitApplication (pid), 0) << textOf (home.get());
    }
    else
    {
        kill (pid, SIGKILL);
        waitForExit (pid, 5000);
    }

    const auto log = logIn (home.get()).loadFileAsString();

    if (c.keptAside)
    {
        EXPECT_TRUE (file.getSiblingFile ("Tonefold.settings.bad").existsAsFile());
        // Equal first and last positions mean the text occurs at most once; together with the next
        // check, exactly once.
        EXPECT_EQ (log.indexOf ("| Settings: "), log.lastIndexOf ("| Settings: ")) << log;
        EXPECT_TRUE (log.contains ("| Settings: " + file.getFullPathName())) << log;
    }

    // The run's own settings are stored for the next one, in a regular file of their own.
    const auto settings = home.get().getChildFile (settingsPath);
    // existsAsFile follows links, so a link still standing in the settings' place has to be
    // refused separately.
    EXPECT_TRUE (settings.existsAsFile() && ! settings.isSymbolicLink()) << textOf (home.get());
}

INSTANTIATE_TEST_SUITE_P (StandaloneApplicationTest, StandaloneFrameworkFilesTest, ::testing::ValuesIn (frameworkFileCases),
                          caseName);
