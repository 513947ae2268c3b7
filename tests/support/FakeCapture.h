#pragma once

#include "capture/CaptureBackends.h"

#include <atomic>
#include <thread>

namespace tonefold::test
{
/** A scriptable window video recorder: remembers what it was given and lets a test play the
    recorder's side (pull audio, fail, finish). */
class FakeVideoRecorder final : public VideoRecorder
{
public:
    bool start (juce::ComponentPeer* window, const VideoTakeSettings& s, AudioPull pull,
                ErrorCallback error, FinishedCallback finished) override
    {
        ++starts;
        lastWindow = window;
        settings = s;
        audioPull = std::move (pull);
        onError = std::move (error);
        onFinished = std::move (finished);

        if (! startResult)
        {
            if (onError != nullptr)
                onError (startFailureText);

            return false;
        }

        recording = true;
        return true;
    }

    void stop() override
    {
        ++stops;
        recording = false;

        if (finishOnStop && onFinished != nullptr)
            onFinished (settings.outputPath, true, false);
    }

    bool isRecording() const override { return recording; }
    bool canWriteH264InMov() const override { return h264InMov; }

    bool startResult = true;
    bool h264InMov = true;
    juce::String startFailureText { "fake recorder refused" };
    bool finishOnStop = true;

    int starts = 0, stops = 0;
    bool recording = false;
    juce::ComponentPeer* lastWindow = nullptr;
    VideoTakeSettings settings;
    AudioPull audioPull;
    ErrorCallback onError;
    FinishedCallback onFinished;
};

class FakeLiveOutput final : public LiveOutput
{
public:
    bool start (juce::ComponentPeer* window, int inset, const juce::String& name, int mode, juce::String& error) override
    {
        ++starts;
        lastWindow = window;
        topInset = inset;
        senderName = name;
        alphaMode = mode;

        if (! startResult)
        {
            error = startFailureText;
            return false;
        }

        running = true;
        return true;
    }

    void stop() override { ++stops; running = false; }
    bool isRunning() const override { return running; }

    bool startResult = true;
    juce::String startFailureText { "fake output refused" };
    int starts = 0, stops = 0;
    bool running = false;
    juce::ComponentPeer* lastWindow = nullptr;
    int topInset = -1, alphaMode = -1;
    juce::String senderName;
};

class FakeDesktopCapture final : public DesktopAudioCapture
{
public:
    bool start (DataCallback data, FormatCallback format, ErrorCallback error) override
    {
        ++starts;
        onData = std::move (data);
        onFormat = std::move (format);
        onError = std::move (error);
        running = startResult;
        return startResult;
    }

    void stop() override { ++stops; running = false; }
    bool isRunning() const override { return running; }

    bool startResult = true;
    int starts = 0, stops = 0;
    bool running = false;
    DataCallback onData;
    FormatCallback onFormat;
    ErrorCallback onError;
};

/** A scriptable camera: the test publishes frames and status texts on its side, can make stop
    block until released, and is told (through the shared Record) when and on which thread the
    object was stopped and deleted, which outlives the object. */
class FakeCameraCapture final : public CameraCapture
{
public:
    /** What happened to one fake, kept beyond its deletion. */
    struct Record
    {
        std::atomic<int> starts { 0 }, requestStops { 0 }, stops { 0 };
        std::atomic<int> lastDeviceIndex { -2 };
        std::atomic<bool> deleted { false };
        std::thread::id deletedOn;
        int serial = 0;
    };

    explicit FakeCameraCapture (std::shared_ptr<Record> recordToUse = std::make_shared<Record>())
        : record (std::move (recordToUse)) {}

    ~FakeCameraCapture() override
    {
        record->deletedOn = std::this_thread::get_id();
        record->deleted = true;

        if (onDeleted != nullptr)
            onDeleted (record->serial);
    }

    bool start (int deviceIndex, StatusCallback callback) override
    {
        ++record->starts;
        record->lastDeviceIndex = deviceIndex;
        onStatus = std::move (callback);
        running = true;
        return true;
    }

    void requestStop() override { ++record->requestStops; }

    void stop() override
    {
        ++record->stops;

        if (blockStop != nullptr)
            blockStop->wait (-1);

        running = false;
    }

    bool isRunning() const override { return running; }
    juce::int64 frameCount() const override { return frames.load(); }

    juce::Image latestFrame() const override
    {
        const juce::ScopedLock sl (frameLock);
        return latest;
    }

    /** The capture thread's side: a new image and one more frame. */
    void publish (const juce::Image& image)
    {
        {
            const juce::ScopedLock sl (frameLock);
            latest = image;
        }

        ++frames;
    }

    /** A status text as the capture's thread would post it (call on the message thread). */
    void reportStatus (const juce::String& text)
    {
        if (onStatus != nullptr)
            onStatus (text);
    }

    std::shared_ptr<Record> record;
    StatusCallback onStatus;

    /** When set, stop waits for it to be signalled. */
    juce::WaitableEvent* blockStop = nullptr;

    /** Called from the destructor with the record's serial (on the deleting thread). */
    std::function<void (int)> onDeleted;

private:
    mutable juce::CriticalSection frameLock;
    juce::Image latest;
    std::atomic<juce::int64> frames { 0 };
    std::atomic<bool> running { false };
};

/** A camera back-end of fakes: every capture it makes is kept reachable (until deleted) so that
    tests can drive the newest one, and the device list is the test's. */
struct FakeCameraBackend
{
    std::unique_ptr<CameraCapture> create()
    {
        auto record = std::make_shared<Record>();
        record->serial = (int) records.size();
        records.push_back (record);
        auto capture = std::make_unique<FakeCameraCapture> (record);
        capture->blockStop = blockStops;
        made.push_back (capture.get());
        return capture;
    }

    std::function<std::unique_ptr<CameraCapture>()> creator()
    {
        return [this] { return create(); };
    }

    std::function<juce::StringArray()> lister()
    {
        return [this] { ++listCalls; return devices; };
    }

    /** The capture made last; only while its record says it is not deleted. */
    FakeCameraCapture& newest() { return *made.back(); }

    using Record = FakeCameraCapture::Record;
    std::vector<std::shared_ptr<Record>> records;
    std::vector<FakeCameraCapture*> made;
    juce::StringArray devices;
    int listCalls = 0;
    juce::WaitableEvent* blockStops = nullptr;
};
} // namespace tonefold::test
