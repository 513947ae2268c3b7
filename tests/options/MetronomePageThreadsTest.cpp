#include "OptionsPanelHarness.h"

#include <thread>

using namespace tonefold::test;

// The page's controls store into the metronome on the message thread while the audio thread
// reads the same fields in every block; the ThreadSanitizer run checks that they never race.
TEST (MetronomePageThreads, ControlsWriteTheMetronomeWhileTheAudioThreadProcesses)
{
    Metronome metronome;
    metronome.prepare (48000.0);
    metronome.setRunning (true);

    PanelSetUp<> setUp (820, 900);
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::metronome);
    panel.setMetronome (&metronome, true);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        constexpr int blockSize = 64;
        juce::AudioBuffer<float> clicks (2, blockSize);
        const PlayerPositionInfo noFile;

        while (! stop.load())
        {
            metronome.process (clicks, nullptr, blockSize, noFile);
            ++blocks;
        }
    });

    ASSERT_TRUE (runMessagesUntil ([&] { return blocks.load() > 0; }, 5000));
    const auto startBlocks = blocks.load();

    auto round = 0;
    auto accent = panel.accentDownbeatSwitch.isOn();

    // Keep writing until the audio thread has run through plenty of blocks alongside.
    while (round < 300 || blocks.load() < startBlocks + 200)
    {
        panel.metronomeSoundBox.setSelectedId (1 + round % 4, juce::sendNotificationSync);
        panel.metronomeSubdivisionBox.setSelectedId (1 + (round / 4) % 4, juce::sendNotificationSync);
        panel.metronomeVolumeSlider.setValue ((round % 101) / 100.0, juce::sendNotificationSync);

        for (auto* toggle : { &panel.accentDownbeatSwitch, &panel.playClickAloudSwitch, &panel.includeInCaptureSwitch,
                              &panel.followHostTempoSwitch })
            toggle->setOn (! toggle->isOn(), true);

        accent = ! accent;

        // The transport preview reads the metronome on its timer meanwhile.
        if (round % 50 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        ++round;
    }

    stop = true;
    audio.join();

    --round;
    EXPECT_EQ (metronome.sound.load(), round % 4);
    EXPECT_EQ (metronome.subdivision.load(), 1 + (round / 4) % 4);
    EXPECT_NEAR (metronome.volume.load(), (round % 101) / 100.0f, 1.0e-6f);
    EXPECT_EQ (metronome.accent.load(), accent);
    EXPECT_EQ (metronome.audible.load(), panel.playClickAloudSwitch.isOn());
    EXPECT_EQ (metronome.inCapture.load(), panel.includeInCaptureSwitch.isOn());
    EXPECT_EQ (metronome.hostSync.load(), panel.followHostTempoSwitch.isOn());
}
