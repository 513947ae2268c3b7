/*
 * Keeps an opaque, checkered desktop window directly beneath a target component and matched to its
 * screen bounds. setTarget registers as the target's listener and starts a timer; the listener
 * callbacks react at once, while the timer catches what they miss and hides the window when the
 * target's own window leaves the screen. Both routes share followTarget for the bounds and
 * moveBehindTarget for the stacking, whose latest result is kept in behindTarget.
 */
#include "canvas/CanvasBackdrop.h"

#include "platform/DesktopWindowStacking.h"

CanvasBackdrop::CanvasBackdrop()
{
    setOpaque (true);
    setVisible (false);
    addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                  | juce::ComponentPeer::windowIgnoresKeyPresses);
}

CanvasBackdrop::~CanvasBackdrop()
{
    // The timer and the listener are cut off first, so neither calls back while the window is
    // being torn down.
    stopTimer();

    if (auto* watched = target.getComponent())
        watched->removeComponentListener (this);

    removeFromDesktop();
    target = nullptr;
    tile = {};
}

//==============================================================================
void CanvasBackdrop::setTarget (juce::Component* component)
{
    if (auto* previous = target.getComponent(); previous != nullptr && previous != component)
        previous->removeComponentListener (this);

    target = component;

    // A running timer is left on: its next tick finds no target and hides the window.
    if (component == nullptr)
        return;

    // Adding twice is harmless: the listener list keeps one entry per listener.
    component->addComponentListener (this);
    // The order matters: bounds are set before the window appears, and moveBehindTarget does
    // nothing while it is hidden.
    followTarget();
    setVisible (true);
    moveBehindTarget();

    if (! isTimerRunning())
        startTimer (followIntervalMs);
}

void CanvasBackdrop::setColour (juce::uint32 argb)
{
    if (argb == colour)
        return;

    colour = argb;
    tile = makeTile (colour);
    repaint();
}

// Two diagonally opposite quarters get a slightly contrasting shade and the other two keep the
// ground colour, so the repeated tile forms a checkerboard.
juce::Image CanvasBackdrop::makeTile (juce::uint32 argb)
{
    const juce::Colour ground (argb);
    juce::Image image (juce::Image::RGB, tileSize, tileSize, false, juce::NativeImageType());

    juce::Graphics g (image);
    g.fillAll (ground);

    const auto half = tileSize / 2;
    g.setColour (ground.contrasting (0.055f));
    g.fillRect (0, 0, half, half);
    g.fillRect (half, half, half, half);
    return image;
}

//==============================================================================
bool CanvasBackdrop::isTargetShowing() const
{
    auto* watched = target.getComponent();

    if (watched == nullptr)
        return false;

    // Asks the parent, not the target itself: a hidden target in a showing parent still counts as
    // showing, and followTarget then leaves the last bounds alone.
    if (auto* parent = watched->getParentComponent())
        return parent->isShowing();

    auto* peer = watched->getPeer();
    return peer != nullptr && ! peer->isMinimised();
}

void CanvasBackdrop::followTarget()
{
    auto* watched = target.getComponent();

    if (watched == nullptr || ! watched->isVisible() || ! isTargetShowing())
        return;

    const auto screen = watched->getScreenBounds();

    if (screen != getBounds())
        setBounds (screen);
}

void CanvasBackdrop::moveBehindTarget()
{
    auto* watched = target.getComponent();

    if (watched == nullptr || ! isVisible())
        return;

    // Desktop windows are stacked against desktop windows only.
    if (auto* window = watched->getTopLevelComponent(); window->isOnDesktop())
        behindTarget = DesktopWindowStacking::placeDirectlyBelow (*this, *window);
}

//==============================================================================
void CanvasBackdrop::paint (juce::Graphics& g)
{
    // Covers a first paint before setColour has built a tile, which includes a call that passed
    // the initial colour and returned early.
    if (! tile.isValid())
        tile = makeTile (colour);

    g.setTiledImageFill (tile, 0, 0, 1.0f);
    g.fillAll();
}

bool CanvasBackdrop::isTargetWindowOnScreen() const
{
    auto* watched = target.getComponent();

    if (watched == nullptr || ! isTargetShowing())
        return false;

    // The window manager leaves this window alone: it does not hide it with the main window when
    // that is minimised or the user moves to another desktop, so that is watched for here.
    auto* window = watched->getTopLevelComponent();
    return ! window->isOnDesktop() || DesktopWindowStacking::isShownOnCurrentDesktop (*window);
}

void CanvasBackdrop::timerCallback()
{
    if (! isTargetWindowOnScreen())
    {
        // Left on screen, it would stand alone where the main window was and take its clicks.
        if (isVisible())
        {
            setVisible (false);
            behindTarget = false;
        }

        return;
    }

    // Runs before the window is shown again, so it reappears at the target's current place.
    followTarget();

    if (! isVisible())
    {
        setVisible (true);
        // Restarts the count, as the window is stacked right here and the next periodic check can
        // wait a full interval.
        tickCount = 0;
        moveBehindTarget();
        return;
    }

    // Restacking runs only on every ticksPerZOrderCheck-th tick, while the bounds are compared on
    // each one.
    if (++tickCount >= ticksPerZOrderCheck)
    {
        tickCount = 0;
        moveBehindTarget();
    }
}

void CanvasBackdrop::componentMovedOrResized (juce::Component&, bool, bool)
{
    followTarget();
}

// Restacks at once when the target is raised, without waiting for the periodic check.
void CanvasBackdrop::componentBroughtToFront (juce::Component&)
{
    moveBehindTarget();
}

void CanvasBackdrop::componentBeingDeleted (juce::Component& component)
{
    // A later setTarget starts the timer again, since it tests isTimerRunning.
    stopTimer();
    component.removeComponentListener (this);
    target = nullptr;
    behindTarget = false;
    setVisible (false);
}
