/*
 * Turns the video page's control values into the texts, enabled states and dimming the page shows.
 * recordingEstimate() first settles whether alpha is on and whether the codec can follow a
 * bitrate, since the control states and the note depend on that. It then ends in one of three
 * estimates: no rate control, no size limit, or a bitrate worked out from the size cap. The other
 * functions build single lines, taking sender and backend names from LiveOutput so the wording
 * follows those constants.
 */
#include "options/VideoPageTexts.h"

#include "capture/LiveOutput.h"
#include "options/RecordingPageTexts.h"
#include "ui/ThemePalette.h"

namespace VideoPageTexts
{
namespace
{
constexpr float dimmedAlpha = 0.45f;
constexpr juce::int64 audioBitsPerTrack = 128'000;
constexpr juce::int64 videoFloorBits = 200'000;
constexpr juce::int64 videoCapBits = 40'000'000;

// Bits per pixel per frame of the alpha codecs without bitrate control.
constexpr double alphaBitsPerPixel = 2.717881816242472;

// Text with characters outside ASCII must come through here, because a juce::String made from a
// plain char pointer expects ASCII.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

juce::String noRateControlText (const EstimateInputs& in)
{
    // An unknown resolution id counts as the window size, the largest of the three. At 60 fps that
    // size works out at 530 Mbps; times 60 seconds and 0.125 bytes per bit that is 3975 MB a
    // minute, shown as 4.0 GB.
    const auto pixels = in.resolutionId == 2 ? 1749600.0 : in.resolutionId == 3 ? 921600.0 : 3250080.0;
    const auto fps = in.frameRateId == 2 ? 30.0 : 60.0;
    const auto bitsPerSecond = pixels * alphaBitsPerPixel * fps;
    const auto megabytesPerMinute = bitsPerSecond * 60.0 * 0.125 / 1000000.0;

    const auto rate = juce::String (bitsPerSecond / 1000000.0);
    const auto size = megabytesPerMinute >= 1000.0 ? juce::String (megabytesPerMinute / 1000.0, 1) + " GB"
                                                   : juce::String (megabytesPerMinute) + " MB";

    auto text = "No size limit: this codec has no bitrate control. " + utf8 ("\xe2\x89\x88") + rate
                + " Mbps, roughly " + size + " per minute";

    if (in.resolutionId == 1)
        return text + utf8 (" at this window size \xe2\x80\x94 pick 1080p, 30 fps, or the smaller codec if that is too much.");

    return text + ".";
}
} // namespace

Estimate recordingEstimate (const EstimateInputs& in)
{
    Estimate out;

    const auto maxMB = in.maxSizeId < 2 ? 0 : in.maxSizeId;
    // A length of at least one second keeps the division by seconds below from dividing by zero.
    const auto seconds = in.targetLengthId < 2 ? 1 : in.targetLengthId;
    out.alphaOn = in.alphaWanted && in.alphaAvailable;

    // With alpha on but no codec selected this is false, so the estimate goes on to the size-cap
    // path.
    const auto noRateControl = out.alphaOn && in.codec.has_value() && in.codec->id != 1;

    out.formatItemText = out.alphaOn ? ".mov (alpha)" : ".mov (H.264)";
    // Alpha forces item 1, whatever format was chosen, and locks the combo.
    out.formatSelectedId = (! out.alphaOn && in.videoFormat == 1) ? 2 : 1;
    out.formatEnabled = ! out.alphaOn;
    out.formatAlpha = out.alphaOn ? dimmedAlpha : 1.0f;

    out.maxSizeEnabled = ! noRateControl;
    out.maxSizeAlpha = noRateControl ? dimmedAlpha : 1.0f;
    // The length serves to spread the size cap over time, so without a cap there is nothing for it
    // to set.
    out.targetLengthEnabled = ! noRateControl && maxMB >= 1;
    out.targetLengthAlpha = out.targetLengthEnabled ? 1.0f : dimmedAlpha;

    if (out.alphaOn)
    {
        if (in.codec.has_value() && in.codec->description.isNotEmpty())
            out.alphaNote = in.codec->description + " ";

        // With the background already transparent the note is advice in a muted colour; the other
        // two cases mean an opaque alpha channel and use the error colour.
        if (in.transparentAvailable && in.transparentBackgroundOn)
        {
            out.alphaNote << "Leave edit mode before recording: the canvas is always opaque while editing. "
                             "Chrome is still captured, so use focus mode for a clean take.";
            out.alphaNoteColour = ThemePalette::iconMuted;
        }
        else if (in.transparentAvailable)
        {
            out.alphaNote << utf8 ("Needs Theme \xe2\x86\x92 Backdrop \xe2\x86\x92 Transparent background, or the "
                                   "alpha channel comes out fully opaque.");
            out.alphaNoteColour = ThemePalette::errorText;
        }
        else
        {
            out.alphaNote << cannotRenderTransparentBackground;
            out.alphaNoteColour = ThemePalette::errorText;
        }
    }
    else
    {
        out.alphaNoteColour = ThemePalette::iconMuted;
    }

    if (noRateControl)
    {
        // Both early returns leave the two bitrate fields at 0, as no rate was computed.
        out.estimateText = noRateControlText (in);
        return out;
    }

    if (maxMB <= 0)
    {
        out.estimateText = utf8 ("No size limit \xe2\x80\x94 the encoder picks its own (high) bitrate.");
        return out;
    }

    // No record tracks still counts as one audio track in the budget.
    const auto tracks = (juce::int64) juce::jmax (in.recordTrackCount, 1);
    const auto budgetBytes = (juce::int64) ((double) maxMB * 1000000.0 * 0.92);
    // 8% of the cap is held back before the split. A cap of 100 MB over 30 s with one track gives
    // 92,000,000 × 8 / 30 − 128,000 = 24,405,333 bits per second for video.
    const auto raw = budgetBytes * 8 / seconds - tracks * audioBitsPerTrack;
    // Audio alone can use up the budget: 10 MB over 600 s gives 122,666 − 128,000 = −5,334, which
    // the floor lifts to 200,000.
    const auto video = raw < videoFloorBits ? videoFloorBits : juce::jmin (raw, videoCapBits);

    out.rawBitsPerSecond = raw;
    out.videoBitsPerSecond = video;

    juce::String rate;

    if (video >= 1000000)
        rate = (video < 10000000 ? juce::String ((double) video / 1000000.0, 1) : juce::String ((double) video / 1000000.0))
               + " Mbps";
    else
        rate = juce::String (video / 1000) + " kbps";

    auto text = utf8 ("\xe2\x89\x88") + rate + " video";

    if (in.recordTrackCount > 1)
        text << utf8 (" \xc2\xb7 ") << juce::String (tracks) << " audio tracks (" << juce::String (tracks * 128)
             << " kbps)";

    text << utf8 (" \xc2\xb7 recording stops at ") << juce::String (maxMB) << " MB";

    // raw is below video just when the floor was applied, so the budget cannot hold even the
    // lowest rate for the whole length.
    if (raw < video)
        text << utf8 (" \xe2\x80\x94 too tight for this length; the take will stop at the cap");

    if (out.alphaOn)
        text << utf8 (" \xe2\x80\x94 under-counts: the rate covers the base layer only, not the alpha layer");

    out.estimateText = text;
    return out;
}

juce::String senderLineText (int modeId)
{
    const juce::String q ("\"");
    // These constants are the names a user looks for in the receiving app, so the text must quote
    // them unchanged.
    const juce::String straight (LiveOutput::senderBaseName);
    const juce::String premultiplied (LiveOutput::premultipliedSenderName);

    if (modeId == 2)
        return "Publishes " + q + premultiplied + q
               + ". Correct for mixers that blend premultiplied pixels; a receiver expecting straight alpha shows glow "
                 "as a dark shadow.";

    if (modeId == 3)
        return "Publishes " + q + straight + q + " AND " + q + premultiplied + q
               + " off one capture -- pick the matching one in each app. Costs a little more memory.";

    return "Publishes " + q + straight + q + " with straight alpha. A receiver that blends premultiplied pixels must "
           "premultiply it first, or glow blows out to a hot halo.";
}

juce::String liveOutputToggleText()
{
    const juce::String backend (LiveOutput::backendName);
    return "Sends this window live to other apps as a " + backend + " video stream with its alpha channel -- any "
           + backend + " video client receives it, with no file in between.";
}

juce::String liveOutputHelpText()
{
    const juce::String backend (LiveOutput::backendName);
    return "Sends this window live to other apps as a video stream, with its alpha channel and no file in between. "
           "Each sender is a " + backend + " video source of that name with BGRA frames: pick it in the receiving "
           "app, or try it with gst-launch-1.0 pipewiresrc target-object=" + juce::String (LiveOutput::senderBaseName)
           + " ! videoconvert ! autovideosink.";
}

// The file named here is the one findThirdPartyNotices() looks for; a rename has to reach both.
juce::String spoutCreditText()
{
    return "Uses " + juce::String (LiveOutput::backendName) + utf8 (" \xc2\xb7 Copyright \xc2\xa9 Wim Taymans and others \xc2\xb7")
           + " MIT licence, full text in THIRD-PARTY-NOTICES.txt";
}

juce::String lastVideoText (const juce::File& file)
{
    // The same test as RecordingPageTexts::takeLineNamesAFile(): a file deleted since the take
    // brings back the default note.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return utf8 ("Records this window \xc2\xb7 audio is your Tonefold mix");

    return "Saved to " + RecordingPageTexts::shortenedPath (file.getFullPathName());
}
} // namespace VideoPageTexts
