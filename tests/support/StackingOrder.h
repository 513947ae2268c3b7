#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tonefold::test
{
/** The stacking order of the display's top-level windows (the root window's children, lowest
    first) as the X server reports it, read on a connection of the test's own. */
std::vector<unsigned long> topLevelStackingOrder();

/** The root's child that holds the component's desktop window: a window manager's frame, or the
    window itself; 0 without a window. */
unsigned long topLevelWindowOf (juce::Component& component);

/** Where the component's top-level window stands in topLevelStackingOrder; -1 when it is not
    there. Positions read in two calls may not compare: other programs' windows come and go. */
int stackPositionOf (juce::Component& component);

/** Whether upper's top-level window lies somewhere above lower's, both on the display, read in
    one snapshot of the order. */
bool isStackedAbove (juce::Component& upper, juce::Component& lower);

/** Whether lower's top-level window lies directly below upper's, read in one snapshot. */
bool isStackedDirectlyBelow (juce::Component& lower, juce::Component& upper);
} // namespace tonefold::test
