#include "ui/WindowFocusMemory.h"

namespace WindowFocusMemory
{
void rememberFocusIn (juce::Component& anyComponentOfTheWindow)
{
    auto* peer = anyComponentOfTheWindow.getPeer();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (peer == nullptr || focused == nullptr || focused->getPeer() != peer || peer->getLastFocusedSubcomponent() == focused)
        return;

    // Losing and gaining the window's focus at once leaves the focus where it is and notes it.
    peer->handleFocusLoss();
    peer->handleFocusGain();
}
} // namespace WindowFocusMemory
