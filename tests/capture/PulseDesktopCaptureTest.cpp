/*
 * Checks desktop capture against a real PulseAudio server: paplay sends a known tone into a
 * private server's sink, and the sound that comes back is measured for frequency and level.
 * Capture callbacks append samples to a Recording, while the test thread polls it for the latest
 * half second. The polls have time limits because opening, playing and reopening happen on other
 * threads or in other processes. Further cases take the sink away and bring another, use six
 * channels, or leave the server out.
 */
#include "capture/LoopbackDesktopCapture.h"
#include "platform/PulseLoopbackEndpoint.h"

#include "support/AudioAnalysis.h"
#include "support/LogCapture.h"
#include "support/PollUntil.h"
#include "support/PrivatePulseServer.h"
#include "support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <signal.h>
#include <unistd.h>

using namespace tonefold::test;

namespace
{
/** The captured left and right channels, read by the test while the capture thread appends. */
struct Recording
{
    void add (const float* const* samples, int frames, double rate)
    {
        const std::lock_guard<std::mutex> g (lock);

        // Two channels are read whatever the capture delivers, so samples must hold at least two
        // pointers; a surround sink's further channels are dropped.
        for (int c = 0; c < 2; ++c)
            channels[(size_t) c].insert (channels[(size_t) c].end(), samples[c], samples[c] + frames);

        sampleRate = rate;
    }

    std::vector<float> lastSamples (size_t count, int channel = 0)
    {
        const std::lock_guard<std::mutex> g (lock);
        const auto& s = channels[(size_t) channel];
        // Too few samples give an empty vector, not a short block, so callers can tell by the
        // size. The block is a copy, which lets the analysis run without holding the lock.
        return s.size() < count ? std::vector<float>() : std::vector<float> (s.end() - (long) count, s.end());
    }

    std::mutex lock;
    std::array<std::vector<float>, 2> channels;
    double sampleRate = 0.0;
};

/** Frequency by interpolated rising zero crossings. */
double measuredFrequency (const std::vector<float>& s, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (size_t i = 1; i < s.size(); ++i)
    {
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
        {
            // Places the crossing on the straight line between two samples: from -0.25 to 0.75 it
            // lies 0.25 past the earlier one. The divisor is above zero because the earlier sample
            // is negative and the later one is not.
            const auto at = (double) (i - 1) + (double) -s[i - 1] / (double) (s[i] - s[i - 1]);

            // The first crossing only opens the span, so crossings counts whole periods: 499
            // periods over 23952 samples at 48000 Hz give 1000 Hz.
            if (first < 0.0)
                first = at;
            else
                ++crossings;

            last = at;
        }
    }

    // Fewer than two crossings, as in silence or an empty block, give 0.
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

// The peak of a sine with the same power, taken from the mean square rather than the largest
// sample: amplitude 0.5 has mean square 0.125, doubled 0.25, root 0.5. The block must not be
// empty, since the sum is divided by its size.
double peakDecibels (const std::vector<float>& s)
{
    double sum = 0.0;

    for (auto v : s)
        sum += (double) v * v;

    return juce::Decibels::gainToDecibels (std::sqrt (2.0 * sum / (double) s.size()));
}

/** A stereo tone: leftHz on the left, rightHz on the right. */
juce::File writeTone (const juce::File& file, double seconds, double leftHz = 1000.0, double rightHz = 1000.0)
{
    const auto amplitude = juce::Decibels::decibelsToGain (-12.0);
    const auto length = (int) (seconds * 48000.0);
    juce::AudioBuffer<float> buffer (2, length);

    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, sineWave (c == 0 ? leftHz : rightHz, 48000.0, length, amplitude).data(), length);

    juce::WavAudioFormat wav;
    // The writer owns the stream, and its destructor completes the file when this function
    // returns, before a player opens it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}
} // namespace

TEST (PulseDesktopCapture, ATonePlayedIntoTheSinkComesBackFromItsMonitor)
{
    PrivatePulseServer pulse;

    if (pulse.problem.isNotEmpty())
        GTEST_SKIP() << pulse.problem;

    ASSERT_TRUE (platform::PulseLoopbackEndpoint::isLibraryAvailable());

    LogCapture log;
    Recording recording;
    std::atomic<int> formats { 0 };
    std::mutex errorLock;
    juce::StringArray errors;

    // The callbacks hold references to the locals above, so the capture is declared after them and
    // is destroyed before them, also when an ASSERT leaves the test early.
    LoopbackDesktopCapture capture (std::make_unique<platform::PulseLoopbackEndpoint>());
    capture.start ([&] (const float* const* c, int, int frames, double rate) { recording.add (c, frames, rate); },
                   [&] (double, int) { ++formats; },
                   [&] (const juce::String& text) { const std::lock_guard<std::mutex> g (errorLock); errors.add (text); });

    ASSERT_TRUE (pollUntil ([&] { return formats.load() == 1; }, 5000)) << log.lines().joinIntoString ("\n");
    // The line follows the format callback on the capture thread.
    EXPECT_TRUE (pollUntil ([&] { return log.contains ("Desktop capture: started (48000 Hz, 2 ch)"); }, 2000));

    const auto tone = writeTone (pulse.folder / "tone.wav", 8.0);
    juce::ChildProcess player;
    ASSERT_TRUE (player.start (juce::StringArray { "paplay", "--device=tonefold_test", tone.getFullPathName() }));

    // Half a second of the tone, taken while it plays (a loaded machine may take a while to start it).
    std::vector<float> block;
    // The result is not checked here: block keeps the last attempt, so the expectations below can
    // show what was measured.
    pollUntil ([&]
    {
        block = recording.lastSamples (24000);
        return block.size() == 24000u && std::abs (measuredFrequency (block, 48000.0) - 1000.0) < 5.0;
    }, 6000);

    ASSERT_EQ (block.size(), 24000u);
    EXPECT_EQ (recording.sampleRate, 48000.0);
    EXPECT_NEAR (measuredFrequency (block, 48000.0), 1000.0, 5.0);
    EXPECT_NEAR (peakDecibels (block), -12.0, 0.5);
    player.kill();

    // Losing the only sink: the capture reports it and cannot reopen until a sink is back.
    ASSERT_TRUE (PrivatePulseServer::pactl ({ "unload-module", "module-null-sink" }));
    ASSERT_TRUE (pollUntil ([&] { return log.contains ("Desktop capture: endpoint lost at GetNextPacketSize (0x88890004), reopening (attempt 1)"); }, 3000))
        << log.lines().joinIntoString ("\n");
    ASSERT_TRUE (pollUntil ([&] { return log.contains ("Desktop capture: reopen failed -- no default output device (0x80070490)."); }, 3000))
        << log.lines().joinIntoString ("\n");

    // The new sink runs at 44100 Hz instead of 48000, so the reopened line shows that the format
    // was read afresh.
    ASSERT_TRUE (PrivatePulseServer::pactl ({ "load-module", "module-null-sink", "sink_name=second", "rate=44100", "channels=2" }));
    EXPECT_TRUE (pollUntil ([&] { return log.contains ("Desktop capture: reopened (44100 Hz, 2 ch)"); }, 3000))
        << log.lines().joinIntoString ("\n");
    EXPECT_TRUE (capture.isRunning());
    EXPECT_EQ (formats.load(), 2);

    capture.stop();
    const std::lock_guard<std::mutex> g (errorLock);
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
}

TEST (PulseDesktopCapture, OnASurroundSinkTheFirstTwoChannelsAreLeftAndRight)
{
    PrivatePulseServer pulse ("sink_name=surround rate=48000 channels=6 "
                              "channel_map=front-left,front-right,front-center,lfe,rear-left,rear-right");

    if (pulse.problem.isNotEmpty())
        GTEST_SKIP() << pulse.problem;

    LogCapture log;
    Recording recording;
    std::atomic<int> formats { 0 };

    LoopbackDesktopCapture capture (std::make_unique<platform::PulseLoopbackEndpoint>());
    capture.start ([&] (const float* const* c, int, int frames, double rate) { recording.add (c, frames, rate); },
                   [&] (double, int) { ++formats; }, nullptr);

    ASSERT_TRUE (pollUntil ([&] { return formats.load() == 1; }, 5000)) << log.lines().joinIntoString ("\n");

    // Different tones on the two sides reveal swapped channels.
    const auto tone = writeTone (pulse.folder / "tone.wav", 8.0, 997.0, 1499.0);
    juce::ChildProcess player;
    ASSERT_TRUE (player.start (juce::StringArray { "paplay", "--device=surround", tone.getFullPathName() }));

    const auto hears = [&] (int channel, double hz)
    {
        const auto block = recording.lastSamples (24000, channel);
        return block.size() == 24000u && std::abs (measuredFrequency (block, 48000.0) - hz) < 5.0;
    };

    pollUntil ([&] { return hears (0, 997.0) && hears (1, 1499.0); }, 6000);

    EXPECT_NEAR (measuredFrequency (recording.lastSamples (24000, 0), 48000.0), 997.0, 5.0);
    EXPECT_NEAR (measuredFrequency (recording.lastSamples (24000, 1), 48000.0), 1499.0, 5.0);
    player.kill();
    capture.stop();
}

TEST (PulseDesktopCapture, WithoutAServerTheOpenFails)
{
    TempFolder folder;
    // The path lies in the test's own temporary folder, where no server listens; the final 1
    // replaces a value already set.
    setenv ("PULSE_SERVER", ("unix:" + (folder / "nobody-here").getFullPathName()).toRawUTF8(), 1);

    LogCapture log;
    std::mutex errorLock;
    juce::StringArray errors;

    LoopbackDesktopCapture capture (std::make_unique<platform::PulseLoopbackEndpoint>());
    // start answers true even here: the open fails later, which reaches the test through the error
    // callback and through isRunning turning false.
    EXPECT_TRUE (capture.start (nullptr, nullptr, [&] (const juce::String& text)
    {
        const std::lock_guard<std::mutex> g (errorLock);
        errors.add (text);
    }));

    EXPECT_TRUE (pollUntil ([&] { return ! capture.isRunning(); }, 5000));
    // Later tests in this process must not inherit the dead address.
    unsetenv ("PULSE_SERVER");

    const std::lock_guard<std::mutex> g (errorLock);
    EXPECT_EQ (errors, juce::StringArray ("no default output device (0x88890010)."));
    EXPECT_TRUE (log.contains ("Desktop capture: no default output device (0x88890010)."));
}
