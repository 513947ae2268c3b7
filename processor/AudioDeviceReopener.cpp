/*
 * Restarts an audio device while a busy flag and a scoped guard turn others away; both end before
 * onFinished, which may then use the manager.
 */
#include "processor/AudioDeviceReopener.h"

#include "processor/StandaloneHooks.h"

bool AudioDeviceReopener::reopen (juce::AudioDeviceManager& manager)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (busy)
        return false;

    {
        const juce::ScopedValueSetter<bool> running (busy, true);
        const ScopedStandaloneDeviceReopen guard;
        manager.closeAudioDevice();
        manager.restartLastAudioDevice();
    }

    if (onFinished != nullptr)
        onFinished();

    return true;
}
