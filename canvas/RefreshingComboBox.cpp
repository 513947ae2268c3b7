/*
 * Runs the owner's hook, then opens the list with its changes.
 */
#include "canvas/RefreshingComboBox.h"

void RefreshingComboBox::showPopup()
{
    if (onBeforePopup)
        onBeforePopup();

    juce::ComboBox::showPopup();
}
