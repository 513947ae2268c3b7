#pragma once

#include <JuceHeader.h>

/** The aspect lock of the application window: the ratio and size limits hold for the editor, the
    window's content, rather than for the whole window with its title bar and side frame. The
    window's extra height and width over the editor are given to it (chromeHeight, chromeWidth)
    and taken off before the usual checks, then added back. Message thread only. */
class ContentAspectConstrainer final : public juce::ComponentBoundsConstrainer
{
public:
    ContentAspectConstrainer() = default;

    int chromeHeight = 0;   // the window's height over the editor's, in px
    int chromeWidth = 0;    // the window's width over the editor's, in px

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentAspectConstrainer)
};
