/*
 * Turns a loaded MIDI file into a stream of messages, one audio block at a time. The setters and
 * request methods mostly leave flags and values behind; process picks them up at the start of a
 * block and applies them in a fixed order: releases, pause or resume, seek, restrike, lead-in,
 * then the events of the block's time window. soundingCounts, soundingTotal and sustainMask record
 * what the player has left ringing, and emitEvent, releaseNotes and chaseTo keep them in step with
 * what they send. setFile and prepare change the same state without a lock, so they must not
 * overlap with process.
 */
#include "instruments/MidiFilePlayer.h"

#include "instruments/LoadedMidiFile.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bounds the work of one block; what is left over follows at the start of the next block.
constexpr int maxEventsPerWindow = 1024;

/** Truncates toward zero and clamps to lo..hi, without ever converting an out-of-range double. */
int truncateClamped (double value, int lo, int hi) noexcept
{
    // Written as a negated comparison so that NaN also ends up at lo.
    if (! (value > (double) lo))
        return lo;

    if (value >= (double) hi)
        return hi;

    return juce::jlimit (lo, hi, (int) value);
}

juce::uint8 audibleVelocity (int velocity) noexcept
{
    // A note-on with velocity 0 means note-off in MIDI, so 0 becomes 100 to make sure the note is
    // struck.
    return (juce::uint8) (velocity == 0 ? 100 : std::min (velocity, 127));
}

void addMessage (juce::MidiBuffer& buffer, juce::uint8 b0, juce::uint8 b1, juce::uint8 b2, int offset)
{
    const juce::uint8 bytes[] { b0, b1, b2 };
    buffer.addEvent (bytes, 3, offset);
}

void addSustain (juce::MidiBuffer& buffer, int channel, juce::uint8 value, int offset)
{
    addMessage (buffer, (juce::uint8) (0xb0 | channel), 64, value, offset);
}

void addNoteOff (juce::MidiBuffer& buffer, int channel, int note, int offset)
{
    addMessage (buffer, (juce::uint8) (0x80 | channel), (juce::uint8) note, 0, offset);
}

void addNoteOn (juce::MidiBuffer& buffer, int channel, int note, juce::uint8 velocity, int offset)
{
    addMessage (buffer, (juce::uint8) (0x90 | channel), (juce::uint8) note, velocity, offset);
}

bool isNoteOnEvent (const LoadedMidiFile::Event& e) noexcept
{
    return (e.bytes[0] & 0xf0) == 0x90 && e.length == 3 && e.bytes[2] > 0;
}

bool isNoteOffEvent (const LoadedMidiFile::Event& e) noexcept
{
    // A note-on status with velocity 0, or with its velocity byte missing, counts as a note-off.
    const auto type = e.bytes[0] & 0xf0;
    return type == 0x80 || (type == 0x90 && (e.length < 3 || e.bytes[2] == 0));
}

bool isSustainEvent (const LoadedMidiFile::Event& e) noexcept
{
    return (e.bytes[0] & 0xf0) == 0xb0 && e.length == 3 && e.bytes[1] == 64;
}

/** Note messages whose key byte is outside 0..127 are malformed; they are never tracked or sent. */
bool hasValidNote (const LoadedMidiFile::Event& e) noexcept
{
    return e.length >= 2 && e.bytes[1] <= 127;
}

juce::uint16 withSustain (juce::uint16 mask, int channel, int value) noexcept
{
    // Controller values from 64 up mean pedal down: 64 on channel index 2 sets bit 2 (value 4), 63
    // clears it.
    return value >= 64 ? (juce::uint16) (mask | (1u << channel)) : (juce::uint16) (mask & ~(1u << channel));
}
} // namespace

//==============================================================================
MidiFilePlayer::MidiFilePlayer() = default;
MidiFilePlayer::~MidiFilePlayer() = default;

// Returns the previous file instead of destroying it, so the caller decides where its memory is
// freed.
std::unique_ptr<LoadedMidiFile> MidiFilePlayer::setFile (std::unique_ptr<LoadedMidiFile> newFile)
{
    auto previous = std::move (file);
    file = std::move (newFile);

    position = 0.0;
    blockStartPosition = 0.0;
    readIndex = 0;
    // The sounding counts and the sustain mask stay: the release request that precedes a file
    // change sends their note-offs and pedal-ups, so nothing keeps ringing on the instrument.

    barTimes = file != nullptr ? std::make_shared<const std::vector<float>> (file->barTimes) : nullptr;
    // Like barTimes, this is a fresh shared copy, so a holder of the earlier list can go on
    // reading it after the change.
    noteSpans = file != nullptr ? std::make_shared<const std::vector<NoteSpan>> (file->noteSpans) : nullptr;

    loaded = file != nullptr;
    lengthSeconds = file != nullptr ? file->lengthSeconds : 0.0;
    trackCount = file != nullptr ? file->trackCount : 0;

    // Without a file, the last tempo and meter values remain.
    if (file != nullptr)
    {
        fileBpm = file->fileBpm;
        tempoHint = file->tempoHint;
        numerator = file->numerator;
        denominator = file->denominator;
    }

    publishedPosition = 0.0;
    // getPositionInfo passes this count on, so a reader can tell a jump from steady progress.
    ++jumpCount;
    return previous;
}

void MidiFilePlayer::prepare (double newSampleRate)
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    // Nothing is sent here, as there is no output buffer. The player just forgets its notes, and
    // emitEvent will drop later note-offs for them.
    clearNoteTables();
    blockStartPosition = position;
}

void MidiFilePlayer::clearNoteTables() noexcept
{
    for (auto& row : soundingCounts)
        row.fill (0);

    for (auto& row : lastVelocities)
        row.fill (0);

    soundingTotal = 0;
    sustainMask = 0;
}

void MidiFilePlayer::setPlaying (bool shouldPlay)
{
    if (shouldPlay)
    {
        silentChase = false;

        // Only a start from standstill may rewind or add a lead-in; a repeated play call while
        // running changes neither.
        if (! playing.load() && loaded.load())
        {
            // Uses the position process last published. In a 60 s file, 59.9995 counts as the end.
            const auto shownPosition = publishedPosition.load();
            const auto length = lengthSeconds.load();

            // Play at the end of a file plays it again from the beginning.
            const auto atEnd = length > 0.0 && shownPosition >= length - 0.001;

            if (atEnd)
                requestSeek (0.0);

            if (atEnd || std::abs (shownPosition) <= 0.001)
                pendingLeadIn = leadInSeconds.load();
        }
    }

    // Set last, so a block that sees playing also finds the seek and the lead-in requested above.
    playing = shouldPlay;
}

void MidiFilePlayer::requestSeek (double seconds)
{
    // The target is written before the flag, so process never takes the flag with an older target.
    // Negative values and NaN become 0, and of several requests before one block the latest wins.
    seekTarget = seconds > 0.0 ? seconds : 0.0;
    seekRequested = true;
}

void MidiFilePlayer::requestReleaseAll() noexcept
{
    releaseAllRequested = true;
}

void MidiFilePlayer::requestRestrike() noexcept
{
    restrikeRequested = true;
}

void MidiFilePlayer::requestReleaseExcept (juce::uint64 keepLow, juce::uint64 keepHigh, juce::uint16 sustainChannels) noexcept
{
    keepNotesLow.store (keepLow, std::memory_order_relaxed);
    keepNotesHigh.store (keepHigh, std::memory_order_relaxed);
    keepSustainChannels.store (sustainChannels, std::memory_order_relaxed);
    // The release store publishes the three relaxed values above; it pairs with the acquire
    // exchange in process.
    releaseExceptRequested.store (true, std::memory_order_release);
}

//==============================================================================
bool MidiFilePlayer::passesTrackFilter (int track) const noexcept
{
    // Tracks from 31 up share bit 31, so they are muted and soloed together.
    const auto bit = 1u << std::min (track, 31);

    // Any solo overrides all mutes: with just bit 2 set, track 2 plays even if it is also muted.
    if (blockSoloMask != 0)
        return (blockSoloMask & bit) != 0;

    return (blockMuteMask & bit) == 0;
}

int MidiFilePlayer::firstEventNotBefore (double seconds) const noexcept
{
    if (file == nullptr)
        return 0;

    // Narrowed to float, the precision of the stored times, so an event exactly at the target
    // compares equal and is included. The search relies on events being sorted by time.
    const auto target = (float) seconds;
    const auto& events = file->events;
    auto it = std::lower_bound (events.begin(), events.end(), target,
                                [] (const LoadedMidiFile::Event& e, float t) { return e.time < t; });
    return (int) (it - events.begin());
}

void MidiFilePlayer::emitEvent (int eventIndex, int offset, juce::MidiBuffer& output)
{
    const auto& e = file->events[(size_t) eventIndex];
    const auto type = e.bytes[0] & 0xf0;
    const auto channel = e.bytes[0] & 0x0f;

    if (type == 0xc0 && ! blockSendProgramChanges)
        return;

    const auto noteOn = isNoteOnEvent (e);
    const auto noteOff = ! noteOn && isNoteOffEvent (e);

    if ((noteOn || noteOff) && ! hasValidNote (e))
        return;

    // A note-off passes whenever the player has that note sounding, whatever the track and drum
    // filters say now: they may have changed since its note-on, and the note must not hang.
    if (noteOff)
    {
        auto& count = soundingCounts[(size_t) channel][e.bytes[1]];

        // The player has no such note sounding, for example because its note-on was muted, so the
        // note-off is dropped.
        if (count == 0)
            return;

        --count;
        --soundingTotal;
        output.addEvent (e.bytes, e.length, offset);
        return;
    }

    // Channel index 9 is MIDI channel 10.
    if (channel == 9 && blockMuteChannel10)
        return;

    if (! passesTrackFilter (e.track))
        return;

    if (noteOn)
    {
        auto& count = soundingCounts[(size_t) channel][e.bytes[1]];

        // The count stops at 255 and the total stops with it, so soundingTotal stays the sum of
        // the table. The message itself is still sent.
        if (count < 255)
        {
            ++count;
            ++soundingTotal;
        }

        lastVelocities[(size_t) channel][e.bytes[1]] = e.bytes[2];
    }
    else if (isSustainEvent (e))
    {
        sustainMask = withSustain (sustainMask, channel, e.bytes[2]);
    }

    output.addEvent (e.bytes, e.length, offset);
}

// Sends the events from readIndex on that lie before to, and moves readIndex past them. File time
// from maps to startOffset in the block.
void MidiFilePlayer::emitRange (double from, double to, int numSamples, int startOffset, juce::MidiBuffer& output)
{
    const auto& events = file->events;
    // At 48000 Hz and tempo scale 2 this is 24000, so an event 0.015625 s after from lands 375
    // samples after startOffset. The lower bound avoids dividing by zero.
    const auto samplesPerFileSecond = sampleRate / std::max (blockTempoScale, 1e-9);
    const auto lastOffset = numSamples - 1;

    for (int emitted = 0; emitted < maxEventsPerWindow && readIndex < (int) events.size(); ++emitted)
    {
        const auto time = (double) events[(size_t) readIndex].time;

        // The end is exclusive: an event exactly at to belongs to the next window, so none is sent
        // twice.
        if (! (time < to))
            break;

        // Events at or before from, such as those the limit left over from the last block, go out
        // at the window's start.
        const auto offset = time <= from ? startOffset
                                         : truncateClamped ((double) startOffset + (time - from) * samplesPerFileSecond, 0, lastOffset);
        emitEvent (readIndex++, juce::jlimit (0, lastOffset, offset), output);
    }
}

void MidiFilePlayer::releaseNotes (int offset, juce::uint64 keepLow, juce::uint64 keepHigh,
                                   juce::uint16 sustainChannels, juce::MidiBuffer& output)
{
    // With nothing sounding and no pedal down, this returns before the sustainChannels pedals are
    // pressed.
    if (soundingTotal <= 0 && sustainMask == 0)
        return;

    // Pedals go up before the note-offs, so the released notes really end instead of ringing on.
    for (int channel = 0; channel < 16; ++channel)
        if ((sustainMask & (1u << channel)) != 0)
            addSustain (output, channel, 0, offset);

    sustainMask = 0;

    for (int channel = 0; channel < 16; ++channel)
    {
        for (int note = 0; note < 128; ++note)
        {
            auto& count = soundingCounts[(size_t) channel][(size_t) note];

            if (count == 0)
                continue;

            // Kept notes are forgotten too: they ring on, but the player no longer owns them and
            // will drop the file's later note-off for them.
            count = 0;
            const auto word = note < 64 ? keepLow : keepHigh;
            // Note 72 is above 63, so it is looked up in keepHigh at bit 72 & 63 = 8. The masks
            // apply to the key on all channels.
            const auto kept = ((word >> (note & 63)) & 1u) != 0;

            if (! kept)
                addNoteOff (output, channel, note, offset);
        }
    }

    soundingTotal = 0;

    // sustainMask stays 0 for these pedals, so the player will not lift them itself.
    for (int channel = 0; channel < 16; ++channel)
        if ((sustainChannels & (1u << channel)) != 0)
            addSustain (output, channel, 127, offset);
}

// Works out which notes and pedals the file has down just before readIndex, then sends the
// difference from what is sounding now. Notes wanted both before and after ring on without a new
// attack. readIndex must already be at the new position.
void MidiFilePlayer::chaseTo (juce::MidiBuffer& output, juce::MidiBuffer& instrumentExclusion)
{
    // chaseVelocities needs no clearing: its values are used only for keys with a count above 0,
    // and countNoteOn has written those.
    for (auto& row : chaseCounts)
        row.fill (0);

    juce::uint16 replayedSustain = 0;
    int replayFrom = 0;

    auto countNoteOn = [this] (const LoadedMidiFile::Event& e)
    {
        auto& count = chaseCounts[(size_t) (e.bytes[0] & 0x0f)][e.bytes[1]];

        if (count < 255)
            ++count;

        chaseVelocities[(size_t) (e.bytes[0] & 0x0f)][e.bytes[1]] = e.length >= 3 ? e.bytes[2] : 100;
    };

    auto passesFilters = [this] (const LoadedMidiFile::Event& e)
    {
        return hasValidNote (e) && ! ((e.bytes[0] & 0x0f) == 9 && blockMuteChannel10) && passesTrackFilter (e.track);
    };

    if (file != nullptr && ! file->chasePoints.empty())
    {
        // With a chaseStep of 2048 and readIndex 5000 this is point 2, whose eventIndex is where
        // the replay starts. Without chase points the replay runs from event 0.
        const auto pointIndex = std::min ((size_t) (readIndex / std::max (1, file->chaseStep)), file->chasePoints.size() - 1);
        const auto& point = file->chasePoints[pointIndex];

        for (int i = 0; i < point.openNoteCount; ++i)
        {
            const auto& e = file->events[(size_t) file->chaseOpenNotes[(size_t) (point.firstOpenNote + i)]];

            if (passesFilters (e))
                countNoteOn (e);
        }

        replayedSustain = point.sustainMask;
        replayFrom = point.eventIndex;
    }

    for (int i = replayFrom; file != nullptr && i < readIndex; ++i)
    {
        const auto& e = file->events[(size_t) i];

        if (isSustainEvent (e))
        {
            replayedSustain = withSustain (replayedSustain, e.bytes[0] & 0x0f, e.bytes[2]);
        }
        else if (isNoteOnEvent (e))
        {
            if (passesFilters (e))
                countNoteOn (e);
        }
        else if (isNoteOffEvent (e) && hasValidNote (e))
        {
            // A note-off whose note-on the filters left out finds a count of 0 and changes
            // nothing.
            auto& count = chaseCounts[(size_t) (e.bytes[0] & 0x0f)][e.bytes[1]];

            if (count > 0)
                --count;
        }
    }

    // The pedals now down are lifted first, otherwise the note-offs below would leave notes
    // ringing. The pedals that belong to the new position go down after the notes.
    for (int channel = 0; channel < 16; ++channel)
        if ((sustainMask & (1u << channel)) != 0)
            addSustain (output, channel, 0, 0);

    const auto hideFromInstrument = silentChase.load();
    int total = 0;

    for (int channel = 0; channel < 16; ++channel)
    {
        for (int note = 0; note < 128; ++note)
        {
            auto& current = soundingCounts[(size_t) channel][(size_t) note];
            const auto wanted = chaseCounts[(size_t) channel][(size_t) note];
            const auto velocity = chaseVelocities[(size_t) channel][(size_t) note];

            if (current == 0 && wanted > 0)
            {
                addNoteOn (output, channel, note, audibleVelocity (velocity), 0);

                // In a silent chase the struck notes are also listed in the second buffer.
                if (hideFromInstrument)
                    addNoteOn (instrumentExclusion, channel, note, audibleVelocity (velocity), 0);

                lastVelocities[(size_t) channel][(size_t) note] = velocity == 0 ? 100 : velocity;
            }
            else if (current > 0 && wanted == 0)
            {
                addNoteOff (output, channel, note, 0);
            }
            else if (current > 0)
            {
                lastVelocities[(size_t) channel][(size_t) note] = velocity;
            }

            // The full count is taken over although one note-on was sent: with two overlapping
            // note-ons before the position, both later note-offs still pass emitEvent.
            current = wanted;
            total += wanted;
        }
    }

    soundingTotal = total;

    for (int channel = 0; channel < 16; ++channel)
        if ((replayedSustain & (1u << channel)) != 0)
            addSustain (output, channel, 127, 0);

    sustainMask = replayedSustain;
}

// Strikes each sounding key again with its last velocity. The counts stay as they are, since each
// note-off is followed at once by a note-on.
void MidiFilePlayer::restrike (juce::MidiBuffer& output)
{
    for (int channel = 0; channel < 16; ++channel)
    {
        for (int note = 0; note < 128; ++note)
        {
            if (soundingCounts[(size_t) channel][(size_t) note] == 0)
                continue;

            addNoteOff (output, channel, note, 0);
            addNoteOn (output, channel, note, audibleVelocity (lastVelocities[(size_t) channel][(size_t) note]), 0);
        }
    }
}

//==============================================================================
void MidiFilePlayer::process (juce::MidiBuffer& output, juce::MidiBuffer& instrumentExclusion, int numSamples)
{
    // Returns before any flag is taken, so pending requests wait for the next usable block.
    if (numSamples <= 0 || ! (sampleRate > 0.0))
        return;

    // One copy for the whole block, so a change made meanwhile cannot apply to half of its events.
    blockMuteMask = trackMuteMask.load (std::memory_order_relaxed);
    blockSoloMask = trackSoloMask.load (std::memory_order_relaxed);
    blockMuteChannel10 = muteChannel10.load (std::memory_order_relaxed);
    blockSendProgramChanges = sendProgramChanges.load (std::memory_order_relaxed);
    blockTempoScale = tempoScale.load (std::memory_order_relaxed);

    // Runs before the full release. If both are requested, this one empties the tables, so the
    // full release finds nothing to do and the kept notes ring on.
    if (releaseExceptRequested.exchange (false, std::memory_order_acquire))
        releaseNotes (0, keepNotesLow.load (std::memory_order_relaxed), keepNotesHigh.load (std::memory_order_relaxed),
                      keepSustainChannels.load (std::memory_order_relaxed), output);

    if (releaseAllRequested.exchange (false))
        releaseNotes (0, 0, 0, 0, output);

    // Pausing lets the notes go as released keys would; playing on strikes again what sounds at
    // the position (a seek in the same block has done that already).
    const auto playingNow = playing.load();
    // Play state is compared with the last block's, so each pause or resume is acted on once.
    const auto pausedNow = wasPlaying && ! playingNow;
    const auto resumedNow = ! wasPlaying && playingNow;
    wasPlaying = playingNow;

    if (pausedNow)
        releaseNotes (0, 0, 0, 0, output);

    const auto seekNow = seekRequested.exchange (false);

    if (seekNow)
    {
        const auto length = file != nullptr ? file->lengthSeconds : 0.0;
        // Without a file the length is 0, so the position becomes 0 and chaseTo just releases what
        // still sounds.
        position = juce::jlimit (0.0, length, seekTarget.load());
        readIndex = firstEventNotBefore (position);
        chaseTo (output, instrumentExclusion);
        ++jumpCount;
    }
    else if (resumedNow && file != nullptr)
    {
        chaseTo (output, instrumentExclusion);
    }

    // After the chase, so it strikes the notes of the new position and not those of the old one.
    if (restrikeRequested.exchange (false) && soundingTotal > 0)
        restrike (output);

    const auto leadIn = pendingLeadIn.exchange (0.0);

    // Position counts file seconds, so the lead-in is scaled: 2 s at tempo scale 0.5 starts at
    // -1.0 and still lasts 2 s of real time.
    if (leadIn > 0.0 && std::abs (position) <= 0.001)
        position = -leadIn * blockTempoScale;

    // Taken before the window advances, because getPositionInfo describes the start of the block.
    blockStartPosition = position;

    auto publish = [this] { publishedPosition.store (position, std::memory_order_relaxed); };

    if (file == nullptr || file->events.empty() || ! (file->lengthSeconds > 0.0) || ! playing.load())
    {
        publish();
        return;
    }

    const auto length = file->lengthSeconds;
    const auto samplesPerFileSecond = sampleRate / std::max (blockTempoScale, 1e-9);
    // The block's length in file seconds: 480 samples at 48000 Hz and tempo scale 1.5 give 0.015.
    auto window = numSamples / sampleRate * blockTempoScale;
    auto startOffset = 0;

    if (position < 0.0)
    {
        if (position + window <= 0.0)
        {
            position += window;
            publish();
            return;
        }

        // The file starts inside this block. For 1500 samples at 48000 Hz and scale 1, position
        // -0.015625 gives offset 750 and leaves half of the 0.03125 s window for events.
        startOffset = truncateClamped (-position * samplesPerFileSecond, 0, numSamples - 1);
        window += position;
        position = 0.0;
    }

    const auto windowStart = position;
    const auto to = std::min (length, position + window);
    emitRange (position, to, numSamples, startOffset, output);
    position = to;

    if (to < length - 1e-9)
    {
        publish();
        return;
    }

    const auto endOffset = truncateClamped ((double) startOffset + (length - windowStart) * samplesPerFileSecond, 0, numSamples - 1);
    // Events at the very end lie outside the exclusive window, so whatever still sounds is let go
    // here, before a stop or a loop.
    releaseNotes (endOffset, 0, 0, 0, output);
    ++jumpCount;

    if (! loop.load())
    {
        playing = false;
        // Cleared along with playing, so the next block does not take this stop for a pause.
        // Leaving position at length is what lets setPlaying see the end and rewind.
        wasPlaying = false;
        position = length;
        publish();
        return;
    }

    position = 0.0;
    readIndex = 0;
    // The part of the window beyond the file's end plays from the beginning, starting at
    // endOffset: with a 0.010 s window and 0.004 s left in the file, 0.006 s remain.
    const auto remaining = window - (to - windowStart);

    if (remaining > 0.0)
    {
        // A block wraps at most once; a file shorter than the remainder stops at its end and wraps
        // in the next block.
        const auto end = std::min (length, remaining);
        emitRange (0.0, end, numSamples, endOffset, output);
        position = end;
    }

    publish();
}

PlayerPositionInfo MidiFilePlayer::getPositionInfo() const noexcept
{
    PlayerPositionInfo info;

    if (file == nullptr || file->segments.empty() || ! playing.load())
        return info;

    const auto& segments = file->segments;
    const auto start = (float) blockStartPosition;
    auto it = std::upper_bound (segments.begin(), segments.end(), start,
                                [] (float t, const LoadedMidiFile::Segment& s) { return t < s.startTime; });
    // The segment before the first one that starts later is the current one. During a lead-in the
    // time is negative, so the first segment is used.
    const auto& segment = it == segments.begin() ? segments.front() : *(it - 1);

    const auto q = std::max ((double) segment.secondsPerQuarter, 1e-9);
    const auto b = std::max ((double) segment.quartersPerBar, 1e-9);
    // Quarter notes since the start of the bar that contains the segment's tempo or meter change.
    const auto a = (blockStartPosition - segment.startTime) / q + segment.startQuarter - segment.barStartQuarter;
    // Rounding down keeps lead-in beats positive: in 4/4, a = -1 gives k = -1 and beat (-1 + 4) *
    // 4 * 0.25 = 3 of the bar before.
    const auto k = std::floor (a / b);

    info.valid = true;
    // The tempo as heard: 0.5 s per quarter at scale 1.5 gives 180.
    info.bpm = 60.0 / q * blockTempoScale;
    info.tempoKnown = tempoHint > 0.0;
    info.numerator = segment.numerator;
    info.denominator = segment.denominator;
    info.bar = (int) juce::jlimit (-2147483648.0, 2147483647.0, k + segment.barIndex);
    // Counts in units of the denominator: in 6/8 a bar has 3 quarters, so a = 4 gives k = 1 and
    // beat (4 - 3) * 8 * 0.25 = 2.
    info.beatInBar = (a - k * b) * segment.denominator * 0.25;
    info.jumpCount = jumpCount.load();
    return info;
}
