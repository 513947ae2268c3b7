#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tonefold::test
{
/** Lets a test run part of itself in a child process (for crashes and hangs): the test registers a
    routine by name at static-initialisation time and starts its own executable with runChildRoutine;
    the test main then runs only that routine, with the given argument, and exits with its result. */
struct ChildRoutine
{
    ChildRoutine (const char* name, std::function<int (const juce::String& argument)> routine);
};

/** Starts this test executable as a child running the named routine, waits up to timeoutMs and
    returns the child's exit code: 128 + the signal when a signal ended it, -1 when it did not
    finish in time and was killed, -2 when it could not be started. Its output (standard output
    and error together) goes to output when given; "NAME=value" entries of environment replace
    or add to the variables the child inherits. A launcher (a program and its arguments, such as
    a tracer) starts the executable instead of the test starting it itself. */
int runChildRoutine (const juce::String& name, const juce::String& argument, int timeoutMs = 30000,
                     juce::String* output = nullptr, const juce::StringArray& environment = {},
                     const juce::StringArray& launcher = {});

/** Called by the test main: runs the routine the environment asks for, if any. */
bool runRequestedChildRoutine (int& exitCode);
} // namespace tonefold::test
