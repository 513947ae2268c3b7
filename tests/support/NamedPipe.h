#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tonefold::test
{
/** A named pipe (FIFO) in place of a file, to show that code which opens a path from a document
    does not wait on it. Opening a pipe for reading waits until someone opens it for writing. */
class NamedPipe final
{
public:
    explicit NamedPipe (juce::File pathToUse) : path (std::move (pathToUse))
    {
        created = mkfifo (path.getFullPathName().toRawUTF8(), 0600) == 0;
    }

    ~NamedPipe() { unlink (path.getFullPathName().toRawUTF8()); }

    bool wasCreated() const noexcept { return created; }
    const juce::File& getFile() const noexcept { return path; }

    /** Runs work on a thread of its own and reports whether it finished within timeoutMs. When it
        did not, it is most likely waiting on the pipe: the pipe is opened and closed for writing,
        which lets it go on (it then reads an empty file), so the thread can always be joined. */
    bool finishesWithin (int timeoutMs, std::function<void()> work)
    {
        std::atomic<bool> done { false };
        std::thread thread ([&] { work(); done = true; });

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! done && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);

        const bool inTime = done;

        while (! done)
        {
            const auto writer = ::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

            if (writer >= 0)
                ::close (writer);

            juce::Thread::sleep (20);
        }

        thread.join();
        return inTime;
    }

private:
    juce::File path;
    bool created = false;

    JUCE_DECLARE_NON_COPYABLE (NamedPipe)
};
} // namespace tonefold::test
