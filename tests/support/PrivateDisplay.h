#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <vector>

namespace tonefold::test
{
/** An X display of the test's own (Xvfb on a free display number), optionally with a compositing
    manager (xcompmgr) and a reparenting window manager (openbox) running on it, so that what they
    change never reaches the shared test display. The constructor returns once the server answers
    and each manager owns its selection; everything is ended in reverse order on destruction.
    Test code runs on it in a child process (runChildRoutine with environment()). */
class PrivateDisplay final
{
public:
    struct Managers
    {
        bool compositor = false;
        bool windowManager = false;
    };

    explicit PrivateDisplay (Managers managers);
    ~PrivateDisplay();

    /** False when the server or a manager could not be started (the reason is in failure()). */
    bool isReady() const noexcept                   { return ready; }
    const juce::String& failure() const noexcept    { return problem; }

    /** "DISPLAY=:n", for the child's environment. */
    juce::String environment() const                { return "DISPLAY=:" + juce::String (number); }

    /** Ends the server at once, as when a desktop session's display goes away; the managers
        follow it. */
    void endServer();

private:
    pid_t start (const std::vector<std::string>& arguments, int displayFd = -1);
    bool waitForSelection (const char* prefix);

    std::vector<pid_t> processes;
    int number = -1;
    bool ready = false;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (PrivateDisplay)
};

/** Runs the named child routine (see ChildRoutines.h) with an argument on a private display with
    the given managers and returns its exit code, with its output in output; -10 when the display
    could not be made ready, the reason then in output. */
int runChildRoutineOnPrivateDisplay (const juce::String& name, PrivateDisplay::Managers managers, juce::String& output,
                                     int timeoutMs = 120000, const juce::String& argument = {});
} // namespace tonefold::test
