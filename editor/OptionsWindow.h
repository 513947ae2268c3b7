#pragma once

#include <JuceHeader.h>

#include <functional>

/** The desktop window titled "Options" that shows the editor's options panel. The panel is
    non-owned content: it belongs to the editor and keeps its page, search and scroll position
    when the window goes. The close button only asks the owner (onClose), which then deletes the
    window. Message thread. */
class OptionsWindow final : public juce::DocumentWindow,
                            private juce::Timer
{
public:
    /** Titled "Options" on the given background, with a close button only and the native title
        bar; not on the desktop yet, so that its window is made at the place it is given. */
    explicit OptionsWindow (juce::Colour background);
    ~OptionsWindow() override;

    /** The close button was pressed; the owner deletes the window. */
    std::function<void()> onClose;

    void closeButtonPressed() override;

    static constexpr int initialWidth = 820;
    static constexpr int initialHeight = 640;
    static constexpr int minWidth = 660;
    static constexpr int maxWidth = 1100;
    static constexpr int maxHeight = 1000;

    /** The smallest height the window may take on a display whose user area is this many pixels
        high: that height less 48, kept within 480..700; 700 when no display is known (0 or less). */
    static int minimumHeightFor (int displayUserAreaHeight);

    /** Where the window opens. The remembered bounds (the content's, as boundsToRemember gives
        them) are kept when their top edge, just below the title bar, still lies well on one of the
        displays' user areas; their size is brought within the
        limits. Otherwise the window takes its initial width and its smallest height, centred on
        the main display's user area (at the origin when none is known). */
    static juce::Rectangle<int> placementFor (juce::Rectangle<int> remembered,
                                              const juce::Array<juce::Rectangle<int>>& displayUserAreas,
                                              juce::Rectangle<int> mainUserArea);

    /** The window's place to remember: its content's bounds on the screen. Given back to showAt,
        the window opens there again. */
    juce::Rectangle<int> boundsToRemember() const;

    /** Puts the window on the desktop with its content at this place (as placementFor and
        boundsToRemember give it). A window manager may take the place of a window that has no
        frame yet for its frame's place, which would leave the content lower and to the right by
        the frame, and the window creeping so at every opening; and one that finds no place in
        the window's hints as it maps it puts the window where its own policy puts new ones. Once
        the frame is known, a window found elsewhere than this place is moved back, once. */
    void showAt (juce::Rectangle<int> place);

    /** How long after the frame is known a window found elsewhere is still put back. */
    static constexpr int placeWatchMs = 1500;

    /** How long after showAt the window is watched at most, whether or not its frame ever became
        known: without a window manager, or with one that never says, no frame is. */
    static constexpr int longestWatchMs = 4000;

    /** Whether the window still watches for its frame to move it (after showAt). */
    bool isWatchingPlace() const   { return isTimerRunning(); }

private:
    void timerCallback() override;

    juce::Rectangle<int> intendedPlace;
    juce::uint32 shownAtMs = 0, frameKnownAtMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionsWindow)
};
