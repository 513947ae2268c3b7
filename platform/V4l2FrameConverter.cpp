#include "platform/V4l2FrameConverter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <libv4l-plugin.h>
#include <libv4lconvert.h>

namespace
{
/** Recorded frames have no device: the converter is told of a capture device that answers
    nothing else, so it sets up no controls and no processing of a real camera's. */
int recordedFramesIoctl (void*, int, unsigned long request, void* argument)
{
    if (request == VIDIOC_QUERYCAP)
    {
        auto* caps = static_cast<v4l2_capability*> (argument);
        std::memset (caps, 0, sizeof (*caps));
        std::strncpy (reinterpret_cast<char*> (caps->driver), "recorded", sizeof (caps->driver) - 1);
        std::strncpy (reinterpret_cast<char*> (caps->card), "Tonefold recorded frames", sizeof (caps->card) - 1);
        caps->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        caps->device_caps = caps->capabilities;
        return 0;
    }

    // The usual answer of a driver that does not know a request, so the library takes the feature
    // as absent.
    errno = ENOTTY;
    return -1;
}

libv4l_dev_ops makeRecordedFramesOps()
{
    libv4l_dev_ops ops {};
    ops.ioctl = recordedFramesIoctl;
    return ops;
}

// Kept for the life of the program, because the library holds on to the pointer it is given.
const libv4l_dev_ops recordedFramesOps = makeRecordedFramesOps();

// The formats the converter reads from, less the four a camera mode names itself (NV12, YUYV,
// 32-bit RGB, MJPEG): the uncompressed YUV, RGB, grey and Bayer layouts, and the compressed
// formats of older webcam chips.
constexpr std::uint32_t convertedFormats[] = {
    V4L2_PIX_FMT_UYVY, V4L2_PIX_FMT_YVYU, V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_YVU420, V4L2_PIX_FMT_NV16,
    V4L2_PIX_FMT_NV61, V4L2_PIX_FMT_M420, V4L2_PIX_FMT_HM12, V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_BGR24,
    V4L2_PIX_FMT_RGB565, V4L2_PIX_FMT_GREY, V4L2_PIX_FMT_Y16, V4L2_PIX_FMT_Y10BPACK,
    V4L2_PIX_FMT_SBGGR8, V4L2_PIX_FMT_SGBRG8, V4L2_PIX_FMT_SGRBG8, V4L2_PIX_FMT_SRGGB8,
    V4L2_PIX_FMT_PJPG, V4L2_PIX_FMT_JPGL,
    V4L2_PIX_FMT_SPCA501, V4L2_PIX_FMT_SPCA505, V4L2_PIX_FMT_SPCA508, V4L2_PIX_FMT_SPCA561,
    V4L2_PIX_FMT_SN9C10X, V4L2_PIX_FMT_SN9C20X_I420, V4L2_PIX_FMT_SN9C2028, V4L2_PIX_FMT_PAC207,
    V4L2_PIX_FMT_MR97310A, V4L2_PIX_FMT_JL2005BCD, V4L2_PIX_FMT_SQ905C, V4L2_PIX_FMT_CPIA1,
    V4L2_PIX_FMT_OV511, V4L2_PIX_FMT_OV518, V4L2_PIX_FMT_STV0680, V4L2_PIX_FMT_CIT_YYVYUY,
    V4L2_PIX_FMT_KONICA420, V4L2_PIX_FMT_SE401,
};
} // namespace

V4l2FrameConverter::V4l2FrameConverter (int deviceFd)
    : data (deviceFd >= 0 ? v4lconvert_create (deviceFd)
                          : v4lconvert_create_with_dev_ops (-1, nullptr, &recordedFramesOps))
{
    // The object still exists after this failure, but each convert() returns false.
    if (data == nullptr)
        lastError = "the format converter could not be set up";
}

V4l2FrameConverter::~V4l2FrameConverter()
{
    if (data != nullptr)
        v4lconvert_destroy (data);
}

// False does not mean that convert() refuses the format: MJPEG is absent from the list, yet the
// camera backend sends its frames through the converter.
bool V4l2FrameConverter::converts (std::uint32_t fourcc) noexcept
{
    return std::find (std::begin (convertedFormats), std::end (convertedFormats), fourcc) != std::end (convertedFormats);
}

// The shortest row the width allows, for the first plane where there are several. Zero means the
// format has no fixed row length here, as with compressed ones, and convert() then skips its
// length check.
int V4l2FrameConverter::usualBytesPerLine (std::uint32_t fourcc, int width) noexcept
{
    switch (fourcc)
    {
        case V4L2_PIX_FMT_UYVY:
        case V4L2_PIX_FMT_YVYU:
        case V4L2_PIX_FMT_YUYV:
        case V4L2_PIX_FMT_RGB565:
        case V4L2_PIX_FMT_Y16:      return width * 2;
        case V4L2_PIX_FMT_RGB24:
        case V4L2_PIX_FMT_BGR24:    return width * 3;
        case V4L2_PIX_FMT_YUV420:
        case V4L2_PIX_FMT_YVU420:
        case V4L2_PIX_FMT_NV12:
        case V4L2_PIX_FMT_NV16:
        case V4L2_PIX_FMT_NV61:
        case V4L2_PIX_FMT_M420:
        case V4L2_PIX_FMT_HM12:
        case V4L2_PIX_FMT_GREY:
        case V4L2_PIX_FMT_SBGGR8:
        case V4L2_PIX_FMT_SGBRG8:
        case V4L2_PIX_FMT_SGRBG8:
        case V4L2_PIX_FMT_SRGGB8:   return width;
        // Four pixels of ten bits share five bytes, so 640 pixels take 800.
        case V4L2_PIX_FMT_Y10BPACK: return width * 10 / 8;
        default:                    break;
    }

    return 0;
}

// Reads the code from its lowest byte up, as the four characters are packed. Bytes that do not
// print become question marks, and padding goes: "Y16 " gives "Y16".
juce::String V4l2FrameConverter::fourccName (std::uint32_t fourcc)
{
    juce::String name;

    for (int shift = 0; shift < 32; shift += 8)
    {
        const auto c = (char) ((fourcc >> shift) & 0xff);
        name << juce::String::charToString ((juce::juce_wchar) (c >= 32 && c < 127 ? c : '?'));
    }

    return name.trimEnd();
}

// When this returns false, rgb may already have been resized and holds no usable picture.
bool V4l2FrameConverter::convert (const Source& source, const std::uint8_t* frame, size_t length, std::vector<std::uint8_t>& rgb)
{
    if (data == nullptr)
        return false;

    // The upper limit also keeps the sizes below within an int: 16384 x 16384 x 3 is 805306368
    // bytes.
    if (frame == nullptr || source.width <= 0 || source.height <= 0 || source.width > 16384 || source.height > 16384)
    {
        lastError = "a frame without a picture";
        return false;
    }

    // The device's line length is preferred, since rows may be padded, and the usual one fills in
    // for zero. For UYVY at 640x480 that is 1280, so the frame needs at least 614400 bytes.
    const auto usual = usualBytesPerLine (source.fourcc, source.width);
    const auto bytesPerLine = source.bytesPerLine > 0 ? source.bytesPerLine : usual;

    // The converter reads the whole first plane from the line length; a frame too short for it
    // (or a line too short for the width) would be read past its end.
    if (usual > 0 && (bytesPerLine < usual || length < (size_t) bytesPerLine * (size_t) source.height))
    {
        lastError = "a frame shorter than its rows";
        return false;
    }

    v4l2_format from {};
    from.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    from.fmt.pix.width = (std::uint32_t) source.width;
    from.fmt.pix.height = (std::uint32_t) source.height;
    from.fmt.pix.pixelformat = source.fourcc;
    from.fmt.pix.field = V4L2_FIELD_NONE;
    from.fmt.pix.bytesperline = (std::uint32_t) bytesPerLine;
    from.fmt.pix.sizeimage = (std::uint32_t) length;

    auto to = from;
    to.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    to.fmt.pix.bytesperline = (std::uint32_t) source.width * 3;
    to.fmt.pix.sizeimage = to.fmt.pix.bytesperline * (std::uint32_t) source.height;

    // The caller's vector is reused, so frames of a steady size need no new memory.
    rgb.resize (to.fmt.pix.sizeimage);

    const auto written = v4lconvert_convert (data, &from, &to, const_cast<std::uint8_t*> (frame), (int) length,
                                             rgb.data(), (int) rgb.size());

    // Only a complete picture counts, 921600 bytes at 640x480. A negative result, the library's
    // sign of an error, fails the same comparison.
    if (written != (int) rgb.size())
    {
        lastError = juce::String::fromUTF8 (v4lconvert_get_error_message (data)).trim();

        if (lastError.isEmpty())
            lastError = "the converter gave " + juce::String (written) + " bytes";

        return false;
    }

    return true;
}
