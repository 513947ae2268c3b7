#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

/** Starting the built application as a user does, in a home of its own, and watching it. */
namespace tonefold::test
{
inline juce::File builtApplication()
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
inline juce::String outputOf (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command))
        return {};

    auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return text;
}

/** The output of a desktop tool run on a display ("DISPLAY=:n"; empty: this process's own). */
inline juce::String toolOutputOn (const juce::String& display, const juce::StringArray& command)
{
    if (display.isEmpty())
        return outputOf (command);

    auto withDisplay = command;
    withDisplay.insert (0, display);
    withDisplay.insert (0, "env");
    return outputOf (withDisplay);
}

/** Waits up to timeoutMs for a top-level window titled "Tonefold" on the display ("DISPLAY=:n";
    empty: this process's own). */
inline bool waitForMainWindow (int timeoutMs, const juce::String& display = {})
{
    for (int waited = 0; waited < timeoutMs; waited += 250)
    {
        if (toolOutputOn (display, { "xwininfo", "-root", "-tree" }).contains ("\"Tonefold\""))
            return true;

        juce::Thread::sleep (250);
    }

    return false;
}

inline juce::File sourceNotices()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("TONEFOLD_SOURCE_DIR", {}))
        .getChildFile ("resources/THIRD-PARTY-NOTICES.txt");
}

/** Waits up to timeoutMs for the child to end; its exit status, or -1 while it still runs. */
inline int waitForExit (pid_t pid, int timeoutMs)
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

/** The application started in a home of its own (its settings and log stay out of the real user's
    folders), its output going to output.txt there; "NAME=value" entries of environment are set
    for it as well. */
inline pid_t startApplication (const juce::File& app, const juce::File& home, const juce::StringArray& environment = {})
{
    const auto pid = fork();

    if (pid == 0)
    {
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        for (const auto& entry : environment)
            setenv (entry.upToFirstOccurrenceOf ("=", false, false).toRawUTF8(),
                    entry.fromFirstOccurrenceOf ("=", false, false).toRawUTF8(), 1);

        setenv ("ASAN_OPTIONS", "detect_leaks=0:detect_odr_violation=0", 1);
        const auto output = home.getChildFile ("output.txt").getFullPathName();
        freopen (output.toRawUTF8(), "w", stdout);
        freopen (output.toRawUTF8(), "a", stderr);
        const auto path = app.getFullPathName();
        execl (path.toRawUTF8(), path.toRawUTF8(), (char*) nullptr);
        _exit (127);
    }

    return pid;
}

inline juce::File logIn (const juce::File& home)
{
    return home.getChildFile (".config/Tonefold/Tonefold.log");
}

/** The application's output and its log; a log that is no regular file (a pipe or a device put
    in its place) is not read, as reading it would wait or never end. */
inline juce::String textOf (const juce::File& home)
{
    const auto log = logIn (home);
    struct stat status {};
    const bool logIsRegular = ::stat (log.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);

    return home.getChildFile ("output.txt").loadFileAsString() + (logIsRegular ? log.loadFileAsString() : juce::String());
}

/** Waits up to timeoutMs for a line to appear in the output or the log while the application
    runs; false when it did not, or when the application ended first. */
inline bool waitForText (pid_t pid, const juce::File& home, const juce::String& text, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100)
    {
        if (textOf (home).contains (text))
            return true;

        if (waitForExit (pid, 100) != -1)
            return false;
    }

    return false;
}

/** Waits up to timeoutMs for a visible window of the process pid titled "Tonefold" (other tests'
    windows may share the display); false when none came, or when the process ended first. */
inline bool waitForWindowOf (pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 250)
    {
        if (outputOf ({ "xdotool", "search", "--all", "--onlyvisible", "--pid", juce::String (pid), "--name", "^Tonefold$" }).trim().isNotEmpty())
            return true;

        if (waitForExit (pid, 250) != -1)
            return false;
    }

    return false;
}

/** Asks the application to quit as an interrupt does, and ends it by force when it does not. */
inline int quitApplication (pid_t pid)
{
    kill (pid, SIGINT);
    const auto status = waitForExit (pid, 20000);

    if (status == -1)
    {
        kill (pid, SIGKILL);
        waitForExit (pid, 5000);
    }

    return status;
}
} // namespace tonefold::test
