#include "processor/AudioDeviceReopener.h"

#include "platform/CrashSignals.h"

namespace
{
// A driver that hangs longer than this in its open call is left to finish on its own at quit.
constexpr int finishWaitMs = 10000;
} // namespace

AudioDeviceReopener::AudioDeviceReopener()
    : juce::Thread ("Audio device reopen"), alive (std::make_shared<std::atomic<bool>> (true))
{
}

AudioDeviceReopener::~AudioDeviceReopener()
{
    alive->store (false);
    stopThread (finishWaitMs);
}

bool AudioDeviceReopener::start (juce::AudioDeviceManager& managerToReopen)
{
    if (busy)
        return false;

    // The thread of the last reopen has posted its message and is about to return.
    waitForThreadToExit (finishWaitMs);

    manager = &managerToReopen;
    busy = true;

    if (startThread())
        return true;

    busy = false;
    return false;
}

void AudioDeviceReopener::run()
{
    platform::ensureAlternateSignalStack();
    manager->closeAudioDevice();
    manager->restartLastAudioDevice();

    juce::MessageManager::callAsync ([this, flag = alive]
    {
        if (! flag->load())
            return;

        busy = false;

        if (onFinished != nullptr)
            onFinished();
    });
}
