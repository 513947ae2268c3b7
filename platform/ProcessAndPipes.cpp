#include "platform/ProcessAndPipes.h"

#include "platform/NumbersFromText.h"
#include "platform/SpawnArguments.h"
#include "platform/SpawnWithDefaultSignals.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/** Keeps a write into a pipe whose reader has gone from raising SIGPIPE: the signal is blocked on
    the writing thread for the duration, and one that the failed write raised is taken back before
    the old mask returns. The process-wide disposition is never changed, since a host owns it. */
class ScopedPipeSignalBlock final
{
public:
    ScopedPipeSignalBlock()
    {
        sigemptyset (&pipeSignal);
        sigaddset (&pipeSignal, SIGPIPE);

        sigset_t pending;
        sigemptyset (&pending);
        sigpending (&pending);
        alreadyPending = sigismember (&pending, SIGPIPE) == 1;

        // A signal that was pending before belongs to someone else: leave it alone.
        if (! alreadyPending)
        {
            sigset_t previous;
            sigemptyset (&previous);

            if (pthread_sigmask (SIG_BLOCK, &pipeSignal, &previous) == 0)
                unblockAfterwards = sigismember (&previous, SIGPIPE) == 0;
        }
    }

    ~ScopedPipeSignalBlock()
    {
        if (unblockAfterwards)
            pthread_sigmask (SIG_UNBLOCK, &pipeSignal, nullptr);
    }

    /** After a write failed with EPIPE: removes the SIGPIPE it left pending on this thread. */
    void takeBackSignal()
    {
        if (alreadyPending)
            return;

        const timespec noWait { 0, 0 };

        while (sigtimedwait (&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR)
        {
        }
    }

private:
    sigset_t pipeSignal;
    bool alreadyPending = false;
    bool unblockAfterwards = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedPipeSignalBlock)
};

int readPipeMaximum()
{
    const auto text = juce::File ("/proc/sys/fs/pipe-max-size").loadFileAsString().trim();
    return text.containsOnly ("0123456789") && text.isNotEmpty() ? text.getIntValue() : 0;
}

/** Asks for the wanted pipe size; an unprivileged process may not go above the system's maximum,
    so it then takes that maximum. Whatever is granted is kept. */
void applyPipeSize (int fd, int wanted)
{
    if (wanted <= 0 || fcntl (fd, F_SETPIPE_SZ, wanted) >= 0)
        return;

    const auto maximum = readPipeMaximum();

    if (maximum > 0 && maximum < wanted)
        fcntl (fd, F_SETPIPE_SZ, maximum);
}

void closeQuietly (int fd)
{
    if (fd >= 0)
        ::close (fd);
}

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter (int timeoutMs)
{
    return Clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
}

/** Whole milliseconds left until the deadline, rounded up so that a wait never ends early; 0 once passed. */
int millisecondsUntil (Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();

    if (left <= Clock::duration::zero())
        return 0;

    return (int) std::chrono::ceil<std::chrono::milliseconds> (left).count();
}

//==============================================================================
class LinuxProcessAndPipes final : public ProcessAndPipes
{
public:
    explicit LinuxProcessAndPipes (const juce::File& root)
        : temporaryRoot (root), wakeFd (eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }

    ~LinuxProcessAndPipes() override
    {
        removePrivateFolder();

        // The owner waits for the child; one still running here is ended and reaped, so no zombie
        // stays behind.
        {
            const std::lock_guard<std::mutex> sl (childLock);

            if (pid > 0 && ! exited)
            {
                ::kill (pid, SIGKILL);
                int status = 0;

                while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
                {
                }

                exited = true;
            }
        }

        closeQuietly (wakeFd);
    }

    //==============================================================================
    bool makePrivateFolder (int& errorCode) override
    {
        if (folder != juce::File())
        {
            errorCode = EEXIST;
            return false;
        }

        // The owner's process id in the name tells a later start whose folder it is.
        auto pattern = (temporaryRoot.getFullPathName() + "/tonefold-" + juce::String ((int) getpid()) + "-XXXXXX").toStdString();

        if (mkdtemp (pattern.data()) == nullptr)
        {
            errorCode = errno;
            return false;
        }

        folder = juce::File (juce::String (pattern));
        return true;
    }

    juce::File getPrivateFolder() const override { return folder; }

    bool createLog (const juce::String& fileName, int& errorCode) override
    {
        if (logFd >= 0)
        {
            errorCode = EEXIST;
            return false;
        }

        if (! isPlainName (fileName, errorCode) || ! needFolder (errorCode))
            return false;

        const auto path = folder.getChildFile (fileName);
        const auto fd = ::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (fd < 0)
        {
            errorCode = errno;
            return false;
        }

        logFd = fd;
        logFile = path;
        return true;
    }

    juce::File getLogFile() const override { return logFile; }

    void closeLog() override
    {
        closeQuietly (logFd);
        logFd = -1;
    }

    bool createPipe (const juce::String& fileName, int bufferBytes, int& errorCode) override
    {
        if (! isPlainName (fileName, errorCode) || ! needFolder (errorCode))
            return false;

        const auto path = folder.getChildFile (fileName);

        if (mkfifo (path.getFullPathName().toRawUTF8(), 0600) != 0)
        {
            errorCode = errno;
            return false;
        }

        auto pipe = std::make_unique<Pipe>();
        pipe->file = path;
        pipe->bufferBytes = bufferBytes;
        pipes.push_back (std::move (pipe));
        return true;
    }

    int getNumPipes() const override { return (int) pipes.size(); }

    juce::File getPipeFile (int index) const override
    {
        return juce::isPositiveAndBelow (index, (int) pipes.size()) ? pipes[(size_t) index]->file : juce::File();
    }

    //==============================================================================
    bool spawn (const juce::File& executable, const juce::StringArray& arguments, int& errorCode) override
    {
        const auto path = executable.getFullPathName();

        if (! path.startsWithChar ('/'))
        {
            errorCode = EINVAL;
            return false;
        }

        {
            const std::lock_guard<std::mutex> sl (childLock);

            if (pid > 0)
            {
                errorCode = EBUSY;
                return false;
            }
        }

        platform::SpawnArguments command (path, arguments);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);

        if (logFd >= 0)
        {
            posix_spawn_file_actions_adddup2 (&actions, logFd, 1);
            posix_spawn_file_actions_adddup2 (&actions, logFd, 2);
        }
        else
        {
            posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        }

        // Whatever else this process has open (the host's files, sockets, other children's pipes)
        // stays out of the child.
        posix_spawn_file_actions_addclosefrom_np (&actions, 3);

        // The child starts with every signal at its default and none blocked.
        const platform::SpawnWithDefaultSignals attributes;
        pid_t child = 0;
        const auto result = posix_spawn (&child, command.program(), &actions, attributes.get(), command.argv(), environ);
        posix_spawn_file_actions_destroy (&actions);

        if (result != 0)
        {
            errorCode = result;
            return false;
        }

        const std::lock_guard<std::mutex> sl (childLock);
        pid = child;
        exited = false;
        exitCode = -1;
        return true;
    }

    //==============================================================================
    ConnectResult tryConnect (int index, int& errorCode) override
    {
        auto* pipe = pipeAt (index);

        if (pipe == nullptr)
        {
            errorCode = EBADF;
            return ConnectResult::failed;
        }

        if (pipe->fd.load() >= 0)
            return ConnectResult::connected;

        const std::lock_guard<std::mutex> sl (pipe->lock);

        if (pipe->fd.load() >= 0)
            return ConnectResult::connected;

        if (pipe->closed)
        {
            errorCode = EBADF;
            return ConnectResult::failed;
        }

        // Opening the write end without waiting fails with ENXIO until the reader has opened its end.
        const auto fd = ::open (pipe->file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);

        if (fd < 0)
        {
            if (errno == ENXIO)
                return ConnectResult::pending;

            errorCode = errno;
            return ConnectResult::failed;
        }

        applyPipeSize (fd, pipe->bufferBytes);
        pipe->fd.store (fd);
        return ConnectResult::connected;
    }

    bool isConnected (int index) const override
    {
        auto* pipe = pipeAt (index);
        return pipe != nullptr && pipe->fd.load() >= 0;
    }

    WaitResult waitConnect (int index, int timeoutMs) override
    {
        // Retried at this interval: a FIFO tells a writer nothing when a reader arrives.
        constexpr int retryMs = 2;
        const auto deadline = deadlineAfter (timeoutMs);

        for (;;)
        {
            if (cancelled.load())
                return WaitResult::cancelled;

            int error = 0;
            const auto result = tryConnect (index, error);

            if (result == ConnectResult::connected)
                return WaitResult::connected;

            if (result == ConnectResult::failed)
                return WaitResult::failed;

            if (hasExited())
                return WaitResult::childExited;

            const auto remaining = millisecondsUntil (deadline);

            if (remaining <= 0)
                return WaitResult::timedOut;

            waitForWake (juce::jmin (retryMs, remaining));
        }
    }

    bool writeAll (int index, const void* data, size_t numBytes) override
    {
        auto* pipe = pipeAt (index);

        if (pipe == nullptr || (data == nullptr && numBytes > 0))
            return false;

        const std::lock_guard<std::mutex> sl (pipe->lock);
        const auto fd = pipe->fd.load();

        if (cancelled.load() || fd < 0)
            return false;

        ScopedPipeSignalBlock signalBlock;
        auto* bytes = static_cast<const char*> (data);
        auto left = numBytes;

        while (left > 0)
        {
            if (cancelled.load())
                return false;

            const auto written = ::write (fd, bytes, juce::jmin (left, maxBytesPerWrite));

            if (written > 0)
            {
                bytes += written;
                left -= (size_t) written;
                continue;
            }

            if (written < 0 && errno == EINTR)
                continue;

            if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            {
                if (! waitWritable (fd))
                    return false;

                continue;
            }

            if (written < 0 && errno == EPIPE)
                signalBlock.takeBackSignal();

            return false;
        }

        return true;
    }

    void cancelIo() override
    {
        cancelled.store (true);

        if (wakeFd >= 0)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto ignored = ::write (wakeFd, &one, sizeof (one));
        }
    }

    void closePipes() override
    {
        cancelIo();

        for (auto& pipe : pipes)
        {
            const std::lock_guard<std::mutex> sl (pipe->lock);

            if (pipe->closed)
                continue;

            const auto path = pipe->file.getFullPathName();
            const auto fd = pipe->fd.exchange (-1);

            if (fd >= 0)
            {
                ::close (fd);
            }
            else
            {
                // The child may be waiting in its open of this pipe: opening both ends here lets
                // that open finish, and closing them gives it an empty input. A child that comes
                // later finds no pipe at all.
                const auto both = ::open (path.toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
                ::unlink (path.toRawUTF8());
                closeQuietly (both);
            }

            ::unlink (path.toRawUTF8());
            pipe->closed = true;
        }
    }

    //==============================================================================
    bool hasExited() override
    {
        const std::lock_guard<std::mutex> sl (childLock);

        if (pid <= 0)
            return false;

        if (! exited)
        {
            int status = 0;
            const auto result = waitpid (pid, &status, WNOHANG);

            if (result == pid)
            {
                exited = true;
                exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 1;
            }
            else if (result < 0 && errno == ECHILD)
            {
                // Someone else reaped it (a process that ignores SIGCHLD): the code is lost.
                exited = true;
                exitCode = 1;
            }
        }

        return exited;
    }

    bool waitExit (int timeoutMs) override
    {
        constexpr int pollMs = 2;
        const auto deadline = deadlineAfter (timeoutMs);

        for (;;)
        {
            if (hasExited())
                return true;

            const auto remaining = millisecondsUntil (deadline);

            if (remaining <= 0)
                return false;

            juce::Thread::sleep (juce::jmin (pollMs, remaining));
        }
    }

    void kill() override
    {
        const std::lock_guard<std::mutex> sl (childLock);

        if (pid > 0 && ! exited)
            ::kill (pid, SIGKILL);
    }

    int getExitCode() override
    {
        if (! hasExited())
            return -1;

        const std::lock_guard<std::mutex> sl (childLock);
        return exitCode;
    }

    void removePrivateFolder() override
    {
        closePipes();
        closeLog();

        if (logFile != juce::File())
            ::unlink (logFile.getFullPathName().toRawUTF8());

        logFile = juce::File();

        if (folder != juce::File())
            ::rmdir (folder.getFullPathName().toRawUTF8());

        folder = juce::File();
    }

private:
    struct Pipe
    {
        juce::File file;
        int bufferBytes = 0;
        std::mutex lock; // serialises connecting, writing and closing
        std::atomic<int> fd { -1 };
        bool closed = false;
    };

    Pipe* pipeAt (int index) const
    {
        return juce::isPositiveAndBelow (index, (int) pipes.size()) ? pipes[(size_t) index].get() : nullptr;
    }

    bool needFolder (int& errorCode) const
    {
        if (folder != juce::File())
            return true;

        errorCode = ENOENT;
        return false;
    }

    static bool isPlainName (const juce::String& name, int& errorCode)
    {
        if (name.isNotEmpty() && ! name.containsChar ('/') && name != "." && name != "..")
            return true;

        errorCode = EINVAL;
        return false;
    }

    /** Sleeps until the time passes or cancelIo is called. */
    void waitForWake (int timeoutMs)
    {
        if (wakeFd < 0)
        {
            juce::Thread::sleep (timeoutMs);
            return;
        }

        pollfd wake { wakeFd, POLLIN, 0 };
        ::poll (&wake, 1, timeoutMs);
    }

    /** Waits until the pipe has room (or its reader has gone, which the next write reports); false
        when cancelIo ends the wait. */
    bool waitWritable (int fd)
    {
        // Without a wake descriptor the wait is cut into slices so that a cancel is still seen.
        constexpr int sliceWithoutWakeMs = 20;

        for (;;)
        {
            if (cancelled.load())
                return false;

            pollfd fds[2] = { { fd, POLLOUT, 0 }, { wakeFd, POLLIN, 0 } };
            const auto count = wakeFd >= 0 ? 2 : 1;
            const auto result = ::poll (fds, (nfds_t) count, wakeFd >= 0 ? -1 : sliceWithoutWakeMs);

            if (result < 0 && errno != EINTR)
                return false;

            if (result <= 0)
                continue;

            if (count == 2 && (fds[1].revents & POLLIN) != 0)
                return false;

            if ((fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0)
                return true;
        }
    }

    const juce::File temporaryRoot;
    const int wakeFd;
    std::atomic<bool> cancelled { false };

    juce::File folder;
    juce::File logFile;
    int logFd = -1;
    std::vector<std::unique_ptr<Pipe>> pipes;

    std::mutex childLock;
    pid_t pid = 0;
    bool exited = false;
    int exitCode = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxProcessAndPipes)
};
} // namespace

//==============================================================================
std::unique_ptr<ProcessAndPipes> ProcessAndPipes::create (const juce::File& temporaryRoot)
{
    return std::make_unique<LinuxProcessAndPipes> (temporaryRoot);
}

juce::File ProcessAndPipes::which (const juce::String& name, const juce::String& searchPath)
{
    if (name.isEmpty() || name.containsChar ('/') || name == "." || name == "..")
        return {};

    for (auto& entry : juce::StringArray::fromTokens (searchPath, ":", {}))
    {
        if (! entry.startsWithChar ('/'))
            continue;

        const auto candidate = juce::File (entry).getChildFile (name);
        struct stat info;

        if (::stat (candidate.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)
            && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    return {};
}

juce::String ProcessAndPipes::getSearchPath()
{
    const auto* path = std::getenv ("PATH");
    return path != nullptr ? juce::String (juce::CharPointer_UTF8 (path)) : juce::String();
}

juce::File ProcessAndPipes::canonical (const juce::File& file)
{
    char resolved[PATH_MAX];

    if (file != juce::File() && ::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::File (juce::String (juce::CharPointer_UTF8 (resolved)));

    return file;
}

juce::String ProcessAndPipes::summariseLog (const juce::String& logText)
{
    const auto text = logText.trim();

    if (text.isEmpty())
        return {};

    // Lines end at a line feed, a carriage return, or a carriage return and line feed.
    juce::StringArray lines;
    auto start = text.getCharPointer();

    for (auto p = start; lines.size() < 6;)
    {
        const auto c = *p;

        if (c == 0 || c == '\n' || c == '\r')
        {
            lines.add (juce::String (start, p));

            if (c == 0)
                break;

            auto next = p + 1;

            if (c == '\r' && *next == '\n')
                ++next;

            start = p = next;
            continue;
        }

        ++p;
    }

    return lines.joinIntoString (" | ");
}

int ProcessAndPipes::currentProcessId()
{
    return (int) ::getpid();
}

//==============================================================================
namespace
{
/** The process id in a name made by this program: a folder "tonefold-<pid>-XXXXXX", or (folders
    of older versions) a pipe "tonefold_<pid>_..." / "tonefold_video_<pid>_..." or a log
    "tonefold-ffmpeg-<pid>-..." / "tonefold-video-<pid>-..."; 0 when the name says none. */
int ownerNamedIn (const juce::String& name)
{
    for (auto prefix : { "tonefold-video-", "tonefold-ffmpeg-", "tonefold_video_", "tonefold_", "tonefold-" })
    {
        if (! name.startsWith (prefix))
            continue;

        const auto digits = name.substring ((int) std::strlen (prefix)).initialSectionContainingOnly ("0123456789");
        const auto rest = name.substring ((int) std::strlen (prefix) + digits.length());

        if (digits.isNotEmpty() && digits.length() < 10 && (rest.startsWithChar ('-') || rest.startsWithChar ('_')))
            return platform::intFromText (digits).value_or (0);
    }

    return 0;
}

/** Seconds since the epoch at which the process started; 0 when it cannot be read. */
double processStartTime (int pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
    const auto boot = juce::File ("/proc/stat").loadFileAsString().fromFirstOccurrenceOf ("\nbtime ", false, false)
                          .upToFirstOccurrenceOf ("\n", false, false).trim();
    const auto ticks = sysconf (_SC_CLK_TCK);

    // After the closing parenthesis of the name: state is field 3, the start time field 22.
    if (fields.size() < 20 || boot.isEmpty() || ticks <= 0)
        return 0.0;

    return (double) platform::integerFromText (boot).value_or (0)
           + (double) platform::integerFromText (fields[19]).value_or (0) / (double) ticks;
}

/** Whether a process with this id runs and may have made a folder last changed at that time: a
    process started after it cannot have. */
bool mayOwn (int pid, double folderChanged)
{
    if (pid <= 0 || (::kill (pid, 0) != 0 && errno != EPERM))
        return false;

    const auto started = processStartTime (pid);
    return started <= 0.0 || started <= folderChanged + 2.0;
}
} // namespace

int ProcessAndPipes::removeAbandonedFolders (const juce::File& temporaryRoot)
{
    auto removed = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (temporaryRoot, false, "tonefold-*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();
        struct stat info {};

        // Only real folders of this user, private as this program makes them.
        if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode)
            || info.st_uid != getuid() || (info.st_mode & 0077) != 0)
            continue;

        auto owner = ownerNamedIn (folder.getFileName());
        juce::Array<juce::File> ours;
        auto foreign = false;

        for (const auto& child : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        {
            const auto file = child.getFile();
            struct stat childInfo {};

            if (::lstat (file.getFullPathName().toRawUTF8(), &childInfo) != 0
                || ! (S_ISFIFO (childInfo.st_mode) || S_ISREG (childInfo.st_mode)) || ! file.getFileName().startsWith ("tonefold"))
            {
                foreign = true;
                continue;
            }

            if (owner == 0)
                owner = ownerNamedIn (file.getFileName());

            ours.add (file);
        }

        const auto changed = (double) info.st_mtim.tv_sec;

        // A folder whose owner cannot be told, or that holds anything this program does not make,
        // is left alone.
        if (foreign || owner == 0 || mayOwn (owner, changed))
            continue;

        for (const auto& file : ours)
            ::unlink (file.getFullPathName().toRawUTF8());

        if (::rmdir (folder.getFullPathName().toRawUTF8()) == 0)
            ++removed;
    }

    return removed;
}
