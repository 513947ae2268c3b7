/*
 * Finds and hides the "Options" button in a component tree, and copies the standalone state into a
 * property set. saveWindowPosition only sets values, while saveStandaloneState ends by writing the
 * file, so the position must be stored first to be part of that write.
 */
#include "app/StandaloneHooks.h"

#include "app/StandaloneSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace standaloneHooks
{
juce::TextButton* findOptionsButton (juce::Component* root)
{
    if (root == nullptr)
        return nullptr;

    for (auto* child : root->getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == "Options")
                return button;

        // A child is tested before its own descendants, and its whole subtree before the next
        // sibling.
        if (auto* found = findOptionsButton (child))
            return found;
    }

    return nullptr;
}

bool hideOptionsButton (juce::Component* root)
{
    if (auto* button = findOptionsButton (root))
    {
        button->setVisible (false);
        return true;
    }

    return false;
}

void saveStandaloneState (juce::PropertySet* settings,
                          juce::AudioProcessor* processor,
                          juce::AudioDeviceManager* deviceManager,
                          bool shouldMuteInput)
{
    if (settings == nullptr)
        return;

    if (processor != nullptr)
    {
        juce::MemoryBlock data;
        processor->getStateInformation (data);
        settings->setValue ("filterState", data.toBase64Encoding());
    }

    // The mute flag is stored only along with a device manager; without one its earlier value
    // stays.
    if (deviceManager != nullptr)
    {
        const auto xml = deviceManager->createStateXml();
        settings->setValue ("audioSetup", xml.get());
        settings->setValue ("shouldMuteInput", shouldMuteInput);
    }

    // StandaloneSettings is a PropertySet but no PropertiesFile, so each needs its own cast.
    if (auto* own = dynamic_cast<StandaloneSettings*> (settings))
        own->saveIfNeeded();
    else if (auto* file = dynamic_cast<juce::PropertiesFile*> (settings))
        file->saveIfNeeded();
}

void saveWindowPosition (juce::PropertySet* settings, const juce::Component& window)
{
    if (settings == nullptr || juce::Desktop::getInstance().getKioskModeComponent() == &window)
        return;

    settings->setValue ("windowX", window.getX());
    settings->setValue ("windowY", window.getY());
}
} // namespace standaloneHooks
