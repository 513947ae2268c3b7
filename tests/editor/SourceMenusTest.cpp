/*
 * Builds each source menu from plain state values and compares the full list of item texts in
 * order, with separators showing as "---". The text list says nothing of enabled or ticked flags,
 * so two helpers look items up by id for those. The main menu test keeps changing one state
 * object, so a later case inherits what the earlier ones set. The last test covers the short texts
 * outside the menus: window title, MIDI caption and panic result.
 */
#include "editor/SourceMenus.h"

#include "support/StringArrayPrinter.h"

#include <gtest/gtest.h>

using namespace sourcemenus;

namespace
{
// CharPointer_UTF8 makes JUCE decode the three bytes as one character; a plain char pointer would
// not be read as UTF-8.
const juce::String emDash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

juce::StringArray texts (const MenuModel& menu)   { return menu.getTexts(); }

// A missing id reads as disabled, just like a disabled item. An EXPECT_FALSE on this result
// therefore needs a text comparison beside it to prove that the item is there.
bool isEnabled (const MenuModel& menu, int id)
{
    const auto* item = menu.findItem (id);
    return item != nullptr && item->enabled;
}

// Returns false for a missing id too, with the same consequence as in isEnabled.
bool isTicked (const MenuModel& menu, int id)
{
    const auto* item = menu.findItem (id);
    return item != nullptr && item->ticked;
}
} // namespace

//==============================================================================
TEST (SourceMenusTest, ScanItemsIdleAndRunning)
{
    struct Case
    {
        ScanStatus scan;
        juce::StringArray expected;
        bool enabled;
    };

    // Both 0 of 0 and 40 of 40 count as idle, so a finished scan offers the two commands again. 12
    // of 40 is a running scan: one progress line replaces both commands, and the "Now:" line joins
    // it when the third field has text.
    const Case cases[] = {
        { { 0, 0, {} }, { "---", "Rescan plugins...", "Scan all plugins (thorough)..." }, true },
        { { 40, 40, {} }, { "---", "Rescan plugins...", "Scan all plugins (thorough)..." }, true },
        { { 12, 40, {} }, { "---", "Scanning 12/40..." }, false },
        { { 12, 40, "a.vst3 (3 s), b.vst3 (1 s)" }, { "---", "Scanning 12/40...", "Now: a.vst3 (3 s), b.vst3 (1 s)" }, false },
    };

    for (const auto& c : cases)
    {
        // Names the failing case by its expected texts, since the loop runs the same assertions
        // for every row.
        SCOPED_TRACE (c.expected.joinIntoString ("|"));
        MenuModel menu;
        appendScanItems (menu, c.scan, 31, 32);
        EXPECT_EQ (texts (menu), c.expected);
        EXPECT_EQ (isEnabled (menu, 31), c.enabled);

        for (const auto& item : menu.getItems())
            if (item.isAction())
            {
                // The caller passes the ids in, so an action item must carry one of those two for
                // the caller to recognise the choice.
                EXPECT_TRUE (item.id == 31 || item.id == 32);
            }
    }
}

TEST (SourceMenusTest, PluginMenuByModeListAndScan)
{
    // Internal mode: only the two kinds.
    {
        // "Alpha" is passed on purpose: mode 0 must leave out the plug-in list and the scan items
        // even when there are names to show.
        const auto menu = buildPluginMenu (0, { "Alpha" }, {}, false, {});
        EXPECT_EQ (texts (menu), juce::StringArray ({ "Internal synth", "External plugin" }));
        EXPECT_TRUE (isTicked (menu, internalSynthId));
        EXPECT_FALSE (isTicked (menu, externalPluginId));
    }

    // External, empty list, nothing hosted, no scan.
    {
        const auto menu = buildPluginMenu (1, {}, {}, false, {});
        EXPECT_EQ (texts (menu), juce::StringArray ({ "Internal synth", "External plugin", "---", "No plugins found", "---",
                                                      "Open plugin editor", "---", "Rescan plugins...", "Scan all plugins (thorough)..." }));
        // The line is a notice that can't be chosen. The text comparison above proves that it and
        // the editor item exist, so false here means disabled and not absent.
        EXPECT_FALSE (isEnabled (menu, noPluginsFoundId));
        EXPECT_FALSE (isEnabled (menu, openPluginEditorId));
        EXPECT_TRUE (isTicked (menu, externalPluginId));
    }

    // External during a scan: no "No plugins found" even with an empty list.
    {
        // At 12 of 40 the scan may still find something, so an empty list is not yet a result.
        const auto menu = buildPluginMenu (1, {}, {}, false, { 12, 40, "x.vst3 (2 s)" });
        EXPECT_EQ (menu.findItemByText ("No plugins found"), nullptr);
        EXPECT_NE (menu.findItemByText ("Scanning 12/40..."), nullptr);
        EXPECT_NE (menu.findItemByText ("Now: x.vst3 (2 s)"), nullptr);
    }

    // A hosted plug-in is ticked by name and its editor can be opened.
    {
        const auto menu = buildPluginMenu (1, { "Alpha", "Beta" }, "Beta", true, {});
        // Plug-in ids count up from firstPluginId in list order. "Beta" has index 1, so the tick
        // belongs on firstPluginId + 1.
        EXPECT_FALSE (isTicked (menu, firstPluginId));
        EXPECT_TRUE (isTicked (menu, firstPluginId + 1));
        EXPECT_TRUE (isEnabled (menu, openPluginEditorId));
        EXPECT_EQ (menu.findItemByText ("No plugins found"), nullptr);
    }
}

TEST (SourceMenusTest, InternalInstrumentMenuKindItemsOnlyWhenTheSwitchIsHidden)
{
    // The two lists run in parallel: the menu shows the name at an index, while the current
    // instrument is matched against the id at the same index.
    const juce::StringArray names { "Synth", "CP80" }, ids { "synth", "cp80" };

    const auto shown = buildInternalInstrumentMenu (true, 0, names, ids, "cp80");
    EXPECT_EQ (texts (shown), juce::StringArray ({ "Synth", "CP80" }));
    // "cp80" is found at index 1 of the ids, which ticks the item with the text "CP80".
    EXPECT_TRUE (isTicked (shown, firstInstrumentId + 1));
    EXPECT_FALSE (isTicked (shown, firstInstrumentId));

    // "gone" matches no id. No instrument is ticked then, and the first one does not stand in for
    // it.
    const auto hidden = buildInternalInstrumentMenu (false, 1, names, ids, "gone");
    EXPECT_EQ (texts (hidden), juce::StringArray ({ "Internal synth", "External plugin", "---", "Synth", "CP80" }));
    EXPECT_TRUE (isTicked (hidden, externalPluginId));
    EXPECT_FALSE (isTicked (hidden, firstInstrumentId));
    EXPECT_FALSE (isTicked (hidden, firstInstrumentId + 1));
}

TEST (SourceMenusTest, MidiFileMenuWithoutAndWithAFile)
{
    EXPECT_EQ (texts (buildMidiFileMenu ({})), juce::StringArray ({ "Import MIDI file..." }));

    MidiFileState file;
    file.loaded = true;
    file.playing = true;
    file.looping = true;
    file.drumsMuted = false;
    file.path = "/home/u/Music/Blues 120 bpm.mid";

    const auto menu = buildMidiFileMenu (file);
    // "Pause" stands here because playing is set, and the eject item shows the file name without
    // its folders.
    EXPECT_EQ (texts (menu), juce::StringArray ({ "Import MIDI file...", "---", "Pause", "Stop", "Loop", "---",
                                                  "Mute drums (channel 10)", "---", "Reveal in file manager",
                                                  "Eject Blues 120 bpm.mid" }));
    EXPECT_TRUE (isTicked (menu, loopId));
    EXPECT_FALSE (isTicked (menu, muteDrumsId));

    file.playing = false;
    file.drumsMuted = true;
    const auto paused = buildMidiFileMenu (file);
    // Play and pause share one item and one id; just the text follows the playing flag.
    EXPECT_EQ (paused.findItem (playPauseId)->text, "Play");
    EXPECT_TRUE (isTicked (paused, muteDrumsId));
}

TEST (SourceMenusTest, MainMenuAcrossStates)
{
    // Room for the source controls: only the window, panic and bug-report items.
    {
        // sourceControlsOverflow is not set in this block, so the source section and the separator
        // before it are absent.
        MainMenuState state;
        state.standalone = true;
        EXPECT_EQ (texts (buildMainMenu (state)), juce::StringArray ({ "Full screen", "Settings...", "Reset stuck notes", "Report a bug..." }));

        state.kioskFullScreen = true;
        EXPECT_EQ (texts (buildMainMenu (state)), juce::StringArray ({ "Exit full screen", "Settings...", "Reset stuck notes", "Report a bug..." }));

        // kioskFullScreen is still true here, which shows that the full-screen item depends on
        // standalone first.
        state.standalone = false;
        EXPECT_EQ (texts (buildMainMenu (state)), juce::StringArray ({ "Settings...", "Reset stuck notes", "Report a bug..." }));

        const auto menu = buildMainMenu (state);
        // ASSERT ends the test if the item is missing, because the next line dereferences the
        // pointer.
        ASSERT_NE (menu.findItem (reportBugId), nullptr);
        EXPECT_EQ (menu.findItem (reportBugId)->text, "Report a bug...");
        EXPECT_TRUE (isEnabled (menu, reportBugId));
        EXPECT_FALSE (isTicked (menu, reportBugId));
    }

    // Shared by every block down to the end of the test. sourceMode selects the section after the
    // separator, and fields set for one section stay set while another is shown.
    MainMenuState state;
    state.sourceControlsOverflow = true;

    // "PLUG", external, nothing hosted: the editor item is disabled and nothing ticked.
    state.sourceMode = 2;
    state.pluginMode = 1;
    state.pluginNames = { "Alpha", "Beta" };
    {
        const auto menu = buildMainMenu (state);
        EXPECT_EQ (texts (menu), juce::StringArray ({ "Settings...", "Reset stuck notes", "Report a bug...", "---", "Internal synth", "External plugin", "---",
                                                      "Alpha", "Beta", "---", "Open plugin editor", "---",
                                                      "Rescan plugins...", "Scan all plugins (thorough)..." }));
        // The main menu has its own id constants for the entries it shares with the plug-in menu,
        // so the lookups here use the "main" names.
        EXPECT_FALSE (isEnabled (menu, mainOpenPluginEditorId));
        EXPECT_FALSE (isTicked (menu, firstMainPluginId));
        EXPECT_FALSE (isTicked (menu, firstMainPluginId + 1));
        EXPECT_NE (menu.findItem (mainRescanId), nullptr);
        EXPECT_NE (menu.findItem (mainThoroughScanId), nullptr);
    }

    // "PLUG", internal: only the kinds.
    state.pluginMode = 0;
    // pluginNames still holds two names, so this also shows that internal mode drops them.
    EXPECT_EQ (texts (buildMainMenu (state)), juce::StringArray ({ "Settings...", "Reset stuck notes", "Report a bug...", "---", "Internal synth", "External plugin" }));

    // "FILE" with no file, then with a playing file.
    state.sourceMode = 3;
    EXPECT_EQ (texts (buildMainMenu (state)), juce::StringArray ({ "Settings...", "Reset stuck notes", "Report a bug...", "---", "Import MIDI file..." }));
    state.file.loaded = true;
    state.file.playing = true;
    state.file.path = "/tmp/x/Song.MID";
    // The section is shorter than buildMidiFileMenu's: muting the drums and revealing the file are
    // not offered here.
    EXPECT_EQ (texts (buildMainMenu (state)), juce::StringArray ({ "Settings...", "Reset stuck notes", "Report a bug...", "---", "Import MIDI file...", "---",
                                                                   "Pause", "Stop", "Loop", "Eject Song.MID" }));

    // "AUD": nothing without devices; the default and the pinned device with them.
    state.sourceMode = 1;
    EXPECT_EQ (texts (buildMainMenu (state)), juce::StringArray ({ "Settings...", "Reset stuck notes", "Report a bug...", "---" }));
    state.hasOutputDevices = true;
    state.outputNames = { "Speakers", "Headphones" };
    state.defaultOutputName = "Speakers";
    state.pinnedOutput = "Headphones";
    {
        const auto menu = buildMainMenu (state);
        EXPECT_EQ (texts (menu), juce::StringArray ({ "Settings...", "Reset stuck notes", "Report a bug...", "---", "System default (Speakers)", "---",
                                                      "Speakers", "Headphones" }));
        EXPECT_FALSE (isTicked (menu, systemOutputId));
        // The pinned name is at index 1 of outputNames, so its item takes the tick and the system
        // default loses it.
        EXPECT_TRUE (isTicked (menu, firstMainOutputId + 1));
    }
    // With no pinned name the tick returns to the system default, even though "Speakers" is still
    // listed. An empty default name drops the parentheses from the text as well.
    state.defaultOutputName = {};
    state.pinnedOutput = {};
    {
        const auto menu = buildMainMenu (state);
        EXPECT_EQ (menu.findItem (systemOutputId)->text, "System default");
        EXPECT_TRUE (isTicked (menu, systemOutputId));
        EXPECT_FALSE (isTicked (menu, firstMainOutputId));
    }

    // "MIDI": the inputs, a silenced one marked, enabled only with the device manager.
    state.sourceMode = 0;
    state.midiInputs = { { "Keys", true, true }, { "Pads", false, false } };
    {
        const auto menu = buildMainMenu (state);
        juce::StringArray expected { "Settings...", "Reset stuck notes", "Report a bug...", "---" };
        expected.add ("Keys  " + emDash + "  silent");
        expected.add ("Pads");
        EXPECT_EQ (texts (menu), expected);
        EXPECT_TRUE (isTicked (menu, firstMainMidiInputId));
        // hasDeviceManager is not set yet: the inputs are listed and ticked, but can't be chosen.
        EXPECT_FALSE (isEnabled (menu, firstMainMidiInputId));
    }
    state.hasDeviceManager = true;
    EXPECT_TRUE (isEnabled (buildMainMenu (state), firstMainMidiInputId + 1));
}

TEST (SourceMenusTest, TextsOfFilesCaptionsAndPanic)
{
    // The last extension decides, in any letter case. "b.mid.txt" fails because it ends in .txt,
    // and "/a/mid" fails because it has no dot.
    struct PathCase { const char* path; bool midi; };

    for (const auto& c : { PathCase { "/a/Song.MID", true }, PathCase { "/a/b.midi", true }, PathCase { "/a/b.Midi", true },
                           PathCase { "/a/b.mid.txt", false }, PathCase { "/a/b.txt", false }, PathCase { "", false },
                           PathCase { "/a/mid", false } })
        EXPECT_EQ (isMidiFilePath (c.path), c.midi) << c.path;

    EXPECT_EQ (windowTitleFor ({}), "Tonefold");
    EXPECT_EQ (windowTitleFor ("/home/u/Blues 120 bpm.mid"), "Tonefold " + emDash + " Blues 120 bpm.mid");
    EXPECT_EQ (fileNameOf ("/home/u/Blues 120 bpm.mid"), "Blues 120 bpm.mid");

    // One input is shown by its name; from two on, the count replaces the names.
    EXPECT_EQ (midiInCaption ({}), "MIDI in");
    EXPECT_EQ (midiInCaption ({ "Keys" }), "Keys");
    EXPECT_EQ (midiInCaption ({ "Keys", "Pads" }), "2 MIDI in");

    EXPECT_EQ (panicResultText (0), "No stuck notes");
    // A negative count reads like zero. Exactly 1 takes the singular.
    EXPECT_EQ (panicResultText (-2), "No stuck notes");
    EXPECT_EQ (panicResultText (1), "Released 1 stuck note");
    EXPECT_EQ (panicResultText (3), "Released 3 stuck notes");
}
