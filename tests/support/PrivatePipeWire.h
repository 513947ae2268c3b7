#pragma once

#include "support/TempFolder.h"

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace tonefold::test
{
/** A PipeWire daemon of one test, with WirePlumber to link its streams, both under a session bus of
    their own (dbus-run-session) and in a runtime folder of their own, which this process's
    XDG_RUNTIME_DIR names while the object lives. Nothing of anyone else's daemon is touched.

    Everything runs in a process group of its own, so that stopping it leaves nothing behind. */
class PrivatePipeWire final
{
public:
    /** Starts the daemon; problem says why when it did not come up. */
    PrivatePipeWire();

    /** A runtime folder and environment, but no daemon: for tests of what happens without one. */
    struct NoDaemon
    {
    };
    explicit PrivatePipeWire (NoDaemon);

    ~PrivatePipeWire();

    /** Starts the daemon and WirePlumber (again) and waits until the daemon answers. */
    bool start();

    /** Kills the daemon at once (SIGKILL), as a crash would; WirePlumber follows it. */
    void killDaemon();

    /** Ends everything the object started. */
    void stop();

    /** Whether a PipeWire client connects and gets an answer (pw-cli). */
    static bool answers();

    const juce::File& runtimeFolder() const { return runtime; }

    juce::String problem;

private:
    juce::String logs() const;

    TempFolder folder;
    juce::File runtime;
    juce::String oldRuntime;
    bool hadRuntime = false;
    pid_t group = 0;

    JUCE_DECLARE_NON_COPYABLE (PrivatePipeWire)
};
} // namespace tonefold::test
