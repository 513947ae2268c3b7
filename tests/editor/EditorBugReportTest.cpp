/*
 * Covers the bug report panel inside a real editor: how it is opened, how it follows the editor's
 * size and focus, and what the diagnostics it sends along contain. ReportRig opens an editor as an
 * application or as a plug-in, and ScopedDeviceManager puts a fake audio device manager behind the
 * standalone hook. The snapshot is built from the editor's state at the moment it is asked for, so
 * the tests change the editor first and build afterwards. A device manager has to be set up before
 * the rig and outlive it.
 */
#include "editor/EditorHarness.h"

#include "processor/StandaloneHooks.h"

#include "support/FakeAudioDevices.h"
#include "support/MessagePump.h"
#include "support/TestDocumentWindow.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** The property names of a snapshot, in order. */
juce::StringArray keysOf (juce::DynamicObject& object)
{
    // Filled in the order in which the properties were set, so positions in this list can be
    // compared.
    juce::StringArray keys;

    for (const auto& property : object.getProperties())
        keys.add (property.name.toString());

    return keys;
}

/** The base system information's keys, which every snapshot starts with. */
const juce::StringArray baseKeys { "appVersion", "os", "osIs64Bit", "device", "cpu", "cpuCores", "ramMB",
                                   "language", "wrapper" };

/** The application's device manager, reached through the standalone hook while it lives. */
class ScopedDeviceManager
{
public:
    // Without opening, the manager exists but has no current device, which is a different case
    // from having no manager.
    explicit ScopedDeviceManager (bool openDevice)
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        types.push_back (FakeAudioDeviceType::withOutputs ("Fake", { "Speakers" }, log));
        devices = std::make_unique<FakeAudioDeviceManager> (std::move (types));

        if (openDevice)
        {
            // The framework returns an error text, empty on success. An EXPECT is used because an
            // ASSERT returns from its function and cannot stand in a constructor.
            EXPECT_TRUE (devices->initialise (0, 2, nullptr, false).isEmpty());
        }

        current = devices.get();
        // The function captures nothing and reads the static pointer when it is called, converted
        // to the framework's base type.
        standaloneDeviceManagerHook = [] { return (juce::AudioDeviceManager*) current; };
    }

    ~ScopedDeviceManager()
    {
        // The hook goes first, and the manager itself is destroyed after this body, so the hook
        // can never answer with a manager that has gone.
        standaloneDeviceManagerHook = nullptr;
        current = nullptr;
    }

private:
    std::shared_ptr<FakeAudioDeviceLog> log = std::make_shared<FakeAudioDeviceLog>();
    std::unique_ptr<FakeAudioDeviceManager> devices;
    // Static because the hook has no object to look it up in. Two of these objects at once would
    // overwrite each other's pointer, so the tests keep them in separate scopes.
    static inline FakeAudioDeviceManager* current = nullptr;
};

struct ReportRig
{
    explicit ReportRig (bool standalone)
        : harness (standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_VST3)
    {
        // Done before the editor opens, so that it starts without a layout; the plug-in's snapshot
        // is expected to have an empty layout name.
        harness.skipFactoryLayouts();
        editor = &harness.openEditor();
        // A fixed size, which the tests below expect both in the panel's bounds and in the
        // snapshot's "editorSize".
        editor->setSize (1280, 720);
    }

    BugReportDialog& dialog()   { return editor->bugReportDialog; }

    // Owns the editor that the pointer below refers to, so the pointer is good for as long as the
    // rig.
    EditorHarness harness;
    TonefoldEditor* editor = nullptr;
};
} // namespace

//==============================================================================
TEST (EditorBugReportTest, TheMoreMenusItemOpensThePanelOverTheWholeEditor)
{
    ReportRig rig (false);
    ASSERT_FALSE (rig.dialog().isVisible());

    rig.editor->handleMainMenuResult (sourcemenus::reportBugId, {});

    ASSERT_TRUE (rig.dialog().isVisible());
    EXPECT_EQ (rig.dialog().getBounds(), juce::Rectangle<int> (0, 0, 1280, 720));
    EXPECT_EQ (rig.dialog().getState(), BugReportDialog::editing);
    // The last child is drawn in front, so this index means that nothing covers the panel.
    EXPECT_EQ (rig.editor->getIndexOfChildComponent (&rig.dialog()), rig.editor->getNumChildComponents() - 1)
        << "in front of everything";

    // A resize while it shows covers the new size and keeps it in front; the prompt card that
    // opens later stays below it.
    rig.editor->promptDialog.showConfirm ("Title", "Message", "OK", "Cancel");
    rig.editor->setSize (900, 600);
    // The panel takes on the new size although the prompt was opened after it, and the next check
    // shows that it stays in front.
    EXPECT_EQ (rig.dialog().getBounds(), juce::Rectangle<int> (0, 0, 900, 600));
    EXPECT_EQ (rig.editor->getIndexOfChildComponent (&rig.dialog()), rig.editor->getNumChildComponents() - 1);

    // Hidden, it is left where it was.
    rig.dialog().dismiss();
    rig.editor->setSize (1000, 700);
    // The resize to 1000 x 700 passes it by. Opening the panel sets its bounds afresh, so a hidden
    // one need not follow.
    EXPECT_EQ (rig.dialog().getBounds(), juce::Rectangle<int> (0, 0, 900, 600));
}

TEST (EditorBugReportTest, TheOptionsPanelsButtonClosesTheOptionsFirst)
{
    ReportRig rig (true);
    auto& panel = rig.editor->optionsPanel;
    ASSERT_NE (panel.onReportBug, nullptr);

    // Without an options window to close it simply opens.
    panel.onReportBug();
    ASSERT_TRUE (rig.dialog().isVisible());
    // Hidden again, so that finding it visible at the end can only come from the second press.
    rig.dialog().dismiss();

    rig.editor->openOptionsWindow();
    // Has to be open at this point, or the null check after the press would pass without anything
    // having been closed.
    ASSERT_NE (rig.editor->optionsWindow, nullptr);

    panel.onReportBug();

    EXPECT_EQ (rig.editor->optionsWindow, nullptr) << "the options close before the report opens";
    EXPECT_TRUE (rig.dialog().isVisible());
    EXPECT_EQ (rig.dialog().getBounds(), rig.editor->getLocalBounds());
}

TEST (EditorBugReportTest, ThePanelAsksTheEditorForItsDiagnostics)
{
    ReportRig rig (false);
    ASSERT_NE (rig.dialog().systemInfoProvider, nullptr);

    // Resized after the provider was connected, so a snapshot made earlier would still say
    // 1280x720.
    rig.editor->setSize (1000, 640);
    const auto fromPanel = rig.dialog().systemInfoProvider();
    ASSERT_NE (fromPanel, nullptr);
    EXPECT_EQ (fromPanel->getProperty ("editorSize").toString(), "1000x640") << "built when asked, not when wired";
}

//==============================================================================
TEST (EditorBugReportTest, ThePluginsSnapshotHasNoDeviceKeys)
{
    // Even with an application's device manager in the same process, a plug-in does not report it.
    ScopedDeviceManager devices (true);
    ReportRig rig (false);

    const auto snapshot = rig.editor->buildDiagnosticsSnapshot();
    ASSERT_NE (snapshot, nullptr);
    const auto keys = keysOf (*snapshot);

    // Checks the first nine positions. "host" and the audio settings follow them and are checked
    // further down by their place.
    for (int i = 0; i < baseKeys.size(); ++i)
        EXPECT_EQ (keys[i], baseKeys[i]) << i;

    EXPECT_EQ (snapshot->getProperty ("wrapper").toString(), "VST3");
    EXPECT_TRUE (snapshot->hasProperty ("host"));
    EXPECT_EQ (snapshot->getProperty ("editorSize").toString(), "1280x720");
    EXPECT_EQ (snapshot->getProperty ("layout").toString(), "");
    // Compared with the editor's own field, so the test does not depend on which source an editor
    // starts with.
    EXPECT_EQ ((int) snapshot->getProperty ("sourceMode"), rig.editor->sourceMode);

    for (const auto* absent : { "audioDevice", "audioDeviceType", "hostedPlugin", "recentCrashes" })
        EXPECT_FALSE (snapshot->hasProperty (absent)) << absent;

    // The editor's own keys follow the base ones, in their order.
    const auto layoutAt = keys.indexOf ("layout");
    EXPECT_EQ (keys.indexOf ("blockSize"), layoutAt - 1);
    EXPECT_EQ (keys.indexOf ("editorSize"), layoutAt + 1);
    EXPECT_EQ (keys.indexOf ("sourceMode"), layoutAt + 2);
    EXPECT_EQ (keys.indexOf ("midiInputs"), layoutAt + 3);
    // "midiInputs" is the last key: with "layout" at index 12 there are 16 keys in all. An extra
    // key anywhere behind the layout would break the sum.
    EXPECT_EQ (keys.size(), layoutAt + 4);
}

TEST (EditorBugReportTest, TheApplicationsSnapshotNamesItsDeviceOrNone)
{
    {
        // Each block ends with the rig going first and the manager after it, which clears the hook
        // for the next case.
        ScopedDeviceManager devices (false);
        ReportRig rig (true);
        const auto snapshot = rig.editor->buildDiagnosticsSnapshot();

        EXPECT_EQ (snapshot->getProperty ("audioDevice").toString(), "(none open)");
        EXPECT_FALSE (snapshot->hasProperty ("audioDeviceType"));
        EXPECT_EQ (snapshot->getProperty ("wrapper").toString(), "Standalone");
    }

    {
        ScopedDeviceManager devices (true);
        ReportRig rig (true);
        // The list holds copies of the names, so it stays good after this first snapshot is
        // released at the end of the statement.
        const auto keys = keysOf (*rig.editor->buildDiagnosticsSnapshot());
        const auto snapshot = rig.editor->buildDiagnosticsSnapshot();

        EXPECT_EQ (snapshot->getProperty ("audioDeviceType").toString(), "Fake");
        EXPECT_EQ (snapshot->getProperty ("audioDevice").toString(), "Speakers");
        // The two device keys push "midiInputs" from one place behind "sourceMode" to three.
        EXPECT_EQ (keys.indexOf ("audioDeviceType"), keys.indexOf ("sourceMode") + 1);
        EXPECT_EQ (keys.indexOf ("audioDevice"), keys.indexOf ("sourceMode") + 2);
        EXPECT_EQ (keys.indexOf ("midiInputs"), keys.indexOf ("sourceMode") + 3);
    }

    // No device manager at all: neither key.
    ReportRig rig (true);
    const auto snapshot = rig.editor->buildDiagnosticsSnapshot();
    // The blocks above have cleared the hook, so there is no manager to ask. That leaves the key
    // out, whereas a manager without a device gives "(none open)".
    EXPECT_FALSE (snapshot->hasProperty ("audioDevice"));
    EXPECT_FALSE (snapshot->hasProperty ("audioDeviceType"));
}

TEST (EditorBugReportTest, TheSnapshotCarriesTheLayoutSourceAndMidiInputs)
{
    ReportRig rig (true);
    // Set directly on the editor, with no preset loaded, since the snapshot reads these fields
    // when it is built.
    rig.editor->activePresetName = "Stage";
    rig.editor->sourceMode = 3;

    const auto snapshot = rig.editor->buildDiagnosticsSnapshot();
    EXPECT_EQ (snapshot->getProperty ("layout").toString(), "Stage");
    EXPECT_EQ ((int) snapshot->getProperty ("sourceMode"), 3);

    // Always an array, one entry per input the system lists, each with its name and listening.
    const auto inputs = snapshot->getProperty ("midiInputs");
    ASSERT_TRUE (inputs.isArray());
    // The list depends on the machine and may be empty, so the snapshot is compared with what the
    // editor itself sees rather than with fixed names.
    const auto available = rig.editor->midiInputSelection.getAvailableMidiInputs();
    ASSERT_EQ (inputs.size(), available.size());

    for (int i = 0; i < available.size(); ++i)
    {
        auto* entry = inputs[i].getDynamicObject();
        ASSERT_NE (entry, nullptr);
        // Exactly these two keys in this order, so the system's identifier for the input does not
        // get into the report.
        EXPECT_EQ (keysOf (*entry), juce::StringArray ({ "name", "listening" }));
        EXPECT_EQ (entry->getProperty ("name").toString(), available[i].name);
        EXPECT_EQ ((bool) entry->getProperty ("listening"),
                   rig.editor->midiInputSelection.isMidiInputListening (available[i]));
    }
}

TEST (EditorBugReportTest, AResizeBringsTheFocusBackButLeavesTheFieldBeingTypedIn)
{
    ReportRig rig (true);
    // Declared after the rig, so the window goes before the editor it shows.
    TestDocumentWindow window (false, { 20, 20 });
    window.show (*rig.editor);

    // The X server hands the new window the focus in its own time, later on a busy machine.
    ASSERT_TRUE (runMessagesUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }, 5000));
    rig.editor->openBugReport ({});
    // Asks about the panel and its children together, because it may be a field inside the panel
    // that holds the focus.
    ASSERT_TRUE (runMessagesUntil ([&] { return rig.dialog().hasKeyboardFocus (true); }, 2000));

    std::vector<juce::TextEditor*> fields;

    for (auto* child : rig.dialog().getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            fields.push_back (field);

    // The checks below use the second field by its index, so a new text field in the panel has to
    // be reflected here.
    ASSERT_EQ (fields.size(), 2u) << "description and e-mail";

    // Typing the e-mail address while the window is resized.
    fields[1]->grabKeyboardFocus();
    ASSERT_TRUE (fields[1]->hasKeyboardFocus (false));
    rig.editor->setSize (1000, 700);
    // Here the field itself must still have the focus. A panel that took the focus on every resize
    // would interrupt the typing.
    EXPECT_TRUE (fields[1]->hasKeyboardFocus (false));

    // With the focus gone elsewhere, the panel takes it back.
    rig.editor->grabKeyboardFocus();
    // The editor itself now has the focus, outside the panel. Without this the last check could
    // pass with the focus never having moved.
    ASSERT_FALSE (rig.dialog().hasKeyboardFocus (true));
    rig.editor->setSize (1100, 720);
    EXPECT_TRUE (rig.dialog().hasKeyboardFocus (true));
}
