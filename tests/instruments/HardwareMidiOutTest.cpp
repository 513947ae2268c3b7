/*
 * Drives the hardware MIDI output against fake ports and checks how it opens, loses and regains a
 * port, how its queue behaves and when messages leave. The fixture plugs in two ports and records
 * the callbacks. Most tests call timerCallback and drain by hand so that nothing depends on
 * timing; the test of the send times instead lets messages leave by themselves after prepare. The
 * tests at the end do without the fixture and cover a machine that has no MIDI sequencer.
 */
#include "instruments/HardwareMidiOut.h"
#include "instruments/MidiInputDevices.h"
#include "instruments/MidiSequencer.h"

#include "tests/instruments/FakeMidiOutputDevices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using juce::MidiMessage;
using tonefold::test::FakeMidiOutputDevices;
using tonefold::test::FakeMidiOutputLog;

namespace
{
class HardwareMidiOutTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeMidiOutputLog> log = std::make_shared<FakeMidiOutputLog>();
    std::unique_ptr<HardwareMidiOut> out;
    juce::StringArray idChanges;
    int lost = 0, reopened = 0, changed = 0;

    void SetUp() override
    {
        log->plugIn ("Synth", "usb-1");
        log->plugIn ("Drum Machine", "usb-2");
        out = std::make_unique<HardwareMidiOut> (std::make_unique<FakeMidiOutputDevices> (log));
        out->onDeviceIdChanged = [this] (const juce::String& id) { idChanges.add (id); };
        out->onDeviceLost = [this] { ++lost; };
        out->onDeviceReopened = [this] { ++reopened; };
        out->onDevicesChanged = [this] { ++changed; };
    }

    /** Controller 64 then 123, value 0, on channels 1 to 16 in order. */
    static bool isAllNotesOff (const std::vector<std::pair<juce::String, MidiMessage>>& sent)
    {
        // Two controllers on each of 16 channels.
        if (sent.size() != 32)
            return false;

        for (int i = 0; i < 32; ++i)
        {
            const auto& m = sent[(size_t) i].second;

            // Index 0 is controller 64 on channel 1, index 1 is 123 on channel 1, and index 31 is
            // 123 on channel 16. The sustain pedal is lifted first, because a receiver may hold
            // notes for as long as it is down.
            if (m.getChannel() != i / 2 + 1 || ! m.isControllerOfType (i % 2 == 0 ? 64 : 123) || m.getControllerValue() != 0)
                return false;
        }

        return true;
    }
};
} // namespace

TEST_F (HardwareMidiOutTest, OpensByIdentifierAndNamesThePort)
{
    out->openDevice ("usb-2", "Drum Machine");
    EXPECT_TRUE (out->isOpen());
    EXPECT_EQ (out->getDeviceName(), "Drum Machine");
    EXPECT_EQ (log->runningThreads, 1);
    // The stored identifier already fits, so there is no new one to report.
    EXPECT_TRUE (idChanges.isEmpty());

    // An empty identifier and name mean no port. The open one is silenced and its thread stopped
    // before it goes.
    out->openDevice ({}, {});
    EXPECT_FALSE (out->isOpen());
    EXPECT_EQ (out->getDeviceName(), "");
    EXPECT_EQ (log->runningThreads, 0);
    EXPECT_TRUE (isAllNotesOff (log->sentNow));
}

TEST_F (HardwareMidiOutTest, ChoosingByNameStoresTheIdentifier)
{
    out->openDevice ({}, "Synth");
    EXPECT_TRUE (out->isOpen());
    // The port was found by its name alone, so its identifier is reported for the caller to store
    // and use next time.
    EXPECT_EQ (idChanges, juce::StringArray ("usb-1"));
}

TEST_F (HardwareMidiOutTest, MissingOrUnopenablePortStaysClosed)
{
    out->openDevice ("usb-9", "Nowhere");
    EXPECT_FALSE (out->isOpen());

    // Unlike usb-9, this port is listed but refuses to open; both cases must end closed.
    log->unopenable.add ("usb-1");
    out->openDevice ("usb-1", "Synth");
    EXPECT_FALSE (out->isOpen());

    // With no port open, a message must neither fail nor reach a device.
    out->enqueue (MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    out->drain();
    EXPECT_TRUE (log->takeBlocks().empty());
}

TEST_F (HardwareMidiOutTest, UnpluggedPortClosesAndReopensUnderANewIdentifier)
{
    out->openDevice ("usb-1", "Synth");
    log->unplug ("usb-1");
    // The poll a running timer would make; it compares the device list with what is open.
    out->timerCallback();

    EXPECT_FALSE (out->isOpen());
    EXPECT_EQ (lost, 1);
    EXPECT_EQ (changed, 1);
    // The silencing messages go to the old port even though it is no longer listed.
    EXPECT_TRUE (isAllNotesOff (log->sentNow));

    // The list is the same as at the last poll, so no further change may be reported.
    out->timerCallback();
    EXPECT_FALSE (out->isOpen());
    EXPECT_EQ (changed, 1);

    // The same port returns under another identifier. It must be recognised by its name, and usb-7
    // reported as the one to store.
    log->plugIn ("Synth", "usb-7");
    out->timerCallback();
    EXPECT_TRUE (out->isOpen());
    EXPECT_EQ (reopened, 1);
    EXPECT_EQ (changed, 2);
    EXPECT_EQ (idChanges, juce::StringArray ("usb-7"));
    EXPECT_EQ (log->opened, juce::StringArray ("usb-1", "usb-7"));
}

TEST_F (HardwareMidiOutTest, QueueHoldsAtMost512Messages)
{
    out->openDevice ("usb-1", "Synth");

    // 88 messages more than the queue holds. The values count up from 0, so they show which
    // messages were kept.
    for (int i = 0; i < 600; ++i)
        out->enqueue (MidiMessage::controllerEvent (1, 7, i % 128));

    out->drain();
    auto blocks = log->takeBlocks();
    ASSERT_EQ (blocks.size(), 1u);
    ASSERT_EQ (blocks[0].messages.size(), 512u);
    EXPECT_EQ (blocks[0].messages[0].getControllerValue(), 0);
    // Message 511 carries 511 % 128 = 127, so the first 512 were kept and the later ones dropped.
    // Had the oldest been dropped, the first value would be 88.
    EXPECT_EQ (blocks[0].messages[511].getControllerValue(), 511 % 128);

    out->drain();
    EXPECT_TRUE (log->takeBlocks().empty());
}

TEST_F (HardwareMidiOutTest, ReleaseSilencesThePortAndEmptiesTheQueue)
{
    out->prepare (48000.0);
    out->openDevice ("usb-1", "Synth");
    out->release();

    // Queued between the two releases, so the second one has to discard it.
    out->enqueue (MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    out->release();
    // Each release sends the 32 silencing messages, so two make 64. The port stays open
    // throughout.
    EXPECT_EQ (log->sentNow.size(), 64u);

    out->drain();
    EXPECT_TRUE (log->takeBlocks().empty());
    EXPECT_TRUE (out->isOpen());
}

TEST_F (HardwareMidiOutTest, DrainedMessagesLeaveOneMillisecondLaterInArrivalOrder)
{
    out->openDevice ("usb-1", "Synth");
    out->prepare (48000.0);

    // Read before the first message is queued. A block is stamped 1 ms after it is drained, so its
    // start lies between this time and the later reading, each plus 1 ms.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    out->enqueue (MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    out->enqueue (MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    out->enqueue (MidiMessage::noteOff (1, 60));

    std::vector<FakeMidiOutputLog::Block> blocks;

    // Waits up to 200 * 5 ms, one second, and stops once three messages are there. They may arrive
    // in more than one block, so the messages are counted and not the blocks.
    for (int wait = 0; wait < 200; ++wait)
    {
        auto more = log->takeBlocks();
        blocks.insert (blocks.end(), more.begin(), more.end());

        size_t total = 0;

        for (const auto& b : blocks)
            total += b.messages.size();

        if (total == 3)
            break;

        juce::Thread::sleep (5);
    }

    const auto after = juce::Time::getMillisecondCounterHiRes();
    std::vector<int> notes;

    for (const auto& b : blocks)
    {
        EXPECT_GE (b.startMs, before + 1.0);
        EXPECT_LE (b.startMs, after + 1.0);
        EXPECT_EQ (b.sampleRate, 48000.0);

        // A note-off is entered as a negative number, so one list checks both the order and the
        // kind of each message.
        for (const auto& m : b.messages)
            notes.push_back (m.isNoteOn() ? m.getNoteNumber() : -m.getNoteNumber());
    }

    EXPECT_EQ (notes, (std::vector<int> { 60, 64, -60 }));
    out->release();
}

TEST (HardwareMidiOutSequencerTest, WithoutASequencerNothingIsAskedAndItsArrivalOpensTheChosenPort)
{
    auto log = std::make_shared<FakeMidiOutputLog>();
    log->plugIn ("Synth", "usb-1");
    std::atomic<bool> present { false };
    int changed = 0, reopened = 0;

    HardwareMidiOut out (MidiOutputDevices::whilePresent ([&present] { return present.load(); },
                                                          std::make_unique<FakeMidiOutputDevices> (log)));
    out.onDevicesChanged = [&changed] { ++changed; };
    out.onDeviceReopened = [&reopened] { ++reopened; };

    // The choice is made while no sequencer exists. It must be remembered without the fake being
    // asked to open anything.
    out.openDevice ("usb-1", "Synth");
    out.timerCallback();
    out.timerCallback();
    EXPECT_FALSE (out.isOpen());
    EXPECT_TRUE (log->opened.isEmpty());
    EXPECT_EQ (changed, 0);

    // The next poll opens the remembered port and counts it as reopened, although it was never
    // open before.
    present = true;
    out.timerCallback();
    EXPECT_TRUE (out.isOpen());
    EXPECT_EQ (out.getDeviceName(), "Synth");
    EXPECT_EQ (reopened, 1);
    EXPECT_EQ (changed, 1);
}

TEST (MidiSequencerTest, OnlyAnOpenableDeviceFileCounts)
{
    // createTempFile only picks an unused name and creates nothing, so the folder still has to be
    // made.
    const auto folder = juce::File::createTempFile ("sequencer");
    ASSERT_TRUE (folder.createDirectory());
    const auto device = folder.getChildFile ("seq");

    EXPECT_FALSE (MidiSequencer::isPresent (device));
    EXPECT_FALSE (MidiSequencer::isPresent (juce::File()));

    // An ordinary empty file is enough: the check asks whether the path can be opened, not what is
    // behind it.
    ASSERT_TRUE (device.replaceWithText (""));
    EXPECT_TRUE (MidiSequencer::isPresent (device));

    folder.deleteRecursively();
}

TEST (MidiSequencerTest, TheSystemDeviceListsPrintNothingWhileThereIsNoSequencer)
{
    if (MidiSequencer::isPresent())
        GTEST_SKIP() << "this machine has a MIDI sequencer";

    // What the sound library prints goes to the process's error output: catch it in a file.
    const auto captured = juce::File::createTempFile ("stderr");
    // Sends text that is still buffered to the real error output, so it does not land in the
    // captured file.
    std::fflush (stderr);
    const auto savedError = ::dup (STDERR_FILENO);
    const auto file = ::open (captured.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Checked before the redirection, so a failure here leaves the error output as it was.
    ASSERT_GE (file, 0);
    ::dup2 (file, STDERR_FILENO);
    ::close (file);

    {
        // Destroyed at the end of this block, while the capture is still running, so anything
        // printed on closing is caught too.
        HardwareMidiOut out;
        out.openDevice ({}, "Synth");
        out.timerCallback();
        out.timerCallback();
        EXPECT_FALSE (out.isOpen());
        EXPECT_TRUE (MidiInputDevices::createSystemDevices()->getAvailableDevices().isEmpty());
        EXPECT_EQ (MidiInputDevices::createSystemDevices()->openDevice ("any", nullptr), nullptr);
    }

    // Flushed before the old output returns, or buffered text would miss the file and the check
    // below.
    std::fflush (stderr);
    ::dup2 (savedError, STDERR_FILENO);
    ::close (savedError);

    EXPECT_EQ (captured.loadFileAsString(), "");
    captured.deleteFile();
}
