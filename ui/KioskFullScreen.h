#pragma once

#include <JuceHeader.h>

/** The editor's full-screen mode, through the desktop's kiosk mode: the component becomes the
    kiosk-mode component, or, when it already is, kiosk mode ends. Nothing for a null component.
    Message thread. */
void toggleKioskFullScreen (juce::Component* component);

/** Whether the component is the desktop's current kiosk-mode component. */
bool isKioskFullScreen (const juce::Component* component);
