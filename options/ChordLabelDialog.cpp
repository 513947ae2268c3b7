/*
 * Shows the label editor as a centred card over a dimmed window and turns keys, outside clicks and
 * the editor's buttons into save or cancel. open loads the editor, shows the dialog and takes the
 * focus. Each layout first asks the editor how tall it wants to be, stores that in cardHeight and
 * derives the card from it; painting and hit tests use the same card. Results leave through the
 * callbacks, after the dialog has been hidden.
 */
#include "options/ChordLabelDialog.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr int minCardWidth = 320;
constexpr int maxCardWidth = 620;
constexpr int minCardHeight = 220;
constexpr int titleBand = 38;
constexpr int editorInset = 4;
constexpr float cardRadius = 10.0f;

// The text starts 31 px in, 10 px past the 7 px square that paint puts at 14. It ends 14 px before
// the right edge, which makes the 45 taken off the width.
juce::Rectangle<int> titleArea (juce::Rectangle<int> card)
{
    return { card.getX() + 31, card.getY(), card.getWidth() - 45, ChordLabelDialog::titleBandHeight (card) };
}
} // namespace

ChordLabelDialog::ChordLabelDialog()
{
    editor.setRoundedCorners (false);

    // The dialog covers the window: nothing behind it may be clicked.
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);

    editor.onSave = [this] { save(); };
    editor.onCancel = [this] { cancel(); };
    editor.onRecapture = [this]
    {
        if (onRecapture != nullptr)
            onRecapture();
    };
    // The editor may want another height now, so the card is measured and centred again. The
    // repaint is needed because the card's frame belongs to the dialog, not to the editor.
    editor.onLayoutChanged = [this]
    {
        resized();
        repaint();
    };
    addAndMakeVisible (editor);

    setVisible (false);
}

ChordLabelDialog::~ChordLabelDialog() = default;

void ChordLabelDialog::open (const std::vector<int>& notes, const std::optional<ChordDefinition>& existing,
                             int namingStyle, int keyIndex)
{
    editingExisting = existing.has_value();
    editor.setNaming (namingStyle, keyIndex);
    editor.loadCapture (notes, existing);

    setVisible (true);
    toFront (false);
    resized();

    // Only a dialog on screen can take the focus.
    if (isShowing())
        grabKeyboardFocus();

    // The window activation that follows an opening can take the focus away again; a later
    // request restores it, unless the dialog has gone or been hidden in the meantime.
    juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<ChordLabelDialog> (this)]
    {
        auto* dialog = weak.getComponent();

        if (dialog == nullptr || ! dialog->isVisible())
            return;

        // As a child the dialog depends on its parent being on screen; as a desktop window of its
        // own it needs a peer that is not minimised.
        const auto showing = dialog->getParentComponent() != nullptr
                                 ? dialog->getParentComponent()->isShowing()
                                 : (dialog->getPeer() != nullptr && ! dialog->getPeer()->isMinimised());

        if (showing)
            dialog->grabKeyboardFocus();
    });
}

int ChordLabelDialog::titleBandHeight (juce::Rectangle<int> card)
{
    return juce::jmin (card.getHeight(), titleBand);
}

juce::Rectangle<int> ChordLabelDialog::cardBounds() const
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Leaves 32 px on each side within the limits: a 500 px window gives a card of 436, a 1000 px
    // one gives 620. Under 384 px the card stays at 320.
    const auto cardWidth = juce::jlimit (minCardWidth, maxCardWidth, w - 64);
    // The card is as tall as the editor wants but keeps 48 px of the window free, down to 220.
    // With cardHeight 420, a 600 px window gives 420 and a 400 px one gives 352.
    const auto height = juce::jmin (juce::jmax (h - 48, minCardHeight), cardHeight);
    return { (w - cardWidth) / 2, (h - height) / 2, cardWidth, height };
}

void ChordLabelDialog::resized()
{
    // The width comes first, because the editor's height depends on it. cardHeight must be set
    // before cardBounds is called, or the card would be placed by the height of the previous
    // layout.
    const auto cardWidth = juce::jlimit (minCardWidth, maxCardWidth, getWidth() - 64);
    cardHeight = editor.preferredHeight (cardWidth - 2 * editorInset) + titleBand;

    const auto card = cardBounds();
    const auto band = titleBandHeight (card);
    editor.setBounds (card.getX() + editorInset, card.getY() + band, juce::jmax (card.getWidth() - 2 * editorInset, 0),
                      juce::jmax (card.getHeight() - band, 0));
}

void ChordLabelDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xC8));

    const auto card = cardBounds();
    const auto band = titleBandHeight (card);

    g.setColour (ThemePalette::menuBackground);
    g.fillRoundedRectangle (card.toFloat(), cardRadius);
    g.setColour (ThemePalette::accent.withAlpha ((juce::uint8) 0x73));
    g.drawRoundedRectangle (card.toFloat().reduced (0.5f), cardRadius, 1.0f);

    // The square moves left by half the shortfall when the card is too narrow for it.
    const auto innerWidth = card.getWidth() - 28;
    const auto squareX = card.getX() + 14 - (innerWidth < 7 ? (7 - innerWidth) / 2 : 0);
    g.setColour (ThemePalette::accent);
    g.fillRect (squareX, card.getY() + (band - 7) / 2, 7, 7);

    const auto title = titleArea (card);
    auto titleFont = uiMonoFont (11.5f, 600);
    titleFont.setExtraKerningFactor (0.05f);
    g.setFont (titleFont);
    g.setColour (ThemePalette::textPrimary);
    g.drawText (editingExisting ? "EDITING YOURS" : "NEW LABEL", title, juce::Justification::centredLeft, true);

    g.setFont (uiMonoFont (10.0f, 400));
    g.setColour (ThemePalette::iconMuted);
    g.drawText ("ESC", title, juce::Justification::centredRight, false);

    // The line spans the card's inside, clear of the rounded border.
    g.setColour (ThemePalette::subtleFill);
    g.fillRect (card.getX() + 1, card.getY() + band - 1, juce::jmax (0, card.getWidth() - 2), 1);
}

bool ChordLabelDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // With a modifier held the key is left unhandled, and JUCE offers it to the parent components.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        save();
        return true;
    }

    return false;
}

void ChordLabelDialog::mouseDown (const juce::MouseEvent& e)
{
    // A press on the card's own title band does nothing; outside the card it cancels.
    if (! cardBounds().contains (e.getEventRelativeTo (this).getPosition()))
        cancel();
}

void ChordLabelDialog::cancel()
{
    // Copied first, so that the function being run stays alive even if the handler replaces
    // onCancel.
    const auto callback = onCancel;
    setVisible (false);

    if (callback != nullptr)
        callback();
}

void ChordLabelDialog::save()
{
    // Copies, because a handler that reopens the dialog loads another chord into the same editor
    // model while this call is still using the values.
    const auto definition = editor.model.definition;
    const auto sessionOnly = editor.model.sessionOnly;
    const auto callback = onSave;
    setVisible (false);

    if (callback != nullptr)
        callback (definition, sessionOnly);
}
