#include "engine/Metronome.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    constexpr double rate = 48000.0;

    /** One click found in the rendered output: where it starts, how long it lasts, how loud. */
    struct Click
    {
        juce::int64 onset;
        int length;
        float peak;
    };

    /** A host whose transport the test moves by hand. */
    struct FakePlayHead final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override    { return info; }

        PositionInfo info;
    };

    /** Runs the metronome block by block and collects the clicks it renders. Every click starts
        with an exact zero (its phase starts at 0), so the onset is one before the first non-zero
        sample; clicks are told apart by gaps of silence. */
    struct Runner
    {
        explicit Runner (Metronome& m, int block = 512) : metronome (m), buffer (2, block), blockSize (block)
        {
            metronome.prepare (rate);
        }

        void run (juce::int64 samples, juce::AudioPlayHead* playHead = nullptr,
                  std::function<PlayerPositionInfo (juce::int64)> position = {})
        {
            const auto end = now + samples;

            while (now < end)
            {
                const auto n = (int) std::min<juce::int64> (blockSize, end - now);
                const auto info = position ? position (now) : PlayerPositionInfo {};

                if (onBlock)
                    onBlock (now);

                metronome.process (buffer, playHead, n, info);

                for (int i = 0; i < n; ++i)
                {
                    const auto sample = buffer.getSample (0, i);
                    EXPECT_EQ (sample, buffer.getSample (1, i));
                    record (now + i, sample);
                }

                now += n;
            }
        }

        void record (juce::int64 position, float sample)
        {
            if (sample != 0.0f)
            {
                if (clicks.empty() || position - lastNonZero > 8)
                    clicks.push_back ({ position - 1, 0, 0.0f });

                auto& click = clicks.back();
                click.length = (int) (position - click.onset + 1);
                click.peak = std::max (click.peak, std::abs (sample));
                lastNonZero = position;
            }
        }

        std::vector<juce::int64> onsets() const
        {
            std::vector<juce::int64> result;

            for (auto& c : clicks)
                result.push_back (c.onset);

            return result;
        }

        Metronome& metronome;
        juce::AudioBuffer<float> buffer;
        int blockSize;
        juce::int64 now = 0;
        juce::int64 lastNonZero = -100;
        std::vector<Click> clicks;
        std::function<void (juce::int64)> onBlock;
    };

    // Click lengths at 48 kHz of sound 0 ("Click"): accent 30 ms, normal 20 ms, subdivision 60 %.
    constexpr int accentLength = 1440;
    constexpr int normalLength = 960;
    constexpr int subdivisionLength = 576;
}

TEST (MetronomeTest, OffersFourClickSounds)
{
    EXPECT_STREQ (Metronome::clickSounds[0].name, "Click");
    EXPECT_STREQ (Metronome::clickSounds[1].name, "Beep");
    EXPECT_STREQ (Metronome::clickSounds[2].name, "Wood");
    EXPECT_STREQ (Metronome::clickSounds[3].name, "Tick");
}

TEST (MetronomeTest, StoppedItIsSilentAndShowsTheFirstBeat)
{
    Metronome metronome;
    Runner runner (metronome);
    runner.run (48000);

    EXPECT_TRUE (runner.clicks.empty());
    EXPECT_EQ (metronome.beatIndex.load(), 0);
    EXPECT_EQ (metronome.clockSource.load(), Metronome::ownClock);
    EXPECT_FALSE (metronome.following.load());
}

TEST (MetronomeTest, BeatsAndAccentsFollowTheOwnTempo)
{
    Metronome metronome;
    Runner runner (metronome);
    metronome.setRunning (true);
    runner.run (4 * 24000 + 2000);

    ASSERT_EQ (runner.onsets(), (std::vector<juce::int64> { 0, 24000, 48000, 72000, 96000 }));
    EXPECT_EQ (runner.clicks[0].length, accentLength);
    EXPECT_EQ (runner.clicks[1].length, normalLength);
    EXPECT_EQ (runner.clicks[4].length, accentLength);
    EXPECT_EQ (metronome.barIndex.load(), 1);
    EXPECT_EQ (metronome.beatIndex.load(), 0);
    EXPECT_EQ (metronome.beatCounter.load(), 5);
    EXPECT_NEAR (metronome.beatPhase.load(), 2000.0f / 24000.0f, 1.0e-4f);
    EXPECT_EQ (metronome.effectiveBpm.load(), 120.0);
}

TEST (MetronomeTest, WithoutAccentEveryBeatUsesTheNormalClick)
{
    Metronome metronome;
    metronome.accent = false;
    Runner runner (metronome);
    metronome.setRunning (true);
    runner.run (4 * 24000 + 1000);

    ASSERT_EQ (runner.clicks.size(), 5u);

    for (auto& click : runner.clicks)
        EXPECT_EQ (click.length, normalLength);
}

TEST (MetronomeTest, SubdivisionsClickBetweenTheBeatsShorterAndQuieter)
{
    Metronome metronome;
    metronome.subdivision = 3;
    Runner runner (metronome);
    metronome.setRunning (true);
    runner.run (2 * 24000 + 1000);

    ASSERT_EQ (runner.onsets(), (std::vector<juce::int64> { 0, 8000, 16000, 24000, 32000, 40000, 48000 }));
    EXPECT_EQ (runner.clicks[1].length, subdivisionLength);
    EXPECT_EQ (runner.clicks[2].length, subdivisionLength);
    EXPECT_EQ (runner.clicks[3].length, normalLength);
    // The level scales by 0.45; the peaks also differ a little through the faster envelope.
    EXPECT_NEAR (runner.clicks[4].peak / runner.clicks[3].peak, 0.45f, 0.02f);
}

TEST (MetronomeTest, ATempoChangeKeepsThePartOfTheBeatAlreadyElapsed)
{
    Metronome metronome;
    Runner runner (metronome, 500);
    metronome.setRunning (true);
    runner.run (12000);   // half of a 120 bpm beat

    metronome.bpm = 60.0;
    runner.run (40000);

    // Half of the new 48000-sample beat remains.
    ASSERT_EQ (runner.onsets(), (std::vector<juce::int64> { 0, 36000 }));
}

TEST (MetronomeTest, TimeSignatureSetsTheBeatsPerBarAndTheBeatUnit)
{
    Metronome metronome;
    metronome.setTimeSignature (3, 8);   // an eighth note lasts 12000 samples at 120 bpm
    Runner runner (metronome);
    metronome.setRunning (true);
    runner.run (3 * 12000 + 2000);

    ASSERT_EQ (runner.onsets(), (std::vector<juce::int64> { 0, 12000, 24000, 36000 }));
    EXPECT_EQ (runner.clicks[3].length, accentLength);
    EXPECT_EQ (metronome.effectiveNumerator.load(), 3);
    EXPECT_EQ (metronome.effectiveDenominator.load(), 8);

    struct Case { int num, den, expectedNum, expectedDen; };
    for (const auto& c : { Case { 0, 0, 1, 1 }, Case { 20, 64, 16, 32 }, Case { -3, 2, 1, 2 } })
    {
        metronome.setTimeSignature (c.num, c.den);
        EXPECT_EQ (metronome.numerator.load(), c.expectedNum);
        EXPECT_EQ (metronome.denominator.load(), c.expectedDen);
    }
}

TEST (MetronomeTest, ClicksCloserThanABlockAreAllHeard)
{
    // 400 bpm in four subdivisions: clicks every 1800 samples, three in one 4096-sample block.
    Metronome metronome;
    metronome.bpm = 400.0;
    metronome.subdivision = 4;
    Runner runner (metronome, 4096);
    metronome.setRunning (true);
    runner.run (4096);

    ASSERT_EQ (runner.onsets(), (std::vector<juce::int64> { 0, 1800, 3600 }));
    EXPECT_EQ (runner.clicks[0].length, accentLength);
}

TEST (MetronomeTest, AClickBeyondItsBlockStartsAtTheNextBlock)
{
    Metronome metronome;
    metronome.bpm = 20.0;   // no beat for a long while
    Runner runner (metronome);
    metronome.setRunning (true);
    runner.run (2048);      // the start click has finished
    runner.clicks.clear();

    metronome.triggerClick (600, false, false);
    runner.run (512);
    EXPECT_TRUE (runner.clicks.empty());

    runner.run (2048);
    ASSERT_EQ (runner.clicks.size(), 1u);
    EXPECT_EQ (runner.clicks[0].onset, 2048 + 512);
    EXPECT_EQ (runner.clicks[0].length, normalLength);
}

TEST (MetronomeTest, RestartingResetsTheClockWithAnAccent)
{
    Metronome metronome;
    Runner runner (metronome);
    metronome.setRunning (true);
    runner.run (30000);
    metronome.setRunning (false);
    runner.run (5000);
    metronome.setRunning (true);
    runner.run (2000);

    ASSERT_EQ (runner.onsets(), (std::vector<juce::int64> { 0, 24000, 35000 }));
    EXPECT_EQ (runner.clicks[2].length, accentLength);
    EXPECT_EQ (metronome.barIndex.load(), 0);
}

TEST (MetronomeTest, HostSyncClicksEveryQuarterAndAccentsTheBarIn6_8)
{
    Metronome metronome;
    FakePlayHead host;
    Runner runner (metronome);
    metronome.setRunning (true);

    // Host at 120 bpm (24000 samples per quarter) in 6/8: three quarters per bar.
    host.info.setBpm (120.0);
    host.info.setIsPlaying (true);
    host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 6, 8 });
    runner.onBlock = [&] (juce::int64 now) { host.info.setPpqPosition ((double) now / 24000.0); };
    runner.run (6 * 24000 + 2000, &host);

    ASSERT_EQ (runner.onsets(), (std::vector<juce::int64> { 0, 24000, 48000, 72000, 96000, 120000, 144000 }));
    const int expectedLengths[] = { accentLength, normalLength, normalLength, accentLength, normalLength, normalLength, accentLength };

    for (size_t i = 0; i < runner.clicks.size(); ++i)
        EXPECT_EQ (runner.clicks[i].length, expectedLengths[i]) << "quarter " << i;

    EXPECT_TRUE (metronome.following.load());
    EXPECT_EQ (metronome.clockSource.load(), Metronome::hostClock);
    EXPECT_EQ (metronome.effectiveNumerator.load(), 6);
    EXPECT_EQ (metronome.effectiveDenominator.load(), 8);
    EXPECT_EQ (metronome.barIndex.load(), 2);

    // Position 1.5 quarters into a 6/8 bar is its fourth eighth.
    host.info.setPpqPosition (1.5);
    metronome.process (runner.buffer, &host, 512, {});
    EXPECT_EQ (metronome.beatIndex.load(), 3);
    EXPECT_NEAR (metronome.beatPhase.load(), 0.5f, 1.0e-6f);
}

TEST (MetronomeTest, TheOwnClockRunsWhenTheHostStopsOrSyncIsOff)
{
    struct Case { bool hostSync; bool playing; int expectedSource; };
    for (const auto& c : { Case { true, false, Metronome::ownClock },
                           Case { false, true, Metronome::ownClock },
                           Case { true, true, Metronome::hostClock } })
    {
        SCOPED_TRACE (juce::String ((int) c.hostSync) + juce::String ((int) c.playing));
        Metronome metronome;
        metronome.hostSync = c.hostSync;
        metronome.bpm = 90.0;
        FakePlayHead host;
        host.info.setBpm (140.0);
        host.info.setPpqPosition (0.25);
        host.info.setIsPlaying (c.playing);

        juce::AudioBuffer<float> buffer (2, 512);
        metronome.prepare (rate);
        metronome.process (buffer, &host, 512, {});
        EXPECT_EQ (metronome.clockSource.load(), c.expectedSource);
        EXPECT_EQ (metronome.effectiveBpm.load(), c.expectedSource == Metronome::hostClock ? 140.0 : 90.0);
    }
}

TEST (MetronomeTest, FollowsThePlayingFileAndCarriesOnAfterIt)
{
    Metronome metronome;
    Runner runner (metronome);
    metronome.setRunning (true);
    runner.run (512);   // own clock start click at 0
    runner.clicks.clear();

    // A 3/4 file at 90 bpm: 32000 samples per beat, playing from the start of bar 0 at 512.
    const juce::int64 fileStart = 512;
    const auto filePosition = [&] (juce::int64 now)
    {
        PlayerPositionInfo info;
        info.valid = true;
        info.bpm = 90.0;
        info.numerator = 3;
        info.denominator = 4;
        const auto beats = (double) (now - fileStart) / 32000.0;
        info.bar = (int) (beats / 3.0);
        info.beatInBar = beats - 3.0 * info.bar;
        return info;
    };

    runner.run (4 * 32000 + 2000, nullptr, filePosition);

    // A beat that falls exactly on a block boundary (64512 and 128512 are multiples of 512) clicks
    // on the last sample of the block that ends there: left to the next block it would be lost
    // whenever the next position came a little late.
    ASSERT_EQ (runner.onsets(), (std::vector<juce::int64> { 512, 32512, 64511, 96512, 128511 }));
    EXPECT_EQ (runner.clicks[0].length, accentLength);
    EXPECT_EQ (runner.clicks[1].length, normalLength);
    EXPECT_EQ (runner.clicks[3].length, accentLength);
    EXPECT_EQ (metronome.clockSource.load(), Metronome::fileClock);
    EXPECT_TRUE (metronome.following.load());
    EXPECT_EQ (metronome.barIndex.load(), 1);
    EXPECT_EQ (metronome.beatIndex.load(), 1);

    // The file stops mid-beat; the own clock (120 bpm) takes over from the beat fraction of the
    // file's last block start, so at most one block (384 samples at the new tempo) late.
    runner.clicks.clear();
    const auto stopAt = runner.now;
    const auto fractionLeft = 1.0 - (double) ((stopAt - fileStart) % 32000) / 32000.0;
    runner.run (30000);

    ASSERT_FALSE (runner.clicks.empty());
    const auto seamless = (double) stopAt + fractionLeft * 24000.0;
    EXPECT_GE ((double) runner.clicks[0].onset, seamless - 2.0);
    EXPECT_LE ((double) runner.clicks[0].onset, seamless + 384.0 + 2.0);
    EXPECT_EQ (metronome.clockSource.load(), Metronome::ownClock);
}

TEST (MetronomeTest, AFileSeekCutsTheClickAndUpdatesTheLightsAtOnce)
{
    Metronome metronome;
    juce::AudioBuffer<float> buffer (2, 512);
    metronome.prepare (rate);
    metronome.setRunning (true);

    PlayerPositionInfo info;
    info.valid = true;
    info.beatInBar = 0.999;
    metronome.process (buffer, nullptr, 512, info);   // a beat starts in this block
    const auto before = metronome.beatCounter.load();
    ASSERT_GT (buffer.getMagnitude (0, 0, 512), 0.0f);

    info.beatInBar = 2.5;
    info.jumpCount = 1;
    metronome.process (buffer, nullptr, 512, info);
    EXPECT_EQ (metronome.beatCounter.load(), before + 1);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_EQ (metronome.beatIndex.load(), 2);

    // A file whose tempo is unknown is followed for its beats but leaves tap tempo working.
    info.tempoKnown = false;
    metronome.process (buffer, nullptr, 512, info);
    EXPECT_FALSE (metronome.following.load());
}

TEST (MetronomeTest, ABeatInTheLastHalfSampleOfABlockClicksInThatBlockWhateverTheNextPositionIs)
{
    // 120 bpm at 48 kHz: 24000 samples per quarter. The beat lies 511.7 samples into a 512-sample
    // block, so it rounds to the sample after the block; the next block's position comes 1.2
    // samples early, exactly on time, or 1.2 samples late (a host's jitter).
    constexpr double samplesPerQuarter = 24000.0;
    const double start = 1.0 - 511.7 / samplesPerQuarter;

    for (const auto clock : { Metronome::hostClock, Metronome::fileClock })
    {
        for (const auto jitter : { -1.2, 0.0, 1.2 })
        {
            SCOPED_TRACE (juce::String (clock == Metronome::hostClock ? "host" : "file") + " clock, jitter " + juce::String (jitter));
            Metronome metronome;
            metronome.prepare (rate);
            metronome.setRunning (true);
            juce::AudioBuffer<float> buffer (2, 512);
            FakePlayHead host;
            host.info.setBpm (120.0);
            host.info.setIsPlaying (true);

            auto processAt = [&] (double quarters)
            {
                PlayerPositionInfo file;

                if (clock == Metronome::hostClock)
                {
                    host.info.setPpqPosition (quarters);
                }
                else
                {
                    file.valid = true;
                    file.bpm = 120.0;
                    file.beatInBar = quarters;
                }

                metronome.process (buffer, clock == Metronome::hostClock ? &host : nullptr, 512, file);
            };

            processAt (start - 512.0 / samplesPerQuarter);   // settles the clock on this source
            const auto before = metronome.beatCounter.load();

            processAt (start);
            EXPECT_EQ (metronome.clockSource.load(), clock);
            EXPECT_EQ (metronome.beatCounter.load(), before + 1) << "the beat is counted in its own block";

            // Its click starts on the block's last sample (a click's first sample is silent) and
            // sounds on into the next block.
            EXPECT_EQ (buffer.getMagnitude (0, 0, 512), 0.0f);
            processAt (start + (512.0 + jitter) / samplesPerQuarter);
            EXPECT_EQ (metronome.beatCounter.load(), before + 1) << "and only once";
            EXPECT_GT (std::abs (buffer.getSample (0, 1)), 0.0f);
            EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.1f);
        }
    }
}
