#pragma once

#include "ui/IconTextButton.h"

/** The in-window modal card: dims its whole area and asks either a question with two buttons
    (confirm mode) or for one line of text (text mode). It hides itself before it calls any
    callback, so a callback may show it again. The owner keeps it hidden over its whole area. */
class PromptDialog final : public juce::Component,
                           private juce::FocusChangeListener
{
public:
    PromptDialog();
    ~PromptDialog() override;

    std::function<void (const juce::String&)> onAccept;
    std::function<void()> onCancel;
    std::function<void()> onConfirm;
    std::function<void()> onDismiss;

    void showConfirm (const juce::String& title, const juce::String& message,
                      const juce::String& confirmText, const juce::String& cancelText);
    void showTextEntry (const juce::String& title, const juce::String& message,
                        const juce::String& initialText, const juce::String& okText);

    /** Confirm mode: onConfirm. Text mode: onAccept with the trimmed text (also when empty). */
    void accept();
    /** onDismiss or onCancel, by mode. */
    void cancel();

    juce::Rectangle<int> getCardBounds() const;
    bool isConfirmMode() const noexcept   { return confirmMode; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void visibilityChanged() override;
    void focusGained (FocusChangeType) override;

private:
    /** While the card shows, the keyboard focus stays in it: a popup menu that closes, or the
        window coming to the front, hands the focus back to whatever held it before the card
        opened, and what the user types would go there instead of into the card. */
    void globalFocusChanged (juce::Component* focusedComponent) override;
    void takeFocus();

    void applyThemeColours();
    void layoutTextMode();
    void layoutConfirmMode();
    void focusTextField (bool selectEvenIfEdited);

    /** While the text card shows, a key that goes down anywhere in its window first brings the
        focus back to the field, so the key is typed there even when something took the focus
        since the card opened: it listens to the card's parent and its window, and runs before the
        controls behind the card act on the key. */
    struct KeyGuard final : public juce::KeyListener
    {
        explicit KeyGuard (PromptDialog& d) : dialog (d) {}
        bool keyPressed (const juce::KeyPress&, juce::Component*) override   { return false; }
        bool keyStateChanged (bool isKeyDown, juce::Component*) override;

        PromptDialog& dialog;
    };

    void attachKeyGuard();
    void detachKeyGuard();

    KeyGuard keyGuard { *this };
    juce::Array<juce::Component::SafePointer<juce::Component>> guardedComponents;

    bool confirmMode = false;
    int confirmCardHeight = 240;

    /** The framework's editor takes Escape with any modifier as its own; this one leaves a
        modified Escape unused, so only a plain Escape cancels. */
    struct TextField final : public juce::TextEditor
    {
        bool keyPressed (const juce::KeyPress&) override;
        void insertTextAtCaret (const juce::String&) override;

        /** The framework's editor keeps a copy of its text, brought up to date when the field
            loses the focus, and a moment later sets the text back to that copy. A key typed in
            between (the focus comes back to the field as the menu that opened the card closes)
            would be undone: the copy follows every change instead. */
        void keepTextCopyInStep()   { getTextValue(); }

        bool edited = false;   // the user has typed into the field since the card showed
    };

    juce::Label title, message;
    TextField textField;
    IconTextButton cancelButton { "Cancel" };
    IconTextButton confirmButton { "Save" };

    JUCE_DECLARE_WEAK_REFERENCEABLE (PromptDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptDialog)
};
