/*
 * Exercises a ring that keeps the newest 32768 stereo frames for a reader. readLatest copies the
 * newest frames and remembers nothing, while readSince continues from a cursor held by the caller
 * and reports the frames that were overwritten before it got to them. The test signals store a
 * frame's position in its sample value, so a lost, repeated or misplaced frame shows up in the
 * data itself. One test runs a writer thread against a reader to check that this holds under
 * concurrent access.
 */
#include "engine/AnalysisTap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
    // A sample is first + i, plus 100000 for the second channel, so its value tells both frame and
    // side. With first = 1000, frame 999 is 1999 on the left and 101999 on the right.
    juce::AudioBuffer<float> ramp (int channels, int frames, float first)
    {
        juce::AudioBuffer<float> buffer (channels, frames);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, first + (float) i + 100000.0f * (float) c);

        return buffer;
    }
}

TEST (AnalysisTapTest, BeforeAnyWriteReadsGiveZerosAndFalse)
{
    AnalysisTap tap;
    EXPECT_FALSE (tap.hasData());
    // The rate a tap reports until setSampleRate gives it another.
    EXPECT_EQ (tap.getSampleRate(), 44100.0);

    // Filled with -1 so that the zeros checked below must have been written by readLatest, which
    // clears the output even when it returns false.
    std::vector<float> left (100, -1.0f), right (100, -1.0f);
    EXPECT_FALSE (tap.readLatest (left.data(), right.data(), 100));

    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_EQ (left[i], 0.0f);
        EXPECT_EQ (right[i], 0.0f);
    }

    EXPECT_FALSE (tap.readLatest (left.data(), right.data(), 0));
}

TEST (AnalysisTapTest, ReadsTheNewestFramesOldestFirst)
{
    AnalysisTap tap;
    // Two blocks make frames 0 to 1999. The newest 300 are 1700 to 1999, so the read starts inside
    // the second block and ends with its last frame.
    tap.write (ramp (2, 1000, 0.0f), 1000);
    tap.write (ramp (2, 1000, 1000.0f), 1000);

    std::vector<float> left (300), right (300);
    ASSERT_TRUE (tap.readLatest (left.data(), right.data(), 300));
    EXPECT_EQ (left.front(), 1700.0f);
    EXPECT_EQ (left.back(), 1999.0f);
    EXPECT_EQ (right.back(), 101999.0f);
}

TEST (AnalysisTapTest, AskingForMoreThanTheRingDeliversItsCapacity)
{
    AnalysisTap tap;
    tap.write (ramp (2, 40000, 0.0f), 40000);   // wraps once

    std::vector<float> left (40000, -1.0f), right (40000, -1.0f);
    // The call returns true although it delivers fewer frames than asked for, so the result
    // doesn't reveal a shortfall.
    ASSERT_TRUE (tap.readLatest (left.data(), right.data(), 40000));
    // The ring keeps the last 32768 of 40000 frames, so the oldest one left is 7232.
    EXPECT_EQ (left[0], 40000.0f - 32768.0f);
    EXPECT_EQ (left[32767], 39999.0f);
    EXPECT_EQ (left[32768], -1.0f);   // beyond 32768 nothing is written
}

TEST (AnalysisTapTest, AMonoBufferFeedsBothSides)
{
    AnalysisTap tap;
    // The ramp runs from 5 to 68. Equal sides show that the single channel was copied to the right
    // as well.
    tap.write (ramp (1, 64, 5.0f), 64);

    std::vector<float> left (64), right (64);
    ASSERT_TRUE (tap.readLatest (left.data(), right.data(), 64));
    EXPECT_EQ (left, right);
    EXPECT_EQ (left.back(), 68.0f);
}

TEST (AnalysisTapTest, IgnoresEmptyWritesAndNonPositiveRates)
{
    AnalysisTap tap;
    juce::AudioBuffer<float> none;
    // A default-constructed buffer has no channels, so the frame count of 100 must not lead to a
    // read from it. The next line tries the reverse: a real buffer with no frames.
    tap.write (none, 100);
    tap.write (ramp (2, 10, 0.0f), 0);
    EXPECT_FALSE (tap.hasData());

    // A rejected rate leaves the previous one in place, here the initial 44100.
    tap.setSampleRate (0.0);
    tap.setSampleRate (-48000.0);
    EXPECT_EQ (tap.getSampleRate(), 44100.0);
    tap.setSampleRate (48000.0);
    EXPECT_EQ (tap.getSampleRate(), 48000.0);
}

namespace
{
    // Left carries the frame's absolute index, right its negative, so every delivered frame tells
    // where it came from and whether its two sides belong together.
    juce::AudioBuffer<float> countingBlock (int frames, int64_t first)
    {
        juce::AudioBuffer<float> buffer (2, frames);

        for (int i = 0; i < frames; ++i)
        {
            const auto index = (float) ((first + i) % (1 << 24));   // exact in a float
            buffer.setSample (0, i, index);
            // Frame 0 gives -0.0f, which compares equal to 0.0f, so the check of the two sides
            // holds there too.
            buffer.setSample (1, i, -index);
        }

        return buffer;
    }

    // Reads through one cursor and gathers the left samples of successive reads in frames. left
    // and right are overwritten from the start by each read, so left[0] is the first frame of the
    // latest read that delivered any. maxFrames must not exceed the capacity, which is the size of
    // both buffers.
    struct StreamReader
    {
        explicit StreamReader (int maxFramesToUse) : maxFrames (maxFramesToUse),
                                                     left ((size_t) AnalysisTap::capacity),
                                                     right ((size_t) AnalysisTap::capacity)
        {
        }

        AnalysisTap::ReadResult read (const AnalysisTap& tap)
        {
            const auto result = tap.readSince (cursor, left.data(), right.data(), maxFrames);
            frames.insert (frames.end(), left.begin(), left.begin() + result.frames);
            // Used as a counter: the lambda gives 1 for a pair whose right sample is not the
            // negated left one, and std::plus adds these up.
            mismatchedSides += std::inner_product (left.begin(), left.begin() + result.frames, right.begin(), 0,
                                                   std::plus<>(), [] (float l, float r) { return l != -r ? 1 : 0; });
            skipped += result.skipped;
            return result;
        }

        AnalysisTap::Cursor cursor;
        int maxFrames;
        std::vector<float> left, right, frames;
        int64_t skipped = 0;
        int mismatchedSides = 0;
    };

    // True when the frames rise by exactly 1 from first, which rules out gaps, repeats and wrong
    // order. An empty vector passes as well, so the number of frames has to be checked separately.
    bool isCountingFrom (const std::vector<float>& frames, float first)
    {
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i] != first + (float) i)
                return false;

        return true;
    }
}

TEST (AnalysisTapTest, CountsEveryFrameWrittenIncludingThoseOfAnOverlongBlock)
{
    AnalysisTap tap;
    EXPECT_EQ (tap.getFramesWritten(), 0);
    tap.write (countingBlock (100, 0), 100);
    tap.write (countingBlock (40000, 100), 40000);
    // The count covers frames that never stayed in the ring: 100 + 40000, although 32768 are kept.
    // The oldest frame left is therefore 40100 - 32768 = 7332.
    EXPECT_EQ (tap.getFramesWritten(), 40100);

    std::vector<float> left (AnalysisTap::capacity), right (AnalysisTap::capacity);
    ASSERT_TRUE (tap.readLatest (left.data(), right.data(), AnalysisTap::capacity));
    EXPECT_TRUE (isCountingFrom (left, 40100.0f - AnalysisTap::capacity));
}

TEST (AnalysisTapTest, AFirstCursorReadTakesOneSixtiethOfASecond)
{
    struct Case { double rate; int expected; };
    // The expected count is the rate divided by 60 and rounded: 44100 gives 735, and 22050 gives
    // 367.5, which becomes 368.
    const Case cases[] = { { 48000.0, 800 }, { 44100.0, 735 }, { 96000.0, 1600 }, { 22050.0, 368 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        AnalysisTap tap;
        tap.setSampleRate (c.rate);
        tap.write (countingBlock (5000, 0), 5000);

        StreamReader reader (AnalysisTap::capacity);
        const auto result = reader.read (tap);
        EXPECT_EQ (result.frames, c.expected);
        // Frames older than the starting point are not reported as lost. At 48000 the read begins
        // at frame 4200, and the 4200 before it don't count as skipped.
        EXPECT_EQ (result.skipped, 0);
        EXPECT_TRUE (isCountingFrom (reader.frames, (float) (5000 - c.expected)));
        EXPECT_EQ (reader.cursor.next, 5000);
    }
}

TEST (AnalysisTapTest, AFirstCursorReadOfAShortHistoryTakesWhatThereIs)
{
    AnalysisTap tap;
    tap.setSampleRate (48000.0);
    StreamReader reader (AnalysisTap::capacity);

    EXPECT_EQ (reader.read (tap).frames, 0);   // nothing written yet: the cursor starts at 0
    EXPECT_EQ (reader.cursor.next, 0);

    tap.write (countingBlock (300, 0), 300);
    // 300 frames are fewer than the 800 a first read may take at this rate, so the whole history
    // arrives.
    EXPECT_EQ (reader.read (tap).frames, 300);
    EXPECT_TRUE (isCountingFrom (reader.frames, 0.0f));
}

TEST (AnalysisTapTest, CursorReadsDeliverEveryFrameOfOddBlocksExactlyOnce)
{
    AnalysisTap tap;
    tap.setSampleRate (48000.0);
    StreamReader reader (AnalysisTap::capacity);
    reader.read (tap);   // starts the cursor at frame 0

    // One round adds up to 14351 frames and four to 57404, so the ring wraps during the test. The
    // stretch left unread stays shorter than a round, hence no frame may be skipped.
    const int blockSizes[] = { 1, 7, 129, 333, 1000, 4097, 2, 511, 13, 8191, 64, 3 };
    int64_t written = 0;

    for (int round = 0; round < 4; ++round)
    {
        for (auto size : blockSizes)
        {
            tap.write (countingBlock (size, written), size);
            written += size;

            // Read after some blocks only, so reads span several blocks and block edges.
            if ((written % 3) != 0)
                reader.read (tap);
        }
    }

    // Fetches whatever is left if the last block in the loop was not followed by a read.
    reader.read (tap);
    // Lost frames would make this smaller than written, repeated ones larger.
    EXPECT_EQ ((int64_t) reader.frames.size(), written);
    EXPECT_EQ (reader.skipped, 0);
    EXPECT_EQ (reader.mismatchedSides, 0);
    EXPECT_TRUE (isCountingFrom (reader.frames, 0.0f));
}

TEST (AnalysisTapTest, ASmallDestinationLeavesTheRestForTheNextRead)
{
    AnalysisTap tap;
    StreamReader reader (100);
    reader.read (tap);
    tap.write (countingBlock (250, 0), 250);

    // 250 frames come out as 100, 100 and 50. Frames that don't fit the destination stay due for
    // the next read and are not counted as skipped.
    EXPECT_EQ (reader.read (tap).frames, 100);
    EXPECT_EQ (reader.read (tap).frames, 100);
    EXPECT_EQ (reader.read (tap).frames, 50);
    EXPECT_EQ (reader.read (tap).frames, 0);
    EXPECT_TRUE (isCountingFrom (reader.frames, 0.0f));
    EXPECT_EQ (reader.skipped, 0);
}

TEST (AnalysisTapTest, AnOverrunReportsTheSkippedFramesAndDeliversTheKeptOnes)
{
    AnalysisTap tap;
    StreamReader reader (AnalysisTap::capacity);
    reader.read (tap);
    tap.write (countingBlock (1000, 0), 1000);
    reader.read (tap);

    // The reader misses more than a ring's worth.
    for (int i = 0; i < 10; ++i)
        tap.write (countingBlock (4000, 1000 + i * 4000), 4000);

    const auto result = reader.read (tap);
    // Frames 1000 to 40999 were missed and the ring holds the last 32768 of them, so 7232 are
    // skipped and delivery resumes at frame 8232.
    EXPECT_EQ (result.skipped, 40000 - AnalysisTap::capacity);
    EXPECT_EQ (result.frames, AnalysisTap::capacity);
    EXPECT_EQ (reader.left[0], 1000.0f + (float) result.skipped);
    EXPECT_EQ (reader.cursor.next, 41000);

    tap.write (countingBlock (10, 41000), 10);
    const auto next = reader.read (tap);
    // The loss is reported once. After it the cursor stands at the newest frame, and reading goes
    // on as usual.
    EXPECT_EQ (next.skipped, 0);
    EXPECT_EQ (next.frames, 10);
    EXPECT_EQ (reader.left[0], 41000.0f);
}

TEST (AnalysisTapTest, ACursorAheadOfTheTapRestartsAtTheNewestFrame)
{
    AnalysisTap tap;
    tap.write (countingBlock (10, 0), 10);

    // Position 1000 lies beyond the 10 frames written. The cursor is set back to 10 at once;
    // otherwise the reader would get nothing until the tap had caught up.
    AnalysisTap::Cursor cursor { 1000 };
    std::vector<float> left (10);
    EXPECT_EQ (tap.readSince (cursor, left.data(), nullptr, 10).frames, 0);
    EXPECT_EQ (cursor.next, 10);
}

TEST (AnalysisTapTest, AConcurrentReaderGetsEachFrameOnceOrCountsItSkippedNeverTorn)
{
    AnalysisTap tap;
    std::atomic<bool> done { false };
    // Enough to fill the ring about 91 times, yet below 2^24, so each frame index has its own
    // float value.
    constexpr int64_t total = 3'000'000;

    std::thread writer ([&]
    {
        const int sizes[] = { 37, 256, 1021, 4096, 13, 777 };
        // Allocated once at the largest block size; a pass fills and writes just the first size
        // frames.
        juce::AudioBuffer<float> block (2, 4096);
        int64_t written = 0;

        for (int i = 0; written < total; ++i)
        {
            // Cuts the last block short so that written ends exactly at total, which the final
            // sums depend on.
            const auto size = (int) juce::jmin ((int64_t) sizes[i % 6], total - written);

            for (int f = 0; f < size; ++f)
            {
                const auto index = (float) ((written + f) % (1 << 24));
                block.setSample (0, f, index);
                block.setSample (1, f, -index);
            }

            tap.write (block, size);
            written += size;
        }

        done = true;
    });

    std::vector<float> left ((size_t) AnalysisTap::capacity), right ((size_t) AnalysisTap::capacity);
    // Starting explicitly at frame 0 means that frames written before the first read are due too,
    // and must turn up as delivered or skipped.
    AnalysisTap::Cursor cursor { 0 };
    int64_t expectedNext = 0, delivered = 0, skipped = 0;
    int wrongFrames = 0;

    auto drain = [&]
    {
        const auto result = tap.readSince (cursor, left.data(), right.data(), AnalysisTap::capacity);
        skipped += result.skipped;
        // Skipped frames lie before the delivered ones, so the expected index has to jump over
        // them before the comparison.
        expectedNext += result.skipped;

        for (int i = 0; i < result.frames; ++i, ++expectedNext)
            if (left[(size_t) i] != (float) (expectedNext % (1 << 24)) || right[(size_t) i] != -left[(size_t) i])
                ++wrongFrames;

        delivered += result.frames;
    };

    while (! done)
        drain();

    // The writer may add frames between the last drain and setting done. Joining first and
    // draining once more collects them, and the destination is large enough for the whole ring.
    writer.join();
    drain();

    EXPECT_EQ (wrongFrames, 0);
    // How many frames are skipped depends on thread timing, so just the sum is fixed.
    EXPECT_EQ (delivered + skipped, total);
    EXPECT_EQ (cursor.next, total);
}

TEST (AnalysisTapTest, ReadLatestWithMidGivesZerosFirstThenTheAverage)
{
    AnalysisTap tap;
    // Passed in empty: readLatestWithMid sizes the vectors itself, even when there is no data and
    // it returns false.
    std::vector<float> left, right, mid;

    EXPECT_FALSE (tap.readLatestWithMid (left, right, mid, 64));
    ASSERT_EQ (mid.size(), 64u);

    for (size_t i = 0; i < 64; ++i)
        EXPECT_TRUE (left[i] == 0.0f && right[i] == 0.0f && mid[i] == 0.0f) << i;

    juce::AudioBuffer<float> block (2, 3);
    const float l[] = { 1.0f, 0.5f, -1.0f }, r[] = { 0.0f, 0.5f, 0.25f };
    block.copyFrom (0, 0, l, 3);
    block.copyFrom (1, 0, r, 3);
    tap.write (block, 3);

    EXPECT_TRUE (tap.readLatestWithMid (left, right, mid, 3));
    // Mid is half the sum of both sides, for example (-1 + 0.25) / 2 = -0.375. These values are
    // exact in binary, so comparing with == works.
    EXPECT_EQ (mid, (std::vector<float> { 0.5f, 0.5f, -0.375f }));

    tap.readLatestWithMid (left, right, mid, 0);   // counts are clamped to 1..32768
    EXPECT_EQ (mid.size(), 1u);
    tap.readLatestWithMid (left, right, mid, 50000);
    EXPECT_EQ (mid.size(), (size_t) AnalysisTap::capacity);
}
