/*
 * Checks how a processor's settings move between three places: the live fields, the binary state
 * block a host keeps, and the prefs.xml file in the folder given to the constructor. Most tests
 * build a processor on a temporary folder, push a state through restore, then read fields, files
 * or captured log lines. App-wide choices appear in the state too, but a restore leaves the
 * receiving processor's own values in force. Other cases feed in broken, oversized or blocking
 * input and expect defaults or earlier values to remain. The process log is shared by all
 * processors, so a capture that must see construction messages starts only after that log is set
 * up.
 */
#include "processor/TonefoldProcessor.h"
#include "log/CrashLog.h"
#include "support/HostileFiles.h"
#include "support/LogCapture.h"
#include "support/NamedPipe.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using tonefold::test::LogCapture;
using tonefold::test::TempFolder;

namespace
{
// Attribute names that the saved state carries but a restore must not apply. The round-trip test
// skips them when comparing the two states and checks the matching fields against the target's own
// values instead.
const juce::StringArray appWideKeys { "savedAccents", "glowEnabled", "glowAmount", "globalFont", "noteNames", "recordFormat" };

// Decodes the block with JUCE's own reader, so tests compare attributes and children rather than
// bytes. The result is null if the block holds no readable XML, and the caller owns it.
std::unique_ptr<juce::XmlElement> stateOf (TonefoldProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Wraps the element in the same binary framing a host would hand back, so the whole
// setStateInformation path runs, including its decoding.
void restore (TonefoldProcessor& p, const juce::XmlElement& e)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (e, block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** Changes every setting the state holds away from what a new processor has. */
void changeEverything (TonefoldProcessor& p, const juce::File& folder)
{
    p.soundSource = 1;
    p.synth.masterGain = 0.25f;
    p.internalInstrument = "synth";
    p.hardwareMidiOutId = "out-id";
    p.hardwareMidiOutName = "Out Port";
    p.themeMode = 1;
    p.accentColour = 0xFF123456;
    p.accentPaint = "0.0000:FFFF0000,1.0000:FF0000FF";
    p.canvasBgColour = 0x80102030;
    p.canvasTransparent = true;
    p.canvasBgImage = "/pictures/back.png";
    p.canvasBgFit = 2;
    p.canvasBgDim = 0.5f;
    p.savedAccents = { 1u, 2u };
    p.glowEnabled = false;
    p.glowAmount = 0.5f;
    p.globalFont = "Serif";
    p.vizColorMap = 3;
    p.noteNames = 1;
    p.globalKeyIndex = 9;
    p.statusBarVisible = false;
    // Alternating values make a shifted or swapped item visible, which a uniform row would hide.
    p.statusBarItem = { false, true, false, true, false, true, false };
    p.recordFormat = 2;
    p.sustainEnabled = true;
    p.analysisSource = 1;
    p.passInputToOutput = true;
    // The three slots get different gains, and below them different single-bit masks (1, 2, 4), so
    // mixing up two slots in saving or loading changes a compared value.
    p.sourceBus.setGain (SourceBus::appSlot, 0.5f);
    p.sourceBus.setGain (SourceBus::desktopSlot, 0.25f);
    p.sourceBus.setGain (SourceBus::inputSlot, 2.0f);
    p.sourceBus.setTrackMask (SourceBus::appSlot, 1);
    p.sourceBus.setTrackMask (SourceBus::desktopSlot, 2);
    p.sourceBus.setTrackMask (SourceBus::inputSlot, 4);
    p.inputDevice = "USB Mic";
    p.inputMono = false;
    p.recorder.setClipSeconds (30.0);
    p.recorder.setBitDepth (24);
    // Built from the caller's folder because the path has to be absolute: a relative one is
    // refused on restore.
    p.recorder.setOutputFolder (folder.getChildFile ("takes"));
    p.videoRes = 2;
    p.videoFps = 30;
    p.videoFormat = 0;
    p.videoMaxSizeMB = 250;
    p.videoTargetSeconds = 90;
    p.videoAlpha = true;
    p.videoAlphaCodec = 3;
    p.videoSaveDir = folder.getChildFile ("videos").getFullPathName();
    p.syphonEnabled = true;
    p.syphonAlphaMode = 2;
    p.copyRecordingToClipboard = false;
    p.captureSyncMs = -40;
    p.metronome.bpm = 97.5;
    p.metronome.setTimeSignature (7, 8);
    p.metronome.subdivision = 3;
    p.metronome.volume = 0.4f;
    p.metronome.sound = 2;
    p.metronome.accent = false;
    p.metronome.audible = false;
    p.metronome.inCapture = true;
    p.metronome.hostSync = false;
    p.player.tempoScale = 0.5;
    p.player.loop = true;
    p.player.trackMuteMask = 5u;
    p.player.trackSoloMask = 2u;
    p.player.muteChannel10 = false;
    p.player.sendProgramChanges = true;
    p.playerSyncMetronomeTempo = false;
    p.playerSendToPluginOut = true;
    p.playerInMidiTakes = true;
}
} // namespace

// Constructing the processor is enough to create the file; nothing here calls savePrefs.
TEST (ProcessorStateTest, TheFirstStartWritesThePreferencesFileWithEveryAttribute)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());

    auto prefs = juce::parseXML (folder / "prefs.xml");
    ASSERT_NE (prefs, nullptr);
    EXPECT_TRUE (prefs->hasTagName ("TonefoldPrefs"));
    EXPECT_EQ (prefs->getNumAttributes(), 20);
    EXPECT_EQ (prefs->getIntAttribute ("editGridPx"), 24);
    // The fallback "absent" tells an attribute that is present but empty from one that is missing;
    // without it both would read as an empty string.
    EXPECT_EQ (prefs->getStringAttribute ("ffmpegPath", "absent"), "");
    EXPECT_EQ (prefs->getStringAttribute ("optionsWindowBounds", "absent"), "");
    EXPECT_EQ (prefs->getDoubleAttribute ("glowAmount"), 1.0);
    EXPECT_EQ (prefs->getNumChildElements(), 0);
}

// Saves from one processor and restores into another with a different preferences folder, so a
// value that comes through can only have travelled in the state.
TEST (ProcessorStateTest, EverySettingSurvivesAStateRoundTripAndTheAppWideKeysFollowThePreferences)
{
    TempFolder source, target;
    auto original = std::make_unique<TonefoldProcessor> (source.get());
    changeEverything (*original, source.get());
    auto saved = stateOf (*original);
    ASSERT_NE (saved, nullptr);
    // Pins the size of the state. A setting added to it changes this count, which is the reminder
    // to give it a non-default value in changeEverything as well.
    EXPECT_EQ (saved->getNumAttributes(), 76);

    // A processor elsewhere, whose preferences file holds its own app-wide choices.
    TonefoldProcessor restored (target.get());
    // These differ both from the defaults and from the saved state (0.5 and "Serif"), so the
    // checks below can tell the target's own choice from either one.
    restored.glowAmount = 1.75f;
    restored.globalFont = "Mono";
    restored.savePrefs();

    restore (restored, *saved);
    auto again = stateOf (restored);

    // Walks the names in the first state, so a key lost in the second shows up as an empty string
    // against the saved text.
    for (int i = 0; i < saved->getNumAttributes(); ++i)
    {
        const auto key = saved->getAttributeName (i);
        SCOPED_TRACE (key);

        if (! appWideKeys.contains (key))
        {
            EXPECT_EQ (again->getStringAttribute (key), saved->getStringAttribute (key));
        }
    }

    EXPECT_FLOAT_EQ (restored.glowAmount, 1.75f);
    EXPECT_EQ (restored.globalFont, "Mono");
    // The saved state says false here; true is what the target had before the restore. The next
    // three checks work the same way for values the target left at their defaults.
    EXPECT_TRUE (restored.glowEnabled);
    EXPECT_TRUE (restored.savedAccents.isEmpty());
    EXPECT_EQ (restored.noteNames, 0);
    EXPECT_EQ (restored.recordFormat, 0);
    // The path still points into the source folder, which shows the recordings folder belongs to
    // the state and not to the preferences.
    EXPECT_EQ (restored.recorder.getOutputFolder(), source / "takes");
    EXPECT_EQ (restored.metronome.numerator.load(), 7);
    EXPECT_EQ (restored.metronome.denominator.load(), 8);
    EXPECT_FALSE (restored.inputTap.isMono()) << "the audio input takes the restored channel choice";
}

// Changing and saving first makes the fields and the preferences file agree, so the app-wide keys
// have the same value whichever of them a restore leaves in force.
TEST (ProcessorStateTest, RestoringItsOwnStateChangesNothing)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());
    changeEverything (processor, folder.get());
    processor.savePrefs();

    auto before = stateOf (processor);
    restore (processor, *before);
    auto after = stateOf (processor);
    // The false argument makes attribute order count too, so the second save must list its
    // attributes in the same sequence as the first.
    EXPECT_TRUE (after->isEquivalentTo (before.get(), false)) << after->toString() << "\n" << before->toString();
}

// Covers three kinds of bad block: bytes without the framing, correct framing around a foreign
// root tag, and no data at all. Each must be dropped without a log line.
TEST (ProcessorStateTest, UnreadableBlocksChangeNothingAndLeaveThePreferencesAlone)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());
    processor.metronome.bpm = 90.0;
    auto prefsFile = folder / "prefs.xml";
    // Moves the file's time far into the past, so that even a rewrite within the same clock tick
    // would show. The time is read back afterwards because a file system may store it with less
    // precision than was asked for.
    prefsFile.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0));
    const auto modified = prefsFile.getLastModificationTime();

    const char text[] = "not a state";
    juce::MemoryBlock other;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), other);

    LogCapture log;
    processor.setStateInformation (text, (int) sizeof (text));
    processor.setStateInformation (other.getData(), (int) other.getSize());
    processor.setStateInformation (nullptr, 0);

    EXPECT_EQ (processor.metronome.bpm.load(), 90.0);
    EXPECT_EQ (prefsFile.getLastModificationTime(), modified);
    EXPECT_TRUE (log.lines().isEmpty());
}

// A higher schema number is no reason to reject the state: metroNum is still applied, and the
// notice appears once for the restore.
TEST (ProcessorStateTest, ANewerSchemaIsLoggedOnceAndItsKnownKeysAreRead)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());

    juce::XmlElement state ("TonefoldState");
    state.setAttribute ("schemaVersion", 2);
    state.setAttribute ("metroNum", 3);

    LogCapture log;
    restore (processor, state);
    EXPECT_EQ (processor.metronome.numerator.load(), 3);
    EXPECT_EQ (log.count ("Processor state was written by a newer Tonefold (schema 2 > 1); reading what is understood and ignoring the rest."), 1);
}

TEST (ProcessorStateTest, ARelativeRecordingsFolderIsRefused)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());
    // Sets a folder other than the default, so the check below proves the earlier choice was kept
    // and not merely reset.
    processor.recorder.setOutputFolder (folder / "mine");

    juce::XmlElement state ("TonefoldState");
    state.setAttribute ("recSaveDir", "Music/Takes");
    state.setAttribute ("playerFile", "songs/a.mid");

    LogCapture log;
    restore (processor, state);
    EXPECT_EQ (processor.recorder.getOutputFolder(), folder / "mine");
    EXPECT_TRUE (log.contains ("State: ignoring a non-absolute saved path 'Music/Takes' (written on another platform?)"));
    // The dash goes through fromUTF8 because a plain literal given to juce::String is expected to
    // be ASCII.
    EXPECT_TRUE (log.contains ("MidiFilePlayer: could not restore songs/a.mid" + juce::String::fromUTF8 (" \xe2\x80\x94 ") + "file missing"));
}

// Opening a named pipe for reading normally blocks until a writer appears, and none does here. A
// restore that simply opened the path would hang the host, hence the time limit around it.
TEST (ProcessorStateTest, APlayerFileThatIsAPipeIsRefusedWithoutWaiting)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());
    tonefold::test::NamedPipe pipe (folder / "pipe.mid");
    ASSERT_TRUE (pipe.wasCreated());

    juce::XmlElement state ("TonefoldState");
    state.setAttribute ("playerFile", pipe.getFile().getFullPathName());

    LogCapture log;
    EXPECT_TRUE (pipe.finishesWithin (5000, [&] { restore (processor, state); }));
    EXPECT_TRUE (log.contains ("MidiFilePlayer: could not restore " + pipe.getFile().getFullPathName()
                               + juce::String::fromUTF8 (" \xe2\x80\x94 ") + "File not found: pipe.mid"))
        << log.lines().joinIntoString ("\n");
    EXPECT_FALSE (processor.player.loaded.load());
    // The refused path is not remembered either, so the field ends up empty.
    EXPECT_TRUE (processor.playerFile.get().isEmpty());
}

TEST (ProcessorStateTest, TrackMasksRebuildTheRecordTracks)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());

    juce::XmlElement state ("TonefoldState");
    // 31 is binary 11111; keeping the low four bits gives 15, whose set bits 0 to 3 become the
    // track list { 0, 1, 2, 3 }.
    state.setAttribute ("srcAppTracks", 31);   // low four bits: every track
    // Clearing the other two masks leaves the app slot as the only source of record tracks.
    state.setAttribute ("srcDesktopTracks", 0);
    state.setAttribute ("srcInputTracks", 0);
    restore (processor, state);

    EXPECT_EQ (processor.sourceBus.getTrackMask (SourceBus::appSlot), 15);
    EXPECT_EQ (processor.recordTrackCount, 4);
    EXPECT_EQ (processor.getRecordTracks(), (juce::Array<int> { 0, 1, 2, 3 }));
}

// Each setter writes prefs.xml by itself, so the file can be parsed straight after the calls
// without savePrefs.
TEST (ProcessorStateTest, MidiInputListsAreSavedInThePreferences)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());

    processor.setMidiInputSilent ({ "Keys", "keys-1" }, true);
    // Stored with a name but no identifier, so the lookup of "pads-9" further down can only match
    // through the name "Pads".
    processor.setMidiInputDisabled ({ "Pads", "" }, true);
    processor.setMidiInputSilent ({ "", "" }, true);   // neither name nor identifier: ignored

    EXPECT_TRUE (processor.isMidiInputSilent ("keys-1", "Keys"));
    EXPECT_TRUE (processor.isMidiInputDisabled ("pads-9", "Pads"));
    EXPECT_FALSE (processor.isMidiInputSilent ("other", "Other"));

    auto prefs = juce::parseXML (folder / "prefs.xml");
    ASSERT_NE (prefs->getChildByName ("silentMidiInputs"), nullptr);
    EXPECT_EQ (prefs->getChildByName ("silentMidiInputs")->getNumChildElements(), 1);
    EXPECT_EQ (prefs->getChildByName ("disabledMidiInputs")->getChildElement (0)->getStringAttribute ("name"), "Pads");

    processor.setMidiInputSilent ({ "Keys", "keys-1" }, false);
    // Once the last entry is removed the whole list element disappears from the file, rather than
    // staying behind empty.
    EXPECT_EQ (juce::parseXML (folder / "prefs.xml")->getChildByName ("silentMidiInputs"), nullptr);
}

// A file cut off in mid-attribute is moved to prefs.xml.bad byte for byte, and the processor
// starts with defaults.
TEST (ProcessorStateTest, ACorruptPreferencesFileIsKeptAsideAtStart)
{
    TempFolder first, folder;

    // The first processor of a process installs the process log; capture what follows it.
    std::make_unique<TonefoldProcessor> (first.get()).reset();
    (folder / "prefs.xml").replaceWithText ("<TonefoldPrefs glowAmount=\"0.2");

    LogCapture log;
    TonefoldProcessor processor (folder.get());

    EXPECT_EQ ((folder / "prefs.xml.bad").loadFileAsString(), "<TonefoldPrefs glowAmount=\"0.2");
    EXPECT_FLOAT_EQ (processor.glowAmount, 1.0f);

    // A later save must write a fresh prefs.xml and leave the kept copy untouched, since that copy
    // is the only remaining trace of the user's earlier settings.
    processor.glowAmount = 0.5f;
    processor.savePrefs();
    EXPECT_EQ ((folder / "prefs.xml.bad").loadFileAsString(), "<TonefoldPrefs glowAmount=\"0.2");
    EXPECT_DOUBLE_EQ (juce::parseXML (folder / "prefs.xml")->getDoubleAttribute ("glowAmount"), 0.5);

    auto keptAside = false;

    for (auto& line : log.lines())
        keptAside = keptAside || line.contains ("prefs.xml.bad");

    EXPECT_TRUE (keptAside);
}

// The inner scope destroys the first processor before the second is built on the same folder, so
// the value can only arrive through the file.
TEST (ProcessorStateTest, WidgetDefaultsTravelThroughThePreferences)
{
    TempFolder folder;

    {
        TonefoldProcessor processor (folder.get());
        juce::XmlElement settings ("anything");
        settings.setAttribute ("octaves", 3);
        // The element's own tag, "anything", does not matter: the settings are found again under
        // the widget name passed here.
        processor.setWidgetDefaults ("keyboard", settings);
        processor.savePrefs();
    }

    TonefoldProcessor processor (folder.get());
    ASSERT_NE (processor.widgetDefaults, nullptr);
    EXPECT_EQ (processor.widgetDefaults->getChildByName ("keyboard")->getIntAttribute ("octaves"), 3);
}

TEST (ProcessorStateTest, AHostedInstrumentWaitingToBeRestoredIsSavedAsItWaits)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());

    juce::PluginDescription description;
    description.name = "Waiting";
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/plugins/Waiting.vst3";
    description.uniqueId = 77;

    // Starts from a real saved state and swaps only the instrument element, so everything else in
    // the block is what the processor itself would write.
    auto state = stateOf (processor);
    state->deleteAllChildElementsWithTagName ("ExternalInstrument");
    auto* instrument = state->createNewChildElement ("ExternalInstrument");
    // addChildElement takes ownership of the raw pointer, so the unique_ptr has to release it.
    instrument->addChildElement (description.createXml().release());
    instrument->setAttribute ("pluginState", "AQID");
    // A separate copy, to compare with what the later save returns.
    const juce::XmlElement expected (*instrument);

    // Not prepared: the instrument waits for the sample rate, and a host saving meanwhile must
    // get it back, not an empty instrument.
    restore (processor, *state);
    ASSERT_NE (processor.pendingExternalInstrument, nullptr);

    const auto saved = stateOf (processor);
    const auto* savedInstrument = saved->getChildByName ("ExternalInstrument");
    ASSERT_NE (savedInstrument, nullptr);
    EXPECT_TRUE (savedInstrument->isEquivalentTo (&expected, false)) << savedInstrument->toString();
}

// The text is framed by hand because copyXmlToBinary only accepts an element that has already been
// parsed, which would rule out malformed input.
TEST (ProcessorStateTest, HostileStateTextChangesNothingAndReturns)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());
    processor.metronome.bpm = 90.0;

    for (const auto& hostile : tonefold::test::hostileXmlFiles())
    {
        SCOPED_TRACE (hostile.name);
        // The framework's state block: magic, length, the text and a closing zero byte.
        juce::MemoryOutputStream block;
        block.writeInt (0x21324356);
        // The length counts the closing zero byte as well as the text.
        block.writeInt ((int) hostile.bytes.getSize() + 1);
        block.write (hostile.bytes.getData(), hostile.bytes.getSize());
        block.writeByte (0);

        // Guards against input that makes the parser run on without end; the tempo check after it
        // shows nothing was applied.
        tonefold::test::returnsWithin (tonefold::test::hangTimeoutMs, [&]
        {
            processor.setStateInformation (block.getData(), (int) block.getDataSize());
        }, hostile.name.toRawUTF8());
        EXPECT_EQ (processor.metronome.bpm.load(), 90.0);
    }
}

// Puts each kind of awkward object where prefs.xml should be. Construction and destruction both
// run inside the time limit, and the default grid of 24 shows that nothing was read from it.
TEST (ProcessorStateTest, APreferencesFileThatCannotBeReadSafelyStoresNothingAndTheProcessorStarts)
{
    // The first processor of a process sets up the process log and makes it the current logger;
    // doing that first keeps the capture below in place.
    TempFolder logFolder;
    CrashLog::initialiseOnce (logFolder.get());

    for (const auto standIn : tonefold::test::allStandIns())
    {
        SCOPED_TRACE (tonefold::test::nameOf (standIn));
        TempFolder folder;
        ASSERT_TRUE (tonefold::test::placeStandIn (standIn, folder / "prefs.xml"));

        LogCapture log;
        tonefold::test::returnsWithin (tonefold::test::hangTimeoutMs, [&]
        {
            TonefoldProcessor processor (folder.get());
            EXPECT_EQ (processor.prefs.editGridPx, 24);
        }, tonefold::test::nameOf (standIn));
        // Exactly one captured line starts with the file's path: the problem is reported, but not
        // repeated on each access.
        EXPECT_EQ (log.countStartingWith ((folder / "prefs.xml").getFullPathName()), 1) << log.lines().joinIntoString ("\n");
    }
}

// Unlike broken text, these files cannot be read at all, yet their contents may still matter to
// the user. They must be moved aside whole before a save creates a new prefs.xml.
TEST (ProcessorStateTest, APreferencesFileThatIsThereButCannotBeReadIsKeptNotOverwritten)
{
    TempFolder logFolder;
    CrashLog::initialiseOnce (logFolder.get());

    for (const auto kind : tonefold::test::allUnreadables())
    {
        SCOPED_TRACE (tonefold::test::nameOf (kind));
        TempFolder folder;
        const auto prefs = folder / "prefs.xml";

        // Not every kind can be set up on each system or account; one that cannot is skipped
        // instead of failing the test.
        if (! tonefold::test::placeUnreadable (kind, prefs, TonefoldPrefs::maxFileBytes))
            continue;

        const auto wasLink = prefs.isSymbolicLink();
        // A link's size would be that of its target, so for links only the fact of being a link is
        // compared.
        const auto size = wasLink ? 0 : prefs.getSize();

        {
            TonefoldProcessor processor (folder.get());
            EXPECT_EQ (processor.prefs.editGridPx, 24);

            // A change writes a new file beside the kept one.
            processor.savePrefs();
        }

        const auto aside = folder / "prefs.xml.bad";
        // If prefs.xml was a link, the link itself must have been moved, not a copy of what it
        // points to.
        EXPECT_EQ (aside.isSymbolicLink(), wasLink);

        if (! wasLink)
        {
            EXPECT_EQ (aside.getSize(), size);
        }

        // The new file must be a regular one. Saving through a link left in place would have
        // written to its target instead.
        EXPECT_TRUE (prefs.existsAsFile() && ! prefs.isSymbolicLink());
        EXPECT_TRUE (prefs.loadFileAsString().contains ("<TonefoldPrefs"));
    }
}

// The path holds a line break followed by text shaped like a log entry. Written out raw, its
// second half would start a line of its own and pass for a real entry.
TEST (ProcessorStateTest, APathFromAStateCannotForgeALineOfTheLog)
{
    TempFolder folder;
    // Points the process log at this folder before the processor exists, since the test reads the
    // resulting Tonefold.log directly.
    CrashLog::initialise (folder.get());
    TonefoldProcessor processor (folder.get());

    juce::XmlElement state ("TonefoldState");
    state.setAttribute ("playerFile", "/nowhere/a.mid\n2026-01-01 00:00:00.000 | forged line");
    restore (processor, state);

    juce::StringArray lines;
    lines.addLines ((folder / "Tonefold.log").loadFileAsString());
    int mentions = 0;

    for (const auto& line : lines)
    {
        EXPECT_FALSE (line.startsWith ("2026-01-01")) << line;
        mentions += line.contains ("forged line") ? 1 : 0;
    }

    // One mention proves the path did reach the log; without it, the check in the loop would also
    // pass if nothing had been written.
    EXPECT_EQ (mentions, 1) << lines.joinIntoString ("\n");
}

// The values fit a double but not a float, whose largest finite value is about 3.4e38, so a plain
// conversion would give infinity and spread it through the mix. 3.5e38 lies just past that limit,
// and -1e39 covers the negative side.
TEST (ProcessorStateTest, NumbersBeyondTheFloatRangeKeepTheirDefaultsAndTheOutputStaysFinite)
{
    tonefold::test::ProcessorHarness h;
    auto& processor = h.processor;

    juce::XmlElement state ("TonefoldState");
    state.setAttribute ("synthVolume", "1e39");
    state.setAttribute ("glowAmount", "1e39");
    state.setAttribute ("srcAppGain", "-1e39");
    state.setAttribute ("srcDesktopGain", "3.5e38");
    state.setAttribute ("srcInputGain", "1e39");
    restore (processor, state);

    EXPECT_EQ (processor.synth.masterGain, 0.7f);
    EXPECT_EQ (processor.glowAmount, 1.0f);

    for (auto slot : { SourceBus::appSlot, SourceBus::desktopSlot, SourceBus::inputSlot })
        EXPECT_EQ (processor.sourceBus.getGain (slot), 1.0f) << slot;

    auto midi = tonefold::test::midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    int nonFinite = 0;
    float loudest = 0.0f;

    for (int block = 0; block < 20; ++block)
    {
        const auto out = h.runBlock (midi);
        // The note-on goes only into the first block; the remaining 19 let the same note keep
        // sounding.
        midi.clear();

        for (int channel = 0; channel < out.getNumChannels(); ++channel)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const auto sample = out.getSample (channel, i);

                // Counted apart from the peak because comparisons with NaN are false, so a maximum
                // alone could hide one.
                if (! std::isfinite (sample))
                    ++nonFinite;
                else
                    loudest = juce::jmax (loudest, std::abs (sample));
            }
    }

    EXPECT_EQ (nonFinite, 0);
    // Some sound must have come out, otherwise silence would satisfy the finiteness check.
    EXPECT_GT (loudest, 0.0f);
    EXPECT_LE (loudest, 1.0f);
}
