#pragma once

#include <JuceHeader.h>

namespace tonefold::test
{
/** Counts the repaints a component asks for, without a window: the framework hands every repaint
    of a visible component to its cached image first, so a counting one sees each. The component
    owns it once installed. */
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    /** Makes the component visible and installs a counter on it; returns that counter. */
    static RepaintCounter& installOn (juce::Component& component)
    {
        auto* counter = new RepaintCounter();
        component.setVisible (true);
        component.setCachedComponentImage (counter);
        counter->count = 0; // installing repaints once
        return *counter;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override                          { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}

    /** The repaints asked for since the last call. */
    int take()                                             { return std::exchange (count, 0); }

    int count = 0;
};
} // namespace tonefold::test
