#pragma once

#include <JuceHeader.h>

/** The texts of the recording pages and the reading of the typed capture-sync offset: pure
    functions of their arguments. */
namespace RecordingPageTexts
{
/** A path as one line shows it: whole up to 52 characters, else "…" and its last 52. */
juce::String shortenedPath (const juce::String& path);

/** The take line under the record button: "Saved to " and the shortened path of an existing
    file, with " +N stems" for extra track files; without a file the hint how to get a clip. */
juce::String lastTakeText (const juce::File& file, int extraStems);

/** Whether lastTakeText names a saved file (which shows in a brighter colour). */
bool takeLineNamesAFile (const juce::File& file);

/** "1 track (T1) · one file per take", or "3 tracks · T1, T2, T4 · one file each". Track
    indices count from 0. */
juce::String recordTrackSummary (const juce::Array<int>& tracks);

/** The capture-sync range in milliseconds. */
constexpr int minCaptureSyncMs = -100;
constexpr int maxCaptureSyncMs = 200;

/** What a typed capture-sync text means: optional white space and "ms" around a signed whole
    number, read up to its first non-digit and clamped to the range (any run of digits, however
    long, gives the nearest end). Anything else keeps the current value. */
int parseCaptureSyncText (const juce::String& typed, int currentValue);
} // namespace RecordingPageTexts
