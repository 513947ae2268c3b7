#pragma once

#include <juce_core/juce_core.h>

/** Keeps X errors that the framework's own display connection raises away from the process's X
    error handler, for as long as any guard exists.

    X errors go to one handler per process. The application's framework installs one that drops
    them, but a plug-in's does not, so there the handler is the host's, which usually ends the
    process. Windows of ours can be gone before the framework is done with them (a hosted editor's
    window that its plug-in removed, or a window of ours that the host destroyed together with its
    own parent window before it let us tear ours down), and the framework's requests on them then
    raise BadWindow. While a guard exists, errors on the framework's connection are logged (the
    first few) and dropped; errors on any other connection, the host's own included, go to the
    handler that was installed before. The last guard to go puts that handler back, after the
    replies still under way have been read. Any thread. */
class X11ErrorGuard final
{
public:
    X11ErrorGuard();
    ~X11ErrorGuard();

    /** Errors on the framework's connection dropped so far in this process. */
    static int droppedErrorCount() noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE (X11ErrorGuard)
};
