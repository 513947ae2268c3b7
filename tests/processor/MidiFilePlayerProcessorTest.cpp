// The MIDI file player, the performance recorder and the metronome's file clock as the processor
// runs them in its block callback.

#include "support/LogCapture.h"
#include "support/ProcessorHarness.h"
#include "tests/instruments/MidiTestFiles.h"

#include <gtest/gtest.h>

using namespace tonefold::test;
using namespace tonefold::test::midi;
using juce::MidiMessage;

namespace
{
struct Played
{
    juce::int64 sample;
    MidiMessage message;
};

// Drives the processor block by block through the harness. The clock counts the samples run so
// far, so events from successive runFor calls share one time line. Seeks and releases show in the
// blocks that follow the request, which is why the tests run blocks between a request and its
// check.
class MidiFileProcessorTest : public ::testing::Test, protected ProcessorHarness
{
protected:
    juce::int64 clock = 0;

    // Puts the meter and tempo in the first track and the notes in the second. At the default
    // 500000 microseconds per quarter, with 480 ticks to the quarter, note 60 starts at 0.5 s,
    // note 64 at 0.75 s, and both end at 1 s.
    juce::File songFile (const juce::String& name, int numerator = 4, int denominator = 4, int microsecondsPerQuarter = 500000)
    {
        return writeMidi (folder / name,
                          { sequence ({ at (0, MidiMessage::timeSignatureMetaEvent (numerator, denominator)),
                                        at (0, MidiMessage::tempoMetaEvent (microsecondsPerQuarter)) }),
                            sequence ({ at (480, MidiMessage::noteOn (1, 60, (juce::uint8) 100)),
                                        at (720, MidiMessage::noteOn (1, 64, (juce::uint8) 90)),
                                        at (960, MidiMessage::noteOff (1, 60)),
                                        at (960, MidiMessage::noteOff (1, 64)) }) });
    }

    // A failing ASSERT in a helper ends the helper alone, so the test itself goes on after a
    // failed load, with the failure recorded.
    void load (const juce::File& file)
    {
        juce::String error;
        ASSERT_TRUE (processor.loadMidiFile (file.getFullPathName(), error)) << error;
    }

    /** Runs blocks, with the given host MIDI in the first, and collects the MIDI output and channel 0. */
    std::vector<Played> runFor (int numBlocks, std::vector<float>* audio = nullptr, juce::MidiBuffer hostMidi = {})
    {
        std::vector<Played> played;

        for (int b = 0; b < numBlocks; ++b)
        {
            // The processor leaves its MIDI output in the buffer it was given, so after the call
            // hostMidi holds what came out rather than what went in.
            auto block = runBlock (hostMidi);

            // Positions in the buffer are relative to the block; adding the clock makes them
            // absolute, so the clock may advance only after this loop.
            for (const auto metadata : hostMidi)
                played.push_back ({ clock + metadata.samplePosition, metadata.getMessage() });

            if (audio != nullptr)
                audio->insert (audio->end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());

            // Without this the block's output would be fed back in as host input for the next
            // block.
            hostMidi.clear();
            clock += blockSize;
        }

        return played;
    }

    // Returns the first match, or null. The pointer refers into played, so that vector has to
    // outlive it.
    static const Played* find (const std::vector<Played>& played, std::function<bool (const MidiMessage&)> match)
    {
        for (const auto& p : played)
            if (match (p.message))
                return &p;

        return nullptr;
    }
};
} // namespace

TEST_F (MidiFileProcessorTest, FileNotesSoundAtTheirSamplePositions)
{
    processor.playerSendToPluginOut = true;
    load (songFile ("song.mid"));
    processor.player.setPlaying (true);

    std::vector<float> audio;
    const auto played = runFor (110, &audio); // about 1.17 s

    const auto* c = find (played, [] (const MidiMessage& m) { return m.isNoteOn() && m.getNoteNumber() == 60; });
    const auto* e = find (played, [] (const MidiMessage& m) { return m.isNoteOn() && m.getNoteNumber() == 64; });
    const auto* off = find (played, [] (const MidiMessage& m) { return m.isNoteOff() && m.getNoteNumber() == 60; });
    ASSERT_NE (c, nullptr);
    ASSERT_NE (e, nullptr);
    ASSERT_NE (off, nullptr);

    // 0.5 s, 0.75 s and 1 s at 48 kHz, within the rounding of the block positions.
    EXPECT_NEAR ((double) c->sample, 24000.0, 1.0);
    EXPECT_NEAR ((double) e->sample, 36000.0, 1.0);
    EXPECT_NEAR ((double) off->sample, 48000.0, 1.0);

    // The synthesiser plays them: silence before the first note, sound after it.
    const auto peak = [&audio] (size_t from, size_t to)
    {
        float m = 0.0f;

        for (auto i = from; i < to; ++i)
            m = std::max (m, std::abs (audio[i]));

        return m;
    };

    // The windows stop 10 samples before the onset at 24000 and begin 10 after it, which leaves
    // room for the rounding of the position.
    EXPECT_EQ (peak (0, 23990), 0.0f);
    EXPECT_GT (peak (24010, 30000), 0.001f);
}

TEST_F (MidiFileProcessorTest, PlugInMidiOutputIsTheHostsOwnWhileTheFilePlays)
{
    load (songFile ("song.mid"));
    // Starts 10 ms before note 60 at 0.5 s, so the four blocks below, about 43 ms, are enough to
    // reach it.
    processor.player.requestSeek (0.49);
    processor.player.setPlaying (true);

    // playerSendToPluginOut is not set here, so the host's controller comes out and the file's
    // note does not, although it sounds.
    auto played = runFor (4, nullptr, midiOf ({ MidiMessage::controllerEvent (1, 7, 99) }));
    EXPECT_NE (find (played, [] (const MidiMessage& m) { return m.isControllerOfType (7); }), nullptr);
    EXPECT_EQ (find (played, [] (const MidiMessage& m) { return m.isNoteOn(); }), nullptr);
    EXPECT_EQ (processor.getSoundingNotes(), std::vector<int> { 60 });
}

TEST_F (MidiFileProcessorTest, LoadingFollowsTheFilesTempoAndMeter)
{
    load (songFile ("waltz.mid", 3, 4, 666667));
    // 60 / 0.666667 gives about 90 bpm, well inside the limits of 20 and 400. With the metronome
    // at the file's own tempo the scale is 1.
    EXPECT_DOUBLE_EQ (processor.metronome.bpm.load(), juce::jlimit (20.0, 400.0, 60.0 / 0.666667));
    EXPECT_EQ (processor.metronome.numerator.load(), 3);
    EXPECT_EQ (processor.metronome.denominator.load(), 4);
    EXPECT_NEAR (processor.player.tempoScale.load(), 1.0, 1e-9);
    EXPECT_EQ (processor.playerFile.get(), (folder / "waltz.mid").getFullPathName());

    // The scale is the metronome's tempo over the file's 90 bpm, held between 0.25 and 2: 180 / 90
    // is 2, 200 / 90 would be 2.22 and stops at 2, 45 / 90 is 0.5, and 20 / 90 would be 0.22 and
    // stops at 0.25.
    const struct { double bpm; double scale; } cases[] { { 180.0, 2.0 }, { 200.0, 2.0 }, { 45.0, 0.5 }, { 20.0, 0.25 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        processor.metronome.bpm = c.bpm;
        processor.updatePlayerTempoScale();
        EXPECT_NEAR (processor.player.tempoScale.load(), c.scale, 1e-3);
    }
}

TEST_F (MidiFileProcessorTest, FileMeterIsClampedForTheMetronome)
{
    // The time signature event stores its denominator as a power of two, so these bytes say 40
    // over 64 (2 to the 6th), and the metronome has to end up with 16 over 32. The note lasts for
    // the two-byte delta 0x83 0x60, 3 * 128 + 96 = 480 ticks.
    load (writeBytes (folder / "odd.mid", concat ({ header (0, 1, 480),
                                                    track (concat ({ { 0x00, 0xff, 0x58, 0x04, 40, 6, 24, 8 },
                                                                     { 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0 },
                                                                     endOfTrack() })) })));
    EXPECT_EQ (processor.metronome.numerator.load(), 16);
    EXPECT_EQ (processor.metronome.denominator.load(), 32);
}

TEST_F (MidiFileProcessorTest, FailedLoadKeepsTheCurrentFile)
{
    load (songFile ("song.mid"));
    const auto path = processor.playerFile.get();

    LogCapture logged;
    juce::String error;
    EXPECT_FALSE (processor.loadMidiFile ((folder / "missing.mid").getFullPathName(), error));
    EXPECT_EQ (error, "File not found: missing.mid");
    EXPECT_TRUE (logged.contains ("MidiFilePlayer: load failed " + juce::String::fromUTF8 ("\xe2\x80\x94 ") + error));
    EXPECT_TRUE (processor.player.loaded.load());
    EXPECT_EQ (processor.playerFile.get(), path);
}

TEST_F (MidiFileProcessorTest, EjectWhilePlayingStopsAndReleasesTheNotes)
{
    processor.playerSendToPluginOut = true;
    load (songFile ("song.mid"));
    processor.player.setPlaying (true);
    // About 0.53 s: note 60 has started at 0.5 s, and note 64, due at 0.75 s, has not.
    runFor (50);
    ASSERT_EQ (processor.getSoundingNotes(), std::vector<int> { 60 });

    processor.ejectMidiFile();
    EXPECT_FALSE (processor.player.playing.load());
    EXPECT_FALSE (processor.player.loaded.load());
    EXPECT_TRUE (processor.playerFile.isEmpty());

    const auto played = runFor (1);
    EXPECT_NE (find (played, [] (const MidiMessage& m) { return m.isNoteOff() && m.getNoteNumber() == 60; }), nullptr);
    EXPECT_TRUE (processor.getSoundingNotes().empty());
}

TEST_F (MidiFileProcessorTest, PausingReleasesTheFilesNotesButNotAKeyStruckInTheSameBlock)
{
    processor.playerSendToPluginOut = true;
    load (songFile ("song.mid"));
    processor.player.setPlaying (true);
    runFor (75); // 0.8 s: both notes sound
    processor.player.setPlaying (false);
    // Pausing alone releases nothing yet: the notes go in the next block, the one in which the
    // user's key arrives.
    ASSERT_EQ (processor.getSoundingNotes(), (std::vector<int> { 60, 64 }));

    // The user strikes one of the file's notes in the block that lets the file's notes go.
    const auto played = runFor (1, nullptr, midiOf ({ MidiMessage::noteOn (1, 64, (juce::uint8) 80) }));
    // Turns a match into its place in the output, or -1, so that events at the same sample can
    // still be compared by order.
    const auto index = [&] (std::function<bool (const MidiMessage&)> match)
    {
        const auto* p = find (played, match);
        return p != nullptr ? (int) (p - played.data()) : -1;
    };
    const auto fileOff60 = index ([] (const MidiMessage& m) { return m.isNoteOff() && m.getNoteNumber() == 60; });
    const auto fileOff64 = index ([] (const MidiMessage& m) { return m.isNoteOff() && m.getNoteNumber() == 64; });
    const auto userOn64 = index ([] (const MidiMessage& m) { return m.isNoteOn() && m.getNoteNumber() == 64; });
    EXPECT_GE (fileOff60, 0);
    ASSERT_GE (fileOff64, 0);
    ASSERT_GE (userOn64, 0);
    // In the other order the file's note-off would end the key the user has just struck.
    EXPECT_LT (fileOff64, userOn64) << "the file lets go before the user's key";
    EXPECT_EQ (processor.getSoundingNotes(), std::vector<int> { 64 });

    // Only the user's note sounds on.
    std::vector<float> audio;
    const auto later = runFor (20, &audio);
    EXPECT_EQ (find (later, [] (const MidiMessage& m) { return m.isNoteOff(); }), nullptr);
    EXPECT_EQ (processor.getSoundingNotes(), std::vector<int> { 64 });
    float tailPeak = 0.0f;

    // Measures the last of the 20 blocks, about 0.2 s after the stroke, to show that the note is
    // still held and not just begun.
    for (auto it = audio.end() - blockSize; it != audio.end(); ++it)
        tailPeak = juce::jmax (tailPeak, std::abs (*it));

    EXPECT_GT (tailPeak, 0.001f) << "the user's note is heard";
}

TEST_F (MidiFileProcessorTest, MidiTakeRecordsThePlayerOnlyWhenAsked)
{
    processor.midiRecorder.setOutputFolder (folder / "takes");
    load (songFile ("song.mid"));

    for (const auto withPlayer : { false, true })
    {
        SCOPED_TRACE (withPlayer ? "with the file" : "without the file");
        processor.playerInMidiTakes = withPlayer;
        // Each round starts the file from the top with the take position at 0, so both takes cover
        // the same 80 blocks, about 0.85 s, which is past the file's notes at 0.5 and 0.75 s.
        processor.player.requestSeek (0.0);
        processor.player.setPlaying (true);
        processor.midiTakeSamplePosition = 0;
        processor.midiRecorder.start (120.0, sampleRate, 4, 4);

        runFor (10, nullptr, midiOf ({ MidiMessage::noteOn (2, 72, (juce::uint8) 80) }));
        runFor (70); // past 0.75 s
        const auto file = processor.midiRecorder.stopAndSave();
        ASSERT_TRUE (file.existsAsFile());

        juce::MidiFile midi;
        juce::FileInputStream in (file);
        ASSERT_TRUE (midi.readFrom (in));

        std::vector<int> notes;

        for (const auto* holder : *midi.getTrack (0))
            if (holder->message.isNoteOn())
                notes.push_back (holder->message.getNoteNumber());

        EXPECT_EQ (notes, withPlayer ? (std::vector<int> { 72, 60, 64 }) : (std::vector<int> { 72 }));
        processor.player.setPlaying (false);
        // Lets go of the file's held notes, with one block to carry it out, before the next round
        // seeks back to the start.
        processor.player.requestReleaseAll();
        runFor (1);
    }
}

TEST_F (MidiFileProcessorTest, MetronomeFollowsThePlayingFile)
{
    load (songFile ("slow.mid", 3, 4, 1000000)); // 60 bpm
    processor.metronome.bpm = 120.0;             // the file then plays twice as fast
    processor.updatePlayerTempoScale();
    processor.player.setPlaying (true);
    runFor (2);

    EXPECT_EQ (processor.metronome.clockSource.load(), Metronome::fileClock);
    EXPECT_NEAR (processor.metronome.effectiveBpm.load(), 120.0, 1e-6);
    EXPECT_EQ (processor.metronome.effectiveNumerator.load(), 3);

    processor.playerSyncMetronomeTempo = false;
    runFor (1);
    EXPECT_EQ (processor.metronome.clockSource.load(), Metronome::ownClock);
}

TEST_F (MidiFileProcessorTest, SilentChaseShowsTheChordWithoutPlayingIt)
{
    load (songFile ("song.mid"));
    processor.player.silentChase = true;
    // 0.8 s lies between the start of note 64 at 0.75 s and the common end at 1 s, so both notes
    // are held there, although the player is not started.
    processor.player.requestSeek (0.8);

    std::vector<float> audio;
    runFor (4, &audio);
    EXPECT_EQ (processor.getSoundingNotes(), (std::vector<int> { 60, 64 }));
    EXPECT_EQ (*std::max_element (audio.begin(), audio.end()), 0.0f);

    // Releasing the scrub strikes the chord for real.
    processor.player.silentChase = false;
    processor.player.requestRestrike();
    audio.clear();
    runFor (4, &audio);
    EXPECT_GT (*std::max_element (audio.begin(), audio.end()), 0.001f);
}

TEST_F (MidiFileProcessorTest, HardwareMidiOutputSourceMakesNoSound)
{
    processor.soundSource = 2;
    ASSERT_FALSE (processor.hardwareMidiOut.isOpen());

    std::vector<float> audio;
    runFor (4, &audio, midiOf ({ MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));
    EXPECT_EQ (processor.getPressedNotes(), std::vector<int> { 60 });
    // The key counts as pressed, yet the audio is zero throughout: the maximum and the minimum
    // together rule out positive and negative samples.
    EXPECT_EQ (*std::max_element (audio.begin(), audio.end()), 0.0f);
    EXPECT_EQ (*std::min_element (audio.begin(), audio.end()), 0.0f);
}
