#include "editor/EditorHarness.h"

#include "support/FakeSettingsPageLauncher.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
using Page = SettingsPageLauncher::Page;

juce::String childText (PromptDialog& dialog, const char* id)
{
    auto* child = dialog.findChildWithID (id);

    if (auto* label = dynamic_cast<juce::Label*> (child))
        return label->getText();

    if (auto* button = dynamic_cast<juce::Button*> (child))
        return button->getButtonText();

    ADD_FAILURE() << "no child " << id;
    return {};
}

/** What a click on the card's button runs (the button's own click arrives as a posted message). */
void click (PromptDialog& dialog, const char* id)
{
    if (juce::String (id) == "confirm")
        dialog.accept();
    else
        dialog.cancel();
}

/** An editor whose settings pages open through a fake launcher. */
struct PromptRig
{
    explicit PromptRig (bool pagesAvailable)
    {
        harness.skipFactoryLayouts();
        launcher.pagesAvailable = pagesAvailable;
        harness.openEditor().settingsPageLauncher = &launcher;
    }

    TonefoldEditor& editor()   { return *harness.editor; }
    PromptDialog& card()                        { return harness.editor->promptDialog; }

    EditorHarness harness { juce::AudioProcessor::wrapperType_Standalone };
    FakeSettingsPageLauncher launcher;
};

const juce::String withPage (" Enable it, then restart Tonefold.");
const juce::String withoutPage (" Enable it in your system's sound or privacy settings, then restart Tonefold.");
} // namespace

TEST (EditorPermissionPromptsTest, EveryCodeWithAndWithoutSettingsPages)
{
    struct Case
    {
        int code;
        bool pages;
        const char* title;
        const char* message;
        const char* confirm;
        const char* cancel;
        bool opensPage;
    };

    const char* microphone = "Tonefold needs microphone access to meter and record from an audio input. Your system hasn't granted it, so the input source stayed off.";
    const char* desktop = "Capturing what other apps are playing needs system audio-recording permission. Your system hasn't granted it, so the Desktop source stayed off.";
    const char* screen = "Recording the Tonefold window needs screen-recording permission. Your system hasn't granted it, so the take didn't start.";

    const Case cases[] = {
        { 1, true, "Tonefold can't use the microphone", microphone, "Open Settings", "Not now", true },
        { 2, true, "Tonefold can't capture desktop audio", desktop, "Open Settings", "Not now", true },
        { 3, true, "Tonefold can't record video", screen, "OK", "Dismiss", false },
        { 1, false, "Tonefold can't use the microphone", microphone, "OK", "Dismiss", false },
        { 2, false, "Tonefold can't capture desktop audio", desktop, "OK", "Dismiss", false },
        { 3, false, "Tonefold can't record video", screen, "OK", "Dismiss", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("code " + juce::String (c.code) + (c.pages ? " with pages" : " without pages"));
        PromptRig rig (c.pages);
        auto& card = rig.card();

        rig.editor().showPermissionPrompt (c.code);
        ASSERT_TRUE (card.isVisible());
        EXPECT_TRUE (card.isConfirmMode());
        EXPECT_EQ (card.getBounds(), rig.editor().getLocalBounds());
        EXPECT_EQ (childText (card, "title"), c.title);
        EXPECT_EQ (childText (card, "message"), c.message + (c.pages ? withPage : withoutPage));
        EXPECT_EQ (childText (card, "confirm"), c.confirm);
        EXPECT_EQ (childText (card, "cancel"), c.cancel);
        // In front of every other part of the window but the notices' overlay.
        for (int i = rig.editor().getIndexOfChildComponent (&card) + 1; i < rig.editor().getNumChildComponents(); ++i)
            EXPECT_EQ (rig.editor().getChildComponent (i), &rig.editor().recordOverlay);

        // The cancel button only closes the card.
        click (card, "cancel");
        EXPECT_FALSE (card.isVisible());
        EXPECT_TRUE (rig.launcher.opened.empty());

        // The confirm button closes it and opens the page when there is one.
        rig.editor().showPermissionPrompt (c.code);
        click (card, "confirm");
        EXPECT_FALSE (card.isVisible());

        if (c.opensPage)
        {
            ASSERT_EQ (rig.launcher.opened.size(), 1u);
            EXPECT_EQ (rig.launcher.opened[0], Page::microphonePrivacy) << "both audio permissions share one page";
        }
        else
        {
            EXPECT_TRUE (rig.launcher.opened.empty());
        }
    }
}

TEST (EditorPermissionPromptsTest, OtherCodesShowNothing)
{
    PromptRig rig (true);

    for (const auto code : { 0, -1, 4, 99 })
    {
        rig.editor().showPermissionPrompt (code);
        EXPECT_FALSE (rig.card().isVisible()) << code;
    }

    // The frame timer consumes such a code without a card.
    rig.harness.processor->requestPermission (7);
    rig.editor().timerCallback();
    EXPECT_FALSE (rig.card().isVisible());
    int left = 0;
    EXPECT_FALSE (rig.harness.processor->takePermissionRequest (left));
}

TEST (EditorPermissionPromptsTest, ACodeWaitsWhileAnyCardShowsAndASecondRaiseIsDropped)
{
    PromptRig rig (true);
    auto& p = *rig.harness.processor;
    auto& card = rig.card();

    // Another prompt (a layout question, say) is open when the microphone is refused.
    card.showConfirm ("Delete layout?", "Mine", "Delete", "Cancel");
    EXPECT_EQ (p.requestPermission (1), 0);
    EXPECT_EQ (p.requestPermission (2), 1) << "the desktop refusal finds the microphone code waiting";

    rig.editor().timerCallback();
    rig.editor().timerCallback();
    EXPECT_EQ (childText (card, "title"), "Delete layout?") << "the open card is left alone";

    card.cancel();
    EXPECT_FALSE (card.isVisible());

    rig.editor().timerCallback();
    ASSERT_TRUE (card.isVisible());
    EXPECT_EQ (childText (card, "title"), "Tonefold can't use the microphone");

    // Only the first code was kept.
    click (card, "cancel");
    rig.editor().timerCallback();
    EXPECT_FALSE (card.isVisible());

    // A later refusal shows again.
    p.requestPermission (2);
    rig.editor().timerCallback();
    ASSERT_TRUE (card.isVisible());
    EXPECT_EQ (childText (card, "title"), "Tonefold can't capture desktop audio");
}

TEST (EditorPermissionPromptsTest, ThePlatformLauncherGivesThePageLessForm)
{
    EditorHarness harness (juce::AudioProcessor::wrapperType_Standalone);
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();
    ASSERT_EQ (editor.settingsPageLauncher, &SettingsPageLauncher::platform());

    editor.showPermissionPrompt (1);
    EXPECT_EQ (childText (editor.promptDialog, "confirm"), "OK");
    EXPECT_EQ (childText (editor.promptDialog, "cancel"), "Dismiss");
    EXPECT_TRUE (childText (editor.promptDialog, "message").endsWith (withoutPage));
}
