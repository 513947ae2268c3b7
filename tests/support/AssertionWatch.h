#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace tonefold::test
{
/** Catches the framework's assertion messages while it lives. On this platform a failed
    assertion of the framework only prints "JUCE Assertion failure in <file>:<line>" to the
    standard error stream and carries on, so a test would never notice it: this sends the stream
    to a file for the scope and hands back the assertion lines (everything else written meanwhile
    is passed on to the real stream when the scope ends). */
class AssertionWatch final
{
public:
    AssertionWatch()
    {
        std::cerr.flush();
        std::fflush (stderr);
        saved = ::dup (STDERR_FILENO);
        const auto path = capture.getFile().getFullPathName();
        const auto fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

        if (saved >= 0 && fd >= 0)
            ::dup2 (fd, STDERR_FILENO);

        if (fd >= 0)
            ::close (fd);
    }

    ~AssertionWatch() { stop(); }

    /** The assertion lines written since the scope began; ends the capture. */
    juce::StringArray assertions()
    {
        stop();
        juce::StringArray result;

        for (auto& line : juce::StringArray::fromLines (written))
            if (line.contains ("JUCE Assertion failure"))
                result.add (line.trim());

        return result;
    }

private:
    void stop()
    {
        if (saved < 0)
            return;

        std::cerr.flush();
        std::fflush (stderr);
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
        saved = -1;

        written = capture.getFile().loadFileAsString();

        if (written.isNotEmpty())
            std::cerr << written << std::flush;
    }

    juce::TemporaryFile capture { ".log" };
    juce::String written;
    int saved = -1;

    JUCE_DECLARE_NON_COPYABLE (AssertionWatch)
};
} // namespace tonefold::test
