/*
 * Tests the functions that work out the video page's texts and control states, without building a
 * panel. EstimateInputs goes into recordingEstimate, and the result holds the bitrates, the
 * sentence to show, and the selection, enabled state and opacity of the dependent controls. The
 * cases fall into three groups: a size cap that gives a rate, no cap, and an alpha codec that
 * cannot be held to a rate. The remaining tests compare the fixed sentences and the line about the
 * last take.
 */
#include "options/RecordingPageTexts.h"
#include "options/VideoPageTexts.h"

#include "support/TempFolder.h"
#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

using namespace VideoPageTexts;

namespace
{
juce::String u (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// The expected sentences are put together from these pieces. The non-ASCII signs are written as
// UTF-8 bytes and go through u, so the comparison does not depend on the encoding of the source.
const juce::String approx = u ("\xe2\x89\x88");
const juce::String dot = u (" \xc2\xb7 ");
const juce::String tooTight = u (" \xe2\x80\x94 too tight for this length; the take will stop at the cap");
const juce::String underCounts = u (" \xe2\x80\x94 under-counts: the rate covers the base layer only, not the alpha layer");
const juce::String windowAdvice = u (" at this window size \xe2\x80\x94 pick 1080p, 30 fps, or the smaller codec if that is too much.");

// The ids of the size and length boxes are the values themselves, so megabytes and seconds can be
// passed straight in. Alpha stays at its default.
EstimateInputs capped (int mb, int seconds, int tracks)
{
    EstimateInputs in;
    in.maxSizeId = mb;
    in.targetLengthId = seconds;
    in.recordTrackCount = tracks;
    return in;
}

// The 25 MB cap is set on purpose: when the size controls come out disabled, the codec is the
// cause and not a missing cap.
EstimateInputs alphaWith (int codecId, int resolutionId, int frameRateId)
{
    EstimateInputs in;
    in.alphaWanted = true;
    in.alphaAvailable = true;
    in.codec = AlphaVideoCodec { codecId, "Codec", "Big files." };
    in.resolutionId = resolutionId;
    in.frameRateId = frameRateId;
    in.maxSizeId = 25;
    return in;
}
} // namespace

TEST (VideoPageTextsTest, ASizeCapGivesTheVideoRateWithItsFloorCapAndRemarks)
{
    // raw is the rate that the size and length leave for video and may be negative; video is the
    // same rate after the floor and ceiling are applied.
    struct Case
    {
        int mb, seconds, tracks;
        bool alpha;
        juce::int64 raw, video;
        juce::String text;
    };

    // The raw values fit 92 percent of the cap's bits, divided by the seconds, less 128000 per
    // audio track. For 10 MB over 30 seconds that is 73600000 / 30 = 2453333, less 128000 =
    // 2325333. Over 600 seconds it is 122666 - 128000 = -5334, raised to the floor of 200000 with
    // the remark added. 500 MB over 15 seconds exceeds the ceiling of 40000000. Zero tracks count
    // as one, and the audio part is named from two tracks on.
    const Case cases[] = {
        { 10, 30, 1, false, 2325333, 2325333, approx + "2.3 Mbps video" + dot + "recording stops at 10 MB" },
        { 10, 600, 1, false, -5334, 200000, approx + "200 kbps video" + dot + "recording stops at 10 MB" + tooTight },
        { 500, 15, 1, false, 245205333, 40000000, approx + "40 Mbps video" + dot + "recording stops at 500 MB" },
        { 25, 60, 1, false, 2938666, 2938666, approx + "2.9 Mbps video" + dot + "recording stops at 25 MB" },
        { 25, 60, 0, false, 2938666, 2938666, approx + "2.9 Mbps video" + dot + "recording stops at 25 MB" },
        { 25, 60, 2, false, 2810666, 2810666,
          approx + "2.8 Mbps video" + dot + "2 audio tracks (256 kbps)" + dot + "recording stops at 25 MB" },
        { 100, 60, 1, false, 12138666, 12138666, approx + "12.1387 Mbps video" + dot + "recording stops at 100 MB" },
        { 10, 120, 1, false, 485333, 485333, approx + "485 kbps video" + dot + "recording stops at 10 MB" },
        // A codec id outside the list while alpha is on: no codec, so the bitrate case with the remark.
        { 25, 60, 1, true, 2938666, 2938666,
          approx + "2.9 Mbps video" + dot + "recording stops at 25 MB" + underCounts },
    };

    for (const auto& c : cases)
    {
        auto in = capped (c.mb, c.seconds, c.tracks);
        // Alpha is switched on without setting a codec, so the estimate must manage with an empty
        // codec.
        in.alphaWanted = in.alphaAvailable = c.alpha;
        const auto e = recordingEstimate (in);
        EXPECT_EQ (e.rawBitsPerSecond, c.raw) << c.mb << " MB over " << c.seconds << " s";
        EXPECT_EQ (e.videoBitsPerSecond, c.video) << c.mb << " MB over " << c.seconds << " s";
        EXPECT_EQ (e.estimateText, c.text);
        EXPECT_TRUE (e.maxSizeEnabled);
        EXPECT_TRUE (e.targetLengthEnabled);
    }
}

TEST (VideoPageTextsTest, WithoutASizeCapTheTargetLengthIsOffAndTheEncoderChooses)
{
    // Id 1 is the "no limit" item; 0 and -3 are not real choices and must read the same way.
    for (auto offId : { 1, 0, -3 })
    {
        const auto e = recordingEstimate (capped (offId, 60, 1));
        EXPECT_EQ (e.estimateText, u ("No size limit \xe2\x80\x94 the encoder picks its own (high) bitrate."));
        EXPECT_TRUE (e.maxSizeEnabled);
        // The size box stays at full opacity, since choosing a cap there is the way to get the
        // length box back.
        EXPECT_EQ (e.maxSizeAlpha, 1.0f);
        EXPECT_FALSE (e.targetLengthEnabled);
        EXPECT_NEAR (e.targetLengthAlpha, 0.45f, 0.01f);
    }

    // A target length below 2 counts as one second.
    EXPECT_EQ (recordingEstimate (capped (10, 1, 1)).videoBitsPerSecond, 40000000);
}

TEST (VideoPageTextsTest, CodecsWithoutBitrateControlGiveTheRatePerMinute)
{
    struct Case
    {
        int resolutionId, frameRateId;
        juce::String text;
    };

    const auto head = "No size limit: this codec has no bitrate control. " + approx;
    // The size follows from the rate: 285.312 Mbps times 60 seconds, divided by 8, is 2139.84 MB,
    // written as 2.1 GB, while 563.58 MB stays in megabytes. Frame rate id 2 gives half the rate
    // of id 1. Resolution 0 counts as the window size, as its 265 Mbps is half of the 530 in the
    // row above, but that row alone carries the advice.
    const Case cases[] = {
        { 2, 1, head + "285.312 Mbps, roughly 2.1 GB per minute." },
        { 2, 2, head + "142.656 Mbps, roughly 1.1 GB per minute." },
        { 3, 2, head + "75.144 Mbps, roughly 563.58 MB per minute." },
        { 1, 1, head + "530 Mbps, roughly 4.0 GB per minute" + windowAdvice },
        { 0, 2, head + "265 Mbps, roughly 2.0 GB per minute." },
    };

    for (const auto& c : cases)
    {
        const auto e = recordingEstimate (alphaWith (3, c.resolutionId, c.frameRateId));
        EXPECT_EQ (e.estimateText, c.text);
        EXPECT_FALSE (e.maxSizeEnabled);
        EXPECT_NEAR (e.maxSizeAlpha, 0.45f, 0.01f);
        EXPECT_FALSE (e.targetLengthEnabled);
        EXPECT_NEAR (e.targetLengthAlpha, 0.45f, 0.01f);
    }

    // Codec 1 has bitrate control: the size-cap case, with the base-layer remark.
    const auto e = recordingEstimate (alphaWith (1, 2, 1));
    EXPECT_TRUE (e.maxSizeEnabled);
    EXPECT_TRUE (e.targetLengthEnabled);
    // The cap applies to this codec, yet the rate leaves out the alpha layer, so the remark must
    // close the sentence.
    EXPECT_TRUE (e.estimateText.endsWith (underCounts));
}

TEST (VideoPageTextsTest, AlphaForcesTheMovFormatAndDimsItUntilItIsOff)
{
    struct Case
    {
        bool wanted, available;
        int videoFormat;
        juce::String item;
        int selected;
        bool enabled;
    };

    // Alpha counts as on only when it is both wanted and available; wanted alone behaves like off.
    // While on, the selection is 1 whatever format is stored, so the second format comes back when
    // it goes off. The unknown format 5 selects 1.
    const Case cases[] = {
        { false, false, 0, ".mov (H.264)", 1, true }, { false, true, 1, ".mov (H.264)", 2, true },
        { true, false, 1, ".mov (H.264)", 2, true },  { true, true, 1, ".mov (alpha)", 1, false },
        { true, true, 0, ".mov (alpha)", 1, false },  { false, true, 5, ".mov (H.264)", 1, true },
    };

    for (const auto& c : cases)
    {
        EstimateInputs in;
        in.alphaWanted = c.wanted;
        in.alphaAvailable = c.available;
        in.videoFormat = c.videoFormat;
        const auto e = recordingEstimate (in);
        EXPECT_EQ (e.alphaOn, c.wanted && c.available);
        EXPECT_EQ (e.formatItemText, c.item);
        EXPECT_EQ (e.formatSelectedId, c.selected);
        EXPECT_EQ (e.formatEnabled, c.enabled);
        EXPECT_EQ (e.formatAlpha, c.enabled ? 1.0f : 0.45f);
    }
}

TEST (VideoPageTextsTest, TheAlphaNoteFollowsTheCodecAndTheTransparencyState)
{
    const auto leave = juce::String ("Leave edit mode before recording: the canvas is always opaque while editing. "
                                     "Chrome is still captured, so use focus mode for a clean take.");
    const auto needs = u ("Needs Theme \xe2\x86\x92 Backdrop \xe2\x86\x92 Transparent background, or the alpha channel "
                          "comes out fully opaque.");
    const auto cannot = juce::String ("This window can't render a transparent background here, so the alpha channel "
                                      "will come out fully opaque.");

    struct Case
    {
        bool available, on;
        juce::String note;
        juce::Colour colour;
    };

    // The last two rows differ only in whether the background is on and expect the same note: a
    // window that cannot render transparency makes that setting irrelevant. The note is a warning
    // unless transparency is both available and on.
    const Case cases[] = {
        { true, true, leave, ThemePalette::iconMuted },
        { true, false, needs, ThemePalette::alert },
        { false, true, cannot, ThemePalette::alert },
        { false, false, cannot, ThemePalette::alert },
    };

    for (const auto& c : cases)
    {
        auto in = alphaWith (3, 2, 1);
        in.transparentAvailable = c.available;
        in.transparentBackgroundOn = c.on;
        auto e = recordingEstimate (in);
        EXPECT_EQ (e.alphaNote, "Big files. " + c.note);
        EXPECT_EQ (e.alphaNoteColour, c.colour);

        // The same input is stripped step by step, so the order matters: the description must go
        // before the codec that holds it, and alpha is switched off last.
        in.codec->description = {};
        EXPECT_EQ (recordingEstimate (in).alphaNote, c.note) << "an empty description adds nothing";

        in.codec.reset();
        EXPECT_EQ (recordingEstimate (in).alphaNote, c.note) << "no codec adds nothing";

        in.alphaWanted = false;
        EXPECT_TRUE (recordingEstimate (in).alphaNote.isEmpty()) << "no note without alpha";
    }
}

TEST (VideoPageTextsTest, TheSenderLineNamesTheSendersOfEachMode)
{
    EXPECT_EQ (senderLineText (1), "Publishes \"Tonefold\" with straight alpha. A receiver that blends premultiplied "
                                   "pixels must premultiply it first, or glow blows out to a hot halo.");
    EXPECT_EQ (senderLineText (2), "Publishes \"Tonefold Premultiplied\". Correct for mixers that blend premultiplied "
                                   "pixels; a receiver expecting straight alpha shows glow as a dark shadow.");
    EXPECT_EQ (senderLineText (3), "Publishes \"Tonefold\" AND \"Tonefold Premultiplied\" off one capture -- pick the "
                                   "matching one in each app. Costs a little more memory.");
    // Ids outside 1 to 3 fall back to the first mode, so the line is not left blank when the box
    // has no selection.
    EXPECT_EQ (senderLineText (0), senderLineText (1)) << "nothing selected reads as straight";
    EXPECT_EQ (senderLineText (9), senderLineText (1));
}

TEST (VideoPageTextsTest, TheFixedLiveTextsAndTheLastVideoLine)
{
    // The kit is named as users know it, and a receiving command that works is given.
    EXPECT_EQ (liveOutputToggleText(), "Sends this window live to other apps as a PipeWire video stream with its alpha "
                                       "channel -- any PipeWire video client receives it, with no file in between.");
    EXPECT_TRUE (liveOutputHelpText().startsWith ("Sends this window live to other apps as a video stream, with its"));
    EXPECT_TRUE (liveOutputHelpText().contains ("PipeWire video source"));
    EXPECT_TRUE (liveOutputHelpText().endsWith ("pipewiresrc target-object=Tonefold ! videoconvert ! autovideosink."));
    EXPECT_TRUE (spoutCreditText().startsWith (u ("Uses PipeWire \xc2\xb7 ")));
    EXPECT_TRUE (spoutCreditText().endsWith (u (" \xc2\xb7 MIT licence, full text in THIRD-PARTY-NOTICES.txt")));

    tonefold::test::TempFolder temp;
    const auto file = temp / "take.mov";
    // The file has to exist on disk for its path to be named; its content plays no part in these
    // checks.
    file.replaceWithText ("x");
    const auto fallback = u ("Records this window \xc2\xb7 audio is your Tonefold mix");

    EXPECT_EQ (lastVideoText (file), "Saved to " + RecordingPageTexts::shortenedPath (file.getFullPathName()));
    // A folder, a missing file and an empty juce::File must all give the general line, so callers
    // can pass whatever they hold without checking it first.
    EXPECT_EQ (lastVideoText (temp.get()), fallback) << "a folder";
    EXPECT_EQ (lastVideoText (temp / "missing.mov"), fallback);
    EXPECT_EQ (lastVideoText (juce::File()), fallback);
}
