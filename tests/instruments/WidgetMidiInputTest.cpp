/*
 * Drives a WidgetMidiInput against fake MIDI ports and checks the notes, pitch bend, mod wheel and
 * change counter it offers to a polling reader. Messages go either straight into
 * handleIncomingMidiMessage or through the log's deliver, which reports whether the port took
 * them. The shared log also lets a test plug, unplug or block ports and see what was opened. Most
 * tests call timerCallback by hand instead of waiting for the timer. Tests that start a thread
 * join it before they read its final results.
 */
#include "instruments/WidgetMidiInput.h"

#include "support/FakeMidiInputDevices.h"
#include "support/SignalStackProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using tonefold::test::FakeMidiInputDevices;
using tonefold::test::FakeMidiInputLog;

namespace
{
    // Two ports are plugged in but none is chosen, so a test starts with a closed input until it
    // calls setDevice.
    struct WidgetInput
    {
        WidgetInput()
        {
            log->plugIn ("Keystation", "hw:1");
            log->plugIn ("Launchkey", "hw:2");
        }

        // Must stay declared before input: members are initialised in this order, and input's
        // initialiser uses the log.
        std::shared_ptr<FakeMidiInputLog> log = std::make_shared<FakeMidiInputLog>();
        WidgetMidiInput input { std::make_unique<FakeMidiInputDevices> (log) };
    };

    // Builds a message from its bytes, including ones that are out of range, such as note 200. The
    // low half of a channel status byte is the channel counted from 0, so 0x9f is a note-on on
    // channel 16, while the juce::MidiMessage factories count channels from 1.
    juce::MidiMessage raw (juce::uint8 status, juce::uint8 first, juce::uint8 second)
    {
        return juce::MidiMessage (status, first, second);
    }
}

TEST (WidgetMidiInputTest, StartsClosedWithNothingHeld)
{
    WidgetInput f;
    EXPECT_FALSE (f.input.isOpen());
    EXPECT_EQ (f.input.getChangeCounter(), 0);
    EXPECT_EQ (f.input.getPitchBend(), 0);
    EXPECT_EQ (f.input.getModWheel(), 0);
    // The timer already runs before a device is set.
    EXPECT_TRUE (f.input.isTimerRunning());
    EXPECT_EQ (f.input.getTimerInterval(), 1000);

    // Note numbers outside 0 to 127 read as not held, so -1 and 128 are valid arguments.
    for (int note : { -1, 0, 60, 127, 128 })
        EXPECT_EQ (f.input.getVelocity (note), 0) << note;
}

TEST (WidgetMidiInputTest, MessagesChangeNotesBendAndWheelAsTheTableSays)
{
    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        int note, velocity;   // the velocity of note afterwards
        // Bend is the 14-bit value, low seven bits first, minus 8192: the bytes 0x00, 0x40 give 64
        // * 128 - 8192 = 0, and 0x7f, 0x7f give 16383 - 8192 = 8191.
        int bend, wheel;
        // The counter follows note messages only, so a reader that waits for it misses bend and
        // wheel changes. It moves even for the release of a note that was not held, and moves
        // once, not twice, when all notes off releases both held notes. Channels are not kept
        // apart: all sound off on channel 6 releases a note started on channel 1.
        int counterMoves;
    };

    // Starting state for every row: note 60 held at 90 (and 64 at 70), bend 1000, wheel 50.
    const Case cases[] = {
        { "note-on",                        raw (0x90, 62, 100), 62, 100, 1000, 50, 1 },
        { "note-on on another channel",     raw (0x9f, 62, 33),  62, 33,  1000, 50, 1 },
        { "note-on with velocity 0",        raw (0x90, 60, 0),   60, 0,   1000, 50, 1 },
        { "note-off",                       raw (0x83, 60, 64),  60, 0,   1000, 50, 1 },
        { "note-off of a note not held",    raw (0x80, 61, 0),   61, 0,   1000, 50, 1 },
        { "bend centre",                    raw (0xe0, 0x00, 0x40), 60, 90, 0,  50, 0 },
        { "bend top",                       raw (0xe0, 0x7f, 0x7f), 60, 90, 8191, 50, 0 },
        { "bend bottom",                    raw (0xe0, 0x00, 0x00), 60, 90, -8192, 50, 0 },
        { "mod wheel",                      raw (0xb0, 1, 127),  60, 90,  1000, 127, 0 },
        { "reset all controllers",          raw (0xb0, 121, 0),  60, 90,  0, 0, 0 },
        { "all notes off",                  raw (0xb0, 123, 0),  60, 0,   1000, 50, 1 },
        { "all sound off",                  raw (0xb5, 120, 0),  64, 0,   1000, 50, 1 },
        { "sustain pedal is ignored",       raw (0xb0, 64, 127), 60, 90,  1000, 50, 0 },
        { "program change is ignored",      juce::MidiMessage::programChange (1, 5), 60, 90, 1000, 50, 0 },
        { "aftertouch is ignored",          raw (0xa0, 60, 10),  60, 90,  1000, 50, 0 },
        { "note numbers above 127 ignored", raw (0x90, 200, 100), 60, 90, 1000, 50, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WidgetInput f;
        f.input.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
        f.input.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 70));
        // The factory takes 0 to 16383, so 9192 becomes a bend of 1000.
        f.input.handleIncomingMidiMessage (nullptr, juce::MidiMessage::pitchWheel (1, 9192));
        f.input.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 1, 50));
        // Confirms the starting state, so that a row expecting no change cannot pass on values
        // that were never set.
        ASSERT_EQ (f.input.getPitchBend(), 1000);
        ASSERT_EQ (f.input.getModWheel(), 50);

        // The two note-ons above have already moved the counter, so only the difference is
        // compared.
        const auto before = f.input.getChangeCounter();
        f.input.handleIncomingMidiMessage (nullptr, c.message);

        EXPECT_EQ (f.input.getVelocity (c.note), c.velocity);
        EXPECT_EQ (f.input.getPitchBend(), c.bend);
        EXPECT_EQ (f.input.getModWheel(), c.wheel);
        EXPECT_EQ (f.input.getChangeCounter() - before, c.counterMoves);
    }
}

TEST (WidgetMidiInputTest, ANoteGoesOnAndOffWithTwoCounterMoves)
{
    WidgetInput f;
    f.input.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_EQ (f.input.getVelocity (60), 100);
    EXPECT_EQ (f.input.getChangeCounter(), 1);

    // A note-on with velocity 0 is a release and moves the counter like a note-off.
    f.input.handleIncomingMidiMessage (nullptr, raw (0x90, 60, 0));
    EXPECT_EQ (f.input.getVelocity (60), 0);
    EXPECT_EQ (f.input.getChangeCounter(), 2);

    // Controller 121 leaves the notes; controller 123 leaves bend and wheel.
    f.input.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 20));
    // Moves the bend away from 0 first, so the 0 below can only come from controller 121.
    f.input.handleIncomingMidiMessage (nullptr, juce::MidiMessage::pitchWheel (1, 0));
    f.input.handleIncomingMidiMessage (nullptr, raw (0xb0, 121, 0));
    EXPECT_EQ (f.input.getVelocity (48), 20);
    EXPECT_EQ (f.input.getPitchBend(), 0);

    // Bend and wheel are set again to values other than 0, to show that controller 123 leaves them
    // alone.
    f.input.handleIncomingMidiMessage (nullptr, juce::MidiMessage::pitchWheel (1, 0));
    f.input.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 1, 9));
    f.input.handleIncomingMidiMessage (nullptr, raw (0xb0, 123, 0));
    EXPECT_EQ (f.input.getVelocity (48), 0);
    EXPECT_EQ (f.input.getPitchBend(), -8192);
    EXPECT_EQ (f.input.getModWheel(), 9);
}

TEST (WidgetMidiInputTest, OpensByIdentifierAndThenByNameUnderANewIdentifier)
{
    WidgetInput f;
    f.input.setDevice ("hw:2", "Launchkey");
    EXPECT_TRUE (f.input.isOpen());
    EXPECT_EQ (f.input.getOpenIdentifier(), "hw:2");
    EXPECT_TRUE (f.log->isRunning ("hw:2"));

    // The same name under another identifier: plugged into another port.
    f.input.setDevice ("hw:9", "Keystation");
    // The port that was really opened is reported, not the hw:9 that was asked for.
    EXPECT_EQ (f.input.getOpenIdentifier(), "hw:1");
    // Switching must close the previous port, so that two devices never feed the same state.
    EXPECT_EQ (f.log->numOpen ("hw:2"), 0);
    EXPECT_TRUE (f.log->isRunning ("hw:1"));

    // The identifier wins over the name.
    f.input.setDevice ("hw:2", "Keystation");
    EXPECT_EQ (f.input.getOpenIdentifier(), "hw:2");

    // Neither found: closed, and open reports it without changing anything.
    f.input.setDevice ("hw:7", "Nothing");
    EXPECT_FALSE (f.input.isOpen());
    EXPECT_TRUE (f.input.getOpenIdentifier().isEmpty());
    EXPECT_FALSE (f.input.open());
    EXPECT_TRUE (f.log->ports.empty());
}

TEST (WidgetMidiInputTest, ChangingTheDeviceReleasesTheNotesOfThePreviousOne)
{
    WidgetInput f;
    f.input.setDevice ("hw:1", "Keystation");
    // deliver returns true only if the port took the message, so this also proves that the device
    // is open and running.
    ASSERT_TRUE (f.log->deliver ("hw:1", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    ASSERT_TRUE (f.log->deliver ("hw:1", juce::MidiMessage::pitchWheel (1, 0)));
    EXPECT_EQ (f.input.getVelocity (60), 100);

    const auto before = f.input.getChangeCounter();
    f.input.setDevice ("hw:2", "Launchkey");
    EXPECT_EQ (f.input.getVelocity (60), 0);
    EXPECT_EQ (f.input.getPitchBend(), 0);
    // A polling widget learns of the released notes only through the counter. How many steps it
    // moves is left open, so only an increase is required.
    EXPECT_GT (f.input.getChangeCounter(), before);
    // The old port no longer takes messages, so a late note from it cannot end up among those of
    // the new device.
    EXPECT_FALSE (f.log->deliver ("hw:1", juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100)));
    EXPECT_EQ (f.input.getVelocity (61), 0);
}

TEST (WidgetMidiInputTest, TheWatchClosesAVanishedDeviceAndReopensItWhenItReturns)
{
    WidgetInput f;
    f.input.setDevice ("hw:1", "Keystation");
    f.log->deliver ("hw:1", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));

    // Still there: the tick changes nothing.
    const auto counter = f.input.getChangeCounter();
    f.input.timerCallback();
    EXPECT_TRUE (f.input.isOpen());
    EXPECT_EQ (f.input.getChangeCounter(), counter);
    EXPECT_EQ (f.input.getVelocity (60), 100);

    // Unplugging alone tells the input nothing. The next tick has to notice that the port is gone.
    f.log->unplug ("hw:1");
    f.input.timerCallback();
    EXPECT_FALSE (f.input.isOpen());
    EXPECT_EQ (f.input.getVelocity (60), 0);
    EXPECT_GT (f.input.getChangeCounter(), counter);
    EXPECT_EQ (f.log->numOpen ("hw:1"), 0);

    // A further tick while the device is missing must leave the input closed and go on looking.
    f.input.timerCallback();
    EXPECT_FALSE (f.input.isOpen());

    // Back under another identifier, with the same name.
    f.log->plugIn ("Keystation", "hw:5");
    // The wanted device is still hw:1, Keystation. That identifier is gone, so the tick finds the
    // port by name.
    f.input.timerCallback();
    EXPECT_TRUE (f.input.isOpen());
    EXPECT_EQ (f.input.getOpenIdentifier(), "hw:5");
    EXPECT_TRUE (f.log->deliver ("hw:5", juce::MidiMessage::noteOn (1, 62, (juce::uint8) 80)));
    EXPECT_EQ (f.input.getVelocity (62), 80);
}

TEST (WidgetMidiInputTest, AFailedOpenIsRetriedEverySecondUntilItWorks)
{
    WidgetInput f;
    // The port stays plugged in and can be found, but opening it fails.
    f.log->unopenable.add ("hw:1");
    f.input.setDevice ("hw:1", "Keystation");
    EXPECT_FALSE (f.input.isOpen());

    f.input.timerCallback();
    f.input.timerCallback();
    EXPECT_FALSE (f.input.isOpen());
    // One attempt comes from setDevice and one from each of the two ticks. Failed attempts are
    // counted too.
    EXPECT_EQ (f.log->openCalls.size(), 3);

    f.log->unopenable.clear();
    f.input.timerCallback();
    EXPECT_TRUE (f.input.isOpen());
}

TEST (WidgetMidiInputTest, WithoutAnOwnDeviceNothingIsEverOpened)
{
    WidgetInput f;
    // With no device set, a tick must not pick one of the plugged-in ports by itself.
    f.input.timerCallback();
    EXPECT_TRUE (f.log->openCalls.isEmpty());

    f.input.setDevice ("hw:1", "Keystation");
    f.log->deliver ("hw:1", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));

    // An empty identifier closes the device and releases its notes; the device stays closed
    // although it is still plugged in.
    f.input.setDevice ({}, "Keystation");
    EXPECT_FALSE (f.input.isOpen());
    EXPECT_EQ (f.input.getVelocity (60), 0);

    for (int i = 0; i < 3; ++i)
        f.input.timerCallback();

    EXPECT_FALSE (f.input.isOpen());
    // The one call is the setDevice above; the three ticks added none.
    EXPECT_EQ (f.log->openCalls.size(), 1);
    EXPECT_TRUE (f.log->ports.empty());
}

TEST (WidgetMidiInputTest, TheTimerRunsTheWatchOnTheMessageThread)
{
    WidgetInput f;
    f.log->unopenable.add ("hw:1");
    // This first attempt has to fail. The block is then lifted, which leaves the timer as the only
    // thing that can open the port.
    f.input.setDevice ("hw:1", "Keystation");
    f.log->unopenable.clear();

    // Five seconds leave room for several ticks at the interval of 1000 ms. The loop ends as soon
    // as the port is open.
    const auto end = juce::Time::getMillisecondCounter() + 5000;

    // Timer callbacks are delivered by the message loop, so the loop has to run here; merely
    // sleeping on this thread would never let one through.
    while (! f.input.isOpen() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_TRUE (f.input.isOpen());
}

TEST (WidgetMidiInputTest, DestructionReleasesTheDevice)
{
    // The log is held outside the inner block, so it can still be read after the input is
    // destroyed.
    auto log = std::make_shared<FakeMidiInputLog>();
    log->plugIn ("Keystation", "hw:1");

    {
        WidgetMidiInput input (std::make_unique<FakeMidiInputDevices> (log));
        input.setDevice ("hw:1", "Keystation");
        EXPECT_EQ (log->numOpen ("hw:1"), 1);
    }

    EXPECT_TRUE (log->ports.empty());
}

// Run under ThreadSanitizer by scripts/tsan-tests.sh: the device's MIDI thread writes while the
// message thread polls as a widget does, and the message thread closes and reopens the device.
TEST (WidgetMidiInputThreads, TheMidiThreadWritesWhileTheMessageThreadReadsAndReopens)
{
    WidgetInput f;
    f.input.setDevice ("hw:1", "Keystation");

    // Both threads use these two values, so they are atomic.
    std::atomic<bool> stop { false };
    std::atomic<int> sent { 0 };

    std::thread midiThread ([&]
    {
        int i = 0;

        while (! stop.load())
        {
            // Notes run from 36 to 83. As 5 and 48 share no factor, 48 rounds reach each of them
            // once.
            const auto note = 36 + (i * 5) % 48;
            // Every fourth message is a note-off. The velocity runs from 1 to 127 and is never 0,
            // which would turn a note-on into a release.
            const auto message = i % 4 == 3 ? juce::MidiMessage::noteOff (1, note)
                                            : juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + i % 127));
            // The result is not checked, because the other thread may have closed the port at this
            // moment.
            f.log->deliver ("hw:1", message);
            f.log->deliver ("hw:1", juce::MidiMessage::pitchWheel (1, i % 16384));
            f.log->deliver ("hw:1", juce::MidiMessage::controllerEvent (1, 1, i % 128));
            sent.fetch_add (1);
            ++i;

            if (i % 256 == 0)
                std::this_thread::yield();
        }
    });

    int lastSeen = f.input.getChangeCounter();
    int changes = 0;

    const auto end = juce::Time::getMillisecondCounter() + 500;

    for (int poll = 0; juce::Time::getMillisecondCounter() < end; ++poll)
    {
        const auto counter = f.input.getChangeCounter();

        // Reads the notes only when the counter has moved, as a widget would.
        if (counter != lastSeen)
        {
            lastSeen = counter;
            ++changes;

            for (int note = 0; note < 128; ++note)
                ASSERT_LE (f.input.getVelocity (note), 127);
        }

        // Checked on each poll, because bend and wheel do not move the counter.
        ASSERT_GE (f.input.getPitchBend(), -8192);
        ASSERT_LE (f.input.getPitchBend(), 8191);
        ASSERT_LE (f.input.getModWheel(), 127);

        // The first reopening comes at poll 2500 and then every 5000 polls, so there is polling on
        // an open port before and between them.
        if (poll % 5000 == 2500)
        {
            // open takes no arguments: it goes back to the device given to setDevice.
            f.input.close();
            f.input.open();
        }

        if (poll % 64 == 0)
            std::this_thread::yield();
    }

    // The flag must be set before the join, which would otherwise wait forever. The join in turn
    // must come before f and the counters go out of scope, since the thread uses them by
    // reference.
    stop.store (true);
    midiThread.join();

    // Without these two checks the test would also pass if no message had been sent or no change
    // seen.
    EXPECT_GT (sent.load(), 0);
    EXPECT_GT (changes, 0);
}

TEST (WidgetMidiInputTest, TheMidiThreadGetsAStackForTheCrashHandlerWithItsFirstMessage)
{
    // A thread of its own stands in for the framework's MIDI input thread.
    WidgetInput f;
    // Starts at -1, so the test fails if the probe never runs.
    long stackSize = -1;

    std::thread midiThread ([&]
    {
        // An alternate signal stack belongs to one thread, so the message has to be handled on the
        // same thread that is measured, and before the measurement.
        f.input.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
        stackSize = tonefold::test::SignalStackProbe::ofThisThread();
    });

    // After the join, stackSize can be read here without being atomic.
    midiThread.join();
    EXPECT_GE (stackSize, (long) platform::alternateSignalStackSize);
}
