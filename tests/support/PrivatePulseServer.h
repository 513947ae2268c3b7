#pragma once

#include "support/PollUntil.h"
#include "support/TempFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace tonefold::test
{
/** A private PulseAudio server for one test: a null sink, a native socket in a temporary folder,
    PULSE_SERVER pointing at it. Nothing of the user's own server is touched. */
class PrivatePulseServer final
{
public:
    explicit PrivatePulseServer (const juce::String& sink = "sink_name=tonefold_test rate=48000 channels=2")
    {
        socket = folder / "native";
        const auto runtime = folder / "runtime";
        runtime.createDirectory();

        setenv ("PULSE_SERVER", ("unix:" + socket.getFullPathName()).toRawUTF8(), 1);
        setenv ("PULSE_RUNTIME_PATH", runtime.getFullPathName().toRawUTF8(), 1);
        setenv ("PULSE_STATE_PATH", runtime.getFullPathName().toRawUTF8(), 1);

        if (geteuid() == 0)
            std::cerr << "[ warning  ] running pulseaudio as root for this test" << std::endl;

        const juce::StringArray command { "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                          "--use-pid-file=no", "--log-target=file:" + (folder / "pulse.log").getFullPathName(),
                                          "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket.getFullPathName(),
                                          "-L", "module-null-sink " + sink };

        // Its log goes to a file: an unread pipe would fill and stall the server.
        if (! server.start (command, 0))
        {
            problem = "pulseaudio could not be started (is it installed?)";
            return;
        }

        if (! pollUntil ([this] { return socket.exists() && pactl ({ "info" }); }, 10000))
            problem = "pulseaudio did not come up: " + (folder / "pulse.log").loadFileAsString().trim();
    }

    ~PrivatePulseServer()
    {
        if (server.isRunning())
            server.kill();

        unsetenv ("PULSE_SERVER");
        unsetenv ("PULSE_RUNTIME_PATH");
        unsetenv ("PULSE_STATE_PATH");
    }

    static bool pactl (const juce::StringArray& arguments)
    {
        juce::ChildProcess child;
        auto command = arguments;
        command.insert (0, "pactl");

        if (! child.start (command))
            return false;

        child.waitForProcessToFinish (5000);
        return child.getExitCode() == 0;
    }

    TempFolder folder;
    juce::File socket;
    juce::ChildProcess server;
    juce::String problem;
};
} // namespace tonefold::test
