/*
 * Fixes how the preferences file is written, read, limited and rescued. Tests of single rules
 * parse a snippet through readText, which applies it to a given starting object, so a value that
 * was read can be told from one that was kept; others call load and save on a file in a temporary
 * folder. Absent attributes keep the value held, out-of-range settings are limited, and a file
 * that cannot be read is set aside as prefs.xml.bad while the object stays as it was. The MIDI
 * input lists and widget defaults are also tested directly in memory.
 */
#include "ui/AccentPaint.h"
#include "processor/TonefoldPrefs.h"
#include "support/HostileFiles.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (text);
}

// Takes the starting preferences by value, so the caller's object is unchanged and can be compared
// with the result. If the text does not parse, the test is marked as failed and the start values
// come back, which avoids a null dereference.
TonefoldPrefs readText (const juce::String& xml, TonefoldPrefs prefs = {})
{
    auto root = parse (xml);
    EXPECT_NE (root, nullptr);

    if (root != nullptr)
        prefs.readFrom (*root);

    return prefs;
}

juce::MidiDeviceInfo input (const juce::String& name, const juce::String& id)
{
    return { name, id };
}

// The folder is declared before the path because members are initialised in order and the path is
// built from the folder. Each test gets its own fixture, so no file carries over from one test to
// another.
class TonefoldPrefsTest : public ::testing::Test
{
protected:
    tonefold::test::TempFolder temp;
    juce::File file = TonefoldPrefs::prefsFile (temp.get());
};
} // namespace

TEST_F (TonefoldPrefsTest, TheFileLivesInTheTonefoldFolderWhichIsCreated)
{
    EXPECT_EQ (file, temp.get().getChildFile ("Tonefold/prefs.xml"));
    EXPECT_TRUE (file.getParentDirectory().isDirectory());
}

TEST_F (TonefoldPrefsTest, AFirstStartFindsNothingAndWritesEveryAttributeWithoutChildren)
{
    TonefoldPrefs prefs;
    EXPECT_EQ (prefs.load (file), TonefoldPrefs::LoadResult::missing);
    ASSERT_TRUE (prefs.save (file));

    auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("TonefoldPrefs"));
    EXPECT_EQ (root->getNumChildElements(), 0);

    // The order is part of what is checked, not only the names. An attribute added to the writer
    // has to be added here at the same position.
    const juce::StringArray order { "savedAccents", "glowEnabled", "glowAmount", "globalFont", "audioOutputDevicePin",
                                    "audioOutputDeviceType", "audioOutputRate", "audioOutputBuffer", "noteNames",
                                    "holdLastChord", "editSnap", "editGridPx", "holdLabelOnly", "holdFadeHeld",
                                    "keepBassNote", "recordFormat", "midiBrowsePath", "imageBrowsePath",
                                    "ffmpegPath", "optionsWindowBounds" };
    // The count is compared first, since the loop below looks only at the listed positions and
    // would miss an extra attribute at the end.
    ASSERT_EQ (root->getNumAttributes(), order.size());

    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (root->getAttributeName (i), order[i]);

    // These are the defaults as text: booleans are written as 1 or 0, and a whole float such as
    // 1.0 is written without decimals.
    EXPECT_EQ (root->getStringAttribute ("editGridPx"), "24");
    EXPECT_EQ (root->getStringAttribute ("glowAmount"), "1");
    EXPECT_EQ (root->getStringAttribute ("glowEnabled"), "1");
    EXPECT_EQ (root->getStringAttribute ("editSnap"), "1");
    EXPECT_EQ (root->getStringAttribute ("holdLastChord"), "0");
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml"));
}

TEST_F (TonefoldPrefsTest, ValuesAreLimitedWhenRead)
{
    struct Case { const char* xml; int grid; float glow; int names; int format; };
    // A value outside its range goes to the nearer limit and is not dropped: a grid of 4 becomes 8
    // and 100 becomes 48, a glow of 5 becomes 2. The last row lies inside all the ranges and comes
    // through unchanged.
    const Case cases[] = {
        { R"(<TonefoldPrefs editGridPx="4" glowAmount="5" noteNames="7" recordFormat="-1"/>)", 8, 2.0f, 2, 0 },
        { R"(<TonefoldPrefs editGridPx="100" glowAmount="-1" noteNames="-4" recordFormat="9"/>)", 48, 0.0f, 0, 2 },
        { R"(<TonefoldPrefs editGridPx="30" glowAmount="0.5" noteNames="1" recordFormat="1"/>)", 30, 0.5f, 1, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        auto prefs = readText (c.xml);
        EXPECT_EQ (prefs.editGridPx, c.grid);
        EXPECT_FLOAT_EQ (prefs.glowAmount, c.glow);
        EXPECT_EQ (prefs.noteNames, c.names);
        EXPECT_EQ (prefs.recordFormat, c.format);
    }
}

TEST_F (TonefoldPrefsTest, TheOptionsWindowPlaceIsReadOnlyFromFourWholeNumbers)
{
    struct Case { const char* text; juce::Rectangle<int> expected; };
    // Extra spaces are accepted and x may be negative, as on a screen left of the main one, but
    // width and height must be positive. Refused are three or five numbers, text mixed with
    // digits, an exponent, a lone minus, a number too long for an int, and a height of 2000000
    // although that fits an int.
    const Case cases[] = {
        { "100 50 820 700", { 100, 50, 820, 700 } },
        { "  -1920   0 900 760 ", { -1920, 0, 900, 760 } },
        { "", {} },
        { "100 50 820", {} },
        { "100 50 820 700 3", {} },
        { "100 50 0 700", {} },
        { "100 50 -820 700", {} },
        { "100 50 8x20 700", {} },
        { "1e3 50 820 700", {} },
        { "99999999999999999999 50 820 700", {} },
        { "100 50 820 2000000", {} },
        { "- 50 820 700", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        TonefoldPrefs current;
        // Starting from a place that is not empty shows that a malformed attribute clears the
        // place in memory. With an empty start, clearing and keeping would look the same.
        current.optionsWindowBounds = { 1, 2, 3, 4 };
        auto prefs = readText (juce::String ("<TonefoldPrefs optionsWindowBounds=\"") + c.text + "\"/>", current);
        EXPECT_EQ (prefs.optionsWindowBounds, c.expected);
    }

    // Absent, the place in memory stays.
    TonefoldPrefs current;
    current.optionsWindowBounds = { 1, 2, 3, 4 };
    EXPECT_EQ (readText ("<TonefoldPrefs/>", current).optionsWindowBounds, juce::Rectangle<int> (1, 2, 3, 4));
}

TEST_F (TonefoldPrefsTest, NumbersThatAreNotFiniteKeepTheCurrentValue)
{
    TonefoldPrefs current;
    current.glowAmount = 0.25f;
    current.audioOutputRate = 48000.0;

    // The last text is an ordinary number in form, but it exceeds the range of a double and so
    // becomes infinite when converted. It must be treated like the spelled-out ones, not limited
    // to 2 for the glow.
    for (auto text : { "inf", "-inf", "nan", "1e999" })
    {
        SCOPED_TRACE (text);
        auto xml = juce::String ("<TonefoldPrefs glowAmount=\"") + text + "\" audioOutputRate=\"" + text + "\"/>";
        auto prefs = readText (xml, current);
        EXPECT_FLOAT_EQ (prefs.glowAmount, 0.25f);
        EXPECT_DOUBLE_EQ (prefs.audioOutputRate, 48000.0);
    }
}

TEST_F (TonefoldPrefsTest, AbsentAttributesAndChildrenKeepWhatIsHeld)
{
    TonefoldPrefs current;
    current.glowEnabled = false;
    current.globalFont = "Serif";
    current.editGridPx = 12;
    current.savedAccents = { 1u, 2u };
    current.silentMidiInputs.add (input ("Keys", "k1"));
    current.disabledMidiInputs.add (input ("Pads", "p1"));
    current.midiBrowsePath = "/music/song.mid";
    current.ffmpegPath = "/usr/local/bin/ffmpeg";

    // The one attribute present is empty and unrelated to the values checked, so each of them must
    // come through from the starting object. The lists are kept as well, because their child
    // elements are absent.
    auto prefs = readText ("<TonefoldPrefs audioOutputDevicePin=\"\"/>", current);
    EXPECT_FALSE (prefs.glowEnabled);
    EXPECT_EQ (prefs.globalFont, "Serif");
    EXPECT_EQ (prefs.editGridPx, 12);
    EXPECT_EQ (prefs.savedAccents, current.savedAccents);
    EXPECT_EQ (prefs.silentMidiInputs.size(), 1);
    EXPECT_EQ (prefs.disabledMidiInputs.size(), 1);
    EXPECT_EQ (prefs.midiBrowsePath, "/music/song.mid");
    EXPECT_EQ (prefs.ffmpegPath, "/usr/local/bin/ffmpeg");
}

TEST_F (TonefoldPrefsTest, AFileWithoutAnOutputPinAsksForTheOpenDeviceToBeAdopted)
{
    // The presence of the attribute decides, not its content: an empty pin is a stored choice and
    // does not ask for adoption, while a missing attribute does.
    EXPECT_TRUE (readText ("<TonefoldPrefs/>").adoptAudioOutputPin);
    EXPECT_FALSE (readText ("<TonefoldPrefs audioOutputDevicePin=\"\"/>").adoptAudioOutputPin);

    auto pinned = readText ("<TonefoldPrefs audioOutputDevicePin=\"Speakers\" audioOutputDeviceType=\"ALSA\" "
                            "audioOutputRate=\"96000\" audioOutputBuffer=\"256\"/>");
    EXPECT_FALSE (pinned.adoptAudioOutputPin);
    EXPECT_EQ (pinned.audioOutputDevicePin, "Speakers");
    EXPECT_EQ (pinned.audioOutputDeviceType, "ALSA");
    EXPECT_DOUBLE_EQ (pinned.audioOutputRate, 96000.0);
    EXPECT_EQ (pinned.audioOutputBuffer, 256);
}

TEST_F (TonefoldPrefsTest, InputListsSkipEmptyEntriesAndDuplicates)
{
    TonefoldPrefs current;
    current.silentMidiInputs.add (input ("Old", "old"));

    // A list element that is present replaces the list in memory, so "Old" goes. Of its five
    // children the blank input, the repeated one and the one with another tag are skipped; an
    // input with a name but no id is kept, which leaves two.
    auto prefs = readText (R"(<TonefoldPrefs>
        <silentMidiInputs>
          <input id="a" name="Keys"/>
          <input/>
          <input id="a" name="Keys"/>
          <other id="x" name="X"/>
          <input name="Pads"/>
        </silentMidiInputs>
      </TonefoldPrefs>)", current);

    ASSERT_EQ (prefs.silentMidiInputs.size(), 2);
    EXPECT_EQ (prefs.silentMidiInputs[0], input ("Keys", "a"));
    EXPECT_EQ (prefs.silentMidiInputs[1], input ("Pads", ""));
}

TEST_F (TonefoldPrefsTest, AnEmptiedListIsNotWrittenAndReadingThenKeepsTheListInMemory)
{
    TonefoldPrefs prefs;
    prefs.disabledMidiInputs.add (input ("Keys", "a"));
    prefs.disabledMidiInputs.clear();
    auto xml = prefs.toXml();
    EXPECT_EQ (xml->getChildByName ("disabledMidiInputs"), nullptr);

    TonefoldPrefs other;
    other.disabledMidiInputs.add (input ("Pads", "p"));
    // The file cannot tell an emptied list from one never stored, so the reader keeps "Pads"
    // although the writer's list was empty. Code that reads into an object already in use has to
    // allow for this.
    other.readFrom (*xml);
    EXPECT_EQ (other.disabledMidiInputs.size(), 1);
}

TEST_F (TonefoldPrefsTest, LegacyKeyboardDefaultsWinOverTheKeyboardChildOfWidgetDefaults)
{
    auto prefs = readText (R"(<TonefoldPrefs>
        <WidgetDefaults><keyboard from="widgetDefaults"/><spectrum from="widgetDefaults"/></WidgetDefaults>
        <KeyboardDefaults from="legacy"/>
      </TonefoldPrefs>)");

    // A null pointer must end the test here, because the lines below dereference it.
    ASSERT_NE (prefs.widgetDefaults, nullptr);
    EXPECT_EQ (prefs.widgetDefaults->getChildByName ("keyboard")->getStringAttribute ("from"), "legacy");
    EXPECT_EQ (prefs.widgetDefaults->getChildByName ("spectrum")->getStringAttribute ("from"), "widgetDefaults");
    // The legacy element replaces the keyboard child and is not added beside it, so two children
    // remain, and spectrum is untouched.
    EXPECT_EQ (prefs.widgetDefaults->getNumChildElements(), 2);

    // The legacy element is only read. Its content is held under the widget defaults, so the next
    // save moves it to the new place.
    auto written = prefs.toXml();
    EXPECT_EQ (written->getChildByName ("KeyboardDefaults"), nullptr);
}

TEST_F (TonefoldPrefsTest, EverythingSurvivesASaveAndALoad)
{
    // Nearly every member gets a value other than its default. One that the writer or the reader
    // forgot would come back as the default and fail below.
    TonefoldPrefs prefs;
    prefs.savedAccents = { 0xFFFF5B5Bu, 0x80112233u };
    prefs.glowEnabled = false;
    prefs.glowAmount = 1.5f;
    prefs.globalFont = "IBM Plex Mono";
    prefs.audioOutputDevicePin = "Speakers";
    prefs.audioOutputDeviceType = "ALSA";
    prefs.audioOutputRate = 44100.0;
    prefs.audioOutputBuffer = 128;
    prefs.noteNames = 2;
    prefs.holdLastChord = prefs.holdLabelOnly = prefs.holdFadeHeld = prefs.keepBassNote = true;
    prefs.editSnap = false;
    prefs.editGridPx = 16;
    prefs.recordFormat = 2;
    prefs.midiBrowsePath = "/home/me/song.mid";
    prefs.imageBrowsePath = "/home/me/pic.png";
    prefs.ffmpegPath = "/opt/ffmpeg 6/bin/ffmpeg";
    prefs.optionsWindowBounds = { -1200, 40, 900, 720 };
    prefs.silentMidiInputs.add (input ("Keys", "k"));
    prefs.disabledMidiInputs.add (input ("Pads", "p"));
    // The tag of the element passed in does not matter: it is stored under the given type, which
    // is why it is found as "keyboard" after the load.
    prefs.setWidgetDefaults ("keyboard", *parse ("<anything octaves=\"3\"/>"));
    ChordDefinition minorSeventh;
    minorSeventh.id = "def-1";
    minorSeventh.mask = 0b10010001001;  // 0, 3, 7, 10
    minorSeventh.quality = ChordQuality::Minor7;
    minorSeventh.intervals = IntervalSet { 0, 3, 7, 10 };
    minorSeventh.normalise();
    prefs.chordDefinitions.push_back (minorSeventh);
    prefs.gradients.push_back ({ "g1", "Sunset", { { 0.0f, 0xFFFF0000u }, { 1.0f, 0xFF0000FFu } } });

    ASSERT_TRUE (prefs.save (file));

    auto root = juce::parseXML (file);
    juce::StringArray children;

    for (auto* child : root->getChildIterator())
        children.add (child->getTagName());

    // Fixes the order of the child elements in the file, in the same way as the attribute order is
    // fixed for a first start.
    EXPECT_EQ (children.joinIntoString (","), "silentMidiInputs,disabledMidiInputs,WidgetDefaults,ChordDefinitions,Gradients");

    TonefoldPrefs loaded;
    ASSERT_EQ (loaded.load (file), TonefoldPrefs::LoadResult::loaded);
    EXPECT_EQ (loaded.savedAccents, prefs.savedAccents);
    EXPECT_FALSE (loaded.glowEnabled);
    EXPECT_FLOAT_EQ (loaded.glowAmount, 1.5f);
    EXPECT_EQ (loaded.globalFont, "IBM Plex Mono");
    EXPECT_EQ (loaded.audioOutputDevicePin, "Speakers");
    EXPECT_EQ (loaded.audioOutputDeviceType, "ALSA");
    EXPECT_DOUBLE_EQ (loaded.audioOutputRate, 44100.0);
    EXPECT_EQ (loaded.audioOutputBuffer, 128);
    EXPECT_EQ (loaded.noteNames, 2);
    EXPECT_TRUE (loaded.holdLastChord && loaded.holdLabelOnly && loaded.holdFadeHeld && loaded.keepBassNote);
    EXPECT_FALSE (loaded.editSnap);
    EXPECT_EQ (loaded.editGridPx, 16);
    EXPECT_EQ (loaded.recordFormat, 2);
    EXPECT_EQ (loaded.midiBrowsePath, "/home/me/song.mid");
    EXPECT_EQ (loaded.imageBrowsePath, "/home/me/pic.png");
    EXPECT_EQ (loaded.ffmpegPath, "/opt/ffmpeg 6/bin/ffmpeg");
    // The copy is checked as well as the loaded object, since a member left out of copying would
    // be lost without any error. The window bounds get the same check below.
    EXPECT_EQ (TonefoldPrefs (loaded).ffmpegPath, "/opt/ffmpeg 6/bin/ffmpeg");
    EXPECT_EQ (loaded.optionsWindowBounds, juce::Rectangle<int> (-1200, 40, 900, 720));
    EXPECT_EQ (TonefoldPrefs (loaded).optionsWindowBounds, loaded.optionsWindowBounds);
    EXPECT_EQ (loaded.silentMidiInputs, prefs.silentMidiInputs);
    EXPECT_EQ (loaded.disabledMidiInputs, prefs.disabledMidiInputs);
    EXPECT_FALSE (loaded.adoptAudioOutputPin);
    ASSERT_NE (loaded.widgetDefaults, nullptr);
    EXPECT_EQ (loaded.widgetDefaults->getChildByName ("keyboard")->getIntAttribute ("octaves"), 3);
    ASSERT_EQ (loaded.chordDefinitions.size(), 1u);
    EXPECT_TRUE (loaded.chordDefinitions[0].sameContent (minorSeventh));
    EXPECT_EQ (loaded.chordDefinitions[0].id, "def-1");
    ASSERT_EQ (loaded.gradients.size(), 1u);
    EXPECT_EQ (loaded.gradients[0].name, "Sunset");
    EXPECT_EQ (loaded.gradients[0].stops.size(), 2u);
}

TEST_F (TonefoldPrefsTest, SavingReplacesTheFileWithoutLeavingTemporaryFilesBehind)
{
    TonefoldPrefs prefs;
    ASSERT_TRUE (prefs.save (file));
    prefs.editGridPx = 40;
    ASSERT_TRUE (prefs.save (file));

    EXPECT_EQ (juce::parseXML (file)->getIntAttribute ("editGridPx"), 40);
    // Counts files and folders together, so the one entry left must be the preferences file
    // itself.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (TonefoldPrefsTest, AnUnreadableOrForeignFileIsKeptAsideWithALogLine)
{
    struct Case { const char* label; juce::String content; };
    // Three ways to be unreadable: text cut off inside an attribute, well-formed XML with another
    // root element, and bytes that are not XML at all. The second shows that parsing alone is not
    // enough; the root tag is checked too.
    const Case cases[] = {
        { "corrupt", "<TonefoldPrefs editGridPx=\"3" },
        { "foreign", "<SomethingElse editGridPx=\"30\"/>" },
        { "binary", juce::String::repeatedString ("\x01\x02", 50) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A folder for each case keeps the name prefs.xml.bad free, so every copy is found under
        // the same name.
        tonefold::test::TempFolder folder;
        auto prefsPath = TonefoldPrefs::prefsFile (folder.get());
        ASSERT_TRUE (prefsPath.replaceWithText (c.content));

        tonefold::test::LogCapture log;
        TonefoldPrefs prefs;
        // 20 is neither the default of 24 nor a number in the contents above, so finding it after
        // the load proves that a refused file changed nothing.
        prefs.editGridPx = 20;
        EXPECT_EQ (prefs.load (prefsPath), TonefoldPrefs::LoadResult::unreadable);
        EXPECT_EQ (prefs.editGridPx, 20);

        auto aside = prefsPath.getSiblingFile ("prefs.xml.bad");
        EXPECT_TRUE (aside.existsAsFile());
        EXPECT_EQ (aside.loadFileAsString(), c.content);
        EXPECT_FALSE (prefsPath.exists());
        ASSERT_EQ (log.lines().size(), 1);
        EXPECT_TRUE (log.lines()[0].contains ("prefs.xml.bad"));

        // The rewrite that follows does not touch the copy.
        ASSERT_TRUE (prefs.save (prefsPath));
        EXPECT_EQ (aside.loadFileAsString(), c.content);
    }
}

TEST_F (TonefoldPrefsTest, ASecondBadFileDoesNotReplaceTheFirstCopy)
{
    file.replaceWithText ("first");
    TonefoldPrefs prefs;
    prefs.load (file);
    file.replaceWithText ("second");
    // The name prefs.xml.bad is taken by now, so the second file is set aside under another name
    // that also ends in .bad. The first copy keeps its content and two copies exist.
    prefs.load (file);

    EXPECT_EQ (file.getSiblingFile ("prefs.xml.bad").loadFileAsString(), "first");
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.bad").size(), 2);
}

TEST_F (TonefoldPrefsTest, AFolderInThePlaceOfTheFileCountsAsMissing)
{
    file.createDirectory();
    TonefoldPrefs prefs;
    // A folder is neither read nor renamed: unlike a bad file it is left in place, and the result
    // is the same as for no file.
    EXPECT_EQ (prefs.load (file), TonefoldPrefs::LoadResult::missing);
    EXPECT_TRUE (file.isDirectory());
}

TEST_F (TonefoldPrefsTest, AFailedWriteIsLoggedOnceUntilAWriteSucceeds)
{
    // An ordinary file stands where the parent folder would have to be, so the write fails
    // whatever the user's permissions are.
    auto blocker = temp / "not-a-folder";
    blocker.replaceWithText ("x");
    auto impossible = blocker.getChildFile ("prefs.xml");

    tonefold::test::LogCapture log;
    TonefoldPrefs prefs;
    EXPECT_FALSE (prefs.save (impossible));
    EXPECT_FALSE (prefs.save (impossible));
    EXPECT_EQ (log.lines().size(), 1);

    // A successful save arms the log line again. The sequence fail, fail, succeed, fail gives two
    // lines: one for the first failure and one for the failure after the success.
    EXPECT_TRUE (prefs.save (file));
    EXPECT_FALSE (prefs.save (impossible));
    EXPECT_EQ (log.lines().size(), 2);
    EXPECT_TRUE (log.lines()[0].startsWith ("Preferences: could not write " + impossible.getFullPathName()));
}

TEST_F (TonefoldPrefsTest, SetMidiInputListedRemovesEveryMatchAndAppendsOnce)
{
    // An entry matches by name or by identifier. Removing Keys/a takes the first entry by both,
    // the third by its name and the last by its id, so only Pads/b stays.
    juce::Array<juce::MidiDeviceInfo> list { input ("Keys", "a"), input ("Pads", "b"), input ("Keys", "c"), input ("Other", "a") };

    TonefoldPrefs::setMidiInputListed (list, input ("Keys", "a"), false);
    ASSERT_EQ (list.size(), 1);
    EXPECT_EQ (list[0], input ("Pads", "b"));

    // Listing an input removes its matches first and then appends it. Pads is therefore not
    // doubled here, and its second listing moves it behind Drums.
    TonefoldPrefs::setMidiInputListed (list, input ("Pads", "b"), true);
    TonefoldPrefs::setMidiInputListed (list, input ("Drums", "d"), true);
    TonefoldPrefs::setMidiInputListed (list, input ("Pads", "b"), true);
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list[0], input ("Drums", "d"));
    EXPECT_EQ (list[1], input ("Pads", "b"));
}

TEST_F (TonefoldPrefsTest, IsMidiInputListedMatchesByIdentifierOrByNameOfAnAbsentDevice)
{
    const juce::Array<juce::MidiDeviceInfo> list { input ("Keys", ""), input ("Pads", "p-old") };

    struct Case { const char* label; const char* id; const char* name; juce::Array<juce::MidiDeviceInfo> available; bool listed; };
    // An equal identifier is enough by itself. An equal name counts only if the entry has no
    // identifier or its device is not among those available: p-new is not listed while p-old is
    // present, but takes over its entry once p-old is gone. Two empty identifiers do not match, or
    // "keys" would be found through the entry that has none.
    const Case cases[] = {
        { "name-only entry matches any device of that name", "x1", "Keys", { input ("Keys", "x1") }, true },
        { "identifier match", "p-old", "Renamed", {}, true },
        { "same name, entry's device is present", "p-new", "Pads", { input ("Pads", "p-old"), input ("Pads", "p-new") }, false },
        { "same name, entry's device is gone", "p-new", "Pads", { input ("Pads", "p-new") }, true },
        { "different name and identifier", "z", "Zither", {}, false },
        { "names are case-sensitive", "", "keys", {}, false },
        { "empty identifier and name never match", "", "", {}, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (TonefoldPrefs::isMidiInputListed (list, c.id, c.name, c.available), c.listed);
    }
}

TEST_F (TonefoldPrefsTest, WidgetDefaultsAreAddedOrReplacedPerType)
{
    TonefoldPrefs prefs;
    prefs.setWidgetDefaults ("keyboard", *parse ("<s v=\"1\"/>"));
    prefs.setWidgetDefaults ("spectrum", *parse ("<s v=\"2\"/>"));
    prefs.setWidgetDefaults ("keyboard", *parse ("<s v=\"3\"/>"));

    ASSERT_NE (prefs.widgetDefaults, nullptr);
    EXPECT_EQ (prefs.widgetDefaults->getNumChildElements(), 2);
    EXPECT_EQ (prefs.widgetDefaults->getChildByName ("keyboard")->getIntAttribute ("v"), 3);

    // A replaced type moves to the end, as the processor's own defaults do, and type ids compare
    // ignoring case (a stored file may spell them otherwise).
    prefs.setWidgetDefaults ("SPECTRUM", *parse ("<s v=\"4\"/>"));
    ASSERT_EQ (prefs.widgetDefaults->getNumChildElements(), 2);
    EXPECT_EQ (prefs.widgetDefaults->getChildElement (0)->getTagName(), "keyboard");
    EXPECT_EQ (prefs.widgetDefaults->getChildElement (1)->getTagName(), "SPECTRUM");
    EXPECT_EQ (prefs.widgetDefaults->getChildElement (1)->getIntAttribute ("v"), 4);

    // Every spelling of the type that a file held goes.
    auto fromFile = readText (R"(<TonefoldPrefs><WidgetDefaults><Keyboard v="1"/><pads v="2"/><KEYBOARD v="3"/></WidgetDefaults></TonefoldPrefs>)");
    // Both Keyboard and KEYBOARD are removed before the new element is appended, so pads moves up
    // to index 0 and one keyboard element follows it.
    fromFile.setWidgetDefaults ("keyboard", *parse ("<s v=\"5\"/>"));
    ASSERT_EQ (fromFile.widgetDefaults->getNumChildElements(), 2);
    EXPECT_EQ (fromFile.widgetDefaults->getChildElement (0)->getTagName(), "pads");
    EXPECT_EQ (fromFile.widgetDefaults->getChildElement (1)->getTagName(), "keyboard");
    EXPECT_EQ (fromFile.widgetDefaults->getChildElement (1)->getIntAttribute ("v"), 5);
}

TEST_F (TonefoldPrefsTest, AFileOfMalformedTextIsKeptAsideUnread)
{
    // The byte C3 opens a two-byte UTF-8 sequence, but a quote follows it, so the text is
    // malformed. The whole file is refused for that one byte, and the grid stays at its default of
    // 24 although the 30 before it is legible.
    const char bytes[] = "<TonefoldPrefs editGridPx=\"30\" globalFont=\"\xc3\"/>";
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));

    tonefold::test::LogCapture log;
    TonefoldPrefs prefs;
    EXPECT_EQ (prefs.load (file), TonefoldPrefs::LoadResult::unreadable);
    EXPECT_EQ (prefs.editGridPx, 24);
    // An equal size shows that the copy holds the original bytes and not text that was decoded and
    // written again.
    EXPECT_EQ (file.getSiblingFile ("prefs.xml.bad").getSize(), (juce::int64) sizeof (bytes) - 1);
}

TEST_F (TonefoldPrefsTest, AByteOrderMarkIsAccepted)
{
    // EF BB BF is the UTF-8 byte order mark. It comes before the root element and must be skipped,
    // not taken for malformed text as in the test above.
    const char bytes[] = "\xef\xbb\xbf<TonefoldPrefs editGridPx=\"30\"/>";
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));

    TonefoldPrefs prefs;
    EXPECT_EQ (prefs.load (file), TonefoldPrefs::LoadResult::loaded);
    EXPECT_EQ (prefs.editGridPx, 30);
}

TEST_F (TonefoldPrefsTest, HostileXmlReadsAsNothingAndReturns)
{
    for (const auto& hostile : tonefold::test::hostileXmlFiles())
    {
        SCOPED_TRACE (hostile.name);
        ASSERT_TRUE (file.replaceWithData (hostile.bytes.getData(), hostile.bytes.getSize()));

        tonefold::test::LogCapture log;
        TonefoldPrefs prefs;
        prefs.editGridPx = 20;
        // The load runs under a time limit because a parser that never returns is one of the
        // failures looked for here. The lambda works on the local objects by reference.
        tonefold::test::returnsWithin (tonefold::test::hangTimeoutMs, [&]
        {
            EXPECT_EQ (prefs.load (file), TonefoldPrefs::LoadResult::unreadable);
        }, hostile.name.toRawUTF8());
        EXPECT_EQ (prefs.editGridPx, 20);
        // Deleted so that the next document in the loop finds the name of the copy free.
        file.getSiblingFile ("prefs.xml.bad").deleteFile();
    }
}

TEST_F (TonefoldPrefsTest, WhatIsNotARegularFileWithinTheCapIsNothingStoredWithOneLogLine)
{
    for (const auto standIn : tonefold::test::allStandIns())
    {
        SCOPED_TRACE (tonefold::test::nameOf (standIn));
        tonefold::test::TempFolder folder;
        const auto prefsPath = TonefoldPrefs::prefsFile (folder.get());
        // The fresh folder matters here: whatever was put in the place of the file in one round
        // cannot get in the way of the next.
        ASSERT_TRUE (tonefold::test::placeStandIn (standIn, prefsPath));

        tonefold::test::LogCapture log;
        TonefoldPrefs prefs;
        prefs.editGridPx = 20;
        tonefold::test::returnsWithin (tonefold::test::hangTimeoutMs, [&]
        {
            // Reported as missing and not as unreadable, in contrast to a bad regular file, but
            // still with a log line.
            EXPECT_EQ (prefs.load (prefsPath), TonefoldPrefs::LoadResult::missing);
        }, tonefold::test::nameOf (standIn));
        EXPECT_EQ (prefs.editGridPx, 20);
        EXPECT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");
    }

    juce::String big ("<TonefoldPrefs editGridPx=\"30\" globalFont=\"");
    // The filler alone reaches the cap and the markup around it goes past it. The document is
    // otherwise well formed, so its size is the only reason to refuse it.
    big << juce::String::repeatedString ("x", (int) TonefoldPrefs::maxFileBytes) << "\"/>";
    ASSERT_TRUE (file.replaceWithText (big));

    // A file over the cap is still the user's: kept aside, not taken for none and overwritten.
    tonefold::test::LogCapture log;
    TonefoldPrefs prefs;
    EXPECT_EQ (prefs.load (file), TonefoldPrefs::LoadResult::unreadable);
    // The default is still held: the 30 near the start of the file was not applied before the size
    // was found to be too large.
    EXPECT_EQ (prefs.editGridPx, 24);
    EXPECT_EQ (log.lines().size(), 1);
    EXPECT_EQ (file.getSiblingFile ("prefs.xml.bad").loadFileAsString(), big);
}
