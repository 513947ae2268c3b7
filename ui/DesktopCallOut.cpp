#include "ui/DesktopCallOut.h"

juce::CallOutBox& launchDesktopCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea,
                                        juce::Component& owner)
{
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), screenArea, nullptr);

    // The framework keeps room for an arrow round the content whatever border the look asks for;
    // without an arrow the box is the content's size, placed again beside the area.
    box.setLookAndFeel (&owner.getLookAndFeel());
    box.setArrowSize (0.0f);

    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (const auto* display = displays.getDisplayForRect (screenArea))
        box.updatePosition (screenArea, display->userArea);

    return box;
}
