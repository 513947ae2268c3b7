/*
 * Exercises a queue that takes MIDI messages from input threads and hands them to the audio thread
 * one block at a time. Messages enter through handleIncomingMidiMessage, directly or from a fake
 * device, and leave through drainInto, which turns their time stamps into sample positions. They
 * are accepted only between prepare and release. Separately, reconcile matches the open devices to
 * a wanted list, with a shared log recording what the fake devices were asked to do.
 */
#include "engine/SilentMidiInputs.h"

#include "support/FakeMidiInputDevices.h"
#include "support/SignalStackProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    // The time stamp is in seconds on the high-resolution millisecond counter, so a reading of
    // 5000 ms becomes 5.0. Tests that build their own messages use the same clock, because
    // drainInto places events by it.
    juce::MidiMessage noteOnNow (int note)
    {
        auto message = juce::MidiMessage::noteOn (1, note, (juce::uint8) 100);
        message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
        return message;
    }

    std::vector<int> notesIn (const juce::MidiBuffer& buffer)
    {
        std::vector<int> notes;

        for (const auto metadata : buffer)
        {
            // Every drained event is also checked for a position before the block; this is a
            // non-fatal check, so the notes are still collected.
            EXPECT_GE (metadata.samplePosition, 0);
            notes.push_back (metadata.getMessage().getNoteNumber());
        }

        return notes;
    }
}

TEST (SilentMidiInputsTest, MessagesBeforePrepareOrAfterReleaseAreDropped)
{
    SilentMidiInputs inputs;
    EXPECT_FALSE (inputs.isArmed());
    inputs.handleIncomingMidiMessage (nullptr, noteOnNow (60));

    juce::MidiBuffer buffer;
    inputs.drainInto (buffer, 512);
    EXPECT_TRUE (buffer.isEmpty());

    inputs.prepare (48000.0);
    EXPECT_TRUE (inputs.isArmed());
    inputs.drainInto (buffer, 512);
    EXPECT_TRUE (buffer.isEmpty());   // the early message did not wait for the prepare

    // Note 62 is accepted while armed but not drained before the release, and 64 arrives after it.
    // Both must be gone, which separates discarding the queue from merely refusing new input.
    inputs.handleIncomingMidiMessage (nullptr, noteOnNow (62));
    inputs.release();
    EXPECT_FALSE (inputs.isArmed());
    inputs.handleIncomingMidiMessage (nullptr, noteOnNow (64));
    inputs.drainInto (buffer, 512);
    EXPECT_TRUE (buffer.isEmpty());

    // Nothing queued before the release survives into the next prepare.
    inputs.prepare (48000.0);
    inputs.drainInto (buffer, 512);
    EXPECT_TRUE (buffer.isEmpty());
}

TEST (SilentMidiInputsTest, EachBlockTakesWhatArrivedSinceThePreviousOneInOrder)
{
    SilentMidiInputs inputs;
    inputs.prepare (48000.0);

    // These five stamps lie almost on top of each other, so several notes may share a sample
    // position. Their order must still be that of arrival.
    for (int note = 60; note < 65; ++note)
        inputs.handleIncomingMidiMessage (nullptr, noteOnNow (note));

    juce::MidiBuffer buffer;
    inputs.drainInto (buffer, 256);
    EXPECT_EQ (notesIn (buffer), (std::vector<int> { 60, 61, 62, 63, 64 }));

    for (const auto metadata : buffer)
        EXPECT_LT (metadata.samplePosition, 256);

    // With the buffer emptied first, anything found after the next drain can only have come from
    // the queue.
    buffer.clear();
    inputs.drainInto (buffer, 256);
    EXPECT_TRUE (buffer.isEmpty());

    // Nothing happens for an empty block.
    inputs.handleIncomingMidiMessage (nullptr, noteOnNow (70));
    // A drain of zero samples has no position to give an event, so it must leave note 70 queued
    // for the next real block rather than consume it.
    inputs.drainInto (buffer, 0);
    EXPECT_TRUE (buffer.isEmpty());
    inputs.drainInto (buffer, 256);
    EXPECT_EQ (notesIn (buffer), (std::vector<int> { 70 }));
}

TEST (SilentMidiInputsTest, LaterArrivalsLandLaterInTheBlock)
{
    SilentMidiInputs inputs;
    inputs.prepare (1000.0);   // one sample per millisecond
    juce::MidiBuffer buffer;
    inputs.drainInto (buffer, 100);   // marks the start of the span

    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto early = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90);
    early.setTimeStamp ((start + 1.0) * 0.001);
    auto late = juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90);
    late.setTimeStamp ((start + 40.0) * 0.001);
    inputs.handleIncomingMidiMessage (nullptr, early);
    inputs.handleIncomingMidiMessage (nullptr, late);

    // Waits until both stamps lie in the past, so that the next drain covers them. The span is
    // then a little over 50 ms, which is about 50 samples at this rate and fits the block of 100.
    while (juce::Time::getMillisecondCounterHiRes() < start + 50.0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    inputs.drainInto (buffer, 100);
    ASSERT_EQ (buffer.getNumEvents(), 2);

    std::vector<int> positions;
    for (const auto metadata : buffer)
        positions.push_back (metadata.samplePosition);

    EXPECT_LT (positions[0], positions[1]);
    // The stamps are 40 - 1 = 39 ms apart. Accepting 25 lets a late wake-up stretch the span and
    // compress the gap to about 64 percent without failing the test.
    EXPECT_GE (positions[1] - positions[0], 25);   // about 39 samples apart unless squeezed
}

TEST (SilentMidiInputsTest, OversizedMessagesAndAFullQueueAreDropped)
{
    SilentMidiInputs inputs;
    inputs.prepare (48000.0);

    // The payload alone exceeds the limit by 10 bytes, before the start and end bytes that
    // createSysExMessage adds.
    std::vector<juce::uint8> sysex (SilentMidiInputs::maxMessageBytes + 10, 0x11);
    inputs.handleIncomingMidiMessage (nullptr, juce::MidiMessage::createSysExMessage (sysex.data(), (int) sysex.size()));

    // The remainder keeps note numbers within 0 to 127. Of the capacity + 100 notes sent, 101 find
    // no room.
    for (int i = 0; i < SilentMidiInputs::queueCapacity + 100; ++i)
        inputs.handleIncomingMidiMessage (nullptr, noteOnNow (i % 128));

    juce::MidiBuffer buffer;
    inputs.drainInto (buffer, 512);
    // The fifo keeps one slot free to tell full from empty.
    EXPECT_EQ (buffer.getNumEvents(), SilentMidiInputs::queueCapacity - 1);

    // The count above would be the same had the oversized message taken a slot, so the type of
    // each event is what proves it was dropped.
    for (const auto metadata : buffer)
        ASSERT_TRUE (metadata.getMessage().isNoteOn());
}

TEST (SilentMidiInputsTest, ReconcileOpensOnlyWhatItCanAndReportsChanges)
{
    SilentMidiInputs inputs;
    EXPECT_FALSE (inputs.reconcile ({}));

    // A device that does not exist is skipped without a change (the next reconcile tries again).
    juce::Array<juce::MidiDeviceInfo> wanted;
    wanted.add (juce::MidiDeviceInfo ("Ghost keyboard", "no-such-device-id"));
    wanted.add (juce::MidiDeviceInfo ("Nameless", {}));
    EXPECT_FALSE (inputs.reconcile (wanted));
    EXPECT_FALSE (inputs.isOpen ("no-such-device-id"));
    EXPECT_EQ (inputs.getNumOpenInputs(), 0);

    inputs.closeAll();
    EXPECT_EQ (inputs.getNumOpenInputs(), 0);
}

TEST (SilentMidiInputsTest, ReconcileOpensAndClosesThroughItsDevicesAndQueuesWhatTheySend)
{
    // The test keeps its own pointer to the log, so it can still inspect and drive the fake
    // devices after handing them over to the inputs.
    auto log = std::make_shared<tonefold::test::FakeMidiInputLog>();
    log->plugIn ("Keys A", "a");
    log->plugIn ("Keys B", "b");
    log->plugIn ("Broken", "c");
    log->unopenable.add ("c");

    SilentMidiInputs inputs (std::make_unique<tonefold::test::FakeMidiInputDevices> (log));
    inputs.prepare (48000.0);

    juce::Array<juce::MidiDeviceInfo> wanted;
    wanted.add ({ "Keys A", "a" });
    wanted.add ({ "Broken", "c" });
    // One successful open is enough to report a change, even though the other device fails.
    EXPECT_TRUE (inputs.reconcile (wanted));
    EXPECT_TRUE (inputs.isOpen ("a"));
    EXPECT_FALSE (inputs.isOpen ("c"));
    EXPECT_TRUE (log->isRunning ("a"));
    EXPECT_EQ (inputs.getNumOpenInputs(), 1);

    // Nothing new: no change, but the one that failed is tried again.
    EXPECT_FALSE (inputs.reconcile (wanted));
    // The first pass asks for a and c; the second asks only for c, because a is already open and
    // must not be opened twice.
    EXPECT_EQ (log->openCalls, (juce::StringArray { "a", "c", "c" }));

    EXPECT_TRUE (log->deliver ("a", noteOnNow (61)));
    juce::MidiBuffer buffer;
    inputs.drainInto (buffer, 512);
    EXPECT_EQ (notesIn (buffer), (std::vector<int> { 61 }));

    wanted.clearQuick();
    wanted.add ({ "Keys B", "b" });
    // One call both closes the device that left the list and opens the one that joined it.
    EXPECT_TRUE (inputs.reconcile (wanted));
    EXPECT_FALSE (inputs.isOpen ("a"));
    EXPECT_EQ (log->numOpen ("a"), 0);
    EXPECT_TRUE (inputs.isOpen ("b"));

    inputs.closeAll();
    EXPECT_EQ (inputs.getNumOpenInputs(), 0);
    EXPECT_TRUE (log->ports.empty());
}

// Run under ThreadSanitizer by scripts/tsan-tests.sh: two MIDI threads queue while the audio
// thread drains.
TEST (SilentMidiInputsThreads, MidiThreadsAndTheAudioThreadShareTheQueueWithoutRaces)
{
    SilentMidiInputs inputs;
    inputs.prepare (48000.0);

    std::atomic<bool> stop { false };
    std::atomic<int> sent { 0 }, received { 0 };

    const auto producer = [&] (int channel)
    {
        while (! stop.load())
        {
            auto message = juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100);
            message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            inputs.handleIncomingMidiMessage (nullptr, message);
            sent.fetch_add (1);
            // Each producer adds about 10 messages per 2 ms drain, 20 for the pair. The final
            // count relies on this modest pace, since a message dropped by a full queue would
            // still be counted as sent.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    };

    std::thread first (producer, 1), second (producer, 2);
    std::thread audio ([&]
    {
        juce::MidiBuffer buffer;
        buffer.ensureSize (SilentMidiInputs::queueCapacity * 8);

        while (! stop.load())
        {
            buffer.clear();
            inputs.drainInto (buffer, 512);
            received.fetch_add (buffer.getNumEvents());
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    std::this_thread::sleep_for (std::chrono::seconds (2));
    stop.store (true);
    first.join();
    second.join();
    audio.join();

    // Picks up what was queued after the audio thread's last drain. All three threads have been
    // joined, so both totals are final.
    juce::MidiBuffer rest;
    inputs.drainInto (rest, 512);
    EXPECT_EQ (received.load() + rest.getNumEvents(), sent.load());
}

TEST (SilentMidiInputsTest, TheMidiThreadGetsAStackForTheCrashHandlerWithItsFirstMessage)
{
    // A thread of its own stands in for the framework's MIDI input thread.
    SilentMidiInputs inputs;
    // Starts at -1 so that a probe that never ran cannot pass. The plain variable needs no atomic,
    // because it is read only after the join.
    long stackSize = -1;

    std::thread midiThread ([&]
    {
        inputs.handleIncomingMidiMessage (nullptr, noteOnNow (60));
        // An alternate signal stack belongs to a single thread, so the probe has to run on the
        // thread that delivered the message.
        stackSize = tonefold::test::SignalStackProbe::ofThisThread();
    });

    midiThread.join();
    EXPECT_GE (stackSize, (long) platform::alternateSignalStackSize);
}
