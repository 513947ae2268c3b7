#include "ui/RecordOverlay.h"

#include "platform/DesktopWindowStacking.h"
#include "platform/ForegroundProcess.h"
#include "platform/WindowInputShape.h"

RecordOverlay::RecordOverlay (bool hasOwnWindow)
    : ownWindow (hasOwnWindow)
{
    addChildComponent (toast);
    addChildComponent (badge);
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    setVisible (false);

    if (ownWindow)
    {
        // Kept over the editor by raising it on the screen (DesktopWindowStacking::raise): an
        // always-on-top window would stand in front of the editor in the framework's desktop list
        // and take the editor's clicks.
        setSize (1, 1); // a window of no size is refused by some window systems
        // No task-bar entry, never the focus, clicks pass through to what lies below.
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                      | juce::ComponentPeer::windowIgnoresKeyPresses);

        // A window that ignores clicks still catches them on X11: they reach the editor only when
        // the window has no input area at all.
        WindowInputShape::passClicksThrough (*this);
    }
}

RecordOverlay::~RecordOverlay()
{
    stopTimer();

    if (ownWindow)
        removeFromDesktop();
}

void RecordOverlay::attachTo (juce::Component* component, juce::Rectangle<int> area, int newTopInset)
{
    target = component;
    targetArea = area;

    if (newTopInset != topInset)
    {
        topInset = newTopInset;
        resized();
    }

    updateBounds();
}

void RecordOverlay::updateBounds()
{
    if (! ownWindow)
    {
        setBounds (targetArea);
        return;
    }

    if (target == nullptr || targetArea.isEmpty())
        return;

    const auto onScreen = target->localAreaToGlobal (targetArea);

    if (onScreen != getBounds())
        setBounds (onScreen);
}

void RecordOverlay::refreshVisibility()
{
    updateBounds();

    if (! isVisible() && (! ownWindow || isThisProcessInForeground()))
    {
        setVisible (true);

        if (! ownWindow)
            toFront (false);
    }

    // The editor's window may have been raised over this one since it was shown; on X11 toFront
    // does not move a window the window manager leaves alone.
    if (ownWindow && isVisible())
        DesktopWindowStacking::raise (*this);

    if (! isTimerRunning())
        startTimer (followIntervalMs);
}

void RecordOverlay::showMessage (const juce::String& text, int durationMs)
{
    refreshVisibility();
    toast.show (text, durationMs);
}

void RecordOverlay::showWarning (const juce::String& text, int durationMs)
{
    refreshVisibility();
    toast.show (text, durationMs, Toast::Form::warning);
}

void RecordOverlay::showBadge (bool active)
{
    refreshVisibility();
    badge.show (active);
}

void RecordOverlay::resized()
{
    const auto w = getWidth();
    const auto toastWidth = juce::jmin (juce::jmax (w - 24, 120), toast.preferredWidth());
    toast.setBounds (w - toastWidth - 12, topInset + 12, toastWidth, 44);
    badge.setBounds (16, 12, 96, 18);
}

void RecordOverlay::timerCallback()
{
    if (ownWindow)
    {
        if (target == nullptr || ! target->isShowing())
        {
            setVisible (false);
            stopTimer();
            return;
        }

        const auto foreground = isThisProcessInForeground();

        if (foreground != isVisible())
        {
            setVisible (foreground);

            if (foreground)
                DesktopWindowStacking::raise (*this);
        }

        if (foreground)
            updateBounds();
    }

    // A fading toast is already hidden, but its fade is drawn in this layer until it ends.
    if (toast.isVisible() || badge.isVisible() || toast.isFading())
        return;

    setVisible (false);
    stopTimer();
}
