#include "instruments/SfzEngine.h"
#include "tests/instruments/MidiTestFiles.h"
#include "tests/instruments/SfzTestInstrument.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NamedPipe.h"

#include <gtest/gtest.h>

#include <functional>

using tonefold::test::SfzTestInstrument;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

struct Rendered
{
    std::vector<float> left, right;

    float peak (size_t from, size_t to) const
    {
        float result = 0.0f;

        for (auto i = from; i < juce::jmin (to, left.size()); ++i)
            result = juce::jmax (result, std::abs (left[i]), std::abs (right[i]));

        return result;
    }

    float peak() const { return peak (0, left.size()); }

    // Positive-going zero crossings per second of the left channel.
    double frequency (size_t from, size_t to) const
    {
        int crossings = 0;
        size_t first = 0, last = 0;

        for (auto i = from + 1; i < juce::jmin (to, left.size()); ++i)
        {
            if (left[i - 1] < 0.0f && left[i] >= 0.0f)
            {
                if (crossings == 0)
                    first = i;

                last = i;
                ++crossings;
            }
        }

        return crossings < 2 ? 0.0 : (crossings - 1) * rate / (double) (last - first);
    }

    double frequency() const { return frequency (0, left.size()); }
};

Rendered render (SfzEngine& engine, double seconds)
{
    Rendered out;
    auto frames = (int) (seconds * rate);
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };

    for (int done = 0; done < frames; done += blockSize)
    {
        engine.renderBlock (channels, blockSize);
        out.left.insert (out.left.end(), left.begin(), left.end());
        out.right.insert (out.right.end(), right.begin(), right.end());
    }

    return out;
}

class SfzEngineTest : public ::testing::Test
{
protected:
    void load (const juce::String& sfzText)
    {
        auto file = instrument.writeText ("test.sfz", sfzText);
        engine.setSampleRate ((float) rate);
        engine.setSamplesPerBlock (blockSize);
        engine.setNumVoices (128);
        ASSERT_TRUE (engine.loadSfzFile (file.getFullPathName())) << engine.getLastError();
    }

    double frequencyOfNote (int note, int velocity = 100)
    {
        engine.noteOn (0, note, velocity);
        auto out = render (engine, 0.5);
        engine.allSoundOff();
        render (engine, 0.01);
        return out.frequency();
    }

    SfzTestInstrument instrument;
    SfzEngine engine;
};
} // namespace

TEST_F (SfzEngineTest, RegionsAreChosenByKeyAndVelocity)
{
    instrument.writeSine ("220.wav", 220.0, 1.0);
    instrument.writeSine ("440.wav", 440.0, 1.0);
    instrument.writeSine ("880.wav", 880.0, 1.0);
    load ("<group> lokey=48 hikey=59 pitch_keycenter=57\n"
          "<region> sample=220.wav\n"
          "<group> lokey=c4 hikey=c5 pitch_keycenter=69\n"
          "<region> sample=440.wav hivel=80\n"
          "<region> sample=880.wav lovel=81 pitch_keycenter=81\n");

    struct Case { int note, velocity; double frequency; };
    const Case cases[] = {
        { 57, 100, 220.0 },
        { 59, 100, 220.0 * std::exp2 (2.0 / 12.0) },
        { 60, 100, 880.0 * std::exp2 (-21.0 / 12.0) },
        { 60, 80, 440.0 * std::exp2 (-9.0 / 12.0) },
        { 69, 1, 440.0 },
        { 69, 81, 440.0 },
        { 72, 127, 880.0 * std::exp2 (-9.0 / 12.0) },
        { 47, 100, 0.0 },
        { 73, 100, 0.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " / " + juce::String (c.velocity));
        EXPECT_NEAR (frequencyOfNote (c.note, c.velocity), c.frequency, 1.5);
    }
}

TEST_F (SfzEngineTest, PitchFollowsKeycenterTuneTransposeAndTheWheel)
{
    instrument.writeSine ("440.wav", 440.0, 1.0);
    load ("<region> sample=440.wav pitch_keycenter=69 lokey=69 hikey=69\n"
          "<region> sample=440.wav pitch_keycenter=a4 lokey=70 hikey=70 tune=-100\n"
          "<region> sample=440.wav pitch_keycenter=69 lokey=71 hikey=71 tune=50\n"
          "<region> sample=440.wav pitch_keycenter=69 lokey=72 hikey=72 transpose=-12\n"
          "<region> sample=440.wav pitch_keycenter=60 lokey=60 hikey=60\n");

    struct Case { int note; double semitones; };
    const Case cases[] = { { 69, 0.0 }, { 70, 0.0 }, { 71, 2.5 }, { 72, -9.0 }, { 60, 0.0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        EXPECT_NEAR (frequencyOfNote (c.note), 440.0 * std::exp2 (c.semitones / 12.0), 1.5);
    }

    engine.pitchWheel (0, 8191);
    EXPECT_NEAR (frequencyOfNote (69), 440.0 * std::exp2 (8191.0 / 8192.0 * 2.0 / 12.0), 1.5);
    engine.pitchWheel (0, -8192);
    EXPECT_NEAR (frequencyOfNote (69), 440.0 * std::exp2 (-2.0 / 12.0), 1.5);
}

TEST_F (SfzEngineTest, SamplesAtOtherRatesPlayAtTheirPitch)
{
    instrument.writeSine ("440.wav", 440.0, 1.0, 44100.0);
    load ("<region> sample=440.wav pitch_keycenter=69\n");
    EXPECT_NEAR (frequencyOfNote (69), 440.0, 1.5);
}

TEST_F (SfzEngineTest, SamplesOfEveryBasicFormatPlay)
{
    for (auto name : { "a.wav", "a.aiff", "a.flac", "a.ogg" })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (instrument.writeSine (name, 440.0, 1.0, 44100.0, 0.5f, 2).existsAsFile());
        load (juce::String ("<region> sample=") + name + " pitch_keycenter=69\n");
        EXPECT_NEAR (frequencyOfNote (69), 440.0, 1.5);
    }
}

TEST_F (SfzEngineTest, NoteOffReleasesOverTheReleaseTime)
{
    instrument.writeSine ("440.wav", 440.0, 3.0);
    load ("<region> sample=440.wav ampeg_release=0.2\n");

    engine.noteOn (0, 60, 127);
    auto held = render (engine, 0.5);
    engine.noteOff (100, 60, 0);
    auto released = render (engine, 0.5);

    EXPECT_NEAR (held.peak (12000, 24000), 0.5f, 0.02f);
    EXPECT_NEAR (released.peak (0, 100), 0.5f, 0.02f);                 // sounds until the note-off
    EXPECT_GT (released.peak (100 + 2400, 100 + 4800), 0.03f);           // 50 ms into a 200 ms tail
    EXPECT_EQ (released.peak (100 + 9700, 24000), 0.0f);
    EXPECT_EQ (engine.getNumActiveVoices(), 0);
}

TEST_F (SfzEngineTest, TheEnvelopeShapesTheNote)
{
    instrument.writeSine ("440.wav", 440.0, 3.0);
    load ("<region> sample=440.wav ampeg_attack=0.1 ampeg_hold=0.1 ampeg_decay=0.2 ampeg_sustain=25 volume=-6.0206 amp_veltrack=100\n");

    engine.noteOn (0, 60, 127);
    auto out = render (engine, 1.0);

    EXPECT_LT (out.peak (0, 480), 0.05f);                               // first 10 ms of the attack
    EXPECT_NEAR (out.peak (5000, 9600), 0.25f, 0.01f);                  // hold at full level (-6 dB)
    EXPECT_NEAR (out.peak (24000, 48000), 0.0625f, 0.005f);             // sustain at 25 %

    engine.allSoundOff();
    engine.noteOn (0, 60, 64);
    out = render (engine, 0.5);
    EXPECT_NEAR (out.peak (5000, 9600), 0.25f * (64.0f / 127.0f) * (64.0f / 127.0f), 0.01f);
}

TEST_F (SfzEngineTest, SustainPedalHoldsReleasedNotes)
{
    instrument.writeSine ("440.wav", 440.0, 3.0);
    load ("<region> sample=440.wav ampeg_release=0.05\n");

    engine.cc (0, 64, 127);
    engine.noteOn (0, 60, 127);
    engine.noteOff (1000, 60, 0);
    auto pedalled = render (engine, 1.0);
    EXPECT_NEAR (pedalled.peak (40000, 48000), 0.5f, 0.02f);
    EXPECT_EQ (engine.getNumActiveVoices(), 1);

    engine.cc (0, 64, 0);
    auto lifted = render (engine, 0.2);
    EXPECT_EQ (lifted.peak (4800, 9600), 0.0f);
    EXPECT_EQ (engine.getNumActiveVoices(), 0);

    // A key still down when the pedal lifts keeps sounding.
    engine.cc (0, 64, 127);
    engine.noteOn (0, 62, 127);
    engine.cc (100, 64, 0);
    EXPECT_NEAR (render (engine, 0.5).peak (20000, 24000), 0.5f, 0.02f);
}

TEST_F (SfzEngineTest, AllSoundOffSilencesAtOnce)
{
    instrument.writeSine ("440.wav", 440.0, 3.0);
    load ("<region> sample=440.wav ampeg_release=2 loop_mode=one_shot\n");

    for (int note = 40; note < 80; ++note)
        engine.noteOn (0, note, 100);

    EXPECT_GT (render (engine, 0.1).peak(), 0.4f);
    EXPECT_EQ (engine.getNumActiveVoices(), 40);

    engine.noteOn (0, 81, 100);
    engine.allSoundOff();
    EXPECT_EQ (render (engine, 0.1).peak(), 0.0f);
    EXPECT_EQ (engine.getNumActiveVoices(), 0);
}

TEST_F (SfzEngineTest, ALoopHoldsASustainedNote)
{
    // 0.1 s of sample, looped over its last cycles; the unlooped region stops with the sample.
    instrument.writeSine ("440.wav", 440.0, 0.1);
    instrument.writeSine ("filelooped.wav", 440.0, 0.1, rate, 0.5f, 1, 1200, 1200 + 109 * 9 - 1);
    load ("<region> key=60 sample=440.wav loop_mode=loop_continuous loop_start=1200 loop_end=4470\n"
          "<region> key=61 sample=440.wav\n"
          "<region> key=62 sample=filelooped.wav\n"
          "<region> key=63 sample=440.wav loop_mode=loop_sustain loop_start=1200 loop_end=4470 ampeg_release=1\n");

    for (int note : { 60, 62 })
    {
        SCOPED_TRACE (note);
        engine.noteOn (0, note, 127);
        auto out = render (engine, 1.0);
        EXPECT_NEAR (out.peak (40000, 48000), 0.5f, 0.03f);
        EXPECT_NEAR (out.frequency (4800, 48000), 440.0, 2.0);
        engine.allSoundOff();
    }

    engine.noteOn (0, 61, 127);
    EXPECT_EQ (render (engine, 1.0).peak (4900, 48000), 0.0f);

    // loop_sustain loops while held, then plays out the sample's end.
    engine.noteOn (0, 63, 127);
    EXPECT_NEAR (render (engine, 1.0).peak (40000, 48000), 0.5f, 0.03f);
    engine.noteOff (0, 63, 0);
    auto after = render (engine, 0.5);
    EXPECT_GT (after.peak (0, 480), 0.3f);
    EXPECT_EQ (after.peak (4800, 24000), 0.0f);
}

TEST_F (SfzEngineTest, RoundRobinAndRandomRegionsTakeTurns)
{
    instrument.writeSine ("300.wav", 300.0, 1.0);
    instrument.writeSine ("400.wav", 400.0, 1.0);
    instrument.writeSine ("500.wav", 500.0, 1.0);
    load ("<group> key=60 seq_length=3\n"
          "<region> sample=300.wav seq_position=1\n"
          "<region> sample=400.wav seq_position=2\n"
          "<region> sample=500.wav seq_position=3\n"
          "<group> key=70\n"
          "<region> sample=300.wav hirand=0.5\n"
          "<region> sample=500.wav lorand=0.5\n");

    const double expected[] = { 300.0, 400.0, 500.0, 300.0, 400.0 };

    for (auto frequency : expected)
        EXPECT_NEAR (frequencyOfNote (60), frequency, 1.5);

    int low = 0, high = 0;

    for (int i = 0; i < 40; ++i)
    {
        auto f = frequencyOfNote (70);
        low += std::abs (f - 300.0) < 1.5 ? 1 : 0;
        high += std::abs (f - 500.0) < 1.5 ? 1 : 0;
    }

    EXPECT_EQ (low + high, 40);   // exactly one of the two each time
    EXPECT_GT (low, 0);
    EXPECT_GT (high, 0);
}

TEST_F (SfzEngineTest, ReleaseRegionsPlayWhenTheKeyIsReleased)
{
    instrument.writeSine ("440.wav", 440.0, 3.0);
    instrument.writeSine ("880.wav", 880.0, 0.2);
    load ("<region> sample=440.wav key=69 ampeg_release=0.01\n"
          "<region> sample=880.wav key=69 trigger=release\n");

    engine.noteOn (0, 69, 100);
    auto held = render (engine, 0.5);
    EXPECT_NEAR (held.frequency(), 440.0, 1.5);
    EXPECT_EQ (engine.getNumActiveVoices(), 1);

    engine.noteOff (0, 69, 0);
    auto released = render (engine, 0.5);
    EXPECT_NEAR (released.frequency (2400, 9000), 880.0, 3.0);
    EXPECT_EQ (released.peak (12000, 24000), 0.0f);                  // plays its sample once
    EXPECT_EQ (engine.getNumActiveVoices(), 0);

    // Under the pedal the release sample waits for the pedal.
    engine.cc (0, 64, 127);
    engine.noteOn (0, 69, 100);
    engine.noteOff (0, 69, 0);
    render (engine, 0.1);
    EXPECT_EQ (engine.getNumActiveVoices(), 1);
    engine.cc (0, 64, 0);
    EXPECT_NEAR (render (engine, 0.15).frequency (2400, 7000), 880.0, 3.0);
}

TEST_F (SfzEngineTest, FirstAndLegatoRegionsFollowTheOtherHeldKeys)
{
    // Key 60 has no region: holding it sounds nothing but makes a press of 62 a legato one.
    instrument.writeSine ("220.wav", 220.0, 1.0);
    instrument.writeSine ("880.wav", 880.0, 1.0);
    load ("<group> key=62\n"
          "<region> sample=220.wav trigger=first\n"
          "<region> sample=880.wav trigger=legato\n");

    struct Case
    {
        const char* name;
        std::function<void()> before;
        double frequency;
        int voices;
    };

    const Case cases[] = {
        { "alone", [] {}, 220.0, 1 },
        { "another key held", [this] { engine.noteOn (0, 60, 100); }, 880.0, 1 },
        { "another key let go", [this] { engine.noteOn (0, 60, 100); engine.noteOff (0, 60, 0); }, 220.0, 1 },
        // The pedal sustains a note, but its key is no longer held.
        { "another key under the pedal", [this] { engine.cc (0, 64, 127); engine.noteOn (0, 60, 100); engine.noteOff (0, 60, 0); },
          220.0, 1 },
        // The same key again is not another key.
        { "the same key twice", [this] { engine.noteOn (0, 62, 100); }, 220.0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.before();
        engine.noteOn (10, 62, 100);
        auto out = render (engine, 0.3);
        EXPECT_NEAR (out.frequency (2400, 14000), c.frequency, 3.0);
        EXPECT_EQ (engine.getNumActiveVoices(), c.voices);

        engine.cc (0, 64, 0);
        engine.allSoundOff();
        render (engine, 0.01);
    }
}

TEST_F (SfzEngineTest, ReleaseKeyRegionsPlayOnTheNoteOffEvenUnderThePedal)
{
    instrument.writeSine ("220.wav", 220.0, 0.2);
    instrument.writeSine ("880.wav", 880.0, 0.2);
    load ("<group> key=69\n"
          "<region> sample=880.wav trigger=release_key\n"
          "<region> sample=220.wav trigger=release\n");

    engine.cc (0, 64, 127);
    engine.noteOn (0, 69, 100);
    EXPECT_EQ (render (engine, 0.1).peak(), 0.0f);

    // The key's release sample plays at once; the note's own release waits for the pedal.
    engine.noteOff (0, 69, 0);
    auto letGo = render (engine, 0.3);
    EXPECT_NEAR (letGo.frequency (0, 9000), 880.0, 3.0);
    EXPECT_EQ (letGo.peak (10000, 14400), 0.0f);
    EXPECT_EQ (engine.getNumActiveVoices(), 0);

    engine.cc (0, 64, 0);
    auto lifted = render (engine, 0.3);
    EXPECT_NEAR (lifted.frequency (0, 9000), 220.0, 3.0);
    EXPECT_EQ (lifted.peak (10000, 14400), 0.0f);

    // Without the pedal the note-off sets off both, and a note-off of a key never down neither.
    engine.noteOn (0, 69, 100);
    engine.noteOff (0, 69, 0);
    render (engine, 0.01);
    EXPECT_EQ (engine.getNumActiveVoices(), 2);
    render (engine, 0.3);
    engine.noteOff (0, 69, 0);
    render (engine, 0.01);
    EXPECT_EQ (engine.getNumActiveVoices(), 0);
}

TEST_F (SfzEngineTest, AFullVoicePoolStealsTheOldestNote)
{
    instrument.writeSine ("440.wav", 440.0, 3.0);
    load ("<region> sample=440.wav pitch_keycenter=60\n");
    engine.setNumVoices (4);

    for (int note = 60; note < 65; ++note)
    {
        engine.noteOn (0, note, 100);
        render (engine, 0.01);
    }

    EXPECT_EQ (engine.getNumActiveVoices(), 4);

    // The first note (60) was taken over: letting it go changes nothing.
    engine.noteOff (0, 60, 0);
    render (engine, 0.05);
    EXPECT_EQ (engine.getNumActiveVoices(), 4);
    engine.noteOff (0, 61, 0);
    render (engine, 0.05);
    EXPECT_EQ (engine.getNumActiveVoices(), 3);
}

TEST_F (SfzEngineTest, BadInstrumentsFailWithTheFileAndLine)
{
    instrument.writeSine ("440.wav", 440.0, 0.5);
    instrument.writeText ("broken.wav", "not audio");
    load ("<region> sample=440.wav\n");
    const tonefold::test::NamedPipe pipe (instrument.root().getChildFile ("pipe.wav"));
    ASSERT_TRUE (pipe.wasCreated());

    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        { "<region> sample=440.wav\n<region>\n  sample=missing.wav\n", "bad.sfz, line 3: cannot find sample" },
        { "\n<region> sample=broken.wav\n",                          "bad.sfz, line 2: cannot read sample" },
        { "<region> sample=pipe.wav\n",                              "bad.sfz, line 1: cannot find sample" },
        { "<region> sample=/dev/zero\n",                             "bad.sfz, line 1: cannot find sample" },
        { "#include \"pipe.wav\"\n",                                 "cannot find" },
        { "<region> sample=440.wav\n<nonsense>\n",                   "bad.sfz, line 2: unknown header <nonsense>" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto file = instrument.writeText ("bad.sfz", c.text);
        EXPECT_FALSE (engine.loadSfzFile (file.getFullPathName()));
        EXPECT_TRUE (engine.getLastError().startsWith (file.getFullPathName())) << engine.getLastError();
        EXPECT_TRUE (engine.getLastError().contains (c.expected)) << engine.getLastError();
    }

    EXPECT_FALSE (engine.loadSfzFile (instrument.root().getChildFile ("nothing.sfz").getFullPathName()));

    // The instrument that was loaded before still plays.
    EXPECT_EQ (engine.getNumRegions(), 1);
    EXPECT_NEAR (frequencyOfNote (60), 440.0 * std::exp2 (0.0), 1.5);
}

TEST_F (SfzEngineTest, IgnoredOpcodesAreLoggedOncePerFile)
{
    tonefold::test::LogCapture log;
    instrument.writeSine ("440.wav", 440.0, 0.5);
    instrument.writeText ("part.sfz", "<region> sample=440.wav cutoff=100\n");
    load ("<region> sample=440.wav cutoff=100 resonance=2\n"
          "<region> sample=440.wav cutoff=200\n"
          "#include \"part.sfz\"\n");

    auto lines = log.lines();
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("\n").toStdString();
    EXPECT_TRUE (lines.contains ("SFZ: " + instrument.root().getChildFile ("test.sfz").getFullPathName() + ": ignored cutoff, resonance"))
        << lines.joinIntoString ("\n").toStdString();
    EXPECT_TRUE (lines.contains ("SFZ: " + instrument.root().getChildFile ("part.sfz").getFullPathName() + ": ignored cutoff"));
}

TEST_F (SfzEngineTest, EventsTakeEffectAtTheirFrame)
{
    instrument.writeSine ("440.wav", 440.0, 1.0);
    load ("<region> sample=440.wav ampeg_release=0.001\n");

    engine.noteOn (100, 60, 127);
    auto out = render (engine, blockSize / rate);
    EXPECT_EQ (out.peak (0, 100), 0.0f);
    EXPECT_GT (out.peak (100, 256), 0.1f);
}

TEST_F (SfzEngineTest, ALoadAskedToStopEndsBetweenSamplesAndKeepsTheInstrumentItHad)
{
    instrument.writeSine ("440.wav", 440.0, 0.5);
    load ("<region> sample=440.wav\n");

    juce::String text;

    for (int i = 0; i < 6; ++i)
    {
        instrument.writeSine ("s" + juce::String (i) + ".wav", 200.0 + 50.0 * i, 0.2);
        text << "<region> key=" << (40 + i) << " sample=s" << i << ".wav\n";
    }

    const auto file = instrument.writeText ("six.sfz", text);
    int asked = 0;

    // Asked before each sample is read: stopping at the third question leaves three unread.
    EXPECT_FALSE (engine.loadSfzFile (file.getFullPathName(), [&] { return ++asked == 3; }));
    EXPECT_EQ (asked, 3);
    EXPECT_EQ (engine.getNumRegions(), 1);
    EXPECT_NEAR (frequencyOfNote (60), 440.0, 1.5);

    asked = 0;
    EXPECT_TRUE (engine.loadSfzFile (file.getFullPathName(), [&] { ++asked; return false; }));
    EXPECT_EQ (asked, 6);
    EXPECT_EQ (engine.getNumRegions(), 6);
}

TEST_F (SfzEngineTest, ASampleWhoseHeaderClaimsMoreThanTheFileHoldsIsRefusedBeforeAnythingIsAllocated)
{
    load ("<region> sample=" + instrument.writeSine ("440.wav", 440.0, 0.5).getFullPathName() + "\n");

    // 44 bytes whose data chunk claims ten minutes of stereo audio at 768 kHz.
    const auto fixture = tonefold::test::midi::testDataFolder().getChildFile ("samples/header-claims-ten-minutes.wav");
    ASSERT_EQ (fixture.getSize(), 44);
    auto file = instrument.writeText ("claims.sfz", "<region> sample=" + fixture.getFullPathName() + "\n");

    tonefold::test::LogCapture log;
    bool loaded = true;
    size_t bytesAllocated = 0;
    {
        tonefold::test::AllocationCounter counter;
        loaded = engine.loadSfzFile (file.getFullPathName());
        bytesAllocated = counter.getBytesAllocated();
    }

    EXPECT_FALSE (loaded);
    EXPECT_EQ (engine.getLastError(), file.getFullPathName() + ", line 1: sample " + fixture.getFullPathName().quoted()
                                          + " is shorter than its header says");
    EXPECT_TRUE (log.contains ("SFZ load failed: " + engine.getLastError()));

    if (tonefold::test::AllocationCounter::isAvailable())
    {
        EXPECT_LT (bytesAllocated, (size_t) 16 * 1024 * 1024);
    }

    // The instrument that was loaded before still plays.
    EXPECT_EQ (engine.getNumRegions(), 1);
    EXPECT_NEAR (frequencyOfNote (60), 440.0, 1.5);
}

TEST_F (SfzEngineTest, AnInstrumentWhoseSamplesPassTheMemoryLimitIsRefused)
{
    // Three seconds of mono at 48 kHz take 576 kB as floats: two fit in 2 MB, four do not.
    for (auto name : { "a.wav", "b.wav", "c.wav", "d.wav" })
        instrument.writeSine (name, 440.0, 3.0);

    engine.setSampleMemoryLimit (2 * 1024 * 1024);
    load ("<region> sample=a.wav key=60\n<region> sample=b.wav key=61\n<region> sample=a.wav key=62\n");
    EXPECT_EQ (engine.getNumRegions(), 3);

    auto file = instrument.writeText ("large.sfz", "<region> sample=a.wav key=60\n<region> sample=b.wav key=61\n"
                                                   "<region> sample=c.wav key=62\n<region> sample=d.wav key=63\n");
    tonefold::test::LogCapture log;
    EXPECT_FALSE (engine.loadSfzFile (file.getFullPathName()));
    EXPECT_EQ (engine.getLastError(), file.getFullPathName() + ", line 4: the instrument's samples would take more than 2 MB of memory with sample "
                                          + instrument.root().getChildFile ("d.wav").getFullPathName().quoted());
    EXPECT_TRUE (log.contains ("SFZ load failed: " + engine.getLastError()));
    EXPECT_EQ (engine.getNumRegions(), 3);
}
