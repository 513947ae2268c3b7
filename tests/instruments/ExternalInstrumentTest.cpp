/*
 * Takes a hosted plug-in through its life in ExternalInstrument: choosing it, rendering notes,
 * saving and restoring its state, refusing it and unloading it. The fixture first scans a copy of
 * the sine test plug-in into a temporary data folder, and the hosts made later read that list from
 * disk. Loading ends in a posted message, so a test starts it and then runs the message loop until
 * the loaded callback or the instance shows up. A marker file exists while a creation is under
 * way; one left over from before is taken as the trace of a crash.
 */
#include "instruments/ExternalInstrument.h"

#include "tests/instruments/HostTestSupport.h"
#include "instruments/ScanMarkers.h"
#include "support/HostileFiles.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <optional>

using namespace tonefold::test;

namespace
{
/** A data folder whose plug-in list knows the sine test plug-in (scanned in process, quickly). */
class ExternalInstrumentTest : public ::testing::Test
{
protected:
    // The scanning host lives only as long as this method. Its list stays in the data folder, and
    // description keeps a copy of the entry for the tests to select or alter.
    void SetUp() override
    {
        sine = copyTestPlugin ("ToneTestSine", plugins.get());
        ExternalInstrument scanner (environment());
        scanner.initialise();
        ASSERT_TRUE (scanAndWait (scanner, ScanMode::fast));
        ASSERT_EQ (scanner.getInstrumentTypes().size(), 1);
        description = scanner.getInstrumentTypes()[0];
    }

    ExternalInstrument::Environment environment() const
    {
        return hostEnvironment (data.get(), plugins.get(), data / "no-scanner");
    }

    // The callbacks write into the fixture, so a host must not outlive it. notices and loadedCount
    // are shared by all hosts of one test, which is why some tests clear the notices between
    // cases.
    std::unique_ptr<ExternalInstrument> makeHost()
    {
        auto host = std::make_unique<ExternalInstrument> (environment());
        host->initialise();
        host->onNotice = [this] (const juce::String& text) { notices.add (text); };
        host->onPluginLoaded = [this] { ++loadedCount; };
        return host;
    }

    // Waits for the count to rise rather than for an instance to exist, because the host may
    // already hold a plug-in from before, and then hasPlugin would be true at once.
    bool loadAndWait (ExternalInstrument& host, const juce::PluginDescription& d)
    {
        const auto before = loadedCount;
        host.selectPlugin (d);
        return runMessagesUntil ([&] { return loadedCount > before; }, 10000);
    }

    static juce::MidiBuffer chord()
    {
        juce::MidiBuffer midi;

        for (auto note : { 60, 64, 67 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        return midi;
    }

    // The buffer starts silent and the chord begins at its first sample, so a peak above zero can
    // only come from the render call. The peak is taken over all channels.
    static float peakAfterChord (ExternalInstrument& host, int channels, int samples = 512)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();
        auto midi = chord();
        EXPECT_TRUE (host.render (buffer, midi));
        return buffer.getMagnitude (0, samples);
    }

    TempFolder data, plugins;
    juce::File sine;
    juce::PluginDescription description;
    juce::StringArray notices;
    int loadedCount = 0;
};
} // namespace

TEST_F (ExternalInstrumentTest, SelectedPluginPlaysAChord)
{
    LogCapture log;
    auto host = makeHost();
    ASSERT_TRUE (loadAndWait (*host, description));

    EXPECT_TRUE (host->hasPlugin());
    EXPECT_EQ (host->getPluginName(), "ToneTestSine");
    EXPECT_TRUE (log.contains ("Loaded plugin: ToneTestSine"));
    // The marker has done its work once the load is complete; if it stayed, the next load would be
    // refused as after a crash.
    EXPECT_FALSE (host->loadingMarkerFile().existsAsFile());

    host->prepare (48000.0, 512);
    EXPECT_GT (peakAfterChord (*host, 2), 0.05f);
}

TEST_F (ExternalInstrumentTest, OutputsAreMappedOntoBuffersOfOtherWidths)
{
    auto host = makeHost();
    ASSERT_TRUE (loadAndWait (*host, description));
    host->prepare (44100.0, 256);

    // A mono buffer must still carry the sound; in the one with six channels it goes to the first
    // two, and the other four stay silent.
    EXPECT_GT (peakAfterChord (*host, 1, 256), 0.05f);

    juce::AudioBuffer<float> wide (6, 256);
    wide.clear();
    auto midi = chord();
    ASSERT_TRUE (host->render (wide, midi));
    EXPECT_GT (wide.getMagnitude (0, 0, 256), 0.05f);
    EXPECT_GT (wide.getMagnitude (1, 0, 256), 0.05f);

    for (int c = 2; c < 6; ++c)
        EXPECT_EQ (wide.getMagnitude (c, 0, 256), 0.0f) << c;
}

TEST_F (ExternalInstrumentTest, NothingHostedRendersNothing)
{
    auto host = makeHost();
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    auto midi = chord();
    EXPECT_FALSE (host->render (buffer, midi));

    const auto bare = host->createStateXml();
    EXPECT_EQ (bare->getTagName(), "ExternalInstrument");
    EXPECT_EQ (bare->getNumChildElements(), 0);
    EXPECT_EQ (bare->getNumAttributes(), 0);
}

TEST_F (ExternalInstrumentTest, StateBringsThePluginBackWithItsSettings)
{
    std::unique_ptr<juce::XmlElement> saved;

    {
        auto host = makeHost();
        ASSERT_TRUE (loadAndWait (*host, description));
        auto* level = host->getHostedInstance()->getParameters()[0];
        level->setValueNotifyingHost (0.3f);
        saved = host->createStateXml();
    }

    ASSERT_EQ (saved->getNumChildElements(), 1);
    EXPECT_EQ (saved->getFirstChildElement()->getTagName(), "PLUGIN");
    // The framework's own base64 text begins with the size and a dot, so the dot shows that a
    // memory block was written.
    EXPECT_TRUE (saved->getStringAttribute ("pluginState").containsChar ('.'));

    // Through text, as it is stored.
    const auto reread = juce::parseXML (saved->toString());

    LogCapture log;
    auto fresh = makeHost();
    fresh->restorePlugin (*reread, 48000.0, 256);
    ASSERT_TRUE (runMessagesUntil ([&] { return fresh->hasPlugin(); }, 10000));

    EXPECT_EQ (fresh->getPluginName(), "ToneTestSine");
    EXPECT_NEAR (fresh->getHostedInstance()->getParameters()[0]->getValue(), 0.3f, 1.0e-6f);
    EXPECT_EQ (fresh->getHostedInstance()->getSampleRate(), 48000.0);

    juce::MemoryBlock state;
    state.fromBase64Encoding (saved->getStringAttribute ("pluginState"));
    EXPECT_TRUE (log.contains ("Restored plugin: ToneTestSine (" + juce::String ((juce::int64) state.getSize()) + " bytes of state, gen 2)"))
        << log.lines().joinIntoString ("\n");
}

TEST_F (ExternalInstrumentTest, RestoreWithoutStateOrWithoutPlugin)
{
    auto host = makeHost();

    juce::XmlElement withoutState ("ExternalInstrument");
    // Only the description is present, without a pluginState attribute. The plug-in still has to
    // load, and the log says that it had no state.
    withoutState.addChildElement (description.createXml().release());

    LogCapture log;
    host->restorePlugin (withoutState, 44100.0, 512);
    ASSERT_TRUE (runMessagesUntil ([&] { return host->hasPlugin(); }, 10000));
    EXPECT_TRUE (log.contains ("Restored plugin: ToneTestSine (NO saved state, gen 2)")) << log.lines().joinIntoString ("\n");

    // A bare element changes nothing: the hosted instance stays.
    host->restorePlugin (juce::XmlElement ("ExternalInstrument"), 22050.0, 128);
    EXPECT_TRUE (host->hasPlugin());
}

TEST_F (ExternalInstrumentTest, ADamagedSavedStateIsRefusedAndThePluginLoadsWithoutIt)
{
    std::unique_ptr<juce::XmlElement> saved;

    {
        auto host = makeHost();
        ASSERT_TRUE (loadAndWait (*host, description));
        host->getHostedInstance()->getParameters()[0]->setValueNotifyingHost (0.3f);
        saved = host->createStateXml();
    }

    juce::MemoryBlock good;
    good.fromBase64Encoding (saved->getStringAttribute ("pluginState"));
    // The block has eight bytes ahead of the text, an id and a length, and one zero after it. A
    // block of 100 bytes therefore holds 91 bytes of text, which is the size less 9.
    const auto goodText = juce::String::fromUTF8 (static_cast<const char*> (good.getData()) + 8, (int) good.getSize() - 9);
    ASSERT_TRUE (goodText.startsWith ("<")) << goodText;

    // The same state text in a block, as the framework writes it (the length counts the ending zero).
    const auto blockOf = [] (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
        bool restored;
    };

    const auto lastTag = goodText.lastIndexOfChar ('<');
    const Case cases[] {
        // Text the framework's parser spins on, or reads past the end of.
        { "an instruction in the root", blockOf (goodText.substring (0, lastTag) + "<?pi?>text" + goodText.substring (lastTag)), false },
        { "an unfinished reference", blockOf (goodText.substring (0, lastTag) + "&#x"), false },
        { "cut short", blockOf (goodText.substring (0, goodText.length() / 2)), false },
        // Well-formed text written otherwise than the framework does: the same settings.
        { "with a comment", blockOf (goodText.substring (0, lastTag) + "<!-- kept by hand -->" + goodText.substring (lastTag)), true },
        { "as saved", good, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A copy of the whole saved element, with the state alone replaced, so a refusal can only
        // be due to the state and not to the description.
        auto element = std::make_unique<juce::XmlElement> (*saved);
        element->setAttribute ("pluginState", c.state.toBase64Encoding());

        LogCapture log;
        notices.clear();
        auto fresh = makeHost();
        fresh->restorePlugin (*element, 48000.0, 256);
        // The wait inside has its own limit, but that works only while messages come back to it. A
        // parser spinning inside one message would hold it up, so a second, longer limit lies
        // around it.
        returnsWithin (20000, [&] { ASSERT_TRUE (runMessagesUntil ([&] { return fresh->hasPlugin(); }, 10000)); },
                       "restoring the plugin");

        EXPECT_EQ (fresh->getPluginName(), "ToneTestSine");
        const auto level = fresh->getHostedInstance()->getParameters()[0]->getValue();

        if (c.restored)
        {
            EXPECT_NEAR (level, 0.3f, 1.0e-6f);
            EXPECT_TRUE (notices.isEmpty()) << notices.joinIntoString ("\n");
        }
        else
        {
            // The level must be clearly away from the saved 0.3, which shows that the refused
            // value was not applied. The user is told once, with the plug-in's name, that the
            // default settings are in use.
            EXPECT_GT (std::abs (level - 0.3f), 0.01f);
            ASSERT_EQ (notices.size(), 1);
            EXPECT_TRUE (notices[0].contains ("ToneTestSine")) << notices[0];
            EXPECT_TRUE (notices[0].contains ("default settings")) << notices[0];
            EXPECT_EQ (log.countStartingWith ("Plugin state of ToneTestSine refused"), 1) << log.lines().joinIntoString ("\n");
        }
    }
}

TEST_F (ExternalInstrumentTest, LoadingMarkerBlocksThePluginOnceThenLetsItLoad)
{
    LogCapture log;
    auto host = makeHost();
    // Written as a crash in an earlier load would leave it. The line ending is there because the
    // name must match without it.
    host->loadingMarkerFile().replaceWithText ("ToneTestSine\r\n");

    // The refusal happens inside the call, so no messages are run before the checks. It also
    // deletes the marker, and that is what lets the second selection go through.
    host->selectPlugin (description);
    EXPECT_FALSE (host->hasPlugin());
    EXPECT_FALSE (host->loadingMarkerFile().exists());
    EXPECT_TRUE (log.contains ("Skipping plugin that previously crashed during loading: ToneTestSine"));
    EXPECT_EQ (notices, juce::StringArray { "Plugin 'ToneTestSine' previously crashed and was blocked. Select it again to retry." });

    ASSERT_TRUE (loadAndWait (*host, description));

    // A marker naming another plug-in is removed quietly.
    host->loadingMarkerFile().replaceWithText ("Other Synth");
    notices.clear();
    ASSERT_TRUE (loadAndWait (*host, description));
    EXPECT_TRUE (notices.isEmpty());
    EXPECT_FALSE (host->loadingMarkerFile().exists());
}

TEST_F (ExternalInstrumentTest, RestoreBlockedByMarkerKeepsTheHostedInstance)
{
    auto host = makeHost();
    ASSERT_TRUE (loadAndWait (*host, description));
    const auto state = host->createStateXml();

    host->loadingMarkerFile().replaceWithText ("ToneTestSine");
    // Comparing the instance itself shows that the refusal comes before anything is replaced; a
    // check of the name alone would also pass for a reloaded plug-in.
    const auto before = host->getHostedInstance();
    host->restorePlugin (*state, 44100.0, 512);

    EXPECT_EQ (host->getHostedInstance(), before);
    EXPECT_FALSE (host->loadingMarkerFile().exists());
    EXPECT_EQ (notices.size(), 1);
}

TEST_F (ExternalInstrumentTest, DocumentsCannotNameAPluginOutsideTheScannedList)
{
    const auto elsewhere = copyTestPlugin ("ToneTestSine", data / "elsewhere");

    auto forged = description;
    // Each case changes one field of a listed description: the path, the id or the format. The
    // copy here is the same plug-in under the same name, so only its place outside the scanned
    // list can be the reason for refusing it.
    forged.fileOrIdentifier = elsewhere.getFullPathName();

    auto otherId = description;
    otherId.uniqueId ^= 0x5a5a;

    auto otherFormat = description;
    otherFormat.pluginFormatName = "LADSPA";

    const juce::PluginDescription cases[] = { forged, otherId, otherFormat };

    for (const auto& d : cases)
    {
        SCOPED_TRACE (d.fileOrIdentifier + " " + d.pluginFormatName);
        LogCapture log;
        notices.clear();
        auto host = makeHost();

        juce::XmlElement element ("ExternalInstrument");
        element.addChildElement (d.createXml().release());
        host->restorePlugin (element, 44100.0, 512);
        // Runs the loop for a moment so that a load wrongly begun would have time to show up
        // before the checks.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_FALSE (host->hasPlugin());
        EXPECT_FALSE (host->loadingMarkerFile().exists());
        EXPECT_TRUE (log.contains ("Refusing to load a plugin that is not in the scanned plugin list: ToneTestSine (" + d.fileOrIdentifier + ")"));
        EXPECT_EQ (notices.size(), 1);
    }

    // A listed file that is blacklisted is refused too.
    auto host = makeHost();
    host->getKnownPlugins().addToBlacklist (description.fileOrIdentifier);
    host->selectPlugin (description);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (host->hasPlugin());
}

TEST_F (ExternalInstrumentTest, UnloadStopsRenderingAndCallsBeforeUnload)
{
    auto host = makeHost();
    ASSERT_TRUE (loadAndWait (*host, description));

    int beforeUnload = 0;
    host->onBeforeUnload = [&] { ++beforeUnload; };
    host->unloadPlugin();

    EXPECT_EQ (beforeUnload, 1);
    EXPECT_FALSE (host->hasPlugin());
    EXPECT_EQ (host->getPluginName(), "");
}

TEST_F (ExternalInstrumentTest, OnlyTheLatestOfTwoQuickSelectionsIsInstalled)
{
    LogCapture log;
    auto host = makeHost();
    host->selectPlugin (description);
    // Made while the first creation is still pending, whose marker is on disk. The host has to
    // know this marker as its own and not take it for the trace of a crash.
    host->selectPlugin (description);
    ASSERT_TRUE (runMessagesUntil ([&] { return loadedCount > 0; }, 10000));
    // One load has already been counted; the extra time lets a further completion arrive, so that
    // a second install would show in loadedCount.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    EXPECT_EQ (loadedCount, 1);
    EXPECT_EQ (log.count ("Loaded plugin: ToneTestSine"), 1);
    EXPECT_FALSE (log.contains ("Skipping plugin that previously crashed during loading: ToneTestSine"));
    EXPECT_TRUE (notices.isEmpty());
    EXPECT_TRUE (host->hasPlugin());
    EXPECT_FALSE (host->loadingMarkerFile().exists());
}

TEST_F (ExternalInstrumentTest, AStaleCompletionLeavesTheMarkerOfTheCreationUnderWay)
{
    auto host = makeHost();

    // Completions are posted messages served in order, so the check runs after the first
    // (by then stale) completion and before the second: the marker must still be there, so that
    // a crash during the second creation would be remembered.
    std::optional<bool> markerBetween;
    host->selectPlugin (description);
    juce::MessageManager::callAsync ([&] { markerBetween = host->loadingMarkerFile().existsAsFile(); });
    host->selectPlugin (description);

    ASSERT_TRUE (runMessagesUntil ([&] { return loadedCount > 0; }, 10000));
    ASSERT_TRUE (markerBetween.has_value());
    EXPECT_TRUE (*markerBetween);
    EXPECT_EQ (loadedCount, 1);
    EXPECT_FALSE (host->loadingMarkerFile().exists());
}

TEST_F (ExternalInstrumentTest, ACompletionAfterTheHostIsGoneOnlyDropsItsInstance)
{
    auto host = makeHost();
    const auto marker = host->loadingMarkerFile();
    host->selectPlugin (description);
    // The creation is still pending, so its completion arrives with no host to install into. It
    // must not call the loaded callback, and it leaves the marker where it is.
    host.reset();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (loadedCount, 0);
    EXPECT_TRUE (marker.existsAsFile()); // as after a crash during creation: the next attempt is refused once
}
