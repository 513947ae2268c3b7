#pragma once

#include <JuceHeader.h>

#include <functional>

/** The base of every widget settings page. The host (the inspector) assigns onContentChanged; the
    page calls it whenever its content height may have changed. Message thread only. */
class SettingsEditorBase : public juce::Component
{
public:
    SettingsEditorBase() = default;
    ~SettingsEditorBase() override = default;

    std::function<void()> onContentChanged;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsEditorBase)
};
