/*
 * Plays the start that follows a crash and checks that the report is offered once, and separately
 * that recorded crashes reach the diagnostics snapshot. A leftover marker has to be in the folder
 * before the new processor is made. The prompt appears while messages run in a window that has its
 * final size; accepting it opens the bug report with a prepared description, and declining just
 * closes it. The offer belongs to the run, so a second window does not repeat it.
 */
#include "editor/EditorHarness.h"

#include "log/CrashHistory.h"

#include "support/MessagePump.h"
#include "support/ProcessorOfWrapper.h"
#include "support/TestDocumentWindow.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
// Finds a direct child by its component ID and reads its text as a label, a button or a text
// field. A missing child or one of another type records a failure and gives an empty string, and
// the test goes on.
juce::String childText (juce::Component& parent, const char* id)
{
    auto* child = parent.findChildWithID (id);

    if (auto* label = dynamic_cast<juce::Label*> (child))
        return label->getText();

    if (auto* button = dynamic_cast<juce::Button*> (child))
        return button->getButtonText();

    if (auto* field = dynamic_cast<juce::TextEditor*> (child))
        return field->getText();

    ADD_FAILURE() << "no child " << id;
    return {};
}

/** The application started again in a folder where its last run left its marker, as a run that
    crashed or was killed does. */
struct RestartAfterACrash
{
    RestartAfterACrash()
    {
        harness.skipFactoryLayouts();
        // The harness's first processor has to be gone before the marker is written, so that the
        // one made below starts with the marker already in place.
        harness.processor.reset();

        // Nobody holds this marker's lock: its run is over.
        harness.file ("running-999999.marker").replaceWithText ("2026-01-01T00:00:00.000Z\n");

        harness.processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone, harness.folder.get());
    }

    ~RestartAfterACrash()
    {
        // The editor is closed before its window goes. Left to the members, the order would be the
        // reverse, since the window is declared last and destroyed first.
        harness.closeEditor();
        window.reset();
    }

    /** An editor in the application's window, once the window has its final size. */
    TonefoldEditor& showEditor()
    {
        window.reset();
        auto& editor = harness.openEditor();
        window = std::make_unique<TestDocumentWindow> (true);
        window->show (editor);
        // The size settles only while messages run. ASSERT_TRUE cannot be used in a function that
        // returns a value, so a timeout is recorded and the editor still returned.
        EXPECT_TRUE (runMessagesUntil ([&] { return editor.sizeSettled; }, 10000));
        return editor;
    }

    EditorHarness harness { juce::AudioProcessor::wrapperType_Standalone };
    std::unique_ptr<TestDocumentWindow> window;
};

const juce::String descriptionPreFill ("Tonefold closed unexpectedly. What I was doing just before: ");
} // namespace

TEST (EditorCrashReportTest, TheFirstWindowAfterACrashOffersAReportThatBeginsTheDescription)
{
    RestartAfterACrash app;
    auto& editor = app.showEditor();
    auto& card = editor.promptDialog;

    ASSERT_TRUE (runMessagesUntil ([&] { return card.isVisible(); }, 5000)) << "no prompt after the crash";
    EXPECT_TRUE (card.isConfirmMode());
    EXPECT_EQ (card.getBounds(), editor.getLocalBounds());
    EXPECT_EQ (childText (card, "title"), "Tonefold closed unexpectedly");
    EXPECT_EQ (childText (card, "confirm"), "Report it");
    EXPECT_EQ (childText (card, "cancel"), "Not now");

    // No messages run between this call and the checks, so the dialog must open within accept()
    // itself.
    card.accept();

    EXPECT_FALSE (card.isVisible());
    ASSERT_TRUE (editor.bugReportDialog.isVisible());
    EXPECT_EQ (editor.bugReportDialog.getBounds(), editor.getLocalBounds());
    EXPECT_EQ (childText (editor.bugReportDialog, "description"), descriptionPreFill);
}

TEST (EditorCrashReportTest, NotNowClosesTheCardAndTheOfferIsMadeOnce)
{
    RestartAfterACrash app;

    {
        auto& editor = app.showEditor();
        ASSERT_TRUE (runMessagesUntil ([&] { return editor.promptDialog.isVisible(); }, 5000));
        editor.promptDialog.cancel();
        EXPECT_FALSE (editor.promptDialog.isVisible());
        EXPECT_FALSE (editor.bugReportDialog.isVisible());
    }

    // A second window of the same run does not ask again.
    auto& editor = app.showEditor();
    // Asks for the offer directly instead of waiting for a prompt that must not come.
    editor.takeCrashReportOffer();
    EXPECT_FALSE (editor.promptDialog.isVisible());
}

TEST (EditorCrashReportTest, AfterAProperEndNothingIsOffered)
{
    EditorHarness harness (juce::AudioProcessor::wrapperType_Standalone);
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();
    TestDocumentWindow window (true);
    window.show (editor);
    ASSERT_TRUE (runMessagesUntil ([&] { return editor.sizeSettled; }, 10000));

    editor.takeCrashReportOffer();
    EXPECT_FALSE (editor.promptDialog.isVisible());
    harness.closeEditor();
}

TEST (EditorCrashReportTest, TheReportCarriesTheRecordedCrashesNewestFirst)
{
    EditorHarness harness (juce::AudioProcessor::wrapperType_Standalone);
    auto& editor = harness.openEditor();
    const auto records = harness.file ("Crashes");
    records.createDirectory();

    // The older record is written first, so the expected order cannot simply be the order of
    // writing. The raw strings need their own delimiter because the text contains a bracket
    // followed by a quote, which would end a plain one.
    for (const auto time : { 1700000000000, 1700000005000 })
        records.getChildFile ("crash-" + juce::String (time) + "-7.json")
            .replaceWithText (R"json({"when": "at )json" + juce::String (time) + R"json(", "process": "Tonefold", "version": "0.1.7",
                                 "exception": "0xc0000005 (access violation)", "inHost": false, "summary": "code 0xc0000005 at ?"})json");

    CrashHistory::setFolder (records);
    const auto snapshot = editor.buildDiagnosticsSnapshot();
    // The folder is a process-wide setting, so it is reset before the first ASSERT that could
    // leave the test early.
    CrashHistory::setFolder ({});

    const auto crashes = snapshot->getProperty ("recentCrashes");
    ASSERT_TRUE (crashes.isArray());
    ASSERT_EQ (crashes.size(), 2);
    EXPECT_EQ (crashes[0]["when"].toString(), "at 1700000005000");
    EXPECT_EQ (crashes[1]["when"].toString(), "at 1700000000000");

    auto* first = crashes[0].getDynamicObject();
    ASSERT_NE (first, nullptr);
    juce::StringArray keys;
    for (const auto& property : first->getProperties())
        keys.add (property.name.toString());

    // The properties keep the order in which they were added, so this checks their order as well
    // as their names.
    EXPECT_EQ (keys, juce::StringArray ({ "when", "process", "version", "exception", "inHost", "summary" }));
}
