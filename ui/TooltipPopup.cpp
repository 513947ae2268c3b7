/*
 * Gives a null parent, so tips open as desktop windows of their own, and returns an empty string
 * when none may show.
 */
#include "ui/TooltipPopup.h"

TooltipPopup::TooltipPopup()
    : juce::TooltipWindow (nullptr, delayMs)
{
}

juce::String TooltipPopup::getTipFor (juce::Component& component)
{
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || component.isCurrentlyBlockedByAnotherModalComponent())
        return {};

    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        return client->getTooltip();

    return {};
}
