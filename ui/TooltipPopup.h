#pragma once

#include <JuceHeader.h>

/** The tooltip window of the process: shows the tooltip of whatever the pointer rests on, in any of
    the program's windows (the editor, the options window, pop-outs, the floating controls). The
    editors share one (hold it in a juce::SharedResourcePointer), so a tip never shows twice when a
    host opens several. Message thread only. */
class TooltipPopup final : public juce::TooltipWindow
{
public:
    TooltipPopup();

    /** The pointer's resting place: how long, in milliseconds, before a tip appears. */
    static constexpr int delayMs = 700;

    /** The tip of a component under the pointer while no button is held and no modal window
        blocks it. Unlike the framework's rule this does not wait for the process to own the
        keyboard focus: the X11 port reports that only after one of its windows took the focus, so
        tips never showed on a window the user had not clicked, nor ever in a host's window. */
    juce::String getTipFor (juce::Component&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipPopup)
};
