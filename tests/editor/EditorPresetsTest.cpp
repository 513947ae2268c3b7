/*
 * Checks how named layouts are opened, saved, renamed, duplicated, deleted and made the default,
 * and what each step leaves on disk. The tests mostly skip the popup: they build the menu model or
 * pass an item id to handleLayoutsMenuResult(), then answer the card if one opens. Results are
 * read from the preset files, the active and default name files, the dirty marker, the working
 * layout and the visible controls, which have to agree. PresetsRig gives each test, and each pass
 * of most loops, a fresh editor to start from.
 */
#include "editor/EditorHarness.h"
#include "platform/DesktopTrash.h"

#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/OpenMenus.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
using Editor = TonefoldEditor;

// The card shows this one text for every refused name, whatever the reason, so the tests compare
// against a single constant.
const juce::String refusedMessage ("A layout name can't contain a slash, a backslash or \"..\".");

/** A plug-in editor on a folder without factory layouts, with the presets it is given. */
struct PresetsRig
{
    // Each preset is written from the canvas as it stands after opening, so presets made here
    // differ only in name. None of them becomes active. The checks are EXPECT because the ASSERT
    // macros return from the function, which a constructor does not allow.
    explicit PresetsRig (std::initializer_list<const char*> presets = {})
    {
        harness.skipFactoryLayouts();
        harness.openEditor();

        for (auto* name : presets)
            EXPECT_TRUE (editor().canvas->writePreset (name)) << name;
    }

    Editor& editor()                      { return *harness.editor; }
    WidgetCanvas& canvas()                { return *harness.editor->canvas; }
    PromptDialog& prompt()                { return harness.editor->promptDialog; }
    // Only builds the path, so it also serves for presets that should not exist.
    juce::File preset (const juce::String& name) const   { return harness.file ("presets").getChildFile (name + ".xml"); }
    // This file stands for the dirty flag on disk: it is there while the layout has unsaved
    // changes and gone once it is clean.
    juce::File marker() const             { return harness.file ("active-preset-dirty"); }

    juce::String promptText (const char* id)
    {
        if (auto* label = dynamic_cast<juce::Label*> (prompt().findChildWithID (id)))
            return label->getText();

        if (auto* field = dynamic_cast<juce::TextEditor*> (prompt().findChildWithID (id)))
            return field->getText();

        return "<none>";
    }

    /** Types into the open text card and presses its accept button. */
    void answer (const juce::String& text)
    {
        auto* field = dynamic_cast<juce::TextEditor*> (prompt().findChildWithID ("textField"));
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its next
        // check.
        ASSERT_NE (field, nullptr);
        field->setText (text, false);
        prompt().accept();
    }

    /** Makes the active preset tied and dirty, as after loading and editing it. */
    void makeActive (const juce::String& name, bool dirty)
    {
        // On a fresh rig, passing false for dirty leaves no marker, since marking a state that
        // already holds writes nothing.
        editor().setActivePresetName (name);
        editor().markLayoutDirty (dirty);
    }

    // Lists files and folders at any depth, relative to the harness folder, as in
    // "presets/Jazz.xml". Sorting makes the result comparable, because a directory search gives no
    // fixed order. Anything written beside the presets folder is not seen here.
    juce::StringArray presetFiles() const
    {
        juce::StringArray names;

        for (const auto& f : harness.file ("presets").findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            names.add (f.getRelativePathFrom (harness.folder.get()));

        names.sort (true);
        return names;
    }

    EditorHarness harness;
    // Declared after the harness but built before the constructor body runs, so it is in place
    // when the editor opens.
    LogCapture log;
};

struct ItemState
{
    const char* text;
    bool enabled;
    bool ticked;
};

// Checks only the ids it is given, so a case can name just the items that matter to it. An id
// missing from the menu ends the check, as there is no item to read from.
void expectItems (const MenuModel& menu, const std::vector<std::pair<int, ItemState>>& expected)
{
    for (const auto& [id, state] : expected)
    {
        SCOPED_TRACE (state.text);
        const auto* item = menu.findItem (id);
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->text, juce::String (state.text));
        EXPECT_EQ (item->enabled, state.enabled);
        EXPECT_EQ (item->ticked, state.ticked);
    }
}
} // namespace

//==============================================================================
TEST (EditorPresetsTest, TheLayoutsMenuFollowsTheState)
{
    {
        SCOPED_TRACE ("no presets, nothing active");
        PresetsRig rig;
        // The preset names and the default name are passed in, while the active name, the dirty
        // flag and the popped-out widgets come from the editor. With both arguments empty, the
        // items that need an active preset must be disabled.
        const auto menu = rig.editor().buildLayoutsMenu ({}, {});

        EXPECT_EQ (menu.getTexts(), juce::StringArray ({ "Your layouts", "---", "New layout", "Save changes", "Save as new...",
                                                         "Rename...", "Duplicate", "Set as default", "---", "Delete layout",
                                                         "---", "Bring all back" }));
        expectItems (menu, { { Editor::newLayoutItem, { "New layout", true, false } },
                             { Editor::saveChangesItem, { "Save changes", false, false } },
                             { Editor::saveAsNewItem, { "Save as new...", true, false } },
                             { Editor::renameItem, { "Rename...", false, false } },
                             { Editor::duplicateItem, { "Duplicate", false, false } },
                             { Editor::defaultItem, { "Set as default", false, false } },
                             { Editor::deleteItem, { "Delete layout", false, false } },
                             { Editor::bringAllBackItem, { "Bring all back", false, false } } });
    }

    {
        SCOPED_TRACE ("the active preset is the default and dirty");
        PresetsRig rig ({ "Alpha", "Beta" });
        rig.makeActive ("Beta", true);
        // A preset's id is firstPresetItem plus its place in the list, so "Beta" at index 1 gets
        // firstPresetItem + 1. It is ticked for being active and carries the suffix for being the
        // default; the two marks are independent, as the next case shows.
        const auto menu = rig.editor().buildLayoutsMenu ({ "Alpha", "Beta" }, "Beta");

        expectItems (menu, { { Editor::firstPresetItem, { "Alpha", true, false } },
                             { Editor::firstPresetItem + 1, { "Beta   (default)", true, true } },
                             { Editor::saveChangesItem, { "Save changes", true, false } },
                             { Editor::renameItem, { "Rename...", true, false } },
                             { Editor::duplicateItem, { "Duplicate", true, false } },
                             { Editor::defaultItem, { "Unset as default", true, false } },
                             { Editor::deleteItem, { "Delete layout", true, false } } });
    }

    {
        SCOPED_TRACE ("active and clean, another preset is the default, a widget popped out");
        PresetsRig rig ({ "Alpha", "Beta" });
        rig.makeActive ("Alpha", false);
        // A popped-out widget is what enables "Bring all back"; choosing the item below must put
        // it back.
        rig.canvas().popOut (rig.canvas().getFrame (0));
        const auto menu = rig.editor().buildLayoutsMenu ({ "Alpha", "Beta" }, "Beta");

        expectItems (menu, { { Editor::firstPresetItem, { "Alpha", true, true } },
                             { Editor::firstPresetItem + 1, { "Beta   (default)", true, false } },
                             { Editor::saveChangesItem, { "Save changes", false, false } },
                             { Editor::defaultItem, { "Set as default", true, false } },
                             { Editor::bringAllBackItem, { "Bring all back", true, false } } });

        rig.editor().handleLayoutsMenuResult (Editor::bringAllBackItem, { "Alpha", "Beta" }, "Beta");
        EXPECT_FALSE (rig.canvas().hasPopOuts());
    }
}

TEST (EditorPresetsTest, OpeningAPresetMakesItActiveAndClean)
{
    PresetsRig rig ({ "Alpha", "Beta" });
    // Starting dirty shows that opening another preset drops the unsaved state of the old one,
    // marker included, without asking.
    rig.makeActive ("Alpha", true);
    ASSERT_TRUE (rig.marker().existsAsFile());

    // The id is turned back into a name through the list passed here, so it has to be the list the
    // menu was built with: index 1 gives "Beta".
    rig.editor().handleLayoutsMenuResult (Editor::firstPresetItem + 1, { "Alpha", "Beta" }, {});

    EXPECT_EQ (rig.editor().activePresetName, "Beta");
    EXPECT_FALSE (rig.editor().activePresetDirty);
    EXPECT_FALSE (rig.marker().exists());
    EXPECT_EQ (rig.harness.file ("active-preset.txt").loadFileAsString(), "Beta");
    EXPECT_EQ (rig.editor().layoutButton.getButtonText(), "BETA");
    EXPECT_FALSE (rig.editor().saveLayoutButton.isVisible());

    // Ids past the list the menu was built with, and results of a dismissed menu, do nothing.
    for (auto result : { Editor::firstPresetItem + 2, 0, -1 })
    {
        // With two names the last valid id is firstPresetItem + 1, so firstPresetItem + 2 is the
        // first one past the end. A dismissed JUCE menu returns 0.
        rig.editor().handleLayoutsMenuResult (result, { "Alpha", "Beta" }, {});
        EXPECT_EQ (rig.editor().activePresetName, "Beta") << result;
    }

    // A preset that went missing after the menu was built changes nothing but says so.
    rig.preset ("Alpha").deleteFile();
    // The passed list still holds "Alpha", so the id is valid and the failure shows only when the
    // file is opened.
    rig.editor().handleLayoutsMenuResult (Editor::firstPresetItem, { "Alpha", "Beta" }, {});
    EXPECT_EQ (rig.editor().activePresetName, "Beta");
    EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), "Could not open the layout \"Alpha\".");
}

TEST (EditorPresetsTest, SaveAsStoresTheCanvasUnderTheStoredName)
{
    PresetsRig rig;
    rig.editor().markLayoutDirty (true);

    rig.editor().handleLayoutsMenuResult (Editor::saveAsNewItem, {}, {});
    ASSERT_TRUE (rig.prompt().isVisible());
    EXPECT_FALSE (rig.prompt().isConfirmMode());
    EXPECT_EQ (rig.promptText ("title"), "Save Layout As");
    EXPECT_EQ (rig.promptText ("message"), "Name this layout");
    EXPECT_EQ (rig.promptText ("textField"), "My Layout");
    // The card covers the whole editor, not just the part its text needs.
    EXPECT_EQ (rig.prompt().getBounds(), rig.editor().getLocalBounds());

    // Characters a file name cannot hold are dropped; the stored name becomes the active one.
    rig.answer ("  Live: set  ");

    // "  Live: set  " loses its outer spaces and then the colon, which leaves "Live set". The
    // file, the active name and the button all have to use that form, or the next start would look
    // for a file that is not there.
    EXPECT_TRUE (rig.preset ("Live set").existsAsFile());
    EXPECT_EQ (rig.editor().activePresetName, "Live set");
    EXPECT_EQ (rig.harness.file ("active-preset.txt").loadFileAsString(), "Live set");
    EXPECT_FALSE (rig.editor().activePresetDirty);
    EXPECT_FALSE (rig.marker().exists());
    EXPECT_EQ (rig.editor().layoutButton.getButtonText(), "LIVE SET");
    EXPECT_FALSE (rig.editor().saveLayoutButton.isVisible());

    // The list now comes from disk, so this also shows that the new file is found as a preset and
    // matches the active name.
    const auto menu = rig.editor().buildLayoutsMenu (WidgetCanvas::listPresets(), {});
    ASSERT_NE (menu.findItem (Editor::firstPresetItem), nullptr);
    EXPECT_TRUE (menu.findItem (Editor::firstPresetItem)->ticked);

    // An empty answer is ignored.
    rig.editor().showSaveLayoutAsPrompt ({});
    rig.answer ("   ");
    EXPECT_FALSE (rig.prompt().isVisible());
    EXPECT_EQ (rig.presetFiles(), juce::StringArray ({ "presets/Live set.xml" }));
}

TEST (EditorPresetsTest, RefusedNamesReachNoFile)
{
    // The names cover separators of both kinds, "..", with and without a separator, an absolute
    // path and a leading tilde. The last two consist only of characters that are dropped, so no
    // name would be left.
    for (const auto* typed : { "a/b", "..\\up", "../up", "x..y", "/tmp/abs", "~home", "???", "::" })
    {
        SCOPED_TRACE (typed);
        PresetsRig rig ({ "Alpha" });
        rig.makeActive ("Alpha", true);
        const auto before = rig.presetFiles();
        // Counts everything below the harness folder, because a name such as "../up" would land
        // beside the presets folder, where presetFiles() does not look.
        const auto filesBefore = rig.harness.folder.get().findChildFiles (juce::File::findFilesAndDirectories, true, "*").size();

        rig.editor().showSaveLayoutAsPrompt ({});
        rig.answer (typed);

        // The card shows again with the text as typed and says why.
        ASSERT_TRUE (rig.prompt().isVisible());
        EXPECT_EQ (rig.promptText ("title"), "Save Layout As");
        EXPECT_EQ (rig.promptText ("message"), refusedMessage);
        EXPECT_EQ (rig.promptText ("textField"), juce::String (typed).trim());

        EXPECT_EQ (rig.presetFiles(), before);
        EXPECT_EQ (rig.harness.folder.get().findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(), filesBefore);
        // A refusal must also leave the active name and the dirty flag alone, or unsaved changes
        // would no longer be offered for saving.
        EXPECT_EQ (rig.editor().activePresetName, "Alpha");
        EXPECT_TRUE (rig.editor().activePresetDirty);

        // Renaming refuses it alike.
        rig.prompt().cancel();
        // The refused card is still open, so it is cancelled first; the rename card then starts
        // afresh with its own title.
        rig.editor().showRenameLayoutPrompt();
        rig.answer (typed);
        ASSERT_TRUE (rig.prompt().isVisible());
        EXPECT_EQ (rig.promptText ("title"), "Rename Layout");
        EXPECT_EQ (rig.promptText ("message"), refusedMessage);
        EXPECT_EQ (rig.presetFiles(), before);
        EXPECT_EQ (rig.editor().activePresetName, "Alpha");
    }
}

TEST (EditorPresetsTest, NamesFromTheNameFilesPassTheSameRule)
{
    // Returns the trimmed name, or an empty string for a name that cannot be used, so callers can
    // treat refused and empty alike.
    EXPECT_EQ (Editor::storablePresetName ("  Wide  "), "Wide");
    EXPECT_EQ (Editor::storablePresetName ("../Wide"), "");
    EXPECT_EQ (Editor::storablePresetName (""), "");

    // An active name that leads out of the presets folder counts as none at start-up.
    PresetsRig rig ({ "Wide" });
    // The name file is read when the editor opens, so it is changed while the editor is closed.
    rig.harness.closeEditor();
    // This path leads back to the existing Wide.xml, so the name is turned down for its form and
    // not because the file is missing.
    rig.harness.file ("active-preset.txt").replaceWithText ("../presets/Wide");
    rig.harness.openEditor();
    EXPECT_EQ (rig.editor().activePresetName, "");

    rig.harness.closeEditor();
    rig.harness.file ("active-preset.txt").replaceWithText ("Wide");
    rig.harness.openEditor();
    EXPECT_EQ (rig.editor().activePresetName, "Wide");
}

TEST (EditorPresetsTest, ReplacingAnotherPresetAsksFirst)
{
    struct Case
    {
        const char* what;
        int menuItem;        // how the card is opened
        bool confirm;
    };

    for (const auto& c : { Case { "save as, replaced", Editor::saveAsNewItem, true },
                           Case { "save as, cancelled", Editor::saveAsNewItem, false },
                           Case { "duplicate, replaced", Editor::duplicateItem, true },
                           Case { "rename, replaced", Editor::renameItem, true },
                           Case { "rename, cancelled", Editor::renameItem, false } })
    {
        SCOPED_TRACE (c.what);
        PresetsRig rig ({ "Mine", "Other" });
        // The attribute tells the old content from a saved canvas: it disappears only if the file
        // is really written again.
        rig.preset ("Other").replaceWithText ("<TonefoldLayout marker=\"old\"/>");
        rig.makeActive ("Mine", true);

        rig.editor().handleLayoutsMenuResult (c.menuItem, { "Mine", "Other" }, {});
        ASSERT_TRUE (rig.prompt().isVisible());
        // The first accept only brings up the question. Nothing is written until the second accept
        // below, which answers it.
        rig.answer ("Other");

        ASSERT_TRUE (rig.prompt().isVisible());
        EXPECT_TRUE (rig.prompt().isConfirmMode());
        EXPECT_EQ (rig.promptText ("title"), "Replace layout?");
        EXPECT_EQ (rig.promptText ("message"), "A layout named \"Other\" already exists. Replace it?");

        if (c.confirm)
            rig.prompt().accept();
        else
            rig.prompt().cancel();

        EXPECT_FALSE (rig.prompt().isVisible());
        const auto replaced = ! rig.preset ("Other").loadFileAsString().contains ("marker=\"old\"");
        EXPECT_EQ (replaced, c.confirm);
        // Confirming makes "Other" active and clean, for a rename too; cancelling keeps "Mine"
        // active with its unsaved changes.
        EXPECT_EQ (rig.editor().activePresetName, c.confirm ? "Other" : "Mine");
        EXPECT_EQ (rig.editor().activePresetDirty, ! c.confirm);
        EXPECT_TRUE (rig.preset ("Mine").existsAsFile()) << "the preset it came from stays";
    }
}

TEST (EditorPresetsTest, SaveChangesTheButtonAndCtrlSWriteTheActivePreset)
{
    // The three ways to save must end in the same state, so they share one set of checks.
    enum How { menu, button, keys };

    for (auto how : { menu, button, keys })
    {
        SCOPED_TRACE ((int) how);
        PresetsRig rig ({ "Mine" });
        rig.preset ("Mine").replaceWithText ("<TonefoldLayout marker=\"old\"/>");
        rig.makeActive ("Mine", true);
        rig.editor().resized();
        EXPECT_TRUE (rig.editor().saveLayoutButton.isVisible());
        EXPECT_TRUE (rig.marker().existsAsFile());

        if (how == menu)
            rig.editor().handleLayoutsMenuResult (Editor::saveChangesItem, { "Mine" }, {});
        else if (how == button)
            rig.editor().saveLayoutButton.triggerClick();
        else
            EXPECT_TRUE (rig.editor().keyPressed (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 's')));

        // The menu and the key act at once, but the button's click is posted, so the state is
        // awaited for all three.
        runMessagesUntil ([&] { return ! rig.editor().activePresetDirty; }, 2000);

        EXPECT_FALSE (rig.prompt().isVisible());
        EXPECT_FALSE (rig.preset ("Mine").loadFileAsString().contains ("marker=\"old\""));
        EXPECT_FALSE (rig.editor().activePresetDirty);
        EXPECT_FALSE (rig.marker().exists());
        EXPECT_FALSE (rig.editor().saveLayoutButton.isVisible());
        EXPECT_EQ (rig.editor().activePresetName, "Mine");
    }

    // Without an active preset the button asks for a name.
    PresetsRig rig;
    // The fresh rig has no active name, so there is no file to write to and the button falls back
    // to the save-as card.
    rig.editor().saveLayoutButton.triggerClick();
    runMessagesUntil ([&] { return rig.prompt().isVisible(); }, 2000);
    EXPECT_EQ (rig.promptText ("title"), "Save Layout As");
    EXPECT_EQ (rig.promptText ("textField"), "My Layout");
}

TEST (EditorPresetsTest, FailedWritesKeepTheStateAndSaySo)
{
    // The tests may run as root, whom permissions do not stop: a folder standing where the preset
    // file goes makes every write and delete of it fail instead.
    PresetsRig rig ({ "Blocked" });
    // The file has to go first, since the folder takes over the very same path, "Blocked.xml".
    rig.preset ("Blocked").deleteFile();
    ASSERT_TRUE (rig.preset ("Blocked").createDirectory().wasOk());
    rig.makeActive ("Blocked", true);

    struct Case
    {
        const char* what;
        std::function<void()> act;
    };

    // The three entries reach the same write from different places. The last one answers the card
    // with the active preset's own name, and that single accept leads straight to the write.
    const std::vector<Case> saves {
        { "save changes", [&] { rig.editor().handleLayoutsMenuResult (Editor::saveChangesItem, { "Blocked" }, {}); } },
        { "save button", [&] { rig.editor().saveLayoutButton.onClick(); } },
        { "save as onto itself", [&] { rig.editor().showSaveLayoutAsPrompt ({}); rig.answer ("Blocked"); } },
    };

    for (const auto& c : saves)
    {
        SCOPED_TRACE (c.what);
        rig.log.clear();
        // All cases expect the same text, so the old toast is run out and the log cleared first.
        // Otherwise a message from the case before could pass for a new one.
        letNoticesRunOut (rig.editor().recordOverlay.getToast());
        c.act();

        EXPECT_EQ (rig.editor().activePresetName, "Blocked");
        EXPECT_TRUE (rig.editor().activePresetDirty);
        EXPECT_TRUE (rig.marker().existsAsFile());
        EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), "Could not save the layout \"Blocked\".");
        EXPECT_TRUE (rig.log.lines().joinIntoString ("\n").contains ("Could not save the layout \"Blocked\"."));
    }

    // A rename whose target cannot be written keeps the old name.
    ASSERT_TRUE (rig.preset ("Elsewhere").createDirectory().wasOk());
    letNoticesRunOut (rig.editor().recordOverlay.getToast());
    // The write fails, so the editor must not move on to "Elsewhere": its name would then point to
    // a preset that was never stored.
    rig.editor().showRenameLayoutPrompt();
    rig.answer ("Elsewhere");
    EXPECT_EQ (rig.editor().activePresetName, "Blocked");
    EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), "Could not save the layout \"Elsewhere\".");

    // A delete that fails changes nothing.
    const auto framesBefore = rig.canvas().getNumFrames();
    letNoticesRunOut (rig.editor().recordOverlay.getToast());
    rig.editor().handleLayoutsMenuResult (Editor::deleteItem, { "Blocked" }, {});
    // The name, the dirty flag, the canvas and the name file are all checked, because a successful
    // delete resets each of them. A partial reset would lose the user's layout although its preset
    // is still there.
    EXPECT_EQ (rig.editor().activePresetName, "Blocked");
    EXPECT_TRUE (rig.editor().activePresetDirty);
    EXPECT_EQ (rig.canvas().getNumFrames(), framesBefore);
    EXPECT_EQ (rig.harness.file ("active-preset.txt").loadFileAsString(), "Blocked");
    EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), "Could not delete the layout \"Blocked\".");
}

TEST (EditorPresetsTest, RenameAndDuplicateLeaveTheOriginalFile)
{
    PresetsRig rig ({ "Jazz" });
    // "Jazz" is made the default so the end of the test can show that renaming does not carry the
    // default along.
    rig.harness.file ("default-preset.txt").replaceWithText ("Jazz");
    rig.makeActive ("Jazz", true);

    rig.editor().handleLayoutsMenuResult (Editor::duplicateItem, { "Jazz" }, {});
    // The suggestion is the active name with " copy" added, and the user may still change it.
    EXPECT_EQ (rig.promptText ("textField"), "Jazz copy");
    rig.answer ("Jazz copy");
    EXPECT_EQ (rig.editor().activePresetName, "Jazz copy");
    EXPECT_TRUE (rig.preset ("Jazz").existsAsFile());
    EXPECT_TRUE (rig.preset ("Jazz copy").existsAsFile());

    rig.editor().handleLayoutsMenuResult (Editor::renameItem, { "Jazz", "Jazz copy" }, {});
    EXPECT_EQ (rig.promptText ("title"), "Rename Layout");
    EXPECT_EQ (rig.promptText ("message"), "New name for this layout");
    EXPECT_EQ (rig.promptText ("textField"), "Jazz copy");

    // The same name does nothing; a new one is written and becomes active.
    rig.answer ("Jazz copy");
    // Keeping the name closes the card without the replace question, even though a file of that
    // name exists.
    EXPECT_FALSE (rig.prompt().isVisible());
    rig.editor().showRenameLayoutPrompt();
    rig.answer ("Bebop");

    EXPECT_EQ (rig.editor().activePresetName, "Bebop");
    EXPECT_EQ (rig.harness.file ("active-preset.txt").loadFileAsString(), "Bebop");
    // Renaming writes a new file and keeps the old one, so three files remain. "Jazz copy.xml"
    // sorts before "Jazz.xml" because a space comes before a dot.
    EXPECT_EQ (rig.presetFiles(), juce::StringArray ({ "presets/Bebop.xml", "presets/Jazz copy.xml", "presets/Jazz.xml" }));
    EXPECT_EQ (rig.harness.file ("default-preset.txt").loadFileAsString(), "Jazz");
}

TEST (EditorPresetsTest, SettingAndUnsettingTheDefault)
{
    PresetsRig rig ({ "Jazz" });
    rig.makeActive ("Jazz", false);

    // One item both sets and unsets. The third argument is the current default: empty here, so
    // "Jazz" is set; further down it equals the active name, so the default is removed.
    rig.editor().handleLayoutsMenuResult (Editor::defaultItem, { "Jazz" }, {});
    EXPECT_EQ (rig.harness.file ("default-preset.txt").loadFileAsString(), "Jazz");

    const auto menu = rig.editor().buildLayoutsMenu ({ "Jazz" }, "Jazz");
    EXPECT_EQ (menu.findItem (Editor::defaultItem)->text, "Unset as default");

    rig.editor().handleLayoutsMenuResult (Editor::defaultItem, { "Jazz" }, "Jazz");
    // Asking the reader leaves open whether unsetting empties the file or removes it.
    EXPECT_EQ (WidgetCanvas::readDefaultPresetName(), "");
}

TEST (EditorPresetsTest, DeletingTheActivePresetGivesTheDefaultSetAndSavesIt)
{
    PresetsRig rig ({ "Jazz", "Keep" });
    rig.harness.file ("default-preset.txt").replaceWithText ("Jazz");
    rig.makeActive ("Jazz", true);
    // An empty working layout is saved first, so the widgets found in layout.xml at the end can
    // only come from the delete.
    rig.canvas().clearAll();
    rig.canvas().saveWorkingLayout();

    rig.editor().handleLayoutsMenuResult (Editor::deleteItem, { "Jazz", "Keep" }, "Jazz");

    EXPECT_FALSE (rig.preset ("Jazz").exists());
    EXPECT_TRUE (rig.preset ("Keep").existsAsFile());
    // "Jazz" was both the default and the active preset, so both names have to be cleared, or the
    // next start would look for a deleted file.
    EXPECT_EQ (WidgetCanvas::readDefaultPresetName(), "");
    EXPECT_EQ (WidgetCanvas::readActivePresetName(), "");
    EXPECT_EQ (rig.editor().activePresetName, "");
    EXPECT_FALSE (rig.editor().activePresetDirty);
    EXPECT_FALSE (rig.marker().exists());
    EXPECT_EQ (rig.editor().layoutButton.getButtonText(), "LAYOUT");
    EXPECT_GT (rig.canvas().getNumFrames(), 0);

    // The working layout holds the default set at once, so the next start shows it too.
    auto working = juce::parseXML (rig.harness.file ("layout.xml"));
    // parseXML() gives null for a missing or malformed file, so this also checks that the working
    // layout can be read.
    ASSERT_NE (working, nullptr);
    int widgets = 0;

    for (auto* child : working->getChildWithTagNameIterator ("Widget"))
        widgets += child != nullptr ? 1 : 0;

    // Comparing with the canvas instead of a fixed number keeps the test valid when the default
    // set changes.
    EXPECT_EQ (widgets, rig.canvas().getNumFrames());
}

TEST (EditorPresetsTest, NewLayoutEmptiesTheCanvasWithTheDefaultPresetsLook)
{
    PresetsRig rig ({ "Look" });
    auto look = juce::parseXML (rig.preset ("Look"));
    ASSERT_NE (look, nullptr);
    // The look is changed only in the file, after the editor has opened, so the values checked
    // below show that the default preset was read.
    look->setAttribute ("canvasGutter", 12);
    look->setAttribute ("vizColorMap", 3);
    rig.preset ("Look").replaceWithText (look->toString());
    rig.harness.file ("default-preset.txt").replaceWithText ("Look");
    rig.makeActive ("Look", true);
    // One undo step is put in place so that the count of zero below shows the history being
    // cleared; undo must not bring back the old layout.
    rig.canvas().pushUndoSnapshot();

    rig.editor().handleLayoutsMenuResult (Editor::newLayoutItem, { "Look" }, "Look");

    EXPECT_EQ (rig.canvas().getNumFrames(), 0);
    EXPECT_EQ (rig.canvas().getNumUndoSteps(), 0);
    EXPECT_EQ (rig.canvas().getGutter(), 12);
    // The colour map is kept in the processor and the gutter in the canvas, so the look has to
    // reach both.
    EXPECT_EQ (rig.harness.processor->vizColorMap, 3);
    EXPECT_EQ (rig.editor().activePresetName, "");
    EXPECT_EQ (WidgetCanvas::readActivePresetName(), "");
    EXPECT_FALSE (rig.editor().activePresetDirty);

    auto working = juce::parseXML (rig.harness.file ("layout.xml"));
    ASSERT_NE (working, nullptr);
    // The empty canvas is saved at once, so a restart does not bring the old widgets back.
    EXPECT_EQ (working->getChildByName ("Widget"), nullptr);

    // Without a readable default preset it is a plain empty canvas.
    rig.preset ("Look").replaceWithText ("not a layout");
    // The canvas is empty by now, so it is filled again; otherwise the last check would pass
    // without the command doing anything.
    rig.canvas().addDefaultWidgets();
    rig.editor().handleLayoutsMenuResult (Editor::newLayoutItem, { "Look" }, "Look");
    EXPECT_EQ (rig.canvas().getNumFrames(), 0);
}

TEST (EditorPresetsTest, MarkingDirtyWritesTheMarkerAndShowsTheSaveButton)
{
    PresetsRig rig ({ "Mine" });
    rig.editor().setActivePresetName ("Mine");

    rig.editor().markLayoutDirty (true);
    EXPECT_EQ (rig.marker().loadFileAsString(), "1");
    const auto written = rig.marker().getLastModificationTime();
    // Moving the time back a minute makes a second write visible even where file times are coarse,
    // as it would set the time to now.
    rig.marker().setLastModificationTime (written - juce::RelativeTime::seconds (60));

    // A second call with the same state does not touch the file.
    rig.editor().markLayoutDirty (true);
    EXPECT_EQ (rig.marker().getLastModificationTime(), written - juce::RelativeTime::seconds (60));
    EXPECT_TRUE (rig.editor().saveLayoutButton.isVisible());

    rig.editor().markLayoutDirty (false);
    EXPECT_FALSE (rig.marker().exists());
    EXPECT_FALSE (rig.editor().saveLayoutButton.isVisible());
}

TEST (EditorPresetsTest, ThePaletteShowsOnlyInEditMode)
{
    PresetsRig rig;
    auto& e = rig.editor();

    // Turning edit mode on must not open the palette by itself; that takes the add button.
    e.setEditMode (true);
    EXPECT_FALSE (e.paletteShown);
    EXPECT_FALSE (e.palette.isVisible());

    e.editButton.triggerClick();
    runMessagesUntil ([&] { return rig.canvas().isInEditMode(); }, 2000);

    // This callback is a toggle, so the calls below alternate between opening and closing. The
    // button's accent fill follows the palette and shows which state it is in.
    e.editBar.onAddWidget();
    EXPECT_TRUE (e.paletteShown);
    EXPECT_TRUE (e.palette.isVisible());
    EXPECT_EQ (e.editBar.getAddWidgetButton().getStyle(), IconTextButton::accentFill);

    e.editBar.onAddWidget();
    EXPECT_FALSE (e.palette.isVisible());
    EXPECT_EQ (e.editBar.getAddWidgetButton().getStyle(), IconTextButton::field);

    e.editBar.onAddWidget();
    // The palette's own close request must also reset the toggle, or the next call would close
    // instead of open.
    e.palette.onClose();
    EXPECT_FALSE (e.palette.isVisible());

    e.editBar.onAddWidget();
    // Edit mode is ended on the canvas, not through the editor, so the editor has to follow the
    // canvas to hide the palette.
    rig.canvas().setEditMode (false);
    EXPECT_FALSE (e.paletteShown);
    EXPECT_FALSE (e.palette.isVisible());
}

TEST (EditorPresetsTest, APresetOpensAtItsSizeUnlessThatIsTheSizeFloor)
{
    struct Case
    {
        int width, height;
        int expectedWidth, expectedHeight;
        bool logged;
    };

    // Width and height are judged separately: 460 wide becomes 1100 and 300 high becomes 740,
    // while the other side stays as stored. The last case keeps its 1000, which is below 1100, so
    // 1100 is a replacement for the floor value and not a lower limit.
    for (const auto& c : { Case { 460, 740, 1100, 740, true }, Case { 1200, 300, 1200, 740, true },
                           Case { 1000, 800, 1000, 800, false } })
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        PresetsRig rig ({ "Sized" });
        auto element = juce::parseXML (rig.preset ("Sized"));
        ASSERT_NE (element, nullptr);
        element->setAttribute ("width", c.width);
        element->setAttribute ("height", c.height);
        // Without a stored aspect ratio, width and height alone decide the size.
        element->removeAttribute ("aspectRatio");
        rig.preset ("Sized").replaceWithText (element->toString());
        // Clears what opening the editor logged, so the text searched for below can only come from
        // opening the preset.
        rig.log.clear();

        rig.editor().handleLayoutsMenuResult (Editor::firstPresetItem, { "Sized" }, {});

        EXPECT_EQ (rig.editor().getWidth(), c.expectedWidth);
        EXPECT_EQ (rig.editor().getHeight(), c.expectedHeight);
        EXPECT_EQ (rig.log.lines().joinIntoString ("\n").contains ("is on the minimum-size floor"), c.logged);
        EXPECT_EQ (rig.editor().activePresetName, "Sized");
    }
}

TEST (EditorPresetsTest, DeletingALayoutMovesItsFileToTheTrashAndSaysSo)
{
    TempFolder data;
    // Points the trash at a temporary folder, and does so before the editor exists. The folder is
    // declared first so that it outlives both the setting and the rig.
    ScopedEnvironment xdg ("XDG_DATA_HOME", data.get().getFullPathName());
    PresetsRig rig ({ "Jazz" });
    rig.makeActive ("Jazz", false);
    const auto original = rig.preset ("Jazz");
    // Read before the delete, to show that the file is moved with its content intact.
    const auto text = original.loadFileAsString();

    rig.editor().handleLayoutsMenuResult (Editor::deleteItem, { "Jazz" }, {});

    EXPECT_FALSE (original.exists());
    EXPECT_EQ (rig.editor().activePresetName, "");
    EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), "Moved the layout \"Jazz\" to the trash.");

    // Where a file manager finds it, with what it needs to put it back.
    const auto trashed = data / "Trash/files/Jazz.xml";
    // The trash keeps the file under "files" and its record under "info", with the same name plus
    // ".trashinfo". Both are needed to restore it.
    EXPECT_EQ (trashed.loadFileAsString(), text);
    const auto info = (data / "Trash/info/Jazz.xml.trashinfo").loadFileAsString();
    // The path is compared in escaped form, as the record stores it. The date changes with each
    // run, so only its key is checked.
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + DesktopTrash::escapedPath (original.getFullPathName()) + "\n")) << info;
    EXPECT_TRUE (info.contains ("DeletionDate="));
}
