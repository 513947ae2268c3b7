/*
 * Checks a ring buffer of multichannel float audio: how large its storage gets, what a write
 * keeps, and what the two kinds of read return. Samples go in as Blocks whose values encode frame
 * and channel, and come back into Destinations prefilled with a value no Block here contains, so a
 * wrong offset, a mixed-up channel or an untouched sample shows in the comparison. Positions are
 * absolute frame counts that restart at a swap or reset, and a cursor passed to readFrom belongs
 * to the caller. The last test runs one writer and two readers at the same time.
 */
#include "engine/AudioRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    // A block whose every channel counts up from `first`, channel c offset by 1000 * c, so any
    // sample tells where it came from.
    struct Block
    {
        Block (int channels, int frames, int first)
        {
            for (int c = 0; c < channels; ++c)
            {
                data.emplace_back();

                // Channel ranges stay distinct only up to 1000 frames: Block (2, 300, 0) holds 0
                // to 299 and 1000 to 1299, while longer blocks make neighbouring channels overlap.
                for (int i = 0; i < frames; ++i)
                    data.back().push_back ((float) (first + i + 1000 * c));
            }

            // The pointers are taken once the channels are filled, because push_back may move a
            // channel's samples and leave an earlier pointer dangling.
            for (auto& channel : data)
                pointers.push_back (channel.data());
        }

        const float* const* get() const     { return pointers.data(); }

        std::vector<std::vector<float>> data;
        // These point into this object's own data, so a copied Block would still refer to the
        // original's samples.
        std::vector<const float*> pointers;
    };

    struct Destination
    {
        // The default fill of -1 appears in no Block, so finding it after a read means the ring
        // left that sample alone.
        Destination (int channels, int frames, float fill = -1.0f)
            : data ((size_t) channels, std::vector<float> ((size_t) frames, fill))
        {
            for (auto& channel : data)
                pointers.push_back (channel.data());
        }

        float* const* get()                 { return pointers.data(); }

        std::vector<std::vector<float>> data;
        std::vector<float*> pointers;
    };

    void installRing (AudioRing& ring, double rate, double seconds, int channels)
    {
        // The ring hands its former storage back, and it is released here when old goes out of
        // scope.
        auto old = ring.swapIn (AudioRing::allocate (rate, seconds, channels), rate);
        juce::ignoreUnused (old);
    }
}

TEST (AudioRingTest, AllocationRoundsUpToAPowerOfTwoOfAtLeastOneSecond)
{
    struct Case { double rate; double seconds; int channels; int capacity; int expectedChannels; };
    // The capacity is the clamped seconds times the rate, rounded up. For example 44100 * 60 =
    // 2646000 frames becomes 4194304, and 5000 s counts as 600 s, so 8000 * 600 = 4800000 becomes
    // 8388608.
    const Case cases[] = {
        { 48000.0, 0.5, 2, 65536, 2 },       // below a second counts as a second
        { 44100.0, 60.0, 4, 4194304, 4 },
        { 48000.0, 2.0, 8, 131072, 8 },
        { 48000.0, 1.0, 0, 65536, 1 },       // no channels still stores one
        { 8000.0, 1.0, 1, 32768, 1 },        // never below 32768 frames
        { 8000.0, 5000.0, 1, 8388608, 1 },    // at most 600 seconds
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.seconds) + " s, " + juce::String (c.channels) + " channels");
        const auto storage = AudioRing::allocate (c.rate, c.seconds, c.channels);
        EXPECT_EQ (storage.capacity, c.capacity);
        EXPECT_EQ (storage.numChannels, c.expectedChannels);
        ASSERT_NE (storage.samples.get(), nullptr);
        EXPECT_EQ (storage.samples[0], 0.0f);
        // The last float of the last channel shows that the zeroed storage spans capacity times
        // channels.
        EXPECT_EQ (storage.samples[(size_t) c.capacity * (size_t) c.expectedChannels - 1], 0.0f);
    }
}

TEST (AudioRingTest, AnEmptyRingStoresAndReturnsNothing)
{
    AudioRing ring;
    EXPECT_EQ (ring.getCapacity(), 0);
    EXPECT_EQ (ring.getSampleRate(), 44100.0);

    Block block (2, 16, 0);
    ring.write (block.get(), 2, 16);
    EXPECT_EQ (ring.getTotalWritten(), 0);

    Destination dest (2, 16);
    EXPECT_EQ (ring.readLatest (dest.get(), 2, 16), 0);
    EXPECT_EQ (dest.data[0][0], -1.0f);   // untouched

    int64_t cursor = 0;
    EXPECT_EQ (ring.readFrom (cursor, dest.get(), 2, 16), 0);
}

TEST (AudioRingTest, ReadLatestIsRightAlignedAndZeroPadded)
{
    AudioRing ring;
    installRing (ring, 48000.0, 1.0, 2);

    Block block (2, 40, 0);
    ring.write (block.get(), 2, 40);

    Destination dest (3, 100);
    // The result counts the frames the ring really held, not the 100 asked for, so the first 100 -
    // 40 = 60 destination frames are padding.
    EXPECT_EQ (ring.readLatest (dest.get(), 3, 100), 40);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + juce::String (c));

        for (int i = 0; i < 60; ++i)
            EXPECT_EQ (dest.data[(size_t) c][(size_t) i], 0.0f);

        for (int i = 0; i < 40; ++i)
            EXPECT_EQ (dest.data[(size_t) c][(size_t) (60 + i)], (float) (i + 1000 * c));
    }

    // A destination channel the ring does not have gets zeros throughout.
    for (auto sample : dest.data[2])
        EXPECT_EQ (sample, 0.0f);
}

TEST (AudioRingTest, ReadLatestFollowsTheWriteAcrossTheWrap)
{
    AudioRing ring;
    installRing (ring, 8000.0, 1.0, 1);   // 32768 frames

    // Forty blocks make 40000 frames, and the one starting at 32000 runs past the ring's end at
    // 32768. The newest 5000 frames are therefore 35000 to 39999, all written after the wrap.
    for (int first = 0; first < 40000; first += 1000)
    {
        Block block (1, 1000, first);
        ring.write (block.get(), 1, 1000);
    }

    Destination dest (1, 5000);
    ASSERT_EQ (ring.readLatest (dest.get(), 1, 5000), 5000);

    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (dest.data[0][(size_t) i], (float) (35000 + i));
}

TEST (AudioRingTest, ABlockLongerThanTheRingKeepsItsFirstCapacityFrames)
{
    AudioRing ring;
    installRing (ring, 8000.0, 1.0, 1);
    const auto capacity = ring.getCapacity();

    Block block (1, capacity + 500, 0);
    ring.write (block.get(), 1, capacity + 500);
    // The total grows by what was stored, not by what was offered: the 500 surplus frames at the
    // end of the block are dropped, and the newest frame is capacity - 1.
    EXPECT_EQ (ring.getTotalWritten(), capacity);

    Destination dest (1, capacity);
    ASSERT_EQ (ring.readLatest (dest.get(), 1, capacity), capacity);
    EXPECT_EQ (dest.data[0].front(), 0.0f);
    EXPECT_EQ (dest.data[0].back(), (float) (capacity - 1));
}

TEST (AudioRingTest, MissingOrAbsentSourceChannelsKeepTheirOldContent)
{
    AudioRing ring;
    installRing (ring, 8000.0, 1.0, 3);

    Block first (3, 10, 0);
    ring.write (first.get(), 3, 10);

    // Second block: channel 1 absent, channel 2 beyond numChannels.
    Block second (2, 10, 500);
    // The array has just two entries, so the ring must go by the channel count of 2 and not look
    // for a third pointer.
    const float* pointers[] = { second.pointers[0], nullptr };
    ring.write (pointers, 2, 10);

    int64_t cursor = 0;
    Destination dest (3, 20);
    // A write advances the position for all channels together, even those it got no samples for,
    // so both blocks count and frames 10 to 19 belong to the second.
    ASSERT_EQ (ring.readFrom (cursor, dest.get(), 3, 20), 20);

    EXPECT_EQ (dest.data[0][10], 500.0f);
    EXPECT_EQ (dest.data[1][10], 0.0f);   // never written at these positions: still the zeroed storage
    EXPECT_EQ (dest.data[2][10], 0.0f);
    EXPECT_EQ (dest.data[1][0], 1000.0f);
    EXPECT_EQ (dest.data[2][0], 2000.0f);
}

TEST (AudioRingTest, ReadFromFollowsACursorAndSkipsOverwrittenFrames)
{
    AudioRing ring;
    installRing (ring, 8000.0, 1.0, 2);
    const auto capacity = ring.getCapacity();

    Block block (2, 300, 0);
    ring.write (block.get(), 2, 300);

    int64_t cursor = 0;
    Destination dest (3, 200);
    EXPECT_EQ (ring.readFrom (cursor, dest.get(), 3, 200), 200);
    EXPECT_EQ (cursor, 200);
    EXPECT_EQ (dest.data[0][199], 199.0f);
    EXPECT_EQ (dest.data[1][0], 1000.0f);
    EXPECT_EQ (dest.data[2][0], 0.0f);   // beyond the ring's channels

    // Only 300 - 200 = 100 frames remain, and the cursor moves by the number returned, not the
    // number requested. Unlike readLatest, the partial result starts at the front of the
    // destination.
    EXPECT_EQ (ring.readFrom (cursor, dest.get(), 3, 200), 100);
    EXPECT_EQ (cursor, 300);
    EXPECT_EQ (dest.data[0][0], 200.0f);

    // At the total: nothing, cursor unchanged.
    EXPECT_EQ (ring.readFrom (cursor, dest.get(), 3, 200), 0);
    EXPECT_EQ (cursor, 300);

    // Fall more than a capacity behind: the cursor jumps to the oldest kept frame.
    for (int first = 300; first < 300 + 2 * capacity; first += 1000)
    {
        Block more (2, 1000, first);
        ring.write (more.get(), 2, 1000);
    }

    // The loop ran 66 times, so the total is 300 + 66000 = 66300. Since each block starts at the
    // current position, channel 0's value equals its absolute frame number.
    const auto total = ring.getTotalWritten();
    cursor = 10;
    EXPECT_EQ (ring.readFrom (cursor, dest.get(), 3, 50), 50);
    // With 32768 frames kept, the oldest is 66300 - 32768 = 33532. The read starts there instead
    // of at 10 and leaves the cursor at 33582.
    EXPECT_EQ (cursor, total - capacity + 50);
    EXPECT_EQ (dest.data[0][0], (float) (total - capacity));
}

TEST (AudioRingTest, SwapInHandsBackThePreviousStorageAndRestarts)
{
    AudioRing ring;
    installRing (ring, 48000.0, 1.0, 2);

    Block block (2, 100, 0);
    ring.write (block.get(), 2, 100);

    auto previous = ring.swapIn (AudioRing::allocate (96000.0, 1.0, 4), 96000.0);
    EXPECT_EQ (previous.capacity, 65536);
    EXPECT_EQ (previous.numChannels, 2);
    // Index 99 being frame 99 of channel 0 shows that a channel's frames lie next to each other;
    // interleaved storage would give 1049 here.
    EXPECT_EQ (previous.samples[99], 99.0f);

    EXPECT_EQ (ring.getCapacity(), 131072);
    EXPECT_EQ (ring.getNumChannels(), 4);
    EXPECT_EQ (ring.getTotalWritten(), 0);
    EXPECT_EQ (ring.getSampleRate(), 96000.0);

    // A rate of 0 keeps the current one.
    ring.reconfigure (0.0, 1.0, 2);
    EXPECT_EQ (ring.getSampleRate(), 96000.0);
    // The kept rate does not enter the size: one second at 96000 would need 131072 frames, but the
    // rate of 0 passed in leads to the minimum.
    EXPECT_EQ (ring.getCapacity(), 32768);
}

TEST (AudioRingTest, ResetForgetsTheHistory)
{
    AudioRing ring;
    installRing (ring, 8000.0, 1.0, 1);

    Block block (1, 100, 0);
    ring.write (block.get(), 1, 100);
    ring.reset();

    Destination dest (1, 10);
    // The 100 frames would easily fit in the storage, so a result of 0 can only come from the
    // reset.
    EXPECT_EQ (ring.readLatest (dest.get(), 1, 10), 0);

    ring.write (block.get(), 1, 10);
    int64_t cursor = 0;
    EXPECT_EQ (ring.readFrom (cursor, dest.get(), 1, 10), 10);
    EXPECT_EQ (dest.data[0][9], 9.0f);
}

// Run under ThreadSanitizer by scripts/tsan-tests.sh: one writer, two readers, a few seconds.
TEST (AudioRingThreads, WriterAndReadersRunWithoutRaces)
{
    AudioRing ring;
    installRing (ring, 8000.0, 1.0, 2);
    const auto capacity = ring.getCapacity();
    constexpr int blockSize = 256;
    // This must stay a multiple of the capacity, here 32 * 32768. Otherwise a counter that starts
    // over would no longer match its position modulo the ring length, and the follower would
    // report good frames as wrong.
    constexpr int counterWrap = 1 << 20;   // exact in float

    std::atomic<bool> stop { false };
    std::atomic<int> wrongSamples { 0 };
    std::atomic<int64_t> framesFollowed { 0 };

    std::thread writer ([&]
    {
        std::vector<float> left (blockSize), right (blockSize);
        int64_t position = 0;

        while (! stop.load())
        {
            for (int i = 0; i < blockSize; ++i)
            {
                left[(size_t) i] = (float) ((position + i) % counterWrap);
                // The opposite sign lets the follower notice samples that ended up in the wrong
                // channel.
                right[(size_t) i] = -left[(size_t) i];
            }

            const float* channels[] = { left.data(), right.data() };
            ring.write (channels, 2, blockSize);
            position += blockSize;
            std::this_thread::yield();
        }
    });

    std::thread follower ([&]
    {
        std::vector<float> left (1000), right (1000);
        float* dest[] = { left.data(), right.data() };
        int64_t cursor = 0;

        while (! stop.load())
        {
            const auto got = ring.readFrom (cursor, dest, 2, 1000);
            // Taken from the cursor after the read, so it is the true position of the first
            // returned frame even when the read skipped ahead.
            const auto first = cursor - got;

            for (int i = 0; i < got; ++i)
            {
                // The frame itself or, when the writer lapped this reader while it copied, a
                // frame a whole number of ring lengths later: never anything from elsewhere.
                const auto expected = (int) ((first + i) % counterWrap);
                // The difference can be negative when the counter starts over: for expected
                // 1048570, a frame one lap later holds 32762, and -1015808 is -31 * 32768, so it
                // passes. Adding capacity before the second modulo brings negative remainders into
                // range.
                const auto isForeign = [&] (int value) { return ((value - expected) % capacity + capacity) % capacity != 0; };

                if (isForeign ((int) left[(size_t) i]) || isForeign (-(int) right[(size_t) i]))
                    wrongSamples.fetch_add (1);
            }

            framesFollowed.fetch_add (got);
        }
    });

    std::thread latest ([&]
    {
        // This reader's samples are not checked; it is there so that readLatest overlaps with the
        // writes.
        std::vector<float> left (2048), right (2048);
        float* dest[] = { left.data(), right.data() };

        while (! stop.load())
            ring.readLatest (dest, 2, 2048);
    });

    std::this_thread::sleep_for (std::chrono::seconds (3));
    // The threads use the locals by reference and loop until this flag is set, so it has to come
    // before the joins, and the joins before the locals go away.
    stop.store (true);
    writer.join();
    follower.join();
    latest.join();

    EXPECT_EQ (wrongSamples.load(), 0);
    // Without this, a follower that never received a frame would pass with zero wrong samples.
    EXPECT_GT (framesFollowed.load(), 0);
}
