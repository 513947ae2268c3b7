#include "processor/TonefoldProcessor.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tonefold::test;

namespace
{
using Requests = std::vector<std::pair<pid_t, int>>;

/** A request that records what it is asked and grants it. */
AudioThreadPriority::Request grantingInto (juce::CriticalSection& lock, Requests& requests)
{
    return [&lock, &requests] (pid_t thread, int priority)
    {
        const juce::ScopedLock scope (lock);
        requests.push_back ({ thread, priority });
        return RealtimePriority::Grant { true, priority, "SCHED_FIFO within RLIMIT_RTPRIO 95" };
    };
}

/** Runs the job on a thread of its own that then ends; the thread's kernel id. */
pid_t onAThreadOfItsOwn (const std::function<void()>& job)
{
    pid_t id = 0;
    std::thread thread ([&] { id = RealtimePriority::currentThreadId(); job(); });
    thread.join();
    return id;
}

/** Follows until the condition holds, for at most tries x 10 ms (the request runs on a thread of
    its own). */
bool followUntil (AudioThreadPriority& priority, const std::function<bool()>& condition, int tries = 500)
{
    for (int i = 0; i < tries && ! condition(); ++i)
    {
        priority.follow();
        juce::Thread::sleep (10);
    }

    return condition();
}

/** A processor of the wrapper whose priority requests are recorded and granted, prepared. */
struct PriorityRig
{
    explicit PriorityRig (juce::AudioProcessor::WrapperType wrapper)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        processor = std::make_unique<TonefoldProcessor> (folder.get());
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        // After the processor, which installs the program's own log on first use.
        log = std::make_unique<LogCapture>();

        processor->audioThreadPriority.setRequest (grantingInto (lock, requests));
        processor->prepareToPlay (48000.0, 512);
    }

    ~PriorityRig()
    {
        processor->releaseResources();
        log.reset();
    }

    /** A device thread that plays a few blocks and ends. Only one per test: the application's
        device thread shares one signal stack, which the address sanitizer unmaps when a thread
        that used it ends. */
    pid_t runDeviceThread()
    {
        return onAThreadOfItsOwn ([this]
        {
            for (int i = 0; i < 3; ++i)
            {
                juce::AudioBuffer<float> buffer (2, 512);
                juce::MidiBuffer midi;
                processor->processBlock (buffer, midi);
            }
        });
    }

    size_t requestCount() const
    {
        const juce::ScopedLock scope (lock);
        return requests.size();
    }

    TempFolder folder;
    std::unique_ptr<TonefoldProcessor> processor;
    std::unique_ptr<LogCapture> log;
    juce::CriticalSection lock;
    Requests requests;
};
} // namespace

TEST (AudioThreadPriorityTest, TheApplicationsDeviceThreadIsAskedForAndTheAnswerLogged)
{
    PriorityRig rig (juce::AudioProcessor::wrapperType_Standalone);
    const auto device = rig.runDeviceThread();

    const auto line = "Audio: the audio thread (" + juce::String ((int) device)
                    + ") runs at real-time priority 20 (SCHED_FIFO within RLIMIT_RTPRIO 95)";
    ASSERT_TRUE (followUntil (rig.processor->audioThreadPriority, [&] { return rig.log->contains (line); }))
        << rig.log->lines().joinIntoString ("\n");
    ASSERT_EQ (rig.requestCount(), 1u);
    EXPECT_EQ (rig.requests[0], std::make_pair (device, 20));
    EXPECT_EQ (rig.processor->audioThreadPriority.getStatus(), "real-time priority 20 (SCHED_FIFO within RLIMIT_RTPRIO 95)");
}

TEST (AudioThreadPriorityTest, AHostsThreadsAreLeftAlone)
{
    PriorityRig rig (juce::AudioProcessor::wrapperType_VST3);
    rig.runDeviceThread();
    EXPECT_FALSE (followUntil (rig.processor->audioThreadPriority, [&] { return rig.requestCount() > 0; }, 20));
}

TEST (AudioThreadPriorityTest, EachNewThreadIsAskedForOnce)
{
    juce::CriticalSection lock;
    Requests requests;
    AudioThreadPriority priority (grantingInto (lock, requests));
    const auto count = [&] { const juce::ScopedLock scope (lock); return requests.size(); };

    const auto first = onAThreadOfItsOwn ([&] { for (int i = 0; i < 3; ++i) priority.noteCallingThread(); });
    ASSERT_TRUE (followUntil (priority, [&] { return count() == 1; }));
    EXPECT_EQ (requests[0], std::make_pair (first, AudioThreadPriority::wantedPriority));

    // The same thread is not asked for again; a device restarted on a new thread is.
    EXPECT_FALSE (followUntil (priority, [&] { return count() > 1; }, 20));
    const auto second = onAThreadOfItsOwn ([&] { priority.noteCallingThread(); });
    ASSERT_TRUE (followUntil (priority, [&] { return count() == 2; }));
    EXPECT_EQ (requests[1].first, second);
}

TEST (AudioThreadPriorityTest, ARefusalIsLoggedWithItsReason)
{
    LogCapture log;
    AudioThreadPriority priority ([] (pid_t, int)
    {
        return RealtimePriority::Grant { false, 0, "RLIMIT_RTPRIO 0, and RealtimeKit: no system bus" };
    });

    const auto thread = onAThreadOfItsOwn ([&] { priority.noteCallingThread(); });
    const auto line = "Audio: the audio thread (" + juce::String ((int) thread)
                    + ") runs at normal priority (RLIMIT_RTPRIO 0, and RealtimeKit: no system bus)";
    EXPECT_TRUE (followUntil (priority, [&] { return log.contains (line); })) << log.lines().joinIntoString ("\n");
}
