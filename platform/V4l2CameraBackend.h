#pragma once

#include "platform/CameraBackend.h"
#include "platform/V4l2FrameConverter.h"

#include <memory>

/** Cameras through Video4Linux2: every /dev/video* node that captures video and streams is a
    camera (named by its card, linked by its node path); frames are read from memory-mapped
    buffers, and a wake descriptor beside the device in poll lets shutdown end a waiting read.
    NV12, YUYV and 32-bit RGB (B G R X) frames are handed out as they come; MJPEG modes are
    offered as such but their frames are decoded here, and every other format the format converter
    reads is offered as an RGB24 mode whose frames are converted here. */
class V4l2CameraBackend final : public CameraBackend
{
public:
    V4l2CameraBackend();
    ~V4l2CameraBackend() override;

    std::vector<Device> enumerate() override;
    std::uint32_t open (const juce::String& link) override;
    std::vector<Mode> modes() override;
    bool setMode (const Mode& mode) override;
    bool format (Mode& current) override;
    std::uint32_t startStreaming() override;
    std::uint32_t read (Frame& frame, int& flags) override;
    void releaseFrame() override;
    void close() override;
    void shutdown() override;
    void rearm() override;

    /** The folder whose video* nodes are listed; tests point it elsewhere. */
    juce::File deviceFolder { "/dev" };

private:
    struct Buffer
    {
        void* start = nullptr;
        size_t length = 0;
    };

    std::uint32_t failure (const char* what, int error, bool atOpen);
    void unmapBuffers();

    int fd = -1;
    int wakeFd = -1;
    int bytesPerLine = 0;
    std::vector<Buffer> buffers;
    int heldBuffer = -1;
    bool streaming = false;

    // Frames of a converted format: what they are, the converter and the picture it made.
    V4l2FrameConverter::Source converting;
    std::unique_ptr<V4l2FrameConverter> converter;
    std::vector<std::uint8_t> converted;
    bool conversionFailureLogged = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (V4l2CameraBackend)
};
