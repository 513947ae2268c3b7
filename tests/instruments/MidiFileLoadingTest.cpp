/*
 * Writes small MIDI files, some from JUCE messages and some byte by byte, into a temporary folder
 * and checks what MidiFilePlayer::loadFile makes of them. A result gives a loaded file or an error
 * text, so tests of good input assert that result.file is set before reading it. On a loaded file
 * they check the merged events and what is derived from them: note spans, bars, tempo segments,
 * tempo hints and chase points. Expected times are worked out by hand from ticks, mostly at 120
 * bpm.
 */
#include "instruments/LoadedMidiFile.h"

#include "support/LogCapture.h"
#include "support/NamedPipe.h"
#include "support/TempFolder.h"
#include "tests/instruments/MidiTestFiles.h"

#include <gtest/gtest.h>

using namespace tonefold::test::midi;
using juce::MidiMessage;

namespace
{
class MidiFileLoadingTest : public ::testing::Test
{
protected:
    tonefold::test::TempFolder folder;

    MidiFileLoadResult load (const juce::File& file) { return MidiFilePlayer::loadFile (file.getFullPathName()); }
};

// One tick is about 1.04 ms, so 480 ticks make 0.5 s.
constexpr double tickSeconds = 0.5 / 480.0; // at the default 120 bpm and 480 ticks per quarter
} // namespace

TEST_F (MidiFileLoadingTest, MissingFileIsNotFound)
{
    auto result = load (folder / "nothing here.mid");
    EXPECT_EQ (result.file, nullptr);
    EXPECT_EQ (result.error, "File not found: nothing here.mid");

    EXPECT_EQ (MidiFilePlayer::loadFile ("relative.mid").error, "File not found: relative.mid");
}

TEST_F (MidiFileLoadingTest, OnlyRegularFilesAreRead)
{
    tonefold::test::NamedPipe pipe (folder / "pipe.mid");
    ASSERT_TRUE (pipe.wasCreated());

    MidiFileLoadResult result;
    // Opening a pipe for reading blocks until something opens it for writing, so a loader that
    // opened it would hang. The time limit turns that into a failed check.
    EXPECT_TRUE (pipe.finishesWithin (5000, [&] { result = load (pipe.getFile()); }));
    EXPECT_EQ (result.file, nullptr);
    EXPECT_EQ (result.error, "File not found: pipe.mid");

    // An endless device and a folder both exist, yet they get the same error as a missing file.
    EXPECT_EQ (MidiFilePlayer::loadFile ("/dev/zero").error, "File not found: zero");
    EXPECT_EQ (load (folder.get()).error, "File not found: " + folder.get().getFileName());
}

TEST_F (MidiFileLoadingTest, FilesLargerThanSixtyFourMegabytesAreNotRead)
{
    // A sparse file: nothing is written, the reader would only see zeros.
    const auto big = folder / "big.mid";
    ASSERT_TRUE (big.create());
    // truncate() does not create a file, hence the create() before it. The size is 67,108,865
    // bytes.
    ASSERT_EQ (truncate (big.getFullPathName().toRawUTF8(), 64 * 1024 * 1024 + 1), 0);
    EXPECT_EQ (load (big).error, "Could not read big.mid");

    // Exactly 64 MB is read (and found not to be a MIDI file).
    ASSERT_EQ (truncate (big.getFullPathName().toRawUTF8(), 64 * 1024 * 1024), 0);
    EXPECT_EQ (load (big).error, "big.mid is not a MIDI file");
}

TEST_F (MidiFileLoadingTest, FileOfOnlyMetaEventsHasNothingToPlay)
{
    auto file = writeMidi (folder / "meta.mid", { sequence ({ at (0, MidiMessage::tempoMetaEvent (500000)),
                                                              at (0, MidiMessage::textMetaEvent (3, "Piano")) }) });
    EXPECT_EQ (load (file).error, "meta.mid contains no playable MIDI events");
}

TEST_F (MidiFileLoadingTest, EventsAtEqualTimesComeOutInTrackOrder)
{
    auto file = writeMidi (folder / "three.mid",
                           { sequence ({ at (0, MidiMessage::tempoMetaEvent (500000)) }),
                             sequence ({ at (480, MidiMessage::noteOn (1, 60, (juce::uint8) 90)),
                                         at (960, MidiMessage::noteOff (1, 60)) }),
                             sequence ({ at (480, MidiMessage::noteOn (2, 64, (juce::uint8) 80)),
                                         at (960, MidiMessage::noteOff (2, 64)) }) });
    tonefold::test::LogCapture logged;
    auto result = load (file);
    ASSERT_NE (result.file, nullptr) << result.error;

    ASSERT_EQ (logged.lines().size(), 1);
    // The parse time differs from run to run, so the text is checked before and after it. The
    // length of 1.25 s shows as 1.2. CharPointer_UTF8 is needed because a plain char pointer is
    // taken as ASCII.
    EXPECT_TRUE (logged.lines()[0].startsWith (juce::String (juce::CharPointer_UTF8 (
        "MidiFilePlayer: loaded three.mid \xe2\x80\x94 3 tracks, 4 events, 1.2s, 1 bars, 1 tempo/meter segs, 1 chase points/0 open, type 1, timeFormat 480, parsed in "))))
        << logged.lines()[0];
    EXPECT_TRUE (logged.lines()[0].endsWith (" ms"));

    const auto& events = result.file->events;
    // Both notes start at 0.5 s and end at 1.0 s, so the track order has to break the tie.
    ASSERT_EQ (events.size(), 4u);
    EXPECT_FLOAT_EQ (events[0].time, 0.5f);
    EXPECT_EQ (events[0].track, 1);
    EXPECT_EQ (events[1].track, 2);
    EXPECT_EQ (events[2].track, 1);
    EXPECT_EQ (events[3].track, 2);
    EXPECT_EQ (result.file->trackCount, 3);
    // The length runs 0.25 s past the last event, the note-offs at 1.0 s.
    EXPECT_DOUBLE_EQ (result.file->lengthSeconds, 1.0 + 0.25);
    EXPECT_DOUBLE_EQ (result.file->fileBpm, 120.0);
    EXPECT_DOUBLE_EQ (result.file->tempoHint, 120.0);
}

TEST_F (MidiFileLoadingTest, TempoComesFromTheNameWhenTheFileHasNone)
{
    // A hint of 0 means that neither the file nor its name gives a tempo, while fileBpm is the
    // default 120 in each case.
    const struct { const char* name; double hint; } cases[] {
        { "Song 90 BPM.mid", 90.0 },
        { "Song 5 bpm 100.mid", 100.0 },
        { "plain.mid", 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto file = writeMidi (folder / c.name, { sequence ({ at (0, MidiMessage::noteOn (1, 60, (juce::uint8) 100)) }) });
        auto result = load (file);
        ASSERT_NE (result.file, nullptr) << result.error;
        EXPECT_DOUBLE_EQ (result.file->fileBpm, 120.0);
        EXPECT_DOUBLE_EQ (result.file->tempoHint, c.hint);
    }
}

TEST (MidiFileNameTempo, ReadsTheNumberBesideTheWord)
{
    // The number may stand before or after the word, whatever the case, with a space, underscore,
    // hyphen, colon or nothing between. Numbers like 5, 10 and 500 are passed over and the search
    // goes on, so "a 10bpm b 120 bpm" gives 120. With no usable number the result is 0.
    const struct { const char* name; double bpm; } cases[] {
        { "groove 96bpm.mid", 96.0 },   { "groove_96_BPM.mid", 96.0 }, { "groove bpm-96.mid", 96.0 },
        { "Song 90 BPM", 90.0 },        { "Song 5 bpm 100.mid", 100.0 }, { "Song 500 bpm.mid", 0.0 },
        { "bpm.mid", 0.0 },             { "no tempo.mid", 0.0 },       { "a 10bpm b 120 bpm.mid", 120.0 },
        { "take 128.5 bpm.mid", 128.5 }, { "x: 140:BPM.midi", 140.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_DOUBLE_EQ (MidiFilePlayer::bpmFromFileName (c.name), c.bpm);
    }
}

TEST_F (MidiFileLoadingTest, SmpteTimedFilePlaysWithoutBarsOrSegments)
{
    // 25 frames per second, 40 subframes: 1000 ticks per second.
    auto bytes = concat ({ header (0, 1, 0xe728),
                           track (concat ({ { 0x00, 0x90, 60, 100, 0x87, 0x68, 0x80, 60, 0 }, endOfTrack() })) });
    // The header's byte 0xe7 is -25 as a signed number, the SMPTE frame rate, and 0x28 is 40. The
    // note-off's delta 0x87 0x68 is 7 * 128 + 104 = 1000 ticks, or 1.0 s.
    auto result = load (writeBytes (folder / "smpte.mid", bytes));
    ASSERT_NE (result.file, nullptr) << result.error;

    ASSERT_EQ (result.file->events.size(), 2u);
    EXPECT_FLOAT_EQ (result.file->events[1].time, 1.0f);
    EXPECT_TRUE (result.file->barTimes.empty());
    EXPECT_TRUE (result.file->segments.empty());
}

TEST_F (MidiFileLoadingTest, NoteWithoutNoteOffLastsToTheEnd)
{
    // The controller event at 1.0 s puts the end of the file at 1.25 s, and the open note lasts
    // until then.
    auto file = writeMidi (folder / "held.mid", { sequence ({ at (0, MidiMessage::noteOn (1, 60, (juce::uint8) 70)),
                                                              at (960, MidiMessage::controllerEvent (1, 7, 100)) }) });
    auto result = load (file);
    ASSERT_NE (result.file, nullptr) << result.error;
    ASSERT_EQ (result.file->noteSpans.size(), 1u);

    const auto& span = result.file->noteSpans[0];
    EXPECT_FLOAT_EQ (span.start, 0.0f);
    EXPECT_FLOAT_EQ (span.end, (float) result.file->lengthSeconds);
    EXPECT_EQ (span.note, 60);
    EXPECT_EQ (span.velocity, 70);
}

TEST_F (MidiFileLoadingTest, RepeatedNoteOnEndsTheFirstSpanWhereTheSecondBegins)
{
    auto file = writeMidi (folder / "repeat.mid", { sequence ({ at (0, MidiMessage::noteOn (3, 62, (juce::uint8) 50)),
                                                                at (480, MidiMessage::noteOn (3, 62, (juce::uint8) 60)),
                                                                at (960, MidiMessage::noteOff (3, 62)) }) });
    auto result = load (file);
    ASSERT_NE (result.file, nullptr) << result.error;

    // The reader's inserted note-off sits right before the repeated note-on.
    ASSERT_EQ (result.file->events.size(), 4u);
    // The status byte counts channels from 0, so channel 3 gives 0x82 and 0x92. The span's channel
    // is 2 for the same reason.
    EXPECT_EQ (result.file->events[1].bytes[0], 0x82);
    EXPECT_EQ (result.file->events[2].bytes[0], 0x92);

    const auto& spans = result.file->noteSpans;
    ASSERT_EQ (spans.size(), 2u);
    EXPECT_FLOAT_EQ (spans[0].end, 0.5f);
    EXPECT_FLOAT_EQ (spans[1].start, 0.5f);
    EXPECT_FLOAT_EQ (spans[1].end, 1.0f);
    EXPECT_EQ (spans[0].channel, 2);
}

TEST_F (MidiFileLoadingTest, TempoAndMeterMapGivesBarsAndSegments)
{
    // 3/4 at 120 bpm for two bars, then 90 bpm; notes to tick 4800.
    auto file = writeMidi (folder / "map.mid",
                           { sequence ({ at (0, MidiMessage::timeSignatureMetaEvent (3, 4)),
                                         at (0, MidiMessage::tempoMetaEvent (500000)),
                                         at (2880, MidiMessage::tempoMetaEvent (666667)) }),
                             sequence ({ at (0, MidiMessage::noteOn (1, 60, (juce::uint8) 100)),
                                         at (4800, MidiMessage::noteOff (1, 60)) }) });
    // Tick 2880 is 6 quarters, which is two 3/4 bars or 3.0 s. The note lasts 10 quarters, so the
    // file reaches into a fourth bar.
    auto result = load (file);
    ASSERT_NE (result.file, nullptr) << result.error;
    const auto& f = *result.file;

    EXPECT_EQ (f.numerator, 3);
    EXPECT_EQ (f.denominator, 4);

    // Bars of three quarters: 1.5 s each at 120 bpm, then 2.0 s each at 90 bpm.
    ASSERT_GE (f.barTimes.size(), 4u);
    EXPECT_NEAR (f.barTimes[0], 0.0, 1e-6);
    EXPECT_NEAR (f.barTimes[1], 1.5, 1e-6);
    EXPECT_NEAR (f.barTimes[2], 3.0, 1e-6);
    // The tolerance is wider here because three quarters of 0.666667 s make 2.000001 s, which puts
    // this bar about 1e-6 s after 5.0.
    EXPECT_NEAR (f.barTimes[3], 5.0, 1e-5);

    ASSERT_EQ (f.segments.size(), 2u);
    EXPECT_NEAR (f.segments[1].startTime, 3.0, 1e-6);
    EXPECT_DOUBLE_EQ (f.segments[1].startQuarter, 6.0);
    EXPECT_NEAR (f.segments[1].secondsPerQuarter, 0.666667, 1e-6);
    // The tempo changes on a bar line, so the segment and its bar start at the same quarter. The
    // 3/4 meter carries over, although the event at tick 2880 sets just the tempo.
    EXPECT_DOUBLE_EQ (f.segments[1].barStartQuarter, 6.0);
    EXPECT_FLOAT_EQ (f.segments[1].quartersPerBar, 3.0f);
    EXPECT_EQ (f.segments[1].barIndex, 2);
    EXPECT_EQ (f.segments[1].numerator, 3);

    // The note-off at tick 4800 lands at 3 s + 1920 ticks at 90 bpm.
    EXPECT_NEAR (f.events.back().time, 3.0 + 1920 * (0.666667 / 480.0), 1e-5);
}

TEST_F (MidiFileLoadingTest, MalformedTimeSignaturesAreCheckedBeforeUse)
{
    // A time signature with one data byte is ignored; one with a huge exponent is clamped.
    auto shortSignature = concat ({ header (0, 1, 480),
                                    track (concat ({ { 0x00, 0xff, 0x58, 0x01, 0x07 },
                                                     { 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0 },
                                                     endOfTrack() })) });
    auto result = load (writeBytes (folder / "short.mid", shortSignature));
    ASSERT_NE (result.file, nullptr) << result.error;
    EXPECT_EQ (result.file->numerator, 4);
    EXPECT_EQ (result.file->denominator, 4);

    auto hugeExponent = concat ({ header (0, 1, 480),
                                  track (concat ({ { 0x00, 0xff, 0x58, 0x04, 40, 0xff, 24, 8 },
                                                   { 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0 },
                                                   endOfTrack() })) });
    result = load (writeBytes (folder / "huge.mid", hugeExponent));
    ASSERT_NE (result.file, nullptr) << result.error;
    // The file asks for 40 over 2 to the power 255. Its own numerator is limited to 16 but the
    // segment's to 32, so the two differ here. Both denominators stop at 32.
    EXPECT_EQ (result.file->numerator, 16);
    EXPECT_EQ (result.file->denominator, 32);
    ASSERT_FALSE (result.file->segments.empty());
    EXPECT_EQ (result.file->segments[0].numerator, 32);
    EXPECT_EQ (result.file->segments[0].denominator, 32);
}

TEST_F (MidiFileLoadingTest, ShortTempoEventIsIgnored)
{
    // FF 51 with two data bytes: no tempo; the file keeps the default 120 bpm.
    auto bytes = concat ({ header (0, 1, 480),
                           track (concat ({ { 0x00, 0xff, 0x51, 0x02, 0x0f, 0x42 },
                                            { 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0 },
                                            endOfTrack() })) });
    auto result = load (writeBytes (folder / "tempo.mid", bytes));
    ASSERT_NE (result.file, nullptr) << result.error;
    // Had a third byte been read, the next event's zero delta would give 0x0f4200 = 999,936
    // microseconds per quarter, and the note-off would land near 1.0 s instead of 0.5 s.
    EXPECT_DOUBLE_EQ (result.file->fileBpm, 120.0);
    EXPECT_DOUBLE_EQ (result.file->tempoHint, 0.0);
    EXPECT_NEAR (result.file->events[1].time, 480 * tickSeconds, 1e-6);
}

TEST_F (MidiFileLoadingTest, NoteNumbersOutsideTheMidiRangeAreNotTracked)
{
    // Data bytes with the top bit set reach the reader through running status.
    auto bytes = concat ({ header (0, 1, 480),
                           track (concat ({ { 0x00, 0x90, 0xc8, 100, 0x00, 0x90, 60, 100, 0x60, 0x80, 0xc8, 0 },
                                            endOfTrack() })) });
    auto result = load (writeBytes (folder / "wide.mid", bytes));
    ASSERT_NE (result.file, nullptr) << result.error;
    // 0xc8 is 200, beyond the top MIDI note 127, so it opens no span, yet the file still loads and
    // note 60 keeps its own.
    ASSERT_EQ (result.file->noteSpans.size(), 1u);
    EXPECT_EQ (result.file->noteSpans[0].note, 60);
}

TEST_F (MidiFileLoadingTest, ChasePointsRecordOpenNotesAndPedals)
{
    juce::MidiMessageSequence seq;
    seq.addEvent (at (0, MidiMessage::controllerEvent (2, 64, 127)));
    seq.addEvent (at (0, MidiMessage::noteOn (2, 40, (juce::uint8) 90)));

    // Starting at tick 1 keeps the pedal and the note ahead of these events. They use channel 1,
    // so the state of channel 2 stays as it was.
    for (int i = 0; i < 3000; ++i)
        seq.addEvent (at (1 + i, MidiMessage::controllerEvent (1, 7, i % 128)));

    auto result = load (writeMidi (folder / "chase.mid", { seq }));
    ASSERT_NE (result.file, nullptr) << result.error;
    const auto& f = *result.file;

    // With 3002 events, points fall at events 0 and 2048. Each holds the state before its event,
    // so the first has no open note although the note-on comes right after it. In the mask, bit 0
    // is channel 1 and bit 1 channel 2. chaseOpenNotes holds indices into events.
    EXPECT_EQ (f.chaseStep, 2048);
    ASSERT_EQ (f.chasePoints.size(), 2u);
    EXPECT_EQ (f.chasePoints[0].eventIndex, 0);
    EXPECT_EQ (f.chasePoints[0].openNoteCount, 0);
    EXPECT_EQ (f.chasePoints[1].eventIndex, 2048);
    EXPECT_EQ (f.chasePoints[1].openNoteCount, 1);
    EXPECT_EQ (f.chasePoints[1].sustainMask, 0x0002);
    ASSERT_EQ (f.chaseOpenNotes.size(), 1u);
    EXPECT_EQ (f.events[(size_t) f.chaseOpenNotes[0]].bytes[1], 40);
}

TEST_F (MidiFileLoadingTest, FileWithTooManyEventsIsRefused)
{
    // 2,000,001 events: a program change, channel pressure and 1,999,998 more in running status,
    // and the end of the track.
    Bytes body { 0x00, 0xc0, 0x00, 0x00, 0xd0, 0x10 };
    body.reserve (4000010);

    // Each pair is a zero delta and one data byte, which is what channel pressure takes. The body
    // is about 4 MB, well under the 64 MB limit, so it is the event count that gets the file
    // refused.
    for (int i = 0; i < 1999998; ++i)
        append (body, { 0x00, 0x10 });

    append (body, endOfTrack());

    auto file = writeBytes (folder / "huge.mid", concat ({ header (0, 1, 480), track (body) }));
    EXPECT_EQ (load (file).error, "huge.mid is too large (2000001 events)");

    // The events are counted from the track chunks before the file is parsed: a byte after the
    // last chunk, which the parser would only find after building every track, changes nothing.
    auto withTrailingByte = concat ({ header (0, 1, 480), track (body) });
    withTrailingByte.push_back (0);
    auto trailing = writeBytes (folder / "trailing.mid", withTrailingByte);
    EXPECT_EQ (load (trailing).error, "trailing.mid is too large (2000001 events)");
}
