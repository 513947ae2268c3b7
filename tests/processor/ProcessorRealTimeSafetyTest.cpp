// Proves that the block callback neither allocates nor waits on a lock once it runs: with the FM
// synthesiser, a sampled instrument, a playing MIDI file with seeks and chases, a hosted plug-in,
// the hardware MIDI output and a MIDI take.
//
// Allocations are counted by the test support's allocation counter, which works in every build
// type. Blocking locks are seen by interposing the pthread calls that can wait: this executable's
// definitions take precedence over the C library's, count the call when it comes from the thread
// under test, and forward to the C library. A recursive lock that the thread already owns cannot
// wait and is not counted.

#include "instruments/HardwareMidiOut.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "tests/instruments/FakeMidiOutputDevices.h"
#include "tests/instruments/HostTestSupport.h"
#include "tests/instruments/MidiTestFiles.h"
#include "tests/instruments/SfzTestInstrument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <thread>
#include <pthread.h>
#include <unistd.h>
#include <sys/syscall.h>

namespace
{
thread_local bool watching = false;
std::atomic<int> blockingLocks { 0 };

pid_t currentThreadId()
{
    return (pid_t) syscall (SYS_gettid);
}

void noteLock (bool mayWait)
{
    if (watching && mayWait)
        blockingLocks.fetch_add (1, std::memory_order_relaxed);
}

template <typename Fn>
Fn* nextDefinition (const char* name)
{
    return reinterpret_cast<Fn*> (dlsym (RTLD_NEXT, name));
}

/** Counts what happens on this thread while it lives: allocations and locks that may wait. */
struct WatchScope
{
    WatchScope() { blockingLocks = 0; watching = true; }
    ~WatchScope() { watching = false; }

    int allocations() const noexcept { return static_cast<int> (counter.getAllocationCount()); }
    int locks() const noexcept { return blockingLocks.load(); }

    tonefold::test::AllocationCounter counter;
};
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    // glibc records the owning thread's id in the mutex: re-entering a recursive mutex the thread
    // already holds never waits.
    noteLock (mutex->__data.__owner != currentThreadId());
    static auto* next = nextDefinition<int (pthread_mutex_t*)> ("pthread_mutex_lock");
    return next (mutex);
}

int pthread_cond_wait (pthread_cond_t* cond, pthread_mutex_t* mutex)
{
    noteLock (true);
    static auto* next = nextDefinition<int (pthread_cond_t*, pthread_mutex_t*)> ("pthread_cond_wait");
    return next (cond, mutex);
}

int pthread_cond_timedwait (pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* time)
{
    noteLock (true);
    static auto* next = nextDefinition<int (pthread_cond_t*, pthread_mutex_t*, const struct timespec*)> ("pthread_cond_timedwait");
    return next (cond, mutex, time);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    noteLock (true);
    static auto* next = nextDefinition<int (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
    return next (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    noteLock (true);
    static auto* next = nextDefinition<int (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
    return next (lock);
}
}

using namespace tonefold::test;
using Message = juce::MidiMessage;

namespace
{
/** A SysEx message longer than the framework keeps inside a message object (8 bytes): building
    a message object from it allocates. */
juce::MidiMessage longSysEx()
{
    const juce::uint8 data[] = { 0x7e, 0x7f, 0x06, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x01, 0x02, 0x03 };
    return juce::MidiMessage::createSysExMessage (data, (int) sizeof (data));
}

/** Runs one block with the watch on; fails the test when the block allocated or waited. */
void runWatchedBlock (TonefoldProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int block)
{
    int allocations = 0, locks = 0;

    {
        WatchScope watch;
        processor.processBlock (buffer, midi);
        allocations = watch.allocations();
        locks = watch.locks();
    }

    // Checked after the watch ends: a failing check allocates its message.
    EXPECT_EQ (allocations, 0) << "block " << block;
    EXPECT_EQ (locks, 0) << "block " << block;
}

/** The MIDI a block receives: reserved once, as a host's own buffer is. */
struct BlockMidi
{
    BlockMidi() { midi.ensureSize (32768); }
    juce::MidiBuffer midi;
};
} // namespace

class ProcessorRealTimeSafetyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! AllocationCounter::isAvailable())
            GTEST_SKIP() << "allocations cannot be seen in this build";
    }
};

TEST_F (ProcessorRealTimeSafetyTest, TheCountersSeeAllocationsOfThisThreadAndAWaitingLock)
{
    {
        // Each block escapes through a volatile pointer, so an optimising build cannot leave the
        // allocation out.
        static void* volatile escaped = nullptr;
        WatchScope watch;
        std::unique_ptr<int[]> block (new int[64]);
        escaped = block.get();
        void* raw = std::malloc (16);
        escaped = raw;
        raw = std::realloc (raw, 4096);
        escaped = raw;
        std::free (raw);
        std::vector<double> reserved;
        reserved.reserve (3);
        escaped = reserved.data();
        juce::ignoreUnused (escaped);
        const juce::CriticalSection lock;
        const juce::ScopedLock sl (lock);
        const juce::ScopedLock again (lock);

        const auto allocations = watch.allocations();
        const auto locks = watch.locks();
        watching = false;
        EXPECT_GE (allocations, 4);
        EXPECT_EQ (locks, 1);
    }

    // Another thread allocates while this one is watched: nothing is counted here.
    std::atomic<int> stage { 0 };
    std::thread other ([&stage]
    {
        while (stage.load() == 0)
            std::this_thread::yield();

        std::vector<int> v (1000);
        juce::ignoreUnused (v);
        stage = 2;
    });

    {
        WatchScope quiet;
        stage = 1;

        while (stage.load() != 2)
            std::this_thread::yield();

        const auto allocations = quiet.allocations();
        watching = false;
        EXPECT_EQ (allocations, 0);
    }

    other.join();
}

TEST_F (ProcessorRealTimeSafetyTest, TwoThousandBlocksWithTwelveNotesAndTheMetronomeNeitherAllocateNorWait)
{
    ProcessorHarness harness;
    auto& processor = harness.processor;
    processor.sustainEnabled = true;
    processor.metronome.setRunning (true);
    processor.metronome.inCapture = true;
    processor.sourceBus.setEnabled (SourceBus::desktopSlot, true);

    juce::AudioBuffer<float> buffer (2, ProcessorHarness::blockSize);
    BlockMidi block;
    auto& midi = block.midi;

    // Twelve notes sound at all times; one is exchanged every few blocks, with the pedal, bends
    // and controllers moving, keyboard clicks, a silenced input and long SysEx in between.
    std::vector<int> sounding { 48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67 };
    int nextNote = 69;
    const auto callbacksBefore = processor.audioCallbackCount.load();

    for (int index = 0; index < 2000; ++index)
    {
        midi.clear();

        if (index == 0)
            for (auto note : sounding)
                midi.addEvent (Message::noteOn (1 + note % 4, note, (juce::uint8) 100), index % 7);
        else if (index % 5 == 0)
        {
            const auto leaving = sounding[(size_t) (index / 5) % sounding.size()];
            midi.addEvent (Message::noteOff (1 + leaving % 4, leaving), 17);
            sounding[(size_t) (index / 5) % sounding.size()] = nextNote;
            midi.addEvent (Message::noteOn (1 + nextNote % 4, nextNote, (juce::uint8) (40 + index % 80)), 33);
            nextNote = 36 + (nextNote - 36 + 7) % 60;
        }

        if (index % 50 == 10)
            midi.addEvent (Message::controllerEvent (1, 64, 127), 100);
        if (index % 50 == 30)
            midi.addEvent (Message::controllerEvent (1, 64, 0), 100);
        if (index % 3 == 0)
            midi.addEvent (Message::pitchWheel (1, 8192 + (index % 100) * 10), 200);
        if (index % 20 == 7)
            midi.addEvent (longSysEx(), 300);

        // Message-thread work between blocks, as the editor and the MIDI threads would do it.
        if (index % 100 == 40)
            processor.keyboardState.noteOn (1, 90, 0.5f);
        if (index % 100 == 60)
            processor.keyboardState.noteOff (1, 90, 0.0f);
        if (index % 200 == 120)
            processor.silentInputs.handleIncomingMidiMessage (nullptr, Message::noteOn (2, 30, (juce::uint8) 90));
        if (index % 200 == 170)
            processor.silentInputs.handleIncomingMidiMessage (nullptr, Message::noteOff (2, 30));
        if (index == 1000)
            processor.releaseAllNotesRequest = true;

        // The first block may settle what the framework makes on first use.
        if (index == 0)
        {
            processor.processBlock (buffer, midi);
            continue;
        }

        runWatchedBlock (processor, buffer, midi, index);

        if (HasFailure())
            return;
    }

    EXPECT_EQ ((int) processor.getSoundingNotes().size() >= 12, true);
    EXPECT_GT (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 0.0f);
    EXPECT_EQ (processor.audioCallbackCount.load() - callbacksBefore, 2000) << "one count per block";
}

TEST_F (ProcessorRealTimeSafetyTest, APanicOfEveryNoteWithASilencedInputNeitherAllocatesNorWaits)
{
    // Every note held: the panic is 16 note-offs for each of the 128 notes (about 19 KB of
    // events) and reaches the host's copy of the MIDI and the instrument's share of it.
    ProcessorHarness harness;
    auto& processor = harness.processor;
    juce::AudioBuffer<float> buffer (2, ProcessorHarness::blockSize);
    BlockMidi block;
    auto& midi = block.midi;

    for (int note = 0; note < 128; ++note)
        midi.addEvent (Message::noteOn (1, note, (juce::uint8) 90), note % 64);

    processor.processBlock (buffer, midi);
    ASSERT_EQ (processor.getPressedNotes().size(), 128u);

    midi.clear();
    processor.releaseAllNotesRequest = true;
    processor.silentInputs.handleIncomingMidiMessage (nullptr, Message::noteOn (2, 30, (juce::uint8) 90));
    midi.addEvent (Message::noteOn (1, 61, (juce::uint8) 90), 5);
    midi.addEvent (longSysEx(), 6);
    runWatchedBlock (processor, buffer, midi, 1);
    EXPECT_EQ (processor.getPressedNotes(), (std::vector<int> { 30, 61 }));
}

TEST_F (ProcessorRealTimeSafetyTest, ASampledInstrumentPlaysWithoutAllocatingOrWaiting)
{
    // A tiny instrument in the place of a built-in one, in the processor's data folder.
    ProcessorHarness harness;
    auto& processor = harness.processor;
    SfzTestInstrument instrument;
    const auto folder = harness.folder / "Instruments/E-Pianos/CP80";
    ASSERT_TRUE (folder.createDirectory());
    instrument.writeSine ("a.wav", 220.0, 1.0).copyFileTo (folder.getChildFile ("a.wav"));
    instrument.writeSine ("b.wav", 440.0, 1.0, 48000.0, 0.5f, 2, 1000, 40000).copyFileTo (folder.getChildFile ("b.wav"));
    folder.getChildFile ("CP80.sfz").replaceWithText ("<global> ampeg_release=0.05\n"
                                           "<region> sample=a.wav lokey=0 hikey=63\n"
                                           "<region> sample=b.wav lokey=64 hikey=127 loop_mode=loop_continuous\n"
                                           "<region> sample=a.wav key=70 trigger=release\n");
    processor.setInternalInstrument ("cp80");
    ASSERT_TRUE (runMessagesUntil ([&] { return processor.sampledInstrument.isLoaded(); }, 20000));

    juce::AudioBuffer<float> buffer (2, ProcessorHarness::blockSize);
    BlockMidi block;
    auto& midi = block.midi;
    float loudest = 0.0f;

    for (int index = 0; index < 400; ++index)
    {
        midi.clear();
        midi.addEvent (Message::noteOn (1, 40 + (index * 7) % 50, (juce::uint8) (30 + index % 90)), index % 256);

        if (index % 3 == 0)
            midi.addEvent (Message::noteOff (1, 40 + ((index - 3) * 7) % 50), 10);
        if (index % 40 == 5)
            midi.addEvent (Message::controllerEvent (1, 64, index % 80 < 40 ? 127 : 0), 20);
        if (index % 7 == 0)
            midi.addEvent (Message::pitchWheel (1, 4096 + index * 20), 30);
        if (index % 100 == 99)
            midi.addEvent (Message::controllerEvent (1, 120, 0), 40);
        if (index % 25 == 3)
            midi.addEvent (longSysEx(), 50);

        runWatchedBlock (processor, buffer, midi, index);
        loudest = juce::jmax (loudest, buffer.getMagnitude (0, 0, buffer.getNumSamples()));

        if (HasFailure())
            return;
    }

    EXPECT_TRUE (processor.sampledInstrument.isLoaded());
    EXPECT_GT (loudest, 0.05f);
}

TEST_F (ProcessorRealTimeSafetyTest, AMidiFilePlaysSeeksAndChasesWithoutAllocatingOrWaiting)
{
    using namespace tonefold::test::midi;
    ProcessorHarness harness;
    auto& processor = harness.processor;

    // Three tracks of overlapping notes with pedal, controllers and tempo and meter changes.
    juce::MidiMessageSequence melody, chords, pedal;

    for (int i = 0; i < 400; ++i)
    {
        melody.addEvent (at (i * 120.0, Message::noteOn (1, 60 + i % 24, (juce::uint8) 90)));
        melody.addEvent (at (i * 120.0 + 200.0, Message::noteOff (1, 60 + i % 24)));
        chords.addEvent (at (i * 480.0, Message::noteOn (2, 48 + i % 12, (juce::uint8) 70)));
        chords.addEvent (at (i * 480.0 + 900.0, Message::noteOff (2, 48 + i % 12)));
        pedal.addEvent (at (i * 960.0, Message::controllerEvent (1, 64, i % 2 == 0 ? 127 : 0)));
    }

    melody.addEvent (at (0.0, Message::tempoMetaEvent (500000)));
    melody.addEvent (at (19200.0, Message::tempoMetaEvent (400000)));
    melody.addEvent (at (0.0, Message::timeSignatureMetaEvent (3, 4)));
    const auto file = writeMidi (harness.folder / "song.mid", { melody, chords, pedal });

    juce::String error;
    ASSERT_TRUE (processor.loadMidiFile (file.getFullPathName(), error)) << error;
    processor.player.setPlaying (true);
    processor.metronome.setRunning (true);
    processor.midiRecorder.start (120.0, ProcessorHarness::sampleRate, 4, 4);

    juce::AudioBuffer<float> buffer (2, ProcessorHarness::blockSize);
    BlockMidi block;
    auto& midi = block.midi;
    const auto length = processor.player.lengthSeconds.load();

    for (int index = 0; index < 1500; ++index)
    {
        midi.clear();

        // Seeks far and near, forward and back, some with a silent chase; a loop around the end.
        if (index % 60 == 20)
            processor.player.requestSeek (std::fmod (index * 7.31, length));
        if (index % 60 == 50)
            processor.player.silentChase = ! processor.player.silentChase.load();
        if (index == 700)
            processor.player.loop = true;
        if (index == 700)
            processor.player.requestSeek (length - 0.5);
        if (index % 90 == 45)
            midi.addEvent (Message::noteOn (1, 100, (juce::uint8) 80), 12);
        if (index % 90 == 60)
            midi.addEvent (Message::noteOff (1, 100), 12);

        runWatchedBlock (processor, buffer, midi, index);

        if (HasFailure())
            break;
    }

    processor.midiRecorder.stopAndSave();
    EXPECT_GT (processor.player.jumpCount.load(), 10);
}

TEST_F (ProcessorRealTimeSafetyTest, AHostedPluginPlaysWithoutAllocatingOrWaitingOnThisSide)
{
    // The framework's VST3 hosting and the plug-in itself run on this thread too: the hosting's
    // event lists take an uncontended lock of their own for every event, and the plug-in's
    // wrapper takes its callback lock. A second instance of the same plug-in, driven directly with
    // the same MIDI, shows what they do by themselves; the processor's block must add nothing.
    TempFolder data, plugins;
    copyTestPlugin ("ToneTestSine", plugins.get());

    {
        ExternalInstrument scanner (hostEnvironment (data.get(), plugins.get(), data.get().getChildFile ("no-scanner")));
        scanner.initialise();
        ASSERT_TRUE (scanAndWait (scanner, ScanMode::fast));
    }

    TonefoldProcessor processor (data.get());
    const auto types = processor.externalInstrument.getInstrumentTypes();
    ASSERT_EQ (types.size(), 1);
    processor.externalInstrument.selectPlugin (types[0]);
    ASSERT_TRUE (runMessagesUntil ([&] { return processor.externalInstrument.hasPlugin(); }, 10000));
    processor.soundSource = 1;
    processor.prepareToPlay (ProcessorHarness::sampleRate, ProcessorHarness::blockSize);

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto alone = formats.createPluginInstance (types[0], ProcessorHarness::sampleRate, ProcessorHarness::blockSize, error);
    ASSERT_NE (alone, nullptr) << error;
    alone->enableAllBuses();
    alone->prepareToPlay (ProcessorHarness::sampleRate, ProcessorHarness::blockSize);

    juce::AudioBuffer<float> buffer (2, ProcessorHarness::blockSize), aloneBuffer (2, ProcessorHarness::blockSize);
    BlockMidi block, aloneBlock;
    auto& midi = block.midi;

    // First blocks with more events of every kind than any later one let the hosting and the
    // plug-in size what they keep for events.
    for (int warmUp = 0; warmUp < 2; ++warmUp)
    {
        midi.clear();

        for (int i = 0; i < 8; ++i)
        {
            midi.addEvent (Message::noteOn (1, 40 + i, (juce::uint8) 90), i);
            midi.addEvent (Message::noteOff (1, 40 + i), 100 + i);
            midi.addEvent (Message::controllerEvent (1, 64, warmUp == 0 ? 127 : 0), 200 + i);
        }

        aloneBlock.midi.clear();
        aloneBlock.midi.addEvents (midi, 0, -1, 0);
        processor.processBlock (buffer, midi);
        alone->processBlock (aloneBuffer, aloneBlock.midi);
    }
    float loudest = 0.0f;

    for (int index = 1; index < 300; ++index)
    {
        midi.clear();
        midi.addEvent (Message::noteOn (1, 48 + index % 24, (juce::uint8) 100), index % 100);

        if (index % 2 == 0)
            midi.addEvent (Message::noteOff (1, 48 + (index - 2) % 24), 200);
        if (index % 30 == 0)
            midi.addEvent (Message::controllerEvent (1, 64, index % 60 == 0 ? 127 : 0), 300);

        aloneBlock.midi.clear();
        aloneBlock.midi.addEvents (midi, 0, -1, 0);
        int aloneAllocations = 0, aloneLocks = 0, allocations = 0, locks = 0;

        {
            WatchScope watch;
            alone->processBlock (aloneBuffer, aloneBlock.midi);
            aloneAllocations = watch.allocations();
            aloneLocks = watch.locks();
        }

        {
            WatchScope watch;
            processor.processBlock (buffer, midi);
            allocations = watch.allocations();
            locks = watch.locks();
        }

        EXPECT_EQ (aloneAllocations, 0) << "block " << index;
        EXPECT_EQ (allocations, aloneAllocations) << "block " << index;
        EXPECT_EQ (locks, aloneLocks) << "block " << index;
        loudest = juce::jmax (loudest, buffer.getMagnitude (0, 0, buffer.getNumSamples()));

        if (HasFailure())
            break;
    }

    EXPECT_GT (loudest, 0.05f);
    alone->releaseResources();
    processor.releaseResources();
}

TEST_F (ProcessorRealTimeSafetyTest, TheHardwareMidiOutputSourceQueuesWithoutAllocatingOrWaiting)
{
    // The processor's own path: with the hardware output as the source, every event goes to its
    // queue (no port is open on a test machine, so nothing stays there).
    {
        ProcessorHarness harness;
        auto& processor = harness.processor;
        processor.soundSource = 2;
        juce::AudioBuffer<float> buffer (2, ProcessorHarness::blockSize);
        BlockMidi block;
        block.midi.addEvent (Message::noteOn (1, 60, (juce::uint8) 100), 0);
        block.midi.addEvent (longSysEx(), 10);
        block.midi.addEvent (Message::noteOff (1, 60), 20);
        runWatchedBlock (processor, buffer, block.midi, 0);
    }

    // The queue itself, with a port open: short messages up to its limit, long SysEx beside them.
    auto log = std::make_shared<FakeMidiOutputLog>();
    log->plugIn ("Synth", "usb-1");
    HardwareMidiOut out (std::make_unique<FakeMidiOutputDevices> (log));
    out.prepare (ProcessorHarness::sampleRate);
    out.openDevice ("usb-1", "Synth");
    ASSERT_TRUE (out.isOpen());

    const auto sysEx = longSysEx();
    const juce::uint8 noteOn[] = { 0x90, 60, 100 };

    for (int round = 0; round < 3; ++round)
    {
        int allocations = 0, locks = 0;

        {
            WatchScope watch;

            for (int i = 0; i < HardwareMidiOut::maxQueuedMessages + 20; ++i)
            {
                if (i % 50 == 0)
                    out.enqueue (sysEx.getRawData(), sysEx.getRawDataSize());
                else
                    out.enqueue (noteOn, 3);
            }

            allocations = watch.allocations();
            locks = watch.locks();
        }

        EXPECT_EQ (allocations, 0) << "round " << round;
        EXPECT_EQ (locks, 0) << "round " << round;
        out.drain();
    }

    out.release();
}
