#include "editor/OptionsWindow.h"

namespace
{
// Room kept below the window for the task bar and the window's own frame.
constexpr int displayMarginPx = 48;

constexpr int lowestMinimumHeight = 480;
constexpr int highestMinimumHeight = 700;
} // namespace

OptionsWindow::OptionsWindow (juce::Colour background)
    : juce::DocumentWindow ("Options", background, juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
}

OptionsWindow::~OptionsWindow()
{
    // The owner's reset may be what is deleting this window; never call back into it from here.
    onClose = nullptr;

    // The shared look and feel lives on; the window must not be left pointing at it while its
    // base classes tear down the title bar and the content.
    setLookAndFeel (nullptr);
}

void OptionsWindow::closeButtonPressed()
{
    // The callback usually deletes this window, so it runs from a copy, not from the member.
    if (auto callback = onClose)
        callback();
}

int OptionsWindow::minimumHeightFor (int displayUserAreaHeight)
{
    if (displayUserAreaHeight <= 0)
        return highestMinimumHeight;

    return juce::jlimit (lowestMinimumHeight, highestMinimumHeight, displayUserAreaHeight - displayMarginPx);
}
