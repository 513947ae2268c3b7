#pragma once

#include "canvas/FrameChromeButton.h"

/** The settings button a selected frame shows in edit mode. Message thread. */
class WidgetGearButton final : public FrameChromeButton
{
public:
    WidgetGearButton() = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetGearButton)
};
