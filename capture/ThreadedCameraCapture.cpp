/*
 * Runs a camera backend on a worker thread and keeps its newest picture for other threads. The
 * thread rearms the backend, picks a camera and a mode, then loops: each read passes through
 * publish, which converts the picture and swaps it in under frameLock. A failure leaves the loop
 * once reportStatus has posted a sentence through the status channel, and run closes the backend
 * whichever way capture ended. Start joins the previous thread before it changes deviceIndex,
 * which the capture thread reads without a lock.
 */
#include "capture/ThreadedCameraCapture.h"

#include "capture/CameraFrameConverter.h"
#include "log/Log.h"
#include "platform/CrashSignals.h"

#include <algorithm>

namespace
{
juce::String hexCode (std::uint32_t code)
{
    // Widened from unsigned, a code with its top bit set stays positive: 0x80000000 prints as
    // 80000000, without eight leading f digits.
    return juce::String::toHexString ((juce::int64) code);
}

// Every rank stays below 100, the weight of one pixel in chooseMode, so within the size limit it
// only breaks ties. Callers take a negative rank as unreadable; MJPG at 0 still counts as
// readable.
int formatRank (CameraBackend::PixelFormat format)
{
    switch (format)
    {
        case CameraBackend::PixelFormat::nv12:  return 40;
        case CameraBackend::PixelFormat::yuyv:  return 30;
        case CameraBackend::PixelFormat::rgb32: return 20;
        case CameraBackend::PixelFormat::rgb24: return 10;
        case CameraBackend::PixelFormat::mjpg:  return 0;
        case CameraBackend::PixelFormat::other: break;
    }

    return -1;
}
} // namespace

ThreadedCameraCapture::ThreadedCameraCapture (std::unique_ptr<CameraBackend> backendToUse)
    : juce::Thread (threadName),
      backend (std::move (backendToUse))
{
    jassert (backend != nullptr);
}

ThreadedCameraCapture::~ThreadedCameraCapture()
{
    {
        // Waits for a status call in flight; later deliveries find the channel dead.
        const juce::ScopedLock sl (status->lock);
        status->alive = false;
        status->onStatus = nullptr;
    }

    stop();
}

//==============================================================================
bool ThreadedCameraCapture::start (int index, StatusCallback callback)
{
    stop();

    {
        const juce::ScopedLock sl (status->lock);
        status->onStatus = std::move (callback);
    }

    deviceIndex = index;

    if (! isThreadRunning())
        startThread();

    // True says only that the thread was launched; a missing or busy camera is reported later
    // through the callback.
    return true;
}

void ThreadedCameraCapture::requestStop()
{
    // The exit flag goes up before the shutdown, so a read that the shutdown ends finds it set and
    // reports no failure.
    signalThreadShouldExit();
    backend->shutdown();
}

void ThreadedCameraCapture::stop()
{
    requestStop();

    if (isThreadRunning())
        stopThread (-1);

    delivering = false;

    const juce::ScopedLock sl (frameLock);
    latestImage = {};
}

bool ThreadedCameraCapture::isRunning() const
{
    // True only while the read loop runs: a thread still opening the camera counts as not running.
    return delivering;
}

juce::int64 ThreadedCameraCapture::frameCount() const
{
    return framesDelivered;
}

juce::Image ThreadedCameraCapture::latestFrame() const
{
    const juce::ScopedLock sl (frameLock);
    return latestImage;
}

//==============================================================================
std::vector<ThreadedCameraCapture::DeviceInfo> ThreadedCameraCapture::enumerateCameras (CameraBackend& source)
{
    std::vector<DeviceInfo> cameras;

    for (const auto& device : source.enumerate())
    {
        if (device.link.isEmpty())
            continue;

        DeviceInfo info;
        info.friendlyName = device.friendlyName.isNotEmpty() ? device.friendlyName : juce::String ("Camera");
        info.link = device.link;
        cameras.push_back (info);
    }

    // Sorting by link makes the list independent of the backend's order, so an index into
    // listDevices means the same camera in capture while the set of cameras is unchanged.
    std::stable_sort (cameras.begin(), cameras.end(), [] (const DeviceInfo& a, const DeviceInfo& b)
    {
        return a.link.compareIgnoreCase (b.link) < 0;
    });

    for (size_t k = 0; k < cameras.size(); ++k)
    {
        // Counts the same friendlyName among the earlier entries: three cameras called Cam become
        // Cam, Cam (2) and Cam (3).
        const auto earlier = std::count_if (cameras.begin(), cameras.begin() + (std::ptrdiff_t) k,
                                            [&] (const DeviceInfo& other) { return other.friendlyName == cameras[k].friendlyName; });

        cameras[k].displayName = earlier == 0 ? cameras[k].friendlyName
                                              : cameras[k].friendlyName + " (" + juce::String ((int) earlier + 1) + ")";
    }

    return cameras;
}

juce::StringArray ThreadedCameraCapture::listDevices (CameraBackend& source)
{
    juce::StringArray names;

    for (const auto& camera : enumerateCameras (source))
        names.add (camera.displayName);

    return names;
}

int ThreadedCameraCapture::chooseMode (const std::vector<CameraBackend::Mode>& modes)
{
    auto best = -1;
    juce::int64 bestScore = 0;

    for (size_t i = 0; i < modes.size(); ++i)
    {
        const auto& mode = modes[i];
        const auto rank = formatRank (mode.format);

        if (mode.width <= 0 || mode.height <= 0 || rank < 0)
            continue;

        const auto area = (juce::int64) mode.width * mode.height;
        // Modes within the limit score above 4000000000 and larger ones at most 1000000040, so any
        // size within it wins. In NV12, 1280 x 720 gives 4092160040, 640 x 480 gives 4030720040
        // and 1920 x 1080 gives 999979304.
        const auto score = (mode.width <= 1280 && mode.height <= 720)
                               ? 4000000000LL + area * 100 + rank
                               : 1000000000LL - area / 100 + rank;

        // The first usable mode is taken whatever its score; on equal scores the earlier one
        // stays.
        if (best < 0 || score > bestScore)
        {
            best = (int) i;
            bestScore = score;
        }
    }

    return best;
}

juce::String ThreadedCameraCapture::openErrorText (std::uint32_t code)
{
    switch (code)
    {
        case CameraBackend::accessDenied:
            return "The system is blocking camera access. Make sure your user may open video devices (usually the 'video' group), then try again.";
        case CameraBackend::busy:
            return "The camera is in use by another app. Close it and try again.";
        case CameraBackend::invalidated:
            return "The camera is unavailable -- it may have been disconnected.";
        default:
            return "Could not open the camera (0x" + hexCode (code) + ").";
    }
}

juce::String ThreadedCameraCapture::readErrorText (std::uint32_t code)
{
    if (code == CameraBackend::invalidated || code == CameraBackend::deviceRemoved)
        return "The camera was disconnected.";

    return "The camera stopped delivering frames (0x" + hexCode (code) + ").";
}

//==============================================================================
void ThreadedCameraCapture::reportStatus (const juce::String& message)
{
    logLine ("Camera: " + message);

    juce::MessageManager::callAsync ([channel = status, message]
    {
        const juce::ScopedLock sl (channel->lock);

        if (channel->alive && channel->onStatus != nullptr)
        {
            // A copy is called because the callback may itself call start or destroy the capture:
            // the lock is reentrant on this thread, and both replace onStatus.
            const auto callback = channel->onStatus;
            callback (message);
        }
    });
}

bool ThreadedCameraCapture::readFormat()
{
    CameraBackend::Mode mode;

    if (! backend->format (mode) || mode.width <= 0 || mode.height <= 0 || formatRank (mode.format) < 0)
        return false;

    // The old mode stays unless the new one has passed every check. Clearing formatLogged makes
    // the next converted frame log the new format.
    frameMode = mode;
    formatLogged = false;
    return true;
}

void ThreadedCameraCapture::publish (const CameraBackend::Frame& frame)
{
    auto image = CameraFrameConverter::convert (frameMode, frame);

    if (! image.isValid())
        return;

    // Logged with the first converted frame rather than at opening, because the stride arrives
    // with the frame.
    if (! formatLogged)
    {
        logLine ("Camera: opened " + deviceName + " " + juce::String (frameMode.width) + "x" + juce::String (frameMode.height)
                 + " " + CameraFrameConverter::formatName (frameMode.format) + " stride " + juce::String (frame.pitch)
                 + (frame.pitch < 0 ? " (bottom-up)" : " (top-down)"));
        formatLogged = true;
    }

    {
        const juce::ScopedLock sl (frameLock);
        latestImage = image;
    }

    ++framesDelivered;
}

void ThreadedCameraCapture::run()
{
    platform::ensureAlternateSignalStack();

    // Any shutdown from before this run belonged to the previous one; one asked for from now on
    // is also seen through threadShouldExit.
    backend->rearm();

    if (! threadShouldExit())
        capture();

    backend->close();
    delivering = false;
}

void ThreadedCameraCapture::capture()
{
    const auto cameras = enumerateCameras (*backend);

    if (cameras.empty())
    {
        reportStatus ("No camera was found. If one is connected, check that your user may open video devices.");
        return;
    }

    // An index out of range is pulled to the nearest camera: with two cameras, -1 opens the first
    // and 5 the second. The empty list has already returned.
    const auto& camera = cameras[(size_t) juce::jlimit (0, (int) cameras.size() - 1, deviceIndex)];

    if (const auto code = backend->open (camera.link); code != CameraBackend::ok)
    {
        reportStatus (openErrorText (code));
        return;
    }

    deviceName = camera.displayName;

    const auto modes = backend->modes();
    const auto chosen = chooseMode (modes);

    if (chosen < 0)
    {
        reportStatus ("This camera offers no video format Tonefold can read.");
        return;
    }

    // A refusal is not fatal: the format in force is read back below, and that one decides.
    if (! backend->setMode (modes[(size_t) chosen]))
        logLine ("Camera: the camera refused one of its own reported modes; using its default.");

    CameraBackend::Mode current;

    // Checked apart from readFormat so that an unreadable format and a bad size get different
    // sentences.
    if (! backend->format (current) || formatRank (current.format) < 0)
    {
        reportStatus ("This camera's video format isn't one Tonefold can read.");
        return;
    }

    if (! readFormat())
    {
        reportStatus ("The camera reported an invalid frame size.");
        return;
    }

    if (backend->startStreaming() != CameraBackend::ok)
    {
        reportStatus ("Could not start reading from the camera.");
        return;
    }

    delivering = true;

    while (! threadShouldExit())
    {
        CameraBackend::Frame frame;
        auto flags = 0;
        const auto code = backend->read (frame, flags);

        if (threadShouldExit())
            break;

        if (code != CameraBackend::ok)
        {
            reportStatus (readErrorText (code));
            break;
        }

        if ((flags & CameraBackend::readError) != 0)
        {
            reportStatus ("The camera stopped delivering frames.");
            break;
        }

        if ((flags & CameraBackend::endOfStream) != 0)
        {
            reportStatus ("The camera was disconnected.");
            break;
        }

        // Must come before publish: a frame delivered along with this flag is converted by
        // frameMode, which readFormat has just renewed.
        if ((flags & CameraBackend::formatChanged) != 0 && ! readFormat())
        {
            reportStatus ("The camera switched to a video format Tonefold can't read.");
            break;
        }

        if (frame.data != nullptr)
        {
            publish (frame);
            // Released only after publish, whose conversion reads the frame's data; a frame that
            // failed to convert is released too.
            backend->releaseFrame();
        }
    }

    delivering = false;
}
