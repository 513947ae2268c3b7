#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

/** The output of a command started with an argument list (no shell), or empty when it fails.
    Spawned, not forked, for the reason startApplication gives. */
inline juce::String outputOf (const juce::StringArray& command)
{
    if (command.isEmpty())
        return {};

    std::vector<std::string> arguments;

    for (const auto& argument : command)
        arguments.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& argument : arguments)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    int ends[2] {};

    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, ends[1], STDERR_FILENO);

    pid_t pid = -1;
    const auto result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (ends[1]);

    std::string text;

    if (result == 0)
    {
        char buffer[4096];

        for (;;)
        {
            const auto got = ::read (ends[0], buffer, sizeof (buffer));

            if (got > 0)
                text.append (buffer, (size_t) got);
            else if (got == 0 || errno != EINTR)
                break;
        }

        int status = 0;
        ::waitpid (pid, &status, 0);
    }

    ::close (ends[0]);
    return juce::String::fromUTF8 (text.data(), (int) text.size());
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
    for it as well. It reaches no sound server (its runtime folder is an empty one in the home,
    and the server it is pointed at does not exist), whatever runs on this machine, unless the
    environment given says otherwise: the audio output it finds is the same on every machine.

    The process is spawned, not forked: a copy of this process (which runs threads of its own)
    could inherit a lock one of them held and hang before it ever ran the application. */
inline pid_t startApplication (const juce::File& app, const juce::File& home, const juce::StringArray& environment = {})
{
    const auto runtime = home.getChildFile (".runtime");
    runtime.createDirectory();
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);

    juce::StringPairArray variables (false);

    for (auto** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        const auto text = juce::String::fromUTF8 (*entry);
        variables.set (text.upToFirstOccurrenceOf ("=", false, false), text.fromFirstOccurrenceOf ("=", false, false));
    }

    variables.set ("HOME", home.getFullPathName());
    variables.set ("XDG_RUNTIME_DIR", runtime.getFullPathName());
    variables.set ("PULSE_SERVER", "unix:" + runtime.getChildFile ("no-sound-server").getFullPathName());
    variables.set ("ASAN_OPTIONS", "detect_leaks=0:detect_odr_violation=0");

    for (const auto& entry : environment)
        variables.set (entry.upToFirstOccurrenceOf ("=", false, false), entry.fromFirstOccurrenceOf ("=", false, false));

    std::vector<std::string> environmentText;

    const auto& names = variables.getAllKeys();
    const auto& values = variables.getAllValues();

    for (int i = 0; i < names.size(); ++i)
        environmentText.push_back ((names[i] + "=" + values[i]).toStdString());

    std::vector<char*> envp;

    for (auto& text : environmentText)
        envp.push_back (text.data());

    envp.push_back (nullptr);

    std::string path = app.getFullPathName().toStdString();
    char* argv[] = { path.data(), nullptr };
    const auto output = home.getChildFile ("output.txt").getFullPathName().toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    pid_t pid = -1;
    const auto result = posix_spawn (&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy (&actions);
    return result == 0 ? pid : -1;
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

/** The window ids a search by xdotool listed. Its output also holds what it says of errors, such
    as a window that closed while it looked at it (other tests' windows come and go on a shared
    display): those lines name no window. */
inline juce::StringArray windowIdsIn (const juce::String& searchOutput)
{
    juce::StringArray ids;

    for (const auto& line : juce::StringArray::fromLines (searchOutput))
        if (line.trim().isNotEmpty() && line.trim().containsOnly ("0123456789"))
            ids.add (line.trim());

    return ids;
}

/** Waits up to timeoutMs for a visible window of the process pid titled "Tonefold" (other tests'
    windows may share the display); false when none came, or when the process ended first. */
inline bool waitForWindowOf (pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 250)
    {
        if (! windowIdsIn (outputOf ({ "xdotool", "search", "--all", "--onlyvisible", "--pid", juce::String (pid), "--name", "^Tonefold$" })).isEmpty())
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
