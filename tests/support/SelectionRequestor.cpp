/*
 * Plays the pasting side of an X selection transfer, and can also take a selection away from its
 * owner. The constructor opens a connection and makes one small window, which serves both as the
 * requestor that answers are addressed to and as the owner in takeSelection. Both calls use the
 * connection without checking it, so isConnected must be true first.
 */
#include "support/SelectionRequestor.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

namespace tonefold::test
{
namespace
{
::Display* x (void* display) { return static_cast<::Display*> (display); }
} // namespace

SelectionRequestor::SelectionRequestor()
    : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;

    // Never mapped, so nothing appears on the screen; it exists to hold the property and receive
    // events.
    window = XCreateSimpleWindow (x (display), DefaultRootWindow (x (display)), 0, 0, 1, 1, 0, 0, 0);
    property = atom ("TONEFOLD_TEST_PASTE");
}

SelectionRequestor::~SelectionRequestor()
{
    if (display == nullptr)
        return;

    XDestroyWindow (x (display), window);
    XCloseDisplay (x (display));
}

unsigned long SelectionRequestor::atom (const juce::String& name) const
{
    return XInternAtom (x (display), name.toRawUTF8(), False);
}

std::string SelectionRequestor::nameOf (unsigned long a) const
{
    auto* name = XGetAtomName (x (display), a);
    std::string result (name != nullptr ? name : "");
    XFree (name);
    return result;
}

SelectionRequestor::Answer SelectionRequestor::request (const juce::String& selection, const juce::String& target)
{
    Answer answer;
    auto* d = x (display);
    // The owner writes its data into the property on this window, and the SelectionNotify awaited
    // below tells that it is done.
    XConvertSelection (d, atom (selection), atom (target), property, window, CurrentTime);
    XFlush (d);

    // The owner answers from a thread of its own, on a display that parallel tests keep busy: a
    // loaded machine can hold it off for many seconds.
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    XEvent event;

    while (! XCheckTypedWindowEvent (d, window, SelectionNotify, &event))
    {
        if (juce::Time::getMillisecondCounter() > end)
            return answer;

        // The check above does not block, so this sleeps until the connection has data, at most 50
        // ms, before the deadline is looked at again.
        pollfd watched { ConnectionNumber (d), POLLIN, 0 };
        ::poll (&watched, 1, 50);
    }

    if (event.xselection.property == None)
        return answer;

    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;

    // The length counts 32-bit units, so up to 64 MiB is read. True deletes the property once it
    // is read to its end, leaving none of it for the next request.
    if (XGetWindowProperty (d, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                            &items, &after, &data) != Success)
        return answer;

    answer.given = true;
    answer.type = nameOf (type);

    // Xlib hands over format 32 items as longs, also where a long has 64 bits, hence the casts
    // below.
    if (format == 8)
        answer.bytes.assign (reinterpret_cast<const char*> (data), items);
    else if (format == 32 && type == XA_ATOM)
        for (unsigned long i = 0; i < items; ++i)
            answer.bytes += nameOf ((Atom) reinterpret_cast<const long*> (data)[i]) + "\n";
    else if (format == 32 && items > 0)
        answer.bytes = std::to_string (reinterpret_cast<const long*> (data)[0]);

    XFree (data);
    return answer;
}

void SelectionRequestor::takeSelection (const juce::String& selection)
{
    // The XSync returns only after the server has handled the change, so a caller can rely on the
    // new owner at once.
    XSetSelectionOwner (x (display), atom (selection), window, CurrentTime);
    XSync (x (display), False);
}
} // namespace tonefold::test
