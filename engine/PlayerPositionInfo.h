#pragma once

/** Where the MIDI file player stands at the start of a block, as the metronome follows it.
    The defaults are what the metronome receives while it does not follow a playing file. */
struct PlayerPositionInfo
{
    bool valid = false;        // the player plays a file and the metronome follows it
    double bpm = 120.0;
    bool tempoKnown = true;    // the file states its tempo
    int numerator = 4;
    int denominator = 4;
    int bar = 0;               // 0-based
    double beatInBar = 0.0;    // in units of the denominator's note value
    int jumpCount = 0;         // changes whenever the player seeks or loads
};
