#include "processor/StandaloneMidiDeviceManager.h"

#include "platform/CrashSignals.h"
#include "processor/StandaloneHooks.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace
{
/** Listens to every MIDI input the device manager has enabled, only to give the framework's MIDI
    input thread, where their messages arrive, an alternate signal stack of its own. */
class MidiThreadSignalStack final : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override
    {
        platform::ensureAlternateSignalStack();
    }
};

juce::AudioDeviceManager* standaloneManager()
{
    auto* manager = standaloneDeviceManager();

    // The application has one manager for its whole run; the listener outlives it.
    static MidiThreadSignalStack listener;
    static juce::AudioDeviceManager* listenedTo = nullptr;

    if (manager != nullptr && manager != listenedTo)
    {
        manager->addMidiInputDeviceCallback ({}, &listener);
        listenedTo = manager;
    }

    return manager;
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
