#include "options/OptionsPanel.h"
#include "options/ThirdPartyNotices.h"

#include "support/Gallery.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using tonefold::test::TempFolder;

namespace
{
juce::File builtApplication()
{
    const auto binaryDir = juce::SystemStats::getEnvironmentVariable ("TONEFOLD_BINARY_DIR", {});

    for (const auto* config : { "Debug", "Release", "RelWithDebInfo", "MinSizeRel" })
    {
        const auto app = juce::File (binaryDir).getChildFile ("Tonefold_artefacts").getChildFile (config)
                             .getChildFile ("Standalone").getChildFile ("Tonefold");
        if (app.existsAsFile())
            return app;
    }

    return {};
}

/** The output of a command started with an argument list (no shell), or empty when it fails. */
juce::String outputOf (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command))
        return {};

    auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return text;
}

/** Waits up to timeoutMs for a top-level window titled "Tonefold" on the display. */
bool waitForMainWindow (int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 250)
    {
        if (outputOf ({ "xwininfo", "-root", "-tree" }).contains ("\"Tonefold\""))
            return true;

        juce::Thread::sleep (250);
    }

    return false;
}

juce::File sourceNotices()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("TONEFOLD_SOURCE_DIR", {}))
        .getChildFile ("resources/THIRD-PARTY-NOTICES.txt");
}

/** Waits up to timeoutMs for the child to end; its exit status, or -1 while it still runs. */
int waitForExit (pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 50)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        juce::Thread::sleep (50);
    }

    return -1;
}
} // namespace

TEST (StandaloneApplicationTest, StartsWithoutAudioDeviceStaysUpAndClosesCleanly)
{
    const auto app = builtApplication();
    ASSERT_TRUE (app.existsAsFile()) << "the standalone application was not built";

    // A home of its own keeps the application's settings and log out of the real user's folders.
    TempFolder home;
    const auto log = home.get().getChildFile (".config/Tonefold/Tonefold.log");

    const auto pid = fork();
    ASSERT_GE (pid, 0);

    if (pid == 0)
    {
        setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
        setenv ("ASAN_OPTIONS", "detect_leaks=0:detect_odr_violation=0", 1);
        const auto output = home.get().getChildFile ("output.txt").getFullPathName();
        freopen (output.toRawUTF8(), "w", stdout);
        freopen (output.toRawUTF8(), "a", stderr);
        const auto path = app.getFullPathName();
        execl (path.toRawUTF8(), path.toRawUTF8(), (char*) nullptr);
        _exit (127);
    }

    // A sanitizer build on a loaded machine can take many seconds to start: wait for its first
    // log line (the framework handles interrupts by then), then check that it stays up.
    const auto started = [&]
    {
        return (home.get().getChildFile ("output.txt").loadFileAsString() + log.loadFileAsString())
            .contains ("--- Tonefold starting (format: Standalone) ---");
    };

    auto earlyExit = -1;

    for (int waited = 0; waited < 60000 && earlyExit == -1 && ! started(); waited += 100)
        earlyExit = waitForExit (pid, 100);

    if (earlyExit == -1)
        earlyExit = waitForExit (pid, 3000);

    EXPECT_EQ (earlyExit, -1) << "the application ended before three seconds had passed";

    if (earlyExit == -1)
    {
        // The main window as the display shows it, into the gallery.
        EXPECT_TRUE (waitForMainWindow (60000)) << "no Tonefold window appeared";
        juce::Thread::sleep (2000);   // its first paint
        const auto picture = tonefold::test::galleryFolder().getChildFile ("standalone-application.png");
        picture.deleteFile();
        outputOf ({ "import", "-window", "root", picture.getFullPathName() });
        EXPECT_TRUE (picture.existsAsFile()) << "import wrote no screenshot";

        // An interrupt asks the framework's event loop to quit the application normally.
        kill (pid, SIGINT);
        const auto status = waitForExit (pid, 20000);

        if (status == -1)
        {
            kill (pid, SIGKILL);
            waitForExit (pid, 5000);
        }

        EXPECT_EQ (status, 0) << home.get().getChildFile ("output.txt").loadFileAsString();
    }

    const auto text = home.get().getChildFile ("output.txt").loadFileAsString() + log.loadFileAsString();
    EXPECT_TRUE (text.contains ("--- Tonefold starting (format: Standalone) ---"));
    EXPECT_TRUE (text.contains ("shutdown: processor teardown begin"));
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
    panel.noticesModuleFolder = app.getParentDirectory();
    panel.selectPage (OptionsPageId::support);
    EXPECT_TRUE (panel.thirdPartyNoticesButton.isVisible());
}

TEST (StandaloneApplicationTest, InstallingPutsTheNoticesWhereAnInstalledApplicationFindsThem)
{
    const auto cmake = juce::SystemStats::getEnvironmentVariable ("TONEFOLD_CMAKE_COMMAND", "cmake");
    const auto binaryDir = juce::SystemStats::getEnvironmentVariable ("TONEFOLD_BINARY_DIR", {});
    TempFolder prefix;

    juce::ChildProcess install;
    ASSERT_TRUE (install.start (juce::StringArray { cmake, "--install", binaryDir, "--prefix",
                                                    prefix.get().getFullPathName() }));
    const auto output = install.readAllProcessOutput();
    ASSERT_EQ (install.getExitCode(), 0u) << output;

    const auto installed = prefix / "share/doc/tonefold/THIRD-PARTY-NOTICES.txt";
    EXPECT_EQ (findThirdPartyNotices (prefix / "bin"), installed);
    EXPECT_TRUE (installed.hasIdenticalContentTo (sourceNotices()));
}

TEST (StandaloneApplicationTest, TheNoticesCarryEveryVendoredFontsLicence)
{
    const auto notices = sourceNotices().loadFileAsString();
    ASSERT_TRUE (notices.isNotEmpty());

    const auto fonts = sourceNotices().getSiblingFile ("fonts").findChildFiles (juce::File::findFiles, false,
                                                                                 "*-LICENSE.txt");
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
