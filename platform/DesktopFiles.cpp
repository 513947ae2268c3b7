#include "platform/DesktopFiles.h"

namespace
{
DesktopFileHandler& installedHandler()
{
    static DesktopFileHandler handler;
    return handler;
}
} // namespace

void handFileToDesktop (DesktopFileAction action, const juce::File& file)
{
    if (const auto& handler = installedHandler())
    {
        handler (action, file);
        return;
    }

    // Linux file managers have no common way to select an item, so revealing a file opens the
    // folder that holds it and revealing a folder opens the folder itself.
    if (action == DesktopFileAction::reveal)
        file.revealToUser();
    else
        file.startAsProcess();
}

void setDesktopFileHandlerForTesting (DesktopFileHandler handler)
{
    installedHandler() = std::move (handler);
}
