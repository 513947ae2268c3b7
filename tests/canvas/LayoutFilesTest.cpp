/*
 * Checks what the canvas stores on disk: the working layout, the presets, the names of the active
 * and default preset, the dirty marker and the seeding of factory layouts. The tests work in a
 * temporary folder, write through the canvas or its static functions, and then look at the files
 * or read them back, often with a second canvas so that nothing can come from memory. Failures are
 * staged by putting something else in a file's place, and must return false or an empty value,
 * leave the canvas as it was and log little. Startup ties the parts together: seeding, working
 * layout, default preset, default set.
 */
#include "canvas/FactoryLayouts.h"
#include "canvas/WidgetCanvas.h"

#include "support/HostileFiles.h"
#include "support/LogCapture.h"
#include "support/ScopedLayoutFolder.h"
#include "support/TempFolder.h"
#include "support/TestWidgets.h"

#include <gtest/gtest.h>

using tonefold::test::LogCapture;
using tonefold::test::makeTestWidgetFactory;
using tonefold::test::ScopedLayoutFolder;
using tonefold::test::TempFolder;

namespace
{
// Each test has a temporary folder and canvas of its own, so files written by one test cannot
// decide the result of another.
class LayoutFilesTest : public ::testing::Test
{
protected:
    LayoutFilesTest()
    {
        canvas = std::make_unique<WidgetCanvas> (makeTestWidgetFactory());
        canvas->setBounds (0, 0, 1200, 800);
    }

    juce::File folder() const   { return root / "Tonefold"; }

    // Gives the stored content with its line endings as they are. A file that is missing gives an
    // empty string.
    static juce::String bytes (const juce::File& f)
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        return data.toString();
    }

    TempFolder root;
    // Built from root, so it has to be declared after it. Members are destroyed in reverse order:
    // the canvas goes first, then this, and the temporary folder last.
    ScopedLayoutFolder layoutFolder { root / "Tonefold" };
    std::unique_ptr<WidgetCanvas> canvas;
};

TEST_F (LayoutFilesTest, WorkingLayoutIsWrittenWithCrLfAndNoByteOrderMark)
{
    canvas->addWidget ("spectrum", 1.0f, 1.0f, 3.0f, 2.0f, {});
    ASSERT_TRUE (canvas->saveWorkingLayout());

    const auto file = folder().getChildFile ("layout.xml");
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock data;
    file.loadFileAsData (data);
    ASSERT_GT (data.getSize(), 3u);
    // A UTF-8 byte order mark would put ef bb bf before the first character.
    EXPECT_EQ (static_cast<const char*> (data.getData())[0], '<');
    const auto text = data.toString();
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    // The snapshot kept after a save is the text of the document written without state.
    EXPECT_EQ (canvas->getSavedSnapshot(), layoutText (*canvas->writeLayout (false)));

    // No temporary files are left behind.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    // A second canvas has nothing in memory, so its one widget must come from the file.
    WidgetCanvas other (makeTestWidgetFactory());
    EXPECT_TRUE (other.loadWorkingLayout());
    EXPECT_EQ (other.getNumFrames(), 1);
}

TEST_F (LayoutFilesTest, AWriteThatCannotHappenReturnsFalseAndLogsOnce)
{
    // A plain file where the folder should be: no folder can be made, even as root.
    folder().replaceWithText ("in the way");

    LogCapture log;
    // The four writes and the load must each return false and the list must be empty, while the
    // plain file in the way keeps its text.
    EXPECT_FALSE (canvas->saveWorkingLayout());
    EXPECT_FALSE (canvas->writePreset ("A"));
    EXPECT_FALSE (WidgetCanvas::writeActivePresetName ("A"));
    EXPECT_FALSE (WidgetCanvas::setActivePresetDirty (true));
    EXPECT_FALSE (canvas->loadWorkingLayout());
    EXPECT_TRUE (WidgetCanvas::listPresets().isEmpty());
    EXPECT_EQ (bytes (folder()), juce::String ("in the way"));

    int folderLines = 0;
    for (const auto& line : log.lines())
        folderLines += line.contains ("could not create the folder") ? 1 : 0;
    // The writes fail for the same reason, yet at most one line about the folder may appear.
    EXPECT_LE (folderLines, 1);
}

TEST_F (LayoutFilesTest, AFailedPresetWriteKeepsTheTarget)
{
    ASSERT_TRUE (canvas->writePreset ("Keep"));
    const auto before = bytes (WidgetCanvas::presetFile ("Keep"));

    // The presets folder made read-only does not stop root; a folder in the file's place does.
    const auto blocked = WidgetCanvas::presetFile ("Blocked");
    blocked.createDirectory();
    // The canvas now differs from what "Keep" holds, so a write that reached the wrong file would
    // show in the comparison.
    canvas->addWidget ("spectrum", 0.0f, 0.0f, 2.0f, 1.0f, {});
    EXPECT_FALSE (canvas->writePreset ("Blocked"));
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (bytes (WidgetCanvas::presetFile ("Keep")), before);
}

TEST_F (LayoutFilesTest, PresetNamesAreCleanedTrimmedAndListedIgnoringCase)
{
    for (const auto* name : { "Zeta", "beta", "  Alpha  ", "My: Layout?" })
        ASSERT_TRUE (canvas->writePreset (name)) << name;

    EXPECT_TRUE (folder().getChildFile ("presets/My Layout.xml").existsAsFile());
    EXPECT_TRUE (folder().getChildFile ("presets/Alpha.xml").existsAsFile());
    // The colon and the question mark are dropped from "My: Layout?" and the outer spaces from "
    // Alpha  ". A case-sensitive sort would put "beta" last, after "Zeta".
    EXPECT_EQ (WidgetCanvas::listPresets(), juce::StringArray ({ "Alpha", "beta", "My Layout", "Zeta" }));

    // Neither a file in a subfolder nor one with another ending is listed, so the count stays at
    // 4.
    folder().getChildFile ("presets/sub").createDirectory();
    folder().getChildFile ("presets/sub/Inner.xml").replaceWithText ("<L/>");
    folder().getChildFile ("presets/notes.txt").replaceWithText ("x");
    EXPECT_EQ (WidgetCanvas::listPresets().size(), 4);

    struct Case { const char* name; bool exists; };
    // Names are cleaned the same way when looked up, so stray spaces and a line end still find
    // "Alpha". "///" has nothing left after cleaning and counts as no name, like the blank ones.
    // "sub" is a folder without a sub.xml beside it.
    const Case cases[] = { { "Alpha", true }, { " Alpha\r\n", true }, { "My: Layout?", true }, { "///", false },
                           { "", false }, { "   ", false }, { "../Alpha", false }, { "sub", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (WidgetCanvas::presetExists (c.name), c.exists);
    }

    EXPECT_FALSE (canvas->writePreset ("///"));
    EXPECT_FALSE (canvas->loadPreset ("///"));
    // A name that cleans to nothing gives an empty File, so a caller has to expect one.
    EXPECT_EQ (WidgetCanvas::presetFile ("///"), juce::File());
    EXPECT_TRUE (canvas->loadPreset ("  Alpha "));
}

TEST_F (LayoutFilesTest, NameFilesAndTheDirtyMarker)
{
    folder().createDirectory();
    // Spaces in front and a line end, as a text editor may leave them, are trimmed when the name
    // is read.
    folder().getChildFile ("active-preset.txt").replaceWithText ("   Wide Layout\r\n");
    EXPECT_EQ (WidgetCanvas::readActivePresetName(), juce::String ("Wide Layout"));

    // Storing a blank name deletes the file, so having no name is kept as a missing file.
    EXPECT_TRUE (WidgetCanvas::writeActivePresetName ("  "));
    EXPECT_FALSE (folder().getChildFile ("active-preset.txt").exists());
    EXPECT_EQ (WidgetCanvas::readActivePresetName(), juce::String());

    EXPECT_TRUE (WidgetCanvas::writeDefaultPresetName ("Mine"));
    EXPECT_EQ (bytes (folder().getChildFile ("default-preset.txt")), juce::String ("Mine"));

    // A folder in the file's place reads as no name instead of failing.
    folder().getChildFile ("active-preset.txt").createDirectory();
    EXPECT_EQ (WidgetCanvas::readActivePresetName(), juce::String());
    folder().getChildFile ("active-preset.txt").deleteRecursively();

    // No marker file means not dirty. Setting it writes the single character 1.
    EXPECT_FALSE (WidgetCanvas::isActivePresetDirty());
    EXPECT_TRUE (WidgetCanvas::setActivePresetDirty (true));
    EXPECT_EQ (bytes (folder().getChildFile ("active-preset-dirty")), juce::String ("1"));
    EXPECT_TRUE (WidgetCanvas::isActivePresetDirty());
    EXPECT_TRUE (WidgetCanvas::setActivePresetDirty (false));
    EXPECT_FALSE (WidgetCanvas::isActivePresetDirty());
}

TEST_F (LayoutFilesTest, DeletingAPresetClearsTheNamesThatNameIt)
{
    canvas->writePreset ("Both");
    canvas->writePreset ("Other");
    WidgetCanvas::writeDefaultPresetName ("Both");
    WidgetCanvas::writeActivePresetName ("Both");

    // "Other" is named in neither file, so both names must survive its deletion.
    EXPECT_TRUE (WidgetCanvas::deletePreset ("Other"));
    EXPECT_EQ (WidgetCanvas::readDefaultPresetName(), juce::String ("Both"));
    EXPECT_EQ (WidgetCanvas::readActivePresetName(), juce::String ("Both"));

    // The name is trimmed before it is compared with the stored ones; otherwise " Both " would
    // delete the preset and leave two names pointing at nothing.
    EXPECT_TRUE (WidgetCanvas::deletePreset (" Both "));
    EXPECT_FALSE (WidgetCanvas::presetExists ("Both"));
    EXPECT_FALSE (folder().getChildFile ("default-preset.txt").exists());
    EXPECT_FALSE (folder().getChildFile ("active-preset.txt").exists());
}

TEST_F (LayoutFilesTest, LoadingAPresetReplacesTheCanvasAndSavesTheWorkingLayout)
{
    canvas->addWidget ("spectrum", 0.0f, 0.0f, 2.0f, 1.0f, {});
    canvas->addWidget ("keyboard", 0.0f, 1.0f, 2.0f, 1.0f, {});
    ASSERT_TRUE (canvas->writePreset ("Two"));

    WidgetCanvas other (makeTestWidgetFactory());
    other.addWidget ("spectrum", 0.0f, 0.0f, 2.0f, 1.0f, {});
    // Puts a step into the history, so that the count of 0 below shows that loading a preset
    // clears it.
    other.pushUndoSnapshot();
    EXPECT_TRUE (other.loadPreset ("Two"));
    EXPECT_EQ (other.getNumFrames(), 2);
    EXPECT_EQ (other.getNumUndoSteps(), 0);
    // Until now only a preset was written, so this file can come only from loadPreset, which saves
    // the new canvas as the working layout.
    EXPECT_TRUE (folder().getChildFile ("layout.xml").existsAsFile());

    // A preset that is not there returns false before the canvas is touched.
    EXPECT_FALSE (other.loadPreset ("Missing"));
    EXPECT_EQ (other.getNumFrames(), 2);
}

TEST_F (LayoutFilesTest, ApplyPresetLookTakesOnlyTheLook)
{
    folder().getChildFile ("presets").createDirectory();
    folder().getChildFile ("presets/Look.xml").replaceWithText (
        "<TonefoldLayout themeMode=\"1\" uiSize=\"2\" aspectRatio=\"0.5625\" internalInstrument=\"cp80\" sourceMode=\"2\">"
        "<Widget type=\"spectrum\"/><Audio a=\"1\"/></TonefoldLayout>");

    canvas->addWidget ("keyboard", 0.0f, 0.0f, 2.0f, 1.0f, {});
    // Stands for the owner's current settings. The look is laid over these: themeMode 0 becomes
    // the preset's 1 and uiSize is added, while aspectRatio stays 0.0 and does not become 0.5625.
    canvas->onWriteLayoutExtras = [] (juce::XmlElement& layout, bool)
    {
        layout.setAttribute ("themeMode", 0);
        layout.setAttribute ("aspectRatio", 0.0);
        layout.createNewChildElement ("Audio");
    };

    std::unique_ptr<juce::XmlElement> applied;
    // Copies the element, since the reference is only good during the call.
    canvas->onReadLayoutExtras = [&] (const juce::XmlElement& e) { applied = std::make_unique<juce::XmlElement> (e); };

    canvas->applyPresetLook ("Look");
    ASSERT_NE (applied, nullptr);
    EXPECT_EQ (applied->getIntAttribute ("themeMode"), 1);
    EXPECT_EQ (applied->getIntAttribute ("uiSize"), 2);
    EXPECT_EQ (applied->getStringAttribute ("aspectRatio"), juce::String ("0.0"));
    EXPECT_FALSE (applied->hasAttribute ("sourceMode"));
    // Audio is left out altogether, although both the preset and the current document have one.
    EXPECT_EQ (applied->getChildByName ("Audio"), nullptr);
    // The preset's spectrum is not taken over; the keyboard stays the only widget.
    EXPECT_EQ (canvas->getNumFrames(), 1);
    EXPECT_EQ (canvas->getFrame (0)->typeId, juce::String ("keyboard"));
}

TEST_F (LayoutFilesTest, AnUnreadableWorkingLayoutIsKeptAside)
{
    folder().createDirectory();
    const auto file = folder().getChildFile ("layout.xml");
    // Begins with a closing tag, so no root element can be read from it.
    file.replaceWithText ("</TonefoldLayout> not a layout");

    LogCapture log;
    EXPECT_FALSE (canvas->loadWorkingLayout());
    // The file is moved, not copied: the original name is free again and the whole text is under
    // the .bad name.
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (bytes (folder().getChildFile ("layout.xml.bad")), juce::String ("</TonefoldLayout> not a layout"));
    EXPECT_EQ (log.lines().size(), 1);

    // Malformed UTF-8 never reaches the parser.
    const char bad[] = { '<', 'L', ' ', 'a', '=', '"', (char) 0xc3, '"', '/', '>' };
    file.replaceWithData (bad, sizeof (bad));
    EXPECT_FALSE (canvas->loadWorkingLayout());

    file.create();
    EXPECT_FALSE (canvas->loadWorkingLayout());
    EXPECT_TRUE (file.exists()); // an empty file is not kept aside
}

TEST_F (LayoutFilesTest, ASaveDuringAReadWritesNothing)
{
    ASSERT_TRUE (canvas->saveWorkingLayout());
    const auto before = bytes (folder().getChildFile ("layout.xml"));

    // Starts as true, so the false expected below also proves that the callback ran.
    bool saved = true;
    // Runs inside readLayout. A save at this point must be refused, or a layout that is still
    // being read would replace the stored one.
    canvas->onReadLayoutExtras = [&] (const juce::XmlElement&) { saved = canvas->saveWorkingLayout(); };

    auto element = juce::parseXML ("<L><Widget type=\"spectrum\"/></L>");
    canvas->readLayout (*element, true);

    EXPECT_FALSE (saved);
    EXPECT_EQ (bytes (folder().getChildFile ("layout.xml")), before);
    // The refusal ends with the read; the same call works again afterwards.
    EXPECT_TRUE (canvas->saveWorkingLayout());
}

//==============================================================================
TEST_F (LayoutFilesTest, StartupFallsBackFromWorkingLayoutToDefaultPresetToDefaultSet)
{
    // First start: seeded, and "Wide Layout" opens.
    canvas->openStartupLayout();
    // "Wide Layout" has four widgets and the default set six, so the count tells which source was
    // opened here and below.
    EXPECT_EQ (canvas->getNumFrames(), 4);
    EXPECT_EQ (canvas->getCols(), 12);
    EXPECT_EQ (WidgetCanvas::readDefaultPresetName(), juce::String ("Wide Layout"));
    EXPECT_TRUE (folder().getChildFile (".factory-seeded-v2").existsAsFile());

    // A working layout with widgets wins.
    canvas->addDefaultWidgets();
    canvas->saveWorkingLayout();
    WidgetCanvas second (makeTestWidgetFactory());
    second.openStartupLayout();
    EXPECT_EQ (second.getNumFrames(), 6);

    // An empty working layout and no default preset: the default set.
    second.clearAll();
    second.saveWorkingLayout();
    // A blank name deletes the default's file. The layout folder has already been seeded, so the
    // next start does not name a default again and falls through to the default set.
    WidgetCanvas::writeDefaultPresetName ({});
    WidgetCanvas third (makeTestWidgetFactory());
    third.openStartupLayout();
    EXPECT_EQ (third.getNumFrames(), 6);
}

TEST_F (LayoutFilesTest, SeedingKeepsTheUsersPresetsAndDefault)
{
    // "Meter Layout" is also the name of a factory layout, so seeding meets a file that is already
    // there. It must leave that file alone and add only the other three.
    canvas->addWidget ("spectrum", 0.0f, 0.0f, 2.0f, 1.0f, {});
    canvas->writePreset ("Meter Layout");
    const auto users = bytes (WidgetCanvas::presetFile ("Meter Layout"));
    WidgetCanvas::writeDefaultPresetName ("Meter Layout");

    EXPECT_TRUE (WidgetCanvas::seedFactoryPresets());
    EXPECT_EQ (bytes (WidgetCanvas::presetFile ("Meter Layout")), users);
    EXPECT_EQ (WidgetCanvas::readDefaultPresetName(), juce::String ("Meter Layout"));
    EXPECT_EQ (WidgetCanvas::listPresets(), juce::StringArray ({ "Meter Layout", "Mobile Layout", "Teaching Layout", "Wide Layout" }));

    // Once the marker exists, a deleted factory layout stays deleted.
    WidgetCanvas::deletePreset ("Wide Layout");
    EXPECT_TRUE (WidgetCanvas::seedFactoryPresets());
    EXPECT_FALSE (WidgetCanvas::presetExists ("Wide Layout"));
}

TEST_F (LayoutFilesTest, AFailedSeedLeavesNoMarkerAndTheNextStartCompletes)
{
    // A folder where the preset file should go makes this one write fail.
    WidgetCanvas::presetsFolder().getChildFile ("Mobile Layout.xml").createDirectory();

    LogCapture log;
    EXPECT_FALSE (WidgetCanvas::seedFactoryPresets());
    // The marker is what stops later seeding, so it may be written only after a complete run. With
    // it missing, the next call tries again.
    EXPECT_FALSE (folder().getChildFile (".factory-seeded-v2").exists());
    // One failed layout does not undo the others.
    EXPECT_TRUE (WidgetCanvas::presetExists ("Wide Layout"));
    EXPECT_FALSE (log.lines().isEmpty());

    WidgetCanvas::presetsFolder().getChildFile ("Mobile Layout.xml").deleteRecursively();
    EXPECT_TRUE (WidgetCanvas::seedFactoryPresets());
    EXPECT_TRUE (folder().getChildFile (".factory-seeded-v2").existsAsFile());
    EXPECT_TRUE (WidgetCanvas::presetExists ("Mobile Layout"));
}

TEST_F (LayoutFilesTest, SeededPresetsLackTheRemovedAttributesAndOpenWithTheirWidgets)
{
    ASSERT_TRUE (WidgetCanvas::seedFactoryPresets());

    struct Case { const char* name; int widgets, cols, rows; };
    // The number of widgets and the grid that each preset must open with.
    const Case cases[] = { { "Wide Layout", 4, 12, 8 }, { "Meter Layout", 5, 20, 20 },
                           { "Mobile Layout", 3, 20, 20 }, { "Teaching Layout", 5, 12, 8 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = bytes (WidgetCanvas::presetFile (c.name));
        const auto e = juce::parseXML (text);
        ASSERT_NE (e, nullptr);

        // These keys must be missing from the root element of the stored preset. The loop names
        // the key that fails.
        for (const auto* key : { "winX", "winY", "canvasBgImage", "canvasBgFit", "canvasBgDim", "sourceMode", "pluginMode", "glowAmount" })
            EXPECT_FALSE (e->hasAttribute (key)) << key;

        EXPECT_EQ (e->getChildByName ("Audio"), nullptr);
        EXPECT_TRUE (e->hasAttribute ("internalInstrument"));
        EXPECT_TRUE (e->hasAttribute ("aspectRatio"));

        LogCapture log;
        ASSERT_TRUE (canvas->loadPreset (c.name));
        EXPECT_EQ (canvas->getNumFrames(), c.widgets);
        EXPECT_EQ (canvas->getCols(), c.cols);
        EXPECT_EQ (canvas->getRows(), c.rows);
        // The stored presets still carry the older glow values, which agree within each layout.
        // Loading one therefore logs the "uniform" line and leaves each widget at -1, following
        // the app setting.
        EXPECT_TRUE (log.lines().joinIntoString ("|").contains ("uniform")) << log.lines().joinIntoString ("|");

        for (int i = 0; i < canvas->getNumFrames(); ++i)
            EXPECT_EQ (canvas->getFrame (i)->getWidget()->getGlowMode(), -1);
    }

    // 0.5625 is 9 divided by 16. It is compared as text, so the stored form counts too.
    EXPECT_EQ (juce::parseXML (bytes (WidgetCanvas::presetFile ("Mobile Layout")))->getStringAttribute ("aspectRatio"),
               juce::String ("0.5625"));
}

TEST_F (LayoutFilesTest, DefaultWidgetsReplaceTheCanvasAndItsHistory)
{
    canvas->addWidget ("spectrum", 0.0f, 0.0f, 2.0f, 1.0f, {});
    // Leaves a popped-out widget and an undo step behind, both of which the default set must clear
    // away.
    canvas->popOut (canvas->getFrame (0));
    canvas->pushUndoSnapshot();

    canvas->addDefaultWidgets();
    EXPECT_FALSE (canvas->hasPopOuts());
    EXPECT_EQ (canvas->getNumFrames(), 6);
    EXPECT_EQ (canvas->getNumUndoSteps(), 0);
    EXPECT_EQ (canvas->getFrame (5)->typeId, juce::String ("keyboard"));
    // Top edge plus height: the keyboard, the last of the six, ends exactly at row 8.
    EXPECT_FLOAT_EQ (canvas->getFrame (5)->gy + canvas->getFrame (5)->gh, 8.0f);
    // Unlike loading a preset, placing the default set does not save the working layout.
    EXPECT_FALSE (folder().getChildFile ("layout.xml").exists());
}
} // namespace

namespace
{
using tonefold::test::allStandIns;
using tonefold::test::hangTimeoutMs;
using tonefold::test::hostileXmlFiles;
using tonefold::test::nameOf;
using tonefold::test::placeStandIn;
using tonefold::test::returnsWithin;

TEST_F (LayoutFilesTest, HostileXmlAsTheLayoutOrAPresetReadsAsNothingAndReturns)
{
    // Fills the canvas first, so that a hostile file which cleared or added widgets would change
    // the count.
    canvas->addDefaultWidgets();
    const auto before = canvas->getNumFrames();

    for (const auto& hostile : hostileXmlFiles())
    {
        SCOPED_TRACE (hostile.name);
        const auto layout = WidgetCanvas::layoutFilePath();
        const auto preset = WidgetCanvas::presetFile ("Hostile");
        ASSERT_TRUE (layout.replaceWithData (hostile.bytes.getData(), hostile.bytes.getSize()));
        ASSERT_TRUE (preset.replaceWithData (hostile.bytes.getData(), hostile.bytes.getSize()));

        LogCapture log;
        // Runs both loads under a time limit, so a parser that never comes back is a failed test
        // and not a stuck run.
        returnsWithin (hangTimeoutMs, [&]
        {
            EXPECT_FALSE (canvas->loadWorkingLayout());
            EXPECT_FALSE (canvas->loadPreset ("Hostile"));
        }, hostile.name.toRawUTF8());
        EXPECT_EQ (canvas->getNumFrames(), before);
        // The working layout is kept aside under the .bad name, as with other content that cannot
        // be parsed.
        EXPECT_TRUE (layout.getSiblingFile ("layout.xml.bad").existsAsFile());
    }
}

TEST_F (LayoutFilesTest, WhatIsNotARegularFileWithinTheCapIsNothingStoredWithOneLogLine)
{
    canvas->addDefaultWidgets();
    const auto before = canvas->getNumFrames();

    for (const auto standIn : allStandIns())
    {
        SCOPED_TRACE (nameOf (standIn));
        // The four files that are read below, each exactly once: the working layout, one preset
        // and the two name files.
        const juce::File files[] = { WidgetCanvas::layoutFilePath(), WidgetCanvas::presetFile ("Odd"),
                                     WidgetCanvas::activePresetFilePath(), WidgetCanvas::defaultPresetFilePath() };

        for (const auto& f : files)
            ASSERT_TRUE (placeStandIn (standIn, f)) << f.getFullPathName();

        LogCapture log;
        returnsWithin (hangTimeoutMs, [&]
        {
            EXPECT_FALSE (canvas->loadWorkingLayout());
            EXPECT_FALSE (canvas->loadPreset ("Odd"));
            EXPECT_EQ (WidgetCanvas::readActivePresetName(), "");
            EXPECT_EQ (WidgetCanvas::readDefaultPresetName(), "");
        }, nameOf (standIn));
        EXPECT_EQ (canvas->getNumFrames(), before);

        for (const auto& f : files)
        {
            // One line for each file, starting with its path, which makes the four lines counted
            // after the loop.
            EXPECT_EQ (log.countStartingWith (f.getFullPathName()), 1) << log.lines().joinIntoString ("\n");
            EXPECT_FALSE (f.getSiblingFile (f.getFileName() + ".bad").exists());
            EXPECT_TRUE (::unlink (f.getFullPathName().toRawUTF8()) == 0 || f.deleteRecursively());
        }

        EXPECT_EQ (log.lines().size(), 4) << log.lines().joinIntoString ("\n");
    }

    const auto layout = WidgetCanvas::layoutFilePath();
    juce::FileOutputStream out (layout);
    // Moving past the end before writing four bytes gives a file four bytes over the cap without
    // filling in the rest by hand.
    ASSERT_TRUE (out.openedOk() && out.setPosition (WidgetCanvas::maxLayoutFileBytes) && out.writeText ("<x/>", false, false, nullptr));
    // The stream is still open while the canvas reads, so its buffer has to be written out first.
    out.flush();

    LogCapture log;
    EXPECT_FALSE (canvas->loadWorkingLayout());
    EXPECT_EQ (log.lines().size(), 1);
}

TEST_F (LayoutFilesTest, AWorkingLayoutThatIsThereButCannotBeReadIsKeptNotOverwritten)
{
    for (const auto kind : tonefold::test::allUnreadables())
    {
        SCOPED_TRACE (tonefold::test::nameOf (kind));
        // Both files are removed at the start of each round, so a .bad file from the kind before
        // cannot pass for this one's.
        const auto layout = WidgetCanvas::layoutFilePath();
        const auto aside = layout.getSiblingFile ("layout.xml.bad");
        ::unlink (aside.getFullPathName().toRawUTF8());
        ::unlink (layout.getFullPathName().toRawUTF8());

        // A kind that cannot be made on this system or by this user is passed over.
        if (! tonefold::test::placeUnreadable (kind, layout, WidgetCanvas::maxLayoutFileBytes))
            continue;

        // Has to be asked before the load, which moves the entry away from this path.
        const auto wasLink = layout.isSymbolicLink();

        LogCapture log;
        returnsWithin (hangTimeoutMs, [&] { EXPECT_FALSE (canvas->loadWorkingLayout()); }, tonefold::test::nameOf (kind));
        // One line only, and it must name the file under which the layout was kept.
        ASSERT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");
        EXPECT_TRUE (log.lines()[0].startsWith ("Layouts: ")) << log.lines()[0];
        EXPECT_TRUE (log.lines()[0].contains ("layout.xml.bad")) << log.lines()[0];

        // The next edit saves a layout of its own; the kept file stays as it was.
        canvas->addDefaultWidgets();
        EXPECT_TRUE (canvas->saveWorkingLayout());
        // The new layout is a regular file of its own. A save through a link left in place would
        // have written into the link's target.
        EXPECT_TRUE (layout.existsAsFile() && ! layout.isSymbolicLink());
        // A link is kept as a link, so the entry was renamed and its content not copied.
        EXPECT_EQ (aside.isSymbolicLink(), wasLink);

        if (! wasLink)
        {
            // The file was made one byte larger than the cap, and it must be kept whole, not cut
            // to what may be read.
            EXPECT_EQ (aside.getSize(), WidgetCanvas::maxLayoutFileBytes + 1);
        }
    }
}

TEST_F (LayoutFilesTest, PresetNamesThatAreNotUtf8AreLeftOutOfTheList)
{
    ASSERT_TRUE (canvas->writePreset ("Mine"));
    // c0 80 is an overlong form that UTF-8 forbids, and the bytes ff and fe do not occur in UTF-8
    // at all. Neither name can be turned into text that would find the file again.
    const tonefold::test::RawNamedFiles odd (WidgetCanvas::presetsFolder(), { "bad\xc0\x80name.xml", "\xff\xfe.xml" });
    // Without the odd files in the folder, the comparison below would pass and show nothing.
    ASSERT_TRUE (odd.wereMade());

    EXPECT_EQ (WidgetCanvas::listPresets(), juce::StringArray ("Mine"));
}
} // namespace
