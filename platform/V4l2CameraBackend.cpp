/*
 * Drives a Video4Linux2 camera from listing the nodes to handing out frames. The calls build on
 * each other: open() gives the descriptor, setMode() picks a picture format, format() reads back
 * what the driver chose and decides whether frames need converting, and startStreaming() maps and
 * queues the buffers that read() takes from. At most one driver buffer is held at a time, and it
 * goes back on the next read or sooner. The wake descriptor lives as long as the object, outside
 * the open and close cycle, so a shutdown stays in force until rearm().
 */
#include "platform/V4l2CameraBackend.h"

#include "log/Log.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Repeats a call that a signal interrupted; any other error is left in errno for the caller.
int xioctl (int fd, unsigned long request, void* arg)
{
    int result;

    do
        result = ::ioctl (fd, request, arg);
    while (result == -1 && errno == EINTR);

    return result;
}

// Several device formats fall together here: the three 32-bit layouts become rgb32, and MJPEG and
// JPEG become mjpg. Whatever else the converter reads is rgb24, plain RGB24 included. A result of
// other keeps the format out of modes().
CameraBackend::PixelFormat formatOf (std::uint32_t fourcc)
{
    switch (fourcc)
    {
        case V4L2_PIX_FMT_NV12:   return CameraBackend::PixelFormat::nv12;
        case V4L2_PIX_FMT_YUYV:   return CameraBackend::PixelFormat::yuyv;
        case V4L2_PIX_FMT_XBGR32:
        case V4L2_PIX_FMT_ABGR32:
        case V4L2_PIX_FMT_BGR32:  return CameraBackend::PixelFormat::rgb32;
        case V4L2_PIX_FMT_MJPEG:
        case V4L2_PIX_FMT_JPEG:   return CameraBackend::PixelFormat::mjpg;
        default:                  break;
    }

    return V4l2FrameConverter::converts (fourcc) ? CameraBackend::PixelFormat::rgb24 : CameraBackend::PixelFormat::other;
}

// The way back for a mode that carries no device format. It names one representative, so rgb32
// asks for XBGR32 even though formatOf() accepts two more layouts.
std::uint32_t fourccOf (CameraBackend::PixelFormat format)
{
    switch (format)
    {
        case CameraBackend::PixelFormat::nv12:  return V4L2_PIX_FMT_NV12;
        case CameraBackend::PixelFormat::yuyv:  return V4L2_PIX_FMT_YUYV;
        case CameraBackend::PixelFormat::rgb32: return V4L2_PIX_FMT_XBGR32;
        case CameraBackend::PixelFormat::mjpg:  return V4L2_PIX_FMT_MJPEG;
        case CameraBackend::PixelFormat::rgb24: return V4L2_PIX_FMT_RGB24;
        case CameraBackend::PixelFormat::other: break;
    }

    return 0;
}

juce::String cardName (const v4l2_capability& caps)
{
    // The card name is a fixed array, so the length is bounded by its size in case no terminator
    // is found.
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (caps.card),
                                   (int) strnlen (reinterpret_cast<const char*> (caps.card), sizeof (caps.card))).trim();
}

bool capturesAndStreams (const v4l2_capability& caps)
{
    // One device can have several nodes. device_caps describes this node, while capabilities
    // covers the whole device, so a camera's metadata node would pass as a camera if the second
    // were used when the first is there.
    const auto c = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities;
    return (c & V4L2_CAP_VIDEO_CAPTURE) != 0 && (c & V4L2_CAP_STREAMING) != 0;
}

// A request only: the driver may grant another number, which startStreaming() then uses.
constexpr int bufferCount = 4;
// The longest a single read waits before it returns ok without a frame.
constexpr int pollSliceMs = 2000;
} // namespace

// Nonblocking, so that rearm() returns at once when no shutdown is pending.
V4l2CameraBackend::V4l2CameraBackend()
    : wakeFd (::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

V4l2CameraBackend::~V4l2CameraBackend()
{
    close();

    if (wakeFd >= 0)
        ::close (wakeFd);
}

// Turns an errno value into the result codes of the backend. ENODEV becomes invalidated while
// opening and deviceRemoved later; ENOENT means a missing device only while opening. Only errors
// without a code of their own are logged.
std::uint32_t V4l2CameraBackend::failure (const char* what, int error, bool atOpen)
{
    if (error == EACCES || error == EPERM)
        return accessDenied;

    if (error == EBUSY)
        return busy;

    if (error == ENODEV || (atOpen && error == ENOENT))
        return atOpen ? invalidated : deviceRemoved;

    logLine (juce::String ("Camera: ") + what + " failed: " + juce::String (std::strerror (error)));
    return failed;
}

std::vector<CameraBackend::Device> V4l2CameraBackend::enumerate()
{
    std::vector<Device> devices;

    for (const auto& node : deviceFolder.findChildFiles (juce::File::findFiles, false, "video*"))
    {
        // A node that cannot be opened, for example for lack of permission, is left out of the
        // list without a message.
        const auto handle = ::open (node.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);

        if (handle < 0)
            continue;

        v4l2_capability caps {};

        if (xioctl (handle, VIDIOC_QUERYCAP, &caps) == 0 && capturesAndStreams (caps))
            devices.push_back ({ cardName (caps), node.getFullPathName() });

        ::close (handle);
    }

    return devices;
}

std::uint32_t V4l2CameraBackend::open (const juce::String& link)
{
    close();

    fd = ::open (link.toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return failure ("opening the device", errno, true);

    v4l2_capability caps {};

    const auto answered = xioctl (fd, VIDIOC_QUERYCAP, &caps) == 0;
    // Saved before close(), whose own system calls may change errno. A device that answers but
    // does not capture and stream counts as ENODEV, so the caller gets invalidated.
    const auto error = answered ? ENODEV : errno;

    if (! answered || ! capturesAndStreams (caps))
    {
        close();
        return failure ("asking the device what it does", error, true);
    }

    return ok;
}

std::vector<CameraBackend::Mode> V4l2CameraBackend::modes()
{
    std::vector<Mode> found;

    if (fd < 0)
        return found;

    v4l2_fmtdesc description {};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;

    // The driver lists its formats by index and fails past the last one, which ends the loop; the
    // sizes below work the same way.
    for (description.index = 0; xioctl (fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index)
    {
        const auto format = formatOf (description.pixelformat);

        if (format == PixelFormat::other)
            continue;

        v4l2_frmsizeenum size {};
        size.pixel_format = description.pixelformat;

        for (size.index = 0; xioctl (fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index)
        {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
            {
                found.push_back ({ (int) size.discrete.width, (int) size.discrete.height, format, description.pixelformat });
                continue;
            }

            // A range: its ends, and the common sizes it holds.
            const auto& range = size.stepwise;
            // A range from 160x120 to 1920x1080 gives 1920x1080, 1280x720, 640x480 and 160x120, in
            // that order. With a maximum of 800x600 the 1280x720 entry drops out.
            found.push_back ({ (int) range.max_width, (int) range.max_height, format, description.pixelformat });

            for (const auto& [w, h] : { std::pair { 1280u, 720u }, std::pair { 640u, 480u } })
                if (w >= range.min_width && w <= range.max_width && h >= range.min_height && h <= range.max_height)
                    found.push_back ({ (int) w, (int) h, format, description.pixelformat });

            found.push_back ({ (int) range.min_width, (int) range.min_height, format, description.pixelformat });
            // A single entry describes the whole range, so there is no further index to ask for.
            break;
        }
    }

    return found;
}

bool V4l2CameraBackend::setMode (const Mode& mode)
{
    if (fd < 0 || streaming)
        return false;

    v4l2_format wanted {};
    wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    wanted.fmt.pix.width = (std::uint32_t) mode.width;
    wanted.fmt.pix.height = (std::uint32_t) mode.height;
    // The device's own code wins when the mode has one, because several codes can share one
    // PixelFormat.
    wanted.fmt.pix.pixelformat = mode.deviceFormat != 0 ? mode.deviceFormat : fourccOf (mode.format);
    wanted.fmt.pix.field = V4L2_FIELD_NONE;
    const auto asked = wanted.fmt.pix.pixelformat;

    if (xioctl (fd, VIDIOC_S_FMT, &wanted) != 0)
        return false;

    // The driver may succeed with a nearby size or format instead of the one asked for. If
    // 1280x720 comes back as 640x480, this is false although the call worked. A mode without a
    // device code accepts any code of the same PixelFormat.
    return (int) wanted.fmt.pix.width == mode.width && (int) wanted.fmt.pix.height == mode.height
        && (mode.deviceFormat != 0 ? wanted.fmt.pix.pixelformat == asked : formatOf (wanted.fmt.pix.pixelformat) == mode.format);
}

// More than a query: it also sets the line length and the conversion that read() relies on, so it
// has to run after a mode change and before frames are read.
bool V4l2CameraBackend::format (Mode& current)
{
    if (fd < 0)
        return false;

    v4l2_format now {};
    now.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;

    if (xioctl (fd, VIDIOC_G_FMT, &now) != 0)
        return false;

    current = { (int) now.fmt.pix.width, (int) now.fmt.pix.height, formatOf (now.fmt.pix.pixelformat), now.fmt.pix.pixelformat };
    bytesPerLine = (int) now.fmt.pix.bytesperline;

    // JPEG pictures decode about twice as fast through the converter as through the framework's
    // decoder (bench/CameraFrameBench.cpp), so they come out as RGB24 like every converted format.
    if (current.format == PixelFormat::rgb24 || current.format == PixelFormat::mjpg)
    {
        current.format = PixelFormat::rgb24;

        // The converter learns the device's quirks from the device itself, so it is made for it.
        if (converter == nullptr)
            converter = std::make_unique<V4l2FrameConverter> (fd);

        // A fourcc other than zero here is what makes read() convert.
        converting = { now.fmt.pix.pixelformat, current.width, current.height, bytesPerLine };
        conversionFailureLogged = false;
        return converter->isValid();
    }

    // Clears what an earlier mode left, or read() would go on converting frames that are meant to
    // pass through.
    converting = {};

    // Some drivers leave the line length out for packed formats.
    if (bytesPerLine == 0 && current.format == PixelFormat::yuyv)
        bytesPerLine = current.width * 2;
    else if (bytesPerLine == 0 && current.format == PixelFormat::rgb32)
        bytesPerLine = current.width * 4;
    else if (bytesPerLine == 0 && current.format == PixelFormat::nv12)
        bytesPerLine = current.width;

    return true;
}

// On a failure midway the buffers mapped so far stay in the list, and close() unmaps them.
std::uint32_t V4l2CameraBackend::startStreaming()
{
    if (fd < 0)
        return failed;

    v4l2_requestbuffers request {};
    request.count = bufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;

    // A granted count of zero comes with a successful call and so no errno; ENOMEM stands in for
    // it.
    if (xioctl (fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0)
        return failure ("asking for buffers", request.count == 0 ? ENOMEM : errno, false);

    for (std::uint32_t i = 0; i < request.count; ++i)
    {
        v4l2_buffer buffer {};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;

        if (xioctl (fd, VIDIOC_QUERYBUF, &buffer) != 0)
            return failure ("finding a buffer", errno, false);

        auto* start = ::mmap (nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buffer.m.offset);

        if (start == MAP_FAILED)
            return failure ("mapping a buffer", errno, false);

        buffers.push_back ({ start, buffer.length });

        // Each buffer is queued before the stream starts, so the driver has room for the first
        // frames.
        if (xioctl (fd, VIDIOC_QBUF, &buffer) != 0)
            return failure ("queueing a buffer", errno, false);
    }

    auto type = (int) V4L2_BUF_TYPE_VIDEO_CAPTURE;

    if (xioctl (fd, VIDIOC_STREAMON, &type) != 0)
        return failure ("starting the stream", errno, false);

    streaming = true;
    return ok;
}

// A result of ok with an empty frame means nothing to show this time: a timeout, a signal, a
// shutdown or a damaged picture. The caller simply reads again. Only the other codes are errors.
std::uint32_t V4l2CameraBackend::read (Frame& frame, int& flags)
{
    flags = 0;
    frame = {};
    // Gives back the buffer of the previous read, so a pointer handed out then must no longer be
    // used.
    releaseFrame();

    if (fd < 0 || ! streaming)
        return failed;

    // The second entry is the shutdown signal. If its descriptor could not be made it is negative,
    // and poll ignores it.
    pollfd watched[2] {};
    watched[0].fd = fd;
    watched[0].events = POLLIN;
    watched[1].fd = wakeFd;
    watched[1].events = POLLIN;

    const auto ready = ::poll (watched, 2, pollSliceMs);

    if (ready < 0)
        return errno == EINTR ? ok : failure ("waiting for a frame", errno, false);

    // Shut down: stays readable until rearm, so every later read returns at once too.
    if (ready == 0 || (watched[1].revents & POLLIN) != 0)
        return ok;

    v4l2_buffer buffer {};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;

    // The device's own poll result is not looked at: an error there also ends the wait, and this
    // call then reports it through errno, such as ENODEV for an unplugged camera.
    if (xioctl (fd, VIDIOC_DQBUF, &buffer) != 0)
    {
        if (errno == EAGAIN)
            return ok;

        return failure ("reading a frame", errno, false);
    }

    // The index comes from the driver and is used to address the mappings below.
    if (buffer.index >= buffers.size())
        return failed;

    heldBuffer = (int) buffer.index;

    // A damaged frame is given back unused.
    if ((buffer.flags & V4L2_BUF_FLAG_ERROR) != 0 || buffer.bytesused == 0)
    {
        releaseFrame();
        return ok;
    }

    frame.data = static_cast<const std::uint8_t*> (buffers[(size_t) buffer.index].start);
    // Keeps the length within the mapping, whatever byte count the driver reports.
    frame.length = juce::jmin ((size_t) buffer.bytesused, buffers[(size_t) buffer.index].length);
    frame.pitch = bytesPerLine;

    if (converting.fourcc != 0 && converter != nullptr)
    {
        const auto done = converter->convert (converting, frame.data, frame.length, converted);

        // The device's buffer goes straight back: the frame handed out is the converted copy.
        releaseFrame();
        // Its pointer leads into the buffer just returned, which the driver may overwrite at any
        // time.
        frame = {};

        if (! done)
        {
            // A damaged compressed frame is skipped like a damaged raw one; said once per stream.
            if (! conversionFailureLogged)
                logLine ("Camera: a " + V4l2FrameConverter::fourccName (converting.fourcc) + " frame could not be converted: "
                         + converter->getLastError());

            conversionFailureLogged = true;
            return ok;
        }

        // This memory belongs to the backend and stays unchanged until a later read converts
        // again. Its rows are packed: 640 pixels give a pitch of 1920 bytes.
        frame.data = converted.data();
        frame.length = converted.size();
        frame.pitch = converting.width * 3;
    }

    return ok;
}

// Does nothing when no buffer is held. The index is cleared before the buffer is queued, so a
// second call cannot queue it twice.
void V4l2CameraBackend::releaseFrame()
{
    if (heldBuffer < 0 || fd < 0)
        return;

    v4l2_buffer buffer {};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = (std::uint32_t) heldBuffer;
    heldBuffer = -1;
    xioctl (fd, VIDIOC_QBUF, &buffer);
}

void V4l2CameraBackend::unmapBuffers()
{
    for (const auto& buffer : buffers)
        ::munmap (buffer.start, buffer.length);

    buffers.clear();
}

// The order matters: the stream stops before its memory is unmapped, the mappings go before the
// driver is asked to free its buffers, and the converter goes while the descriptor it was made
// with is still open. Calling it again does nothing.
void V4l2CameraBackend::close()
{
    if (fd < 0)
        return;

    // Stopping the stream takes all buffers from the driver's queues, so a held one need not be
    // given back.
    heldBuffer = -1;

    if (streaming)
    {
        auto type = (int) V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl (fd, VIDIOC_STREAMOFF, &type);
        streaming = false;
    }

    unmapBuffers();
    converter.reset();
    converting = {};

    v4l2_requestbuffers none {};
    none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    none.memory = V4L2_MEMORY_MMAP;
    xioctl (fd, VIDIOC_REQBUFS, &none);

    ::close (fd);
    fd = -1;
}

// Touches only the wake descriptor and leaves the stream as it is; the waiting read returns ok
// with no frame.
void V4l2CameraBackend::shutdown()
{
    if (wakeFd >= 0)
    {
        // An eventfd takes exactly eight bytes and adds them to its counter.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
    }
}

void V4l2CameraBackend::rearm()
{
    if (wakeFd >= 0)
    {
        // One read sets the counter back to zero, however many shutdowns were added to it.
        std::uint64_t count = 0;
        [[maybe_unused]] const auto consumed = ::read (wakeFd, &count, sizeof (count));
    }
}
