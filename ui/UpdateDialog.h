#pragma once

#include "platform/UpdateNotice.h"
#include "ui/IconTextButton.h"

/** The updater's dialog: an in-window card over a dimmed backdrop that says what a check for
    updates found (a newer version with its release notes and "Download", none, or a failure) and
    how a download went. The owner keeps it hidden over its whole area and sizes it before show.
    Message thread only. */
class UpdateDialog final : public juce::Component
{
public:
    UpdateDialog();

    /** Asked to open the release notes' address (an https address from the update feed). */
    std::function<void (const juce::String&)> onOpenReleaseNotes;

    /** Shows the notice, replacing what the card showed before. */
    void show (const UpdateNotice& notice);

    /** Hides the card; a download in progress goes on. */
    void dismiss();

    UpdateNotice::Kind getKind() const noexcept   { return notice.kind; }
    juce::String getTitleText() const             { return title.getText(); }
    juce::String getMessageText() const           { return message.getText(); }
    juce::Rectangle<int> getCardBounds() const;

    IconTextButton& getPrimaryButton() noexcept     { return primaryButton; }
    IconTextButton& getSecondaryButton() noexcept   { return secondaryButton; }
    IconTextButton& getNotesButton() noexcept       { return notesButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void lookAndFeelChanged() override;

private:
    void applyThemeColours();
    void primaryClicked();
    int messageHeightFor (int width) const;

    UpdateNotice notice;

    juce::Label title, message;
    IconTextButton notesButton { "Release notes" };
    IconTextButton secondaryButton { "Not now" };
    IconTextButton primaryButton { "Download" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateDialog)
};
