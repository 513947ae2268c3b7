#include "editor/OptionsWindow.h"

#include <gtest/gtest.h>

#include <memory>

TEST (OptionsWindowTest, TheSmallestHeightFollowsTheDisplay)
{
    struct Case
    {
        int displayHeight;
        int minimumHeight;
    };

    const Case cases[] {
        { 600, 552 },    // the user area less 48
        { 400, 480 },    // never below 480
        { 528, 480 },
        { 748, 700 },
        { 1440, 700 },   // never above 700
        { 0, 700 },      // no display known
        { -5, 700 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.displayHeight);
        EXPECT_EQ (OptionsWindow::minimumHeightFor (c.displayHeight), c.minimumHeight);
    }
}

TEST (OptionsWindowTest, TitledOptionsWithOnlyACloseButtonOnTheNativeTitleBar)
{
    OptionsWindow window (juce::Colours::black);

    EXPECT_EQ (window.getName(), "Options");
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton,
               juce::ComponentPeer::windowHasCloseButton);
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMaximiseButton, 0);
}

TEST (OptionsWindowTest, TheCloseButtonOnlyAsksTheOwnerWhichMayDeleteTheWindow)
{
    auto window = std::make_unique<OptionsWindow> (juce::Colours::black);

    // Without a callback nothing happens.
    window->closeButtonPressed();
    ASSERT_NE (window, nullptr);

    int calls = 0;
    window->onClose = [&]
    {
        ++calls;
        window.reset();
    };

    window->closeButtonPressed();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (window, nullptr);
}

TEST (OptionsWindowTest, ItsContentIsNotOwnedAndOutlivesTheWindow)
{
    juce::Component content;
    content.setSize (100, 100);

    {
        OptionsWindow window (juce::Colours::black);
        window.setContentNonOwned (&content, false);
        EXPECT_EQ (content.getParentComponent() != nullptr, true);
    }

    EXPECT_EQ (content.getParentComponent(), nullptr);
}

TEST (OptionsWindowTest, TheWindowLetsGoOfItsLookAndFeelBeforeTearingDown)
{
    juce::Component content;
    content.setSize (100, 100);

    // The look and feel goes first: a window still holding it would trip the framework's check.
    auto lookAndFeel = std::make_unique<juce::LookAndFeel_V4>();
    auto window = std::make_unique<OptionsWindow> (juce::Colours::black);
    window->setLookAndFeel (lookAndFeel.get());
    window->setContentNonOwned (&content, false);

    juce::WeakReference<juce::LookAndFeel> watched (lookAndFeel.get());
    window.reset();
    EXPECT_EQ (&content.getLookAndFeel() == lookAndFeel.get(), false);
    lookAndFeel.reset();
    EXPECT_EQ (watched.get(), nullptr);
}
