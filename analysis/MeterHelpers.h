#pragma once

#include <juce_graphics/juce_graphics.h>

/** The analysis widgets' channel choice. Owners may add a value 0 of their own ("Stereo",
    "None") and handle it before picking. */
namespace AnalysisChannel
{
enum : int
{
    left = 1,
    right = 2,
    mid = 3,    // (L + R) / 2
    side = 4    // (L - R) / 2
};
} // namespace AnalysisChannel

/** Small pure helpers shared by the analysis widgets. Safe on any thread; nothing allocates
    except the note name's text. */
namespace MeterHelpers
{
/** The sample of one AnalysisChannel from a left/right pair; any value other than left, right
    and side reads as mid. */
inline float pickAnalysisChannel (int channel, float left, float right) noexcept
{
    switch (channel)
    {
        case AnalysisChannel::left:  return left;
        case AnalysisChannel::right: return right;
        case AnalysisChannel::side:  return (left - right) * 0.5f;
        default:                     return (left + right) * 0.5f;
    }
}

/** Owners of rate-dependent filters rebuild them when the tap's rate differs from the rate they
    were prepared for by more than 0.5 Hz (a remembered rate of 0 means never prepared). */
bool sampleRateMoved (double tapRate, double preparedRate) noexcept;

/** The opaque colour of three band shares: low energy reads red, mid green, high blue; silence
    gives black. */
juce::Colour bandMixColour (float low, float mid, float high) noexcept;

/** The note nearest to a frequency, in English sharp names with the octave ("A4" for 440 Hz);
    empty for 0 Hz or below. */
juce::String frequencyToNoteName (double hz);

/** Maps a spectrogram level in dB into 0..1 for the colour table: levelCurve 1 is linear in
    amplitude, anything else logarithmic; both reach 1 at -6 dB and 0 at -90 dB. brightness
    (0..1) scales the result by 1 + 2 * brightness before clamping. */
float levelToUnit (float decibels, int levelCurve, float brightness) noexcept;
} // namespace MeterHelpers
