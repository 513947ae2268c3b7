#pragma once

#include "ui/RecBadge.h"
#include "ui/Toast.h"

/** The transparent layer over the editor's canvas that carries the notices (a Toast in the
    top-right corner) and the "REC" / "STOPPED" badge (top-left). It never takes clicks or keys.

    In the plug-in it is a child of the editor. In the standalone application it is its own
    desktop window, raised over the editor's, that follows the editor's canvas area on screen and
    shows only while this process owns the foreground, so notices never float over other
    applications; every click on it goes to the editor below. Its 33 ms follow timer runs only
    while something is shown. Message thread only. */
class RecordOverlay final : public juce::Component,
                            private juce::Timer
{
public:
    explicit RecordOverlay (bool ownWindow);
    ~RecordOverlay() override;

    static constexpr int followIntervalMs = 33;

    /** Follows area (in component's coordinates) of component; topInset moves the toast down. */
    void attachTo (juce::Component* component, juce::Rectangle<int> area, int topInset);

    /** Applies the followed area: in the editor's coordinates as a child, on screen as a window
        (only when it changed). */
    void updateBounds();

    /** Shows the layer when it may be seen, and starts the follow timer. */
    void refreshVisibility();

    /** A notice that something was done, in the toast's confirmation form. */
    void showMessage (const juce::String& text, int durationMs);

    /** A notice that something failed or cannot happen, in the toast's warning form. */
    void showWarning (const juce::String& text, int durationMs);
    void showBadge (bool active);

    bool hasOwnWindow() const noexcept                  { return ownWindow; }
    juce::Component* getTarget() const noexcept         { return target.getComponent(); }
    juce::Rectangle<int> getTargetArea() const noexcept { return targetArea; }
    int getTopInset() const noexcept                    { return topInset; }
    Toast& getToast() noexcept                          { return toast; }
    RecBadge& getBadge() noexcept                       { return badge; }
    bool isFollowing() const noexcept                   { return isTimerRunning(); }

    void resized() override;

    /** Every 33 ms while something is shown: follows the foreground and the editor (own window),
        and stops once the toast and the badge are gone. */
    void timerCallback() override;

private:
    const bool ownWindow;
    juce::Component::SafePointer<juce::Component> target;
    juce::Rectangle<int> targetArea;
    int topInset = 0;
    Toast toast;
    RecBadge badge;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordOverlay)
};
