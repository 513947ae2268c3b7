/*
 * Checks the two-operator synth by rendering it offline at 48 kHz and inspecting the samples, the
 * voices and the gain. The fixture owns one synth, and its voices carry on from one render call to
 * the next. A test that needs silence partway through therefore cuts the notes with allNotesOff
 * and no tail before it starts the next one. The last test recomputes the expected wave from the
 * formula, so a deliberate change to the sound has to be made there too.
 */
#include "instruments/FmSound.h"
#include "instruments/FmSynth.h"
#include "instruments/FmVoice.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>

using tonefold::test::hasToneAt;
using tonefold::test::midiNoteFrequency;

namespace
{
constexpr double sampleRate = 48000.0;

class FmSynthTest : public ::testing::Test
{
protected:
    // JUCE's synthesiser needs a sample rate before its first render.
    FmSynthTest() { synth.setCurrentPlaybackSampleRate (sampleRate); }

    /** Renders numSamples with the given MIDI at the block start, in 512-sample blocks. */
    juce::AudioBuffer<float> render (juce::MidiBuffer midi, int numSamples, int channels = 2)
    {
        juce::AudioBuffer<float> out (channels, numSamples);
        out.clear();

        for (int start = 0; start < numSamples; start += 512)
        {
            const auto length = juce::jmin (512, numSamples - start);
            juce::AudioBuffer<float> block (channels, length);
            block.clear();
            // The events go in with the first block only, since repeating them would restart the
            // notes every 512 samples. JUCE synthesisers mix into the buffer they are given, hence
            // the clearing above. The last block may be shorter: 600 samples are rendered as 512
            // and then 88.
            synth.renderNextBlock (block, start == 0 ? midi : juce::MidiBuffer(), 0, length);

            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, start, block, c, 0, length);
        }

        return out;
    }

    // Puts the notes on channel 1 at sample 0, where they keep the order of the list.
    static juce::MidiBuffer notesOn (std::initializer_list<int> notes, juce::uint8 velocity = 100)
    {
        juce::MidiBuffer midi;
        for (auto note : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0);
        return midi;
    }

    // A held note that has faded to silence still counts, because its voice stays assigned until
    // the key is released.
    int activeVoices() const
    {
        int count = 0;
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (synth.getVoice (i)->isVoiceActive())
                ++count;
        return count;
    }

    FmSynth synth;
};
} // namespace

TEST_F (FmSynthTest, HasTwelveVoicesOneSoundAndDefaultGain)
{
    EXPECT_EQ (synth.getNumVoices(), 12);
    EXPECT_EQ (synth.getNumSounds(), 1);
    EXPECT_FLOAT_EQ (synth.masterGain, 0.7f);
    EXPECT_TRUE (synth.isNoteStealingEnabled());
}

TEST_F (FmSynthTest, VoicePlaysOnlyItsOwnSound)
{
    auto* voice = synth.getVoice (0);
    FmSound own;
    EXPECT_TRUE (voice->canPlaySound (&own));

    // Accepts every note and channel, so only the type of the sound can make the voice refuse it.
    struct ForeignSound final : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };
    juce::SynthesiserSound::Ptr foreign (new ForeignSound());
    EXPECT_FALSE (voice->canPlaySound (foreign.get()));
}

TEST_F (FmSynthTest, NoteSoundsAtItsEqualTemperedPitch)
{
    for (const auto note : { 57, 69, 76, 88 })
    {
        SCOPED_TRACE (note);
        // Cuts the previous note without its release, so each pitch is measured alone.
        synth.allNotesOff (0, false);
        // Measured once the modulation envelope has settled (its decay is 0.35 of the note's decay).
        const auto start = (int) ((0.35 * FmVoice::decaySecondsForNote (note) + 0.1) * sampleRate);
        // Note 57 decays in about 1.88 s, so its measurement starts after 0.35 * 1.88 + 0.1 = 0.76
        // s. The 16384 samples from there resolve about 2.9 Hz, enough to tell it from note 58,
        // which lies 13 Hz higher.
        const auto out = render (notesOn ({ note }), start + 16384);
        EXPECT_TRUE (hasToneAt (out.getReadPointer (0) + start, 16384, midiNoteFrequency (note), sampleRate));
        EXPECT_FALSE (hasToneAt (out.getReadPointer (0) + start, 16384, midiNoteFrequency (note + 1), sampleRate));
    }
}

TEST_F (FmSynthTest, VelocityGainIsHalfTheSquareRoot)
{
    struct Case { juce::uint8 velocity; float gain; };
    // 127 is the framework's full velocity 1.0; 32 of 127 is close to 0.25.
    for (const auto c : { Case { 127, 0.5f }, Case { 32, std::sqrt (32.0f / 127.0f) * 0.5f } })
    {
        SCOPED_TRACE ((int) c.velocity);
        synth.allNotesOff (0, false);
        // Velocity 32 is 0.252 of full scale; its root is 0.502 and half of that 0.251. Velocity
        // 127 gives exactly 0.5.
        render (notesOn ({ 60 }, c.velocity), 64);
        // Relies on an idle synth giving its first note to voice 0, which is why the notes are cut
        // before each case.
        auto* voice = dynamic_cast<FmVoice*> (synth.getVoice (0));
        ASSERT_NE (voice, nullptr);
        EXPECT_NEAR (voice->getVelocityGain(), c.gain, 1.0e-6f);
    }
}

TEST_F (FmSynthTest, DecayAndOctaveLevelFollowTheKey)
{
    // The decay falls in a straight line over the 87 semitones of the piano, from 2.5 s at note 21
    // to 1.0 s at note 108.
    EXPECT_NEAR (FmVoice::decaySecondsForNote (21), 2.5, 1.0e-6);
    EXPECT_NEAR (FmVoice::decaySecondsForNote (108), 1.0, 1.0e-6);

    render (notesOn ({ 108 }), 64);
    auto* voice = dynamic_cast<FmVoice*> (synth.getVoice (0));
    // The octave partial grows with the key as 0.15 + 0.2 * key, which reaches 0.35 at the top
    // note, where key is 1.
    EXPECT_NEAR (voice->getOctaveLevel(), 0.35f, 1.0e-6f);
}

TEST_F (FmSynthTest, HeldNoteFadesToSilenceButKeepsItsVoiceUntilReleased)
{
    // Note 108 decays in 1.0 s after its 2 ms attack.
    auto out = render (notesOn ({ 108 }), (int) (sampleRate * 1.1));
    EXPECT_GT (out.getMagnitude (0, 0, 4800), 0.01f);
    // The last 2400 of 52800 samples run from 1.05 s to 1.1 s, past the end of the decay at 1.002
    // s. The sustain level is zero, so the samples must be exactly 0 and not merely quiet.
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples() - 2400, 2400), 0.0f);
    EXPECT_EQ (activeVoices(), 1);

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 108), 0);
    // 512 samples are about 11 ms, far less than the 0.2 s release. The voice is still freed in
    // that time, because its level is already zero and nothing is left to fade.
    render (off, 512);
    EXPECT_EQ (activeVoices(), 0);
}

TEST_F (FmSynthTest, ChannelsReceiveIdenticalSamples)
{
    const auto stereo = render (notesOn ({ 60, 64, 67 }), 4096, 2);
    for (int i = 0; i < stereo.getNumSamples(); ++i)
        ASSERT_EQ (stereo.getSample (0, i), stereo.getSample (1, i));

    synth.allNotesOff (0, false);
    // A one-channel buffer must work as well, so rendering may not assume a second channel.
    const auto mono = render (notesOn ({ 60 }), 4096, 1);
    EXPECT_GT (mono.getMagnitude (0, 0, 4096), 0.01f);
}

TEST_F (FmSynthTest, PitchBendAndControllersLeaveTheSoundUnchanged)
{
    const auto plain = render (notesOn ({ 69 }), 4096);

    synth.allNotesOff (0, false);
    // A fresh synth starts with the same phases and envelopes as the first one did, which the
    // exact comparison below needs.
    FmSynth other;
    other.setCurrentPlaybackSampleRate (sampleRate);
    std::swap (synth.masterGain, other.masterGain);
    auto midi = notesOn ({ 69 });
    // The wheel rests at 8192 and ends at 16383, so 16000 is almost a full upward bend and would
    // shift the pitch clearly if it were followed. Controller 1 is the modulation wheel.
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16000), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    juce::AudioBuffer<float> bent (2, 4096);
    bent.clear();
    // Rendered as one block of 4096 samples, while the plain version used blocks of 512. Equal
    // samples therefore also show that the block size does not affect the sound.
    other.renderNextBlock (bent, midi, 0, 4096);

    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (plain.getSample (0, i), bent.getSample (0, i));
}

TEST_F (FmSynthTest, ThirteenthNoteStealsAVoice)
{
    auto twelve = notesOn ({ 48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67 });
    render (twelve, 512);
    EXPECT_EQ (activeVoices(), 12);

    render (notesOn ({ 72 }), 512);
    EXPECT_EQ (activeVoices(), 12);

    bool playsNew = false;
    for (int i = 0; i < synth.getNumVoices(); ++i)
        playsNew = playsNew || synth.getVoice (i)->getCurrentlyPlayingNote() == 72;
    // With the count still at 12, finding note 72 shows that it took over a voice and was not
    // dropped.
    EXPECT_TRUE (playsNew);
}

TEST_F (FmSynthTest, MasterGainChangeIsHeardFromTheNextBlock)
{
    juce::AudioBuffer<float> first (1, 512);
    // Plays the same note but keeps the default gain, so it supplies the reference wave for the
    // second block.
    FmSynth twin;
    twin.setCurrentPlaybackSampleRate (sampleRate);

    auto midi = notesOn ({ 69 });
    first.clear();
    synth.renderNextBlock (first, midi, 0, 512);
    juce::AudioBuffer<float> twinFirst (1, 512);
    twinFirst.clear();
    twin.renderNextBlock (twinFirst, midi, 0, 512);

    synth.masterGain = 0.35f;
    first.clear();
    twinFirst.clear();
    synth.renderNextBlock (first, juce::MidiBuffer(), 0, 512);
    twin.renderNextBlock (twinFirst, juce::MidiBuffer(), 0, 512);

    // 0.35 is half the default gain of 0.7, hence the factor 0.5. The comparison starts at the
    // first sample, so a gain that glides to its new value would fail here.
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (first.getSample (0, i), twinFirst.getSample (0, i) * 0.5f, 1.0e-6f);
}

TEST_F (FmSynthTest, StealingTakesTheOldestUnprotectedVoiceAndSparesTheOuterHeldNotes)
{
    // Twelve notes started one block apart, so their ages are distinct; the lowest (40) and the
    // highest (90) are held, the oldest in between (50) goes first.
    const int notes[] = { 50, 40, 90, 52, 53, 55, 57, 59, 60, 62, 64, 65 };
    for (auto note : notes)
        render (notesOn ({ note }), 64);

    // All twelve voices are taken by now, so note 70 has to displace one of them.
    render (notesOn ({ 70 }), 64);

    std::vector<int> playing;
    for (int i = 0; i < synth.getNumVoices(); ++i)
        playing.push_back (synth.getVoice (i)->getCurrentlyPlayingNote());

    EXPECT_EQ (std::count (playing.begin(), playing.end(), 50), 0);
    EXPECT_EQ (std::count (playing.begin(), playing.end(), 40), 1);
    EXPECT_EQ (std::count (playing.begin(), playing.end(), 90), 1);
    EXPECT_EQ (std::count (playing.begin(), playing.end(), 70), 1);
}

TEST_F (FmSynthTest, StealingPrefersAReleasedVoice)
{
    for (auto note : { 50, 40, 90, 52, 53, 55, 57, 59, 60, 62, 64, 65 })
        render (notesOn ({ note }), 64);

    // The release of 0.2 s lasts 9600 samples, so 64 samples later the voice of note 60 is still
    // fading and no voice is free. Note 50 is older and would be taken if age alone decided.
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    render (off, 64);
    render (notesOn ({ 71 }), 64);

    std::vector<int> playing;
    for (int i = 0; i < synth.getNumVoices(); ++i)
        playing.push_back (synth.getVoice (i)->getCurrentlyPlayingNote());

    EXPECT_EQ (std::count (playing.begin(), playing.end(), 60), 0);
    EXPECT_EQ (std::count (playing.begin(), playing.end(), 50), 1);
    EXPECT_EQ (std::count (playing.begin(), playing.end(), 71), 1);
}

TEST_F (FmSynthTest, VoiceFollowsTheTwoOperatorFormulaSampleBySample)
{
    // A direct transcription of the voice: carrier phase-modulated by a 1:1 modulator (peak index
    // 3 radians), plus the octave partial, under the two envelopes.
    const int note = 64;
    const float velocity = 100.0f / 127.0f;
    const auto f = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    // Position on the piano from 0 to 1. Note 64 gives 43 / 87 = 0.494, so the decay is 2.5 -
    // 0.741 = 1.76 s and the octave level 0.249.
    const auto key = (note - 21) / 87.0f;
    const auto decay = 2.5f - 1.5f * key;

    juce::ADSR amplitude, modulation;
    // The rate comes first because setParameters turns the times into steps per sample with it.
    amplitude.setSampleRate (sampleRate);
    amplitude.setParameters ({ 0.002f, decay, 0.0f, 0.2f });
    amplitude.noteOn();
    modulation.setSampleRate (sampleRate);
    // The modulation settles at 0.08 * velocity instead of zero, here 0.063, so a held note keeps
    // a little of its brightness.
    modulation.setParameters ({ 0.001f, 0.35f * decay, 0.08f * velocity, 0.1f });
    modulation.noteOn();

    // 2048 samples last about 43 ms, which covers both attacks and the start of both decays.
    const auto out = render (notesOn ({ note }, 100), 2048, 1);
    double phase = 0.0, octavePhase = 0.0;
    const auto twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < 2048; ++i)
    {
        // Each envelope must be advanced exactly once per sample, or it drifts away from the
        // voice's own.
        const auto m = (double) modulation.getNextSample();
        const auto modulator = std::sin (twoPi * phase);
        const auto carrier = std::sin (twoPi * phase + 3.0 * m * modulator);
        const auto octave = std::sin (twoPi * octavePhase);
        const auto a = amplitude.getNextSample();
        // The root of the velocity times 0.5 is the velocity gain, and 0.7 is the default master
        // gain.
        const auto expected = (float) (carrier + (double) (0.15f + 0.2f * key) * octave) * a * std::sqrt (velocity) * 0.5f * 0.7f;

        ASSERT_NEAR (out.getSample (0, i), expected, 1.0e-5f) << "sample " << i;

        // Advanced after the sample is computed, so the first one has phase 0. Phases count
        // cycles, and the step is 329.6 / 48000 = 0.00687; wrapping at 1 keeps the sine's argument
        // small.
        phase += f / sampleRate;
        if (phase >= 1.0)
            phase -= 1.0;
        octavePhase += 2.0 * f / sampleRate;
        if (octavePhase >= 1.0)
            octavePhase -= 1.0;
    }
}
