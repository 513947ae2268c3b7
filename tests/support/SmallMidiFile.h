#pragma once

#include "instruments/LoadedMidiFile.h"

#include <memory>
#include <vector>

namespace tonefold::test
{
/** A loaded file without reading one: middle C held from the start until half a second before
    the end, with the given bar starts. */
inline std::unique_ptr<LoadedMidiFile> makeHeldNoteFile (double lengthSeconds, std::vector<float> barTimes = {})
{
    auto file = std::make_unique<LoadedMidiFile>();
    file->lengthSeconds = lengthSeconds;
    file->trackCount = 1;

    LoadedMidiFile::Event on;
    on.time = 0.0f;
    on.bytes[0] = 0x90;
    on.bytes[1] = 60;
    on.bytes[2] = 90;
    on.length = 3;

    auto off = on;
    off.time = (float) juce::jmax (0.0, lengthSeconds - 0.5);
    off.bytes[0] = 0x80;
    off.bytes[2] = 0;

    file->events = { on, off };
    file->barTimes = std::move (barTimes);
    return file;
}

/** Writes a Standard MIDI File of one track, middle C held for some quarter notes (480 ticks to
    the quarter), over whatever the file held. */
inline juce::File writeHeldNoteMidiFile (const juce::File& file, int quarterNotes = 1)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0 * quarterNotes);
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);

    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}
} // namespace tonefold::test
