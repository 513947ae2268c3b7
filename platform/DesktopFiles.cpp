/*
 * Sends each request either to an installed replacement handler or, with the path to open worked
 * out first, to platform::openWithDesktop. Both routes start from one shared handler slot that has
 * no lock, so setting it and handing files over must stay on the same thread.
 */
#include "platform/DesktopFiles.h"

#include "log/Log.h"
#include "platform/DesktopOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
DesktopFileHandler& installedHandler()
{
    static DesktopFileHandler handler;
    return handler;
}
} // namespace

// A path that does not exist is not a directory either, so revealing a missing /a/b.wav still
// gives /a.
juce::File desktopTargetFor (DesktopFileAction action, const juce::File& file)
{
    // Linux file managers have no common way to select an item, so revealing a file opens the
    // folder that holds it and revealing a folder opens the folder itself.
    if (action == DesktopFileAction::reveal && ! file.isDirectory())
        return file.getParentDirectory();

    return file;
}

juce::Result handFileToDesktop (DesktopFileAction action, const juce::File& file)
{
    // An empty std::function tests false, which selects the desktop route below.
    if (const auto& handler = installedHandler())
    {
        // The handler receives the file as requested, not the derived target, and even an empty
        // one.
        handler (action, file);
        return juce::Result::ok();
    }

    if (file == juce::File())
        return juce::Result::fail ("There is nothing to open.");

    const auto target = desktopTargetFor (action, file);
    const auto result = platform::openWithDesktop (target.getFullPathName());

    if (result.failed())
    {
        logLine ("Could not hand " + target.getFullPathName() + " to the desktop: " + result.getErrorMessage());

        // Returns without waiting for the user, so the caller has the failure while the box is
        // still open.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                action == DesktopFileAction::reveal ? "Can't show the folder"
                                                                                    : "Can't open the file",
                                                result.getErrorMessage() + "\n\n" + target.getFullPathName());
    }

    return result;
}

void setDesktopFileHandlerForTesting (DesktopFileHandler handler)
{
    installedHandler() = std::move (handler);
}
