#pragma once

#include "platform/CameraBackend.h"

#include <juce_graphics/juce_graphics.h>

/** Turns one camera frame into a new opaque ARGB image. YUV formats are read as BT.601 limited
    range (Y 16..235), MJPG through the JPEG decoder. */
class CameraFrameConverter final
{
public:
    /** A new image of mode's size, alpha 255 everywhere; a null image when the frame is shorter
        than its rows need, its pitch is too small for the width, or its JPEG cannot be decoded
        (or decodes to another size). Allocates the image; call off the audio thread. */
    static juce::Image convert (const CameraBackend::Mode& mode, const CameraBackend::Frame& frame);

    /** Bytes per pixel of the first plane (1 for NV12, 2 for YUYV, 3 for RGB24, 4 for RGB32);
        0 for MJPG. */
    static int bytesPerPixel (CameraBackend::PixelFormat format);

    /** "NV12", "YUYV", "RGB32", "MJPG", "RGB24" or "other". */
    static juce::String formatName (CameraBackend::PixelFormat format);

    /** One BT.601 limited-range YCbCr value as opaque ARGB. */
    static juce::uint32 argbFromYCbCr (int y, int cb, int cr) noexcept;

private:
    CameraFrameConverter() = delete;
};
