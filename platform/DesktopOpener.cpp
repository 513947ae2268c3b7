#include "platform/DesktopOpener.h"

#include "platform/CrashSignals.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace platform
{
namespace
{
constexpr const char* openerName = "xdg-open";

bool isExecutableFile (const juce::String& path)
{
    struct stat info {};
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && ::access (path.toRawUTF8(), X_OK) == 0;
}

/** Starts the opener; the error number of a failed start, 0 once it runs. */
int spawnOpener (const juce::String& openerPath, const juce::String& argument, pid_t& child)
{
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init (&attributes);
    posix_spawn_file_actions_init (&actions);

    // A session of its own, so an interrupt or hang-up meant for this program does not reach the
    // file manager or browser the opener starts; signals this program ignores or blocks are
    // not passed on, and neither is any file it holds open (pipes to encoders, the log).
    sigset_t noSignals, ignoredHere;
    sigemptyset (&noSignals);
    sigemptyset (&ignoredHere);

    for (const auto signal : { SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD })
        sigaddset (&ignoredHere, signal);

    posix_spawnattr_setsigmask (&attributes, &noSignals);
    posix_spawnattr_setsigdefault (&attributes, &ignoredHere);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);

    const char* const argv[] = { openerPath.toRawUTF8(), argument.toRawUTF8(), nullptr };
    const auto error = posix_spawn (&child, argv[0], &actions, &attributes, const_cast<char* const*> (argv), environ);

    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    return error;
}
} // namespace

juce::File findDesktopOpener()
{
    const auto* path = std::getenv ("PATH");
    const auto folders = juce::StringArray::fromTokens (path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin", ":", {});

    // An empty or relative entry would mean the current folder, where a downloaded file may sit.
    for (const auto& folder : folders)
        if (folder.startsWithChar ('/'))
            if (const auto candidate = folder.trimCharactersAtEnd ("/") + "/" + openerName; isExecutableFile (candidate))
                return juce::File (candidate);

    return {};
}

juce::Result openWithDesktop (const juce::String& argument)
{
    if (argument.isEmpty() || argument.startsWithChar ('-'))
        return juce::Result::fail ("There is nothing to open.");

    const auto opener = findDesktopOpener();

    if (opener == juce::File())
        return juce::Result::fail ("No program to open it with was found. Tonefold hands files, folders and web pages "
                                   "to the desktop through xdg-open (from the xdg-utils package), which is not "
                                   "installed or not on the PATH.");

    pid_t child = 0;

    if (const auto error = spawnOpener (opener.getFullPathName(), argument, child); error != 0)
        return juce::Result::fail (opener.getFullPathName() + " could not be started ("
                                   + juce::String (std::strerror (error)) + ").");

    // Reaped in the background: the opener may take its time, and no zombie is left behind.
    std::thread ([child]
    {
        platform::ensureAlternateSignalStack();
        int status = 0;
        ::waitpid (child, &status, 0);
    }).detach();

    return juce::Result::ok();
}
} // namespace platform
