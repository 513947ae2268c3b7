#pragma once

#include <juce_core/juce_core.h>

/** The arithmetic and texts of a window video take that need no processor: bit rates, the
    expected data rate, the disk-space gate and the file name. */
namespace videotake
{
/** Free space below which a take is refused, in bytes. */
constexpr juce::int64 diskFloorBytes = 2'000'000'000;

/** With a size budget (videoMaxSizeMB > 0, not alpha): 92 % of the budget spread over the target
    length, less 128 kbit/s of audio per track, clamped to 200,000..40,000,000 bits/s; else 0. */
int videoBitrate (int videoMaxSizeMB, int videoTargetSeconds, int recordTrackCount, bool alpha);

/** Bytes per second to expect: a budgeted take's bit rate / 8, otherwise pixels × bits per pixel
    × fps / 8 for the resolution choice (1: 1080 lines, 2: 720 lines, else the window's size). */
double estimateVideoByteRate (int videoRes, int videoFps, bool alpha, int budgetBitrate);

/** The size limit a budgeted take stops at: 97 % of the budget; 0 without a budget. */
juce::int64 sizeLimitBytes (int videoMaxSizeMB, bool alpha);

struct DiskGate
{
    bool refused = false;
    juce::String userText;   // set when refused: what the user is told
    juce::String logText;    // the line to log, when there is one
};

/** The free-space check before a take. A free figure of 0 or less (unknown) passes silently.
    bitsPerSecond is the take's expected video data rate. */
DiskGate checkDiskSpace (juce::int64 freeBytes, const juce::String& folderPath, double bitsPerSecond);

/** The container of a take: alpha takes are always ".mov"; an H.264 take is ".mov" when the chosen
    format is 0 (".mov (H.264)") and the recorder can write H.264 into it, ".mp4" otherwise. */
juce::String videoFileExtension (int videoFormat, bool alpha, bool recorderWritesH264InMov);

/** "Tonefold_" + the time as "%Y%m%d_%H%M%S" + the take's extension (videoFileExtension), in the
    folder (created when missing), with a bracketed number when the name is taken. */
juce::File videoFileName (const juce::File& folder, int videoFormat, bool alpha, bool recorderWritesH264InMov,
                          juce::Time now = juce::Time::getCurrentTime());
} // namespace videotake
