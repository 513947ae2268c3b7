#pragma once

#include "diagnostics/BugReporter.h"
#include "ui/IconTextButton.h"
#include "ui/ToggleSwitch.h"

/** The "Report a bug" panel: covers its owner with a dimmed backdrop and shows a card with the
    description, an optional e-mail address, the log switch, the privacy hint, a status line and
    Cancel / Send. It checks the input, takes the diagnostics from its provider, sends the report
    in the background and shows how it went. The owner keeps it hidden over its whole area and
    sizes it before show(). Message thread only. */
class BugReportDialog final : public juce::Component
{
public:
    enum State
    {
        editing = 0,
        sending = 1,
        sent = 2
    };

    BugReportDialog();
    ~BugReportDialog() override;

    /** Called once per send for the report's diagnostics; may be empty (then none are sent). */
    std::function<juce::DynamicObject::Ptr()> systemInfoProvider;

    /** Fills the fields that are empty with the pre-fills, shows the dialog and focuses it. With
        no server to send reports to, the status line says so at once, before anything is typed. */
    void show (const juce::String& emailPreFill, const juce::String& descriptionPreFill);

    /** Hides the dialog; after a sent report also clears the description for the next one. */
    void dismiss();

    /** Validates the fields and starts a report; does nothing unless editing. */
    void send();

    /** Shows the log file in the file manager, or its folder when the file is missing. */
    void revealLog();

    int getState() const noexcept               { return state; }
    bool isStatusError() const noexcept          { return statusIsError; }
    juce::String getStatusText() const           { return statusLabel.getText(); }

    /** The card for a dialog of the given size in a given state. */
    static juce::Rectangle<int> cardBoundsFor (int width, int height, int forState);
    juce::Rectangle<int> cardBounds() const;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    /** A text field that leaves Escape with Shift, Ctrl or Alt unused, like the dialog itself. */
    struct Field final : public juce::TextEditor
    {
        bool keyPressed (const juce::KeyPress&) override;
    };

    void handleResult (const BugReporter::Result& result);
    void setState (int newState);
    void setStatus (const juce::String& text, bool isError);
    void descriptionChanged();
    void updateSendEnablement();
    void applyStyle();

    int state = editing;
    bool statusIsError = false;
    bool serverMissing = false;     // no server to send to: the status line says so while editing

    juce::Label titleLabel;
    juce::Label promptLabel;
    Field descriptionEditor;
    Field emailEditor;
    ToggleSwitch includeLogSwitch;
    juce::Label includeLogLabel;
    IconTextButton revealLogButton { "Reveal log" };
    juce::Label hintLabel;
    juce::Label statusLabel;
    IconTextButton cancelButton { "Cancel" };
    IconTextButton sendButton { "Send report" };

    /** Shared with every report job; cleared first thing in the destructor. */
    BugReporter::AliveToken alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BugReportDialog)
};
