#pragma once

#include "instruments/MidiFilePlayer.h"

/** A MIDI file read and analysed for playback: one flat, time-sorted list of playable events plus
    what the player and the displays need precomputed. Immutable once loaded. */
struct LoadedMidiFile
{
    /** One playable channel-voice message. */
    struct Event
    {
        float time = 0.0f;                // seconds, never negative
        juce::uint8 bytes[3] {};          // bytes beyond the length are 0
        juce::uint8 length = 0;           // 1..3
        juce::uint8 track = 0;            // track index, 31 for tracks 31 and beyond
    };

    /** The notes and pedals that sound just before the event at eventIndex, so a seek can start
        from here instead of the file's beginning. */
    struct ChasePoint
    {
        juce::int32 eventIndex = 0;
        juce::int32 firstOpenNote = 0; // index into chaseOpenNotes
        juce::int32 openNoteCount = 0;
        juce::uint16 sustainMask = 0;  // bit c = sustain down on MIDI channel c + 1
    };

    /** One stretch of constant tempo and meter, for the metronome's file clock. */
    struct Segment
    {
        float startTime = 0.0f;          // seconds
        double startQuarter = 0.0;       // quarter notes from the file start
        float secondsPerQuarter = 0.5f;
        double barStartQuarter = 0.0;    // start of the bar that contains the change
        float quartersPerBar = 4.0f;
        juce::int32 barIndex = 0;        // 0-based number of that bar
        juce::uint8 numerator = 4;       // 1..32
        juce::uint8 denominator = 4;     // 1..32
    };

    std::vector<Event> events;
    double lengthSeconds = 0.0;
    int trackCount = 0;
    double fileBpm = 120.0;
    double tempoHint = 0.0; // 0 when neither the file nor its name gives a tempo
    int numerator = 4;
    int denominator = 4;
    std::vector<float> barTimes;
    std::vector<MidiFilePlayer::NoteSpan> noteSpans;
    std::vector<Segment> segments;
    std::vector<ChasePoint> chasePoints;
    std::vector<juce::int32> chaseOpenNotes;
    int chaseStep = 2048;
};

/** The outcome of MidiFilePlayer::loadFile: a file, or an error text for the user. */
struct MidiFileLoadResult
{
    std::unique_ptr<LoadedMidiFile> file;
    juce::String error;
};
