/*
 * Both functions ask the desktop itself, so no state is kept here.
 */
#include "ui/KioskFullScreen.h"

void toggleKioskFullScreen (juce::Component* component)
{
    if (component == nullptr)
        return;

    auto& desktop = juce::Desktop::getInstance();

    if (desktop.getKioskModeComponent() == component)
        desktop.setKioskModeComponent (nullptr);
    else
        desktop.setKioskModeComponent (component);
}

bool isKioskFullScreen (const juce::Component* component)
{
    // Without the null test, a null component would match the null that stands for no kiosk mode.
    return component != nullptr && juce::Desktop::getInstance().getKioskModeComponent() == component;
}
