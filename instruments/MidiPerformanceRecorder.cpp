#include "instruments/MidiPerformanceRecorder.h"

#include "platform/CrashSignals.h"

#include <cmath>

juce::File MidiPerformanceRecorder::defaultOutputFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Tonefold Recordings");
}

MidiPerformanceRecorder::MidiPerformanceRecorder (const juce::File& folder)
    : outputFolder (folder)
{
}

MidiPerformanceRecorder::~MidiPerformanceRecorder()
{
    // The timer thread must be gone before the queue and the sequence it drains.
    stopTimer();
}

void MidiPerformanceRecorder::start (double newTempo, double newSampleRate, int newNumerator, int newDenominator)
{
    if (recording.load())
        return;

    readIndex = 0;
    writeIndex = 0;
    clockPosition = 0;
    sequence.clear();

    tempo = newTempo > 0.0 ? newTempo : 120.0;
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    numerator = newNumerator > 0 ? newNumerator : 4;
    denominator = newDenominator > 0 ? newDenominator : 4;

    recording = true;
    startTimer (4);
}

void MidiPerformanceRecorder::push (juce::int64 samplePosition, const juce::MidiMessage& message) noexcept
{
    const auto length = message.getRawDataSize();

    if (! recording.load (std::memory_order_relaxed) || length < 1 || length > 3)
        return;

    const auto write = writeIndex.load (std::memory_order_relaxed);
    const auto read = readIndex.load (std::memory_order_acquire);
    const auto freeSlots = ((read - write - 1) % queueCapacity + queueCapacity) % queueCapacity;

    if (freeSlots == 0)
        return;

    auto& slot = slots[(size_t) write];
    slot.position = samplePosition;
    std::copy (message.getRawData(), message.getRawData() + length, slot.bytes);
    slot.length = (juce::uint8) length;

    writeIndex.store ((write + 1) % queueCapacity, std::memory_order_release);
}

void MidiPerformanceRecorder::advance (juce::int64 samplePosition) noexcept
{
    if (recording.load (std::memory_order_relaxed))
        clockPosition.store (samplePosition, std::memory_order_relaxed);
}

void MidiPerformanceRecorder::hiResTimerCallback()
{
    platform::ensureAlternateSignalStack();
    drain();
}

void MidiPerformanceRecorder::drain()
{
    const auto samplesPerQuarter = sampleRate * 60.0 / tempo;
    auto read = readIndex.load (std::memory_order_relaxed);
    const auto write = writeIndex.load (std::memory_order_acquire);

    while (read != write)
    {
        const auto& slot = slots[(size_t) read];
        sequence.addEvent (juce::MidiMessage (slot.bytes, slot.length, (double) slot.position / samplesPerQuarter));
        read = (read + 1) % queueCapacity;
    }

    readIndex.store (read, std::memory_order_release);
}

juce::File MidiPerformanceRecorder::stopAndSave()
{
    if (! recording.exchange (false))
        return {};

    lastSaveFailed = false;

    stopTimer();
    drain();
    sequence.updateMatchedPairs();

    if (sequence.getNumEvents() == 0)
    {
        sequence.clear();
        return {};
    }

    const auto samplesPerQuarter = sampleRate * 60.0 / tempo;
    endHeldNotes (juce::jmax (sequence.getEndTime(), (double) clockPosition.load() / samplesPerQuarter));

    // Tempo and meter first, at tick 0, so every reader knows them before the first note.
    const auto microsecondsPerQuarter = juce::roundToInt (juce::jlimit (1.0, 16777215.0, 60000000.0 / tempo));
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter), 0.0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator), 0.0);

    for (const auto* holder : sequence)
    {
        auto message = holder->message;
        message.setTimeStamp (message.getTimeStamp() * ticksPerQuarterNote);
        track.addEvent (message);
    }

    track.sort();
    track.updateMatchedPairs();

    // A key let go within the block it was struck in would land on the note-on's tick, and a file
    // reader puts a note-off before a note-on of the same tick: the note would hang. Such a note
    // lasts one tick instead.
    auto moved = false;

    for (const auto* holder : track)
    {
        auto* noteOff = holder->noteOffObject;

        if (! holder->message.isNoteOn() || noteOff == nullptr)
            continue;

        const auto onTick = std::round (holder->message.getTimeStamp());

        if (std::round (noteOff->message.getTimeStamp()) <= onTick)
        {
            noteOff->message.setTimeStamp (onTick + 1.0);
            moved = true;
        }
    }

    if (moved)
    {
        track.sort();
        track.updateMatchedPairs();
    }

    const auto folder = getOutputFolder();
    folder.createDirectory();

    const auto name = "Tonefold Performance " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H.%M.%S") + ".mid";
    auto file = folder.getChildFile (name);

    // A second take within the same second gets its own name instead of replacing the first.
    if (file.exists())
        file = file.getNonexistentSibling (true);

    const auto written = writeTake (file, track);
    sequence.clear();

    if (! written)
    {
        file.deleteFile();
        lastSaveFailed = true;
        return {};
    }

    const juce::ScopedLock sl (lock);
    lastFile = file;
    return file;
}

void MidiPerformanceRecorder::endHeldNotes (double endQuarters)
{
    // A note without its note-off would sound on for ever in a player, and the file would end
    // at the last note-on; a pedal left down would hold every later note. A note-off never
    // shares its note-on's tick: readers put offs before ons at one time, which would leave the
    // note sounding.
    constexpr auto oneTick = 1.0 / ticksPerQuarterNote;
    juce::Array<juce::MidiMessage> endings;
    std::array<bool, 16> pedalDown {};

    for (const auto* holder : sequence)
    {
        const auto& message = holder->message;

        if (message.isNoteOn() && holder->noteOffObject == nullptr)
            endings.add (juce::MidiMessage::noteOff (message.getChannel(), message.getNoteNumber())
                             .withTimeStamp (juce::jmax (endQuarters, message.getTimeStamp() + oneTick)));
        else if (message.isSustainPedalOn())
            pedalDown[(size_t) message.getChannel() - 1] = true;
        else if (message.isSustainPedalOff())
            pedalDown[(size_t) message.getChannel() - 1] = false;
    }

    for (int channel = 1; channel <= 16; ++channel)
        if (pedalDown[(size_t) channel - 1])
            endings.add (juce::MidiMessage::controllerEvent (channel, 64, 0).withTimeStamp (endQuarters));

    for (const auto& message : endings)
        sequence.addEvent (message);

    if (! endings.isEmpty())
        sequence.updateMatchedPairs();
}

bool MidiPerformanceRecorder::writeTake (const juce::File& file, const juce::MidiMessageSequence& track) const
{
    juce::FileOutputStream out (file, 16384);

    if (! out.openedOk())
        return false;

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarterNote);
    midi.addTrack (track);

    if (! midi.writeTo (out, 1))
        return false;

    out.flush();
    return out.getStatus().wasOk();
}

void MidiPerformanceRecorder::setOutputFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return;

    const juce::ScopedLock sl (lock);
    outputFolder = folder;
}

juce::File MidiPerformanceRecorder::getOutputFolder() const
{
    const juce::ScopedLock sl (lock);
    return outputFolder;
}

juce::File MidiPerformanceRecorder::getLastFile() const
{
    const juce::ScopedLock sl (lock);
    return lastFile;
}
