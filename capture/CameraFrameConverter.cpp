/*
 * Turns a raw camera buffer into an image in two stages: convert first proves that the buffer is
 * large enough, then unpacks it row by row. Compressed frames leave early through the JPEG
 * decoder, while the other formats share the pitch and length checks and differ only in how a
 * row's bytes become pixels. Both YUV layouts end in the same integer colour conversion. Nothing
 * is kept between calls, and a frame that fails a check gives a null image rather than a partial
 * one.
 */
#include "capture/CameraFrameConverter.h"

#include <cstdlib>

namespace
{
inline int clampByte (int v) noexcept
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

/** The top row and the signed distance to the next, or null when the buffer is too short. */
const std::uint8_t* firstRow (const CameraBackend::Frame& frame, int rows, size_t extraBytes)
{
    if (frame.data == nullptr || rows <= 0)
        return nullptr;

    const auto pitch = (size_t) std::abs (frame.pitch);

    // The last row must have its full pitch too, padding included. NV12 at 640x480 with pitch 640
    // needs 640 * 480 + 640 * 240 = 460800 bytes.
    if (frame.length < pitch * (size_t) rows + extraBytes)
        return nullptr;

    // A negative pitch means the picture is stored bottom row first, so the top row is the last in
    // memory. With pitch -16 and 3 rows it starts at byte 32, and the caller's signed step then
    // reaches 16 and 0.
    return frame.pitch < 0 ? frame.data + pitch * (size_t) (rows - 1) : frame.data;
}
} // namespace

juce::uint32 CameraFrameConverter::argbFromYCbCr (int y, int cb, int cr) noexcept
{
    const auto c = 298 * (y - 16);
    const auto d = cb - 128;
    const auto e = cr - 128;

    // The factors are scaled by 256, and adding 128 rounds before the shift. Grey with Y 235 gives
    // (298 * 219 + 128) >> 8 = 255, while Y 255 gives 278 and Y 0 gives -19, hence the clamp.
    const auto r = clampByte ((c + 409 * e + 128) >> 8);
    const auto g = clampByte ((c - 100 * d - 208 * e + 128) >> 8);
    const auto b = clampByte ((c + 516 * d + 128) >> 8);

    return 0xff000000u | ((juce::uint32) r << 16) | ((juce::uint32) g << 8) | (juce::uint32) b;
}

int CameraFrameConverter::bytesPerPixel (CameraBackend::PixelFormat format)
{
    switch (format)
    {
        case CameraBackend::PixelFormat::nv12:  return 1;
        case CameraBackend::PixelFormat::yuyv:  return 2;
        case CameraBackend::PixelFormat::rgb24: return 3;
        case CameraBackend::PixelFormat::rgb32: return 4;
        case CameraBackend::PixelFormat::mjpg:
        case CameraBackend::PixelFormat::other: break;
    }

    // Zero makes convert reject the format; MJPG has already been decoded by then.
    return 0;
}

juce::String CameraFrameConverter::formatName (CameraBackend::PixelFormat format)
{
    switch (format)
    {
        case CameraBackend::PixelFormat::nv12:  return "NV12";
        case CameraBackend::PixelFormat::yuyv:  return "YUYV";
        case CameraBackend::PixelFormat::rgb32: return "RGB32";
        case CameraBackend::PixelFormat::mjpg:  return "MJPG";
        case CameraBackend::PixelFormat::rgb24: return "RGB24";
        case CameraBackend::PixelFormat::other: break;
    }

    return "other";
}

juce::Image CameraFrameConverter::convert (const CameraBackend::Mode& mode, const CameraBackend::Frame& frame)
{
    const auto width = mode.width, height = mode.height;

    if (width <= 0 || height <= 0 || frame.data == nullptr)
        return {};

    if (mode.format == CameraBackend::PixelFormat::mjpg)
    {
        juce::JPEGImageFormat jpeg;
        // The stream reads the frame's bytes in place, without a copy, so they must stay valid
        // until decoding ends.
        juce::MemoryInputStream in (frame.data, frame.length, false);
        auto decoded = jpeg.decodeImage (in);

        if (! decoded.isValid() || decoded.getWidth() != width || decoded.getHeight() != height)
            return {};

        // The decoder gives RGB; converting it to ARGB makes every pixel opaque.
        auto image = decoded.convertedToFormat (juce::Image::ARGB);
        return image;
    }

    const auto bpp = bytesPerPixel (mode.format);

    // A row of YUYV holds whole pixel pairs; an NV12 chroma row whole Cb Cr pairs.
    const auto rowBytes = mode.format == CameraBackend::PixelFormat::yuyv ? 4 * ((width + 1) / 2)
                        : mode.format == CameraBackend::PixelFormat::nv12 ? 2 * ((width + 1) / 2)
                        : width * bpp;

    // This bounds the reads within a row, as firstRow bounds the rows. YUYV of width 5 needs 12
    // bytes, not 10, because the last pixel takes its Cr from byte 11.
    if (bpp == 0 || std::abs (frame.pitch) < rowBytes)
        return {};

    const auto pitch = (size_t) std::abs (frame.pitch);
    const auto step = (std::ptrdiff_t) frame.pitch;

    // NV12 carries a second plane of (height + 1) / 2 rows after the first.
    const auto chromaRows = mode.format == CameraBackend::PixelFormat::nv12 ? (height + 1) / 2 : 0;

    // The chroma plane is located by counting forward from frame.data, which only fits a top-down
    // picture.
    if (mode.format == CameraBackend::PixelFormat::nv12 && frame.pitch < 0)
        return {};

    const auto* top = firstRow (frame, height, pitch * (size_t) chromaRows);

    if (top == nullptr)
        return {};

    // The pixels start uncleared, because the loop below writes every one of them.
    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData dst (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* row = top + step * y;
        auto* out = reinterpret_cast<juce::uint32*> (dst.getLinePointer (y));

        switch (mode.format)
        {
            case CameraBackend::PixelFormat::rgb32:
                for (int x = 0; x < width; ++x)
                {
                    // Bytes come as blue, green, red here, but red first in RGB24; the fourth byte
                    // is ignored.
                    const auto* p = row + 4 * x;
                    out[x] = 0xff000000u | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[1] << 8) | (juce::uint32) p[0];
                }
                break;

            case CameraBackend::PixelFormat::rgb24:
                for (int x = 0; x < width; ++x)
                {
                    const auto* p = row + 3 * x;
                    out[x] = 0xff000000u | ((juce::uint32) p[0] << 16) | ((juce::uint32) p[1] << 8) | (juce::uint32) p[2];
                }
                break;

            case CameraBackend::PixelFormat::yuyv:
                for (int x = 0; x < width; ++x)
                {
                    // Two pixels share four bytes: Y, Cb, Y, Cr. Pixel 3 takes its Y from byte 6,
                    // Cb from 5 and Cr from 7.
                    const auto* pair = row + 4 * (x / 2);
                    out[x] = argbFromYCbCr (row[2 * x], pair[1], pair[3]);
                }
                break;

            case CameraBackend::PixelFormat::nv12:
            {
                // Chroma follows the luma rows directly at the same pitch, and each chroma row
                // serves two picture rows: rows 4 and 5 both use row 2.
                const auto* chroma = frame.data + pitch * (size_t) height + pitch * (size_t) (y / 2);

                for (int x = 0; x < width; ++x)
                {
                    const auto* uv = chroma + 2 * (x / 2);
                    out[x] = argbFromYCbCr (row[x], uv[0], uv[1]);
                }
                break;
            }

            case CameraBackend::PixelFormat::mjpg:
            case CameraBackend::PixelFormat::other:
                break;
        }
    }

    return image;
}
