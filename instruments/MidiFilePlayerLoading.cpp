// Reading a Standard MIDI File and precomputing what playback and the displays need.

#include "instruments/LoadedMidiFile.h"

#include "log/Log.h"
#include "platform/NumbersFromText.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bounds the memory and time a load may take; a larger file is refused.
constexpr juce::int64 maxFileEvents = 2000000;
constexpr std::int64_t maxFileBytes = 64 * 1024 * 1024;
// Caps the bar list. At 4/4 and 120 bpm a bar lasts 2 s, so 4096 entries cover about 2 hours 16
// minutes; bar lines past the cap are left out.
constexpr size_t maxBarTimes = 4096;
// Ticks are sorted before this cap is applied, so the changes that drop out are the latest ones.
constexpr size_t maxSegments = 8192;
// A crafted file that holds thousands of notes open copies them into every chase point; past this
// many entries no further chase points are recorded and a seek replays from the last one instead.
constexpr size_t maxChaseOpenNotes = 8u * 1024u * 1024u;

/** One event of a track as read, before conversion to seconds. Points into the reader's storage,
    or holds its own bytes for a note-off that pairing inserted. */
struct TrackEvent
{
    double tick = 0.0;
    // Null marks a note-off inserted by the pairing pass. Otherwise it points into the
    // juce::MidiFile in loadFile, which has to outlive the track lists.
    const juce::uint8* data = nullptr;
    int size = 0;
    juce::uint8 insertedNoteOff[3] {};

    // For an inserted note-off the result points into this object, so it goes stale when the
    // owning vector reallocates. Fetch it again instead of keeping it.
    const juce::uint8* bytes() const noexcept { return data != nullptr ? data : insertedNoteOff; }
};

// A note-on with velocity 0 is not counted here; by MIDI convention it is a note-off, and
// isNoteOffBytes claims it.
bool isNoteOnBytes (const juce::uint8* d, int size) noexcept
{
    return size >= 3 && (d[0] & 0xf0) == 0x90 && d[2] != 0;
}

// Accepts a message of a single byte, so a caller must check the length itself before it reads the
// note number.
bool isNoteOffBytes (const juce::uint8* d, int size) noexcept
{
    return size >= 1 && ((d[0] & 0xf0) == 0x80 || ((d[0] & 0xf0) == 0x90 && (size < 3 || d[2] == 0)));
}

/** The payload of a meta event, checked against the message's real size. */
struct MetaPayload
{
    int type = -1;
    const juce::uint8* data = nullptr;
    int length = 0;
};

// A message that is no meta event keeps type -1. One whose length field is absent or malformed
// keeps its type but has length 0 and null data, so callers test length before touching data.
MetaPayload readMeta (const juce::uint8* d, int size) noexcept
{
    MetaPayload meta;

    if (size < 2 || d[0] != 0xff)
        return meta;

    meta.type = d[1];

    if (size < 3)
        return meta;

    const auto length = juce::MidiMessage::readVariableLengthValue (d + 2, size - 2);

    if (! length.isValid())
        return meta;

    meta.data = d + 2 + length.bytesUsed;
    // The declared length is cut to the bytes really present: a message of 5 bytes that declares
    // 10 after a one-byte length field yields 5 - 2 - 1 = 2.
    meta.length = juce::jlimit (0, size - 2 - length.bytesUsed, length.value);
    return meta;
}

struct TempoChange
{
    double tick = 0.0;
    double secondsPerQuarter = 0.0;
};

struct MeterChange
{
    double tick = 0.0;
    int numerator = 4;
    int denominator = 4;
    // Filled in by buildTempoAndMeterMaps, not by the parser; it has to be above zero because bar
    // counts are divided by it.
    double ticksPerBar = 0.0;
    juce::int64 barIndex = 0;
};

/** The tempo map used for bar times and segments: seconds at a tick from piecewise-constant tempo. */
struct TempoMapEntry
{
    double tick = 0.0;
    double seconds = 0.0;
    double secondsPerTick = 0.0;
};

// Needs a non-empty map sorted by tick. Returns the last entry at or before the tick, or the first
// entry when the tick lies before the whole map.
const TempoMapEntry& entryAt (const std::vector<TempoMapEntry>& map, double tick)
{
    auto it = std::upper_bound (map.begin(), map.end(), tick,
                                [] (double t, const TempoMapEntry& e) { return t < e.tick; });
    return it == map.begin() ? map.front() : *(it - 1);
}

// Extends the entry's constant tempo from its own start. With 480 ticks per quarter at 120 bpm,
// tick 960 gives 960 * 0.5 / 480 = 1 s. A negative tick gives negative seconds.
double secondsAt (const std::vector<TempoMapEntry>& map, double tick)
{
    const auto& e = entryAt (map, tick);
    return e.seconds + (tick - e.tick) * e.secondsPerTick;
}

// Limits while still in double, because casting an out-of-range double to an integer is undefined
// behaviour.
juce::int32 clampToInt32 (double value)
{
    return (juce::int32) juce::jlimit (-2147483648.0, 2147483647.0, value);
}

// Fills barTimes and segments. Both input lists must be sorted by tick, and meters need a
// numerator and denominator of at least 1, which loadFile ensures by clamping them while parsing.
void buildTempoAndMeterMaps (LoadedMidiFile& result, int ticksPerQuarter, double endTick,
                             const std::vector<TempoChange>& tempos, const std::vector<MeterChange>& meterEvents)
{
    const auto q = (double) ticksPerQuarter;

    // 0.5 s per quarter is 120 bpm, the Standard MIDI File default that holds until a tempo event
    // says otherwise.
    std::vector<TempoMapEntry> map { { 0.0, 0.0, 0.5 / q } };

    for (const auto& tempo : tempos)
    {
        const auto p = tempo.secondsPerQuarter / q;
        const auto t = std::max (0.0, tempo.tick);

        // A zero tempo would make time stand still from that tick on, so the previous tempo simply
        // continues.
        if (p <= 0.0)
            continue;

        // A tempo at the very start replaces the default entry, which keeps one entry at tick 0.
        if (t == 0.0)
        {
            map.front().secondsPerTick = p;
        }
        else if (t > map.back().tick)
        {
            // Appending just later ticks keeps the map strictly rising, as the binary search in
            // entryAt requires. The new start time is accumulated: at 480 ticks per quarter, a
            // change at tick 960 after 120 bpm starts at 1 s.
            const auto& last = map.back();
            map.push_back ({ t, (t - last.tick) * last.secondsPerTick + last.seconds, p });
        }
    }

    std::vector<MeterChange> meters = meterEvents;

    // Guarantees a meter at tick 0, so the lookups below find one for each tick.
    if (meters.empty() || meters.front().tick > 0.0)
        meters.insert (meters.begin(), MeterChange { 0.0, 4, 4 });

    // The bar length in quarters times ticks per quarter: 6/8 at 480 ticks gives 4 / 8 * 6 * 480 =
    // 1440.
    for (auto& m : meters)
        m.ticksPerBar = (4.0 / m.denominator) * m.numerator * q;

    // Bar times: every bar line of every meter up to the next change (or the end), both included.
    for (size_t i = 0; i < meters.size() && result.barTimes.size() < maxBarTimes; ++i)
    {
        const auto& m = meters[i];
        const auto end = i + 1 < meters.size() ? meters[i + 1].tick : endTick;

        for (juce::int64 k = 0; result.barTimes.size() < maxBarTimes; ++k)
        {
            // Multiplying by k instead of adding up bar lengths keeps rounding errors from growing
            // over a long file.
            const auto tick = m.tick + (double) k * m.ticksPerBar;

            if (tick > end)
                break;

            result.barTimes.push_back ((float) secondsAt (map, tick));
        }
    }

    // Must run in order, since each index builds on the one before. At 480 ticks per quarter, a
    // change at tick 3840 after 4/4 follows 3840 / 1920 = 2 full bars and gets bar index 2.
    for (size_t i = 1; i < meters.size(); ++i)
    {
        const auto& previous = meters[i - 1];
        // The small addend keeps a quotient that rounding left just under a whole number from
        // being floored to one bar too few.
        const auto bars = std::floor (std::max (0.0, meters[i].tick - previous.tick) / previous.ticksPerBar + 1e-9);
        meters[i].barIndex = (juce::int64) juce::jlimit (0.0, 2147483647.0, (double) previous.barIndex + bars);
    }

    // A segment starts wherever tempo or meter changes, so the ticks of both lists are merged
    // here.
    std::vector<double> ticks;
    ticks.reserve (map.size() + meters.size());

    for (const auto& e : map)
        ticks.push_back (e.tick);

    for (const auto& m : meters)
        ticks.push_back (m.tick);

    std::sort (ticks.begin(), ticks.end());
    // Removes neighbouring equals, hence the sort first. A tempo and a meter change at one tick
    // then share a single segment.
    ticks.erase (std::unique (ticks.begin(), ticks.end()), ticks.end());

    if (ticks.size() > maxSegments)
        ticks.resize (maxSegments);

    result.segments.reserve (ticks.size());

    for (const auto tick : ticks)
    {
        // The last meter at or before the tick; of several meters at one tick the last in the list
        // applies.
        auto meter = std::upper_bound (meters.begin(), meters.end(), tick,
                                       [] (double t, const MeterChange& m) { return t < m.tick; });
        const auto& m = meter == meters.begin() ? meters.front() : *(meter - 1);

        const auto denominator = juce::jlimit (1, 32, m.denominator);
        const auto ticksPerBar = (4.0 / denominator) * m.numerator * q;
        // Full bars between the meter's start and this tick. At 480 ticks per quarter in 4/4 from
        // tick 0, a tempo change at tick 2400 gives floor (2400 / 1920) = 1.
        const auto bars = std::floor ((tick - m.tick) / ticksPerBar + 1e-9);

        LoadedMidiFile::Segment segment;
        segment.startTime = (float) secondsAt (map, tick);
        segment.startQuarter = tick / q;
        segment.secondsPerQuarter = (float) (q * entryAt (map, tick).secondsPerTick);
        // The bar line at or before the segment start, which may lie in an earlier segment. For
        // that change at tick 2400 it is 1920 / 480 = 4, while startQuarter is 5: the segment
        // begins one quarter into its bar.
        segment.barStartQuarter = (bars * ticksPerBar + m.tick) / q;
        segment.quartersPerBar = (float) (m.numerator * 4.0 / denominator);
        segment.barIndex = clampToInt32 ((double) m.barIndex + bars);
        segment.numerator = (juce::uint8) juce::jlimit (1, 32, m.numerator);
        segment.denominator = (juce::uint8) denominator;
        result.segments.push_back (segment);
    }
}

// Pairs note-ons with note-offs through one first-in-first-out queue per channel and note, in a
// single pass. Events must be in time order and lengthSeconds already set. Queues can hold more
// than one note because different tracks may play the same key at once.
void buildNoteSpans (LoadedMidiFile& result)
{
    constexpr int numKeys = 16 * 128;
    // Queue ends as indices into noteSpans, -1 for an empty queue; next runs parallel to noteSpans
    // and links each span to the following open one of its key.
    std::vector<int> head (numKeys, -1), tail (numKeys, -1);
    std::vector<int> next;

    result.noteSpans.reserve (result.events.size() / 2 + 1);
    next.reserve (result.events.size() / 2 + 1);

    for (const auto& e : result.events)
    {
        const auto note = e.bytes[1];

        // A note above 127 would spill into the next channel's keys or past the end of the tables.
        if (e.length < 2 || note > 127)
            continue;

        const auto channel = e.bytes[0] & 0x0f;
        const auto key = channel * 128 + note;

        if (isNoteOnBytes (e.bytes, e.length))
        {
            const auto index = (int) result.noteSpans.size();
            // The end starts out as the file's length, so a note that gets no note-off is drawn to
            // the end.
            result.noteSpans.push_back ({ e.time, (float) result.lengthSeconds, note, (juce::uint8) channel,
                                          e.track, e.bytes[2] });
            next.push_back (-1);

            if (tail[(size_t) key] < 0)
                head[(size_t) key] = index;
            else
                next[(size_t) tail[(size_t) key]] = index;

            tail[(size_t) key] = index;
        }
        else if (isNoteOffBytes (e.bytes, e.length) && head[(size_t) key] >= 0)
        {
            // The longest-open note ends first: with note-ons at 0 s and 1 s and note-offs at 2 s
            // and 3 s, the spans become 0 to 2 and 1 to 3.
            const auto oldest = head[(size_t) key];
            result.noteSpans[(size_t) oldest].end = e.time;
            head[(size_t) key] = next[(size_t) oldest];

            // Once the queue is empty the tail must be reset too, or the next note-on would be
            // linked behind a finished span and never become the head.
            if (head[(size_t) key] < 0)
                tail[(size_t) key] = -1;
        }
    }
}

// Records, at regular event intervals, which note-ons are open and which channels hold the sustain
// pedal, so a seek need not replay the file from its beginning. Needs the final, sorted event
// list, since the stored values are indices into it.
void buildChasePoints (LoadedMidiFile& result)
{
    const auto count = (juce::int64) result.events.size();
    // The second term rounds count / 1024 up. At the limit of 2000000 events it is 1954, so the
    // minimum of 2048 applies and such a file gets 977 points.
    result.chaseStep = (int) std::max<juce::int64> (2048, (count + 1023) / 1024);

    // For each channel and note the count equals the size of its stack in openByKey. openList
    // holds the same open events across all keys, and positionInList tells where an event sits in
    // it.
    std::array<std::array<juce::uint8, 128>, 16> openCounts {};
    std::vector<std::vector<juce::int32>> openByKey (16 * 128);
    std::vector<juce::int32> openList;
    std::vector<juce::int32> positionInList ((size_t) count, -1);
    juce::uint16 sustain = 0;

    for (juce::int32 i = 0; i < (juce::int32) count; ++i)
    {
        // Taken before event i is applied, so the point describes the state left by the events
        // ahead of i.
        if (i % result.chaseStep == 0 && result.chaseOpenNotes.size() + openList.size() <= maxChaseOpenNotes)
        {
            result.chasePoints.push_back ({ i, (juce::int32) result.chaseOpenNotes.size(),
                                            (juce::int32) openList.size(), sustain });
            result.chaseOpenNotes.insert (result.chaseOpenNotes.end(), openList.begin(), openList.end());
        }

        const auto& e = result.events[(size_t) i];
        const auto channel = e.bytes[0] & 0x0f;

        // Controller 64 is the sustain pedal: values from 64 up mean down, lower ones up. One bit
        // per channel is kept.
        if (e.length == 3 && (e.bytes[0] & 0xf0) == 0xb0 && e.bytes[1] == 64)
        {
            if (e.bytes[2] >= 64)
                sustain = (juce::uint16) (sustain | (1u << channel));
            else
                sustain = (juce::uint16) (sustain & ~(1u << channel));

            continue;
        }

        const auto note = e.bytes[1];

        if (e.length < 2 || note > 127)
            continue;

        auto& openCount = openCounts[(size_t) channel][note];
        auto& stack = openByKey[(size_t) (channel * 128 + note)];

        if (isNoteOnBytes (e.bytes, e.length))
        {
            // The count is a byte; a further overlapping note-on of the same key is left out
            // rather than letting the count wrap to 0.
            if (openCount < 255)
            {
                ++openCount;
                stack.push_back (i);
                positionInList[(size_t) i] = (juce::int32) openList.size();
                openList.push_back (i);
            }
        }
        else if (isNoteOffBytes (e.bytes, e.length) && openCount > 0)
        {
            --openCount;
            // Here the most recent note-on of the key is closed, unlike buildNoteSpans, which
            // closes the oldest.
            const auto removed = stack.back();
            stack.pop_back();

            const auto at = positionInList[(size_t) removed];
            const auto moved = openList.back();
            // Removes from the middle in constant time by moving the last entry into the gap. The
            // list is therefore in no particular order, and the moved entry's recorded position
            // must be updated along with it.
            openList[(size_t) at] = moved;
            positionInList[(size_t) moved] = at;
            openList.pop_back();
        }
    }
}

// The caller must have checked that the bytes exist. Four bytes fill the result; the two bytes
// 0x01 0xe0 give 480.
juce::uint32 readBigEndian (const juce::uint8* d, int numBytes) noexcept
{
    juce::uint32 value = 0;

    for (int i = 0; i < numBytes; ++i)
        value = (value << 8) | d[i];

    return value;
}

/** The events of one track chunk as the framework's reader splits them (running status, meta
    events with their length, system exclusive up to its end byte), counted without building them. */
juce::int64 countTrackEvents (const juce::uint8* data, int size) noexcept
{
    juce::int64 count = 0;
    juce::uint8 lastStatus = 0;

    while (size > 0)
    {
        const auto delay = juce::MidiMessage::readVariableLengthValue (data, size);

        if (! delay.isValid())
            break;

        data += delay.bytesUsed;
        size -= delay.bytesUsed;

        // A delay with nothing after it is not an event.
        if (size <= 0)
            break;

        auto status = (int) data[0];
        const juce::uint8* src = data;
        auto remaining = size;
        int used = 0;

        if (status < 0x80)
        {
            status = lastStatus;
            // With running status the status byte is absent, so one is taken off the message
            // length added below: a note-on is 3 bytes long, but only 2 of them are in the data.
            used = -1;
        }
        else
        {
            ++src;
            --remaining;
        }

        // A data byte before the first channel message has no status to repeat, so the track
        // cannot be split any further.
        if (status < 0x80)
            break;

        if (status == 0xf0)
        {
            // Length bytes first, then data up to and including 0xf7 (or up to the next byte with
            // its top bit set, which is not included).
            auto* d = src;
            auto* const end = src + remaining;
            auto haveReadLength = false;
            int lengthBytes = 0;

            while (d < end)
            {
                if (*d >= 0x80)
                {
                    if (*d == 0xf7)
                    {
                        ++d;
                        break;
                    }

                    if (haveReadLength)
                        break;

                    ++lengthBytes;
                }
                else if (! haveReadLength)
                {
                    haveReadLength = true;
                    ++lengthBytes;
                }

                ++d;
            }

            // Comes to one status byte plus the distance d has moved from src; the length bytes
            // cancel out.
            used += lengthBytes + 1 + (int) (d - (src + lengthBytes));
        }
        else if (status == 0xff)
        {
            const auto length = juce::MidiMessage::readVariableLengthValue (src + 1, remaining - 1);
            // Status, type, length bytes and payload: a tempo event is 1 + 1 + 1 + 3 = 6. The sum
            // is limited to the bytes left, counting the status byte that remaining excludes.
            used += (int) juce::jmin ((juce::int64) remaining + 1, (juce::int64) length.bytesUsed + 2 + length.value);
        }
        else
        {
            used += juce::jmin (juce::MidiMessage::getMessageLengthFromFirstByte ((juce::uint8) status), remaining + 1);
        }

        // Each pass has to move forward, or the loop would never end.
        if (used <= 0)
            break;

        data += used;
        size -= used;
        ++count;

        // Meta and system messages leave the running status alone, so a channel message after them
        // may still omit its status byte.
        if ((status & 0xf0) != 0xf0)
            lastStatus = (juce::uint8) status;
    }

    return count;
}

// juce::File expects an absolute path, so other text is cut after its last slash; without a slash
// it is returned whole.
juce::String fileNameOf (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path).getFileName()
                                             : path.fromLastOccurrenceOf ("/", false, false);
}
} // namespace

//==============================================================================
// How many events the framework's reader would make of the file: its header (also inside a RIFF
// wrapper), then as many chunks as the header declares tracks, counting the events of the "MTrk"
// ones. Counting is cheap and allocates nothing, so a crowded file is refused before the reader
// builds an object for every one of its events.
juce::int64 MidiFilePlayer::countFileEvents (const void* bytes, size_t size) noexcept
{
    auto data = static_cast<const juce::uint8*> (bytes);
    // Reads the next big-endian number and moves data and size on together. With too few bytes
    // left it returns false and changes nothing.
    auto take = [&] (int numBytes, juce::uint32& value)
    {
        if (size < (size_t) numBytes)
            return false;

        value = readBigEndian (data, numBytes);
        data += numBytes;
        size -= (size_t) numBytes;
        return true;
    };

    constexpr juce::uint32 headerTag = 0x4d546864;   // "MThd"
    constexpr juce::uint32 riffTag = 0x52494646;     // "RIFF"
    constexpr juce::uint32 trackTag = 0x4d54726b;    // "MTrk"

    juce::uint32 tag = 0, value = 0;

    if (! take (4, tag))
        return 0;

    // Looks for the header tag in up to eight 4-byte words after the RIFF tag; if none matches,
    // tag stays RIFF and the check below returns 0.
    for (int i = 0; tag == riffTag && i < 8; ++i)
    {
        if (! take (4, value))
            return 0;

        if (value == headerTag)
            tag = headerTag;
    }

    juce::uint32 headerLength = 0, fileType = 0, numTracks = 0, timeFormat = 0;

    // The order of the terms matters, since each take consumes the next header field. A type 0
    // file must declare exactly one track.
    if (tag != headerTag || ! take (4, headerLength) || headerLength > size || ! take (2, fileType)
        || fileType > 2 || ! take (2, numTracks) || (fileType == 0 && numTracks != 1) || ! take (2, timeFormat))
        return 0;

    juce::int64 count = 0;

    // The track count is treated as a signed 16-bit number, so a declared count of 32768 or more
    // turns negative and no chunk is counted.
    for (int t = 0; t < (int) (short) numTracks; ++t)
    {
        juce::uint32 chunkLength = 0;

        // A chunk that claims more bytes than are left ends the count; what was counted before it
        // stands.
        if (! take (4, tag) || ! take (4, chunkLength) || size < chunkLength)
            break;

        // A chunk of another kind adds no events but still uses up one of the declared tracks.
        if (tag == trackTag)
            count += countTrackEvents (data, (int) juce::jmin ((juce::uint32) std::numeric_limits<int>::max(), chunkLength));

        data += chunkLength;
        size -= chunkLength;
    }

    return count;
}


//==============================================================================
MidiFileLoadResult MidiFilePlayer::loadFile (const juce::String& absolutePath)
{
    const auto startTicks = juce::Time::getHighResolutionTicks();
    const auto name = fileNameOf (absolutePath);

    auto fail = [] (const juce::String& error) { return MidiFileLoadResult { nullptr, error }; };

    if (! juce::File::isAbsolutePath (absolutePath))
        return fail ("File not found: " + name);

    // Only a regular file is read (a pipe or device named by a saved state would block or never
    // end), and only up to a size no real MIDI file comes near.
    platform::RegularFile source (juce::File (absolutePath).getFullPathName().toRawUTF8(), maxFileBytes);
    std::vector<char> bytes;

    switch (source.getStatus())
    {
        case platform::RegularFile::Status::missing:
        case platform::RegularFile::Status::notRegular:
            return fail ("File not found: " + name);

        case platform::RegularFile::Status::opened:
            // Leaves the switch only when the bytes were read; otherwise the failure below is
            // returned.
            if (source.readAll (bytes))
                break;

            return fail ("Could not read " + name);

        case platform::RegularFile::Status::tooLarge:
        case platform::RegularFile::Status::unreadable:
            return fail ("Could not read " + name);
    }

    // Refused before the reader builds anything: its objects take far more memory per event
    // than the file's bytes do.
    const auto countedEvents = countFileEvents (bytes.data(), bytes.size());

    if (countedEvents > maxFileEvents)
        return fail (name + " is too large (" + juce::String (countedEvents) + " events)");

    // Note pairing is done below in one pass; the reader's own pairing rescans the rest of the track
    // for every note-on, which a crafted file can make take minutes.
    juce::MidiFile midi;
    int fileType = 0;

    {
        // The stream reads from bytes without copying them, so it lives in this inner scope while
        // bytes is still filled.
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);

        if (! midi.readFrom (stream, false, &fileType))
            return fail (name + " is not a MIDI file");
    }

    bytes = {};

    // Positive: ticks per quarter note. Negative: SMPTE timing, with the negated frame rate in the
    // high byte and the subframes per frame in the low byte.
    const auto timeFormat = (int) midi.getTimeFormat();

    // A zero time division (or zero SMPTE subframes) leaves no way to place events in time.
    if (timeFormat == 0 || (timeFormat < 0 && (timeFormat & 0xff) == 0))
        return fail (name + " is not a MIDI file");

    const auto numTracks = midi.getNumTracks();

    if (numTracks == 0)
        return fail (name + " has no tracks");

    // Collect every track's events, pairing repeated note-ons the way the reader would: a note-on
    // that repeats before any note-off gets a note-off inserted at the time of the repeat.
    std::vector<std::vector<TrackEvent>> tracks ((size_t) numTracks);
    juce::int64 totalEvents = 0;
    double endTick = 0.0;

    for (int t = 0; t < numTracks; ++t)
    {
        const auto* sequence = midi.getTrack (t);
        auto& events = tracks[(size_t) t];
        // Starts empty for each track, so a key held by two tracks at once is not taken for a
        // repeat.
        std::array<bool, 16 * 128> open {};

        events.reserve ((size_t) sequence->getNumEvents());
        // Still in ticks, because the file's timestamps are never converted in place. It also
        // takes in events that are not playable.
        endTick = std::max (endTick, sequence->getEndTime());

        for (const auto* holder : *sequence)
        {
            const auto& message = holder->message;
            const auto* d = message.getRawData();
            const auto size = message.getRawDataSize();

            if (size <= 0)
                continue;

            const auto tick = message.getTimeStamp();
            const auto noteOn = isNoteOnBytes (d, size);
            const auto noteOff = isNoteOffBytes (d, size);

            // isNoteOffBytes accepts a one-byte message, so the size is checked before the note
            // number is read.
            if ((noteOn || noteOff) && size >= 2 && d[1] <= 127)
            {
                auto& isOpen = open[(size_t) ((d[0] & 0x0f) * 128 + d[1])];

                if (noteOn && isOpen)
                {
                    TrackEvent inserted;
                    inserted.tick = tick;
                    inserted.size = 3;
                    inserted.insertedNoteOff[0] = (juce::uint8) (0x80 | (d[0] & 0x0f));
                    inserted.insertedNoteOff[1] = d[1];
                    // Goes in ahead of the repeated note-on at the same tick, and the stable sort
                    // later keeps that order. Note-ons at 0 and 480 with a note-off at 960 thus
                    // become notes from 0 to 480 and 480 to 960.
                    events.push_back (inserted);
                }

                isOpen = noteOn;
            }

            events.push_back ({ tick, d, size, {} });
        }

        totalEvents += (juce::int64) events.size();
    }

    // Checked again because inserted note-offs raise the total above what countFileEvents saw.
    if (totalEvents > maxFileEvents)
        return fail (name + " is too large (" + juce::String (totalEvents) + " events)");

    // Tempo and time-signature events of all tracks, in time order (track order at equal times).
    // Their payloads are checked here: a short or truncated meta event is ignored.
    std::vector<TempoChange> tempos;
    std::vector<MeterChange> meters;

    for (const auto& events : tracks)
    {
        for (const auto& e : events)
        {
            const auto meta = readMeta (e.bytes(), e.size);

            if (meta.type == 0x51 && meta.length >= 3)
            {
                // Three big-endian bytes of microseconds per quarter: 0x07 0xa1 0x20 is 500000,
                // which is 0.5 s or 120 bpm.
                const auto microseconds = ((juce::uint32) meta.data[0] << 16) | ((juce::uint32) meta.data[1] << 8) | meta.data[2];
                tempos.push_back ({ e.tick, microseconds / 1000000.0 });
            }
            else if (meta.type == 0x58 && meta.length >= 2)
            {
                // The file stores the denominator as a power of two: 3 means 1 << 3 = 8. Limiting
                // the exponent bounds the shift, and a numerator of 0 becomes 1 so that no bar has
                // zero length.
                const auto exponent = juce::jlimit (0, 6, (int) meta.data[1]);
                meters.push_back ({ std::max (0.0, e.tick), juce::jlimit (1, 32, (int) meta.data[0]), 1 << exponent });
            }
        }
    }

    auto byTick = [] (const auto& a, const auto& b) { return a.tick < b.tick; };
    // Stable sorting matters, since of several events at one tick the order decides which one
    // applies.
    std::stable_sort (tempos.begin(), tempos.end(), byTick);
    std::stable_sort (meters.begin(), meters.end(), byTick);

    auto result = std::make_unique<LoadedMidiFile>();
    result->trackCount = numTracks;

    if (! tempos.empty() && tempos.front().secondsPerQuarter > 0.0)
    {
        result->fileBpm = juce::jlimit (20.0, 400.0, 60.0 / tempos.front().secondsPerQuarter);
        result->tempoHint = result->fileBpm;
    }

    if (! meters.empty())
    {
        result->numerator = juce::jlimit (1, 16, meters.front().numerator);
        result->denominator = juce::jlimit (1, 32, meters.front().denominator);
    }

    // The name is consulted only when the file gave no usable tempo; a tempo from the file is at
    // least 20 after clamping.
    if (result->tempoHint <= 0.0)
        result->tempoHint = bpmFromFileName (name);

    // SMPTE timing has no quarter notes, so such a file gets neither bar times nor segments.
    if (timeFormat > 0 && endTick > 0.0)
        buildTempoAndMeterMaps (*result, timeFormat, endTick, tempos, meters);

    // Ticks to seconds, as the reader converts them (120 bpm until the first tempo event; of several
    // tempo events at one tick the last one counts), in one pass over a sorted tempo list.
    std::vector<TempoMapEntry> conversion;
    double ticksPerSecond = 1.0;

    if (timeFormat > 0)
    {
        const auto tickLength = 1.0 / (timeFormat & 0x7fff);
        conversion.push_back ({ 0.0, 0.0, 0.5 * tickLength });

        for (const auto& tempo : tempos)
        {
            // The reference is read while the new entry is built, before push_back can move the
            // vector; it must not be used after that.
            auto& last = conversion.back();
            const auto secondsPerTick = tickLength * tempo.secondsPerQuarter;

            if (tempo.tick <= last.tick)
                last.secondsPerTick = secondsPerTick;
            else
                conversion.push_back ({ tempo.tick, last.seconds + (tempo.tick - last.tick) * last.secondsPerTick, secondsPerTick });
        }
    }
    else
    {
        // For example, 0xe728 means 25 frames of 40 subframes: the high byte is -25, the low byte
        // 40, giving 1000 ticks per second.
        ticksPerSecond = (double) (-(timeFormat >> 8) * (timeFormat & 0xff));
    }

    auto toSeconds = [&] (double tick) { return timeFormat > 0 ? secondsAt (conversion, tick) : tick / ticksPerSecond; };

    // The playable events: channel-voice messages of one to three bytes, tracks in order.
    auto& events = result->events;
    events.reserve ((size_t) totalEvents);

    for (size_t t = 0; t < tracks.size(); ++t)
    {
        for (const auto& e : tracks[t])
        {
            const auto* d = e.bytes();

            // Drops meta and system messages, which start at 0xf0, and anything too long for an
            // event's byte array.
            if (e.size < 1 || e.size > 3 || d[0] < 0x80 || d[0] >= 0xf0)
                continue;

            LoadedMidiFile::Event event;
            event.time = (float) std::max (0.0, toSeconds (e.tick));
            // Copied, so the finished result no longer depends on the reader's storage.
            std::copy (d, d + e.size, event.bytes);
            event.length = (juce::uint8) e.size;
            // Later tracks share index 31, which keeps the index within the 32 bits of the mute
            // and solo masks.
            event.track = (juce::uint8) std::min<size_t> (t, 31);
            events.push_back (event);
        }
    }

    if (events.empty())
        return fail (name + " contains no playable MIDI events");

    // Events at equal times keep their track order and their order within a track, which leaves an
    // inserted note-off ahead of the note-on it makes room for.
    std::stable_sort (events.begin(), events.end(),
                      [] (const LoadedMidiFile::Event& a, const LoadedMidiFile::Event& b) { return a.time < b.time; });

    // Leaves a quarter of a second after the last event. Must be set before buildNoteSpans, which
    // uses it as the end of unclosed notes.
    result->lengthSeconds = (double) events.back().time + 0.25;

    buildNoteSpans (*result);
    buildChasePoints (*result);

    const auto elapsedMs = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks) * 1000.0;

    logLine ("MidiFilePlayer: loaded " + name + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 "))
             + juce::String (result->trackCount) + " tracks, "
             + juce::String ((int) events.size()) + " events, "
             + juce::String (result->lengthSeconds, 1) + "s, "
             + juce::String ((int) result->barTimes.size()) + " bars, "
             + juce::String ((int) result->segments.size()) + " tempo/meter segs, "
             + juce::String ((int) result->chasePoints.size()) + " chase points/"
             + juce::String ((int) result->chaseOpenNotes.size()) + " open, type "
             + juce::String (fileType) + ", timeFormat " + juce::String (timeFormat)
             + ", parsed in " + juce::String (elapsedMs, 1) + " ms");

    return { std::move (result), {} };
}

//==============================================================================
double MidiFilePlayer::bpmFromFileName (const juce::String& fileName)
{
    const auto name = fileName.upToLastOccurrenceOf (".", false, false);
    const auto lower = name.toLowerCase();
    const auto length = name.length();

    auto isSeparator = [] (juce::juce_wchar c) { return c == ' ' || c == '-' || c == ':' || c == '_'; };
    auto isNumberChar = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isDigit (c) || c == '.'; };

    for (auto at = lower.indexOf ("bpm"); at >= 0; at = lower.indexOf (at + 1, "bpm"))
    {
        auto end = at;

        while (end > 0 && isSeparator (name[end - 1]))
            --end;

        auto start = end;

        while (start > 0 && isNumberChar (name[start - 1]))
            --start;

        auto candidate = platform::numberFromText (name.substring (start, end)).value_or (0.0);

        // No number counts as 0 and so falls out of range like an unusable one: "Take 500 bpm 120"
        // rejects 500 and reads 120.
        if (candidate < 20.0 || candidate > 400.0)
        {
            auto from = at + 3;

            while (from < length && isSeparator (name[from]))
                ++from;

            auto to = from;

            while (to < length && isNumberChar (name[to]))
                ++to;

            candidate = platform::numberFromText (name.substring (from, to)).value_or (0.0);
        }

        if (candidate >= 20.0 && candidate <= 400.0)
            return candidate;
    }

    return 0.0;
}
