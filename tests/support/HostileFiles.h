#pragma once

#include "support/NamedPipe.h"
#include "support/TestData.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tonefold::test
{
/** XML files that a careless parser reads past the end of, or loops on for ever: an unfinished
    character reference, a processing instruction inside the root element, malformed UTF-8. Each
    must read as nothing stored, wherever it is found. */
struct HostileXml
{
    juce::String name;
    juce::MemoryBlock bytes;
};

inline std::vector<HostileXml> hostileXmlFiles()
{
    std::vector<HostileXml> files;

    for (const auto* name : { "unfinished-reference.xml", "instruction-in-root.xml", "malformed-utf8.xml" })
    {
        HostileXml file { name, {} };
        testDataFolder().getChildFile ("xml").getChildFile (name).loadFileAsData (file.bytes);
        files.push_back (std::move (file));
    }

    return files;
}

/** Runs work and reports whether it returned within timeoutMs. A read that never returns (one
    that waits on a pipe or reads a device without end) cannot be stopped, so the process ends
    there with a message instead of hanging the suite or growing until the machine runs out. */
inline bool returnsWithin (int timeoutMs, const std::function<void()>& work, const char* what)
{
    std::atomic<bool> done { false };
    std::thread watchdog ([&done, timeoutMs, what]
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! done && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);

        if (! done)
        {
            std::fprintf (stderr, "%s did not return within %d ms\n", what, timeoutMs);
            std::fflush (stderr);
            std::_Exit (1);
        }
    });

    work();
    done = true;
    watchdog.join();
    return true;
}

/** Things that can stand in a file's place and must be refused when the program reads one of its
    own files: a named pipe (opening it waits for a writer), a link to /dev/zero (reads without
    end), a folder. */
enum class StandIn
{
    pipe,
    endlessDevice,
    folder
};

inline const char* nameOf (StandIn standIn)
{
    switch (standIn)
    {
        case StandIn::pipe:          return "a named pipe";
        case StandIn::endlessDevice: return "a link to /dev/zero";
        case StandIn::folder:        return "a folder";
    }

    return "";
}

/** Puts the stand-in at file (which must not exist); false when it could not be made. */
inline bool placeStandIn (StandIn standIn, const juce::File& file)
{
    const auto path = file.getFullPathName();

    switch (standIn)
    {
        case StandIn::pipe:          return ::mkfifo (path.toRawUTF8(), 0600) == 0;
        case StandIn::endlessDevice: return ::symlink ("/dev/zero", path.toRawUTF8()) == 0;
        case StandIn::folder:        return file.createDirectory().wasOk();
    }

    return false;
}

inline const std::vector<StandIn>& allStandIns()
{
    static const std::vector<StandIn> all { StandIn::pipe, StandIn::endlessDevice, StandIn::folder };
    return all;
}

/** Empty files whose names are raw bytes (not necessarily UTF-8), removed again when it goes. The
    framework must never list a folder holding such a name (its string conversion overflows on
    some), so this goes before the folder's own clean-up: declare it after the folder. */
class RawNamedFiles final
{
public:
    RawNamedFiles (const juce::File& folder, std::initializer_list<const char*> names)
    {
        const std::string path (folder.getFullPathName().toRawUTF8());

        for (const auto* name : names)
        {
            paths.push_back (path + "/" + name);
            const auto fd = ::open (paths.back().c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            allMade = allMade && fd >= 0;

            if (fd >= 0)
                ::close (fd);
        }
    }

    ~RawNamedFiles()
    {
        for (const auto& p : paths)
            ::unlink (p.c_str());
    }

    bool wereMade() const noexcept { return allMade; }

private:
    std::vector<std::string> paths;
    bool allMade = true;

    JUCE_DECLARE_NON_COPYABLE (RawNamedFiles)
};

/** Files that are there but cannot be read: what is in them is the user's, and must not be taken
    for nothing stored and overwritten. */
enum class Unreadable
{
    overTheCap,
    noPermission,
    ioError
};

inline const char* nameOf (Unreadable kind)
{
    switch (kind)
    {
        case Unreadable::overTheCap:   return "a file over the cap";
        case Unreadable::noPermission: return "a file that may not be read";
        case Unreadable::ioError:      return "a file whose reads fail";
    }

    return "";
}

inline const std::vector<Unreadable>& allUnreadables()
{
    static const std::vector<Unreadable> all { Unreadable::overTheCap, Unreadable::noPermission, Unreadable::ioError };
    return all;
}

/** Puts such a file at file (which must not exist); false when this machine cannot make one. The
    superuser may read any plain file, so it gets a link to a kernel file that refuses to be
    read instead; a read that fails with an I/O error also comes from such a file. */
inline bool placeUnreadable (Unreadable kind, const juce::File& file, juce::int64 cap)
{
    const auto path = file.getFullPathName();

    // A link to the first candidate whose open (or, when it opens, first read) fails so.
    const auto linkToFailingRead = [&path] (std::initializer_list<const char*> candidates, int expectedError, bool failsInRead)
    {
        for (const auto* candidate : candidates)
        {
            const auto fd = ::open (candidate, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            char byte = 0;
            const auto failed = fd < 0 ? errno : (::read (fd, &byte, 1) < 0 ? errno : 0);

            if (fd >= 0)
                ::close (fd);

            if (failed == expectedError && failsInRead == (fd >= 0) && ::symlink (candidate, path.toRawUTF8()) == 0)
                return true;
        }

        return false;
    };

    switch (kind)
    {
        case Unreadable::overTheCap:
            return file.replaceWithText ("<kept/>") && ::truncate (path.toRawUTF8(), (off_t) cap + 1) == 0;

        case Unreadable::noPermission:
            if (::geteuid() != 0)
                return file.replaceWithText ("<kept/>") && ::chmod (path.toRawUTF8(), 0) == 0;

            return linkToFailingRead ({ "/sys/bus/pci/rescan", "/sys/devices/system/cpu/probe" }, EACCES, false);

        case Unreadable::ioError:
            return linkToFailingRead ({ "/sys/devices/software/power/autosuspend_delay_ms",
                                        "/sys/devices/breakpoint/power/autosuspend_delay_ms" }, EIO, true);
    }

    return false;
}

/** How long a read of one small file may take before it counts as hanging. */
constexpr int hangTimeoutMs = 10000;
} // namespace tonefold::test
