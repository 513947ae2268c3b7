/*
 * Tests a bus that carries captured audio from writer threads through one ring per slot into the
 * output mix. A slot is prepared, reset and enabled, then write fills its ring and mixInto takes
 * frames out, resampled to the output rate. Playback waits for a target fill, and from then on a
 * small rate correction absorbs clock drift, while overruns, underruns and trims are counted as
 * statistics. Most tests count frames by hand; Simulation instead runs writer and reader against a
 * computed clock, so minutes of drift need no real waiting, and the last test uses real threads.
 */
#include "engine/SourceBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
    constexpr int slot = SourceBus::desktopSlot;

    void writeConstant (SourceBus& bus, int slotIndex, int frames, float left, float right, double rate = 48000.0)
    {
        // The sample vectors live only as long as this helper, so write must be done with the
        // pointers by the time it returns.
        std::vector<float> l ((size_t) frames, left), r ((size_t) frames, right);
        const float* channels[] = { l.data(), r.data() };
        bus.write (slotIndex, channels, 2, frames, rate);
    }

    // Writes `frames` frames in blocks of at most 480, so the largest write stays 480.
    void writeInBlocks (SourceBus& bus, int frames, float value = 1.0f)
    {
        while (frames > 0)
        {
            // For 1476 frames this gives three writes of 480 and one of 36. The hand-counted fill
            // levels in the tests assume 480-frame capture blocks, so a single large write would
            // not be equivalent.
            const auto n = std::min (frames, 480);
            writeConstant (bus, slot, n, value, value);
            frames -= n;
        }
    }

    // Holds the stereo mix and eight track channels, which form four stereo pairs: track t uses
    // channels 2t and 2t + 1.
    struct Mixer
    {
        explicit Mixer (int blockSize) : mix (2, blockSize), tracks (8, blockSize) {}

        void run (SourceBus& bus, int n)
        {
            // Both buffers are zeroed before each block, so whatever a test reads afterwards was
            // produced by this block alone, and a slot that contributes nothing reads as exact
            // silence.
            mix.clear();
            tracks.clear();
            bus.mixInto (mix, &tracks, n);
        }

        bool mixIsSilent() const
        {
            // Compares with exact zero over the whole buffer, so even a very faint sample counts
            // as sound.
            return mix.getMagnitude (0, 0, mix.getNumSamples()) == 0.0f
                && mix.getMagnitude (1, 0, mix.getNumSamples()) == 0.0f;
        }

        juce::AudioBuffer<float> mix, tracks;
    };

    void startSlot (SourceBus& bus, double outputRate = 48000.0, int blockSize = 512)
    {
        // Prepare goes first because the rings have no size until then. The slot is enabled last,
        // when its ring is already empty and its counters are cleared.
        bus.prepare (outputRate, blockSize);
        bus.resetSlot (slot);
        bus.setEnabled (slot, true);
    }

    /** Plays a capture writer against the audio thread in simulated time: the writer delivers
        blocks of writerBlock frames at actualRate (while reporting captureRate), the reader mixes
        blocks of blockSize at outputRate. */
    struct Simulation
    {
        SourceBus bus;
        Mixer mixer;
        double outputRate, captureRate, actualRate;
        int blockSize, writerBlock;
        // These counters are the simulated clock. They persist between runFor calls, so a second
        // call continues where the first stopped, without a gap or a burst of writes.
        int64_t readerBlocks = 0, writerBlocks = 0;
        double phase = 0.0, frequency = 1000.0;
        std::vector<float> left, right;
        // Left unset during a warm-up run, then installed before the run that is to be measured.
        std::function<void (const Simulation&)> afterEachBlock;

        Simulation (double outRate, int block, double capRate, double actual, int writeBlock)
            : mixer (block), outputRate (outRate), captureRate (capRate), actualRate (actual),
              blockSize (block), writerBlock (writeBlock),
              left ((size_t) writeBlock), right ((size_t) writeBlock)
        {
            bus.prepare (outputRate, blockSize);
            bus.resetSlot (slot);
            bus.setEnabled (slot, true);
        }

        void deliverOneWriterBlock()
        {
            for (int i = 0; i < writerBlock; ++i)
            {
                left[(size_t) i] = right[(size_t) i] = 0.5f * (float) std::sin (phase);
                // The tone advances by the reported rate, not the actual one. A clock offset
                // therefore changes how often blocks arrive, never the samples inside them, just
                // as with a real device that runs slightly fast.
                phase += juce::MathConstants<double>::twoPi * frequency / captureRate;
            }

            // Wrapping keeps the phase small, so long simulations do not lose precision in the
            // sine.
            phase = std::fmod (phase, juce::MathConstants<double>::twoPi);
            const float* channels[] = { left.data(), right.data() };
            bus.write (slot, channels, 2, writerBlock, captureRate);
            ++writerBlocks;
        }

        void runFor (double seconds)
        {
            // The count is rounded down: 0.5 seconds at 48 kHz with 512-sample blocks is 46.875,
            // so 46 blocks run.
            const auto blocks = (int64_t) (seconds * outputRate / blockSize);

            for (int64_t b = 0; b < blocks; ++b)
            {
                // This is the moment at which the current output block ends. Multiplying from the
                // block count, instead of adding up durations, avoids accumulated rounding that
                // could look like drift.
                const auto now = (double) (readerBlocks + 1) * blockSize / outputRate;

                // A writer block is delivered only once its last frame is due. With 480-frame
                // writes and 512-sample reads at 48 kHz, writes are due at 10, 20, 30 ms and reads
                // at 10.67, 21.33, 32 ms, so each of these reads sees one new write, and now and
                // then a read sees two.
                while ((double) (writerBlocks + 1) * writerBlock / actualRate <= now)
                    deliverOneWriterBlock();

                mixer.run (bus, blockSize);
                ++readerBlocks;

                if (afterEachBlock)
                    afterEachBlock (*this);
            }
        }
    };
}

TEST (SourceBusTest, StartsWithTheDocumentedDefaults)
{
    SourceBus bus;
    EXPECT_EQ (bus.getSampleRate(), 44100.0);
    EXPECT_EQ (bus.getMaxBlockSize(), 512);
    EXPECT_TRUE (bus.isEnabled (0));

    for (int i = 1; i < SourceBus::numSlots; ++i)
        EXPECT_FALSE (bus.isEnabled (i));

    EXPECT_EQ (bus.getTrackMask (0), 1);
    EXPECT_EQ (bus.getTrackMask (1), 1);
    EXPECT_EQ (bus.getTrackMask (2), 1);
    EXPECT_EQ (bus.getTrackMask (3), 0);
    EXPECT_EQ (bus.getGain (5), 1.0f);
    // Slot 0 is enabled at this point, so being enabled does not make it count as an active
    // source.
    EXPECT_FALSE (bus.hasActiveSource());

    // Nothing is sized before prepare: a mix does nothing at all.
    Mixer mixer (512);
    mixer.run (bus, 512);
    EXPECT_TRUE (mixer.mixIsSilent());
}

TEST (SourceBusTest, PrepareSizesTheRingsFromTheOutputRate)
{
    struct Case { double rate; int capacity; };
    // Each capacity is the smallest power of two that holds one second of audio: 16000 needs
    // 16384, 48000 needs 65536 and 96000 needs 131072. A rate of zero still yields a usable ring.
    const Case cases[] = { { 44100.0, 65536 }, { 48000.0, 65536 }, { 96000.0, 131072 }, { 16000.0, 16384 }, { 0.0, 65536 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        SourceBus bus;
        bus.prepare (c.rate, 0);
        EXPECT_EQ (bus.getSlotCapacity (1), c.capacity);
        // The requested block size of 0 is raised to 1.
        EXPECT_EQ (bus.getMaxBlockSize(), 1);
    }
}

TEST (SourceBusTest, AccessorsKeepToTheirSlotRanges)
{
    SourceBus bus;
    bus.setGain (9, 0.25f);
    bus.setTrackMask (-1, 3);
    EXPECT_FALSE (bus.isEnabled (8));
    EXPECT_EQ (bus.getTrackMask (8), 0);

    bus.setTrackMask (4, 0xFF);
    // There are four tracks, so only the low four bits of a mask are kept.
    EXPECT_EQ (bus.getTrackMask (4), 0xF);

    bus.setTrackMask (0, 1);
    bus.setTrackMask (1, 2);
    bus.setTrackMask (2, 8);
    bus.setTrackMask (4, 0);
    // The masks combine as 1 | 2 | 8 = 11. Slots 1 and 2 were never enabled, so the result
    // reflects the settings and not which slots are playing.
    EXPECT_EQ (bus.combinedTrackMask(), 11);

    bus.setEnabled (0, false);
    EXPECT_FALSE (bus.hasActiveSource());
    bus.setEnabled (7, true);
    EXPECT_TRUE (bus.hasActiveSource());

    EXPECT_EQ (bus.getSlotStats (0).underruns, 0);
    EXPECT_EQ (bus.getSlotStats (0).cushion, 0);
    EXPECT_EQ (bus.getSlotStats (8).driftPpm, 0.0);
}

TEST (SourceBusTest, WritesOutsideTheCaptureSlotsAreIgnored)
{
    SourceBus bus;
    startSlot (bus);

    for (auto badSlot : { 0, 8, -1 })
        writeConstant (bus, badSlot, 100000, 1.0f, 1.0f);   // would overrun any slot it reached

    for (int i = 0; i < SourceBus::numSlots; ++i)
        EXPECT_EQ (bus.getSlotStats (i).overruns, 0);

    EXPECT_EQ (bus.getCaptureRate (0), 0.0);
}

TEST (SourceBusTest, AWriteLargerThanTheFreeSpaceCountsOneOverrun)
{
    SourceBus bus;
    startSlot (bus);
    writeConstant (bus, slot, 70000, 1.0f, 1.0f);
    // Of the 70000 frames, 65535 fit in a ring of 65536 and 4465 do not. The counter goes up once
    // per write, not once per lost frame.
    EXPECT_EQ (bus.getSlotStats (slot).overruns, 1);

    // The ring is now full (one frame always stays empty): any further write overruns.
    writeConstant (bus, slot, 1, 1.0f, 1.0f);
    EXPECT_EQ (bus.getSlotStats (slot).overruns, 2);
}

TEST (SourceBusTest, AMonoWriteFeedsBothSides)
{
    SourceBus bus;
    startSlot (bus);
    std::vector<float> mono (480);

    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.25f + 0.001f * (float) i;

    const float* channels[] = { mono.data() };

    // Four writes make 1920 frames, enough to pass the 1476 at which playback starts.
    for (int i = 0; i < 4; ++i)
        bus.write (slot, channels, 1, 480, 48000.0);

    Mixer mixer (512);
    mixer.run (bus, 512);
    // Without this check the comparison below would also pass on two silent channels.
    ASSERT_FALSE (mixer.mixIsSilent());

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (mixer.mix.getSample (0, i), mixer.mix.getSample (1, i));
}

TEST (SourceBusTest, PreFillWaitsForTheTargetThenTrimsABacklog)
{
    // 48 kHz capture in 480-frame blocks, 48 kHz output in 512-sample blocks: floor 960,
    // target 960 + 512 + 4 = 1476, trim above 1476 + 4 * 960 = 5316.
    SourceBus bus;
    startSlot (bus);
    Mixer mixer (512);

    writeInBlocks (bus, 1475);
    mixer.run (bus, 512);
    EXPECT_TRUE (mixer.mixIsSilent());
    EXPECT_EQ (bus.getSlotStats (slot).cushion, 0);   // nothing mixed yet

    writeInBlocks (bus, 1);
    mixer.run (bus, 512);
    EXPECT_FALSE (mixer.mixIsSilent());
    EXPECT_EQ (bus.getSlotStats (slot).cushion, 960);
    // The fill is recorded before the block takes its share: 1476 is reported although 512 of
    // those frames have been consumed by now.
    EXPECT_EQ (bus.getSlotStats (slot).fill, 1476);

    // At the start the rate correction is exactly zero, so the block consumed 512 frames.
    struct Case { int backlog; int trims; };
    for (const auto& c : { Case { 5316, 0 }, Case { 5317, 1 } })
    {
        SCOPED_TRACE (c.backlog);
        SourceBus trimmed;
        startSlot (trimmed);
        writeInBlocks (trimmed, 1476);
        mixer.run (trimmed, 512);
        // The first block left 1476 - 512 = 964 frames, so this tops the ring up to exactly the
        // backlog under test. For 5316 it writes 4352.
        writeInBlocks (trimmed, c.backlog - (1476 - 512));
        mixer.run (trimmed, 512);

        const auto stats = trimmed.getSlotStats (slot);
        // Holds for the trimmed case too, because the fill is recorded before the surplus is
        // discarded.
        EXPECT_EQ (stats.fill, c.backlog);
        EXPECT_EQ (stats.trims, c.trims);
        EXPECT_EQ (stats.underruns, 0);

        // After a trim exactly the target remained before this block took its share.
        mixer.run (trimmed, 512);
        if (c.trims > 0)
        {
            // A trim leaves 1476 frames and the block then consumes about 512, so roughly 964
            // should remain. Two frames either way allow for the rate correction, which may no
            // longer be zero.
            EXPECT_GE (trimmed.getSlotStats (slot).fill, 1476 - 514);
            EXPECT_LE (trimmed.getSlotStats (slot).fill, 1476 - 510);
        }
    }
}

TEST (SourceBusTest, AnUnderrunFadesToExactlyZeroAndLeavesTheRestSilent)
{
    SourceBus bus;
    startSlot (bus);
    Mixer mixer (512);

    writeInBlocks (bus, 1476);
    mixer.run (bus, 512);   // starts, 964 left
    mixer.run (bus, 512);   // 452 left, fewer than one block needs
    EXPECT_EQ (bus.getSlotStats (slot).underruns, 0);
    mixer.run (bus, 512);

    const auto stats = bus.getSlotStats (slot);
    EXPECT_EQ (stats.underruns, 1);

    // The input is a constant 1, so the first exact zero marks the end of the fade.
    int produced = 0;
    while (produced < 512 && mixer.mix.getSample (0, produced) != 0.0f)
        ++produced;

    // (452 - 4) frames feed about 448 outputs; the last of them is faded to zero.
    EXPECT_GE (produced, 440);
    EXPECT_LT (produced, 450);

    for (int i = produced; i < 512; ++i)
        ASSERT_EQ (mixer.mix.getSample (0, i), 0.0f);

    // A linear fade over the last 32 produced frames, ending in the zero found above.
    const auto lastProduced = produced;   // the zero sample itself is the last produced one
    // The fade falls by 1/32 per sample, so a sample k steps before the zero has the value k/32: 1
    // at 32 steps, 0.5 at 16 and 0.03125 at the last.
    EXPECT_NEAR (mixer.mix.getSample (0, lastProduced - 32), 1.0f, 1.0e-4f);
    EXPECT_NEAR (mixer.mix.getSample (0, lastProduced - 16), 0.5f, 1.0e-4f);
    EXPECT_NEAR (mixer.mix.getSample (0, lastProduced - 1), 1.0f / 32.0f, 1.0e-4f);

    // The cushion grew by one step.
    mixer.run (bus, 512);
    EXPECT_EQ (bus.getSlotStats (slot).cushion, 960 + 480);
}

TEST (SourceBusTest, GainAndTrackMaskChooseWhereTheSlotGoes)
{
    SourceBus bus;
    startSlot (bus);
    bus.setGain (slot, 0.5f);
    // Bits 0 and 2 select tracks 0 and 2, which are channels 0, 1 and 4, 5.
    bus.setTrackMask (slot, 0b0101);
    Mixer mixer (512);

    writeInBlocks (bus, 2000, 1.0f);
    mixer.run (bus, 512);

    EXPECT_NEAR (mixer.mix.getSample (0, 100), 0.5f, 1.0e-5f);
    EXPECT_NEAR (mixer.tracks.getSample (0, 100), 0.5f, 1.0e-5f);
    EXPECT_NEAR (mixer.tracks.getSample (5, 100), 0.5f, 1.0e-5f);
    EXPECT_EQ (mixer.tracks.getMagnitude (2, 0, 512), 0.0f);
    EXPECT_EQ (mixer.tracks.getMagnitude (3, 0, 512), 0.0f);
    EXPECT_EQ (mixer.tracks.getMagnitude (6, 0, 512), 0.0f);

    // Without a track buffer of eight channels only the mix is fed.
    juce::AudioBuffer<float> fewTracks (4, 512);
    fewTracks.clear();
    mixer.mix.clear();
    writeInBlocks (bus, 512, 1.0f);
    bus.mixInto (mixer.mix, &fewTracks, 512);
    EXPECT_GT (mixer.mix.getMagnitude (0, 0, 512), 0.0f);
    // The mask includes track 0 and its channels exist here, yet they stay untouched: a track
    // buffer that is too small is skipped as a whole, not filled in part.
    EXPECT_EQ (fewTracks.getMagnitude (0, 0, 512), 0.0f);
}

TEST (SourceBusTest, DisablingASlotReturnsItToPreFill)
{
    SourceBus bus;
    startSlot (bus);
    Mixer mixer (512);
    writeInBlocks (bus, 1476);
    mixer.run (bus, 512);
    EXPECT_FALSE (mixer.mixIsSilent());

    bus.setEnabled (slot, false);
    // A disabled slot is not drained, so the frames left by the first block are still there when
    // it is enabled again.
    mixer.run (bus, 512);
    EXPECT_TRUE (mixer.mixIsSilent());

    // 964 frames remain, below the target again: silent until it is reached.
    bus.setEnabled (slot, true);
    mixer.run (bus, 512);
    EXPECT_TRUE (mixer.mixIsSilent());
}

TEST (SourceBusTest, ResetSlotClearsCountersButKeepsSettings)
{
    SourceBus bus;
    startSlot (bus);
    bus.setGain (slot, 0.3f);
    writeConstant (bus, slot, 70000, 1.0f, 1.0f);
    ASSERT_EQ (bus.getSlotStats (slot).overruns, 1);

    bus.setEnabled (slot, false);
    bus.resetSlot (slot);

    const auto stats = bus.getSlotStats (slot);
    EXPECT_EQ (stats.overruns, 0);
    EXPECT_EQ (stats.fill, 0);
    EXPECT_EQ (bus.getGain (slot), 0.3f);
    // The rate reported by the last write survives the reset along with the gain.
    EXPECT_EQ (bus.getCaptureRate (slot), 48000.0);
}

TEST (SourceBusTest, ResamplesACaptureAtAnotherRateToTheOutputRate)
{
    Simulation sim (48000.0, 512, 44100.0, 44100.0, 441);
    sim.runFor (0.5);   // pre-fill and settle

    int crossings = 0;
    float peak = 0.0f;
    float previous = 0.0f;
    const int blocks = 300;

    sim.afterEachBlock = [&] (const Simulation& s)
    {
        for (int i = 0; i < s.blockSize; ++i)
        {
            const auto sample = s.mixer.mix.getSample (0, i);
            peak = std::max (peak, std::abs (sample));

            // Counts upward crossings only, which gives one per period of the tone.
            if (previous < 0.0f && sample >= 0.0f)
                ++crossings;

            previous = sample;
        }
    };

    sim.runFor (blocks * 512 / 48000.0);

    const auto seconds = blocks * 512 / 48000.0;
    // The 3.2 seconds hold about 3200 periods. Had the capture been played without conversion, the
    // tone would come out at 1000 * 48000 / 44100, about 1088 Hz, far outside the tolerance.
    EXPECT_NEAR (crossings / seconds, 1000.0, 5.0);
    EXPECT_NEAR (peak, 0.5f, 0.01f);
    EXPECT_EQ (sim.bus.getSlotStats (slot).underruns, 0);
}

TEST (SourceBusTest, DriftingCaptureClocksStayWithinTheCushionWithoutATrim)
{
    // Ten simulated minutes of a 48 kHz capture whose clock runs 100 ppm fast or slow.
    for (const auto ppm : { 100.0, -100.0 })
    {
        SCOPED_TRACE (juce::String (ppm) + " ppm");
        // At 100 ppm the clocks part by 4.8 frames a second, or 2880 over ten minutes.
        // Uncorrected, the slow writer would use up the 1476 frames of pre-fill long before the
        // end.
        Simulation sim (48000.0, 512, 48000.0, 48000.0 * (1.0 + ppm * 1.0e-6), 480);

        int smallestCushion = std::numeric_limits<int>::max(), largestCushion = 0;
        sim.afterEachBlock = [&] (const Simulation& s)
        {
            const auto stats = s.bus.getSlotStats (slot);

            // The cushion reads 0 until the slot has mixed its first block, and that value would
            // spoil the minimum.
            if (stats.cushion > 0)
            {
                smallestCushion = std::min (smallestCushion, stats.cushion);
                largestCushion = std::max (largestCushion, stats.cushion);
            }
        };

        sim.runFor (600.0);

        const auto stats = sim.bus.getSlotStats (slot);
        EXPECT_EQ (stats.trims, 0);
        EXPECT_EQ (stats.underruns, 0);
        EXPECT_EQ (stats.overruns, 0);
        EXPECT_GE (smallestCushion, 960);
        EXPECT_LE (largestCushion, 7200);
        // The correction has settled on the writer's actual offset.
        EXPECT_NEAR (stats.driftPpm, ppm, 20.0);
    }
}

TEST (SourceBusTest, ACaptureFarFasterThanTheOutputNeverOverrunsTheScratch)
{
    // 768 kHz into 48 kHz with 64-sample blocks: each block needs about 1028 capture frames,
    // twice what the scratch holds, so it is resampled in chunks.
    Simulation sim (48000.0, 64, 768000.0, 768000.0, 7680);
    sim.frequency = 100.0;
    // The first second passes before the callback is installed, because the silent pre-fill blocks
    // also end in zero and would be counted as short.
    sim.runFor (1.0);

    // A block cut short ends in a fade to exactly zero; a 100 Hz sine never hits it exactly.
    int shortBlocks = 0;
    sim.afterEachBlock = [&] (const Simulation& s)
    {
        if (s.mixer.mix.getSample (0, s.blockSize - 1) == 0.0f)
            ++shortBlocks;
    };

    sim.runFor (1.0);
    EXPECT_EQ (shortBlocks, 0);
    EXPECT_EQ (sim.bus.getSlotStats (slot).underruns, 0);

    // One-sample blocks at a 32x ratio: not even one output fits the 16-frame scratch; the
    // slot stays silent instead of reading past it.
    Simulation tiny (48000.0, 1, 1536000.0, 1536000.0, 15360);
    tiny.runFor (0.2);
    EXPECT_TRUE (tiny.mixer.mixIsSilent());
}

TEST (SourceBusTest, ResamplerMatchesTheFrameworkLagrangeInterpolator)
{
    // The fixed seed makes every run compare the same noise.
    juce::Random random (42);
    std::vector<float> input (40000);

    for (auto& sample : input)
        sample = random.nextFloat() * 2.0f - 1.0f;

    // Includes 44100/48000 = 0.91875 and its inverse, next to plain, fast and slow ratios.
    for (const auto ratio : { 0.5, 0.91875, 1.0, 1.0884353741, 2.5, 8.0 })
    {
        SCOPED_TRACE (ratio);
        juce::LagrangeInterpolator reference;
        resampling::LagrangeState state;
        state.reset();

        size_t referenceUsed = 0, ourUsed = 0;

        for (int call = 0; call < 10; ++call)
        {
            // Uneven lengths place the call boundaries at changing fractional positions, which
            // both resamplers must carry over. The ten calls produce 2665 samples, so even at
            // ratio 8 they use about 21320 of the 40000 inputs.
            const int count = 100 + 37 * call;
            std::vector<float> expected ((size_t) count), actual ((size_t) count);

            referenceUsed += (size_t) reference.process (ratio, input.data() + referenceUsed, expected.data(), count);
            ourUsed += (size_t) resampling::resampleFractional (state, ratio, actual.data(), count,
                                                                input.data() + ourUsed, (int) (input.size() - ourUsed));

            // One frame too many or too few here would shift the input of every later call, so
            // consumption is checked before the samples. Those must match exactly, without a
            // tolerance.
            ASSERT_EQ (ourUsed, referenceUsed);

            for (int i = 0; i < count; ++i)
                ASSERT_EQ (actual[(size_t) i], expected[(size_t) i]) << "call " << call << " sample " << i;
        }
    }
}

// Run under ThreadSanitizer by scripts/tsan-tests.sh: a capture thread and a mixing thread on
// one slot for a few seconds.
TEST (SourceBusThreads, CaptureWriterAndMixerRunWithoutRaces)
{
    SourceBus bus;
    bus.prepare (48000.0, 512);
    bus.resetSlot (slot);
    bus.setEnabled (slot, true);

    std::atomic<bool> stop { false };
    std::atomic<int64_t> framesWritten { 0 };

    std::thread writer ([&]
    {
        std::vector<float> left (480), right (480);
        double phase = 0.0;

        while (! stop.load())
        {
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = right[i] = (float) std::sin (phase);
                phase += 0.05;
            }

            const float* channels[] = { left.data(), right.data() };
            bus.write (slot, channels, 2, 480, 48000.0);
            framesWritten.fetch_add (480);
            // Writing 480 frames every 2 ms and mixing 512 every 2.1 ms runs both sides at about
            // five times real time and at nearly equal pace, so they meet in the ring often.
            std::this_thread::sleep_for (std::chrono::microseconds (2000));
        }
    });

    std::thread mixer ([&]
    {
        // Its buffers belong to this thread, which leaves the bus as the only audio object the
        // threads share.
        Mixer m (512);

        while (! stop.load())
        {
            m.run (bus, 512);
            std::this_thread::sleep_for (std::chrono::microseconds (2100));
        }
    });

    // The message thread polls statistics and changes settings meanwhile.
    const auto end = juce::Time::getMillisecondCounter() + 3000;

    while (juce::Time::getMillisecondCounter() < end)
    {
        const auto stats = bus.getSlotStats (slot);
        // The values do not matter; reading them while the other threads update them is the point.
        juce::ignoreUnused (stats);
        bus.setGain (slot, 0.8f);
        bus.setTrackMask (slot, 3);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    stop.store (true);
    writer.join();
    mixer.join();

    // Shows only that the writer really ran. The sound is not judged here, since the threads'
    // timing differs from run to run.
    EXPECT_GT (framesWritten.load(), 0);
}
