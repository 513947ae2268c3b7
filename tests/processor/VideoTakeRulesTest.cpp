/*
 * Checks the videotake functions that plan a video recording: the bit rate that fits a size
 * budget, the estimated byte rate, the size limit, the disk space gate, and the name and container
 * of the file. The functions take plain values and return their answer, so most tests walk a table
 * of cases, with SCOPED_TRACE naming the one that fails. Only the file name tests touch the disk,
 * inside a temporary folder. An alpha take has no size budget, which shows up as a result of 0 in
 * the bit rate and the size limit.
 */
#include "processor/VideoTakeRules.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

TEST (VideoTakeRules, BitrateSpreadsNinetyTwoPercentOfTheBudgetLessTheAudio)
{
    struct Case { int mb, seconds, tracks; bool alpha; int expected; };
    // For 100 MB over 60 s, 92 percent of 800,000,000 bits is 736,000,000, or 12,266,666 per
    // second. Each audio track takes 128,000 off that, which leaves 12,138,666 with one track.
    // Results are held between 200,000 and 40,000,000, so the 0 for no budget or for alpha cannot
    // be mistaken for a rate.
    const Case cases[] = {
        { 100, 60, 1, false, 12'138'666 },
        { 100, 60, 4, false, 12'266'666 - 512'000 },
        { 1, 600, 1, false, 200'000 },          // clamped up
        { 100'000, 1, 1, false, 40'000'000 },   // clamped down
        { 100, 0, 0, false, 40'000'000 },      // length and tracks of at least 1
        { 0, 60, 1, false, 0 },
        { -5, 60, 1, false, 0 },
        { 100, 60, 1, true, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mb) + " MB / " + juce::String (c.seconds) + " s / " + juce::String (c.tracks));
        EXPECT_EQ (videotake::videoBitrate (c.mb, c.seconds, c.tracks, c.alpha), c.expected);
    }
}

TEST (VideoTakeRules, ByteRateFollowsResolutionFrameRateAndAlpha)
{
    struct Case { int res, fps; bool alpha; int budget; double expected; };
    // Without a budget the rate starts at 2,500,000 bytes per second and falls with a smaller
    // resolution choice or with 30 fps, which halves it. With a budget it is simply the bit rate
    // over 8: 12,138,666 gives 1,517,333.25.
    const Case cases[] = {
        { 0, 60, false, 0, 2'500'000.0 },
        { 1, 60, false, 0, 1'345'813.0 },
        { 2, 60, false, 0, 708'906.0 },
        { 0, 30, false, 0, 1'250'000.0 },
        { 0, 60, true, 0, 66'250'000.0 },
        { 0, 60, false, 12'138'666, 1'517'333.25 },
        { 0, 60, true, 12'138'666, 66'250'000.0 },   // alpha takes have no budget
        { 7, 24, false, 0, 2'500'000.0 },             // unknown choices: window size, 60 fps
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.res) + "/" + juce::String (c.fps) + (c.alpha ? " alpha" : ""));
        // The tolerance of one byte per second allows whole numbers in the table for the scaled
        // rates.
        EXPECT_NEAR (videotake::estimateVideoByteRate (c.res, c.fps, c.alpha, c.budget), c.expected, 1.0);
    }
}

TEST (VideoTakeRules, SizeLimitIsNinetySevenPercentOfTheBudget)
{
    // A megabyte is 1,000,000 bytes here. The bit rate aims at 92 percent of the budget, so a take
    // of the planned length should end before it reaches this limit.
    EXPECT_EQ (videotake::sizeLimitBytes (100, false), 97'000'000);
    EXPECT_EQ (videotake::sizeLimitBytes (100, true), 0);
    EXPECT_EQ (videotake::sizeLimitBytes (0, false), 0);
}

TEST (VideoTakeRules, DiskGateRefusesBelowTwoGigabytesAndWarnsBelowTheRecommendation)
{
    const juce::String folder ("/home/me/Videos/Tonefold");

    struct Case { juce::int64 free; double bits; bool refused; juce::String user; juce::String log; };
    // The floor is 2,000,000,000 bytes whatever the bit rate, as the case with 0.0 shows. At
    // 1,999,990,000 only 10,000 bytes are lacking, which would print as 0.0, so the advice is
    // never less than 0.1 GB in these cases. Between the floor and the recommendation the take
    // starts and only the log gets a message: 5.1 GB is below the 5.2 GB recommended at 20 Mbit/s,
    // while 6 GB passes silently.
    const Case cases[] = {
        { 1'500'000'000, 20.0e6, true,
          "Not enough disk space to record: only 1.5 GB free. Free up at least 0.5 GB to start recording.",
          "Video: refused to start -- 1.50 GB free on /home/me/Videos/Tonefold, floor is 2.0 GB." },
        { 1'999'990'000, 20.0e6, true,
          "Not enough disk space to record: only 2.0 GB free. Free up at least 0.1 GB to start recording.",
          "Video: refused to start -- 2.00 GB free on /home/me/Videos/Tonefold, floor is 2.0 GB." },
        { 123'456'789, 0.0, true,
          "Not enough disk space to record: only 0.1 GB free. Free up at least 1.9 GB to start recording.",
          "Video: refused to start -- 0.12 GB free on /home/me/Videos/Tonefold, floor is 2.0 GB." },
        { 5'100'000'000, 20.0e6, false, {},
          "Video: starting a take with only 5.1 GB free on /home/me/Videos/Tonefold. 5.2 GB recommended." },
        { 6'000'000'000, 20.0e6, false, {}, {} },
        { 0, 20.0e6, false, {}, {} },     // unknown free space: no gate
        { -1, 20.0e6, false, {}, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.free));
        auto gate = videotake::checkDiskSpace (c.free, folder, c.bits);
        EXPECT_EQ (gate.refused, c.refused);
        EXPECT_EQ (gate.userText, c.user);
        EXPECT_EQ (gate.logText, c.log);
    }
}

TEST (VideoTakeRules, FileNamesAreTimestampedAndUnique)
{
    tonefold::test::TempFolder temp;
    auto folder = temp / "videos";
    // juce::Time counts months from 0, so 2 is March and the file name shows 03.
    juce::Time when (2025, 2, 7, 21, 4, 55);

    // Asking for a name also creates the folder, which does not exist before this call.
    auto first = videotake::videoFileName (folder, 1, false, true, when);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (first.getFileName(), "Tonefold_20250307_210455.mp4");

    // The name counts as taken only once the file exists, so it is created before asking again for
    // the same second.
    first.create();
    EXPECT_EQ (videotake::videoFileName (folder, 1, false, true, when).getFileName(), "Tonefold_20250307_210455(2).mp4");
    // The alpha take gets another extension, so it does not clash with the existing .mp4 and needs
    // no number.
    EXPECT_EQ (videotake::videoFileName (folder, 1, true, true, when).getFileName(), "Tonefold_20250307_210455.mov");
}

TEST (VideoTakeRules, TheContainerFollowsTheFormatAlphaAndWhatTheRecorderCanWrite)
{
    // The extension depends on three inputs. Format 0 gives .mov only if the recorder can write it
    // and otherwise falls back to .mp4; alpha gives .mov even when that flag is false; unknown
    // formats such as 7 and -1 are treated like format 1.
    struct Case
    {
        int format;
        bool alpha;
        bool recorderWritesMov;
        const char* extension;
    };

    // Format 0 is ".mov (H.264)", 1 ".mp4 (H.264)"; alpha takes are QuickTime whatever was chosen.
    const Case cases[] = {
        { 0, false, true, ".mov" },  { 0, false, false, ".mp4" }, { 1, false, true, ".mp4" },
        { 1, false, false, ".mp4" }, { 0, true, false, ".mov" },  { 1, true, true, ".mov" },
        { 1, true, false, ".mov" },  { 7, false, true, ".mp4" },  { -1, false, true, ".mp4" },
    };

    tonefold::test::TempFolder temp;
    juce::Time when (2025, 2, 7, 21, 4, 55);

    for (const auto& c : cases)
    {
        EXPECT_EQ (videotake::videoFileExtension (c.format, c.alpha, c.recorderWritesMov), c.extension)
            << c.format << " " << c.alpha << " " << c.recorderWritesMov;
        // The full file name must carry the same extension, so that the two functions cannot drift
        // apart.
        EXPECT_EQ (videotake::videoFileName (temp.get(), c.format, c.alpha, c.recorderWritesMov, when)
                       .getFileExtension(),
                   c.extension);
    }
}
