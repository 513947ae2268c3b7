#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

/** Closes a device manager's audio device and opens the last one again, on the message thread.

    Closing and opening a device runs the processor's release and prepare, and a hosted plug-in's
    prepare, which must happen on the message thread and may lock it; done on another thread it
    could wait for the message thread while the message thread waits for a lock that thread holds,
    and a quit meanwhile would have to wait for it. The frames stop for as long as the driver takes
    instead. While it runs, the standalone device manager is unavailable to everything else
    (standaloneDeviceManager answers null). Message thread only. */
class AudioDeviceReopener final
{
public:
    AudioDeviceReopener() = default;

    /** Closes and reopens the device, then calls onFinished; false, doing nothing, when a reopen
        is already under way (a call from within one). */
    bool reopen (juce::AudioDeviceManager& manager);

    /** True only while reopen runs. */
    bool isBusy() const noexcept   { return busy; }

    std::function<void()> onFinished;

private:
    bool busy = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceReopener)
};
