/*
 * Checks how the processor's updater, the "Check for updates" button, the toast and the dot on the
 * settings button act together. All tests but one use UpdatesRig, which puts a fake update library
 * behind the updater. Opening an editor of the application starts that library with the feed and
 * key from backend.xml, so the file and the backend must be in place before openEditor(). Results
 * are fired from a worker and reach the editor through the message loop, so a test pumps messages
 * before it looks at their effect. The remaining test uses the application's own updater against a
 * local HTTP server.
 */
#include "EditorHarness.h"

#include "support/FakeUpdaterBackend.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "support/StringArrayPrinter.h"
#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
// The rig writes this feed and the key below into backend.xml, and the library must receive both
// unchanged.
const juce::String feed = "https://updates.example.org/appcast-win.xml";
const juce::String key = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
const juce::String notAvailable = "Update checks are not available in this build.";
const juce::String updateToast = "A new version of Tonefold is available - see Settings";

void pumpMessages()
{
    // Runs the message loop for 20 ms. Button clicks from triggerClick() and results from the
    // worker are both delivered as messages, so neither has any effect before this.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

/** A processor of the chosen wrapper on the fake update library, with or without the deployment's
    update feed and key in its data folder. */
struct UpdatesRig
{
    explicit UpdatesRig (bool standalone, bool deployed = true)
        : harness (standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_VST3)
    {
        // Must come before an editor is opened, because opening is what starts the updater.
        harness.processor->updater.setBackend (backend);

        if (deployed)
            writeDeployment ("updateFeed=\"" + feed + "\" updateKey=\"" + key + "\"");
    }

    // The order matters: first the editor, then the processor with its updater, and then one more
    // round of messages, so that anything still queued is delivered while the backend is alive.
    ~UpdatesRig()
    {
        harness.closeEditor();
        harness.processor.reset();
        pumpMessages();
    }

    // Replaces the whole file with a single element. The caller supplies the attributes with their
    // quotes, which lets a test write incomplete or wrong settings.
    void writeDeployment (const juce::String& attributes) const
    {
        harness.file ("backend.xml").replaceWithText ("<Backend " + attributes + "/>");
    }

    TonefoldEditor& editor()   { return *harness.editor; }

    /** The panel's "Check for updates", as a click does it. */
    void clickCheckForUpdates()
    {
        editor().optionsPanel.checkForUpdatesButton.triggerClick();
        pumpMessages();
    }

    void report (FakeUpdaterBackend::ResultCallback callback)
    {
        // Fired from another thread, as a real library would do it. The pump afterwards lets the
        // result arrive on the message thread.
        FakeUpdaterBackend::fireOnWorker (callback);
        pumpMessages();
    }

    // Declared first: the processor's updater uses it until the harness has gone.
    FakeUpdaterBackend backend;
    EditorHarness harness;
};
} // namespace

TEST (EditorOptionsUpdatesTest, TheApplicationStartsTheUpdaterOnceWithTheDeployedFeedAndKey)
{
    UpdatesRig rig (true);
    rig.harness.openEditor();

    // Opening the editor is enough to start the library; no click is needed.
    EXPECT_EQ (rig.backend.calls, FakeUpdaterBackend::startCalls (feed, key));
    EXPECT_TRUE (rig.harness.processor->updater.isInitialised());

    // A second window of the same application finds it running, and gets its results.
    rig.harness.closeEditor();
    rig.harness.openEditor();
    // Still one start after the second window. The unchanged call list also shows that closing the
    // first window did not shut the library down.
    EXPECT_EQ (rig.backend.count ("init"), 1);
    EXPECT_EQ (rig.backend.calls, FakeUpdaterBackend::startCalls (feed, key));

    rig.report (rig.backend.found);
    EXPECT_TRUE (rig.editor().updateAvailable);
}

TEST (EditorOptionsUpdatesTest, ThePlugInNeverStartsTheUpdater)
{
    // Feed and key are deployed here too, so the wrapper type is the only thing that keeps the
    // updater off.
    UpdatesRig rig (false);
    rig.harness.openEditor();

    EXPECT_TRUE (rig.backend.calls.isEmpty());
    EXPECT_FALSE (rig.harness.processor->updater.isInitialised());

    // Its callbacks are in place all the same; they never fire.
    EXPECT_TRUE (rig.harness.processor->updater.onUpdateFound != nullptr);

    // A click must not start the library late either.
    rig.clickCheckForUpdates();
    EXPECT_TRUE (rig.backend.calls.isEmpty());
}

TEST (EditorOptionsUpdatesTest, WithoutASoundFeedAndKeyTheUpdaterStaysOffAndNothingIsWritten)
{
    struct Case
    {
        const char* name;
        const char* attributes;   // nullptr: no backend.xml at all
        const char* logged;
    };

    // The last two cases each spoil one setting and keep the other one good, so the logged line
    // shows which of the two was refused.
    const Case cases[] {
        { "no file", nullptr, "Updates: no update feed is set in backend.xml; update checks are off." },
        { "bug report settings only", R"(url="https://reports.example.org" apiKey="k")",
          "Updates: no update feed is set in backend.xml; update checks are off." },
        { "plain http feed", R"(updateFeed="http://updates.example.org/f.xml" updateKey="AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=")",
          "Updates: the update feed in backend.xml is not an https address with a host; update checks are off." },
        { "short key", R"(updateFeed="https://updates.example.org/f.xml" updateKey="AAECAwQFBgcICQoLDA0ODw==")",
          "Updates: the update key in backend.xml is not a 32-byte public key in base64; update checks are off." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Passing false leaves backend.xml out, so each case decides for itself whether the file
        // exists and what it holds.
        UpdatesRig rig (true, false);
        // After the processor: the first one of a process installs the process log.
        LogCapture log;

        if (c.attributes != nullptr)
            rig.writeDeployment (c.attributes);

        const auto file = rig.harness.file ("backend.xml");
        // Remembered before the editor opens, to show afterwards that the refused settings were
        // neither rewritten nor, in the case without a file, created.
        const auto before = file.existsAsFile() ? file.loadFileAsString() : juce::String();

        rig.harness.openEditor();

        EXPECT_TRUE (rig.backend.calls.isEmpty());
        EXPECT_FALSE (rig.harness.processor->updater.isInitialised());
        EXPECT_TRUE (log.contains (c.logged)) << log.lines().joinIntoString ("\n");

        EXPECT_EQ (file.existsAsFile(), c.attributes != nullptr);
        if (file.existsAsFile())
        {
            EXPECT_EQ (file.loadFileAsString(), before);
        }
    }
}

TEST (EditorOptionsUpdatesTest, TheApplicationsOwnUpdaterAnswersACheckWithItsDialog)
{
    // The feed the server answers with, and what the dialog and the button must show for it.
    struct Case
    {
        const char* name;
        LoopbackHttpServer::Reply feed;
        UpdateNotice::Kind kind;
        const char* title;
        const char* buttonAfter;
    };

    LoopbackHttpServer::Reply newer, same, broken;
    newer.body = R"(<rss xmlns:sparkle="s"><channel><item><sparkle:version>9.9</sparkle:version>
        <enclosure url="https://updates.example.org/tonefold-9.9.tar.gz" length="10" sparkle:edSignature="c2ln"/>
        </item></channel></rss>)";
    // Built from the plug-in's own version, so the case stays "none newer" when that version
    // changes. The String around the first part is needed because two plain literals cannot be
    // joined with +.
    same.body = juce::String (R"(<rss xmlns:sparkle="s"><channel><item><sparkle:version>)") + JucePlugin_VersionString
              + "</sparkle:version></item></channel></rss>";
    // Three elements are opened and none is closed, so this cannot be parsed as XML.
    broken.body = "<rss><channel><item>";

    const Case cases[] {
        { "a newer version", newer, UpdateNotice::Kind::updateFound, "Update available", "Update available" },
        { "none newer", same, UpdateNotice::Kind::noUpdate, "Tonefold is up to date", "Check for updates" },
        { "a malformed feed", broken, UpdateNotice::Kind::checkFailed, "Update check failed", "Check for updates" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackHttpServer server;
        server.setReplyFor ("/appcast.xml", c.feed);

        EditorHarness harness (juce::AudioProcessor::wrapperType_Standalone);
        // No backend is set on this harness, so the updater uses its own. The feed address comes
        // from the running server, and the file must be written before the editor opens and starts
        // the updater.
        harness.file ("backend.xml").replaceWithText ("<Backend updateFeed=\"" + server.baseUrl() + "/appcast.xml\" updateKey=\"" + key + "\"/>");
        harness.openEditor();
        ASSERT_TRUE (harness.processor->updater.isInitialised());

        auto& editor = *harness.editor;
        auto& button = editor.optionsPanel.checkForUpdatesButton;
        button.triggerClick();
        // The feed is fetched over HTTP, so the dialog appears some time after the click and has
        // to be waited for.
        ASSERT_TRUE (runMessagesUntil ([&] { return editor.updateDialog.isVisible(); }));

        EXPECT_EQ (editor.updateDialog.getKind(), c.kind);
        EXPECT_EQ (editor.updateDialog.getTitleText(), c.title);
        // The dialog is a child that covers the whole editor, not a separate window.
        EXPECT_EQ (editor.updateDialog.getParentComponent(), &editor);
        EXPECT_EQ (editor.updateDialog.getBounds(), editor.getLocalBounds());
        EXPECT_EQ (server.requests().size(), 1u);

        // The result reached the editor on the message thread, as the button shows.
        EXPECT_TRUE (runMessagesUntil ([&] { return button.getButtonText() == c.buttonAfter; }, 5000));
        EXPECT_TRUE (button.isEnabled());
        EXPECT_EQ (editor.updateAvailable, c.kind == UpdateNotice::Kind::updateFound);

        // Closed inside the loop, while this case's server still exists, and in the same order as
        // in UpdatesRig.
        harness.closeEditor();
        harness.processor.reset();
        pumpMessages();
    }
}

TEST (EditorOptionsUpdatesTest, WithoutARunningUpdaterACheckAnswersAtOnce)
{
    // Two reasons for having no running updater, one answer: the application lacks a library, and
    // the plug-in does not start one.
    for (const auto standalone : { true, false })
    {
        SCOPED_TRACE (standalone ? "application without an update library" : "plug-in");
        UpdatesRig rig (standalone);
        rig.backend.available = false;
        rig.harness.openEditor();

        auto& button = rig.editor().optionsPanel.checkForUpdatesButton;
        rig.clickCheckForUpdates();

        EXPECT_TRUE (rig.backend.calls.isEmpty());
        // Nothing will report back later, so the button must not be left disabled on
        // "Checking...". The toast gives the answer instead.
        EXPECT_TRUE (button.isEnabled());
        EXPECT_EQ (button.getButtonText(), "Check for updates");
        EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), notAvailable);

        // After an update was once reported the button keeps saying so.
        rig.editor().optionsPanel.setUpdateState (true, true);
        rig.clickCheckForUpdates();
        EXPECT_TRUE (button.isEnabled());
        EXPECT_EQ (button.getButtonText(), "Update available");
    }
}

TEST (EditorOptionsUpdatesTest, ACheckGoesToTheRunningLibraryWhichAnswersLater)
{
    UpdatesRig rig (true);
    rig.harness.openEditor();
    // After marking, the toast's notices read as the single entry "-". Any notice shown later
    // would change that list, so comparing with "-" proves that none came.
    markNotices (rig.editor().recordOverlay.getToast());

    auto& button = rig.editor().optionsPanel.checkForUpdatesButton;
    rig.clickCheckForUpdates();

    EXPECT_EQ (rig.backend.count ("checkUpdateWithUi"), 1);
    // The button stays disabled until a result arrives, which keeps a second check from being
    // started meanwhile.
    EXPECT_FALSE (button.isEnabled());
    EXPECT_EQ (button.getButtonText(), "Checking...");
    EXPECT_EQ (noticesOf (rig.editor().recordOverlay.getToast()), juce::StringArray ("-"));

    for (const auto isError : { false, true })
    {
        SCOPED_TRACE (isError ? "the check failed" : "no update");
        // In the first round the button is still disabled from the click above, and JUCE ignores a
        // click on a disabled button, so the report answers that earlier check. In the second
        // round the click starts a new one.
        rig.clickCheckForUpdates();
        rig.report (isError ? rig.backend.error : rig.backend.notFound);

        EXPECT_TRUE (button.isEnabled());
        EXPECT_EQ (button.getButtonText(), "Check for updates");
        EXPECT_FALSE (rig.editor().updateAvailable);
        // Colour 0 means that no dot is shown.
        EXPECT_EQ (rig.editor().settingsButton.getDotColour(), 0u);
        EXPECT_EQ (noticesOf (rig.editor().recordOverlay.getToast()), juce::StringArray ("-"));
    }
}

TEST (EditorOptionsUpdatesTest, AnUpdateIsAnnouncedOncePerEditorAndMarksTheSettingsButton)
{
    UpdatesRig rig (true);
    rig.harness.openEditor();
    auto& editor = rig.editor();
    auto& button = editor.optionsPanel.checkForUpdatesButton;
    const auto accent = ThemePalette::accent.getARGB();

    rig.report (rig.backend.found);

    EXPECT_TRUE (editor.updateAvailable);
    EXPECT_EQ (editor.settingsButton.getDotColour(), accent);
    EXPECT_TRUE (button.isEnabled());
    EXPECT_EQ (button.getButtonText(), "Update available");
    EXPECT_EQ (editor.recordOverlay.getToast().getText(), updateToast);

    // The library's next automatic check finds it again: no second toast.
    markNotices (editor.recordOverlay.getToast());
    rig.report (rig.backend.found);
    EXPECT_EQ (noticesOf (editor.recordOverlay.getToast()), juce::StringArray ("-"));
    EXPECT_EQ (button.getButtonText(), "Update available");

    // The user checks again and the library finds nothing newer: the button still offers the
    // update and the dot stays, also through a new layout pass.
    rig.clickCheckForUpdates();
    EXPECT_EQ (button.getButtonText(), "Checking...");
    rig.report (rig.backend.notFound);
    EXPECT_TRUE (button.isEnabled());
    EXPECT_EQ (button.getButtonText(), "Update available");
    EXPECT_TRUE (editor.updateAvailable);

    // A layout pass sets the dot again, so it has to come from the remembered update and not only
    // from the moment the result arrived.
    editor.resized();
    EXPECT_EQ (editor.settingsButton.getDotColour(), accent);

    // A new editor starts without the update and announces it again.
    rig.harness.closeEditor();
    rig.harness.openEditor();
    EXPECT_FALSE (rig.editor().updateAvailable);
    EXPECT_EQ (rig.editor().settingsButton.getDotColour(), 0u);

    // The announcement is remembered per editor, so the new one shows the toast although the
    // previous editor had already done so.
    rig.report (rig.backend.found);
    EXPECT_EQ (rig.editor().recordOverlay.getToast().getText(), updateToast);
}

TEST (EditorOptionsUpdatesTest, TheDotFollowsTheAccentOnTheNextLayout)
{
    UpdatesRig rig (true);
    rig.harness.openEditor();
    rig.report (rig.backend.found);

    // The theme is shared by the whole process, so the mode and accent are kept here to be put
    // back below.
    const auto mode = getThemeMode();
    const auto previous = getAppAccentPaint();
    applyThemeSolid (mode, juce::Colour (0xff3d7bff));
    rig.editor().resized();
    // Read the colour first and compare it only after the theme is restored, so the colour under
    // test does not leak into other tests.
    const auto dot = rig.editor().settingsButton.getDotColour();
    applyTheme (mode, previous);

    EXPECT_EQ (dot, 0xff3d7bffu);
}

TEST (EditorOptionsUpdatesTest, AClosedEditorLeavesNoCallbacksAndLaterResultsReachNobody)
{
    UpdatesRig rig (true);
    rig.harness.openEditor();
    auto& updater = rig.harness.processor->updater;

    // A result on its way when the window closes.
    FakeUpdaterBackend::fireOnWorker (rig.backend.found);
    rig.harness.closeEditor();

    EXPECT_TRUE (updater.onUpdateFound == nullptr);
    EXPECT_TRUE (updater.onNoUpdateFound == nullptr);
    EXPECT_TRUE (updater.onUpdateError == nullptr);

    // Delivers the queued result now that the editor is gone. It and the two reports after it must
    // find no callback to run.
    pumpMessages();
    rig.report (rig.backend.notFound);
    rig.report (rig.backend.error);

    // The updater keeps running for the next window.
    EXPECT_TRUE (updater.isInitialised());
    // Closing a window must not shut the library down, because the next editor relies on it still
    // running.
    EXPECT_EQ (rig.backend.count ("cleanup"), 0);
}
