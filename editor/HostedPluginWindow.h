#pragma once

#include <JuceHeader.h>

#include <functional>

/** The window that shows a hosted plug-in's own editor. It owns that editor as its content; the
    close button only asks its owner (onClose), which then deletes the window. Message thread. */
class HostedPluginWindow final : public juce::DocumentWindow
{
public:
    /** Titled name, with a close button only, placed on the desktop; the content comes later. */
    explicit HostedPluginWindow (const juce::String& name);
    ~HostedPluginWindow() override;

    /** The close button was pressed; the owner deletes the window. */
    std::function<void()> onClose;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedPluginWindow)
};
