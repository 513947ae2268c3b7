/*
 * Shows an overlay that collects a problem description, an optional email address and the log
 * choice, passes them to BugReporter and displays the outcome. The state runs from editing to
 * sending, then to sent, or back to editing after a failure; setState() makes the fields, buttons
 * and layout follow it. Dismissing only hides the dialog, so an unsent draft survives and a report
 * in flight goes on. The result returns through a guarded pointer, and a shared token tells the
 * reporter when the dialog is gone.
 */
#include "diagnostics/BugReportDialog.h"

#include "log/CrashLog.h"
#include "platform/DesktopFiles.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr juce::uint32 dimColour = 0xc8000000;       // black at alpha 200
constexpr int maxDescriptionLength = 5000;
constexpr int maxEmailLength = 254;                  // the longest address mail systems accept

constexpr const char* sendText = "Send report";
constexpr const char* sendingText = "Sending...";

bool hasShiftCtrlOrAlt (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();
}
} // namespace

BugReportDialog::BugReportDialog()
{
    titleLabel.setComponentID ("title");
    titleLabel.setText ("Report a bug", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centredLeft);

    promptLabel.setComponentID ("prompt");
    promptLabel.setText ("What happened, and what did you expect? Steps to reproduce help most.", juce::dontSendNotification);
    promptLabel.setJustificationType (juce::Justification::topLeft);

    descriptionEditor.setComponentID ("description");
    descriptionEditor.setMultiLine (true, true);
    // Return is a line break here; Ctrl+Return, handled in keyPressed(), sends from this field.
    descriptionEditor.setReturnKeyStartsNewLine (true);
    descriptionEditor.setScrollbarsShown (true);
    descriptionEditor.setInputRestrictions (maxDescriptionLength);
    descriptionEditor.setIndents (10, 8);
    descriptionEditor.onTextChange = [this] { descriptionChanged(); };
    // A focused text field takes Escape before the dialog sees it, so both fields need their own
    // handler.
    descriptionEditor.onEscapeKey = [this] { dismiss(); };

    emailEditor.setComponentID ("email");
    emailEditor.setMultiLine (false);
    emailEditor.setInputRestrictions (maxEmailLength);
    emailEditor.setIndents (10, 8);
    emailEditor.onReturnKey = [this] { send(); };
    emailEditor.onEscapeKey = [this] { dismiss(); };

    includeLogSwitch.setComponentID ("includeLog");
    includeLogSwitch.setOn (true, false);

    includeLogLabel.setComponentID ("includeLogLabel");
    includeLogLabel.setText ("Include recent diagnostic log", juce::dontSendNotification);
    includeLogLabel.setJustificationType (juce::Justification::centredLeft);

    revealLogButton.setComponentID ("revealLog");
    revealLogButton.setStyle (IconTextButton::outlined);
    revealLogButton.onClick = [this] { revealLog(); };

    hintLabel.setComponentID ("hint");
    hintLabel.setText (juce::String::fromUTF8 ("Sends your message, email (if given), app/OS/audio details and, if ticked, the "
                                               "last part of the log \xe2\x80\x94 never audio, MIDI or your layouts."),
                       juce::dontSendNotification);
    hintLabel.setJustificationType (juce::Justification::topLeft);

    statusLabel.setComponentID ("status");
    statusLabel.setJustificationType (juce::Justification::centredLeft);

    cancelButton.setComponentID ("cancel");
    cancelButton.setStyle (IconTextButton::field);
    cancelButton.onClick = [this] { dismiss(); };

    sendButton.setComponentID ("send");
    sendButton.setStyle (IconTextButton::accentFill);
    sendButton.onClick = [this] { send(); };

    // The keys belong to the fields and the dialog: a focused button would take Ctrl+Return as
    // its own click.
    for (auto* button : { &revealLogButton, &cancelButton, &sendButton })
        button->setWantsKeyboardFocus (false);

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &promptLabel, &descriptionEditor, &emailEditor,
                                                                &includeLogSwitch, &includeLogLabel, &revealLogButton,
                                                                &hintLabel, &statusLabel, &cancelButton, &sendButton })
        addAndMakeVisible (child);

    // Shared with submitted reports, which may outlast the dialog; the destructor turns it false.
    alive = std::make_shared<std::atomic<bool>> (true);

    applyStyle();
    // Brings visibility, button texts and enablement in line with the starting state, so none of
    // them is set by hand above.
    setState (editing);

    setWantsKeyboardFocus (true);
    // Clicks on the dimmed area stop here too and do not reach the controls behind it.
    setInterceptsMouseClicks (true, true);
    // Tab stays inside the card instead of reaching the controls behind it.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setVisible (false);
}

BugReportDialog::~BugReportDialog()
{
    // A report still in flight must find the token false before anything here goes away.
    alive->store (false);
    // Gives up this reference only; a report that still holds the token can go on reading it.
    alive.reset();
}

void BugReportDialog::applyStyle()
{
    const auto styleLabel = [] (juce::Label& label, juce::Font font, juce::Colour colour)
    {
        label.setFont (font);
        label.setColour (juce::Label::textColourId, colour);
    };

    styleLabel (titleLabel, uiFont (17.0f, 600), ThemePalette::textPrimary);
    styleLabel (promptLabel, uiFont (13.0f, 400), ThemePalette::textSecondary);
    styleLabel (includeLogLabel, uiFont (13.0f, 400), ThemePalette::textPrimary);
    styleLabel (hintLabel, uiFont (12.0f, 400), ThemePalette::scrollbarThumb);
    // Uses the stored flag, so restyling while an error is shown keeps the error colour.
    styleLabel (statusLabel, uiFont (13.0f, 500), statusIsError ? ThemePalette::errorText : ThemePalette::successText);

    const auto styleField = [] (juce::TextEditor& field, const juce::String& placeholder)
    {
        const auto font = uiFont (14.0f, 400);
        field.setFont (font);
        // setFont() affects only text added later; text already in the field needs this call, and
        // likewise applyColourToAllText() below.
        field.applyFontToAllText (font);
        field.setColour (juce::TextEditor::backgroundColourId, ThemePalette::fieldBackground);
        field.setColour (juce::TextEditor::outlineColourId, ThemePalette::fieldOutline);
        field.setColour (juce::TextEditor::focusedOutlineColourId, ThemePalette::accent);
        field.setColour (juce::TextEditor::textColourId, ThemePalette::textPrimary);
        field.setColour (juce::CaretComponent::caretColourId, ThemePalette::textPrimary);
        field.applyColourToAllText (ThemePalette::textPrimary);
        field.setTextToShowWhenEmpty (placeholder, ThemePalette::scrollbarThumb);
    };

    styleField (descriptionEditor, "Describe the problem...");
    styleField (emailEditor, "Email (optional, so we can reply)");
}

void BugReportDialog::show (const juce::String& emailPreFill, const juce::String& descriptionPreFill)
{
    // Pre-filled text goes only into an empty field, so a draft kept from an earlier showing is
    // not overwritten.
    if (descriptionEditor.isEmpty() && descriptionPreFill.isNotEmpty())
    {
        // The false suppresses the change callback, which is why Send is updated by hand below.
        descriptionEditor.setText (descriptionPreFill.substring (0, maxDescriptionLength), false);
        descriptionEditor.moveCaretToEnd();
        updateSendEnablement();
    }

    if (emailEditor.isEmpty() && emailPreFill.isNotEmpty())
        emailEditor.setText (emailPreFill.substring (0, maxEmailLength), false);

    // Asked again at each showing, and kept because descriptionChanged() needs it while the user
    // types.
    serverMissing = ! BugReporter::isConfigured();

    // The user learns that a report cannot go anywhere before writing one, not after pressing Send.
    if (state == editing && serverMissing)
        setStatus (BugReporter::notConfiguredMessage, true);

    setVisible (true);
    // Focus is only given to what is on the screen; an owner not yet on it gets it later.
    toFront (isShowing());
    // Called directly because becoming visible does not by itself lay out the children.
    resized();

    // While a report is being sent or has been sent, there is nothing to type, so no field takes
    // the focus.
    if (state != editing)
        return;

    if (isShowing())
        descriptionEditor.grabKeyboardFocus();

    // Bringing the window to the front can move the focus again once it has settled.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<BugReportDialog> (this)]
    {
        // By the time this runs the dialog may be deleted, hidden or in another state, so
        // everything is checked anew.
        if (auto* dialog = safe.getComponent())
            if (dialog->isShowing() && dialog->state == editing)
                dialog->descriptionEditor.grabKeyboardFocus();
    });
}

void BugReportDialog::dismiss()
{
    // During sending this only hides the card: the report continues, and its result is there at
    // the next show().
    setVisible (false);

    if (state == sent)
    {
        // Cleared before setState (editing), which reads the text to decide whether Send is
        // enabled. The email address stays for the next report.
        descriptionEditor.clear();   // the text and its undo history
        setStatus ({}, false);
        setState (editing);
    }
}

void BugReportDialog::send()
{
    // Return in the email field and Ctrl+Return get here without passing the button's enabled
    // state, so this check is what stops a second submission.
    if (state != editing)
        return;

    const auto description = descriptionEditor.getText().trim();
    // Reached from the keyboard only, as the button is disabled while the text is blank.
    if (description.isEmpty())
    {
        setStatus ("Please describe the problem first.", true);
        return;
    }

    const auto email = emailEditor.getText().trim();
    // Looks for the @ and nothing more: "abc" is refused, "a@b" passes, and a blank field counts
    // as no email.
    if (email.isNotEmpty() && ! email.containsChar ('@'))
    {
        setStatus ("That email address doesn't look right.", true);
        return;
    }

    BugReportRequest request;
    request.description = description;
    request.contactEmail = email;
    request.includeLog = includeLogSwitch.isOn();

    // Without a provider, or when it returns null, the report goes out with systemInfo left as it
    // was.
    if (systemInfoProvider != nullptr)
        if (auto info = systemInfoProvider())
            request.systemInfo = juce::var (info.get());

    // Set before the hand-over, so that a result, however early, is not overwritten by the sending
    // state.
    setState (sending);

    // Holds a guarded pointer instead of this: if the dialog is deleted first, the result is
    // dropped. handleResult() changes components, so the callback has to arrive on the message
    // thread.
    auto callback = [safe = juce::Component::SafePointer<BugReportDialog> (this)] (BugReporter::Result result)
    {
        if (auto* dialog = safe.getComponent())
            dialog->handleResult (result);
    };

    BugReporter::submitAsync (std::move (request), alive, std::move (callback));
}

void BugReportDialog::handleResult (const BugReporter::Result& result)
{
    // Code 0 means success. Any other code returns to editing with the fields untouched, so the
    // user can try again.
    if (result.code != 0)
    {
        setState (editing);
        setStatus (result.message, true);
    }
    else
    {
        setState (sent);
        setStatus (result.message, false);
    }

    resized();
}

void BugReportDialog::setState (int newState)
{
    // Assigned first, because updateSendEnablement() and resized() below read it.
    state = newState;

    const bool formVisible = state != sent;
    for (auto* child : std::initializer_list<juce::Component*> { &promptLabel, &descriptionEditor, &emailEditor, &includeLogSwitch,
                                                                &includeLogLabel, &revealLogButton, &hintLabel })
        child->setVisible (formVisible);

    // Locked during sending, so the text on screen stays the text that was submitted.
    descriptionEditor.setReadOnly (state != editing);
    emailEditor.setReadOnly (state != editing);
    includeLogSwitch.setEnabled (state == editing);

    sendButton.setVisible (state != sent);
    const juce::String wantedSendText (state == sending ? sendingText : sendText);
    if (sendButton.getButtonText() != wantedSendText)
    {
        sendButton.setButtonText (wantedSendText);
        sendButton.repaint();
    }

    updateSendEnablement();
    cancelButton.setButtonText (state == sent ? "Close" : "Cancel");

    // Removes the error of an earlier attempt.
    if (state == sending)
        setStatus ({}, false);

    // The card's height depends on the state, so a new layout is needed although the dialog's own
    // size is unchanged.
    resized();
    repaint();
}

void BugReportDialog::setStatus (const juce::String& text, bool isError)
{
    // Remembered for applyStyle(), which picks the colour by it, and for descriptionChanged(),
    // which clears only errors.
    statusIsError = isError;
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, isError ? ThemePalette::errorText : ThemePalette::successText);
}

void BugReportDialog::descriptionChanged()
{
    if (statusIsError)
    {
        // Typing removes an input error, but the notice about the missing server has to stand; it
        // also returns here after another error replaced it.
        if (serverMissing)
            setStatus (BugReporter::notConfiguredMessage, true);
        else
            setStatus ({}, false);
    }

    updateSendEnablement();
}

void BugReportDialog::updateSendEnablement()
{
    // Text of spaces or line breaks alone counts as empty, by the same trimming as in send().
    sendButton.setEnabled (state == editing && descriptionEditor.getText().trim().isNotEmpty());
}

void BugReportDialog::revealLog()
{
    const auto file = CrashLog::logFile();

    // An empty path means there is no log location to show.
    if (file == juce::File())
        return;

    // When the log file does not exist yet, its folder is shown instead.
    handFileToDesktop (DesktopFileAction::reveal, file.existsAsFile() ? file : file.getParentDirectory());
}

juce::Rectangle<int> BugReportDialog::cardBoundsFor (int width, int height, int forState)
{
    // The minimum wins over the margins. A width of 1000 gives a card of 520 at x 240; a width of
    // 300 leaves 252, is raised to 280 and starts at x 10. A height of 800 gives 470 at y 165, or
    // 160 at y 320 once sent.
    const auto w = juce::jmax (280, juce::jmin (width - 48, 520));
    const auto h = juce::jmax (160, juce::jmin (height - 32, forState == sent ? 160 : 470));
    return { (width - w) / 2, (height - h) / 2, w, h };
}

juce::Rectangle<int> BugReportDialog::cardBounds() const
{
    return cardBoundsFor (getWidth(), getHeight(), state);
}

void BugReportDialog::lookAndFeelChanged()
{
    // The colours are stored in the child components, so a repaint alone would keep the old ones.
    applyStyle();
    resized();
    repaint();
}

void BugReportDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (dimColour));

    const auto card = cardBounds().toFloat();
    g.setColour (ThemePalette::menuBackground);
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (ThemePalette::panelBorder);
    // Moved in by half a pixel, so the one-pixel line covers whole pixels inside the card's edge.
    g.drawRoundedRectangle (card.getX() + 0.5f, card.getY() + 0.5f, card.getWidth() - 1.0f, card.getHeight() - 1.0f,
                            10.0f, 1.0f);
}

bool BugReportDialog::keyPressed (const juce::KeyPress& key)
{
    // Escape with Shift, Ctrl or Alt is not taken here and travels on to the parent.
    if (key.isKeyCode (juce::KeyPress::escapeKey) && ! hasShiftCtrlOrAlt (key))
    {
        dismiss();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::returnKey) && key.getModifiers().isCtrlDown())
    {
        if (state == sent)
            dismiss();
        else
            send();

        // Reported as handled even when send() refuses, so the key does not reach anything behind
        // the dialog.
        return true;
    }

    return false;
}

void BugReportDialog::resized()
{
    auto inner = cardBounds().reduced (24, 22);

    // Rows are cut off from both ends, so the order of the cuts sets the positions, and the
    // description gets what remains.
    auto footer = inner.removeFromBottom (36);
    // Once sent, Send is hidden and Close moves to the right edge; setState() therefore sets the
    // visibility before it calls this.
    if (sendButton.isVisible())
    {
        sendButton.setBounds (footer.removeFromRight (juce::jmax (sendButton.getIdealWidth(), 120)));
        footer.removeFromRight (10);
    }

    cancelButton.setBounds (footer.removeFromRight (juce::jmax (cancelButton.getIdealWidth(), 96)));

    titleLabel.setBounds (inner.removeFromTop (26));
    inner.removeFromTop (6);

    if (state == sent)
    {
        // The sent card of 160 has 116 inside its margins; the footer's 36 and the title's 32
        // leave 48, enough for this row of 40.
        statusLabel.setBounds (inner.removeFromTop (40));
        return;
    }

    promptLabel.setBounds (inner.removeFromTop (20));
    inner.removeFromTop (10);
    inner.removeFromBottom (12);

    statusLabel.setBounds (inner.removeFromBottom (20));
    inner.removeFromBottom (6);
    hintLabel.setBounds (inner.removeFromBottom (34));
    inner.removeFromBottom (4);
    auto switchRow = inner.removeFromBottom (30);
    inner.removeFromBottom (10);
    emailEditor.setBounds (inner.removeFromBottom (36));
    inner.removeFromBottom (10);
    // A card of 470 leaves 170 for this field and one of 400 leaves 100: lost height comes out of
    // the description alone, down to 48.
    descriptionEditor.setBounds (inner.withHeight (juce::jmax (inner.getHeight(), 48)));

    // "Reveal log" keeps its width and stays centred on a row too narrow for it.
    const auto revealWidth = juce::jmax (revealLogButton.getIdealWidth(), 96);
    revealLogButton.setBounds (switchRow.removeFromRight (revealWidth).withSizeKeepingCentre (revealWidth, 28));

    const auto switchSlot = switchRow.removeFromLeft (36);
    includeLogSwitch.setBounds (switchSlot.withSizeKeepingCentre (switchSlot.getWidth(), 20));
    switchRow.removeFromLeft (10);
    includeLogLabel.setBounds (switchRow);
}

// Passes Escape with Shift, Ctrl or Alt on instead of letting the text editor take it. The dialog
// declines it as well, so it can reach a shortcut handler further out.
bool BugReportDialog::Field::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey) && hasShiftCtrlOrAlt (key))
        return false;

    return juce::TextEditor::keyPressed (key);
}
