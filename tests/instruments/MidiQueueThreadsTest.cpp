// The audio-thread queues of the MIDI recorder and the hardware MIDI output under real threads.

#include "instruments/HardwareMidiOut.h"
#include "instruments/MidiPerformanceRecorder.h"

#include "support/TempFolder.h"
#include "tests/instruments/FakeMidiOutputDevices.h"

#include <gtest/gtest.h>

#include <thread>

using juce::MidiMessage;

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

            if (i % 500 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    audio.join();
    const auto file = recorder.stopAndSave();
    ASSERT_TRUE (file.existsAsFile());

    juce::MidiFile midi;
    juce::FileInputStream in (file);
    ASSERT_TRUE (midi.readFrom (in));

    int controllers = 0;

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
        out.openDevice (i % 2 == 0 ? juce::String() : juce::String ("usb-1"), "Synth");
        juce::ignoreUnused (out.getDeviceName());
    }

    done = true;
    audio.join();
    out.release();

    size_t delivered = 0;

    for (const auto& block : log->takeBlocks())
    {
        EXPECT_LE (block.messages.size(), (size_t) HardwareMidiOut::maxQueuedMessages);
        delivered += block.messages.size();
    }

    EXPECT_GT (delivered, 0u);
}
