/*
 * Plays small generated MIDI files through MidiFilePlayer block by block and checks which messages
 * come out, and at which sample. SetUp prepares the player, install writes and loads a file and
 * hands it over, and run calls process once per block. Play, pause, seek and release requests show
 * their effect in the output of the next block, so the tests call run after them. The clock shared
 * by the runs of one test turns positions within a block into absolute ones. Messages from the
 * player's second buffer are collected apart from the returned ones.
 */
#include "instruments/LoadedMidiFile.h"

#include "support/TempFolder.h"
#include "tests/instruments/MidiTestFiles.h"

#include <gtest/gtest.h>

using namespace tonefold::test::midi;
using juce::MidiMessage;

namespace
{
// The sample counts from the start of the test, through pauses and seeks, so it is not a position
// in the file. The message is a copy that outlives the reused buffer.
struct Played
{
    juce::int64 sample;
    MidiMessage message;
};

bool isNoteOn (const Played& p, int channel, int note) { return p.message.isNoteOn() && p.message.getChannel() == channel && p.message.getNoteNumber() == note; }
// JUCE also takes a note-on with velocity 0 as a note-off, so both ways of ending a note match
// here.
bool isNoteOff (const Played& p, int channel, int note) { return p.message.isNoteOff() && p.message.getChannel() == channel && p.message.getNoteNumber() == note; }
bool isSustain (const Played& p, int channel, int value) { return p.message.isControllerOfType (64) && p.message.getChannel() == channel && p.message.getControllerValue() == value; }

class MidiFilePlayerTest : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    // 375 samples are 2^-7 s at 48 kHz, so block positions add up without rounding.
    static constexpr int blockSize = 375;

    tonefold::test::TempFolder folder;
    MidiFilePlayer player;
    juce::MidiBuffer hidden;
    std::vector<Played> hiddenEvents;
    juce::int64 clock = 0;

    void SetUp() override { player.prepare (sampleRate); }

    void install (std::initializer_list<juce::MidiMessageSequence> tracks)
    {
        auto file = writeMidi (folder / "take.mid", tracks);
        auto result = MidiFilePlayer::loadFile (file.getFullPathName());
        ASSERT_NE (result.file, nullptr) << result.error;
        player.setFile (std::move (result.file));
    }

    std::vector<Played> run (int blocks, int size = blockSize)
    {
        std::vector<Played> played;
        juce::MidiBuffer out;

        for (int b = 0; b < blocks; ++b)
        {
            out.clear();
            hidden.clear();
            player.process (out, hidden, size);

            for (const auto metadata : out)
                played.push_back ({ clock + metadata.samplePosition, metadata.getMessage() });

            for (const auto metadata : hidden)
                hiddenEvents.push_back ({ clock + metadata.samplePosition, metadata.getMessage() });

            // Advanced after the events are collected, so they are offset by the start of their
            // block. After run (1), that start is clock - blockSize.
            clock += size;
        }

        return played;
    }

    // At 48 kHz the note starts at sample 24000 and ends at 72000. The file lasts 1.75 s, and 1.0
    // s, which several tests seek to, lies inside the note.
    static juce::MidiMessageSequence heldNote (int channel = 1, int note = 60, int velocity = 77)
    {
        // On at 0.5 s, off at 1.5 s (120 bpm, 480 ticks per quarter).
        return sequence ({ at (480, MidiMessage::noteOn (channel, note, (juce::uint8) velocity)),
                           at (1440, MidiMessage::noteOff (channel, note)) });
    }
};
} // namespace

TEST_F (MidiFilePlayerTest, NotesLandOnTheirSamplesAndTheEndStopsPlayback)
{
    install ({ heldNote() });
    player.setPlaying (true);

    auto played = run (200); // 1.5625 s; the file lasts 1.75 s
    ASSERT_EQ (played.size(), 2u);
    EXPECT_TRUE (isNoteOn (played[0], 1, 60));
    EXPECT_EQ (played[0].sample, 24000);
    EXPECT_EQ (played[0].message.getVelocity(), 77);
    EXPECT_TRUE (isNoteOff (played[1], 1, 60));
    EXPECT_EQ (played[1].sample, 72000);

    // 40 more blocks bring the total to 1.875 s, past the end. The position stays at the end
    // instead of going back to 0, and the stop counts as one jump.
    const auto jumps = player.jumpCount.load();
    run (40);
    EXPECT_FALSE (player.playing.load());
    EXPECT_DOUBLE_EQ (player.getPosition(), 1.75);
    EXPECT_EQ (player.jumpCount.load(), jumps + 1);
}

TEST_F (MidiFilePlayerTest, PauseReleasesTheChordPlayStrikesItAgainAndStopReleasesIt)
{
    install ({ heldNote() });
    player.setPlaying (true);
    run (128); // 1.0 s: the note sounds

    // Paused, the note is let go as a lifted key would be, and stays so.
    player.setPlaying (false);
    auto played = run (1);
    ASSERT_EQ (played.size(), 1u);
    EXPECT_TRUE (isNoteOff (played[0], 1, 60));
    EXPECT_EQ (played[0].sample, clock - blockSize);
    EXPECT_FALSE (player.hasSoundingNotes());
    EXPECT_TRUE (run (10).empty());
    EXPECT_DOUBLE_EQ (player.getPosition(), 1.0);

    // Playing on from there strikes the held note again with its velocity, then goes on.
    player.setPlaying (true);
    played = run (1);
    ASSERT_EQ (played.size(), 1u);
    EXPECT_TRUE (isNoteOn (played[0], 1, 60));
    EXPECT_EQ (played[0].message.getVelocity(), 77);
    EXPECT_EQ (played[0].sample, clock - blockSize);
    EXPECT_TRUE (player.hasSoundingNotes());

    // Pause and seek are both set before the same block, which is how Stop works. Together they
    // give one note-off and one jump.
    const auto jumps = player.jumpCount.load();
    player.setPlaying (false);
    player.requestSeek (0.0);
    played = run (1);
    ASSERT_EQ (played.size(), 1u);
    EXPECT_TRUE (isNoteOff (played[0], 1, 60));
    EXPECT_EQ (played[0].sample, clock - blockSize);
    EXPECT_FALSE (player.hasSoundingNotes());
    EXPECT_EQ (player.jumpCount.load(), jumps + 1);
}

TEST_F (MidiFilePlayerTest, PlayAtTheEndPlaysTheFileAgainFromTheBeginning)
{
    install ({ heldNote() });
    player.setPlaying (true);
    run (240); // past the end at 1.75 s
    player.leadInSeconds = 0.25;
    ASSERT_FALSE (player.playing.load());
    ASSERT_DOUBLE_EQ (player.getPosition(), 1.75);

    const auto jumps = player.jumpCount.load();
    player.setPlaying (true);
    // The clock already stands at 90000 from the first playing, so times are measured from here.
    // The expected 36000 is (0.25 + 0.5) * 48000.
    const auto start = clock;
    const auto played = run (200);
    EXPECT_TRUE (player.playing.load());
    EXPECT_GT (player.jumpCount.load(), jumps);

    // From the beginning, after the lead-in the start of a file gets: the note at 0.5 s sounds
    // 0.75 s after Play.
    ASSERT_FALSE (played.empty());
    EXPECT_TRUE (isNoteOn (played[0], 1, 60));
    EXPECT_EQ (played[0].sample - start, 36000);
}

TEST_F (MidiFilePlayerTest, SeekIntoAHeldNoteRestrikesItWithItsVelocityAndPedal)
{
    install ({ sequence ({ at (240, MidiMessage::controllerEvent (2, 64, 127)) }), heldNote (1, 60, 77) });

    // The player is not playing, yet the seek strikes the note that spans 1.0 s and presses the
    // pedal set at 0.25 s. The messages come out in the first block after the request.
    player.requestSeek (1.0);
    auto played = run (1);
    ASSERT_EQ (played.size(), 2u);
    EXPECT_TRUE (isNoteOn (played[0], 1, 60));
    EXPECT_EQ (played[0].message.getVelocity(), 77);
    EXPECT_TRUE (isSustain (played[1], 2, 127));
    EXPECT_TRUE (hiddenEvents.empty());

    // Seeking back before the pedal lifts it and releases the note.
    player.requestSeek (0.0);
    played = run (1);
    ASSERT_EQ (played.size(), 2u);
    EXPECT_TRUE (isSustain (played[0], 2, 0));
    EXPECT_TRUE (isNoteOff (played[1], 1, 60));
}

TEST_F (MidiFilePlayerTest, SilentChaseMarksChasedNotesAsNotForTheInstrument)
{
    install ({ heldNote() });
    player.silentChase = true;
    player.requestSeek (1.0);
    run (1);
    ASSERT_EQ (hiddenEvents.size(), 1u);
    EXPECT_TRUE (isNoteOn (hiddenEvents[0], 1, 60));

    player.silentChase = false;
    // The hidden note still counts as sounding, so the restrike first releases it and then strikes
    // it in the normal output, without moving the position.
    player.requestRestrike();
    auto played = run (1);
    ASSERT_EQ (played.size(), 2u);
    EXPECT_TRUE (isNoteOff (played[0], 1, 60));
    EXPECT_TRUE (isNoteOn (played[1], 1, 60));
    EXPECT_EQ (played[1].message.getVelocity(), 77);
}

TEST_F (MidiFilePlayerTest, SeekTargetsAreClampedToTheFile)
{
    install ({ heldNote() });

    // The position changes when the next block is processed, not at the request. The upper limit
    // is the full 1.75 s, including the part after the last event.
    player.requestSeek (100.0);
    run (1);
    EXPECT_DOUBLE_EQ (player.getPosition(), 1.75);

    player.requestSeek (-5.0);
    run (1);
    EXPECT_DOUBLE_EQ (player.getPosition(), 0.0);
}

TEST_F (MidiFilePlayerTest, LoopingFileShorterThanABlockWrapsInsideIt)
{
    // A note that never ends; the file lasts 0.1 + 0.25 s.
    install ({ sequence ({ at (0, MidiMessage::noteOn (1, 60, (juce::uint8) 90)),
                           at (96, MidiMessage::controllerEvent (1, 7, 100)) }) });
    player.loop = true;
    player.setPlaying (true);

    // The file lasts 0.35 s or 16800 samples, so this one-second block wraps at 16800 and again at
    // 33600. The note-off at the wrap is not in the file, since the player adds it. It has to come
    // before the new note-on at the same sample, or it would end the note just started.
    auto played = run (1, 48000);
    ASSERT_GE (played.size(), 5u);
    EXPECT_TRUE (isNoteOn (played[0], 1, 60));
    EXPECT_EQ (played[0].sample, 0);
    EXPECT_EQ (played[1].sample, 4800);
    EXPECT_TRUE (isNoteOff (played[2], 1, 60));
    EXPECT_EQ (played[2].sample, 16800);
    EXPECT_TRUE (isNoteOn (played[3], 1, 60));
    EXPECT_EQ (played[3].sample, 16800);
    EXPECT_EQ (played[4].sample, 16800 + 4800);
    EXPECT_TRUE (player.playing.load());
}

TEST_F (MidiFilePlayerTest, MutedDrumsStillReleaseNotesThatSound)
{
    install ({ sequence ({ at (0, MidiMessage::noteOn (10, 36, (juce::uint8) 100)),
                           at (480, MidiMessage::noteOff (10, 36)),
                           at (960, MidiMessage::noteOn (10, 38, (juce::uint8) 100)),
                           at (1440, MidiMessage::noteOff (10, 38)) }) });

    player.muteChannel10 = false;
    player.setPlaying (true);
    auto played = run (32); // 0.25 s: the kick sounds
    ASSERT_EQ (played.size(), 1u);

    player.muteChannel10 = true;
    // The first drum's note-off at 0.5 s gets through because its note is sounding. The second
    // drum is muted from the start, so neither its note-on nor its note-off comes out.
    played = run (224); // to 2.0 s
    ASSERT_EQ (played.size(), 1u);
    EXPECT_TRUE (isNoteOff (played[0], 10, 36));
    EXPECT_FALSE (player.hasSoundingNotes());
}

TEST_F (MidiFilePlayerTest, SoloWinsOverMute)
{
    install ({ heldNote (1, 60), heldNote (2, 62) });
    // Bit 0 is the first track. It is both muted and soloed and still plays, while the second
    // track is silent because another one is soloed.
    player.trackMuteMask = 0x1u;
    player.trackSoloMask = 0x1u;
    player.setPlaying (true);

    auto played = run (200);
    ASSERT_EQ (played.size(), 2u);
    EXPECT_TRUE (isNoteOn (played[0], 1, 60));
    EXPECT_TRUE (isNoteOff (played[1], 1, 60));
}

TEST_F (MidiFilePlayerTest, LeadInDelaysTheStartOnlyFromTheBeginning)
{
    install ({ sequence ({ at (0, MidiMessage::noteOn (1, 60, (juce::uint8) 90)),
                           at (480, MidiMessage::noteOff (1, 60)) }) });
    player.leadInSeconds = 2.0;
    player.setPlaying (true);

    auto played = run (260);
    ASSERT_FALSE (played.empty());
    EXPECT_EQ (played[0].sample, 96000);
    // 260 blocks are 97500 samples, so about 0.03 s of the file has played since the lead-in ended
    // at 96000.
    EXPECT_LT (player.getPosition(), 0.5);

    // From any other position the lead-in is ignored.
    player.setPlaying (false);
    player.requestSeek (0.25);
    run (1);
    player.setPlaying (true);
    // One block moves the position by 375 / 48000, about 0.008 s. With a lead-in it would still
    // stand at 0.25.
    run (1);
    EXPECT_GT (player.getPosition(), 0.25);
}

TEST_F (MidiFilePlayerTest, AtMost1024EventsPerBlockTheRestFollowAtTheNextBlockStart)
{
    juce::MidiMessageSequence many;

    for (int i = 0; i < 1500; ++i)
        many.addEvent (at (0, MidiMessage::controllerEvent (1, 7, i % 128)));

    install ({ many });
    player.setPlaying (true);

    auto first = run (1);
    EXPECT_EQ (first.size(), 1024u);
    auto second = run (1);
    // 1500 - 1024 = 476 events are left over. They are late, so they share the first sample of the
    // second block.
    ASSERT_EQ (second.size(), 476u);
    EXPECT_EQ (second.front().sample, blockSize);
    EXPECT_EQ (second.back().sample, blockSize);
}

TEST_F (MidiFilePlayerTest, SoundingCountSaturatesButNoteOffsStillFlow)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);

    // Each note needs a track of its own, since the reader ends a note that is repeated within one
    // track.
    for (int t = 0; t < 300; ++t)
        midi.addTrack (sequence ({ at (0, MidiMessage::noteOn (1, 60, (juce::uint8) 100)), at (480, MidiMessage::noteOff (1, 60)) }));

    auto file = folder / "stack.mid";
    {
        // The inner scope closes the stream, so the file is fully written before it is loaded.
        juce::FileOutputStream out (file);
        midi.writeTo (out, 1);
    }

    auto result = MidiFilePlayer::loadFile (file.getFullPathName());
    ASSERT_NE (result.file, nullptr) << result.error;
    player.setFile (std::move (result.file));
    player.setPlaying (true);

    auto played = run (100);
    const auto ons = std::count_if (played.begin(), played.end(), [] (const Played& p) { return isNoteOn (p, 1, 60); });
    const auto offs = std::count_if (played.begin(), played.end(), [] (const Played& p) { return isNoteOff (p, 1, 60); });
    // The count of sounding notes stops at 255. The first 255 note-offs bring it down to 0, and
    // the other 45 are dropped because nothing sounds any more.
    EXPECT_EQ (ons, 300);
    EXPECT_EQ (offs, 255);
    EXPECT_FALSE (player.hasSoundingNotes());
}

TEST_F (MidiFilePlayerTest, ReleaseExceptKeepsTheUsersNotesAndPedal)
{
    install ({ sequence ({ at (0, MidiMessage::noteOn (1, 60, (juce::uint8) 90)), at (0, MidiMessage::noteOn (1, 64, (juce::uint8) 90)) }) });
    player.setPlaying (true);
    run (2);
    player.setPlaying (false);

    // No block runs between the pause and this request, otherwise the pause would already have
    // released both notes. Bit 60 keeps note 60, and 0x0001 keeps the pedal of channel 1 down. The
    // kept note gets no note-off, but the player no longer counts it as its own. The cast is
    // needed because an int cannot be shifted by 60.
    player.requestReleaseExcept (juce::uint64 (1) << 60, 0, 0x0001);
    auto played = run (1);
    ASSERT_EQ (played.size(), 2u);
    EXPECT_TRUE (isNoteOff (played[0], 1, 64));
    EXPECT_TRUE (isSustain (played[1], 1, 127));
    EXPECT_FALSE (player.hasSoundingNotes());
}

TEST_F (MidiFilePlayerTest, PositionInfoFollowsTempoAndMeter)
{
    install ({ sequence ({ at (0, MidiMessage::timeSignatureMetaEvent (3, 4)), at (0, MidiMessage::tempoMetaEvent (500000)) }),
               sequence ({ at (0, MidiMessage::noteOn (1, 60, (juce::uint8) 90)), at (9600, MidiMessage::noteOff (1, 60)) }) });

    EXPECT_FALSE (player.getPositionInfo().valid);

    player.tempoScale = 2.0;
    player.requestSeek (2.0);
    player.setPlaying (true);
    run (1);

    // 2 s at 120 bpm = 4 quarters: bar 1 (0-based), one beat into it.
    const auto info = player.getPositionInfo();
    // Until the first block there is no valid info. The tempo scale doubles the bpm but not the
    // seek target, which is in file seconds. The beat is exactly 1.0, so the info describes the
    // start of the block.
    EXPECT_TRUE (info.valid);
    EXPECT_DOUBLE_EQ (info.bpm, 240.0);
    EXPECT_TRUE (info.tempoKnown);
    EXPECT_EQ (info.numerator, 3);
    EXPECT_EQ (info.denominator, 4);
    EXPECT_EQ (info.bar, 1);
    EXPECT_NEAR (info.beatInBar, 1.0, 1e-6);
    EXPECT_EQ (info.jumpCount, player.jumpCount.load());
}

TEST_F (MidiFilePlayerTest, SetFilePublishesTheFileAndHandsBackThePreviousOne)
{
    install ({ heldNote() });
    EXPECT_TRUE (player.loaded.load());
    EXPECT_DOUBLE_EQ (player.lengthSeconds.load(), 1.75);
    ASSERT_NE (player.noteSpans, nullptr);
    EXPECT_EQ (player.noteSpans->size(), 1u);

    // Passing null unloads the file. The fields change at once, with no block processed in
    // between, and the swap counts as a jump.
    const auto jumps = player.jumpCount.load();
    auto previous = player.setFile (nullptr);
    EXPECT_NE (previous, nullptr);
    EXPECT_FALSE (player.loaded.load());
    EXPECT_EQ (player.noteSpans, nullptr);
    EXPECT_EQ (player.jumpCount.load(), jumps + 1);
}

TEST_F (MidiFilePlayerTest, ChangingTheFileLiftsThePedalTheOldFileHeld)
{
    install ({ sequence ({ at (0, MidiMessage::controllerEvent (1, 64, 127)), at (0, MidiMessage::noteOn (1, 60, (juce::uint8) 90)),
                           at (960, MidiMessage::noteOff (1, 60)) }) });
    player.setPlaying (true);
    run (2);

    // What the processor does on load: stop, request the release, then swap the file.
    player.setPlaying (false);
    player.requestReleaseAll();
    install ({ heldNote() });

    // The new file is already in place, yet the first block still ends what the old one left
    // sounding: first the pedal, then the note.
    auto played = run (1);
    ASSERT_EQ (played.size(), 2u);
    EXPECT_TRUE (isSustain (played[0], 1, 0));
    EXPECT_TRUE (isNoteOff (played[1], 1, 60));
    EXPECT_FALSE (player.hasSoundingNotes());
}
