#include "platform/X11ClipboardOwner.h"

#include "platform/CrashSignals.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace
{
constexpr auto ownershipWait = std::chrono::seconds (2);

bool isUnreserved (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

/** The text in Latin-1, or false when a character does not fit. */
bool toLatin1 (const juce::String& text, std::string& result)
{
    result.clear();

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c > 0xff)
            return false;

        result.push_back ((char) c);
    }

    return true;
}
} // namespace

struct X11ClipboardOwner::Connection
{
    ::Display* display = nullptr;
    ::Window window = 0;
    int wakeFd = -1;

    Atom selection = None, targets = None, timestamp = None, utf8 = None, text = None, plainUtf8 = None,
         plain = None, uriList = None, gnomeFiles = None, stampProperty = None;

    // Shared with the offering thread, under the owner's lock.
    juce::StringArray paths;
    juce::String offeredText;
    juce::uint64 requested = 0, handled = 0;
    bool owning = false;
    bool quitting = false;

    // The serving thread's own.
    juce::uint64 awaited = 0;
    bool awaitingStamp = false;
    Time ownedSince = CurrentTime;

    void wake() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
    }
};

X11ClipboardOwner::X11ClipboardOwner (const juce::String& selectionToOwn)
    : selectionName (selectionToOwn)
{
}

X11ClipboardOwner::~X11ClipboardOwner()
{
    // Never connected, or no display to connect to.
    if (connection == nullptr || connection->display == nullptr)
        return;

    if (thread.joinable())
    {
        {
            const std::scoped_lock hold (lock);
            connection->quitting = true;
        }

        connection->wake();
        thread.join();
    }

    XDestroyWindow (connection->display, connection->window);
    XCloseDisplay (connection->display);
    ::close (connection->wakeFd);
}

bool X11ClipboardOwner::connect()
{
    if (connection != nullptr)
        return connection->display != nullptr;

    connection = std::make_unique<Connection>();
    auto& c = *connection;
    c.display = XOpenDisplay (nullptr);

    if (c.display == nullptr)
        return false;

    // When the server goes away, the program closes in order on its message thread; Xlib must
    // not end the process from this connection's thread first.
    XSetIOErrorExitHandler (c.display, [] (Display*, void*) {}, nullptr);

    c.wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

    if (c.wakeFd < 0)
    {
        XCloseDisplay (c.display);
        c.display = nullptr;
        return false;
    }

    // Never mapped: it only owns the selection and receives the stamp's property change.
    c.window = XCreateSimpleWindow (c.display, DefaultRootWindow (c.display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput (c.display, c.window, PropertyChangeMask);

    auto atom = [&c] (const char* name) { return XInternAtom (c.display, name, False); };
    c.selection = atom (selectionName.toRawUTF8());
    c.targets = atom ("TARGETS");
    c.timestamp = atom ("TIMESTAMP");
    c.utf8 = atom ("UTF8_STRING");
    c.text = atom ("TEXT");
    c.plainUtf8 = atom ("text/plain;charset=utf-8");
    c.plain = atom ("text/plain");
    c.uriList = atom ("text/uri-list");
    c.gnomeFiles = atom ("x-special/gnome-copied-files");
    c.stampProperty = atom ("TONEFOLD_CLIPBOARD_STAMP");
    XFlush (c.display);

    thread = std::thread ([this] { run(); });
    return true;
}

bool X11ClipboardOwner::offer (const juce::StringArray& paths, const juce::String& text)
{
    if (! connect())
        return false;

    std::unique_lock hold (lock);
    auto& c = *connection;
    c.paths = paths;
    c.offeredText = text;
    const auto generation = ++c.requested;
    c.wake();

    // One round trip to the display server; a server that does not answer in time leaves the
    // offer to be made when it does.
    answered.wait_for (hold, ownershipWait, [&c, generation] { return c.handled >= generation; });
    return c.handled >= generation && c.owning;
}

void X11ClipboardOwner::setText (const juce::String& text)
{
    const std::scoped_lock hold (lock);

    if (connection != nullptr)
        connection->offeredText = text;
}

bool X11ClipboardOwner::owns() const
{
    const std::scoped_lock hold (lock);
    return connection != nullptr && connection->owning;
}

juce::String X11ClipboardOwner::fileUri (const juce::String& path)
{
    juce::String uri ("file://");
    const auto utf8 = path.toStdString();

    for (const auto byte : utf8)
    {
        const auto c = (unsigned char) byte;

        if (isUnreserved (c))
            uri << juce::String::charToString ((juce::juce_wchar) c);
        else
            uri << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return uri;
}

juce::String X11ClipboardOwner::uriList (const juce::StringArray& paths)
{
    juce::String list;

    for (const auto& path : paths)
        list << fileUri (path) << "\r\n";

    return list;
}

juce::String X11ClipboardOwner::gnomeCopiedFiles (const juce::StringArray& paths)
{
    juce::StringArray lines { "copy" };

    for (const auto& path : paths)
        lines.add (fileUri (path));

    return lines.joinIntoString ("\n");
}

void X11ClipboardOwner::run()
{
    platform::ensureAlternateSignalStack();

    auto& c = *connection;
    auto* display = c.display;

    // The largest property one request can carry, less room for the request's own fields.
    const auto requestUnits = XExtendedMaxRequestSize (display) > 0 ? XExtendedMaxRequestSize (display)
                                                                    : XMaxRequestSize (display);
    const auto maxBytes = juce::jmin (maxAnswerBytes, (size_t) requestUnits * 4 - 1024);

    auto answer = [&] (const XSelectionRequestEvent& request)
    {
        juce::StringArray paths;
        juce::String text;
        bool owning;

        {
            const std::scoped_lock hold (lock);
            paths = c.paths;
            text = c.offeredText;
            owning = c.owning;
        }

        XSelectionEvent reply {};
        reply.type = SelectionNotify;
        reply.display = display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.property = None;
        reply.time = request.time;

        // Clients from before the property field name the target as the property.
        const auto property = request.property != None ? request.property : request.target;
        const auto target = request.target;
        std::string latin1;
        const auto fitsLatin1 = toLatin1 (text, latin1);

        const auto inTime = request.time == CurrentTime || c.ownedSince == CurrentTime || request.time >= c.ownedSince;

        if (owning && request.selection == c.selection && inTime)
        {
            auto put = [&] (Atom type, int format, const void* data, size_t items, size_t bytes)
            {
                if (bytes > maxBytes)
                    return;

                XChangeProperty (display, request.requestor, property, type, format, PropModeReplace,
                                 static_cast<const unsigned char*> (data), (int) items);
                reply.property = property;
            };

            auto putText = [&] (Atom type, const std::string& bytes)
            {
                put (type, 8, bytes.data(), bytes.size(), bytes.size());
            };

            if (target == c.targets)
            {
                // Atoms go over the wire as 32 bits, but Xlib takes them as longs.
                std::vector<long> offered { (long) c.targets, (long) c.timestamp, (long) c.uriList, (long) c.gnomeFiles,
                                            (long) c.utf8, (long) c.text, (long) c.plainUtf8 };

                if (fitsLatin1)
                {
                    offered.push_back ((long) XA_STRING);
                    offered.push_back ((long) c.plain);
                }

                put (XA_ATOM, 32, offered.data(), offered.size(), offered.size() * 4);
            }
            else if (target == c.timestamp)
            {
                const long stamp = (long) c.ownedSince;
                put (XA_INTEGER, 32, &stamp, 1, 4);
            }
            else if (target == c.uriList)
            {
                putText (c.uriList, uriList (paths).toStdString());
            }
            else if (target == c.gnomeFiles)
            {
                putText (c.gnomeFiles, gnomeCopiedFiles (paths).toStdString());
            }
            else if (target == c.utf8 || target == c.text)
            {
                putText (c.utf8, text.toStdString());
            }
            else if (target == c.plainUtf8)
            {
                putText (c.plainUtf8, text.toStdString());
            }
            else if ((target == XA_STRING || target == c.plain) && fitsLatin1)
            {
                putText (target, latin1);
            }
        }

        XSendEvent (display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*> (&reply));
    };

    auto handle = [&] (XEvent& event)
    {
        switch (event.type)
        {
            case PropertyNotify:
                // The server's time of the stamp: ownership is taken as of then.
                if (c.awaitingStamp && event.xproperty.window == c.window && event.xproperty.atom == c.stampProperty)
                {
                    c.awaitingStamp = false;
                    c.ownedSince = event.xproperty.time;
                    XSetSelectionOwner (display, c.selection, c.window, c.ownedSince);
                    const auto owning = XGetSelectionOwner (display, c.selection) == c.window;

                    {
                        const std::scoped_lock hold (lock);
                        c.owning = owning;
                        c.handled = c.awaited;
                    }

                    answered.notify_all();
                }
                break;

            case SelectionClear:
                if (event.xselectionclear.window == c.window && event.xselectionclear.selection == c.selection)
                {
                    const std::scoped_lock hold (lock);
                    c.owning = false;
                }
                break;

            case SelectionRequest:
                answer (event.xselectionrequest);
                break;

            default:
                break;
        }
    };

    for (;;)
    {
        {
            const std::scoped_lock hold (lock);

            if (c.quitting)
                break;

            // A new offer takes the selection as of a time the server gives: an empty append to a
            // property of the window comes back as a PropertyNotify carrying it.
            if (c.requested != c.handled && ! c.awaitingStamp)
            {
                c.awaited = c.requested;
                c.awaitingStamp = true;
                XChangeProperty (display, c.window, c.stampProperty, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
            }
        }

        // XPending sends what is buffered and reads what has arrived, so once it finds nothing
        // queued the connection has nothing unseen. No other Xlib call may come between it and the
        // wait: a flush, for one, also reads, and an event it took in would wait unseen in the
        // queue until the next one arrived.
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            handle (event);
        }

        pollfd watched[2] {};
        watched[0].fd = ConnectionNumber (display);
        watched[0].events = POLLIN;
        watched[1].fd = c.wakeFd;
        watched[1].events = POLLIN;

        if (::poll (watched, 2, -1) < 0 && errno != EINTR)
            break;

        if ((watched[1].revents & POLLIN) != 0)
        {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto consumed = ::read (c.wakeFd, &count, sizeof (count));
        }

        // The server closed the connection: nothing more can be answered.
        if ((watched[0].revents & (POLLHUP | POLLERR)) != 0)
            break;
    }

    if (c.owning)
        XSetSelectionOwner (display, c.selection, None, c.ownedSince);

    XFlush (display);
}
