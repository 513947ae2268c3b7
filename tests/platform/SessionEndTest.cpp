#include "platform/SessionEnd.h"

#include "support/ChildRoutines.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

using namespace tonefold::test;

namespace
{
/** Watches, then sends itself the signal named by the argument twice: the request reaches the
    message thread once. Exits 0 when it did; after the watch is stopped, the same signal ends the
    process as it would without a handler. */
const ChildRoutine signalledChild ("sessionEndSignalled", [] (const juce::String& argument)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;
    LogCapture log;
    const auto signal = argument == "SIGHUP" ? SIGHUP : SIGTERM;

    int requests = 0;
    SessionEnd::watch ([&requests] { ++requests; });

    std::raise (signal);
    std::raise (signal);

    if (! runMessagesUntil ([&] { return requests > 0; }, 10000))
        return 2;

    runMessagesUntil ([] { return false; }, 200);

    if (requests != 1 || SessionEnd::lastReason() != argument || SessionEnd::isDisplayLost())
        return 3;

    if (! log.contains ("Session end: " + argument + " -- closing as from the close button"))
        return 4;

    SessionEnd::stopWatching();
    std::raise (signal);
    runMessagesUntil ([] { return false; }, 2000);
    return 5;   // still here
});
/** Watches, then writes into a connection whose other end has closed, as a write to the X server
    does once the display went away: exits 0 when the write failed with EPIPE and the process lived
    on, also after the watch stopped (the shutdown still writes to the gone display). */
const ChildRoutine brokenConnectionChild ("sessionEndBrokenConnection", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;
    LogCapture log;
    SessionEnd::watch ([] {});

    const auto writeIntoClosedConnection = []
    {
        int ends[2] {};

        if (::socketpair (AF_UNIX, SOCK_STREAM, 0, ends) != 0)
            return false;

        ::close (ends[1]);
        const char byte = 0;
        const auto written = ::write (ends[0], &byte, 1);
        const auto error = errno;
        ::close (ends[0]);
        return written == -1 && error == EPIPE;
    };

    if (! writeIntoClosedConnection())
        return 2;

    SessionEnd::stopWatching();
    return writeIntoClosedConnection() ? 0 : 3;
});
} // namespace

TEST (SessionEndTest, AWriteIntoAClosedConnectionFailsInsteadOfEndingTheProcess)
{
    juce::String output;
    EXPECT_EQ (runChildRoutine ("sessionEndBrokenConnection", {}, 30000, &output), 0)
        << "128 + " << SIGPIPE << " is the end by SIGPIPE\n" << output;
}

TEST (SessionEndTest, SigtermAndSighupBecomeOneQuitRequestOnTheMessageThread)
{
    for (const auto* name : { "SIGTERM", "SIGHUP" })
    {
        SCOPED_TRACE (name);
        juce::String output;
        const auto signal = juce::String (name) == "SIGHUP" ? SIGHUP : SIGTERM;
        EXPECT_EQ (runChildRoutine ("sessionEndSignalled", name, 30000, &output), 128 + signal)
            << "the request, once, then the signal's own end after the watch stopped\n" << output;
    }
}
