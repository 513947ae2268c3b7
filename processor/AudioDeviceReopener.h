#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>

/** Closes a device manager's audio device and opens the last one again on a thread of its own:
    a driver takes a second or more to do that, and the message thread must keep drawing frames
    meanwhile. While it is busy nothing else may use the device manager; when it is done,
    onFinished runs on the message thread. The destructor waits for a reopen under way. */
class AudioDeviceReopener final : private juce::Thread
{
public:
    AudioDeviceReopener();
    ~AudioDeviceReopener() override;

    /** Message thread. False, starting nothing, while a reopen is under way. */
    bool start (juce::AudioDeviceManager& manager);

    /** Message thread: true from start until just before onFinished runs. */
    bool isBusy() const noexcept   { return busy; }

    std::function<void()> onFinished;

private:
    void run() override;

    juce::AudioDeviceManager* manager = nullptr;
    bool busy = false;
    std::shared_ptr<std::atomic<bool>> alive;   // the posted "finished" message checks it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceReopener)
};
