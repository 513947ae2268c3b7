// Proves that the block callback neither allocates nor waits on a lock once it runs.
//
// Allocations are seen through the sanitizer runtime's malloc hooks (the suite runs under
// AddressSanitizer). Blocking locks are seen by interposing the pthread calls that can wait: this
// executable's definitions take precedence over the C library's, count the call when it comes from
// the audio thread under test, and forward to the C library. A recursive lock that the thread
// already owns cannot wait and is not counted.

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>
#include <sys/syscall.h>

extern "C"
{
// The sanitizer runtime's hook installer; weak, so that a build without a sanitizer still links.
int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, size_t),
                                               void (*freeHook) (const volatile void*)) __attribute__ ((weak));
}

namespace
{
thread_local bool watching = false;
std::atomic<int> allocations { 0 };
std::atomic<int> blockingLocks { 0 };

void onMalloc (const volatile void*, size_t)
{
    if (watching)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void onFree (const volatile void*) {}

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

/** Counts what happens on this thread while it lives. */
struct WatchScope
{
    WatchScope() { watching = true; }
    ~WatchScope() { watching = false; }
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

class ProcessorRealTimeSafetyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (__sanitizer_install_malloc_and_free_hooks != nullptr)
            hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0;
    }

    static inline bool hooksInstalled = false;
};

TEST_F (ProcessorRealTimeSafetyTest, TheCountersSeeAnAllocationAndAWaitingLock)
{
    if (! hooksInstalled)
        GTEST_SKIP() << "no sanitizer runtime to report allocations";

    allocations = 0;
    blockingLocks = 0;
    {
        const WatchScope watch;
        std::unique_ptr<int[]> block (new int[64]);
        const juce::CriticalSection lock;
        const juce::ScopedLock sl (lock);
        const juce::ScopedLock again (lock);
    }

    EXPECT_GE (allocations.load(), 1);
    EXPECT_EQ (blockingLocks.load(), 1);
}

TEST_F (ProcessorRealTimeSafetyTest, TwoThousandBlocksWithTwelveNotesAndTheMetronomeNeitherAllocateNorWait)
{
    if (! hooksInstalled)
        GTEST_SKIP() << "no sanitizer runtime to report allocations";

    ProcessorHarness harness;
    auto& processor = harness.processor;
    processor.sustainEnabled = true;
    processor.metronome.setRunning (true);
    processor.metronome.inCapture = true;
    processor.sourceBus.setEnabled (SourceBus::desktopSlot, true);

    juce::AudioBuffer<float> buffer (2, ProcessorHarness::blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // Twelve notes sound at all times; one is exchanged every few blocks, with the pedal, bends
    // and controllers moving, keyboard clicks and a silenced input in between.
    std::vector<int> sounding { 48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67 };
    int nextNote = 69;
    int firstBlockAllocations = 0;

    for (int block = 0; block < 2000; ++block)
    {
        midi.clear();

        if (block == 0)
            for (auto note : sounding)
                midi.addEvent (Message::noteOn (1 + note % 4, note, (juce::uint8) 100), block % 7);
        else if (block % 5 == 0)
        {
            const auto leaving = sounding[(size_t) (block / 5) % sounding.size()];
            midi.addEvent (Message::noteOff (1 + leaving % 4, leaving), 17);
            sounding[(size_t) (block / 5) % sounding.size()] = nextNote;
            midi.addEvent (Message::noteOn (1 + nextNote % 4, nextNote, (juce::uint8) (40 + block % 80)), 33);
            nextNote = 36 + (nextNote - 36 + 7) % 60;
        }

        if (block % 50 == 10)
            midi.addEvent (Message::controllerEvent (1, 64, 127), 100);
        if (block % 50 == 30)
            midi.addEvent (Message::controllerEvent (1, 64, 0), 100);
        if (block % 3 == 0)
            midi.addEvent (Message::pitchWheel (1, 8192 + (block % 100) * 10), 200);

        // Message-thread work between blocks, as the editor and the MIDI threads would do it.
        if (block % 100 == 40)
            processor.keyboardState.noteOn (1, 90, 0.5f);
        if (block % 100 == 60)
            processor.keyboardState.noteOff (1, 90, 0.0f);
        if (block % 200 == 120)
            processor.silentInputs.handleIncomingMidiMessage (nullptr, Message::noteOn (2, 30, (juce::uint8) 90));
        if (block % 200 == 170)
            processor.silentInputs.handleIncomingMidiMessage (nullptr, Message::noteOff (2, 30));
        if (block == 1000)
            processor.releaseAllNotesRequest = true;

        allocations = 0;
        blockingLocks = 0;
        {
            const WatchScope watch;
            processor.processBlock (buffer, midi);
        }

        if (block == 0)
        {
            firstBlockAllocations = allocations.load();
            continue;
        }

        ASSERT_EQ (allocations.load(), 0) << "block " << block;
        ASSERT_EQ (blockingLocks.load(), 0) << "block " << block;
    }

    juce::ignoreUnused (firstBlockAllocations);
    EXPECT_EQ ((int) processor.getSoundingNotes().size() >= 12, true);
    EXPECT_GT (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 0.0f);
}
