#include "processor/StandaloneMidiDeviceManager.h"

#include "processor/StandaloneHooks.h"

namespace
{
juce::AudioDeviceManager* standaloneManager()
{
    return standaloneDeviceManager();
}

class HookedMidiDeviceManager final : public StandaloneMidiDeviceManager
{
public:
    bool exists() override
    {
        return standaloneManager() != nullptr;
    }

    bool isMidiInputDeviceEnabled (const juce::String& identifier) override
    {
        auto* manager = standaloneManager();
        return manager != nullptr && manager->isMidiInputDeviceEnabled (identifier);
    }

    void setMidiInputDeviceEnabled (const juce::String& identifier, bool enabled) override
    {
        if (auto* manager = standaloneManager())
            manager->setMidiInputDeviceEnabled (identifier, enabled);
    }

    juce::String getDefaultMidiOutputIdentifier() override
    {
        if (auto* manager = standaloneManager())
            return manager->getDefaultMidiOutputIdentifier();

        return {};
    }

    void setDefaultMidiOutputDevice (const juce::String& identifier) override
    {
        if (auto* manager = standaloneManager())
            manager->setDefaultMidiOutputDevice (identifier);
    }
};
} // namespace

std::unique_ptr<StandaloneMidiDeviceManager> StandaloneMidiDeviceManager::createFromHook()
{
    return std::make_unique<HookedMidiDeviceManager>();
}
