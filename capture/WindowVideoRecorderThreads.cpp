#include "capture/WindowVideoRecorder.h"

#include "platform/CrashSignals.h"

#include <chrono>
#include <limits>

namespace
{
constexpr double unitsPerSecond = 10'000'000.0; // 100-nanosecond units
constexpr auto idleSleep = std::chrono::milliseconds (4);

// Audio that has not come for this long (no audio device runs, or it stalled) is made up with
// silence, so that the sound keeps in step with the picture. Far above what a device delivers late.
constexpr double starvedSeconds = 0.5;

// How long after the stop the sound that played before it may still come in (a device's last block).
constexpr juce::int64 stopGraceUnits = 1'000'000; // 100 ms in 100-nanosecond units

// A track whose pipe ffmpeg has not opened yet keeps at most this much audio.
constexpr double pendingSeconds = 2.0;

// What the pull may hold at the first frame and is thrown away, at most.
constexpr double drainSeconds = 5.0;

// The most of it kept as the sound since the first picture: as much as the processor's ring holds.
constexpr double leadInSeconds = 2.0;
} // namespace

void WindowVideoRecorder::audioLoop()
{
    platform::ensureAlternateSignalStack();
    const auto rate = audioRate;
    const auto channels = 2 * trackCount;
    std::vector<float> block ((size_t) audioBlockFrames * (size_t) channels);
    std::vector<float> stereo ((size_t) audioBlockFrames * 2);
    std::vector<std::vector<float>> pending ((size_t) trackCount); // transparent takes: stereo, interleaved
    sinkPcm.assign ((size_t) audioBlockFrames * 2, 0);
    const auto pendingLimit = (size_t) (pendingSeconds * rate) * 2;
    const auto starvedFrames = (juce::int64) (starvedSeconds * rate);

    juce::int64 t = 0; // frames handed on since the first frame
    int gathered = 0;  // frames in the block not handed on yet
    bool drained = false;
    bool silentTail = false; // no sound came after the stop: silence pads the take to the picture's end

    // ffmpeg opens its inputs one after another, the picture first, and reads a whole packet of
    // each before it opens the next. So the first block of an H.264 take's tracks goes out full,
    // and only once the picture is on its way: a track waiting for ffmpeg to open it holds up the
    // end of the take.
    bool tracksFlowing = alphaMode;

    // The sound that played between the first picture and the drain, handed on first.
    std::vector<float> leadIn;
    size_t leadInRead = 0;

    const auto pull = [&] (float* destination, int frames)
    {
        if (const auto waiting = (int) ((leadIn.size() - leadInRead) / (size_t) channels); waiting > 0)
        {
            const auto n = juce::jmin (frames, waiting);
            std::copy_n (leadIn.begin() + (std::ptrdiff_t) leadInRead, (size_t) n * (size_t) channels, destination);
            leadInRead += (size_t) n * (size_t) channels;
            return n;
        }

        return audioPull (destination, frames);
    };

    while (audioRunning.load())
    {
        if (! firstFrameSeen.load())
        {
            std::this_thread::sleep_for (idleSleep);
            continue;
        }

        if (! drained)
        {
            // The pull held the sound from the start of the take on; the take's sound starts with
            // its first picture. That picture may have been taken a while before it arrived here:
            // what played since then is kept, the newest sound the pull held having played now.
            const auto mostKept = (size_t) (leadInSeconds * rate) * (size_t) channels;
            std::vector<float> held;

            for (juce::int64 discarded = 0; discarded < (juce::int64) (drainSeconds * rate);)
            {
                const auto got = audioPull (block.data(), audioBlockFrames);

                if (got < 1)
                    break;

                held.insert (held.end(), block.begin(), block.begin() + (std::ptrdiff_t) got * channels);
                discarded += got;

                if (held.size() > 2 * mostKept)
                    held.erase (held.begin(), held.end() - (std::ptrdiff_t) mostKept);
            }

            const auto sincePicture = (double) (now() - firstFrameTime.load()) / unitsPerSecond;
            const auto keep = (size_t) (juce::jlimit (0.0, leadInSeconds, sincePicture) * rate) * (size_t) channels;
            const auto kept = juce::jmin (held.size(), keep);
            leadIn.assign (held.end() - (std::ptrdiff_t) kept, held.end());
            drained = true;
            t = 0;
            continue;
        }

        // The sound ends where the take was stopped. Where none came after the stop, silence runs
        // on to where the picture ends, which the frames that were on their way at the stop can
        // take past the stop time.
        const auto stoppedAt = stopTime.load();
        const auto pictureEnds = finalPictureEnd.load();
        const auto endTime = silentTail ? juce::jmax (stoppedAt - firstFrameTime.load(), pictureEnds)
                                        : stoppedAt - firstFrameTime.load();
        const auto end = stoppedAt != 0 ? (juce::int64) ((double) endTime * rate / unitsPerSecond)
                                        : std::numeric_limits<juce::int64>::max();

        if (gathered < audioBlockFrames && t + gathered < end)
        {
            auto got = pull (block.data() + (size_t) gathered * (size_t) channels, audioBlockFrames - gathered);

            if (got < 1)
            {
                // Sound that has not come a moment after the stop never will: silence stands in
                // for it, so that the sound lasts as long as the picture.
                const auto padToStop = stoppedAt != 0 && now() - stoppedAt > stopGraceUnits;
                const auto clock = (juce::int64) ((double) (now() - firstFrameTime.load()) * rate / unitsPerSecond);
                const auto missing = padToStop ? end - (t + gathered) : clock - (t + gathered);
                silentTail = silentTail || padToStop;

                if (missing <= (padToStop ? 0 : starvedFrames))
                {
                    std::this_thread::sleep_for (idleSleep);
                    continue;
                }

                got = (int) juce::jmin (missing, (juce::int64) (audioBlockFrames - gathered));
                std::fill_n (block.data() + (size_t) gathered * (size_t) channels, (size_t) got * (size_t) channels, 0.0f);
            }

            gathered += got;
        }

        if (stoppedAt != 0)
        {
            gathered = (int) juce::jlimit ((juce::int64) 0, (juce::int64) gathered, end - t);

            if (gathered == 0)
            {
                // A silent tail is complete only once the picture's end is known.
                if (t >= end && (! silentTail || pictureEnds >= 0))
                    audioComplete = true;

                std::this_thread::sleep_for (idleSleep);
                continue;
            }
        }

        // The last block of a take goes out however short it is.
        const auto lastBlock = stoppedAt != 0 && t + gathered >= end && pictureMoving.load();

        if (! tracksFlowing && ! lastBlock && (gathered < audioBlockFrames || ! pictureMoving.load()))
        {
            if (gathered == audioBlockFrames)
                std::this_thread::sleep_for (idleSleep);

            continue;
        }

        const auto frames = gathered;
        gathered = 0;
        tracksFlowing = true;

        if (! alphaMode)
        {
            sendAudioToSink (block.data(), frames, t, rate);
            t += frames;
            continue;
        }

        for (int k = 0; k < trackCount; ++k)
        {
            for (int i = 0; i < frames; ++i)
            {
                stereo[(size_t) (2 * i)] = block[(size_t) (i * channels + 2 * k)];
                stereo[(size_t) (2 * i + 1)] = block[(size_t) (i * channels + 2 * k + 1)];
            }

            auto& waiting = pending[(size_t) k];

            if (encoder->isAudioPipeConnected (k))
            {
                auto sent = waiting.empty() || encoder->writeAudio (k, waiting.data(), (int) (waiting.size() / 2));
                waiting.clear();
                sent = sent && encoder->writeAudio (k, stereo.data(), frames);

                if (! sent)
                {
                    // A send that the end of the take cancelled loses nothing.
                    if (audioRunning.load())
                    {
                        ++lostAudioBlocks;
                        stopOnWriterFailure();
                    }

                    break;
                }
            }
            else if (waiting.size() + (size_t) frames * 2 <= pendingLimit)
            {
                waiting.insert (waiting.end(), stereo.begin(), stereo.begin() + frames * 2);
            }
        }

        t += frames;
    }
}

void WindowVideoRecorder::sendAudioToSink (const float* interleaved, int frames, juce::int64 framesBefore, double rate)
{
    const auto channels = 2 * trackCount;
    const auto time = (juce::int64) ((double) framesBefore / rate * unitsPerSecond);
    const auto duration = (juce::int64) ((double) frames / rate * unitsPerSecond);
    auto& pcm = sinkPcm;

    for (int k = 0; k < trackCount && k < (int) audioStreams.size(); ++k)
    {
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
            {
                const auto sample = juce::jlimit (-1.0f, 1.0f, interleaved[(size_t) (i * channels + 2 * k + c)]);
                pcm[(size_t) (2 * i + c)] = (juce::int16) (sample * 32767.0f); // truncated toward zero
            }

        if (finalizing.load())
            return;

        if (! sinkWriter->writeAudioBlock (audioStreams[(size_t) k], pcm.data(), frames, time, duration))
        {
            ++lostAudioBlocks;
            stopOnWriterFailure();
        }
    }
}

//==============================================================================
void WindowVideoRecorder::keepaliveLoop()
{
    platform::ensureAlternateSignalStack();
    std::unique_lock<std::mutex> wait (wakeLock);

    while (keepaliveRunning.load())
    {
        wake.wait_for (wait, std::chrono::milliseconds (50), [this] { return ! keepaliveRunning.load(); });

        if (! keepaliveRunning.load())
            break;

        wait.unlock();

        {
            // ffmpeg stamps frames as they come: a still window still needs one every 200 ms or
            // so, or its picture would stretch until the next change.
            const std::lock_guard<std::mutex> sl (frameLock);

            if (! finished && encoder != nullptr && ! lastFrame.empty() && now() - lastWriteTime > 1'999'999
                && encoder->writeVideoFrame (lastFrame.data(), geometry.cropWidth * 4))
            {
                ++framesWritten;
                ++keepaliveFrames;
                lastWriteTime = now();
                noteAlphaFrameWritten();
            }
        }

        wait.lock();
    }
}

void WindowVideoRecorder::sizeWatchLoop (int take)
{
    platform::ensureAlternateSignalStack();
    std::unique_lock<std::mutex> wait (wakeLock);

    while (watchRunning.load())
    {
        if (wake.wait_for (wait, std::chrono::milliseconds (250), [this] { return ! watchRunning.load(); }))
            return;

        if (settings.outputPath.getSize() >= settings.sizeLimitBytes)
        {
            sizeLimitHit = true;
            watchRunning = false;

            post ([this, stillHere = alive, take]
            {
                if (stillHere->load() && take == takeNumber)
                    stop();
            });

            return;
        }
    }
}
