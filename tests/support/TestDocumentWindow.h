#pragma once

#include <JuceHeader.h>

namespace tonefold::test
{
/** A window like the application's: a document window with its own (non-native) title bar and
    every title-bar button. It lets go of its content without deleting it, and its close button
    does nothing, so a test decides when it goes. */
class TestDocumentWindow final : public juce::DocumentWindow
{
public:
    explicit TestDocumentWindow (bool resizable, juce::Point<int> topLeft = { 40, 40 })
        : juce::DocumentWindow ("Tonefold", juce::Colours::black, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (false);

        if (resizable)
            setResizable (true, false);   // the window's own constrainer, no corner resizer

        setTopLeftPosition (topLeft);
    }

    ~TestDocumentWindow() override   { clearContentComponent(); }

    /** Puts content into the window, sized to it, and shows the window. */
    void show (juce::Component& content)
    {
        setContentNonOwned (&content, true);
        setVisible (true);
    }

    void closeButtonPressed() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestDocumentWindow)
};
} // namespace tonefold::test
