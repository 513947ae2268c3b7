#pragma once

#include "engine/AnalysisTap.h"
#include "instruments/FmSynth.h"

#include <JuceHeader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

/** What the drawing benchmarks are fed: music as a player makes it, which never shows a widget
    the same thing for long, instead of a loop short enough for every kept picture to hit. */
namespace benchsupport
{
constexpr double sampleRate = 48000.0;
constexpr int framesPerSecond = 60;
constexpr int samplesPerFrame = 800;    // the audio that arrives between two 60 Hz ticks

/** A phrase as a pianist plays it, frame by frame at 60 Hz: a two-handed progression of eight
    chords, two beats each at 120 bpm (the left hand holding a spread voicing, the right playing
    eighth notes of the chord with passing notes, and a fast run every fourth chord), varied over
    four rounds, so it comes back only after 32 seconds. The pedal holds each chord's notes for a
    few frames after the next one starts. */
class PlayedPhrase final
{
public:
    static constexpr int framesPerChord = 60;
    static constexpr int chords = 8;
    static constexpr int rounds = 4;
    static constexpr int lengthInFrames = framesPerChord * chords * rounds;

    /** The keys held down at a frame, ascending. */
    static std::vector<int> pressedAt (int frame)
    {
        frame = ((frame % lengthInFrames) + lengthInFrames) % lengthInFrames;
        const auto round = frame / (framesPerChord * chords);
        const auto chord = (frame / framesPerChord) % chords;
        const auto within = frame % framesPerChord;
        const auto& voicing = progression()[(size_t) chord];

        std::vector<int> notes (voicing.begin(), voicing.begin() + 3);

        if (chord % 4 == 3 && within >= framesPerChord / 2)
        {
            // A run up the chord's upper notes, a new note every five frames.
            const auto step = (within - framesPerChord / 2) / 5;
            notes.push_back (voicing[(size_t) (3 + step % 4)] + 12 * (step / 4));
        }
        else
        {
            // Eighth notes of the upper voicing, with a passing note a step above now and then.
            const auto eighth = within / 15;
            auto melody = voicing[(size_t) (3 + (eighth + round) % 4)];

            if ((eighth + chord + round) % 3 == 2)
                melody += 2;

            notes.push_back (melody + 12 * (round % 2));

            // The inner voice joins on the second beat.
            if (within >= framesPerChord / 2)
                notes.push_back (voicing[3]);
        }

        std::sort (notes.begin(), notes.end());
        notes.erase (std::unique (notes.begin(), notes.end()), notes.end());
        return notes;
    }

    /** The notes sounding at a frame: those held, and for the first frames of a chord those
        the pedal still holds from the one before. */
    static std::vector<int> soundingAt (int frame)
    {
        auto notes = pressedAt (frame);

        if (frame % framesPerChord < 6)
        {
            const auto before = pressedAt (frame - 6);
            notes.insert (notes.end(), before.begin(), before.end());
            std::sort (notes.begin(), notes.end());
            notes.erase (std::unique (notes.begin(), notes.end()), notes.end());
        }

        return notes;
    }

    /** The next frame after this one at which the sounding notes change: a benchmark that paints
        once a change sees every chord and melody note of the phrase in turn. */
    static int nextChange (int frame)
    {
        const auto now = soundingAt (frame);
        auto next = frame + 1;

        while (soundingAt (next) == now)
            ++next;

        return next;
    }

private:
    /** Root, fifth and tenth in the left hand, then four notes of the chord's upper part. */
    static const std::array<std::array<int, 7>, chords>& progression()
    {
        static const std::array<std::array<int, 7>, chords> voicings { {
            { 36, 43, 52, 64, 67, 71, 74 },   // Cmaj9
            { 33, 40, 48, 60, 64, 67, 72 },   // Am7
            { 38, 45, 53, 60, 64, 69, 72 },   // Dm9
            { 31, 38, 47, 57, 60, 64, 65 },   // G13
            { 40, 47, 56, 62, 65, 68, 71 },   // E7b9
            { 33, 40, 48, 60, 64, 69, 72 },   // Am
            { 41, 48, 57, 64, 67, 69, 72 },   // Fmaj7
            { 43, 50, 53, 62, 65, 67, 71 },   // G7sus
        } };

        return voicings;
    }
};

/** A C major chord with low noise whose partials are a little out of tune with one another, as
    real instruments are: their phases drift apart, so no two frames of the oscilloscope or the
    spectrum are alike. Slightly wider on the left. */
class DriftingChord final
{
public:
    DriftingChord() : block (2, samplesPerFrame) {}

    void feed (AnalysisTap& tap)
    {
        constexpr std::array<double, 5> partials { 261.63 * 1.0007, 329.63 * 0.9996, 392.0 * 1.0003, 523.25 * 0.9991, 1318.5 * 1.0011 };

        for (int n = 0; n < samplesPerFrame; ++n)
        {
            auto v = 0.01 * (random.nextDouble() * 2.0 - 1.0);

            for (size_t p = 0; p < partials.size(); ++p)
            {
                v += 0.12 * std::sin (phases[p]);
                phases[p] = std::fmod (phases[p] + juce::MathConstants<double>::twoPi * partials[p] / sampleRate,
                                       juce::MathConstants<double>::twoPi);
            }

            block.setSample (0, n, (float) v);
            block.setSample (1, n, (float) (0.8 * v));
        }

        tap.write (block, samplesPerFrame);
    }

private:
    juce::AudioBuffer<float> block;
    juce::Random random { 99 };
    std::array<double, 5> phases {};
};

/** The played phrase as the program's own FM piano plays it, rendered once (32 seconds, stereo)
    and fed a frame at a time: music with attacks, decays and changing harmony. */
class RecordedPhrase final
{
public:
    RecordedPhrase() : audio (2, PlayedPhrase::lengthInFrames * samplesPerFrame)
    {
        FmSynth synth;
        synth.setCurrentPlaybackSampleRate (sampleRate);
        juce::AudioBuffer<float> frame (2, samplesPerFrame);
        std::vector<int> held;

        for (int f = 0; f < PlayedPhrase::lengthInFrames; ++f)
        {
            const auto now = PlayedPhrase::pressedAt (f);
            juce::MidiBuffer midi;

            for (auto note : held)
                if (std::find (now.begin(), now.end(), note) == now.end())
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

            for (auto note : now)
                if (std::find (held.begin(), held.end(), note) == held.end())
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (70 + (note * 7) % 40)), 0);

            held = now;
            frame.clear();
            synth.renderNextBlock (frame, midi, 0, samplesPerFrame);

            for (int c = 0; c < 2; ++c)
                audio.copyFrom (c, f * samplesPerFrame, frame, c, 0, samplesPerFrame);
        }

        chunk.setSize (2, samplesPerFrame);
    }

    void feed (AnalysisTap& tap)
    {
        const auto start = (position++ % PlayedPhrase::lengthInFrames) * samplesPerFrame;

        for (int c = 0; c < 2; ++c)
            chunk.copyFrom (c, 0, audio, c, start, samplesPerFrame);

        tap.write (chunk, samplesPerFrame);
    }

private:
    juce::AudioBuffer<float> audio, chunk;
    int position = 0;
};
} // namespace benchsupport
