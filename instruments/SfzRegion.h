#pragma once

#include <juce_core/juce_core.h>

/** One playable zone of an SFZ instrument: which sample sounds for which keys and velocities,
    and how. A region starts as a copy of the header above it (control, global, master, group),
    then takes its own opcodes, so the same class describes every level of the hierarchy. */
class SfzRegion final
{
public:
    enum class LoopMode
    {
        unset,          // falls back to the sample file's own loop, if it has one
        noLoop,
        oneShot,
        loopContinuous,
        loopSustain
    };

    enum class Trigger
    {
        attack,       // every note-on
        first,        // a note-on while no other key is held
        legato,       // a note-on while another key is held
        release,      // the note's end: the key let go, or the pedal lifted after it
        releaseKey    // the key let go, even while the pedal holds the note
    };

    /** What became of one opcode. */
    enum class OpcodeResult
    {
        applied,
        unknown,       // not an opcode this player reads: ignored
        unsupported,   // a valid value this player does not follow: ignored, region silenced
        badValue       // a known opcode with a value that cannot be read
    };

    SfzRegion() = default;

    /** Applies one opcode (name and value as they appear in the file, variables already
        expanded). Sample paths are resolved against the given folder, which already contains
        the instrument's default_path. */
    OpcodeResult applyOpcode (const juce::String& name, const juce::String& value, const juce::File& sampleFolder);

    /** Reads a MIDI key as a number ("60") or a note name ("c4", "F#3", "eb-1"); c4 is 60.
        Gives -2 when the text is neither. */
    static int parseKey (const juce::String& text);

    bool matchesKey (int note) const noexcept                { return note >= loKey && note <= hiKey; }
    bool matchesVelocity (int velocity) const noexcept       { return velocity >= loVel && velocity <= hiVel; }
    bool matchesRandom (float value) const noexcept          { return value >= loRand && (value < hiRand || hiRand >= 1.0f); }

    /** The amplitude the region plays a velocity (1..127) at, from amp_veltrack: full
        tracking follows the square of the velocity, no tracking plays every velocity at
        full level. */
    float velocityGain (int velocity) const noexcept;

    // Sample and where it came from; the line lets later checks name the place in the file.
    juce::File sample;
    juce::String sampleText;
    juce::String sourceFile;
    int sourceLine = 0;

    // Mapping (keys -1..127: a range that starts at -1 only ever matches no key).
    int loKey = 0, hiKey = 127, pitchKeycenter = 60;
    int loVel = 1, hiVel = 127;
    float loRand = 0.0f, hiRand = 1.0f;
    int seqLength = 1, seqPosition = 1;
    Trigger trigger = Trigger::attack;
    bool enabled = true;

    // Pitch: semitones, cents.
    int transpose = 0;
    float tune = 0.0f;

    // Amplitude: volume in dB, pan -100..100, velocity tracking in percent.
    float volume = 0.0f;
    float pan = 0.0f;
    float ampVeltrack = 100.0f;

    // Amplitude envelope: times in seconds, sustain in percent.
    float ampegAttack = 0.0f, ampegHold = 0.0f, ampegDecay = 0.0f, ampegSustain = 100.0f, ampegRelease = 0.001f;

    // Playback: frames of the sample file.
    juce::int64 offset = 0;
    LoopMode loopMode = LoopMode::unset;
    juce::int64 loopStart = -1, loopEnd = -1;   // -1: not given

private:
    JUCE_LEAK_DETECTOR (SfzRegion)
};
