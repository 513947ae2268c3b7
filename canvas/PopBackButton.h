#pragma once

#include "canvas/FrameChromeButton.h"

/** "Bring back" on the placeholder a popped-out widget leaves in its frame. Message thread. */
class PopBackButton final : public FrameChromeButton
{
public:
    PopBackButton() = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopBackButton)
};
