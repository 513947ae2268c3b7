/*
 * Starts an Xvfb server and, on request, a compositor and a window manager as child processes, and
 * holds them for the object's lifetime. The server reports its display number through a pipe; from
 * then on start() puts that number in the environment of what it launches, so the server has to
 * come first. Each manager counts as running once waitForSelection sees its X selection owned. A
 * step that fails leaves ready false with the reason in problem, and the destructor still ends
 * whatever is in processes.
 */
#include "support/PrivateDisplay.h"

#include "support/ChildRoutines.h"

#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tonefold::test
{
namespace
{
constexpr int startTimeoutMs = 15000;
// Must be the same in the server's -displayfd argument and in the dup2 action of start().
constexpr int displayFd = 9;   // where the server writes its display number

/** The few Xlib calls that tell whether a manager has taken over the display. */
struct SelectionProbe
{
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using GetSelectionOwner = unsigned long (*) (void*, unsigned long);

    // Xlib is looked up at run time, so these tests need not link to it. Without the library the
    // pointers stay null and usable() says so. The handle is never closed, as the pointers lead
    // into it.
    SelectionProbe()
    {
        if (auto* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL))
        {
            openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
            closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));
            internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
            getSelectionOwner = reinterpret_cast<GetSelectionOwner> (dlsym (library, "XGetSelectionOwner"));
        }
    }

    bool usable() const
    {
        return openDisplay != nullptr && closeDisplay != nullptr && internAtom != nullptr && getSelectionOwner != nullptr;
    }

    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    InternAtom internAtom = nullptr;
    GetSelectionOwner getSelectionOwner = nullptr;
};

// Made on first use and then shared, so the library is looked up once per process.
SelectionProbe& probe()
{
    static SelectionProbe instance;
    return instance;
}

bool hasExited (pid_t pid)
{
    int status = 0;
    // With WNOHANG, waitpid gives 0 at once while the child still runs.
    return waitpid (pid, &status, WNOHANG) == pid;
}
} // namespace

PrivateDisplay::PrivateDisplay (Managers managers)
{
    int pipeEnds[2] = { -1, -1 };

    // Close-on-exec keeps both ends out of the children; the server gets only the copy that dup2
    // makes, which lacks that flag.
    if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
    {
        problem = "no pipe";
        return;
    }

    // The server picks a free display number itself and writes it to the descriptor, so test
    // processes that start servers side by side never race for one.
    const auto server = start ({ "Xvfb", "-displayfd", std::to_string (displayFd), "-screen", "0", "1280x800x24",
                                 "-nolisten", "tcp", "-noreset" },
                               pipeEnds[1]);
    ::close (pipeEnds[1]);

    if (server <= 0)
    {
        ::close (pipeEnds[0]);
        problem = "Xvfb could not be started";
        return;
    }

    std::string text;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) startTimeoutMs;

    // The number may arrive in pieces, so only the newline shows that it is complete. The short
    // poll lets the deadline be checked about every 50 ms.
    while (text.find ('\n') == std::string::npos && juce::Time::getMillisecondCounter() < deadline)
    {
        pollfd watch { pipeEnds[0], POLLIN, 0 };

        if (poll (&watch, 1, 50) > 0)
        {
            char buffer[32];
            const auto got = ::read (pipeEnds[0], buffer, sizeof (buffer));

            // Zero is the end of the pipe: the server has gone without reporting. This shows only
            // because the write end was closed in this process above.
            if (got <= 0)
                break;

            text.append (buffer, (size_t) got);
        }
    }

    ::close (pipeEnds[0]);

    if (text.find ('\n') == std::string::npos)
    {
        problem = "Xvfb did not report its display";
        return;
    }

    // Reading "12" and a newline gives 12, so the display is ":12".
    number = std::atoi (text.c_str());

    if (managers.compositor)
    {
        start ({ "xcompmgr" });

        // waitForSelection has already set problem when it gives false.
        if (! waitForSelection ("_NET_WM_CM_S"))
            return;
    }

    if (managers.windowManager)
    {
        start ({ "openbox", "--sm-disable" });

        if (! waitForSelection ("WM_S"))
            return;
    }

    ready = true;
}

PrivateDisplay::~PrivateDisplay()
{
    // Newest first, so the managers end while their server is still there. Waiting for each one
    // leaves no zombie behind.
    for (auto it = processes.rbegin(); it != processes.rend(); ++it)
    {
        ::kill (*it, SIGTERM);

        // A manager a test held stopped (and could not let go of) must run to end.
        ::kill (*it, SIGCONT);
        int status = 0;
        waitpid (*it, &status, 0);
    }
}

void PrivateDisplay::endServer()
{
    // The server was started first; the managers lose their connection with it and end.
    if (processes.empty())
        return;

    ::kill (processes.front(), SIGKILL);
    int status = 0;
    waitpid (processes.front(), &status, 0);
    // Once waited for, the process id may be given to another process, so the destructor must not
    // signal it.
    processes.erase (processes.begin());
}

pid_t PrivateDisplay::start (const std::vector<std::string>& arguments, int displayDescriptor)
{
    std::vector<std::string> environment;

    // The inherited DISPLAY names the shared display and is dropped. While number is still -1, as
    // for the server itself, none is put in its place.
    for (auto** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (std::string (*entry).rfind ("DISPLAY=", 0) != 0)
            environment.emplace_back (*entry);

    if (number >= 0)
        environment.push_back ("DISPLAY=:" + std::to_string (number));

    std::vector<char*> envp;

    // These pointers lead into the strings of environment, which must not change from here until
    // the spawn. The same goes for argumentCopy, needed because argv takes pointers to non-const
    // characters.
    for (auto& entry : environment)
        envp.push_back (entry.data());

    envp.push_back (nullptr);

    auto argumentCopy = arguments;
    std::vector<char*> argv;

    for (auto& argument : argumentCopy)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    if (displayDescriptor >= 0)
        posix_spawn_file_actions_adddup2 (&actions, displayDescriptor, displayFd);

    pid_t pid = 0;
    const auto spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
        return 0;

    // The order of starting matters: endServer takes the first entry for the server, and
    // waitForSelection watches the last.
    processes.push_back (pid);
    return pid;
}

bool PrivateDisplay::waitForSelection (const char* prefix)
{
    auto& x = probe();

    if (! x.usable())
    {
        problem = "no Xlib";
        return false;
    }

    auto* display = x.openDisplay ((":" + std::to_string (number)).c_str());

    if (display == nullptr)
    {
        problem = "the display does not answer";
        return false;
    }

    // The final 0 is the screen number, so "WM_S" becomes WM_S0. The last argument has the atom
    // created if no client has named it yet.
    const auto atom = x.internAtom (display, (std::string (prefix) + "0").c_str(), 0);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) startTimeoutMs;
    auto owned = false;

    // An owner of 0 means nobody holds the selection. The wait also ends early when the process
    // started last has exited.
    while (! (owned = x.getSelectionOwner (display, atom) != 0) && juce::Time::getMillisecondCounter() < deadline
           && ! hasExited (processes.back()))
        juce::Thread::sleep (20);

    x.closeDisplay (display);

    if (! owned)
        problem = juce::String (prefix) + "0 was not taken (is the manager installed?)";

    return owned;
}
// The display lives until the child routine has returned, and its processes end as this function
// is left.
int runChildRoutineOnPrivateDisplay (const juce::String& name, PrivateDisplay::Managers managers, juce::String& output,
                                     int timeoutMs, const juce::String& argument)
{
    PrivateDisplay display (managers);

    if (! display.isReady())
    {
        output = display.failure();
        return -10;
    }

    return runChildRoutine (name, argument, timeoutMs, &output, { display.environment() });
}
} // namespace tonefold::test
