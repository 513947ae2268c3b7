/*
 * Records short takes with a recorder that writes into a temporary folder, then reads the saved
 * MIDI file back and checks its events. A take runs from start through push, and where a test
 * needs it advance, to stopAndSave, which hands back the file or an empty juce::File. Positions
 * are samples counted from the start of the take, while the file counts ticks at 480 per quarter
 * note. At 48000 Hz and 120 bpm one second is therefore 960 ticks, and most expected times below
 * follow from that.
 */
#include "instruments/MidiPerformanceRecorder.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

using juce::MidiMessage;

namespace
{
// The folder is declared before the recorder because the recorder is built from its path. Members
// are destroyed in reverse order, so the folder also outlives the recorder.
class MidiPerformanceRecorderTest : public ::testing::Test
{
protected:
    tonefold::test::TempFolder folder;
    MidiPerformanceRecorder recorder { folder.get() };

    // The checks here are non-fatal, so after a failed open or parse the caller still gets a
    // MidiFile, possibly without tracks.
    static juce::MidiFile readBack (const juce::File& file)
    {
        juce::MidiFile midi;
        juce::FileInputStream in (file);
        EXPECT_TRUE (in.openedOk());
        EXPECT_TRUE (midi.readFrom (in));
        return midi;
    }

    // The note starts half a second into the take and lasts half a second. Its ticks depend on the
    // tempo: at 120 bpm it runs from 480 to 960, at 90 bpm from 360 to 720.
    juce::MidiFile recordOneNote (double tempo, int numerator, int denominator)
    {
        recorder.start (tempo, 48000.0, numerator, denominator);
        recorder.push (24000, MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        recorder.push (48000, MidiMessage::noteOff (1, 60));
        const auto file = recorder.stopAndSave();
        EXPECT_TRUE (file.existsAsFile());
        return readBack (file);
    }

    // Copies the whole message, status and length bytes included, so that a comparison covers the
    // encoding and not just the values an accessor would give.
    static std::vector<juce::uint8> rawBytes (const MidiMessage& m)
    {
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }
};
} // namespace

TEST_F (MidiPerformanceRecorderTest, TakeReadsBackWithTempoAndMeterAtTickZero)
{
    const auto midi = recordOneNote (120.0, 4, 4);
    EXPECT_EQ (midi.getTimeFormat(), 480);
    ASSERT_EQ (midi.getNumTracks(), 1);

    const auto& track = *midi.getTrack (0);
    // The four events are tempo, meter, note-on and note-off. The fatal check keeps the indexing
    // below within the track.
    ASSERT_GE (track.getNumEvents(), 4);

    const auto& tempo = track.getEventPointer (0)->message;
    EXPECT_TRUE (tempo.isTempoMetaEvent());
    EXPECT_EQ (tempo.getTimeStamp(), 0.0);
    EXPECT_DOUBLE_EQ (tempo.getTempoSecondsPerQuarterNote(), 0.5);

    const auto& meter = track.getEventPointer (1)->message;
    EXPECT_TRUE (meter.isTimeSignatureMetaEvent());
    EXPECT_EQ (meter.getTimeStamp(), 0.0);
    // After the meta type and the length of 4 come the numerator and the denominator as a power of
    // two, so 4/4 is stored as 4 and 2.
    EXPECT_EQ (rawBytes (meter), (std::vector<juce::uint8> { 0xff, 0x58, 0x04, 4, 2, 1, 96 }));

    const auto& on = track.getEventPointer (2)->message;
    EXPECT_TRUE (on.isNoteOn());
    EXPECT_EQ (on.getTimeStamp(), 480.0); // 24000 samples = half a second = one quarter at 120 bpm
    EXPECT_TRUE (track.getEventPointer (3)->message.isNoteOff());
    EXPECT_EQ (track.getEventPointer (3)->message.getTimeStamp(), 960.0);
}

TEST_F (MidiPerformanceRecorderTest, AKeyLetGoInTheBlockItWasStruckInReadsBackAsANoteThatEnds)
{
    // A quick tap: on and off at one sample position, as a keyboard state hands both to one block;
    // a held note beside it keeps its times.
    recorder.start (120.0, 48000.0, 4, 4);
    recorder.push (0, MidiMessage::noteOn (1, 72, 1.0f));
    recorder.push (0, MidiMessage::noteOff (1, 72));
    recorder.push (24000, MidiMessage::noteOn (1, 76, 1.0f));
    recorder.push (24000, MidiMessage::noteOn (1, 79, 1.0f));
    recorder.push (24000, MidiMessage::noteOff (1, 79));
    recorder.push (48000, MidiMessage::noteOff (1, 76));
    // The MidiFile is a temporary that dies at the end of this statement, so the track is copied
    // out of it; a reference would dangle.
    auto track = *readBack (recorder.stopAndSave()).getTrack (0);
    // Sets noteOffObject on each note-on that has a matching note-off, which the loop below relies
    // on.
    track.updateMatchedPairs();

    std::map<int, std::pair<double, double>> notes;   // note: its on and off ticks

    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const auto* event = track.getEventPointer (i);

        if (! event->message.isNoteOn())
            continue;

        // Fatal, because the next statement dereferences the note-off.
        ASSERT_NE (event->noteOffObject, nullptr) << "note " << event->message.getNoteNumber() << " hangs";
        notes[event->message.getNoteNumber()] = { event->message.getTimeStamp(),
                                                  event->noteOffObject->message.getTimeStamp() };
    }

    using Times = std::pair<double, double>;
    // The size is checked before the lookups, since operator[] would insert a missing note with
    // times of zero and so change the count.
    EXPECT_EQ (notes.size(), 3u);
    // Both messages were pushed at sample 0, and the note-off comes back one tick later. Note 79
    // shows the same away from the start, at 480 and 481, while note 76 keeps its full length of
    // 480 ticks.
    EXPECT_EQ (notes[72], (Times { 0.0, 1.0 }));
    EXPECT_EQ (notes[79], (Times { 480.0, 481.0 }));
    EXPECT_EQ (notes[76], (Times { 480.0, 960.0 }));
}

TEST_F (MidiPerformanceRecorderTest, TempoAndMeterEventsFollowTheTake)
{
    // 90 bpm gives 60000000 / 90 = 666666.67 microseconds per quarter, stored as 666667. An eighth
    // is written as the exponent 3. The denominator 7 is no power of two and comes out as 3 as
    // well, that is as 8.
    const struct { double tempo; int numerator, denominator; int microseconds; std::vector<juce::uint8> meter; } cases[] {
        { 90.0, 4, 4, 666667, { 0xff, 0x58, 0x04, 4, 2, 1, 96 } },
        { 120.0, 6, 8, 500000, { 0xff, 0x58, 0x04, 6, 3, 1, 96 } },
        { 120.0, 5, 7, 500000, { 0xff, 0x58, 0x04, 5, 3, 1, 96 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tempo) + " bpm " + juce::String (c.numerator) + "/" + juce::String (c.denominator));
        const auto midi = recordOneNote (c.tempo, c.numerator, c.denominator);
        const auto& track = *midi.getTrack (0);
        // The file holds whole microseconds and the accessor returns seconds, so scaling and
        // rounding recovers the stored integer without floating-point noise.
        EXPECT_EQ (juce::roundToInt (track.getEventPointer (0)->message.getTempoSecondsPerQuarterNote() * 1000000.0), c.microseconds);
        EXPECT_EQ (rawBytes (track.getEventPointer (1)->message), c.meter);
    }
}

TEST_F (MidiPerformanceRecorderTest, StartWhileRecordingChangesNothing)
{
    recorder.start (120.0, 48000.0, 4, 4);
    recorder.push (24000, MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // Every argument differs from the first start, so one that took effect would show. At 60 bpm
    // and 96000 Hz sample 24000 would be a quarter of a second, tick 120 instead of 480, and the
    // tempo would read 1.0 instead of 0.5.
    recorder.start (60.0, 96000.0, 3, 4);
    recorder.push (48000, MidiMessage::noteOff (1, 60));

    const auto midi = readBack (recorder.stopAndSave());
    const auto& track = *midi.getTrack (0);
    EXPECT_DOUBLE_EQ (track.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.5);
    EXPECT_EQ (track.getEventPointer (2)->message.getTimeStamp(), 480.0);
    EXPECT_EQ (track.getEventPointer (3)->message.getTimeStamp(), 960.0);
}

TEST_F (MidiPerformanceRecorderTest, EmptyTakeWritesNothing)
{
    // Stopping without a start is allowed and gives an empty file object.
    EXPECT_EQ (recorder.stopAndSave(), juce::File());

    recorder.start (120.0, 48000.0, 4, 4);
    // A system exclusive message does not count as content, so a take holding nothing else is
    // still empty and leaves no file in the folder.
    recorder.push (0, MidiMessage::createSysExMessage ("\x01\x02\x03", 3));
    EXPECT_EQ (recorder.stopAndSave(), juce::File());
    EXPECT_TRUE (folder.get().findChildFiles (juce::File::findFiles, true).isEmpty());
    EXPECT_FALSE (recorder.isRecording());
    EXPECT_FALSE (recorder.didLastSaveFail()) << "an empty take is not a failed write";
}

TEST_F (MidiPerformanceRecorderTest, TakeIsNamedAfterItsTimeAndNeverReplacesAnEarlierOne)
{
    // Earlier takes under every name this take could get within the next seconds.
    const auto now = juce::Time::getCurrentTime();
    juce::Array<juce::File> earlier;

    // The name carries the time to the second, and the clock may tick between here and the save.
    // Taking the names of this second and the next two makes the recorder meet an occupied one
    // even then.
    for (int s = 0; s < 3; ++s)
    {
        const auto when = now + juce::RelativeTime::seconds (s);
        auto file = folder / ("Tonefold Performance " + when.formatted ("%Y-%m-%d %H.%M.%S") + ".mid");
        file.replaceWithText ("earlier take");
        earlier.add (file);
    }

    recorder.start (120.0, 48000.0, 4, 4);
    recorder.push (0, MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    const auto file = recorder.stopAndSave();

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.getFileName().startsWith ("Tonefold Performance "));
    EXPECT_TRUE (file.hasFileExtension ("mid"));
    EXPECT_EQ (recorder.getLastFile(), file);

    for (const auto& e : earlier)
    {
        EXPECT_NE (e, file);
        // The text is compared because a file that had been overwritten would still exist under
        // its name.
        EXPECT_EQ (e.loadFileAsString(), "earlier take");
    }
}

TEST_F (MidiPerformanceRecorderTest, UnwritableFolderGivesNoFile)
{
    // A regular file stands where the output path needs a folder, so the folder inside it can't be
    // created, whatever rights the test runs with.
    auto blocker = folder / "not a folder";
    blocker.replaceWithText ("x");
    recorder.setOutputFolder (blocker.getChildFile ("inside"));

    recorder.start (120.0, 48000.0, 4, 4);
    recorder.push (0, MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_EQ (recorder.stopAndSave(), juce::File());
    EXPECT_EQ (recorder.getLastFile(), juce::File());
    EXPECT_TRUE (recorder.didLastSaveFail()) << "a take with notes that was not written is lost, not empty";

    // The next take that writes clears the failure.
    recorder.setOutputFolder (folder.get());
    // The failed save has ended its take, so a new start is accepted at once.
    recorder.start (120.0, 48000.0, 4, 4);
    recorder.push (0, MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_TRUE (recorder.stopAndSave().existsAsFile());
    EXPECT_FALSE (recorder.didLastSaveFail());
}

TEST_F (MidiPerformanceRecorderTest, EmptyFolderIsIgnored)
{
    // An empty juce::File names no folder. The recorder keeps the one it was built with.
    recorder.setOutputFolder (juce::File());
    EXPECT_EQ (recorder.getOutputFolder(), folder.get());
    EXPECT_EQ (MidiPerformanceRecorder::defaultOutputFolder().getFileName(), "Tonefold Recordings");
}

TEST_F (MidiPerformanceRecorderTest, NotesAndPedalsStillHeldAtTheStopEndThereAndTheTakeLastsToIt)
{
    // A pedal down on two channels (one lifted again), a chord struck 0.05 s in with one note let
    // go, and the take's clock runs on to 2 s before the stop.
    recorder.start (120.0, 48000.0, 4, 4);
    recorder.push (0, MidiMessage::controllerEvent (1, 64, 127));
    recorder.push (0, MidiMessage::controllerEvent (2, 64, 100));
    recorder.push (2400, MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    recorder.push (2400, MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    recorder.push (2400, MidiMessage::noteOn (2, 67, (juce::uint8) 100));
    recorder.push (4800, MidiMessage::noteOff (1, 64));
    recorder.push (9600, MidiMessage::controllerEvent (2, 64, 0));

    // Moves the clock in steps of 480 samples, or 10 ms, up to 96000, which is 2 s. The first
    // steps lie behind events already pushed, the last of which is at 9600.
    for (juce::int64 position = 480; position <= 96000; position += 480)
        recorder.advance (position);

    auto midi = readBack (recorder.stopAndSave());
    // Converts in place using the tempo stored in the file, which is why midi isn't const. One
    // tick is 1/960 s here, slightly more than the tolerance of 1 ms, so an ending that is off by
    // a single tick fails.
    midi.convertTimestampTicksToSeconds();
    const auto& track = *midi.getTrack (0);

    struct Ending { int channel, note; double seconds; };
    std::vector<Ending> endings;   // note -1: a pedal lifted

    for (const auto* holder : track)
    {
        const auto& m = holder->message;

        if (m.isNoteOff())
            endings.push_back ({ m.getChannel(), m.getNoteNumber(), m.getTimeStamp() });
        else if (m.isSustainPedalOff())
            endings.push_back ({ m.getChannel(), -1, m.getTimeStamp() });
    }

    // The endings played come first: 4800 samples are 0.1 s and 9600 are 0.2 s. At the stop the
    // held notes end before the held pedal. Channel 2 gets no second pedal ending, as its pedal
    // was already up.
    const std::vector<Ending> expected { { 1, 64, 0.1 }, { 2, -1, 0.2 }, { 1, 60, 2.0 }, { 2, 67, 2.0 }, { 1, -1, 2.0 } };
    ASSERT_EQ (endings.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (endings[i].channel, expected[i].channel);
        EXPECT_EQ (endings[i].note, expected[i].note);
        EXPECT_NEAR (endings[i].seconds, expected[i].seconds, 1.0e-3);
    }

    EXPECT_NEAR (track.getEndTime(), 2.0, 1.0e-3) << "the take lasts to the stop, not to its last note-on";
}

TEST_F (MidiPerformanceRecorderTest, TakesWithNothingHeldAreWrittenAsPlayed)
{
    // The take's clock running on past the last note-off adds nothing, and neither does a clock
    // that never ran (no audio blocks).
    for (const auto clockRuns : { true, false })
    {
        SCOPED_TRACE (clockRuns ? "clock runs" : "no clock");
        recorder.start (120.0, 48000.0, 4, 4);
        recorder.push (24000, MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        recorder.push (48000, MidiMessage::noteOff (1, 60));
        recorder.push (48000, MidiMessage::controllerEvent (1, 64, 127));
        recorder.push (72000, MidiMessage::controllerEvent (1, 64, 0));

        // 192000 samples are 4 s, well past the last event at 72000, which is 1.5 s or tick 1440.
        // The end time must stay there because nothing is held that would need an ending at the
        // stop.
        if (clockRuns)
            recorder.advance (192000);

        const auto midi = readBack (recorder.stopAndSave());
        const auto& track = *midi.getTrack (0);
        ASSERT_EQ (track.getNumEvents(), 7);   // tempo, meter, the note, the pedal, the track's end
        EXPECT_EQ (track.getEndTime(), 1440.0);
        // Indices 0 to 4 are tempo, meter, note-on, note-off and pedal down, so the lifted pedal
        // is at 5 and the track's end at 6.
        EXPECT_TRUE (track.getEventPointer (5)->message.isSustainPedalOff());
    }
}

TEST_F (MidiPerformanceRecorderTest, ANoteHeldWhenTheClockNeverRanEndsJustAfterItStarts)
{
    // Without audio blocks the take knows no time past its last event; a note-off at the very
    // tick of its note-on would be read back before it and leave the note sounding.
    recorder.start (120.0, 48000.0, 4, 4);
    recorder.push (24000, MidiMessage::noteOn (1, 60, (juce::uint8) 100));

    const auto midi = readBack (recorder.stopAndSave());
    const auto& track = *midi.getTrack (0);
    ASSERT_EQ (track.getNumEvents(), 5);   // tempo, meter, the note, the track's end
    EXPECT_TRUE (track.getEventPointer (2)->message.isNoteOn());
    EXPECT_EQ (track.getEventPointer (2)->message.getTimeStamp(), 480.0);
    EXPECT_TRUE (track.getEventPointer (3)->message.isNoteOff());
    // Sample 24000 is tick 480. The added note-off goes one tick later, which keeps it behind its
    // note-on when the file is read.
    EXPECT_EQ (track.getEventPointer (3)->message.getTimeStamp(), 481.0);
}
