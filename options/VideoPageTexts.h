#pragma once

#include "capture/AlphaVideoCodec.h"

#include <JuceHeader.h>

#include <optional>

/** What the Video & streaming page writes: the recording estimate and the live-output texts, as
    pure functions of their inputs (the colours are read from the palette at call time). */
namespace VideoPageTexts
{
/** Said wherever the window cannot be see-through on this desktop. */
inline constexpr const char* cannotRenderTransparentBackground =
    "This window can't render a transparent background here, so the alpha channel will come out fully opaque.";

/** The page's video controls as the estimate reads them. Combo ids are those of the page: the
    max-size and target-length ids are megabytes and seconds (id 1 is "Off (unlimited)"). */
struct EstimateInputs
{
    int maxSizeId = 1;
    int targetLengthId = 30;
    int resolutionId = 1;                        // 1 window native, 2 1080p, 3 720p
    int frameRateId = 1;                         // 1 60 fps, 2 30 fps
    int videoFormat = 0;                         // 0 .mov, 1 .mp4
    bool alphaWanted = false;
    bool alphaAvailable = false;
    std::optional<AlphaVideoCodec> codec;        // the selected alpha codec, when the combo names one
    int recordTrackCount = 0;
    bool transparentAvailable = false;
    bool transparentBackgroundOn = false;
};

/** Everything the estimate sets on the page. */
struct Estimate
{
    bool alphaOn = false;

    juce::String formatItemText;                 // item 1 of the "Format" combo
    int formatSelectedId = 1;
    bool formatEnabled = true;
    float formatAlpha = 1.0f;

    bool maxSizeEnabled = true;
    float maxSizeAlpha = 1.0f;
    bool targetLengthEnabled = true;
    float targetLengthAlpha = 1.0f;

    juce::String alphaNote;                      // empty unless alphaOn
    juce::Colour alphaNoteColour;
    juce::String estimateText;

    juce::int64 rawBitsPerSecond = 0;            // the size-cap case only: before the floor and cap
    juce::int64 videoBitsPerSecond = 0;
};

Estimate recordingEstimate (const EstimateInputs& in);

/** The sender line for the selected alpha-mode id (1 straight, 2 premultiplied, 3 both; anything
    else reads as straight). */
juce::String senderLineText (int modeId);

/** The description under the "Publish to" switch. */
juce::String liveOutputToggleText();

juce::String liveOutputHelpText();
juce::String spoutCreditText();

/** The note under the video card: "Saved to " and the shortened path of an existing file, else the
    default note. */
juce::String lastVideoText (const juce::File& file);
} // namespace VideoPageTexts
