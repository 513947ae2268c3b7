#pragma once

#include "canvas/WidgetCanvas.h"

namespace tonefold::test
{
/** Points every canvas's layout files at a folder for as long as it lives, then gives the folder
    back that was set before, also when a test returns early on a failed assertion. */
class ScopedLayoutFolder final
{
public:
    explicit ScopedLayoutFolder (const juce::File& folder)
        : previous (WidgetCanvas::getLayoutFolder())
    {
        WidgetCanvas::setLayoutFolder (folder);
    }

    ~ScopedLayoutFolder() { WidgetCanvas::setLayoutFolder (previous); }

private:
    juce::File previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedLayoutFolder)
};
} // namespace tonefold::test
