#include "support/PrivatePipeWire.h"

#include "support/PollUntil.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tonefold::test
{
namespace
{
// A daemon under a sanitised, loaded machine can take a while to come up.
constexpr int startTimeoutMs = 30000;

/** The daemon first; WirePlumber once the daemon answers. Each one's process id is left
    in a file so that a test can kill one of them alone. */
constexpr const char* script = R"(
export XDG_STATE_HOME="$DIR/state"
pipewire >"$DIR/pipewire.log" 2>&1 &
echo $! >"$DIR/pipewire.pid"
i=0
until pw-cli info 0 >/dev/null 2>&1 || [ $i -ge 600 ]; do sleep 0.05; i=$((i+1)); done
wireplumber >"$DIR/wireplumber.log" 2>&1 &
echo $! >"$DIR/wireplumber.pid"
wait
)";

bool runQuietly (const std::vector<const char*>& command)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    auto arguments = command;
    arguments.push_back (nullptr);
    pid_t pid = 0;
    const auto spawned = posix_spawnp (&pid, arguments[0], &actions, nullptr, const_cast<char**> (arguments.data()), environ);
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
        return false;

    int status = 0;
    return waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace

PrivatePipeWire::PrivatePipeWire (NoDaemon)
{
    runtime = folder / "runtime";
    runtime.createDirectory();
    chmod (runtime.getFullPathName().toRawUTF8(), 0700);

    if (const auto* old = std::getenv ("XDG_RUNTIME_DIR"))
    {
        hadRuntime = true;
        oldRuntime = old;
    }

    setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    unsetenv ("PIPEWIRE_REMOTE");
    unsetenv ("PIPEWIRE_RUNTIME_DIR");
}

PrivatePipeWire::PrivatePipeWire() : PrivatePipeWire (NoDaemon {})
{
    start();
}

PrivatePipeWire::~PrivatePipeWire()
{
    stop();

    if (hadRuntime)
        setenv ("XDG_RUNTIME_DIR", oldRuntime.toRawUTF8(), 1);
    else
        unsetenv ("XDG_RUNTIME_DIR");
}

bool PrivatePipeWire::start()
{
    stop();
    problem.clear();

    // A daemon that was killed leaves its socket behind.
    runtime.getChildFile ("pipewire-0").deleteFile();
    runtime.getChildFile ("pipewire-0.lock").deleteFile();

    const auto scriptFile = folder / "run.sh";
    scriptFile.replaceWithText (script, false, false, "\n");
    setenv ("DIR", folder.get().getFullPathName().toRawUTF8(), 1);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto busLog = (folder / "dbus.log").getFullPathName();
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, busLog.toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, busLog.toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0600);

    // A group of its own: stop ends the bus, the shell, the daemon and WirePlumber together.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup (&attributes, 0);

    const auto path = scriptFile.getFullPathName();
    const char* arguments[] { "dbus-run-session", "--", "sh", path.toRawUTF8(), nullptr };
    pid_t pid = 0;
    const auto spawned = posix_spawnp (&pid, arguments[0], &actions, &attributes, const_cast<char**> (arguments), environ);
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    unsetenv ("DIR");

    if (spawned != 0)
    {
        problem = "dbus-run-session could not be started (are dbus and pipewire installed?)";
        return false;
    }

    group = pid;

    if (! pollUntil ([] { return answers(); }, startTimeoutMs))
    {
        problem = "the PipeWire daemon did not come up:\n" + logs();
        return false;
    }

    // Streams are linked by the session manager: it must be there before a test asks for a link.
    if (! pollUntil ([] { return runQuietly ({ "sh", "-c", "pw-cli ls Client | grep -q WirePlumber" }); }, startTimeoutMs))
    {
        problem = "WirePlumber did not come up:\n" + logs();
        return false;
    }

    return true;
}

void PrivatePipeWire::killDaemon()
{
    const auto pid = (folder / "pipewire.pid").loadFileAsString().trim().getIntValue();

    if (pid > 0)
        kill (pid, SIGKILL);
}

void PrivatePipeWire::stop()
{
    if (group <= 0)
        return;

    kill (-group, SIGTERM);

    // The group's leader is this process's child; the rest are the leader's.
    auto ended = pollUntil ([this]
    {
        int status = 0;
        return waitpid (group, &status, WNOHANG) == group;
    }, 10000);

    kill (-group, SIGKILL);

    // Should the shell have gone first, its children are no longer waited for in the group.
    for (auto name : { "pipewire.pid", "wireplumber.pid" })
    {
        const auto pid = (folder / name).loadFileAsString().trim().getIntValue();

        if (pid > 0)
            kill (pid, SIGKILL);

        (folder / name).deleteFile();
    }

    if (! ended)
    {
        int status = 0;
        waitpid (group, &status, 0);
    }

    group = 0;
}

bool PrivatePipeWire::answers()
{
    return runQuietly ({ "pw-cli", "info", "0" });
}

juce::String PrivatePipeWire::logs() const
{
    juce::String text;

    for (auto name : { "dbus.log", "pipewire.log", "wireplumber.log" })
        text << name << ":\n" << (folder / name).loadFileAsString().trim() << "\n";

    return text;
}
} // namespace tonefold::test
