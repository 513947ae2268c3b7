#include "ui/PromptDialog.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WindowFocusMemory.h"

namespace
{
    constexpr int textCardHeight = 200;
    constexpr juce::uint32 dimColour = 0xC8000000;   // black at alpha 200
}

PromptDialog::PromptDialog()
{
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);

    // Return and Escape belong to the dialog: a focused button would take Return as its own
    // click, and Tab must not carry the focus out of the card to the controls behind it.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    title.setComponentID ("title");
    title.setJustificationType (juce::Justification::centred);
    title.setFont (uiFont (17.0f, 600));

    message.setComponentID ("message");
    message.setJustificationType (juce::Justification::centred);
    message.setFont (uiFont (13.0f, 400));

    textField.setComponentID ("textField");
    textField.setMultiLine (false);
    textField.setJustification (juce::Justification::centredLeft);
    textField.setFont (uiFont (14.0f, 400));
    textField.setIndents (10, 8);
    applyThemeColours();
    textField.onReturnKey = [this] { accept(); };
    textField.onTextChange = [this] { textField.edited = true; };
    textField.onEscapeKey = [this] { cancel(); };

    cancelButton.setComponentID ("cancel");
    cancelButton.setWantsKeyboardFocus (false);
    cancelButton.setStyle (IconTextButton::field);
    cancelButton.onClick = [this] { cancel(); };

    confirmButton.setComponentID ("confirm");
    confirmButton.setWantsKeyboardFocus (false);
    confirmButton.setStyle (IconTextButton::accentFill);
    confirmButton.onClick = [this] { accept(); };

    for (auto* child : std::initializer_list<juce::Component*> { &title, &message, &textField, &cancelButton, &confirmButton })
        addAndMakeVisible (child);

    setVisible (false);
}

PromptDialog::~PromptDialog()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    detachKeyGuard();
}

void PromptDialog::visibilityChanged()
{
    auto& desktop = juce::Desktop::getInstance();

    if (isVisible())
    {
        desktop.addFocusChangeListener (this);
        attachKeyGuard();
    }
    else
    {
        desktop.removeFocusChangeListener (this);
        detachKeyGuard();
    }
}

void PromptDialog::attachKeyGuard()
{
    detachKeyGuard();

    // The parent's listeners run before those of the window it sits in; the window's catch a
    // key while the window itself has the focus.
    for (auto* component : { getParentComponent(), getTopLevelComponent() })
    {
        if (component == nullptr || component == this || guardedComponents.contains (component))
            continue;

        component->addKeyListener (&keyGuard);
        guardedComponents.add (component);
    }
}

void PromptDialog::detachKeyGuard()
{
    for (auto& component : guardedComponents)
        if (component != nullptr)
            component->removeKeyListener (&keyGuard);

    guardedComponents.clear();
}

bool PromptDialog::KeyGuard::keyStateChanged (bool isKeyDown, juce::Component*)
{
    if (isKeyDown && dialog.isShowing() && ! dialog.confirmMode && dialog.textField.isShowing()
        && ! dialog.textField.hasKeyboardFocus (false))
        dialog.focusTextField (false);

    // The key itself is handled where the focus now is.
    return false;
}

void PromptDialog::globalFocusChanged (juce::Component* focusedComponent)
{
    // No focus at all is the window going to the back: it gives the focus back to the card when it
    // returns. A component of another window (a dialog of its own) keeps what it took.
    if (! isShowing() || focusedComponent == nullptr || focusedComponent == this || isParentOf (focusedComponent)
        || focusedComponent->getTopLevelComponent() != getTopLevelComponent())
        return;

    takeFocus();
}

void PromptDialog::takeFocus()
{
    if (confirmMode || ! textField.isVisible())
    {
        grabKeyboardFocus();
        return;
    }

    focusTextField (false);
}

void PromptDialog::focusGained (FocusChangeType)
{
    // In text mode the card itself takes no keys: what brings it to the front hands the focus on
    // to the field at once, so a key typed straight after is not lost to the card.
    if (! confirmMode && textField.isShowing())
        focusTextField (false);
}

void PromptDialog::applyThemeColours()
{
    title.setColour (juce::Label::textColourId, ThemePalette::textPrimary);
    message.setColour (juce::Label::textColourId, ThemePalette::textSecondary);
    textField.setColour (juce::TextEditor::backgroundColourId, ThemePalette::fieldBackground);
    textField.setColour (juce::TextEditor::outlineColourId, ThemePalette::fieldOutline);
    textField.setColour (juce::TextEditor::focusedOutlineColourId, ThemePalette::accent);
    textField.setColour (juce::TextEditor::textColourId, ThemePalette::textPrimary);
}

void PromptDialog::lookAndFeelChanged()
{
    // The labels hold copies of the theme's colours: they are taken again whenever the card
    // shows and when the theme changes while it is open.
    applyThemeColours();
    repaint();
}

void PromptDialog::showConfirm (const juce::String& titleText, const juce::String& messageText,
                                const juce::String& confirmText, const juce::String& cancelText)
{
    confirmMode = true;
    applyThemeColours();
    title.setText (titleText, juce::dontSendNotification);
    message.setText (messageText, juce::dontSendNotification);
    message.setJustificationType (juce::Justification::centredTop);
    confirmButton.setButtonText (confirmText);
    cancelButton.setButtonText (cancelText);
    textField.setVisible (false);

    setVisible (true);
    toFront (true);
    resized();
}

void PromptDialog::showTextEntry (const juce::String& titleText, const juce::String& messageText,
                                  const juce::String& initialText, const juce::String& okText)
{
    confirmMode = false;
    applyThemeColours();
    title.setText (titleText, juce::dontSendNotification);
    message.setText (messageText, juce::dontSendNotification);
    message.setJustificationType (juce::Justification::centred);
    confirmButton.setButtonText (okText);

    if (cancelButton.getButtonText() != "Cancel")
        cancelButton.setButtonText ("Cancel");

    textField.setText (initialText, false);
    textField.setVisible (true);
    textField.edited = false;

    setVisible (true);
    toFront (true);
    resized();
    focusTextField (true);

    // Bringing the window to the front can move the focus again; take it back once that has
    // settled, keeping whatever the user has typed by then.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<PromptDialog> (this)]
    {
        if (auto* dialog = weak.get())
            if (dialog->isVisible() && dialog->isShowing() && dialog->textField.isVisible())
                dialog->focusTextField (false);
    });
}

void PromptDialog::focusTextField (bool selectEvenIfEdited)
{
    textField.grabKeyboardFocus();
    WindowFocusMemory::rememberFocusIn (textField);

    // Until the user types, the suggestion stays selected, so typing replaces it.
    if (selectEvenIfEdited || ! textField.edited)
        textField.selectAll();
}

void PromptDialog::accept()
{
    if (confirmMode)
    {
        auto callback = onConfirm;
        setVisible (false);

        if (callback)
            callback();

        return;
    }

    const auto text = textField.getText().trim();
    auto callback = onAccept;
    setVisible (false);

    if (callback)
        callback (text);
}

void PromptDialog::cancel()
{
    auto callback = confirmMode ? onDismiss : onCancel;
    setVisible (false);

    if (callback)
        callback();
}

juce::Rectangle<int> PromptDialog::getCardBounds() const
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto cw = juce::jmax (240, juce::jmin (W - 64, confirmMode ? 460 : 420));
    const auto ch = confirmMode ? confirmCardHeight : textCardHeight;
    return { (W - cw) / 2, (H - ch) / 2, cw, ch };
}

void PromptDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (dimColour));

    const auto card = getCardBounds().toFloat();
    g.setColour (ThemePalette::menuBackground);
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (ThemePalette::panelBorder);
    g.drawRoundedRectangle (card.getX() + 0.5f, card.getY() + 0.5f, card.getWidth() - 1.0f, card.getHeight() - 1.0f,
                            10.0f, 1.0f);
}

void PromptDialog::resized()
{
    if (confirmMode)
        layoutConfirmMode();
    else
        layoutTextMode();
}

void PromptDialog::layoutTextMode()
{
    const auto card = getCardBounds();
    const auto x = card.getX() + 24;
    const auto iw = juce::jmax (card.getWidth() - 48, 0);
    const auto t = card.getY();

    title.setBounds (x, t + 22, iw, 26);
    message.setBounds (x, t + 54, iw, 20);
    textField.setBounds (x, t + 90, iw, 38);

    const auto bw = juce::jmin (iw, 96);
    confirmButton.setBounds (x + iw - bw, t + 142, bw, 34);

    const auto r = iw - bw - juce::jmin (iw - bw, 10);
    const auto cancelWidth = juce::jmin (r, 96);
    cancelButton.setBounds (x + r - cancelWidth, t + 142, cancelWidth, 34);
}

void PromptDialog::layoutConfirmMode()
{
    const auto W = getWidth();

    juce::GlyphArrangement glyphs;
    const auto boxWidth = juce::jmax (200, juce::jmin (W - 112, 412));
    glyphs.addFittedText (uiFont (13.0f, 400), message.getText(), 0.0f, 0.0f, (float) boxWidth, 2000.0f,
                          juce::Justification::centredTop, 12);
    const auto th = juce::roundToInt (glyphs.getBoundingBox (0, -1, true).getHeight());

    confirmCardHeight = th + 140;
    const auto card = getCardBounds();
    const auto c = juce::jmax (th + 96, 0);
    const auto x = card.getX() + 24;
    const auto iw = juce::jmax (card.getWidth() - 48, 0);
    const auto t = card.getY();

    const auto titleHeight = juce::jmin (c, 26);
    title.setBounds (x, t + 22, iw, titleHeight);

    const auto g1 = juce::jmin (c - titleHeight, 10);
    const auto rest = c - titleHeight - g1;
    const auto messageTop = t + 22 + titleHeight + g1;
    const auto messageHeight = juce::jmin (rest, th + 2);
    message.setBounds (x, messageTop, iw, messageHeight);

    const auto g2 = juce::jmin (rest - messageHeight, 22);
    const auto bh = juce::jmin (rest - messageHeight - g2, 36);
    const auto rowY = messageTop + messageHeight + g2;

    const auto confirmWidth = juce::jmin (iw, 132);
    confirmButton.setBounds (x + iw - confirmWidth, rowY, confirmWidth, bh);

    const auto left = iw - confirmWidth;
    const auto gap = juce::jmin (left, 10);
    const auto cancelWidth = juce::jmin (left - gap, 124);
    cancelButton.setBounds (confirmButton.getX() - gap - cancelWidth, rowY, cancelWidth, bh);
}

namespace
{
    bool hasShiftCtrlOrAlt (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();
    }
}

bool PromptDialog::TextField::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey) && hasShiftCtrlOrAlt (key))
        return false;

    // Noted at once: the editor reports a change of its text only later, and a selection made in
    // between would let the next key replace what was just typed.
    const auto used = juce::TextEditor::keyPressed (key);
    edited = edited || used;
    keepTextCopyInStep();
    return used;
}

void PromptDialog::TextField::insertTextAtCaret (const juce::String& text)
{
    juce::TextEditor::insertTextAtCaret (text);
    keepTextCopyInStep();
}

bool PromptDialog::keyPressed (const juce::KeyPress& key)
{
    if (hasShiftCtrlOrAlt (key))
        return false;

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        accept();
        return true;
    }

    return false;
}

void PromptDialog::mouseDown (const juce::MouseEvent& event)
{
    if (! getCardBounds().contains (event.getPosition()))
        cancel();
}
