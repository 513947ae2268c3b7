#pragma once

#include "platform/MediaSinkWriter.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

namespace tonefold::test
{
/** A scripted media sink writer: every step can be made to fail; it keeps what it was given. */
class FakeMediaSinkWriter final : public MediaSinkWriter
{
public:
    struct VideoSample
    {
        juce::int64 time, duration;
        juce::uint32 firstPixel; // the top-left pixel as BGRA bytes in memory order
    };

    struct AudioSample
    {
        int stream, frames;
        juce::int64 time, duration;
        juce::int16 firstSample;
    };

    bool create (const juce::File& file) override
    {
        output = file;
        return createResult;
    }

    int addVideoStream (int width, int height, int fps, int bitsPerSecond) override
    {
        video = { width, height, fps, bitsPerSecond, 0, 0 };
        return addVideoResult ? 0 : -1;
    }

    bool setVideoInput (int, int width, int height) override
    {
        video.inputWidth = width;
        video.inputHeight = height;
        return setVideoInputResult;
    }

    int addAudioStream (int sampleRate, int channels, int bitsPerSecond) override
    {
        audio.push_back ({ sampleRate, channels, bitsPerSecond });
        return (int) audio.size() == failAddAudioAt ? -1 : (int) audio.size();
    }

    bool setAudioInput (int stream) override { return stream != failSetAudioInputAt; }

    bool begin() override
    {
        begun = beginResult;
        return beginResult;
    }

    bool writeVideoFrame (int, const void* pixels, int, juce::int64 time, juce::int64 duration) override
    {
        const std::lock_guard<std::mutex> sl (lock);
        juce::uint32 first = 0;

        if (pixels != nullptr)
            std::memcpy (&first, pixels, sizeof (first));

        videoSamples.push_back ({ time, duration, first });
        return waitWhileHung() && writesSucceed;
    }

    bool writeAudioBlock (int stream, const juce::int16* samples, int frames, juce::int64 time, juce::int64 duration) override
    {
        const std::lock_guard<std::mutex> sl (lock);
        audioSamples.push_back ({ stream, frames, time, duration, samples != nullptr ? samples[0] : (juce::int16) 0 });
        return waitWhileHung() && writesSucceed;
    }

    void extendVideoTo (juce::int64 endTime) override
    {
        const std::lock_guard<std::mutex> sl (lock);
        videoEnd = endTime;
    }

    void abandon() override
    {
        {
            const std::lock_guard<std::mutex> sl (hangLock);
            ++abandons;
        }

        hangWake.notify_all();
    }

    bool finalize() override
    {
        if (whileFinalizing != nullptr)
            whileFinalizing();

        ++finalizes;
        return finalizeResult;
    }

    // Script.
    bool createResult = true, addVideoResult = true, setVideoInputResult = true, beginResult = true;
    int failAddAudioAt = -1, failSetAudioInputAt = -1; // stream numbers from 1
    bool writesSucceed = true, finalizeResult = true;
    std::function<void()> whileFinalizing; // runs on the finishing thread, as ffmpeg drains
    std::atomic<bool> writesHang { false };  // every write waits, as on an ffmpeg that stopped reading, until abandon

    // What happened.
    juce::File output;
    VideoFormat video;
    std::vector<AudioFormat> audio;
    bool begun = false;
    juce::int64 videoEnd = -1; // the last extension asked for
    int finalizes = 0;
    std::atomic<int> abandons { 0 };
    std::mutex lock;
    std::vector<VideoSample> videoSamples;
    std::vector<AudioSample> audioSamples;

private:
    /** A hung write returns (failed) only once the writer is abandoned. Called under lock. */
    bool waitWhileHung()
    {
        if (! writesHang.load())
            return true;

        std::unique_lock<std::mutex> hold (hangLock);
        hangWake.wait (hold, [this] { return abandons.load() > 0; });
        return false;
    }

    std::mutex hangLock;
    std::condition_variable hangWake;
};
} // namespace tonefold::test
