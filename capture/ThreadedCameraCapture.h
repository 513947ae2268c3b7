#pragma once

#include "capture/CameraCapture.h"
#include "platform/CameraBackend.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

/** A camera read on a thread of its own through a CameraBackend: opens the chosen camera in its
    best mode up to 1280 x 720, converts every frame into a new opaque ARGB image, publishes it as
    the latest frame and counts it. Failures are logged and, as a sentence for the user, handed to
    the status callback on the message thread; the thread then ends (the widget decides when to try
    again).

    Threads: start, stop and the destructor on the message thread or the reaper's; requestStop,
    isRunning, frameCount and latestFrame from any thread. */
class ThreadedCameraCapture final : public CameraCapture,
                                    private juce::Thread
{
public:
    /** One camera as the widget's settings list it. */
    struct DeviceInfo
    {
        juce::String displayName;  // friendlyName, numbered when an earlier camera has the same one
        juce::String friendlyName; // "Camera" when the system names none
        juce::String link;
    };

    explicit ThreadedCameraCapture (std::unique_ptr<CameraBackend> backendToUse);
    ~ThreadedCameraCapture() override;

    bool start (int deviceIndex, StatusCallback onStatus) override;
    void requestStop() override;
    void stop() override;
    bool isRunning() const override;
    juce::int64 frameCount() const override;
    juce::Image latestFrame() const override;

    /** The cameras in link order (case ignored), named for the user; unnamed ones become
        "Camera", and a name seen before gets " (2)", " (3)"... Cameras without a link are left out. */
    static std::vector<DeviceInfo> enumerateCameras (CameraBackend& backend);

    /** The display names of enumerateCameras. */
    static juce::StringArray listDevices (CameraBackend& backend);

    /** The index of the mode to open: the largest within 1280 x 720 (the format deciding only
        between equal sizes: NV12, YUYV, RGB32, converted RGB24, then MJPG), else the smallest; -1
        when no mode has a size and a readable format. */
    static int chooseMode (const std::vector<CameraBackend::Mode>& modes);

    /** The sentence for a failed open. */
    static juce::String openErrorText (std::uint32_t code);

    /** The sentence for a failed read. */
    static juce::String readErrorText (std::uint32_t code);

    static constexpr const char* threadName = "Tonefold Camera";

private:
    /** What posted status messages share with the object: cleared first by the destructor, and
        the callback is called under its lock, so nothing reaches a destroyed capture. */
    struct StatusChannel
    {
        juce::CriticalSection lock;
        bool alive = true;
        StatusCallback onStatus;
    };

    void run() override;
    void capture();
    bool readFormat();
    void reportStatus (const juce::String& message);
    void publish (const CameraBackend::Frame& frame);

    std::unique_ptr<CameraBackend> backend;
    int deviceIndex = -1;
    CameraBackend::Mode frameMode; // capture thread only
    bool formatLogged = false;
    juce::String deviceName;

    mutable juce::CriticalSection frameLock;
    juce::Image latestImage;
    std::atomic<juce::int64> framesDelivered { 0 };
    std::atomic<bool> delivering { false };

    std::shared_ptr<StatusChannel> status = std::make_shared<StatusChannel>();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadedCameraCapture)
};
