/*
 * Checks how TonefoldState writes the processor's settings to an XML element and reads them back,
 * including absent, out-of-range and malformed input. Most tests fill a state with
 * everythingChanged, or build a small element from attribute text, and pass it through readBoth.
 * Reading happens over a state that already holds values, so a test can tell a key that keeps its
 * current value from one that falls back to a fixed default. The remaining tests cover the static
 * helpers around reading: the schema check, the path guard, the MIDI file restore and the state
 * block parser. LogCapture collects the messages they write, and the fixture's temporary folder
 * supplies real absolute paths.
 */
#include "processor/TonefoldState.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
/** A state in which every setting differs from what a new processor has. */
TonefoldState everythingChanged (const juce::File& folder)
{
    // The values must also lie inside the limits the reader applies, or the round trip would
    // change them: metroBpm 97.5 is within 20 to 400 and metroNum 7 within 1 to 16. A new setting
    // belongs here too, with a value other than its default; otherwise the tests cannot tell a
    // lost setting from a restored one.
    TonefoldState s;
    s.soundSource = 1;
    s.synthVolume = 0.25f;
    s.internalInstrument = "synth";
    s.hardwareMidiOutId = "out-id";
    s.hardwareMidiOutName = "Out Port";
    s.themeMode = 1;
    s.accentColour = 0xFF123456;
    s.accentPaint = "0.0000:FFFF0000,1.0000:FF0000FF";
    s.canvasBgColour = 0x80102030;
    s.canvasTransparent = true;
    s.canvasBgImage = "/pictures/back.png";
    s.canvasBgFit = 3;
    s.canvasBgDim = 0.5f;
    // The first colour has its top bit set, so it does not fit a signed 32-bit integer; the second
    // is tiny. Together they show that the list keeps the full unsigned range.
    s.savedAccents = { 0xFFFF0000u, 0x00000001u };
    s.glowEnabled = false;
    s.glowAmount = 1.75f;
    s.globalFont = "IBM Plex Mono";
    s.vizColorMap = 4;
    s.noteNames = 2;
    s.globalKeyIndex = 17;
    s.statusBarVisible = false;
    // The flags alternate, so reading them one index too early or too late would flip the values
    // and show up in the comparison.
    s.statusBarItems = { { false, true, false, true, false, true, false } };
    s.sustainEnabled = true;
    s.analysisSource = 2;
    s.passInputToOutput = true;
    s.srcAppGain = 0.5f;
    s.srcDesktopGain = 0.25f;
    s.srcInputGain = 2.0f;
    // The three track values fit in the low four bits, which is all the reader keeps of them (see
    // the cases with 31, -1 and 16 in LimitsApplyToWhatIsRead).
    s.srcAppTracks = 3;
    s.srcDesktopTracks = 4;
    s.srcInputTracks = 8;
    s.inputDevice = "USB Mic";
    s.inputMono = false;
    s.recClipSeconds = 30.0;
    s.recBitDepth = 24;
    // The two folders have to be absolute paths, because the reader ignores others and keeps the
    // folder it already had.
    s.recSaveDir = folder.getChildFile ("takes").getFullPathName();
    s.videoRes = 2;
    s.videoFps = 30;
    s.videoFormat = 0;
    s.videoMaxSizeMB = 250;
    s.videoTargetSeconds = 90;
    s.videoAlpha = true;
    s.videoAlphaCodec = 3;
    s.videoSaveDir = folder.getChildFile ("videos").getFullPathName();
    s.syphonEnabled = true;
    s.syphonAlphaMode = 2;
    s.copyRecordingToClipboard = false;
    s.captureSyncMs = -40;
    s.recordFormat = 2;
    s.metroBpm = 97.5;
    s.metroNum = 7;
    s.metroDen = 8;
    s.metroSubdiv = 3;
    s.metroVolume = 0.4f;
    s.metroSound = 2;
    s.metroAccent = false;
    s.metroAudible = false;
    s.metroInCapture = true;
    s.metroHostSync = false;
    s.playerFile = "/music/song.mid";
    s.playerTempoScale = 0.5;
    s.playerLoop = true;
    s.playerTrackMute = 5;
    s.playerTrackSolo = 2;
    s.playerMuteCh10 = false;
    s.playerProgramChanges = true;
    s.playerSyncMetronomeTempo = false;
    s.playerSendToPluginOut = true;
    s.playerInMidiTakes = true;
    return s;
}

// Runs both halves of the reader over a copy of s, so the caller's state stays as it was. The s
// passed in plays the part of the current settings; left out, it is a default state.
TonefoldState readBoth (const juce::XmlElement& e, TonefoldState s = {})
{
    s.readLeadingKeys (e);
    s.readRemainingKeys (e);
    return s;
}

// The attribute text goes into the tag as it stands, so callers must supply well-formed XML with
// quoted values. parseXML returns null for anything else, and the tests dereference the result
// without checking it.
std::unique_ptr<juce::XmlElement> element (const juce::String& attributes)
{
    return juce::parseXML ("<TonefoldState " + attributes + "/>");
}

// GoogleTest makes a new fixture object for each test, so tests do not share the temp member.
class TonefoldStateTest : public ::testing::Test
{
protected:
    tonefold::test::TempFolder temp;
};
} // namespace

// Pins the written layout. The 76 attributes are schemaVersion plus 75 settings, where
// statusBarItems takes seven (statusBarItem0 to statusBarItem6). A new setting changes the count,
// and one added at the end also changes the name expected at index 75.
TEST_F (TonefoldStateTest, TheElementStartsWithTheSchemaAndHoldsEveryAttributeInOrder)
{
    auto xml = TonefoldState().toXml();
    // Asserted rather than expected: isStateElement is false for null, so the test stops here
    // before xml is dereferenced.
    ASSERT_TRUE (TonefoldState::isStateElement (xml.get()));
    ASSERT_EQ (xml->getNumAttributes(), 76);
    EXPECT_EQ (xml->getAttributeName (0), "schemaVersion");
    EXPECT_EQ (xml->getAttributeValue (0), "1");
    EXPECT_EQ (xml->getAttributeName (1), "soundSource");
    EXPECT_EQ (xml->getAttributeName (75), "playerInMidiTakes");
    // Colours are written as unsigned decimal: 0xFFFF5B5B is 4294925147, not the negative number a
    // signed 32-bit integer would give.
    EXPECT_EQ (xml->getStringAttribute ("accentColour"), "4294925147");
    EXPECT_EQ (xml->getStringAttribute ("savedAccents"), "");
    EXPECT_EQ (xml->getStringAttribute ("statusBarItem6"), "1");
    EXPECT_EQ (xml->getNumChildElements(), 0);

    // Without an argument the element has no children. Given an instrument element, toXml must
    // hold it as its single child with its attributes intact.
    juce::XmlElement instrument ("ExternalInstrument");
    instrument.setAttribute ("pluginState", "3.abc");
    auto withInstrument = TonefoldState().toXml (&instrument);
    ASSERT_EQ (withInstrument->getNumChildElements(), 1);
    EXPECT_EQ (withInstrument->getChildElement (0)->getStringAttribute ("pluginState"), "3.abc");
}

TEST_F (TonefoldStateTest, EverySettingSurvivesAWriteAndARead)
{
    auto original = everythingChanged (temp.get());
    auto xml = original.toXml();

    // Through the framework's binary state block, as the host stores it.
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    auto restoredXml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (restoredXml, nullptr);

    // Reading starts from a default state, and the original differs from the defaults throughout,
    // so a key the reader drops leaves a default behind and fails the comparison.
    auto restored = readBoth (*restoredXml);
    restored.playerFile = original.playerFile;  // restored by loading the file, not by the reader

    // Comparing the XML covers all written settings at once. The false argument makes the order of
    // attributes count as well. A setting that toXml leaves out would go unnoticed here; the
    // attribute count in the first test guards against that.
    EXPECT_TRUE (restored.toXml()->isEquivalentTo (xml.get(), false))
        << restored.toXml()->toString() << "\n" << xml->toString();
}

TEST_F (TonefoldStateTest, AbsentKeysTakeTheirDefaultOrKeepTheCurrentValue)
{
    const auto current = everythingChanged (temp.get());
    // An element without attributes is read over a fully changed state, so each key shows which
    // rule it follows: the changed value means it was kept, the default means it was reset.
    auto restored = readBoth (*element (""), current);
    const TonefoldState fresh;

    // Keys that keep the current value when absent.
    EXPECT_EQ (restored.internalInstrument, current.internalInstrument);
    EXPECT_EQ (restored.accentPaint, current.accentPaint);
    EXPECT_EQ (restored.canvasTransparent, current.canvasTransparent);
    EXPECT_EQ (restored.canvasBgImage, current.canvasBgImage);
    EXPECT_EQ (restored.canvasBgFit, current.canvasBgFit);
    EXPECT_EQ (restored.canvasBgDim, current.canvasBgDim);
    EXPECT_EQ (restored.glowEnabled, current.glowEnabled);
    EXPECT_EQ (restored.glowAmount, current.glowAmount);
    EXPECT_EQ (restored.globalFont, current.globalFont);
    EXPECT_EQ (restored.noteNames, current.noteNames);
    EXPECT_EQ (restored.recordFormat, current.recordFormat);
    EXPECT_EQ (restored.recSaveDir, current.recSaveDir);
    EXPECT_EQ (restored.videoSaveDir, current.videoSaveDir);
    EXPECT_EQ (restored.syphonEnabled, current.syphonEnabled);
    EXPECT_EQ (restored.playerSyncMetronomeTempo, current.playerSyncMetronomeTempo);

    // Keys with a fixed value when absent (the saved colours are always emptied first).
    EXPECT_TRUE (restored.savedAccents.isEmpty());
    // The current value is 17, so -1 can only come from the reader's rule for an absent key.
    EXPECT_EQ (restored.globalKeyIndex, -1);
    EXPECT_EQ (restored.vizColorMap, -1);

    // Builds the complete expected result: a fresh state plus the fifteen settings that are kept.
    // The comparison at the end then also catches a key that keeps its value although it is not in
    // the list above. A new setting that is kept when absent needs a line in both lists.
    auto expected = fresh;
    expected.internalInstrument = current.internalInstrument;
    expected.accentPaint = current.accentPaint;
    expected.canvasTransparent = current.canvasTransparent;
    expected.canvasBgImage = current.canvasBgImage;
    expected.canvasBgFit = current.canvasBgFit;
    expected.canvasBgDim = current.canvasBgDim;
    expected.glowEnabled = current.glowEnabled;
    expected.glowAmount = current.glowAmount;
    expected.globalFont = current.globalFont;
    expected.noteNames = current.noteNames;
    expected.recordFormat = current.recordFormat;
    expected.recSaveDir = current.recSaveDir;
    expected.videoSaveDir = current.videoSaveDir;
    expected.syphonEnabled = current.syphonEnabled;
    expected.playerSyncMetronomeTempo = current.playerSyncMetronomeTempo;
    expected.playerFile = current.playerFile;
    // Set by hand, so the comparison does not depend on a fresh state holding -1 here. vizColorMap
    // has no such line: its default must itself be -1 to match.
    expected.globalKeyIndex = -1;

    // The reader does not restore playerFile, so both sides get the same value to keep it out of
    // the comparison.
    restored.playerFile = current.playerFile;
    EXPECT_TRUE (restored.toXml()->isEquivalentTo (expected.toXml().get(), false)) << restored.toXml()->toString();
}

TEST_F (TonefoldStateTest, LimitsApplyToWhatIsRead)
{
    // The getter returns double so that one table can hold int, float and double settings.
    struct Case { const char* attributes; std::function<double (const TonefoldState&)> get; double expected; };
    // Most settings are clamped: metroNum 0 becomes 1 and 99 becomes 16. The track values are
    // masked to four bits instead: 31 and -1 give 15, and 16 gives 0 where a clamp would give 15.
    // For recBitDepth only 16 and 24 are kept and other numbers become 32, so 20 is not rounded to
    // a neighbour. Text with trailing letters counts up to the last digit, so 12abc reads as 12.
    const Case cases[] = {
        { "metroNum=\"0\"", [] (auto& s) { return s.metroNum; }, 1 },
        { "metroNum=\"99\"", [] (auto& s) { return s.metroNum; }, 16 },
        { "metroDen=\"64\"", [] (auto& s) { return s.metroDen; }, 32 },
        { "metroSubdiv=\"9\"", [] (auto& s) { return s.metroSubdiv; }, 4 },
        { "metroBpm=\"5\"", [] (auto& s) { return s.metroBpm; }, 20 },
        { "metroBpm=\"900\"", [] (auto& s) { return s.metroBpm; }, 400 },
        { "metroVolume=\"3\"", [] (auto& s) { return s.metroVolume; }, 1 },
        { "metroSound=\"-2\"", [] (auto& s) { return s.metroSound; }, 0 },
        { "canvasBgDim=\"1.5\"", [] (auto& s) { return s.canvasBgDim; }, 0.8f },
        { "canvasBgFit=\"7\"", [] (auto& s) { return s.canvasBgFit; }, 3 },
        { "recClipSeconds=\"0\"", [] (auto& s) { return s.recClipSeconds; }, 1 },
        { "recClipSeconds=\"1000\"", [] (auto& s) { return s.recClipSeconds; }, 300 },
        { "playerTempoScale=\"3\"", [] (auto& s) { return s.playerTempoScale; }, 2 },
        { "playerTempoScale=\"0.1\"", [] (auto& s) { return s.playerTempoScale; }, 0.25 },
        { "srcAppTracks=\"31\"", [] (auto& s) { return s.srcAppTracks; }, 15 },
        { "srcDesktopTracks=\"-1\"", [] (auto& s) { return s.srcDesktopTracks; }, 15 },
        { "srcInputTracks=\"16\"", [] (auto& s) { return s.srcInputTracks; }, 0 },
        { "videoMaxSizeMB=\"-5\"", [] (auto& s) { return s.videoMaxSizeMB; }, 0 },
        { "videoTargetSeconds=\"0\"", [] (auto& s) { return s.videoTargetSeconds; }, 1 },
        { "syphonAlphaMode=\"5\"", [] (auto& s) { return s.syphonAlphaMode; }, 2 },
        { "noteNames=\"7\"", [] (auto& s) { return s.noteNames; }, 2 },
        { "recordFormat=\"-3\"", [] (auto& s) { return s.recordFormat; }, 0 },
        { "glowAmount=\"5\"", [] (auto& s) { return s.glowAmount; }, 5 },  // limited only in the preferences
        { "recBitDepth=\"16\"", [] (auto& s) { return s.recBitDepth; }, 16 },
        { "recBitDepth=\"24\"", [] (auto& s) { return s.recBitDepth; }, 24 },
        { "recBitDepth=\"8\"", [] (auto& s) { return s.recBitDepth; }, 32 },
        { "recBitDepth=\"20\"", [] (auto& s) { return s.recBitDepth; }, 32 },
        { "recBitDepth=\"-24\"", [] (auto& s) { return s.recBitDepth; }, 32 },
        { "recBitDepth=\"64\"", [] (auto& s) { return s.recBitDepth; }, 32 },
        { "metroNum=\"12abc\"", [] (auto& s) { return s.metroNum; }, 12 },
        { "metroNum=\"abc\"", [] (auto& s) { return s.metroNum; }, 1 },  // no digits reads 0, then the limit
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        // Each case reads its single attribute over a default state, so the cases cannot affect
        // one another.
        EXPECT_NEAR (c.get (readBoth (*element (c.attributes))), c.expected, 1.0e-6);
    }
}

TEST_F (TonefoldStateTest, NumbersThatAreNotFiniteKeepTheCurrentValueOrTheDefault)
{
    auto current = everythingChanged (temp.get());

    // The last text looks like an ordinary number but is beyond the largest double, about 1.8e308,
    // and so becomes infinity when parsed.
    for (auto text : { "nan", "inf", "-inf", "1e999" })
    {
        SCOPED_TRACE (text);
        juce::String v (text);
        auto restored = readBoth (*element ("metroBpm=\"" + v + "\" synthVolume=\"" + v + "\" glowAmount=\"" + v
                                            + "\" canvasBgDim=\"" + v + "\" srcAppGain=\"" + v + "\" recClipSeconds=\""
                                            + v + "\" playerTempoScale=\"" + v + "\""),
                                  current);
        // Such a value is treated like an absent key. The current tempo is 97.5, so 120 is the
        // default being applied; clamping infinity would have given 400.
        EXPECT_EQ (restored.metroBpm, 120.0);
        EXPECT_EQ (restored.synthVolume, 0.7f);
        // glowAmount and canvasBgDim belong to the keys that keep their value when absent, so they
        // stay at 1.75 and 0.5 instead of going to a default.
        EXPECT_EQ (restored.glowAmount, current.glowAmount);
        EXPECT_EQ (restored.canvasBgDim, current.canvasBgDim);
        EXPECT_EQ (restored.srcAppGain, 1.0f);
        EXPECT_EQ (restored.recClipSeconds, 15.0);
        EXPECT_EQ (restored.playerTempoScale, 1.0);
    }
}

TEST_F (TonefoldStateTest, NumbersOutOfRangeReadAsAbsent)
{
    // Texts that made the framework's readers overflow: a long exponent, a long digit run with an
    // exponent, and integers past every integer width.
    const auto longExponent = "1e9998888" + juce::String::repeatedString ("8", 200);
    // The number is oversized in both parts: 300 digits before the exponent and 302 digits in it.
    const auto digitsAndExponent = juce::String::repeatedString ("4", 300) + "E44" + juce::String::repeatedString ("4", 300);
    const auto longDigits = juce::String::repeatedString ("9", 300);

    auto current = everythingChanged (temp.get());
    // Covers both signs and both kinds of number. 4294967296 is 2^32, the first value past the
    // unsigned 32-bit range.
    auto restored = readBoth (*element ("recClipSeconds=\"" + longExponent + "\" metroBpm=\"" + digitsAndExponent
                                        + "\" canvasBgDim=\"-" + longExponent + "\" soundSource=\"" + longDigits
                                        + "\" metroNum=\"-" + longDigits + "\" canvasBgFit=\"" + longDigits
                                        + "\" captureSyncMs=\"4294967296\" accentColour=\"" + longDigits
                                        + "\" schemaVersion=\"" + longDigits + "\""),
                              current);

    EXPECT_EQ (restored.recClipSeconds, 15.0);
    EXPECT_EQ (restored.metroBpm, 120.0);
    EXPECT_EQ (restored.canvasBgDim, current.canvasBgDim);
    EXPECT_EQ (restored.soundSource, 0);
    // The default of 4 shows that the value was dropped before the limits applied: a huge negative
    // number that was clamped would give 1.
    EXPECT_EQ (restored.metroNum, 4);
    EXPECT_EQ (restored.canvasBgFit, current.canvasBgFit);
    EXPECT_EQ (restored.captureSyncMs, 0);
    EXPECT_EQ (restored.accentColour, 0xFFFF5B5Bu);

    tonefold::test::LogCapture log;
    // A version number too large to read counts as absent, so it is not reported as a newer
    // schema.
    TonefoldState::noteSchemaVersion (*element ("schemaVersion=\"" + longDigits + "\""));
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST_F (TonefoldStateTest, SavedColoursSkipBlanksAndEmptyPieces)
{
    TonefoldState s;
    // Spaces around a number are ignored, and the empty pieces between and after the commas add
    // nothing; read as numbers they would add colours of 0. The leading half of the reader is
    // enough, as it handles the colour keys.
    s.readLeadingKeys (*element ("savedAccents=\" 4294925147 ,, 16711680 ,\""));
    EXPECT_EQ (s.savedAccents, (juce::Array<juce::uint32> { 4294925147u, 16711680u }));

    // Single colours are cut to 32 bits rather than refused: -1 has all bits set and becomes
    // 0xFFFFFFFF.
    s.readLeadingKeys (*element ("accentColour=\"-1\" canvasBgColour=\"8589934593\""));
    EXPECT_EQ (s.accentColour, 0xFFFFFFFFu);
    EXPECT_EQ (s.canvasBgColour, 1u);  // the low 32 bits of 2^33 + 1
}

TEST_F (TonefoldStateTest, OnlyAbsolutePathsReplaceTheFolders)
{
    auto current = everythingChanged (temp.get());

    struct Case { const char* path; bool accepted; };
    // The table assumes a platform where absolute paths begin with a slash. The drive and share
    // forms are Windows paths, as found in a state saved there.
    const Case cases[] = {
        { "relative/takes", false },
        { "C:\\Users\\me\\Music", false },
        { "\\\\server\\share", false },
        { "/srv/recordings", true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // A new capture for each case, so that the message count below starts from zero.
        tonefold::test::LogCapture log;
        juce::XmlElement e ("TonefoldState");
        e.setAttribute ("recSaveDir", c.path);
        e.setAttribute ("videoSaveDir", c.path);

        auto restored = current;
        restored.readRemainingKeys (e);

        if (c.accepted)
        {
            EXPECT_EQ (restored.recSaveDir, juce::String (c.path));
            EXPECT_EQ (restored.videoSaveDir, juce::String (c.path));
            EXPECT_TRUE (log.lines().isEmpty());
        }
        else
        {
            EXPECT_EQ (restored.recSaveDir, current.recSaveDir);
            EXPECT_EQ (restored.videoSaveDir, current.videoSaveDir);
            // Two messages, because recSaveDir and videoSaveDir are guarded separately and both
            // carry the same path.
            EXPECT_EQ (log.count ("State: ignoring a non-absolute saved path '" + juce::String (c.path)
                                  + "' (written on another platform?)"), 2);
        }
    }

    tonefold::test::LogCapture log;
    // An empty path means that no folder was saved, so it passes through without a message.
    EXPECT_EQ (TonefoldState::guardAbsolutePath (""), "");
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST_F (TonefoldStateTest, ANewerSchemaIsLoggedOnceAndStillRead)
{
    tonefold::test::LogCapture log;
    // Combines a newer version with a known key and an unknown one: metroNum must still arrive,
    // and futureKey must not get in the way.
    auto newer = element ("schemaVersion=\"2\" metroNum=\"3\" futureKey=\"x\"");
    TonefoldState::noteSchemaVersion (*newer);
    EXPECT_EQ (readBoth (*newer).metroNum, 3);

    // Only the noteSchemaVersion call logs; readBoth ran in between and must add no line of its
    // own.
    ASSERT_EQ (log.lines().size(), 1);
    EXPECT_EQ (log.lines()[0], "Processor state was written by a newer Tonefold (schema 2 > 1); reading what is understood and ignoring the rest.");

    log.clear();
    // A missing version and the current version are both silent, so only a higher number is
    // reported.
    TonefoldState::noteSchemaVersion (*element ("metroNum=\"3\""));
    TonefoldState::noteSchemaVersion (*element ("schemaVersion=\"1\""));
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST_F (TonefoldStateTest, OtherElementsAreNotStates)
{
    // Null is a valid argument, so the result of a failed parse can be passed straight in.
    // Otherwise the tag name decides: the last check accepts an element that has no attributes at
    // all.
    EXPECT_FALSE (TonefoldState::isStateElement (nullptr));
    EXPECT_FALSE (TonefoldState::isStateElement (juce::parseXML ("<TonefoldPrefs/>").get()));
    EXPECT_TRUE (TonefoldState::isStateElement (element ("").get()));
}

TEST_F (TonefoldStateTest, TheMidiFileIsRestoredOnlyFromAnExistingAbsoluteFile)
{
    auto song = temp / "song.mid";
    song.replaceWithText ("MThd");
    auto folder = temp / "folder";
    folder.createDirectory();

    // Built with fromUTF8 because the dash is not ASCII, which is all that a juce::String made
    // from a plain char literal expects.
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    struct Case
    {
        juce::String text;
        bool loaderSucceeds;
        juce::String loaderError;
        int loads;
        juce::StringArray log;
    };

    // An empty text means no file was saved: no load and no message. A folder exists but is not a
    // file, so it counts as missing and the loader is not called. The relative path logs two lines
    // in this order, first from the path guard and then from the restore itself.
    const Case cases[] = {
        { {}, true, {}, 0, {} },
        { song.getFullPathName(), true, {}, 1, {} },
        { song.getFullPathName(), false, "not a MIDI file", 1, { "MidiFilePlayer: could not restore " + song.getFullPathName() + dash + "not a MIDI file" } },
        { folder.getFullPathName(), true, {}, 0, { "MidiFilePlayer: could not restore " + folder.getFullPathName() + dash + "file missing" } },
        { "songs/song.mid", true, {}, 0, { "State: ignoring a non-absolute saved path 'songs/song.mid' (written on another platform?)",
                                           "MidiFilePlayer: could not restore songs/song.mid" + dash + "file missing" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        tonefold::test::LogCapture log;
        int loads = 0;

        TonefoldState::restoreMidiFile (c.text, [&] (const juce::File& file, juce::String& error)
        {
            ++loads;
            EXPECT_EQ (file, song);
            error = c.loaderError;
            return c.loaderSucceeds;
        });

        EXPECT_EQ (loads, c.loads);
        EXPECT_EQ (log.lines(), c.log);
    }
}

TEST_F (TonefoldStateTest, StateBlocksAreReadOnlyInTheFrameworksFormWithWellFormedText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*everythingChanged (temp.get()).toXml(), block);

    auto parsed = TonefoldState::parseStateBlock (block.getData(), (int) block.getSize());
    ASSERT_TRUE (TonefoldState::isStateElement (parsed.get()));
    EXPECT_EQ (parsed->getIntAttribute ("metroNum"), 7);

    auto malformed = block;
    // Offset 20 lies within the text, past the 8-byte header of magic number and length, so the
    // header stays valid and only the check of the text can refuse the block.
    malformed[20] = (char) 0xC3;   // a lead byte followed by a plain character
    malformed[21] = 'A';
    EXPECT_EQ (TonefoldState::parseStateBlock (malformed.getData(), (int) malformed.getSize()), nullptr);

    auto wrongMagic = block;
    wrongMagic[0] = 'X';
    EXPECT_EQ (TonefoldState::parseStateBlock (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);

    // Eight bytes hold just the header and no text. The null pointer comes with a positive size,
    // so the size alone must not lead to a read.
    EXPECT_EQ (TonefoldState::parseStateBlock (block.getData(), 8), nullptr);
    EXPECT_EQ (TonefoldState::parseStateBlock (nullptr, 100), nullptr);

    // A length field longer than the block reads only what is there.
    auto shortened = block;
    // The header still states the full length while half of the bytes are gone. The text that
    // remains ends before the element is closed, so it does not parse and the result is null.
    shortened.setSize (block.getSize() / 2);
    EXPECT_EQ (TonefoldState::parseStateBlock (shortened.getData(), (int) shortened.getSize()), nullptr);
}
