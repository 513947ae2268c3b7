// The audio-thread queues of the MIDI recorder and the hardware MIDI output under real threads.

#include "instruments/HardwareMidiOut.h"
#include "instruments/MidiPerformanceRecorder.h"

#include "support/TempFolder.h"
#include "tests/instruments/FakeMidiOutputDevices.h"

#include <gtest/gtest.h>

#include <thread>

using juce::MidiMessage;

// One thread pushes 12000 messages as an audio callback would, and the saved take must hold them
// all. The check is for the exact count, so a lost message fails it as much as a doubled one.
TEST (MidiRecorderThreads, EveryPushedMessageReachesTheTakeWhileTheTimerDrains)
{
    tonefold::test::TempFolder folder;
    MidiPerformanceRecorder recorder (folder.get());
    recorder.start (120.0, 48000.0, 4, 4);

    constexpr int count = 12000;

    std::thread audio ([&recorder]
    {
        for (int i = 0; i < count; ++i)
        {
            recorder.push (i * 10, MidiMessage::controllerEvent (1, 7, i % 128));

            // Pauses on every 500th message, 24 times in all, so the pushes spread over at least
            // 24 ms instead of arriving in one burst.
            if (i % 500 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // Joined before the take is stopped, so no push can run beside stopAndSave or come after it.
    audio.join();
    const auto file = recorder.stopAndSave();
    ASSERT_TRUE (file.existsAsFile());

    juce::MidiFile midi;
    juce::FileInputStream in (file);
    ASSERT_TRUE (midi.readFrom (in));

    int controllers = 0;

    // Tempo, meter and the track's end are meta events, not controllers, and so stay out of the
    // count.
    for (const auto* holder : *midi.getTrack (0))
        controllers += holder->message.isController() ? 1 : 0;

    EXPECT_EQ (controllers, count);
}

TEST (HardwareMidiOutThreads, EnqueueWhileTheDrainerRunsAndThePortChanges)
{
    auto log = std::make_shared<tonefold::test::FakeMidiOutputLog>();
    log->plugIn ("Synth", "usb-1");
    HardwareMidiOut out (std::make_unique<tonefold::test::FakeMidiOutputDevices> (log));
    out.prepare (48000.0);
    out.openDevice ("usb-1", "Synth");

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        for (int i = 0; ! done.load(); ++i)
        {
            out.enqueue (MidiMessage::noteOn (1, i % 128, (juce::uint8) 100));
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    });

    for (int i = 0; i < 20; ++i)
    {
        juce::Thread::sleep (5);
        // Even rounds pass an empty identifier and odd ones reopen the port. Round 19 is the last,
        // so the port is chosen again when the loop ends.
        out.openDevice (i % 2 == 0 ? juce::String() : juce::String ("usb-1"), "Synth");
        juce::ignoreUnused (out.getDeviceName());
    }

    // The producer is stopped and joined before release, so nothing is enqueued on an output that
    // is shutting down.
    done = true;
    audio.join();
    out.release();

    size_t delivered = 0;

    for (const auto& block : log->takeBlocks())
    {
        EXPECT_LE (block.messages.size(), (size_t) HardwareMidiOut::maxQueuedMessages);
        delivered += block.messages.size();
    }

    // How many messages arrive depends on how the threads interleave, so only some delivery is
    // required.
    EXPECT_GT (delivered, 0u);
}

TEST (HardwareMidiOutThreads, TheDeviceWatchAndAPrepareOnAnotherThreadChooseThePortTogether)
{
    // In the plug-in the host prepares on its own thread while the framework's message thread
    // runs the device watch; both read and write the chosen port.
    auto log = std::make_shared<tonefold::test::FakeMidiOutputLog>();
    log->plugIn ("Synth", "usb-1");
    log->plugIn ("Keys", "usb-2");
    HardwareMidiOut out (std::make_unique<tonefold::test::FakeMidiOutputDevices> (log));
    out.prepare (48000.0);

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 3000; ++i)
            out.openDevice (i % 2 == 0 ? "usb-1" : "usb-2", i % 2 == 0 ? "Synth" : "Keys");

        // Fixes the final choice before done is set, so the loop below can't end before this
        // choice has been made.
        out.openDevice ("usb-2", "Keys");
        done = true;
    });

    // Rounds cycle through unplugging the first port, plugging it in again and leaving the devices
    // alone. The watch is called directly in each, without waiting for a timer.
    for (int i = 0; ! done.load(); ++i)
    {
        if (i % 3 == 0)
            log->unplug ("usb-1");
        else if (i % 3 == 1)
            log->plugIn ("Synth", "usb-1");

        out.timerCallback();
    }

    host.join();

    // The last choice holds once both threads are done.
    if (! log->available.contains (juce::MidiDeviceInfo ("Synth", "usb-1")))
        log->plugIn ("Synth", "usb-1");

    // Both ports are present now. One more watch must not move the output back to the first port.
    out.timerCallback();
    EXPECT_TRUE (out.isOpen());
    EXPECT_EQ (out.getDeviceName(), "Keys");
    out.release();
}
