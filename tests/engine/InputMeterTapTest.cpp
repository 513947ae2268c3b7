/*
 * Drives an input tap with fake audio devices to check which device it opens, what it reports
 * about it, and how captured samples reach a SourceBus. The fixture gives the tap a manager
 * holding two fake device types, which share one log of devices created, opened and deleted, so
 * device lifetimes can be checked from outside. Samples enter through the fake device or a direct
 * call of the tap's callback, land in the bus's input slot, and are heard by mixing the bus. A
 * device must be open before the fixture can deliver anything.
 */
#include "engine/InputMeterTap.h"
#include "support/FakeAudioDevices.h"

#include <gtest/gtest.h>

using tonefold::test::FakeAudioDevice;
using tonefold::test::FakeAudioDeviceLog;
using tonefold::test::FakeAudioDeviceManager;
using tonefold::test::FakeAudioDeviceType;

namespace
{
    /** A tap on a bus, with two fake device types: "Alpha" (inputs "Mic A", "Mic B") and
        "Beta" (input "Line B" at 96 kHz with 128 samples of latency). */
    struct TapFixture
    {
        TapFixture()
        {
            auto alpha = std::make_unique<FakeAudioDeviceType> ("Alpha", juce::StringArray { "Mic A", "Mic B" }, log);
            auto beta = std::make_unique<FakeAudioDeviceType> ("Beta", juce::StringArray { "Line B" }, log);
            beta->sampleRate = 96000.0;
            beta->inputLatency = 128;
            // Kept before the move below, because the manager then owns the type. The pointer is
            // valid only while the tap, which owns the manager, exists.
            alphaType = alpha.get();

            std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
            types.push_back (std::move (alpha));
            types.push_back (std::move (beta));

            bus.prepare (48000.0, 512);
            tap = std::make_unique<InputMeterTap> (bus, std::make_unique<FakeAudioDeviceManager> (std::move (types)));
        }

        FakeAudioDevice* device()
        {
            // Gives null when no device is open, so callers that dereference the result need a
            // successful open first.
            return dynamic_cast<FakeAudioDevice*> (tap->getDeviceManager().getCurrentAudioDevice());
        }

        /** Delivers constant stereo input and mixes until the slot sounds. */
        juce::AudioBuffer<float> captureThroughTheBus (float left, float right)
        {
            bus.setEnabled (SourceBus::inputSlot, true);
            std::vector<float> l (256, left), r (256, right);
            const float* inputs[] = { l.data(), r.data() };
            juce::AudioBuffer<float> mix (2, 512);

            for (int block = 0; block < 40; ++block)
            {
                // Each round delivers 4 * 256 = 1024 frames but mixes only 512, so at equal rates
                // the slot does not run dry. The input is constant, so it does not matter which of
                // its frames the mix ends up taking.
                for (int i = 0; i < 4; ++i)
                    device()->deliver (inputs, 2, 256);

                // Clearing before each mix makes the returned buffer hold the last round alone,
                // not a sum of all forty.
                mix.clear();
                bus.mixInto (mix, nullptr, 512);
            }

            return mix;
        }

        // Initialised before the constructor body runs, which hands it to both types. The
        // fixture's own reference keeps the log readable after the tap is gone.
        std::shared_ptr<FakeAudioDeviceLog> log = std::make_shared<FakeAudioDeviceLog>();
        FakeAudioDeviceType* alphaType = nullptr;
        SourceBus bus;
        // Declared after the bus so that it is destroyed first; the tap was built on that bus and
        // must not outlive it.
        std::unique_ptr<InputMeterTap> tap;
    };
}

TEST (InputMeterTapTest, StartsClosedAndMono)
{
    TapFixture f;
    EXPECT_FALSE (f.tap->isOpen());
    EXPECT_TRUE (f.tap->isMono());
    // With no device open the tap reports this fallback rate, not the 48000 the bus was prepared
    // with.
    EXPECT_EQ (f.tap->getSampleRate(), 44100.0);
    EXPECT_EQ (f.tap->getInputLatency(), 0);
    f.tap->close();   // closing a closed tap is harmless
    EXPECT_FALSE (f.tap->isOpen());
}

TEST (InputMeterTapTest, OpensANamedDeviceOfWhicheverTypeListsIt)
{
    TapFixture f;
    // An empty name opens an Alpha input in this fixture, so reaching "Line B" requires the tap to
    // switch the manager to the other type.
    ASSERT_TRUE (f.tap->open ("Line B")) << f.tap->getLastError();

    EXPECT_TRUE (f.tap->isOpen());
    EXPECT_EQ (f.tap->getOpenedName(), "Line B");
    EXPECT_EQ (f.tap->getDeviceManager().getCurrentAudioDeviceType(), "Beta");
    ASSERT_NE (f.device(), nullptr);
    EXPECT_EQ (f.device()->getName(), "Line B");
    EXPECT_EQ (f.tap->getSampleRate(), 96000.0);
    EXPECT_EQ (f.tap->getInputLatency(), 128);
    EXPECT_EQ (f.tap->getLastError(), "");

    // Two inputs and no output were asked for; only the named device was ever opened.
    EXPECT_EQ (f.device()->getActiveInputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (f.log->opened, juce::StringArray { "Line B" });
}

TEST (InputMeterTapTest, OpeningTheSameNameTwiceKeepsTheDevice)
{
    TapFixture f;
    ASSERT_TRUE (f.tap->open ("Mic B"));
    auto* first = f.device();
    ASSERT_TRUE (f.tap->open ("Mic B"));
    EXPECT_EQ (f.device(), first);
    // An equal pointer alone could be a new device at a reused address; the count of one rules
    // that out.
    EXPECT_EQ (f.log->devicesCreated, 1);
}

TEST (InputMeterTapTest, OpeningAnotherNameClosesTheFirstDevice)
{
    TapFixture f;
    ASSERT_TRUE (f.tap->open ("Mic A"));
    ASSERT_TRUE (f.tap->open ("Line B"));
    EXPECT_EQ (f.log->devicesDeleted, 1);
    EXPECT_EQ (f.device()->getName(), "Line B");
    EXPECT_EQ (f.log->opened, (juce::StringArray { "Mic A", "Line B" }));
}

TEST (InputMeterTapTest, AnEmptyNameOpensTheDefaultInputOfTheCurrentType)
{
    TapFixture f;
    ASSERT_TRUE (f.tap->open ({})) << f.tap->getLastError();
    EXPECT_EQ (f.device()->getName(), "Mic A");
    // The opened name is the one asked for, not the device found. It is also empty after a close,
    // so only isOpen tells the two states apart.
    EXPECT_EQ (f.tap->getOpenedName(), "");
    EXPECT_TRUE (f.tap->isDeviceAvailable ({}));
}

TEST (InputMeterTapTest, FailuresLeaveTheTapClosedWithTheReason)
{
    {
        TapFixture f;
        EXPECT_FALSE (f.tap->isDeviceAvailable ("Nowhere"));
        EXPECT_TRUE (f.tap->isDeviceAvailable ("Line B"));
        EXPECT_FALSE (f.tap->open ("Nowhere"));
        EXPECT_FALSE (f.tap->isOpen());
        EXPECT_EQ (f.tap->getLastError(), "No such device: Nowhere");
        EXPECT_EQ (f.tap->getDeviceManager().getCurrentAudioDevice(), nullptr);
    }

    {
        TapFixture f;
        // Set through the pointer the fixture kept, and before opening, so that the device fails
        // with this text; the tap passes it on unchanged.
        f.alphaType->openError = "device busy";
        EXPECT_FALSE (f.tap->open ("Mic A"));
        EXPECT_EQ (f.tap->getLastError(), "device busy");
        EXPECT_FALSE (f.tap->isOpen());
    }

    {
        // A manager without any input device "succeeds" without a device.
        SourceBus bus;
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        types.push_back (std::make_unique<FakeAudioDeviceType> ("Empty", juce::StringArray()));
        InputMeterTap tap (bus, std::make_unique<FakeAudioDeviceManager> (std::move (types)));
        EXPECT_FALSE (tap.open ({}));
        EXPECT_EQ (tap.getLastError(), InputMeterTap::noDeviceError);
    }
}

TEST (InputMeterTapTest, MonoDeliversTheFirstChannelToBothSides)
{
    struct Case { bool mono; float expectedLeft, expectedRight; };

    // The unequal channels show that mono takes the first channel and does not average: the mean
    // of 0.25 and -0.5 would be -0.125.
    for (const auto& c : { Case { true, 0.25f, 0.25f }, Case { false, 0.25f, -0.5f } })
    {
        SCOPED_TRACE (c.mono ? "mono" : "stereo");
        TapFixture f;
        // Set while the tap is still closed, so the choice has to survive the opening.
        f.tap->setMono (c.mono);
        ASSERT_TRUE (f.tap->open ("Mic A"));

        const auto mix = f.captureThroughTheBus (0.25f, -0.5f);
        EXPECT_NEAR (mix.getSample (0, 200), c.expectedLeft, 1.0e-4f);
        EXPECT_NEAR (mix.getSample (1, 200), c.expectedRight, 1.0e-4f);
        EXPECT_EQ (f.bus.getCaptureRate (SourceBus::inputSlot), 48000.0);
    }
}

TEST (InputMeterTapTest, OpeningResetsTheInputSlot)
{
    TapFixture f;
    std::vector<float> block (70000, 0.1f);
    const float* inputs[] = { block.data() };
    f.bus.write (SourceBus::inputSlot, inputs, 1, 70000, 48000.0);
    // The single write of 70000 frames is more than the slot takes, which counts as one overrun.
    // Asserting it first gives the later zero its meaning.
    ASSERT_EQ (f.bus.getSlotStats (SourceBus::inputSlot).overruns, 1);

    ASSERT_TRUE (f.tap->open ("Mic A"));
    EXPECT_EQ (f.bus.getSlotStats (SourceBus::inputSlot).overruns, 0);
}

TEST (InputMeterTapTest, ClosingStopsTheCaptureAndReleasesTheDevice)
{
    TapFixture f;
    ASSERT_TRUE (f.tap->open ("Mic A"));
    f.tap->close();

    EXPECT_FALSE (f.tap->isOpen());
    EXPECT_EQ (f.tap->getOpenedName(), "");
    EXPECT_EQ (f.tap->getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (f.log->devicesDeleted, 1);
}

TEST (InputMeterTapTest, TheCallbackSilencesOutputsAndWritesOnlyTheInputSlot)
{
    SourceBus bus;
    bus.prepare (48000.0, 512);
    // The manager has no device types, so nothing can be opened and the test calls the callback
    // itself.
    InputMeterTap tap (bus, std::make_unique<FakeAudioDeviceManager> (std::vector<std::unique_ptr<juce::AudioIODeviceType>> {}));

    // The output starts at 0.7, so zeros afterwards prove that the callback overwrote it and did
    // not just leave it alone.
    std::vector<float> in (100, 0.5f), out (100, 0.7f);
    const float* inputs[] = { in.data() };
    float* outputs[] = { out.data() };
    tap.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 1, 100, {});

    for (auto sample : out)
        EXPECT_EQ (sample, 0.0f);

    // The samples are labelled with the rate a closed tap reports, since no device supplies one.
    // The desktop slot's 0 shows that nothing was written there.
    EXPECT_EQ (bus.getCaptureRate (SourceBus::inputSlot), 44100.0);
    EXPECT_EQ (bus.getCaptureRate (SourceBus::desktopSlot), 0.0);

    // No inputs: nothing is written.
    tap.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 1, 100, {});
}

TEST (InputMeterTapTest, DestructionClosesAnOpenDevice)
{
    TapFixture f;
    ASSERT_TRUE (f.tap->open ("Mic A"));
    // The log outlives the tap, so the counts can still be compared. The successful open means at
    // least one device was created, and equal counts mean none is left.
    f.tap.reset();
    EXPECT_EQ (f.log->devicesDeleted, f.log->devicesCreated);
}
