#pragma once

#include <JuceHeader.h>

/** An opaque desktop window that sits directly behind a watched window and keeps its screen
    bounds, painting a faint checkerboard in the canvas colour. While the main window is
    transparent (for live output or video with alpha) the user still sees a calm canvas behind it,
    and the captured window content stays transparent.

    It ignores mouse clicks and key presses and has no taskbar button, and the window manager
    leaves it alone, so it is placed directly below the target's window (or the window manager's
    frame around it) without asking. The target's window may still be raised or lowered by the
    window manager, so the order is re-asserted once a second. For the same reason it hides itself
    while the target's window is minimised, unmapped or on another desktop, and comes back beneath
    it when the window does. Message thread only. */
class CanvasBackdrop final : public juce::Component,
                             public juce::Timer,
                             public juce::ComponentListener
{
public:
    /** Hidden until it gets a target. */
    CanvasBackdrop();
    ~CanvasBackdrop() override;

    /** Watches the component (never owned; null stops watching): the backdrop then follows its
        screen bounds, shows and moves behind it, and checks every 100 ms. */
    void setTarget (juce::Component* component);
    juce::Component* getTarget() const noexcept   { return target.getComponent(); }

    /** The canvas colour the checks are made from; the same colour again changes nothing. */
    void setColour (juce::uint32 argb);
    juce::uint32 getColour() const noexcept       { return colour; }

    /** Takes the target's screen bounds, unless it is hidden or not showing (minimised). */
    void followTarget();

    /** Whether the last placement left the backdrop directly below the target's window. */
    bool isBehindTarget() const noexcept          { return behindTarget; }

    /** The 28 x 28 checker tile; null until the first paint or colour change. */
    const juce::Image& getTile() const noexcept   { return tile; }

    /** The tile for a colour: the colour with two 14 px squares of its contrasting colour at
        amount 0.055 (lighter on a dark colour, darker on a light one). */
    static juce::Image makeTile (juce::uint32 argb);

    static constexpr int tileSize = 28;
    static constexpr int followIntervalMs = 100;
    static constexpr int ticksPerZOrderCheck = 10;   // once a second at 100 ms

    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBroughtToFront (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;

private:
    bool isTargetShowing() const;
    bool isTargetWindowOnScreen() const;
    void moveBehindTarget();

    juce::Image tile;
    juce::Component::SafePointer<juce::Component> target;
    juce::uint32 colour = 0xFF000000;
    int tickCount = 0;
    bool behindTarget = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CanvasBackdrop)
};
