#include "editor/HostedPluginWindow.h"

HostedPluginWindow::HostedPluginWindow (const juce::String& name)
    : juce::DocumentWindow (name, juce::Colour (0xff1e1e1e), juce::DocumentWindow::closeButton, true)
{
}

HostedPluginWindow::~HostedPluginWindow()
{
    // The owner's reset may be what is deleting this window; never call back into it from here.
    onClose = nullptr;
}

void HostedPluginWindow::closeButtonPressed()
{
    // The callback usually deletes this window, so it runs from a copy, not from the member.
    if (auto callback = onClose)
        callback();
}
