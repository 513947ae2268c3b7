/*
 * Turns an update notice into a centred card and routes clicks and keys to a download, a dismissal
 * or a release notes request. A call to show stores a copy of the notice, derives the texts and
 * button states from it, and then lays out the card. Both paint and resized take their geometry
 * from getCardBounds, which depends on the message text and on whether the notes button is
 * visible, so those must be set before layout. The Return key and the primary button share one
 * handler, which branches on the stored notice's kind.
 */
#include "ui/UpdateDialog.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr juce::uint32 dimColour = 0xC8000000;   // black at alpha 200, as the other in-window cards
constexpr int cardWidth = 460;
constexpr int padding = 24;
constexpr int buttonHeight = 36;

using Kind = UpdateNotice::Kind;

juce::String titleFor (const UpdateNotice& n)
{
    switch (n.kind)
    {
        case Kind::updateFound:    return "Update available";
        case Kind::noUpdate:       return "Tonefold is up to date";
        case Kind::checkFailed:    return "Update check failed";
        case Kind::downloading:    return "Downloading update";
        case Kind::downloaded:     return "Update downloaded";
        case Kind::downloadFailed: return "Download failed";
    }

    return {};
}

juce::String messageFor (const UpdateNotice& n)
{
    switch (n.kind)
    {
        case Kind::updateFound:
            return "Tonefold " + n.version + " is available. You have " + n.currentVersion + ".";
        case Kind::noUpdate:
            return "You have the newest version, " + n.currentVersion + ".";
        case Kind::checkFailed:
            return n.detail.isNotEmpty() ? n.detail : juce::String ("The update feed could not be read.");
        case Kind::downloading:
            return "Fetching Tonefold " + n.version + " and checking its signature...";
        case Kind::downloaded:
            return "The signed file " + n.file.getFileName() + " is in " + n.file.getParentDirectory().getFullPathName()
                 + ". Install it with your package manager or by hand.";
        case Kind::downloadFailed:
            return n.detail.isNotEmpty() ? n.detail : juce::String ("The update could not be downloaded.");
    }

    return {};
}
} // namespace

UpdateDialog::UpdateDialog()
{
    // The component takes clicks itself as well as through its children, so a click on the dimmed
    // backdrop stops here and does not reach the controls behind it.
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    title.setComponentID ("title");
    title.setJustificationType (juce::Justification::centred);
    title.setFont (uiFont (17.0f, 600));

    message.setComponentID ("message");
    message.setJustificationType (juce::Justification::centredTop);
    message.setFont (uiFont (13.0f, 400));
    message.setMinimumHorizontalScale (1.0f);

    notesButton.setComponentID ("releaseNotes");
    // None of the three buttons takes the keyboard focus, so it stays on the dialog after a click
    // and keyPressed keeps receiving Escape and Return.
    notesButton.setWantsKeyboardFocus (false);
    notesButton.setStyle (IconTextButton::accentOutline);
    notesButton.onClick = [this]
    {
        if (onOpenReleaseNotes != nullptr && notice.releaseNotesUrl.isNotEmpty())
            onOpenReleaseNotes (notice.releaseNotesUrl);
    };

    secondaryButton.setComponentID ("secondary");
    secondaryButton.setWantsKeyboardFocus (false);
    secondaryButton.setStyle (IconTextButton::field);
    secondaryButton.onClick = [this] { dismiss(); };

    primaryButton.setComponentID ("primary");
    primaryButton.setWantsKeyboardFocus (false);
    primaryButton.setStyle (IconTextButton::accentFill);
    primaryButton.onClick = [this] { primaryClicked(); };

    for (auto* child : std::initializer_list<juce::Component*> { &title, &message, &notesButton, &secondaryButton, &primaryButton })
        addAndMakeVisible (child);

    applyThemeColours();
    setVisible (false);
}

// The labels hold copies of the palette colours, so this has to run again whenever the palette may
// have changed; paint reads the palette directly.
void UpdateDialog::applyThemeColours()
{
    title.setColour (juce::Label::textColourId, ThemePalette::textPrimary);
    message.setColour (juce::Label::textColourId, ThemePalette::textSecondary);
}

void UpdateDialog::lookAndFeelChanged()
{
    applyThemeColours();
    repaint();
}

void UpdateDialog::show (const UpdateNotice& newNotice)
{
    notice = newNotice;
    applyThemeColours();

    title.setText (titleFor (notice), juce::dontSendNotification);
    message.setText (messageFor (notice), juce::dontSendNotification);

    const auto found = notice.kind == Kind::updateFound;
    // Visibility is settled before resized runs, because the card's height and the button
    // positions depend on it.
    notesButton.setVisible (found && notice.releaseNotesUrl.isNotEmpty());
    secondaryButton.setVisible (found);
    primaryButton.setButtonText (found ? "Download" : notice.kind == Kind::downloading ? "Hide" : "OK");
    // Only a found update needs a download function; with every other kind the button just closes
    // the card.
    primaryButton.setEnabled (! found || notice.download != nullptr);

    setVisible (true);
    // Passing true also asks for the keyboard focus, which a component can only take once it is
    // showing, hence after setVisible.
    toFront (true);
    // Called directly because a new message can change the card's height while the component's own
    // size stays the same, in which case no resize would be triggered.
    resized();
    repaint();
}

// The notice is kept, so getKind and the text getters still describe the last one shown.
void UpdateDialog::dismiss()
{
    setVisible (false);
}

void UpdateDialog::primaryClicked()
{
    if (notice.kind != Kind::updateFound)
    {
        dismiss();
        return;
    }

    // The download shows its own progress in this card; keep the function, as it may replace it.
    const auto download = notice.download;

    // Return arrives here even when the primary button is disabled, so an empty function has to be
    // checked for.
    if (download != nullptr)
        download();
}

// Measures the text wrapped to the given width, at most 12 lines and without horizontal squeezing,
// matching the label's minimum scale of 1. The 4 extra pixels are slack for the label.
int UpdateDialog::messageHeightFor (int width) const
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (message.getFont(), message.getText(), 0.0f, 0.0f, (float) width, 2000.0f,
                          juce::Justification::centredTop, 12, 1.0f);
    return juce::roundToInt (glyphs.getBoundingBox (0, -1, true).getHeight()) + 4;
}

juce::Rectangle<int> UpdateDialog::getCardBounds() const
{
    // Leaves 32 pixels on each side up to the full card width, but never goes below 260: a width
    // of 800 gives 460, 400 gives 336 and 300 gives 260.
    const auto w = juce::jmax (260, juce::jmin (getWidth() - 64, cardWidth));
    const auto notes = notesButton.isVisible() ? 32 + 12 : 0;
    // Adds up the same heights and gaps that resized removes, so the two must change together. A
    // 20 pixel message gives 154 without the notes button and 198 with it.
    const auto h = 22 + 26 + 10 + messageHeightFor (w - 2 * padding) + 18 + notes + buttonHeight + 22;
    return { (getWidth() - w) / 2, (getHeight() - h) / 2, w, h };
}

void UpdateDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (dimColour));

    const auto card = getCardBounds().toFloat();
    g.setColour (ThemePalette::menuBackground);
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (ThemePalette::panelBorder);
    // The half pixel inset keeps the one pixel outline inside the card's edge.
    g.drawRoundedRectangle (card.reduced (0.5f), 10.0f, 1.0f);
}

void UpdateDialog::resized()
{
    auto area = getCardBounds().reduced (padding, 22);

    title.setBounds (area.removeFromTop (26));
    area.removeFromTop (10);
    message.setBounds (area.removeFromTop (messageHeightFor (area.getWidth())));
    area.removeFromTop (18);

    if (notesButton.isVisible())
    {
        const auto notesWidth = juce::jmin (area.getWidth(), notesButton.getIdealWidth() + 24);
        notesButton.setBounds (area.removeFromTop (32).withSizeKeepingCentre (notesWidth, 32));
        area.removeFromTop (12);
    }

    auto row = area.removeFromTop (buttonHeight);
    // The primary button is placed first and keeps its width when space is short: a 260 wide card
    // leaves a row of 212, so it gets 132 and the secondary button the remaining 70.
    primaryButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), 132)));
    row.removeFromRight (10);
    secondaryButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), 124)));
}

bool UpdateDialog::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets key combinations travel on to the parent components.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        dismiss();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        primaryClicked();
        return true;
    }

    return false;
}
