// Every malformed file of a small corpus must be refused with a plain message: no crash, no hang.

#include "instruments/LoadedMidiFile.h"

#include "support/TempFolder.h"
#include "tests/instruments/MidiTestFiles.h"

#include <gtest/gtest.h>

using namespace tonefold::test::midi;

namespace
{
// One input that must be refused. The name is also the file name on disk, and so the start of the
// expected error.
struct MalformedFile
{
    const char* name;
    Bytes bytes;
    const char* expectedSuffix; // appended to the file name in the error text
};

// Key 60 is struck on channel 1 at once and released 0x60 = 96 ticks later. There is no
// end-of-track event; callers add one where they want it.
Bytes note()
{
    return { 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0 };
}

// Each entry pairs its bytes with one of three outcomes: a broken container, no tracks, or tracks
// with nothing to play. The event count test below uses the same bytes again, so a new entry
// extends both tests.
std::vector<MalformedFile> corpus()
{
    // For damage to the header or the chunks. The huge header length, for example, claims
    // 0x7fffffff bytes where only six follow.
    const auto notAMidiFile = " is not a MIDI file";
    // For files whose chunks hold together but whose events yield nothing to play; system
    // exclusive data alone does not count as playable.
    const auto nothingToPlay = " contains no playable MIDI events";

    // Several track entries lie about a length. The cut tempo event announces three bytes and has
    // one; the padded one spells the length 1 with five bytes, where the format allows four; 8f ff
    // ff 7f announces 33554431 bytes before a single one. The endless delta never clears the
    // continuation bit, and the running status entry begins with a data byte that has no status
    // before it.
    return {
        { "empty.mid", {}, notAMidiFile },
        { "text.mid", { 'h', 'e', 'l', 'l', 'o', '\n' }, notAMidiFile },
        { "truncated-header.mid", { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 }, notAMidiFile },
        { "huge-header-length.mid", concat ({ { 'M', 'T', 'h', 'd', 0x7f, 0xff, 0xff, 0xff, 0, 0, 0, 1, 1, 0xe0 } }), notAMidiFile },
        { "riff-without-header.mid", { 'R', 'I', 'F', 'F', 0, 0, 0, 4, 'R', 'M', 'I', 'D' }, notAMidiFile },
        { "format-three.mid", concat ({ header (3, 1, 480), track (concat ({ note(), endOfTrack() })) }), notAMidiFile },
        { "format-zero-two-tracks.mid", concat ({ header (0, 2, 480), track (note()), track (note()) }), notAMidiFile },
        { "missing-track.mid", concat ({ header (1, 2, 480), track (concat ({ note(), endOfTrack() })) }), notAMidiFile },
        { "truncated-track.mid", concat ({ header (0, 1, 480), track (note(), 100) }), notAMidiFile },
        { "huge-track-length.mid", concat ({ header (0, 1, 480), track (note(), 0xffffffff) }), notAMidiFile },
        { "truncated-chunk-header.mid", concat ({ header (0, 1, 480), { 'M', 'T', 'r', 'k', 0, 0 } }), notAMidiFile },
        { "trailing-bytes.mid", concat ({ header (0, 1, 480), track (concat ({ note(), endOfTrack() })), { 1, 2, 3 } }), notAMidiFile },
        { "zero-division.mid", concat ({ header (0, 1, 0), track (concat ({ note(), endOfTrack() })) }), notAMidiFile },
        { "zero-subframes.mid", concat ({ header (0, 1, 0xe700), track (concat ({ note(), endOfTrack() })) }), notAMidiFile },
        { "no-tracks.mid", header (1, 0, 480), " has no tracks" },
        { "foreign-chunk-only.mid", concat ({ header (1, 1, 480), { 'X', 'T', 'r', 'k', 0, 0, 0, 1, 0 } }), " has no tracks" },
        { "empty-track.mid", concat ({ header (0, 1, 480), track ({}) }), nothingToPlay },
        { "tempo-without-data.mid", concat ({ header (0, 1, 480), track ({ 0x00, 0xff, 0x51, 0x00 }) }), nothingToPlay },
        { "tempo-cut-short.mid", concat ({ header (0, 1, 480), track ({ 0x00, 0xff, 0x51, 0x03, 0x07 }) }), nothingToPlay },
        { "tempo-padded-length.mid", concat ({ header (0, 1, 480), track ({ 0x00, 0xff, 0x51, 0x80, 0x80, 0x80, 0x80, 0x01, 0x07 }) }), nothingToPlay },
        { "meta-huge-length.mid", concat ({ header (0, 1, 480), track ({ 0x00, 0xff, 0x01, 0x8f, 0xff, 0xff, 0x7f, 'a' }) }), nothingToPlay },
        { "meta-without-type.mid", concat ({ header (0, 1, 480), track ({ 0x00, 0xff }) }), nothingToPlay },
        { "time-signature-one-byte.mid", concat ({ header (0, 1, 480), track ({ 0x00, 0xff, 0x58, 0x01, 0x04 }) }), nothingToPlay },
        { "time-signature-huge-exponent.mid", concat ({ header (0, 1, 480), track ({ 0x00, 0xff, 0x58, 0x04, 0x00, 0xff, 0x18, 0x08 }) }), nothingToPlay },
        { "running-status-first.mid", concat ({ header (0, 1, 480), track ({ 0x00, 0x3c, 0x40 }) }), nothingToPlay },
        { "endless-delta.mid", concat ({ header (0, 1, 480), track ({ 0xff, 0xff, 0xff, 0xff, 0xff }) }), nothingToPlay },
        { "sysex-only.mid", concat ({ header (0, 1, 480), track ({ 0x00, 0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7 }) }), nothingToPlay },
        { "sysex-unterminated.mid", concat ({ header (0, 1, 480), track ({ 0x00, 0xf0, 0x7f, 0x7e, 0x7f }) }), nothingToPlay },
    };
}
} // namespace

TEST (MidiFileCorpus, EveryMalformedFileIsRefusedWithItsMessage)
{
    tonefold::test::TempFolder folder;

    for (const auto& entry : corpus())
    {
        SCOPED_TRACE (entry.name);
        auto file = writeBytes (folder / entry.name, entry.bytes);
        auto result = MidiFilePlayer::loadFile (file.getFullPathName());
        // A refusal must leave no half-loaded file behind, only the error text.
        EXPECT_EQ (result.file, nullptr);
        EXPECT_EQ (result.error, juce::String (entry.name) + entry.expectedSuffix);
    }
}

TEST (MidiFileCorpus, StoredCorpusFilesAreRefused)
{
    // Files kept beside the tests (also the fuzzer's seeds); each one must be refused.
    const auto folder = testDataFolder().getChildFile ("midi/malformed");

    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.mid");
    // Without this, a missing or empty folder would let the test pass without checking anything.
    ASSERT_FALSE (files.isEmpty());

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        auto result = MidiFilePlayer::loadFile (file.getFullPathName());
        EXPECT_EQ (result.file, nullptr);
        // Only the start is compared, since the stored files do not say which reason applies to
        // each.
        EXPECT_TRUE (result.error.startsWith (file.getFileName()));
    }
}

TEST (MidiFileCorpus, EventsAreCountedAsTheReaderWouldMakeThem)
{
    // The count that refuses crowded files before they are parsed must agree with the reader, or
    // it would refuse files the reader takes (or let crowded ones through).
    auto readerCount = [] (const Bytes& bytes)
    {
        juce::MidiFile midi;
        // Reads the bytes in place without copying them, which works because they outlive the
        // stream.
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        // With false the reader adds no note-offs for notes left hanging, which would raise the
        // count. The result is ignored on purpose: for a damaged file the count covers the tracks
        // the reader holds afterwards.
        midi.readFrom (stream, false);
        juce::int64 count = 0;

        for (int t = 0; t < midi.getNumTracks(); ++t)
            count += midi.getTrack (t)->getNumEvents();

        return count;
    };

    // Packs the cases a counter can get wrong into one valid file. The foreign chunk is one of the
    // three the header announces, yet its bytes must not be counted. The second track uses running
    // status (0x10, 62, 90 is a note-on 16 ticks later without a status byte), a note-on with
    // velocity 0, both forms of system exclusive event, and messages with one data byte (0xc3,
    // 0xd0) as well as two (0xe0).
    const Bytes mixed = concat ({ header (1, 3, 96),
                                  track (concat ({ { 0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 },
                                                   { 0x00, 0xff, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08 },
                                                   endOfTrack() })),
                                  { 'X', 'X', 'X', 'X', 0, 0, 0, 2, 0x00, 0x90 },
                                  track (concat ({ { 0x00, 0x90, 60, 100, 0x10, 62, 90, 0x10, 60, 0 },
                                                   { 0x00, 0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7 },
                                                   { 0x05, 0xc3, 0x07, 0x00, 0x11, 0x00, 0xe0, 0x00, 0x40 },
                                                   { 0x00, 0xf7, 0x02, 0x43, 0x12, 0x00, 0xd0, 0x33 },
                                                   endOfTrack() })) });

    std::vector<Bytes> files { mixed };

    for (const auto& entry : corpus())
        files.push_back (entry.bytes);

    // Every single-byte change of the mixed file, and a few thousand random ones.
    for (size_t i = 0; i < mixed.size(); ++i)
        for (auto value : { 0x00, 0x7f, 0x80, 0xf0, 0xf7, 0xff })
        {
            // Each byte in turn takes six values around the format's boundaries: 0x7f is the
            // largest data byte, 0x80 the smallest status byte and a continuation bit in a length,
            // 0xf0 and 0xf7 start system exclusive data, and 0xff a meta event.
            auto changed = mixed;
            changed[i] = (juce::uint8) value;
            files.push_back (std::move (changed));
        }

    // The fixed seed makes the same files on each run, so an index from a failure leads to the
    // same bytes again.
    juce::Random random (20240917);

    for (int i = 0; i < 3000; ++i)
    {
        auto changed = mixed;

        // The limit is drawn anew on each pass, so one to four bytes are written and small numbers
        // are more likely: a second write happens in three of four cases.
        for (int k = 0; k < 1 + random.nextInt (4); ++k)
            changed[(size_t) random.nextInt ((int) changed.size())] = (juce::uint8) random.nextInt (256);

        // About half of the files are also cut. The + 1 is there because nextInt excludes its
        // limit; lengths from 0 up to the full size can occur.
        if (random.nextBool())
            changed.resize ((size_t) random.nextInt ((int) changed.size() + 1));

        files.push_back (std::move (changed));
    }

    // Index 0 is the mixed file, followed by the corpus, the single-byte changes in order and the
    // random files.
    for (size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE (i);
        // Some files are empty, so the count must cope with size 0 and a pointer that may be null.
        ASSERT_EQ (MidiFilePlayer::countFileEvents (files[i].data(), files[i].size()), readerCount (files[i]));
    }
}
