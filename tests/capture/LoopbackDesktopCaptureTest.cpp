/*
 * Drives LoopbackDesktopCapture with a fake endpoint in place of an audio device. start() launches
 * a thread that opens the endpoint, reports its format, turns each packet into two float channels
 * and, when the endpoint is lost, waits and reopens it a limited number of times. LoopbackRig
 * connects the callbacks to Received, which is filled on the capture's thread. Tests queue open
 * results, packets or faults on the fake, poll the locked counters, and look into the containers
 * directly only after the thread has ended.
 */
#include "capture/LoopbackDesktopCapture.h"

#include "support/FakeCapture.h"
#include "support/LogCapture.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>

using namespace tonefold::test;
namespace LoopbackCodes = platform::LoopbackCodes;
using platform::LoopbackOpenStep;

namespace
{
/** What the capture's callbacks were given, read by the test while the capture thread writes. */
struct Received
{
    // Copies the samples, since the test reads them long after the callback has returned. There
    // are two channels here whatever the endpoint has, while format() is given the endpoint's own
    // count.
    void data (const float* const* channels, int numChannels, int frames, double rate)
    {
        const std::lock_guard<std::mutex> g (lock);
        EXPECT_EQ (numChannels, 2);
        packets.push_back ({ std::vector<float> (channels[0], channels[0] + frames),
                             std::vector<float> (channels[1], channels[1] + frames), rate });
    }

    void format (double rate, int channels)
    {
        const std::lock_guard<std::mutex> g (lock);
        formats.push_back ({ rate, channels });
    }

    void error (const juce::String& text)
    {
        const std::lock_guard<std::mutex> g (lock);
        errors.add (text);
    }

    size_t packetCount() { const std::lock_guard<std::mutex> g (lock); return packets.size(); }
    size_t formatCount() { const std::lock_guard<std::mutex> g (lock); return formats.size(); }
    int errorCount() { const std::lock_guard<std::mutex> g (lock); return errors.size(); }

    struct Packet
    {
        std::vector<float> left, right;
        double rate;
    };

    std::mutex lock;
    // The containers below may be read without the lock only after stop() or once isRunning() is
    // false.
    std::vector<Packet> packets;
    std::vector<std::pair<double, int>> formats;
    juce::StringArray errors;
};

struct LoopbackRig
{
    LoopbackRig()
    {
        auto owned = std::make_unique<FakeLoopbackEndpoint>();
        // The capture takes ownership of the endpoint, so this pointer is good only as long as the
        // capture lives.
        endpoint = owned.get();
        capture = std::make_unique<LoopbackDesktopCapture> (std::move (owned));
    }

    bool start()
    {
        return capture->start ([this] (const float* const* c, int n, int f, double r) { received.data (c, n, f, r); },
                               [this] (double r, int c) { received.format (r, c); },
                               [this] (const juce::String& t) { received.error (t); });
    }

    LogCapture log;
    Received received;
    FakeLoopbackEndpoint* endpoint = nullptr;
    // Declared last so that it is destroyed first: its destructor ends the thread, whose callbacks
    // use received, before the other members go.
    std::unique_ptr<LoopbackDesktopCapture> capture;
};

// Appends the low bytes of a value. With a size of 3, the 32-bit value 0x7fffff becomes ff ff 7f,
// a packed 24-bit sample. The size must not exceed that of Sample, or the copy would read past the
// value.
template <typename Sample>
void put (std::vector<std::uint8_t>& bytes, Sample value, int size = (int) sizeof (Sample))
{
    const auto at = bytes.size();
    bytes.resize (at + (size_t) size);
    std::memcpy (bytes.data() + at, &value, (size_t) size); // little-endian machine
}
} // namespace

TEST (LoopbackDesktopCapture, HresultIsLowerCaseHexWithoutLeadingZeros)
{
    EXPECT_EQ (LoopbackDesktopCapture::hresultHex (0x88890004u), "0x88890004");
    EXPECT_EQ (LoopbackDesktopCapture::hresultHex (0x80004005u), "0x80004005");
    EXPECT_EQ (LoopbackDesktopCapture::hresultHex (0xabcu), "0xabc");
    // Dropping leading zeros must still leave one digit for zero itself.
    EXPECT_EQ (LoopbackDesktopCapture::hresultHex (0u), "0x0");
}

TEST (LoopbackDesktopCapture, SamplesDecodeAtTheirFullScale)
{
    using Type = LoopbackDesktopCapture::SampleType;

    struct Case
    {
        std::vector<std::uint8_t> bytes;
        Type type;
        float expected;
    };

    const float half = 0.5f;
    std::vector<std::uint8_t> halfBytes (4);
    std::memcpy (halfBytes.data(), &half, 4);

    // Integers are little-endian and divided by the size of their negative limit: 00 80 is -32768,
    // and over 32768 that gives -1, while ff 7f gives 32767/32768. The 24-bit ff ff ff must be
    // sign-extended to -1; read as unsigned it would come out near 2. Type none gives silence
    // whatever the bytes are.
    const Case cases[] = {
        { halfBytes, Type::float32, 0.5f },
        { { 0x00, 0x80 }, Type::int16, -1.0f },
        { { 0xff, 0x7f }, Type::int16, 32767.0f / 32768.0f },
        { { 0x00, 0x40 }, Type::int16, 0.5f },
        { { 0x00, 0x00, 0x80 }, Type::int24, -1.0f },
        { { 0xff, 0xff, 0x7f }, Type::int24, 8388607.0f / 8388608.0f },
        { { 0xff, 0xff, 0xff }, Type::int24, -1.0f / 8388608.0f },
        { { 0x00, 0x00, 0x00, 0x80 }, Type::int32, -1.0f },
        { { 0x00, 0x00, 0x00, 0x40 }, Type::int32, 0.5f },
        { { 0x12, 0x34, 0x56, 0x78 }, Type::none, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (LoopbackDesktopCapture::sampleToFloat (c.bytes.data(), c.type), c.expected) << (int) c.type;

    // The float comparison above tolerates a few rounding steps, and 8388607/8388608 is so close
    // to 1 that a result of exactly 1 would pass it. This strict check rules that out.
    const std::uint8_t justUnder[] = { 0xff, 0xff, 0x7f };
    EXPECT_LT (LoopbackDesktopCapture::sampleToFloat (justUnder, Type::int24), 1.0f);
}

TEST (LoopbackDesktopCapture, PacketsOfEveryLayoutBecomeTwoFloatChannels)
{
    // Describes one endpoint format with two interleaved frames in it, and the samples expected on
    // each side.
    struct Case
    {
        const char* name;
        int channels, bits;
        bool isFloat;
        std::vector<std::uint8_t> frames; // two frames
        std::vector<float> left, right;
    };

    std::vector<Case> cases;

    {
        // A single channel goes to both sides: 0x4000 is 16384, which over 32768 gives 0.5 left
        // and right.
        Case mono { "mono int16", 1, 16, false, {}, { 0.5f, -1.0f }, { 0.5f, -1.0f } };
        put<std::int16_t> (mono.frames, 0x4000);
        put<std::int16_t> (mono.frames, (std::int16_t) -32768);
        cases.push_back (mono);
    }
    {
        // Only the first two channels are kept. The 0.9 in the other four would change the results
        // if they were mixed in.
        Case six { "six channels float", 6, 32, true, {}, { 0.1f, 0.3f }, { 0.2f, 0.4f } };
        for (auto frame : { std::vector<float> { 0.1f, 0.2f, 0.9f, 0.9f, 0.9f, 0.9f },
                            std::vector<float> { 0.3f, 0.4f, 0.9f, 0.9f, 0.9f, 0.9f } })
            for (auto s : frame)
                put<float> (six.frames, s);
        cases.push_back (six);
    }
    {
        // Samples take three bytes each and alternate left, right: 0x800000 is -1 on the left,
        // 0x400000 is 0.5 on the right, then 0x7fffff and 0 follow in the second frame.
        Case packed { "packed 24-bit", 2, 24, false, {}, { -1.0f, 8388607.0f / 8388608.0f }, { 0.5f, 0.0f } };
        put<std::int32_t> (packed.frames, 0x800000, 3);
        put<std::int32_t> (packed.frames, 0x400000, 3);
        put<std::int32_t> (packed.frames, 0x7fffff, 3);
        put<std::int32_t> (packed.frames, 0, 3);
        cases.push_back (packed);
    }
    {
        // A 32-bit container with 24 valid bits is read as a 32-bit integer.
        Case wide { "int32 container", 2, 32, false, {}, { 0.5f, -0.5f }, { -1.0f, 0.25f } };
        // Scaled by 2 to the power 31, the four values are 0.5, -1, -0.5 and 0.25, in the order
        // left, right, left, right.
        put<std::int32_t> (wide.frames, 0x40000000);
        put<std::int32_t> (wide.frames, (std::int32_t) 0x80000000);
        put<std::int32_t> (wide.frames, (std::int32_t) 0xc0000000);
        put<std::int32_t> (wide.frames, 0x20000000);
        cases.push_back (wide);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackRig rig;
        rig.endpoint->queueOpen (FakeLoopbackEndpoint::opened (44100.0, c.channels, c.bits, c.isFloat));
        // The fields are the bytes, the number of frames, the silent flag and the flag for a
        // packet without data.
        rig.endpoint->queuePacket ({ c.frames, 2, false, false });
        ASSERT_TRUE (rig.start());
        ASSERT_TRUE (pollUntil ([&] { return rig.received.packetCount() == 1; }));
        rig.capture->stop();

        const auto& p = rig.received.packets.front();
        // Exact comparison works because the integer results all fit a float without rounding and
        // float samples pass through unchanged.
        EXPECT_EQ (p.left, c.left);
        EXPECT_EQ (p.right, c.right);
        EXPECT_EQ (p.rate, 44100.0);
        ASSERT_EQ (rig.received.formats.size(), 1u);
        EXPECT_EQ (rig.received.formats.front(), std::make_pair (44100.0, c.channels));
        EXPECT_TRUE (rig.log.contains ("Desktop capture: started (44100 Hz, " + juce::String (c.channels) + " ch)"));
        EXPECT_TRUE (rig.log.contains ("Desktop capture: stopped"));
        // Both frames of the packet must have been handed back to the endpoint.
        EXPECT_EQ (rig.endpoint->releasedFrames(), 2);
    }
}

TEST (LoopbackDesktopCapture, SilentPacketsAndHolesArriveAsZerosOfFullLength)
{
    LoopbackRig rig;
    std::vector<std::uint8_t> loud;

    // 600 floats make 300 stereo frames. No open result is queued here, so the test relies on the
    // fake opening by default in a format that fits these bytes.
    for (int i = 0; i < 2 * 300; ++i)
        put<float> (loud, 0.75f);

    rig.endpoint->queuePacket ({ loud, 300, false, false });
    rig.endpoint->queuePacket ({ loud, 300, true, false });  // flagged silent over real data
    rig.endpoint->queuePacket ({ {}, 120, false, true });    // no data at all
    ASSERT_TRUE (rig.start());
    ASSERT_TRUE (pollUntil ([&] { return rig.received.packetCount() == 3; }));
    rig.capture->stop();

    // The silent flag wins over the bytes in the packet, and a hole of 120 frames arrives as 120
    // zeros instead of being skipped, so the stream keeps its length in time.
    const auto& packets = rig.received.packets;
    EXPECT_EQ (packets[0].left, std::vector<float> (300, 0.75f));
    EXPECT_EQ (packets[1].left, std::vector<float> (300, 0.0f));
    EXPECT_EQ (packets[1].right, std::vector<float> (300, 0.0f));
    EXPECT_EQ (packets[2].left, std::vector<float> (120, 0.0f));
    EXPECT_EQ (packets[2].right, std::vector<float> (120, 0.0f));
}

TEST (LoopbackDesktopCapture, AFailedFirstOpenIsReportedAndEndsTheThread)
{
    struct Case
    {
        platform::LoopbackOpenResult result;
        juce::String message;
    };

    // The first five fail at a step of the open and carry that step's code. The rest open, but
    // with a format the capture itself refuses: 16 bits are accepted as integers yet not as float,
    // so the size and the kind of sample both count.
    const Case cases[] = {
        { FakeLoopbackEndpoint::failed (LoopbackOpenStep::defaultDevice, LoopbackCodes::serviceNotRunning),
          "no default output device (0x88890010)." },
        { FakeLoopbackEndpoint::failed (LoopbackOpenStep::defaultDevice, LoopbackCodes::notFound),
          "no default output device (0x80070490)." },
        { FakeLoopbackEndpoint::failed (LoopbackOpenStep::createEnumerator, LoopbackCodes::failed),
          "could not create device enumerator (0x80004005)." },
        { FakeLoopbackEndpoint::failed (LoopbackOpenStep::initialise, LoopbackCodes::failed),
          "could not initialise loopback capture (0x80004005)." },
        { FakeLoopbackEndpoint::failed (LoopbackOpenStep::start, LoopbackCodes::failed),
          "could not start capture (0x80004005)." },
        { FakeLoopbackEndpoint::opened (48000.0, 2, 64, true), "unsupported endpoint format (64-bit float)." },
        { FakeLoopbackEndpoint::opened (48000.0, 2, 8, false), "unsupported endpoint format (8-bit int)." },
        { FakeLoopbackEndpoint::opened (48000.0, 2, 16, true), "unsupported endpoint format (16-bit float)." },
        { FakeLoopbackEndpoint::opened (48000.0, 0, 32, true), "endpoint reports 0 channels." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        LoopbackRig rig;
        rig.endpoint->queueOpen (c.result);
        EXPECT_TRUE (rig.start()); // device failures arrive through the error callback
        ASSERT_TRUE (pollUntil ([&] { return ! rig.capture->isRunning(); }));

        EXPECT_EQ (rig.received.errors, juce::StringArray (c.message));
        EXPECT_TRUE (rig.log.contains ("Desktop capture: " + c.message));
        EXPECT_EQ (rig.received.formatCount(), 0u);
        // The closing log line belongs to a capture that got as far as streaming, which this one
        // did not.
        EXPECT_FALSE (rig.log.contains ("Desktop capture: stopped"));
        // The endpoint has to be closed even though it never became usable.
        EXPECT_GE (rig.endpoint->closeCount(), 1);
    }
}

TEST (LoopbackDesktopCapture, ALostEndpointIsReopenedWithItsNewFormat)
{
    LoopbackRig rig;
    rig.endpoint->queueOpen (FakeLoopbackEndpoint::opened (48000.0, 2, 32, true));
    // Serves the reopen: the first queued result goes to the open made by start(), this one to the
    // next.
    rig.endpoint->queueOpen (FakeLoopbackEndpoint::opened (44100.0, 6, 16, false));
    // A frame is two channels of four bytes, so 8 * 10 zero bytes are ten frames.
    rig.endpoint->queuePacket ({ std::vector<std::uint8_t> (8 * 10), 10, false, false });
    ASSERT_TRUE (rig.start());
    // Waits for a packet from the first endpoint, so that the loss hits a stream already running.
    ASSERT_TRUE (pollUntil ([&] { return rig.received.packetCount() == 1; }));

    const auto lostAt = juce::Time::getMillisecondCounter();
    rig.endpoint->loseEndpoint (LoopbackCodes::deviceInvalidated);
    ASSERT_TRUE (pollUntil ([&] { return rig.received.formatCount() == 2; }));
    const auto reopenedAfter = juce::Time::getMillisecondCounter() - lostAt;
    // Zero takes the fault away again, so that the reopened endpoint can deliver.
    rig.endpoint->loseEndpoint (0);

    // Data flows again, at the new rate.
    std::vector<std::uint8_t> frames;
    // Four frames of six 16-bit channels; each 0x4000 decodes to 0.5.
    for (int i = 0; i < 6 * 4; ++i)
        put<std::int16_t> (frames, 0x4000);
    rig.endpoint->queuePacket ({ frames, 4, false, false });
    ASSERT_TRUE (pollUntil ([&] { return rig.received.packetCount() == 2; }));
    rig.capture->stop();

    // The capture pauses before it reopens; this lower bound fails if it retries at once.
    EXPECT_GE (reopenedAfter, 190u);
    EXPECT_TRUE (rig.log.contains ("Desktop capture: endpoint lost at GetNextPacketSize (0x88890004), reopening (attempt 1)"));
    EXPECT_TRUE (rig.log.contains ("Desktop capture: reopened (44100 Hz, 6 ch)"));
    EXPECT_EQ (rig.received.formats.back(), std::make_pair (44100.0, 6));
    EXPECT_EQ (rig.received.packets.back().rate, 44100.0);
    EXPECT_EQ (rig.received.packets.back().left, std::vector<float> (4, 0.5f));
    // A loss that is recovered from shows in the log only and never reaches the error callback.
    EXPECT_EQ (rig.received.errorCount(), 0);
}

TEST (LoopbackDesktopCapture, TenFailedReopensEndTheCapture)
{
    LoopbackRig rig;
    rig.endpoint->queueOpen (FakeLoopbackEndpoint::opened (48000.0, 2, 32, true));
    // Queued once, yet all ten reopens are expected to meet it: the fake goes on giving its last
    // result.
    rig.endpoint->queueOpen (FakeLoopbackEndpoint::failed (LoopbackOpenStep::defaultDevice, LoopbackCodes::notFound));
    // Set before the start, so the first open succeeds and the endpoint is lost as soon as it is
    // asked for packets.
    rig.endpoint->loseEndpoint (0x88890026u);
    ASSERT_TRUE (rig.start());
    // Ten pauses come one after the other before the capture gives up, so this poll has a longer
    // limit of its own.
    ASSERT_TRUE (pollUntil ([&] { return ! rig.capture->isRunning(); }, 6000));

    const auto lines = rig.log.lines();
    int losses = 0, failedReopens = 0;

    for (const auto& line : lines)
    {
        losses += line.startsWith ("Desktop capture: endpoint lost at GetNextPacketSize (0x88890026), reopening (attempt ") ? 1 : 0;
        failedReopens += line == "Desktop capture: reopen failed -- no default output device (0x80070490)." ? 1 : 0;
    }

    EXPECT_EQ (losses, 10);
    EXPECT_EQ (failedReopens, 10);
    EXPECT_TRUE (lines.contains ("Desktop capture: endpoint lost at GetNextPacketSize (0x88890026), reopening (attempt 10)"));
    // The passes without an endpoint carry the last code the endpoint gave.
    const juce::String giveUp ("giving up after 10 failed reopens (GetNextPacketSize 0x88890026).");
    EXPECT_EQ (rig.received.errors, juce::StringArray (giveUp));
    EXPECT_TRUE (rig.log.contains ("Desktop capture: " + giveUp));
    // One open from start() and ten reopens.
    EXPECT_EQ (rig.endpoint->openCount(), 11);

    // The object can be started again after giving up.
    rig.endpoint->loseEndpoint (0);
    // The last queued result was a failure, so a good one is needed for the new start to succeed.
    rig.endpoint->queueOpen (FakeLoopbackEndpoint::opened (48000.0, 2, 32, true));
    EXPECT_TRUE (rig.start());
    // The count goes on from the first run, which reported one format; the second comes from this
    // start.
    EXPECT_TRUE (pollUntil ([&] { return rig.received.formatCount() == 2; }));
    EXPECT_TRUE (rig.capture->isRunning());
}

TEST (LoopbackDesktopCapture, StartWhileRunningKeepsTheFirstCallbacks)
{
    LoopbackRig rig;
    ASSERT_TRUE (rig.start());
    ASSERT_TRUE (pollUntil ([&] { return rig.received.formatCount() == 1; }));

    std::atomic<int> otherCalls { 0 };
    // A second start reports success but changes nothing: the new callbacks are dropped and the
    // endpoint is not opened again.
    EXPECT_TRUE (rig.capture->start ([&] (const float* const*, int, int, double) { ++otherCalls; },
                                     [&] (double, int) { ++otherCalls; },
                                     [&] (const juce::String&) { ++otherCalls; }));

    rig.endpoint->queuePacket ({ std::vector<std::uint8_t> (8 * 16), 16, false, false });
    ASSERT_TRUE (pollUntil ([&] { return rig.received.packetCount() == 1; }));
    rig.capture->stop();
    EXPECT_EQ (otherCalls.load(), 0);
    EXPECT_EQ (rig.endpoint->openCount(), 1);
}

TEST (LoopbackDesktopCapture, StopDuringTheReopenWaitIsQuickAndSilent)
{
    LoopbackRig rig;
    // With the fault in place from the beginning, the capture goes straight from its first open
    // into the wait before a reopen.
    rig.endpoint->loseEndpoint (LoopbackCodes::deviceInvalidated);
    ASSERT_TRUE (rig.start());
    // The log line is the sign that the wait has begun, so the stop below falls inside it.
    ASSERT_TRUE (pollUntil ([&] { return rig.log.contains ("Desktop capture: endpoint lost at GetNextPacketSize (0x88890004), reopening (attempt 1)"); }));

    const auto before = std::chrono::steady_clock::now();
    rig.capture->stop();
    const auto took = std::chrono::steady_clock::now() - before;

    EXPECT_LT (took, std::chrono::milliseconds (120)); // one 20 ms slice, with room for a loaded machine
    EXPECT_FALSE (rig.capture->isRunning());
    // Nothing was streaming at that moment, so neither the closing line nor an error may appear.
    EXPECT_FALSE (rig.log.contains ("Desktop capture: stopped"));
    EXPECT_EQ (rig.received.errorCount(), 0);
    // Still the single open from the start: the stop ended the wait before a reopen was tried.
    EXPECT_EQ (rig.endpoint->openCount(), 1);
}

TEST (LoopbackDesktopCapture, DestroyingARunningCaptureJoinsItsThread)
{
    // Declared outside the inner scope, because the capture's thread counts into it until the
    // destructor has joined.
    std::atomic<int> packets { 0 };
    LogCapture log;

    {
        auto owned = std::make_unique<FakeLoopbackEndpoint>();
        auto* endpoint = owned.get();
        LoopbackDesktopCapture capture (std::move (owned));

        // Plenty of packets, so that the thread still has work to do around the time the capture
        // is destroyed.
        for (int i = 0; i < 50; ++i)
            endpoint->queuePacket ({ std::vector<std::uint8_t> (8 * 64), 64, false, false });

        // The format and error callbacks may be left null; the capture has to manage without them.
        capture.start ([&] (const float* const*, int, int, double) { ++packets; }, nullptr, nullptr);
        pollUntil ([&] { return packets.load() > 0; });
    }

    // The scope has ended and the thread should be gone. A thread still running would raise the
    // count during the pause, and the comparison would fail.
    const auto seen = packets.load();
    juce::Thread::sleep (30);
    EXPECT_EQ (packets.load(), seen);
    EXPECT_TRUE (log.contains ("Desktop capture: stopped"));
}
