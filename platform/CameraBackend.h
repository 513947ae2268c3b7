#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** The system's side of a video camera: lists the cameras, opens one, offers its modes and hands
    out its frames one at a time. Failures come back as codes in the vocabulary of Windows results
    (see the constants), so that the capture logic turns them into one set of texts.

    Threads: everything on the capture thread, except shutdown, which any thread may call to make
    a waiting read return at once. */
class CameraBackend
{
public:
    enum class PixelFormat
    {
        nv12,  // 8-bit Y plane, then interleaved Cb Cr at half resolution, both with the same pitch
        yuyv,  // Y0 Cb Y1 Cr per two pixels
        rgb32, // B G R X bytes per pixel
        mjpg,  // one JPEG picture per frame
        rgb24, // R G B bytes per pixel: the system's converter's rendering of any other format
        other  // anything this program cannot read
    };

    struct Device
    {
        juce::String friendlyName; // empty when the system names none
        juce::String link;         // what open takes
    };

    struct Mode
    {
        int width = 0, height = 0;
        PixelFormat format = PixelFormat::other;
        std::uint32_t deviceFormat = 0; // the device's own code for it; 0: the usual one of format
    };

    /** One frame, valid until releaseFrame or the next read. With a negative pitch the picture is
        stored bottom-up: the top row starts at data + |pitch| * (height - 1). */
    struct Frame
    {
        const std::uint8_t* data = nullptr; // null: no picture this time (a tick or a gap)
        int pitch = 0;                      // bytes from one row to the next
        size_t length = 0;                  // bytes at data
    };

    enum ReadFlags
    {
        readError = 1,         // the stream failed
        endOfStream = 2,       // the device went away
        formatChanged = 4      // read the format again before using the frame
    };

    static constexpr std::uint32_t ok = 0;
    static constexpr std::uint32_t failed = 0x80004005u;         // anything else; the reason is logged
    static constexpr std::uint32_t accessDenied = 0x80070005u;
    static constexpr std::uint32_t busy = 0x800700AAu;
    static constexpr std::uint32_t invalidated = 0xC00D3EA2u;    // the device is not there (any more)
    static constexpr std::uint32_t deviceRemoved = 0x80070651u;  // the device went away while reading

    virtual ~CameraBackend() = default;

    /** The cameras present now, in no particular order. */
    virtual std::vector<Device> enumerate() = 0;

    /** Opens the camera with that link. */
    virtual std::uint32_t open (const juce::String& link) = 0;

    /** The modes the opened camera offers, in its own order. */
    virtual std::vector<Mode> modes() = 0;

    /** Asks the camera for a mode; false when it refuses. */
    virtual bool setMode (const Mode& mode) = 0;

    /** The mode frames come in now; false when it cannot be read. */
    virtual bool format (Mode& current) = 0;

    /** Prepares the buffers and starts the stream. */
    virtual std::uint32_t startStreaming() = 0;

    /** Waits for the next frame, a failure or shutdown (which gives ok and no frame). */
    virtual std::uint32_t read (Frame& frame, int& flags) = 0;

    /** Gives the last frame's buffer back to the camera. */
    virtual void releaseFrame() = 0;

    /** Stops the stream and closes the camera; nothing happens when none is open. */
    virtual void close() = 0;

    /** Makes a waiting read return at once, and every later read until rearm. Any thread. */
    virtual void shutdown() = 0;

    /** Undoes shutdown; called by the capture thread before it opens a camera. */
    virtual void rearm() = 0;
};
