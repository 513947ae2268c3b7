/*
 * Keeps a small button window pinned to the top-right corner of another component. showFor stores
 * the target and its area, places the window and starts the timer. Each tick then reads the
 * target's screen position and the process's foreground state again, until the target goes away or
 * hideControls stops it.
 */
#include "ui/FloatingControls.h"

#include "platform/ForegroundProcess.h"

FloatingControls::FloatingControls()
{
    button.setStyle (IconTextButton::field);
    button.setIcon (IconTextButton::target);
    button.setTooltip ("Leave focus mode");
    button.onClick = [this]
    {
        if (onLeaveFocusMode != nullptr)
            onLeaveFocusMode();
    };
    addAndMakeVisible (button);

    setOpaque (false);
    setVisible (false);
    setAlwaysOnTop (true);
    setSize (buttonSize, buttonSize);
    // No task-bar entry and no title bar; the window never takes the keyboard.
    addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
}

FloatingControls::~FloatingControls()
{
    stopTimer();
    removeFromDesktop();
    onLeaveFocusMode = nullptr;
}

void FloatingControls::showFor (juce::Component* newTarget, juce::Rectangle<int> area)
{
    target = newTarget;
    targetArea = area;
    updatePosition();

    if (! isVisible() && isThisProcessInForeground())
    {
        setVisible (true);
        // false brings the window up without asking for keyboard focus.
        toFront (false);
    }

    // Starts even when the window stayed hidden above, since the tick is what shows it once the
    // process comes to the foreground.
    if (! isTimerRunning())
        startTimer (followIntervalMs);
}

void FloatingControls::updatePosition()
{
    if (target == nullptr || targetArea.isEmpty())
        return;

    // 40 is the 28-pixel button plus a 12-pixel gap: an area ending at x = 800 puts the button at
    // 760 to 788.
    const juce::Rectangle<int> corner (targetArea.getRight() - 40, targetArea.getY() + 8, buttonSize, buttonSize);
    const auto onScreen = target->localAreaToGlobal (corner);

    if (onScreen != getBounds())
        setBounds (onScreen);
}

void FloatingControls::hideControls()
{
    stopTimer();
    setVisible (false);
}

void FloatingControls::resized()
{
    button.setBounds (getLocalBounds());
}

void FloatingControls::timerCallback()
{
    // Hidden or not on screen includes a minimised top-level window.
    if (target == nullptr || ! target->isVisible() || ! target->isShowing())
    {
        hideControls();
        return;
    }

    const auto foreground = isThisProcessInForeground();

    if (foreground != isVisible())
    {
        setVisible (foreground);

        if (foreground)
            toFront (false);
    }

    if (foreground)
        updatePosition();
}
