#include "platform/SessionEnd.h"

#include "support/ChildRoutines.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <csignal>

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
} // namespace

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
