#include "support/ChildRoutines.h"

#include <cstdlib>
#include <map>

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
} // namespace

ChildRoutine::ChildRoutine (const char* name, std::function<int (const juce::String&)> routine)
{
    routines()[name] = std::move (routine);
}

int runChildRoutine (const juce::String& name, const juce::String& argument, int timeoutMs, juce::String* output)
{
    ::setenv (routineVariable, name.toRawUTF8(), 1);
    ::setenv (argumentVariable, argument.toRawUTF8(), 1);

    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // Output is only captured when asked for: reading it waits for the child to close its end, so a
    // child that may hang must run with its output discarded.
    const int streams = output != nullptr ? (juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr) : 0;
    const bool started = child.start (self.getFullPathName(), streams);

    ::unsetenv (routineVariable);
    ::unsetenv (argumentVariable);

    if (! started)
        return -2;

    if (output != nullptr)
        *output = child.readAllProcessOutput();

    if (! child.waitForProcessToFinish (timeoutMs))
    {
        child.kill();
        return -1;
    }

    return static_cast<int> (child.getExitCode());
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
