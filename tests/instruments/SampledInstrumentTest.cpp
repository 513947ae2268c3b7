/*
 * Loads small SFZ instruments written to disk by the tests and checks what SampledInstrument
 * reports and renders. A load runs in the background: load returns at once, isLoading tells when
 * the work is over, and onLoadFinished arrives through the message loop, so tests must pump
 * messages to see it. The fixture collects those reports, and tests compare the list to prove
 * which loads were announced and which were dropped. Rendering is checked by the level or the
 * exact samples of short blocks. Two tests time a long load to show that it can be cut short.
 */
#include "instruments/SampledInstrument.h"
#include "instruments/SfzEngine.h"
#include "tests/instruments/SfzTestInstrument.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

using tonefold::test::SfzTestInstrument;

namespace
{
constexpr int blockSize = 512;


// Runs the message loop for a fixed time. It is used to show that something does not happen, where
// there is no condition to wait for.
void pumpFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// The two arrays run in parallel: results[i] belongs to ids[i].
struct Finished
{
    juce::StringArray ids;
    juce::Array<bool> results;
};

// The callback set by watch captures the fixture. Tests hold their instruments as locals, which
// are gone before the fixture and its lists are.
class SampledInstrumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instrument.writeSine ("440.wav", 440.0, 2.0);
        // The region is panned hard right, so the level checks look at channel 1. The release of
        // 0.01 s makes a released note die away within a block or so.
        sfzPath = instrument.writeText ("test.sfz", "<region> sample=440.wav pan=100 ampeg_release=0.01\n").getFullPathName();
    }

    // Call this before the load of interest. It also makes loadAndWait wait for the report and not
    // just for the end of loading.
    void watch (SampledInstrument& sampled)
    {
        watching = true;
        sampled.onLoadFinished = [this] (const juce::String& id, bool success)
        {
            finished.ids.add (id);
            finished.results.add (success);
        };
    }

    // A fatal failure in here returns from this helper only; the calling test carries on.
    void loadAndWait (SampledInstrument& sampled, const juce::String& id = "test")
    {
        // Counted before the load starts, so reports of earlier loads can't satisfy the wait
        // below.
        const auto reported = finished.ids.size();
        sampled.setPlaybackConfig (48000.0, blockSize);
        sampled.load (id, sfzPath);
        ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return ! sampled.isLoading(); }));

        // The loader reports on the message thread after it has finished, however late a busy
        // machine lets it post the report.
        if (watching)
            ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return finished.ids.size() > reported; }));

        ASSERT_TRUE (sampled.isLoaded());
    }

    SfzTestInstrument instrument;
    juce::String sfzPath;
    Finished finished;
    bool watching = false;
};

juce::MidiBuffer noteOn (int note, int position = 0)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), position);
    return midi;
}
} // namespace

TEST (InternalInstrumentListTest, ListsTheSynthThenTheInstrumentsFound)
{
    SfzTestInstrument beside, user;
    // Neither folder exists yet, so the first listing holds the synth alone.
    auto besideFolder = beside.root().getChildFile ("Instruments");
    auto userFolder = user.root().getChildFile ("Instruments");

    auto list = listInternalInstruments ({ besideFolder, userFolder });
    ASSERT_EQ (list.size(), 1);
    EXPECT_EQ (list[0].id, "synth");
    EXPECT_EQ (list[0].name, "Synth");
    EXPECT_TRUE (list[0].path.isEmpty());

    user.writeText ("Instruments/E-Pianos/Pianet T/Pianet T.sfz", "x");
    user.writeText ("Instruments/E-Pianos/CP80/CP80.sfz", "x");
    // CP80 now lies in both folders. It must be listed once, with the path from the folder that
    // was passed first.
    beside.writeText ("Instruments/E-Pianos/CP80/CP80.sfz", "x");
    besideFolder.getChildFile ("E-Pianos/Wurlitzer EP200/Wurlitzer EP200.sfz").createDirectory();   // a folder is no instrument

    list = listInternalInstruments ({ besideFolder, userFolder });
    ASSERT_EQ (list.size(), 3);
    EXPECT_EQ (list[1].id, "cp80");
    EXPECT_EQ (list[1].name, "CP80 El. Grand");
    EXPECT_EQ (list[1].path, besideFolder.getChildFile ("E-Pianos/CP80/CP80.sfz").getFullPathName());
    EXPECT_EQ (list[2].id, "pianet");
    EXPECT_EQ (list[2].name, "Pianet T");
    EXPECT_EQ (list[2].path, userFolder.getChildFile ("E-Pianos/Pianet T/Pianet T.sfz").getFullPathName());
}

TEST_F (SampledInstrumentTest, RendersOnlyOnceLoaded)
{
    SampledInstrument sampled;
    watch (sampled);
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();

    // With nothing loaded, render returns false, which tells the caller that it produced no sound.
    EXPECT_FALSE (sampled.render (buffer, noteOn (60), 1.0f));

    loadAndWait (sampled);
    ASSERT_EQ (finished.ids, juce::StringArray ("test"));
    EXPECT_TRUE (finished.results[0]);
    EXPECT_EQ (sampled.getCurrentId(), "test");

    EXPECT_TRUE (sampled.render (buffer, noteOn (60), 0.5f));
    EXPECT_GT (buffer.getMagnitude (1, 0, blockSize), 0.2f);
    // The left channel only has to be less than half as loud as the right, not silent.
    EXPECT_LT (buffer.getMagnitude (0, 0, blockSize), buffer.getMagnitude (1, 0, blockSize) * 0.5f);

    // A block longer than prepared is left to the synthesiser.
    juce::AudioBuffer<float> longBuffer (2, blockSize * 2);
    // 1024 samples are asked for where 512 were prepared.
    EXPECT_FALSE (sampled.render (longBuffer, {}, 1.0f));

    sampled.unload();
    EXPECT_FALSE (sampled.isLoaded());
    EXPECT_TRUE (sampled.getCurrentId().isEmpty());
    EXPECT_FALSE (sampled.render (buffer, {}, 1.0f));
}

TEST_F (SampledInstrumentTest, AFailedLoadIsReported)
{
    SampledInstrument sampled;
    watch (sampled);
    // The only region names a sample that doesn't exist. That must come back as a report of
    // failure and leave loading finished.
    sampled.load ("broken", instrument.writeText ("broken.sfz", "<region> sample=nothing.wav\n").getFullPathName());

    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return finished.ids.size() == 1; }));
    EXPECT_EQ (finished.ids[0], "broken");
    EXPECT_FALSE (finished.results[0]);
    EXPECT_FALSE (sampled.isLoaded());
    EXPECT_FALSE (sampled.isLoading());
}

TEST_F (SampledInstrumentTest, OnlyTheNewestLoadCounts)
{
    SampledInstrument sampled;
    watch (sampled);
    auto other = instrument.writeText ("other.sfz", "<region> sample=440.wav\n").getFullPathName();

    sampled.load ("first", other);
    // Replaces the first load before its report can be handled, since no messages are pumped
    // between the two calls.
    sampled.load ("second", sfzPath);
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return ! sampled.isLoading() && ! finished.ids.isEmpty(); }));
    // Gives a late report of the first load time to arrive, so that its absence from the list
    // means something.
    pumpFor (50);

    EXPECT_EQ (finished.ids, juce::StringArray ("second"));
    EXPECT_TRUE (sampled.isLoaded());
    EXPECT_EQ (sampled.getCurrentId(), "second");

    // An unload while loading: the load finishes its work but changes nothing.
    sampled.load ("third", other);
    sampled.unload();
    // No report is expected here, so there is nothing to wait for; the time lets the abandoned
    // load run out.
    pumpFor (300);
    EXPECT_EQ (finished.ids, juce::StringArray ("second"));
    EXPECT_FALSE (sampled.isLoaded());
    EXPECT_FALSE (sampled.isLoading());
}

TEST_F (SampledInstrumentTest, OutputChannelsTakeLeftThenRight)
{
    SampledInstrument stereo, mono, four;

    // These instruments aren't watched, so loadAndWait returns as soon as loading has ended.
    for (auto* sampled : { &stereo, &mono, &four })
        loadAndWait (*sampled);

    juce::AudioBuffer<float> stereoOut (2, blockSize), monoOut (1, blockSize), fourOut (4, blockSize);

    for (auto* out : { &stereoOut, &monoOut, &fourOut })
        out->clear();

    ASSERT_TRUE (stereo.render (stereoOut, noteOn (60), 0.7f));
    ASSERT_TRUE (mono.render (monoOut, noteOn (60), 0.7f));
    ASSERT_TRUE (four.render (fourOut, noteOn (60), 0.7f));

    // Compares for exact equality. Each instrument has loaded the same file and renders the same
    // single block, so the samples must match bit for bit.
    auto same = [] (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
    {
        for (int i = 0; i < blockSize; ++i)
            if (a.getSample (channelA, i) != b.getSample (channelB, i))
                return false;

        return true;
    };

    // A mono output gets the left channel as it is, not a mix of both.
    EXPECT_TRUE (same (monoOut, 0, stereoOut, 0));
    EXPECT_TRUE (same (fourOut, 0, stereoOut, 0));

    // Every channel after the first repeats the right one.
    for (int channel = 1; channel < 4; ++channel)
        EXPECT_TRUE (same (fourOut, channel, stereoOut, 1)) << channel;
}

TEST_F (SampledInstrumentTest, AllSoundOffControllersSilenceAtOnce)
{
    // In the MIDI standard 120 is all sound off and 123 all notes off. The sample lasts 2 s, so
    // without them the note would still be sounding in the block that is measured.
    for (int controller : { 120, 123 })
    {
        SCOPED_TRACE (controller);
        SampledInstrument sampled;
        loadAndWait (sampled);
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        ASSERT_TRUE (sampled.render (buffer, noteOn (60), 1.0f));

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, 0), 0);

        // What remains is the reverb's tail of the earlier block, far below the note.
        buffer.clear();
        ASSERT_TRUE (sampled.render (buffer, midi, 1.0f));
        // The block that carried the controller is discarded and the level is taken from the one
        // after it.
        buffer.clear();
        ASSERT_TRUE (sampled.render (buffer, {}, 1.0f));
        EXPECT_LT (buffer.getMagnitude (1, 0, blockSize), 0.05f);
    }
}

TEST_F (SampledInstrumentTest, TheSustainPedalReachesTheEngine)
{
    SampledInstrument sampled;
    loadAndWait (sampled);
    juce::AudioBuffer<float> buffer (2, blockSize);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    // The key is let go 10 samples in, with the pedal down since the start of the block.
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 10);
    buffer.clear();
    ASSERT_TRUE (sampled.render (buffer, midi, 1.0f));

    // Together with the first block this makes 21 * 512 = 10752 samples, about 224 ms. A release
    // of 10 ms would be long over by then, while the 2 s sample is still playing, so only the
    // pedal explains a loud block.
    for (int i = 0; i < 20; ++i)
    {
        buffer.clear();
        ASSERT_TRUE (sampled.render (buffer, {}, 1.0f));
    }

    EXPECT_GT (buffer.getMagnitude (1, 0, blockSize), 0.3f);
}

TEST_F (SampledInstrumentTest, DestroyingItDuringALongLoadStopsTheLoad)
{
    // An instrument of many samples takes a while to read; how long, this machine says first.
    juce::String text;

    for (int i = 0; i < 160; ++i)
    {
        instrument.writeSine ("many/" + juce::String (i) + ".wav", 100.0 + i, 1.0, 48000.0, 0.5f, 2);
        // There are more samples than keys, so the regions from 128 on start again at key 0 with a
        // lovel of 1: sample 130 goes to key 2.
        text << "<region> key=" << (i % 128) << " lovel=" << (i / 128) << " sample=many/" << i << ".wav\n";
    }

    const auto bigSfz = instrument.writeText ("big.sfz", text).getFullPathName();

    const auto wholeLoadStarted = juce::Time::getMillisecondCounterHiRes();
    {
        // Loads the same file on this thread to get a yardstick. The engine is gone again before
        // the timed part begins.
        SfzEngine engine;
        ASSERT_TRUE (engine.loadSfzFile (bigSfz)) << engine.getLastError();
    }
    const auto wholeLoadMs = juce::Time::getMillisecondCounterHiRes() - wholeLoadStarted;

    auto sampled = std::make_unique<SampledInstrument>();
    watch (*sampled);
    sampled->setPlaybackConfig (48000.0, blockSize);
    sampled->load ("big", bigSfz);
    // Waits a tenth of the full load but at most 50 ms, so the load is under way and far from
    // done: 200 ms gives a wait of 20 ms, 2000 ms one of 50 ms.
    juce::Thread::sleep ((int) juce::jmin (50.0, wholeLoadMs / 10.0));
    // Without this the test could pass by destroying an instrument that had already finished
    // loading.
    ASSERT_TRUE (sampled->isLoading());

    // The load stops at the next sample instead of running to its end (or being killed after a
    // fixed wait while it still writes into the instrument).
    const auto destroyStarted = juce::Time::getMillisecondCounterHiRes();
    sampled.reset();
    const auto destroyMs = juce::Time::getMillisecondCounterHiRes() - destroyStarted;
    // At most a tenth of the load had passed, so a destructor that waited for the rest would take
    // about nine tenths of the full time. Half leaves room on both sides.
    EXPECT_LT (destroyMs, wholeLoadMs / 2.0) << "whole load " << wholeLoadMs << " ms";

    pumpFor (20);
    // A destroyed instrument must not report, even if its loader had a message on the way.
    EXPECT_TRUE (finished.ids.isEmpty());
}

TEST_F (SampledInstrumentTest, ANewerLoadStopsTheOneItReplaces)
{
    juce::String text;

    for (int i = 0; i < 160; ++i)
    {
        instrument.writeSine ("many/" + juce::String (i) + ".wav", 100.0 + i, 1.0, 48000.0, 0.5f, 2);
        text << "<region> key=" << (i % 128) << " lovel=" << (i / 128) << " sample=many/" << i << ".wav\n";
    }

    const auto bigSfz = instrument.writeText ("big.sfz", text).getFullPathName();
    SampledInstrument sampled;
    watch (sampled);
    sampled.setPlaybackConfig (48000.0, blockSize);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    sampled.load ("big", bigSfz);
    // This load is the yardstick for the replacement below. The longer limit allows for slow
    // machines.
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return ! sampled.isLoading(); }, 60000));
    const auto wholeLoadMs = juce::Time::getMillisecondCounterHiRes() - started;
    // The first report is taken in before the next load, so the list holds exactly one entry when
    // the replaced load begins.
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return finished.ids.size() == 1; }));

    sampled.load ("big again", bigSfz);
    juce::Thread::sleep ((int) juce::jmin (50.0, wholeLoadMs / 10.0));
    const auto replaced = juce::Time::getMillisecondCounterHiRes();
    sampled.load ("test", sfzPath);
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return ! sampled.isLoading(); }, 60000));
    // The time covers both stopping the long load and reading the small one.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - replaced, wholeLoadMs / 2.0) << "whole load " << wholeLoadMs << " ms";
    // Waits for at least two reports and then pumps a little longer, so an unwanted one for the
    // replaced load would show up in the exact comparison below.
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return finished.ids.size() >= 2; }));
    pumpFor (20);

    EXPECT_TRUE (sampled.isLoaded());
    EXPECT_EQ (finished.ids, (juce::StringArray { "big", "test" }));
}
