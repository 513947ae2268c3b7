#include "editor/WindowContentConstrainer.h"

#include "editor/WindowSizing.h"

void ContentAspectConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                            const juce::Rectangle<int>& limits, bool isStretchingTop,
                                            bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    // The chrome counts only while it is a small part of the window; the same amounts come off the
    // previous bounds, so the base class compares like with like.
    const auto top = windowsizing::countedChrome (chromeHeight, bounds.getHeight());
    const auto side = windowsizing::countedChrome (chromeWidth, bounds.getWidth());

    const auto reduce = [top, side] (juce::Rectangle<int> r)
    {
        return r.withSize (juce::jmax (1, r.getWidth() - side), juce::jmax (1, r.getHeight() - top));
    };

    auto content = reduce (bounds);
    const auto previousContent = reduce (previousBounds);

    juce::ComponentBoundsConstrainer::checkBounds (content, previousContent, limits, isStretchingTop,
                                                   isStretchingLeft, isStretchingBottom, isStretchingRight);

    // The reduced rectangles keep their top-left corner, so the base class already anchors a dragged
    // top or left edge at the far edge of the whole window: only the size gets the chrome back.
    content.setSize (content.getWidth() + side, content.getHeight() + top);

    bounds = content;
}
