/*
 * Follows a picture from a sender through a PipeWire daemon to a receiver. A kit connects in the
 * background, its senders take a name, and the node appears once pictures flow, which is why the
 * tests keep sending while they wait for something to happen. Names, sizes, lack of buffers and
 * loss of the daemon are each tried in turn. Throughout, send() must not wait: a picture that
 * cannot go out is dropped.
 */
#include "platform/PipeWireSender.h"
#include "platform/PipeWireSenderKit.h"
#include "support/LogCapture.h"
#include "support/PipeWireConsumer.h"
#include "support/PollUntil.h"
#include "support/PrivatePipeWire.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace tonefold::test;

// The kit against a real PipeWire daemon of the test's own. Pictures are sent the way the live
// output sends them: one after the other from one thread, while a receiver may or may not read.

namespace
{
// An upper limit for slow machines. The polls end as soon as their condition holds.
constexpr int waitMs = 30000;

// Hands the kit back even if no answer came in time, so callers have to check it themselves.
std::unique_ptr<PipeWireSenderKit> answeredKit()
{
    auto kit = std::make_unique<PipeWireSenderKit>();
    pollUntil ([&] { return kit->hasAnswered(); }, waitMs);
    return kit;
}

/** A picture of one colour with a gradient of alpha down its first column. */
CpuTexture picture (int width, int height, juce::uint32 argb)
{
    CpuTexture texture;
    texture.width = width;
    texture.height = height;
    texture.pixels.resize ((size_t) width * (size_t) height * 4);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            auto* p = texture.row (y) + x * 4;
            // In the first column alpha runs from 0 in the top row to 255 in the bottom one, for
            // instance 47 * 255 / 47 at a height of 48. The jmax keeps a picture of one row from
            // dividing by zero.
            const auto a = x == 0 ? (juce::uint8) (y * 255 / juce::jmax (1, height - 1)) : (juce::uint8) (argb >> 24);
            // The lowest byte of argb goes first, which makes BGRA in memory: 0x80402010 is stored
            // as 10 20 40 80.
            p[0] = (juce::uint8) argb;
            p[1] = (juce::uint8) (argb >> 8);
            p[2] = (juce::uint8) (argb >> 16);
            p[3] = a;
        }
    }

    return texture;
}

/** Sends the picture about 60 times a second until the condition holds. */
bool sendUntil (TextureSenderKit::Sender& sender, const CpuTexture& texture, const std::function<bool()>& condition)
{
    // Sends before each look at the condition, because nodes, negotiation and drops come about
    // through sending. What send() returns is not looked at here.
    return pollUntil ([&]
    {
        sender.send (&texture);
        juce::Thread::sleep (15);
        return condition();
    }, waitMs);
}

struct Rig
{
    // Has to come first: the kit and the watching connection look for this daemon when they are
    // built, and it outlives them both.
    PrivatePipeWire daemon;
    std::unique_ptr<PipeWireSenderKit> kit = answeredKit();
    // A connection apart from the kit's, so it sees the nodes as another program would.
    PipeWireConnection watch;

    juce::String problem() const
    {
        if (daemon.problem.isNotEmpty())
            return daemon.problem;

        return kit->isSupported() ? juce::String() : juce::String ("the kit found no daemon");
    }

    bool lists (const juce::String& name) { return watch.nodeNames ("Video/Source").contains (name); }
};
} // namespace

TEST (PipeWireSenderKitTest, TheKitFindsTheDaemonOnAWorkerAndAnswersWithoutWaiting)
{
    {
        // The block ends this surrounding without a daemon before the real one is started below.
        PrivatePipeWire nothing { PrivatePipeWire::NoDaemon {} };
        auto kit = answeredKit();
        ASSERT_TRUE (kit->hasAnswered());
        EXPECT_FALSE (kit->isSupported());

        auto sender = kit->createSender();
        ASSERT_NE (sender, nullptr) << "senders exist; they cannot take a name";
        EXPECT_TRUE (sender->openDevice (nullptr));
        // An empty name is how a sender says that it could not take one.
        EXPECT_TRUE (sender->setName ("Tonefold").isEmpty());
        const auto texture = picture (8, 8, 0xff102030);
        EXPECT_FALSE (sender->send (&texture));
    }

    PrivatePipeWire daemon;
    ASSERT_TRUE (daemon.problem.isEmpty()) << daemon.problem;

    // Made and asked on this thread, the kit answers at once; the answer comes later.
    const auto before = std::chrono::steady_clock::now();
    PipeWireSenderKit kit;
    const auto first = kit.isSupported();
    EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::seconds (1));
    EXPECT_TRUE (first == kit.hasAnswered()) << "no yes before the daemon answered";
    EXPECT_TRUE (pollUntil ([&] { return kit.isSupported(); }, waitMs));
    EXPECT_TRUE (kit.canReportReceivers());
}

TEST (PipeWireSenderKitTest, ANodeAppearsWithTheFirstPictureAndTakenNamesGetSuffixes)
{
    Rig rig;
    ASSERT_TRUE (rig.problem().isEmpty()) << rig.problem();
    ASSERT_TRUE (pollUntil ([&] { return rig.watch.isReady(); }, waitMs));

    // The names go in order: this sender gets Tonefold, one from another kit gets Tonefold_1, and
    // a second one from this kit gets Tonefold_2.
    auto sender = rig.kit->createSender();
    EXPECT_EQ (sender->setName ("Tonefold"), "Tonefold");
    const auto texture = picture (64, 48, 0x80402010);
    EXPECT_TRUE (sendUntil (*sender, texture, [&] { return rig.lists ("Tonefold"); })) << "the node comes with pictures";

    // Another program (a connection of its own) and this one ask for the same name.
    auto otherKit = answeredKit();
    auto other = otherKit->createSender();
    EXPECT_EQ (other->setName ("Tonefold"), "Tonefold_1");
    // Waits until this kit's own connection lists Tonefold_1. Without that, the next sender could
    // be given the same suffix.
    EXPECT_TRUE (sendUntil (*other, texture, [&]
    {
        return rig.kit->getConnection()->nodeNames ("Video/Source").contains ("Tonefold_1");
    })) << "this program has heard of the other's node";

    auto second = rig.kit->createSender();
    EXPECT_EQ (second->setName ("Tonefold"), "Tonefold_2");

    // A name given back is this sender's again at once, though the daemon still lists its node.
    sender->release();
    EXPECT_EQ (sender->setName ("Tonefold"), "Tonefold");
    second->release();
    other->release();
    // The daemon removes nodes in its own time, so their disappearance is polled for.
    EXPECT_TRUE (pollUntil ([&] { return ! rig.lists ("Tonefold_1") && ! rig.lists ("Tonefold_2"); }, waitMs));
    EXPECT_TRUE (sendUntil (*sender, texture, [&] { return rig.lists ("Tonefold"); }));

    const auto empty = CpuTexture {};
    // Having no picture to send gives false, unlike a picture that is dropped.
    EXPECT_FALSE (sender->send (&empty));
    EXPECT_FALSE (sender->send (nullptr));
}

TEST (PipeWireSenderKitTest, AReceiverGetsThePicturesAndANewSizeIsNegotiatedAgain)
{
    Rig rig;
    ASSERT_TRUE (rig.problem().isEmpty()) << rig.problem();

    auto sender = rig.kit->createSender();
    ASSERT_EQ (sender->setName ("Tonefold"), "Tonefold");
    sender->setFrameRate (60.0);
    const auto small = picture (64, 48, 0x80402010);
    // The node has to be listed before a receiver can look for it by name.
    ASSERT_TRUE (sendUntil (*sender, small, [&] { return rig.lists ("Tonefold"); }));

    PipeWireConsumer receiver ("Tonefold");
    ASSERT_TRUE (receiver.problem.isEmpty()) << receiver.problem;
    EXPECT_TRUE (sendUntil (*sender, small, [&] { return receiver.lastFrame().width == 64; }));
    EXPECT_TRUE (sendUntil (*sender, small, [&] { return sender->hasReceivers(); }));

    const auto frame = receiver.lastFrame();
    ASSERT_EQ (frame.height, 48);
    // Pixel (10, 10) lies outside the gradient, so it shows the colour unchanged. The two pixels
    // after it are the top and bottom of the first column.
    EXPECT_EQ (frame.pixelAt (10, 10), 0x80402010u) << "BGRA, alpha kept";
    EXPECT_EQ (frame.pixelAt (0, 0) >> 24, 0u);
    EXPECT_EQ (frame.pixelAt (0, 47) >> 24, 255u);

    const auto large = picture (96, 60, 0xff00ff00);
    // The same receiver stays connected while the size changes, so the stream has to agree on the
    // new one by itself.
    EXPECT_TRUE (sendUntil (*sender, large, [&] { return receiver.lastFrame().width == 96; })) << "renegotiated";
    EXPECT_EQ (receiver.negotiatedSize(), juce::Point<int> (96, 60));
    EXPECT_EQ (receiver.lastFrame().pixelAt (50, 30), 0xff00ff00u);
}

TEST (PipeWireSenderKitTest, WithNoFreeBufferPicturesAreDroppedNotWaitedFor)
{
    Rig rig;
    ASSERT_TRUE (rig.problem().isEmpty()) << rig.problem();

    auto kitSender = rig.kit->createSender();
    // The counters belong to PipeWireSender and not to the general interface. The cast to a
    // reference throws if the kit made something else.
    auto& sender = dynamic_cast<PipeWireSender&> (*kitSender);
    ASSERT_EQ (sender.setName ("Tonefold"), "Tonefold");
    const auto texture = picture (320, 240, 0xff806040);

    // A receiver that keeps every buffer it gets: the stream soon has none free.
    PipeWireConsumer stalled ("Tonefold", true);
    ASSERT_TRUE (stalled.problem.isEmpty()) << stalled.problem;
    ASSERT_TRUE (sendUntil (sender, texture, [&] { return stalled.framesReceived() > 0; }));
    const auto queuedThen = sender.getFramesQueued();
    const auto droppedThen = sender.getFramesDropped();
    // Twenty more drops show that the stream has really run out of buffers, and that it was not
    // one picture lost in passing.
    ASSERT_TRUE (sendUntil (sender, texture, [&] { return sender.getFramesDropped() >= droppedThen + 20; }));

    // Every send returned at once though nothing was taken.
    const auto before = std::chrono::steady_clock::now();

    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE (sender.send (&texture));

    EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::seconds (2));
    // The count was taken before the buffers ran out, so a few more pictures may have been queued
    // since then.
    EXPECT_LE (sender.getFramesQueued(), queuedThen + 8) << "no more than the stream's buffers went out";
}

TEST (PipeWireSenderKitTest, WhileTheDaemonIsAwayPicturesAreDroppedAndTheNodeReturnsWithIt)
{
    Rig rig;
    ASSERT_TRUE (rig.problem().isEmpty()) << rig.problem();
    LogCapture log;

    auto sender = rig.kit->createSender();
    ASSERT_EQ (sender->setName ("Tonefold"), "Tonefold");
    const auto texture = picture (64, 48, 0xff112233);
    ASSERT_TRUE (sendUntil (*sender, texture, [&] { return rig.lists ("Tonefold"); }));

    rig.daemon.killDaemon();
    // The loss is noticed while sending goes on, so the test sends until the log reports it.
    EXPECT_TRUE (sendUntil (*sender, texture, [&] { return log.contains ("PipeWire: the daemon went away; frames are dropped until it is back."); }));
    EXPECT_FALSE (sender->hasReceivers());

    // A new name cannot be had while the daemon is away.
    auto another = rig.kit->createSender();
    EXPECT_TRUE (another->setName ("Other").isEmpty());

    ASSERT_TRUE (rig.daemon.start()) << rig.daemon.problem;
    // A fresh connection to the restarted daemon, so the check does not depend on how the rig's
    // own one recovers.
    PipeWireConnection watch;
    // The name is not set again: the sender kept it through the outage and its node comes back
    // under it.
    EXPECT_TRUE (sendUntil (*sender, texture, [&] { return watch.nodeNames ("Video/Source").contains ("Tonefold"); }));
    EXPECT_TRUE (log.contains ("PipeWire: connected to the daemon again."));

    PipeWireConsumer receiver ("Tonefold");
    ASSERT_TRUE (receiver.problem.isEmpty()) << receiver.problem;
    ASSERT_TRUE (sendUntil (*sender, texture, [&] { return receiver.framesReceived() > 0; }));
    // A correct pixel shows that pictures really arrive again, and not just that the node is
    // listed.
    EXPECT_EQ (receiver.lastFrame().pixelAt (5, 5), 0xff112233u);
}
