/*
 * Freezes the window manager of one display and edits window size hints for tests that need
 * requests to the manager to go unanswered. The constructor looks the manager up through /proc,
 * stops it and keeps its process id only if the signal went through; that id is the sole state,
 * and resume and the destructor both act on it. The hint rewrite is independent of the class and
 * opens and closes its own X connection on each call.
 */
#include "support/StalledWindowManager.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <dlfcn.h>
#include <signal.h>

namespace tonefold::test
{
namespace
{
    /** A file of /proc whole, NUL bytes and all: File::loadFileAsData also checks what it read
        against the file's size, which /proc gives as 0. */
    std::string readWhole (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary);
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

    /** The process of that name whose environment holds this process's DISPLAY; 0 if none. */
    int managerOfThisDisplay (const juce::String& processName)
    {
        // Without DISPLAY there is nothing to match, so the search ends before any process is
        // looked at.
        const auto* display = std::getenv ("DISPLAY");

        if (display == nullptr)
            return 0;

        const auto wanted = std::string ("DISPLAY=") + display;

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            // Folders such as "self" give 0 here and are skipped; numbered folders are processes.
            const auto pid = entry.getFile().getFileName().getIntValue();
            const auto folder = entry.getFile().getFullPathName().toStdString();

            // The name in comm ends with a newline, hence the trim. The kernel cuts it to 15
            // characters, so a longer processName finds nothing.
            if (pid <= 0 || juce::String (readWhole (folder + "/comm")).trim() != processName)
                continue;

            const auto environment = readWhole (folder + "/environ");

            // Entries are separated by NUL and compared whole: with ":9" wanted, a process on
            // ":99" does not match. An environment that cannot be read comes back empty, and the
            // search moves on to the next process.
            for (size_t from = 0; from < environment.size();)
            {
                // The last entry may lack its NUL; find then gives npos, which min turns into the
                // end of the text.
                const auto end = std::min (environment.find ('\0', from), environment.size());

                if (environment.compare (from, end - from, wanted) == 0)
                    return pid;

                from = end + 1;
            }
        }

        return 0;
    }

    /** Xlib's XSizeHints, field for field, and the flags of a position and size of the window's
        own (USPosition, USSize, PPosition, PSize). */
    struct SizeHints
    {
        // Xlib allocates and fills this struct, so the order and types of the fields must stay as
        // they are.
        long flags;
        int x, y, width, height;
        int minWidth, minHeight, maxWidth, maxHeight, widthIncrement, heightIncrement;
        int minAspect[2], maxAspect[2];
        int baseWidth, baseHeight, gravity;
    };

    constexpr long placeAndSizeFlags = (1L << 0) | (1L << 1) | (1L << 2) | (1L << 3);

    /** The few Xlib calls wanted, loaded at run time as the other test helpers load them. */
    struct Xlib
    {
        using OpenDisplay = void* (*) (const char*);
        using CloseDisplay = int (*) (void*);
        using AllocSizeHints = SizeHints* (*) ();
        using GetHints = int (*) (void*, unsigned long, SizeHints*, long*);
        using SetHints = void (*) (void*, unsigned long, SizeHints*);
        using Sync = int (*) (void*, int);
        using Free = int (*) (void*);

        Xlib()
        {
            library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

            if (library == nullptr)
                return;

            openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
            closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));
            allocSizeHints = reinterpret_cast<AllocSizeHints> (dlsym (library, "XAllocSizeHints"));
            getHints = reinterpret_cast<GetHints> (dlsym (library, "XGetWMNormalHints"));
            setHints = reinterpret_cast<SetHints> (dlsym (library, "XSetWMNormalHints"));
            sync = reinterpret_cast<Sync> (dlsym (library, "XSync"));
            free = reinterpret_cast<Free> (dlsym (library, "XFree"));
        }

        ~Xlib()
        {
            if (library != nullptr)
                dlclose (library);
        }

        bool isUsable() const noexcept
        {
            // One missing function makes the whole set unusable, so callers check once and then
            // call freely.
            return openDisplay != nullptr && closeDisplay != nullptr && allocSizeHints != nullptr && getHints != nullptr
                   && setHints != nullptr && sync != nullptr && free != nullptr;
        }

        void* library = nullptr;
        OpenDisplay openDisplay = nullptr;
        CloseDisplay closeDisplay = nullptr;
        AllocSizeHints allocSizeHints = nullptr;
        GetHints getHints = nullptr;
        SetHints setHints = nullptr;
        Sync sync = nullptr;
        Free free = nullptr;
    };
} // namespace

StalledWindowManager::StalledWindowManager (const juce::String& processName)
{
    const auto found = managerOfThisDisplay (processName);

    // A process that could not be stopped is not recorded, so it is never sent SIGCONT either.
    if (found > 0 && ::kill (found, SIGSTOP) == 0)
        pid = found;
}

StalledWindowManager::~StalledWindowManager()
{
    resume();
}

void StalledWindowManager::resume()
{
    // The guard matters: kill with pid 0 would signal this process's whole group.
    if (pid > 0)
        ::kill (pid, SIGCONT);

    // Makes a second call, such as the destructor's after an explicit resume, do nothing.
    pid = 0;
}

bool clearPlaceFromHints (unsigned long window)
{
    // Declared first so that the library is unloaded last, after the display is closed.
    const Xlib x;

    if (! x.isUsable())
        return false;

    auto* display = x.openDisplay (nullptr);

    if (display == nullptr)
        return false;

    auto* hints = x.allocSizeHints();
    long supplied = 0;
    // XGetWMNormalHints returns 0 when the window has no such property; nothing is written then
    // and the result is false.
    const auto cleared = hints != nullptr && x.getHints (display, window, hints, &supplied) != 0;

    if (cleared)
    {
        // Clears the lowest four bits only: flags of 0x35 become 0x30, so the size limits still
        // count.
        hints->flags &= ~placeAndSizeFlags;
        x.setHints (display, window, hints);
        // Waits until the server has handled the change, so the caller sees it in place on return.
        x.sync (display, 0);
    }

    if (hints != nullptr)
        x.free (hints);

    x.closeDisplay (display);
    return cleared;
}
} // namespace tonefold::test
