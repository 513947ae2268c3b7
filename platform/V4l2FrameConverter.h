#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

struct v4lconvert_data;

/** Frames in the formats a camera offers beyond the ones this program reads itself, turned into
    packed R G B bytes by the V4L2 format converter (libv4lconvert). Made for an open device, whose
    quirks the converter knows (such as a sensor mounted upside down), or without one, for frames
    recorded earlier. Capture thread. */
class V4l2FrameConverter final
{
public:
    /** What a frame holds, as the device describes it. */
    struct Source
    {
        std::uint32_t fourcc = 0;
        int width = 0, height = 0;
        int bytesPerLine = 0;   // 0: the format's usual line length, for formats that have one
    };

    /** For the device open at that descriptor, or for recorded frames when it is negative. */
    explicit V4l2FrameConverter (int deviceFd = -1);
    ~V4l2FrameConverter();

    /** False when the converter could not be set up (then nothing converts). */
    bool isValid() const noexcept { return data != nullptr; }

    /** Converts one frame into width x height x 3 bytes (R G B, rows top-down without padding);
        rgb is resized to hold them. False when the frame cannot be read; the reason is in
        getLastError. */
    bool convert (const Source& source, const std::uint8_t* frame, size_t length, std::vector<std::uint8_t>& rgb);

    const juce::String& getLastError() const noexcept { return lastError; }

    /** Whether frames of that four-character code go through this converter. */
    static bool converts (std::uint32_t fourcc) noexcept;

    /** The line length of a format that has a fixed one (width times its bytes per pixel of the
        first plane); 0 for compressed formats. */
    static int usualBytesPerLine (std::uint32_t fourcc, int width) noexcept;

    /** The four characters of the code, as drivers and logs show them. */
    static juce::String fourccName (std::uint32_t fourcc);

private:
    v4lconvert_data* data = nullptr;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (V4l2FrameConverter)
};
