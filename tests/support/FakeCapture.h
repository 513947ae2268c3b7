#pragma once

#include "capture/CaptureBackends.h"
#include "platform/CameraBackend.h"
#include "platform/TextureSenderKit.h"

#include <atomic>
#include <mutex>
#include <optional>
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
        pulling = true;
        return true;
    }

    void stop() override
    {
        ++stops;
        recording = false;

        if (finishOnStop)
            finish (settings.outputPath, true, false);
    }

    /** Ends the stopped take as the recorder's finishing does: the sound thread is gone before
        the finished report. */
    void finish (const juce::File& file, bool saved, bool atLimit)
    {
        pulling = false;

        if (onFinished != nullptr)
            onFinished (file, saved, atLimit);
    }

    bool isRecording() const override { return recording; }
    bool isPullingAudio() const override { return pulling; }
    bool canWriteH264InMov() const override { return h264InMov; }

    bool startResult = true;
    bool h264InMov = true;
    juce::String startFailureText { "fake recorder refused" };
    bool finishOnStop = true;

    int starts = 0, stops = 0;
    bool recording = false;
    bool pulling = false;   // the take's sound thread would still call the pull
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
    bool hasReceivers() const override { return receivers; }
    bool canReportReceivers() const override { return reportsReceivers; }
    bool isAnnounced() const override { return running && announced; }

    juce::StringArray senderNames() const override
    {
        if (! running)
            return {};

        juce::StringArray names;

        if (alphaMode != 1)
            names.add (senderName);

        if (alphaMode != 0)
            names.add (senderName + " Premultiplied");

        return names;
    }

    void setTopInset (int pixels) override { topInset = pixels; ++topInsetCalls; }

    bool startResult = true;
    juce::String startFailureText { "fake output refused" };
    bool receivers = false, reportsReceivers = false, announced = false;
    int starts = 0, stops = 0, topInsetCalls = 0;
    bool running = false;
    juce::ComponentPeer* lastWindow = nullptr;
    int topInset = -1, alphaMode = -1;
    juce::String senderName;
};

/** Capture back-ends of fakes: the video recorder and live output a processor makes through them
    are fakes that stay reachable here (the newest of each), scripted by the flags set beforehand. */
struct FakeCaptureBackends
{
    void install (CaptureBackends& backends)
    {
        backends.createVideoRecorder = [this]
        {
            auto fake = std::make_unique<FakeVideoRecorder>();
            fake->finishOnStop = videoFinishesOnStop;
            video = fake.get();
            return std::unique_ptr<VideoRecorder> (std::move (fake));
        };
        backends.isLiveOutputSupported = [this] { return liveSupported.load(); };
        backends.createLiveOutput = [this]
        {
            auto fake = std::make_unique<FakeLiveOutput>();
            fake->startResult = liveStarts;
            live = fake.get();
            return std::unique_ptr<LiveOutput> (std::move (fake));
        };
    }

    bool videoFinishesOnStop = true;
    bool liveStarts = true;
    std::atomic<bool> liveSupported { true }; // what the system answered about publishing
    FakeVideoRecorder* video = nullptr;
    FakeLiveOutput* live = nullptr;
};

/** A scripted texture-sharing kit. Its senders share one list of the names registered on the
    "machine" (a test may put names of other programs there), every step can be refused, and each
    sender keeps a copy of the last picture it published. A send can be made to wait for the test. */
class FakeTextureSenderKit final : public TextureSenderKit
{
public:
    /** What one sender did; the kit keeps it beyond the sender's deletion. */
    struct Record
    {
        std::atomic<int> sends { 0 }, releases { 0 }, deviceCloses { 0 };
        std::atomic<bool> deleted { false };
        juce::String requestedName, nameInUse; // under the kit's lock
        CpuTextureDevice* device = nullptr;    // under the kit's lock
        CpuTexture last;                       // under the kit's lock
        bool registered = false;               // under the kit's lock
        double framesPerSecond = 0.0;          // under the kit's lock
        std::atomic<bool> receivers { false }; // set by the test: a receiver reads the sender
    };

    class FakeSender final : public Sender
    {
    public:
        FakeSender (FakeTextureSenderKit& k, std::shared_ptr<Record> r) : kit (k), record (std::move (r)) {}

        ~FakeSender() override
        {
            release();
            record->deleted = true;
        }

        bool openDevice (CpuTextureDevice* device) override
        {
            const std::lock_guard<std::mutex> sl (kit.lock);

            if (kit.refuseDevice)
                return false;

            // Given none, the kit would make its own; any non-null marker stands for it.
            record->device = device != nullptr ? device : &kit.ownDevice;
            return true;
        }

        bool hasDevice() const override
        {
            const std::lock_guard<std::mutex> sl (kit.lock);
            return record->device != nullptr;
        }

        juce::String setName (const juce::String& name) override
        {
            const std::lock_guard<std::mutex> sl (kit.lock);
            kit.names.removeString (record->nameInUse);
            record->requestedName = name;
            record->nameInUse = {};

            if (kit.refusedNames.contains (name))
                return {};

            auto candidate = name;

            for (int n = 1; kit.names.contains (candidate); ++n)
                candidate = name + "_" + juce::String (n);

            kit.names.add (candidate);
            record->nameInUse = candidate;
            return candidate;
        }

        void setFormat (TextureFormat) override {}

        void setFrameRate (double framesPerSecond) override
        {
            const std::lock_guard<std::mutex> sl (kit.lock);
            record->framesPerSecond = framesPerSecond;
        }

        bool hasReceivers() const override { return record->receivers.load(); }

        bool send (const CpuTexture* texture) override
        {
            if (kit.blockSends != nullptr)
            {
                kit.sendWaiting.signal();
                kit.blockSends->wait (-1);
            }

            const std::lock_guard<std::mutex> sl (kit.lock);

            if (texture == nullptr || texture->width == 0 || texture->height == 0)
                return false;

            record->last = *texture;
            record->registered = true;
            ++record->sends;
            return true;
        }

        void release() override
        {
            const std::lock_guard<std::mutex> sl (kit.lock);

            if (record->nameInUse.isNotEmpty())
                ++record->releases;

            kit.names.removeString (record->nameInUse);
            record->nameInUse = {};
            record->registered = false;
        }

        void closeDevice() override
        {
            const std::lock_guard<std::mutex> sl (kit.lock);
            record->device = nullptr;
            ++record->deviceCloses;
        }

    private:
        FakeTextureSenderKit& kit;
        std::shared_ptr<Record> record;
    };

    bool isSupported() override { return supported; }
    bool canReportReceivers() const override { return reportsReceivers; }

    std::unique_ptr<Sender> createSender() override
    {
        if (! makesSenders)
            return nullptr;

        auto record = std::make_shared<Record>();
        records.push_back (record);
        return std::make_unique<FakeSender> (*this, record);
    }

    /** The sender made n-th (the output makes the straight one first). */
    Record& sender (size_t n) { return *records.at (n); }

    juce::String nameInUse (size_t n)
    {
        const std::lock_guard<std::mutex> sl (lock);
        return records.at (n)->nameInUse;
    }

    bool isRegistered (size_t n)
    {
        const std::lock_guard<std::mutex> sl (lock);
        return records.at (n)->registered;
    }

    /** A copy of the last picture sender n published. */
    CpuTexture lastPicture (size_t n)
    {
        const std::lock_guard<std::mutex> sl (lock);
        return records.at (n)->last;
    }

    CpuTextureDevice* deviceOf (size_t n)
    {
        const std::lock_guard<std::mutex> sl (lock);
        return records.at (n)->device;
    }

    /** Names registered on the machine, by this kit's senders and by "other programs". */
    juce::StringArray registeredNames()
    {
        const std::lock_guard<std::mutex> sl (lock);
        return names;
    }

    void addOtherProgramsSender (const juce::String& name)
    {
        const std::lock_guard<std::mutex> sl (lock);
        names.add (name);
    }

    // Script.
    bool supported = true;
    bool makesSenders = true;
    bool reportsReceivers = true;
    bool refuseDevice = false;
    juce::StringArray refusedNames;

    /** When set, every send signals sendWaiting and then waits for this. */
    juce::WaitableEvent* blockSends = nullptr;
    juce::WaitableEvent sendWaiting;

private:
    std::mutex lock;
    juce::StringArray names;
    CpuTextureDevice ownDevice;
    std::vector<std::shared_ptr<Record>> records;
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
/** A scripted camera system: the test sets the cameras, modes and the code of every step, and
    feeds frames (or read results) one at a time; read waits for them until shutdown. */
class ScriptedCameraBackend final : public CameraBackend
{
public:
    /** One answer of read: a code, flags and, when bytes is not empty, a frame of them. */
    struct ReadResult
    {
        std::uint32_t code = ok;
        int flags = 0;
        std::vector<std::uint8_t> bytes;
        int pitch = 0;
        std::optional<Mode> switchTo; // the camera's format from this read on
    };

    std::vector<Device> enumerate() override { return devices; }

    std::uint32_t open (const juce::String& link) override
    {
        const juce::ScopedLock sl (lock);
        openedLink = link;
        ++opens;
        return openCode;
    }

    std::vector<Mode> modes() override { return offered; }

    bool setMode (const Mode& mode) override
    {
        requested = mode;

        if (! acceptMode)
            return false;

        current = mode;
        return true;
    }

    bool format (Mode& mode) override
    {
        mode = current;
        return formatReadable;
    }

    std::uint32_t startStreaming() override { return streamCode; }

    std::uint32_t read (Frame& frame, int& flags) override
    {
        const juce::ScopedLock sl (lock);

        while (pending.empty() && ! isShut)
        {
            const juce::ScopedUnlock ul (lock);
            fed.wait (20);
        }

        if (isShut)
            return ok;

        held = std::move (pending.front());
        pending.erase (pending.begin());

        flags = held.flags;

        if (held.switchTo.has_value())
            current = *held.switchTo;

        if (! held.bytes.empty())
        {
            frame.data = held.bytes.data();
            frame.length = held.bytes.size();
            frame.pitch = held.pitch;
        }

        ++reads;
        return held.code;
    }

    void releaseFrame() override { ++releases; }
    void close() override { ++closes; }

    void shutdown() override
    {
        const juce::ScopedLock sl (lock);
        isShut = true;
        ++shutdowns;
        fed.signal();
    }

    void rearm() override
    {
        const juce::ScopedLock sl (lock);
        isShut = false;
    }

    /** The test's side: queue a read result. Any thread. */
    void feed (ReadResult result)
    {
        const juce::ScopedLock sl (lock);
        pending.push_back (std::move (result));
        fed.signal();
    }

    /** A frame of one colour in the current mode (RGB32: B G R X bytes). */
    static ReadResult solidRgb32 (int width, int height, juce::uint32 rgb)
    {
        ReadResult r;
        r.pitch = width * 4;

        for (int i = 0; i < width * height; ++i)
            r.bytes.insert (r.bytes.end(), { (std::uint8_t) rgb, (std::uint8_t) (rgb >> 8), (std::uint8_t) (rgb >> 16), 0 });

        return r;
    }

    std::vector<Device> devices;
    std::vector<Mode> offered;
    std::uint32_t openCode = ok, streamCode = ok;
    bool acceptMode = true, formatReadable = true;
    Mode current, requested;

    juce::String openedLink;
    std::atomic<int> opens { 0 }, reads { 0 }, releases { 0 }, closes { 0 }, shutdowns { 0 };

private:
    juce::CriticalSection lock;
    juce::WaitableEvent fed;
    std::vector<ReadResult> pending;
    ReadResult held;
    bool isShut = false;
};
} // namespace tonefold::test

#include "platform/LoopbackEndpoint.h"

#include <deque>
#include <mutex>

namespace tonefold::test
{
/** A scripted loopback endpoint: the test queues open outcomes and packets and can make the
    endpoint lost; the capture thread reads them. Every member is guarded, since the test and the
    capture thread use it at once. */
class FakeLoopbackEndpoint final : public platform::LoopbackEndpoint
{
public:
    struct Packet
    {
        std::vector<std::uint8_t> bytes;
        int frames = 0;
        bool silent = false;
        bool nullData = false;
    };

    static platform::LoopbackOpenResult opened (double rate, int channels, int bits, bool isFloat)
    {
        platform::LoopbackOpenResult r;
        r.opened = true;
        r.format = { rate, channels, bits, isFloat };
        return r;
    }

    static platform::LoopbackOpenResult failed (platform::LoopbackOpenStep step, std::uint32_t code)
    {
        platform::LoopbackOpenResult r;
        r.failedStep = step;
        r.code = code;
        return r;
    }

    /** Queued open outcomes; once they run out, every open gives the last one handed out. */
    void queueOpen (platform::LoopbackOpenResult result)
    {
        const std::lock_guard<std::mutex> g (lock);
        opens.push_back (result);
    }

    void queuePacket (Packet packet)
    {
        const std::lock_guard<std::mutex> g (lock);
        packets.push_back (std::move (packet));
    }

    /** From now on every nextPacketSize fails with this code (0 clears it). */
    void loseEndpoint (std::uint32_t code)
    {
        const std::lock_guard<std::mutex> g (lock);
        lossCode = code;
    }

    int openCount() const { const std::lock_guard<std::mutex> g (lock); return opensMade; }
    int closeCount() const { const std::lock_guard<std::mutex> g (lock); return closes; }
    int releasedFrames() const { const std::lock_guard<std::mutex> g (lock); return released; }

    platform::LoopbackOpenResult open() override
    {
        const std::lock_guard<std::mutex> g (lock);
        ++opensMade;

        if (! opens.empty())
        {
            last = opens.front();
            opens.pop_front();
        }

        isOpen = last.opened;
        return last;
    }

    std::uint32_t nextPacketSize (int& frames) override
    {
        const std::lock_guard<std::mutex> g (lock);
        frames = 0;

        if (! isOpen)
            return platform::LoopbackCodes::deviceInvalidated;

        if (lossCode != 0)
            return lossCode;

        if (! packets.empty())
            frames = packets.front().frames;

        return platform::LoopbackCodes::ok;
    }

    std::uint32_t getBuffer (platform::LoopbackPacket& packet) override
    {
        const std::lock_guard<std::mutex> g (lock);

        if (packets.empty())
            return platform::LoopbackCodes::failed;

        current = std::move (packets.front());
        packets.pop_front();
        packet.data = current.nullData ? nullptr : current.bytes.data();
        packet.frames = current.frames;
        packet.silent = current.silent;
        return platform::LoopbackCodes::ok;
    }

    std::uint32_t releaseBuffer (int frames) override
    {
        const std::lock_guard<std::mutex> g (lock);
        released += frames;
        return platform::LoopbackCodes::ok;
    }

    void close() override
    {
        const std::lock_guard<std::mutex> g (lock);
        ++closes;
        isOpen = false;
    }

private:
    mutable std::mutex lock;
    std::deque<platform::LoopbackOpenResult> opens;
    platform::LoopbackOpenResult last = opened (48000.0, 2, 32, true);
    std::deque<Packet> packets;
    Packet current;
    std::uint32_t lossCode = 0;
    bool isOpen = false;
    int opensMade = 0, closes = 0, released = 0;
};
} // namespace tonefold::test
