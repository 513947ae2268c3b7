#pragma once

#include <JuceHeader.h>

#include <memory>

/** Shows content in the framework's call-out box as a window of its own, pointing at screenArea
    (screen coordinates) and drawn with the look and feel of owner, the component it was opened
    from. The box keeps no margin round the content: the program's look draws no frame or arrow,
    so the content's own panel is all that shows, and where windows cannot be see-through (no
    compositing manager) a margin would show as a black frame. The box owns the content and closes
    on a click outside it or on Escape. Message thread only. */
juce::CallOutBox& launchDesktopCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea,
                                        juce::Component& owner);
