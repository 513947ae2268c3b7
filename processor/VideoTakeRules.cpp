/*
 * Turns the settings of a video take into numbers and texts. A size budget becomes an encoder bit
 * rate and a byte limit, the picture settings become an expected data rate, and free disk space
 * becomes a pass, a warning or a refusal. No state is shared, and just videoFileName touches the
 * disk. Units differ between the steps: estimateVideoByteRate returns bytes per second, while
 * checkDiskSpace expects bits per second.
 */
#include "processor/VideoTakeRules.h"

#include <cmath>

namespace videotake
{
namespace
{
constexpr int audioBitsPerTrack = 128'000;

// Bits per pixel that the encoder settles at, measured per frame for H.264 and for the alpha codecs.
constexpr double opaqueBitsPerPixel = 0.10256157797141403;
constexpr double alphaBitsPerPixel = 2.717881816242472;

juce::String gigabytes (double bytes, int decimals)
{
    return juce::String (bytes / 1.0e9, decimals);
}
} // namespace

int videoBitrate (int videoMaxSizeMB, int videoTargetSeconds, int recordTrackCount, bool alpha)
{
    if (alpha || videoMaxSizeMB <= 0)
        return 0;

    auto budgetBytes = (juce::int64) ((double) videoMaxSizeMB * 1'000'000.0 * 0.92);
    auto bits = budgetBytes * 8 / juce::jmax (1, videoTargetSeconds)
                - (juce::int64) audioBitsPerTrack * juce::jmax (1, recordTrackCount);
    // Clamped in 64 bits before narrowing, since a large budget over a short target can exceed an
    // int. Audio can also push the result below zero: 10 MB over 600 s with one track gives
    // 122,666 - 128,000, which becomes 200,000.
    return (int) juce::jlimit ((juce::int64) 200'000, (juce::int64) 40'000'000, bits);
}

double estimateVideoByteRate (int videoRes, int videoFps, bool alpha, int budgetBitrate)
{
    if (! alpha && budgetBitrate > 0)
        return budgetBitrate * 0.125;

    // The window's size at 60 fps comes to about 20 Mbit/s, or 2.5 MB/s. A frame rate other than
    // 30 counts as 60.
    auto pixels = videoRes == 1 ? 1'749'600.0 : videoRes == 2 ? 921'600.0 : 3'250'080.0;
    auto fps = videoFps == 30 ? 30.0 : 60.0;
    return pixels * (alpha ? alphaBitsPerPixel : opaqueBitsPerPixel) * fps * 0.125;
}

juce::int64 sizeLimitBytes (int videoMaxSizeMB, bool alpha)
{
    if (alpha || videoMaxSizeMB <= 0)
        return 0;

    // Sits above the 92 % that videoBitrate plans for, so a take that runs slightly over its rate
    // can still reach its target length: for 100 MB, 97,000,000 bytes against 92,000,000.
    return (juce::int64) ((double) videoMaxSizeMB * 1'000'000.0 * 0.97);
}

DiskGate checkDiskSpace (juce::int64 freeBytes, const juce::String& folderPath, double bitsPerSecond)
{
    DiskGate gate;

    if (freeBytes <= 0)
        return gate;

    if (freeBytes < diskFloorBytes)
    {
        // The shortfall is rounded up to the next 0.1 GB so that freeing the amount shown is enough.
        auto shortfallTenths = std::ceil ((double) (diskFloorBytes - freeBytes) / 1.0e8);

        gate.refused = true;
        gate.userText = "Not enough disk space to record: only " + gigabytes ((double) freeBytes, 1)
                        + " GB free. Free up at least " + juce::String (shortfallTenths / 10.0, 1)
                        + " GB to start recording.";
        gate.logText = "Video: refused to start -- " + gigabytes ((double) freeBytes, 2) + " GB free on "
                       + folderPath + ", floor is 2.0 GB.";
        return gate;
    }

    // Five gigabytes of headroom plus one minute of the take.
    auto minuteBytes = std::isfinite (bitsPerSecond) ? juce::jlimit (0.0, 1.0e15, bitsPerSecond * 0.125 * 60.0) : 0.0;
    // The minute was bounded above because casting a non-finite or huge double to an integer is
    // undefined. At 20 Mbit/s it adds 150 MB, so less than 5.15 GB free logs a warning but does
    // not refuse.
    auto recommended = (juce::int64) 5'000'000'000 + (juce::int64) minuteBytes;

    if (freeBytes < recommended)
        gate.logText = "Video: starting a take with only " + gigabytes ((double) freeBytes, 1) + " GB free on "
                       + folderPath + ". " + gigabytes ((double) recommended, 1) + " GB recommended.";

    return gate;
}

juce::String videoFileExtension (int videoFormat, bool alpha, bool recorderWritesH264InMov)
{
    if (alpha || (videoFormat == 0 && recorderWritesH264InMov))
        return ".mov";

    return ".mp4";
}

juce::File videoFileName (const juce::File& folder, int videoFormat, bool alpha, bool recorderWritesH264InMov,
                          juce::Time now)
{
    folder.createDirectory();
    return folder.getNonexistentChildFile ("Tonefold_" + now.formatted ("%Y%m%d_%H%M%S"),
                                           videoFileExtension (videoFormat, alpha, recorderWritesH264InMov), true);
}
} // namespace videotake
