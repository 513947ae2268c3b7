#include "support/ChildRoutines.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tonefold::test
{
namespace
{
constexpr const char* routineVariable = "TONEFOLD_TEST_CHILD_ROUTINE";
constexpr const char* argumentVariable = "TONEFOLD_TEST_CHILD_ARGUMENT";

std::map<juce::String, std::function<int (const juce::String&)>>& routines()
{
    static std::map<juce::String, std::function<int (const juce::String&)>> all;
    return all;
}

/** The parent's environment without our two variables and the given ones, then with all of them
    set for the child. */
std::vector<std::string> childEnvironment (const juce::String& name, const juce::String& argument,
                                           const juce::StringArray& extra)
{
    juce::StringArray set (extra);
    set.add (juce::String (routineVariable) + "=" + name);
    set.add (juce::String (argumentVariable) + "=" + argument);

    std::vector<std::string> entries;

    for (auto** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        auto replaced = false;

        for (const auto& given : set)
            replaced = replaced || text.rfind (given.upToFirstOccurrenceOf ("=", true, false).toStdString(), 0) == 0;

        if (! replaced)
            entries.push_back (text);
    }

    for (const auto& given : set)
        entries.push_back (given.toStdString());

    return entries;
}

/** The exit code, or 128 + the signal for a child that a signal ended (as a shell reports it). */
int exitCodeOf (int status)
{
    if (WIFEXITED (status))
        return WEXITSTATUS (status);

    if (WIFSIGNALED (status))
        return 128 + WTERMSIG (status);

    return -3;
}
} // namespace

ChildRoutine::ChildRoutine (const char* name, std::function<int (const juce::String&)> routine)
{
    routines()[name] = std::move (routine);
}

int runChildRoutine (const juce::String& name, const juce::String& argument, int timeoutMs, juce::String* output,
                     const juce::StringArray& environment, const juce::StringArray& launcher)
{
    // Started and reaped here rather than through the framework's child process, which reports
    // 0 as the exit code of a child that a signal ended.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();

    int pipeEnds[2] = { -1, -1 };

    if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return -2;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);

    auto entries = childEnvironment (name, argument, environment);
    std::vector<char*> envp;

    for (auto& entry : entries)
        envp.push_back (entry.data());

    envp.push_back (nullptr);

    std::vector<std::string> arguments;

    for (const auto& word : launcher)
        arguments.push_back (word.toStdString());

    arguments.push_back (self);
    std::vector<char*> argv;

    for (auto& word : arguments)
        argv.push_back (word.data());

    argv.push_back (nullptr);

    pid_t pid = 0;
    const auto spawned = launcher.isEmpty() ? posix_spawn (&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data())
                                            : posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);

    if (spawned != 0)
    {
        ::close (pipeEnds[0]);
        return -2;
    }

    // The child's output is read while it runs, so a child that writes a lot never blocks on a
    // full pipe, and one that hangs is still ended at the time limit.
    juce::MemoryOutputStream collected;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    auto pipeOpen = true;
    int status = 0;
    auto exited = false;

    while (! exited || pipeOpen)
    {
        if (pipeOpen)
        {
            pollfd watch { pipeEnds[0], POLLIN, 0 };

            if (poll (&watch, 1, 20) > 0)
            {
                char buffer[4096];
                const auto got = ::read (pipeEnds[0], buffer, sizeof (buffer));

                if (got > 0)
                    collected.write (buffer, (size_t) got);
                else if (got == 0 || errno != EINTR)
                    pipeOpen = false;
            }
        }
        else
        {
            juce::Thread::sleep (5);
        }

        if (! exited && waitpid (pid, &status, WNOHANG) == pid)
            exited = true;

        if (! exited && juce::Time::getMillisecondCounter() > deadline)
        {
            ::kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            ::close (pipeEnds[0]);
            return -1;
        }

        // A grandchild that kept the pipe open must not hold the caller up once the child is gone.
        if (exited && pipeOpen && juce::Time::getMillisecondCounter() > deadline)
            pipeOpen = false;
    }

    ::close (pipeEnds[0]);

    if (output != nullptr)
        *output = collected.toString();

    return exitCodeOf (status);
}

bool runRequestedChildRoutine (int& exitCode)
{
    const char* name = std::getenv (routineVariable);
    if (name == nullptr)
        return false;

    const char* argument = std::getenv (argumentVariable);
    const auto found = routines().find (juce::String (name));
    exitCode = found != routines().end() ? found->second (juce::String (argument != nullptr ? argument : "")) : 127;
    return true;
}
} // namespace tonefold::test
