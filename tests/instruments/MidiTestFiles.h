#pragma once

#include "support/TestData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>
#include <vector>

/** Builders for Standard MIDI Files in tests: well-formed ones through the framework's writer and
    byte-exact (also malformed) ones by hand. */
namespace tonefold::test::midi
{
using Bytes = std::vector<juce::uint8>;

inline void append (Bytes& out, std::initializer_list<int> bytes)
{
    for (auto b : bytes)
        out.push_back ((juce::uint8) b);
}

inline void append (Bytes& out, const Bytes& more)
{
    out.insert (out.end(), more.begin(), more.end());
}

inline void append32 (Bytes& out, juce::uint32 value)
{
    append (out, { (int) (value >> 24) & 0xff, (int) (value >> 16) & 0xff, (int) (value >> 8) & 0xff, (int) value & 0xff });
}

/** "MThd", length 6, format, track count, division. */
inline Bytes header (int format, int tracks, int division)
{
    Bytes out { 'M', 'T', 'h', 'd' };
    append32 (out, 6);
    append (out, { (format >> 8) & 0xff, format & 0xff, (tracks >> 8) & 0xff, tracks & 0xff,
                   (division >> 8) & 0xff, division & 0xff });
    return out;
}

/** An "MTrk" chunk around the given event bytes, with its true length unless one is forced. */
inline Bytes track (const Bytes& body, juce::int64 forcedLength = -1)
{
    Bytes out { 'M', 'T', 'r', 'k' };
    append32 (out, (juce::uint32) (forcedLength >= 0 ? forcedLength : (juce::int64) body.size()));
    append (out, body);
    return out;
}

inline Bytes endOfTrack()
{
    return { 0x00, 0xff, 0x2f, 0x00 };
}

inline Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes out;

    for (const auto& p : parts)
        append (out, p);

    return out;
}

inline juce::File writeBytes (const juce::File& file, const Bytes& bytes)
{
    file.deleteFile();

    if (bytes.empty())
        file.create();
    else
        file.replaceWithData (bytes.data(), bytes.size());

    return file;
}

using tonefold::test::testDataFolder;

/** One track of timed messages (timestamps in ticks). */
inline juce::MidiMessageSequence sequence (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiMessageSequence seq;

    for (const auto& m : messages)
        seq.addEvent (m);

    return seq;
}

inline juce::MidiMessage at (double tick, juce::MidiMessage m)
{
    m.setTimeStamp (tick);
    return m;
}

/** Writes a format-1 file with the given tracks and ticks per quarter note. */
inline juce::File writeMidi (const juce::File& file, std::initializer_list<juce::MidiMessageSequence> tracks, int ticksPerQuarter = 480)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);

    for (const auto& t : tracks)
        midi.addTrack (t);

    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out, 1);
    return file;
}
} // namespace tonefold::test::midi
