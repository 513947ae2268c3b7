/*
 * Calls the standalone hooks directly, without starting the application: the search for the
 * Options button in a component tree, and the saving of state and window position into a settings
 * file. The component trees are small ones built by each test, and the settings file lies in a
 * temporary folder, so no real settings are touched. The global hook pointers are only checked for
 * being null here.
 */
#include "app/StandaloneHooks.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using tonefold::test::TempFolder;

namespace
{
/** The wrapper's settings file, in a folder of the test's own. */
juce::PropertiesFile settingsFileIn (const TempFolder& folder)
{
    // The file is passed explicitly below, so it decides where the settings go. PropertiesFile
    // cannot be copied; returning it as a temporary builds it directly in the caller's variable.
    juce::PropertiesFile::Options options;
    options.applicationName = "Tonefold";
    options.filenameSuffix = ".settings";
    options.folderName = folder.get().getFullPathName();
    return juce::PropertiesFile (folder / "Tonefold.settings", options);
}
} // namespace

TEST (StandaloneHooksTest, OutsideTheApplicationAllHooksAreNull)
{
    EXPECT_EQ (standaloneDeviceManagerHook, nullptr);
    EXPECT_EQ (hideOptionsButtonHook, nullptr);
    EXPECT_EQ (saveStandaloneStateHook, nullptr);
}

TEST (StandaloneHooksTest, HidesAnOptionsButtonTwoLevelsDown)
{
    juce::Component root, middle;
    juce::TextButton other ("Other"), options ("Options");
    root.addAndMakeVisible (middle);
    root.addAndMakeVisible (other);
    middle.addAndMakeVisible (options);

    EXPECT_EQ (standaloneHooks::findOptionsButton (&root), &options);
    EXPECT_TRUE (standaloneHooks::hideOptionsButton (&root));
    EXPECT_FALSE (options.isVisible());
    EXPECT_TRUE (other.isVisible());
}

TEST (StandaloneHooksTest, ButtonTextMustMatchExactly)
{
    juce::Component root;
    // One differs only in case and the other only by a trailing space, so a search that ignored
    // either would hide a button here.
    juce::TextButton lower ("options"), label ("Options ");
    root.addAndMakeVisible (lower);
    root.addAndMakeVisible (label);

    EXPECT_FALSE (standaloneHooks::hideOptionsButton (&root));
    // A null root is allowed and counts as nothing found.
    EXPECT_FALSE (standaloneHooks::hideOptionsButton (nullptr));
    EXPECT_TRUE (lower.isVisible());
}

TEST (StandaloneHooksTest, FirstMatchInChildOrderWins)
{
    juce::Component root, first;
    juce::TextButton deep ("Options"), shallow ("Options");
    root.addAndMakeVisible (first);
    first.addAndMakeVisible (deep);
    root.addAndMakeVisible (shallow);

    // The search goes down into a child before it looks at the next sibling; going level by level
    // would return shallow instead.
    EXPECT_EQ (standaloneHooks::findOptionsButton (&root), &deep);
}

TEST (StandaloneHooksTest, SavesStateDeviceSetupAndMuteFlagIntoTheSettingsFile)
{
    TempFolder folder;
    auto settings = settingsFileIn (folder);

    TonefoldProcessor processor (folder.get());
    juce::AudioDeviceManager deviceManager;

    standaloneHooks::saveStandaloneState (&settings, &processor, &deviceManager, true);

    EXPECT_TRUE (settings.containsKey ("filterState"));
    // The default is false, so true can only come from a stored value.
    EXPECT_TRUE (settings.getBoolValue ("shouldMuteInput", false));
    ASSERT_TRUE ((folder / "Tonefold.settings").existsAsFile());
    // Nothing is left pending: the values were written to the disk, not just set in memory.
    EXPECT_FALSE (settings.needsToBeSaved());
}

TEST (StandaloneHooksTest, SavingWithoutSettingsDoesNothing)
{
    // The test passes if the call returns at all with every pointer null.
    standaloneHooks::saveStandaloneState (nullptr, nullptr, nullptr, false);
    SUCCEED();
}

TEST (StandaloneHooksTest, TheWindowsPlaceIsStoredButNotTheFullScreenOne)
{
    TempFolder folder;
    auto settings = settingsFileIn (folder);

    juce::DocumentWindow window ("Tonefold", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setBounds (320, 110, 800, 600);
    window.setVisible (true);

    standaloneHooks::saveWindowPosition (&settings, window);
    // A missing key would read as 0, so coordinates other than 0 show that the position was really
    // stored.
    EXPECT_EQ (settings.getIntValue ("windowX"), 320);
    EXPECT_EQ (settings.getIntValue ("windowY"), 110);

    // Full screen, the window sits in the screen's corner; the place the user gave it stays stored.
    juce::Desktop::getInstance().setKioskModeComponent (&window);
    standaloneHooks::saveWindowPosition (&settings, window);
    // The kiosk component is a setting of the whole desktop, so it is cleared before the window is
    // destroyed and other tests run.
    juce::Desktop::getInstance().setKioskModeComponent (nullptr);
    EXPECT_EQ (settings.getIntValue ("windowX"), 320);
    EXPECT_EQ (settings.getIntValue ("windowY"), 110);

    // Without settings the call has nowhere to store the position and must simply return.
    standaloneHooks::saveWindowPosition (nullptr, window);
}
