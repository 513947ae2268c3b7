/*
 * Records one short video take through the processor and probes the file it leaves. A window
 * supplies changing pictures while a second thread plays the part of the audio device; the test
 * thread pumps messages for a second, asks for the stop, and pumps again until the take is no
 * longer active. Only then does it read the file and the error.
 */
#include "processor/TonefoldProcessor.h"
#include "support/LogCapture.h"
#include "support/MediaProbe.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tonefold::test;

namespace
{
/** A small window for the take; its paint changes with every picture. */
class TakeWindow final : public juce::Component
{
public:
    TakeWindow()
    {
        setOpaque (true);
        setSize (320, 180);
        addToDesktop (0);
        setVisible (true);
    }

    ~TakeWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkslateblue);
        g.setColour (juce::Colours::orange);
        // The bar moves one pixel every 4 ms and wraps at the window's width of 320, so one pass
        // takes 1280 ms.
        g.fillRect ((int) (juce::Time::getMillisecondCounter() / 4 % 320), 40, 30, 100);
    }
};
} // namespace

TEST (ProcessorVideoTakeTest, ATakeThroughTheProcessorEndsWithItsFile)
{
    ASSERT_TRUE (prepareVirtualDisplayForWindows()) << "the test main makes the display ready for windows";
    TempFolder folder;

    // The juce::AudioProcessor constructor takes its wrapper type from this setting. It must be
    // set before the processor exists and reset right after, or later processors made on this
    // thread would count as standalone too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    TonefoldProcessor processor (folder.get());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.videoSaveDir = (folder / "videos").getFullPathName();
    processor.videoFps = 30;
    processor.prepareToPlay (48000.0, 480);
    LogCapture log;

    TakeWindow window;
    ASSERT_NE (window.getPeer(), nullptr);

    // The audio device's callback, in real time.
    std::atomic<bool> playing { true };
    std::thread device ([&]
    {
        juce::AudioBuffer<float> buffer (2, 480);
        juce::MidiBuffer midi;
        auto due = std::chrono::steady_clock::now();

        while (playing.load())
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            midi.clear();
            // A block of 480 samples at 48000 Hz lasts 10 ms. Moving an absolute deadline on,
            // instead of sleeping 10 ms, keeps the processing time from adding up into drift.
            due += std::chrono::milliseconds (10);
            std::this_thread::sleep_until (due);
        }
    });

    // A failed assertion returns early: the device thread must still be stopped and joined.
    struct StopDevice
    {
        std::atomic<bool>& playing;
        std::thread& device;
        // Runs before the thread object and the processor are destroyed, as it is declared after
        // both. On the normal path the thread is joined already, so joinable() is false.
        ~StopDevice()
        {
            playing = false;

            if (device.joinable())
                device.join();
        }
    } stopDevice { playing, device };

    ASSERT_TRUE (processor.startVideoRecording (window.getPeer(), 0)) << log.lines().joinIntoString ("\n");
    EXPECT_TRUE (processor.isVideoTakeActive());
    // The condition is never true, so this pumps messages for the full second while the take
    // records.
    runMessagesUntil ([] { return false; }, 1000);

    processor.stopVideoRecording();
    EXPECT_TRUE (runMessagesUntil ([&] { return ! processor.isVideoTakeActive(); }, 10000));
    playing = false;
    device.join();

    const auto file = processor.getLastVideoFile();
    ASSERT_NE (file, juce::File()) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (file.getParentDirectory(), folder / "videos");
    EXPECT_TRUE (file.getFileName().startsWith ("Tonefold_"));
    // H.264 goes into an MPEG-4 file by default.
    EXPECT_EQ (file.getFileExtension(), ".mp4");

    juce::String error;
    EXPECT_FALSE (processor.takeVideoError (error)) << error;

    const auto media = probeMedia (file);
    ASSERT_TRUE (media.readable);
    EXPECT_EQ (media.count ("video"), 1);
    EXPECT_EQ (media.count ("audio"), 1);
    processor.releaseResources();
}
