#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Hands one argument (the absolute path of a file or folder, or a web address) to the desktop's
    opener, xdg-open, found along PATH. The opener is started directly with the argument as its
    only argument, never through a shell, so no character of a name can run a command; the
    program never starts the file itself. The opener runs in a session of its own, without the
    program's open files, and is reaped in the background. Ok once it has started; otherwise a
    failure whose message tells the user what is missing. Any thread. */
juce::Result openWithDesktop (const juce::String& argument);

/** The first xdg-open along PATH (only absolute entries count); File() when there is none. */
juce::File findDesktopOpener();
} // namespace platform
