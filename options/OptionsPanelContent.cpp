/*
 * Draws the settings page from the cards and text items that the layout step left behind, and
 * turns clicks on that page into setting changes. The nested content component passes paint and
 * mouse calls on to the panel, so the state stays in one place. Painting goes from back to front:
 * canvas, header, cards, texts, then whatever the current page adds. Clicks are tested against the
 * same stored bounds, so layout must have run before either is meaningful. Theme colours are read
 * from the palette at paint time, while child components hold copies that have to be pushed again.
 */
#include "options/OptionsPanel.h"

#include "options/LayoutRoutines.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr float cardCornerRadius = 10.0f;
constexpr float noteCornerRadius = 9.0f;
constexpr float softFillAlpha = 0.55f;

juce::Font cardTitleFont()
{
    auto font = uiMonoFont (10.0f, 500);
    font.setExtraKerningFactor (0.16f);
    return font;
}

void paintPageHeader (juce::Graphics& g, int width, int height, const juce::String& title, const juce::String& subtitle)
{
    // The header gives way first on a low page. At height 60 the title gets 12 pixels and the
    // subtitle none; from height 88 on both have their full 22 and 18.
    const auto headerHeight = juce::jmax (0, height - 48);
    const auto titleHeight = juce::jmin (headerHeight, 22);
    const juce::Rectangle<int> titleBox (28, 24, juce::jmax (0, width - 56), titleHeight);

    g.setColour (ThemePalette::textPrimary);
    g.setFont (uiFont (17.0f, 600));
    g.drawText (title, titleBox, juce::Justification::centredLeft, true);

    g.setColour (ThemePalette::scrollbarThumb);
    g.setFont (uiFont (12.5f, 400));
    // The subtitle starts where the title box ends and takes what is left of the header height, so
    // a shortened title pulls it up too.
    g.drawText (subtitle, titleBox.withY (titleBox.getBottom()).withHeight (juce::jmin (headerHeight - titleHeight, 18)),
                juce::Justification::centredLeft, true);
}

void paintCard (juce::Graphics& g, const SettingsCard& card)
{
    const auto bounds = card.bounds.toFloat();
    g.setColour (ThemePalette::wellBackground);
    g.fillRoundedRectangle (bounds, cardCornerRadius);
    g.setColour (ThemePalette::outline);
    // A one-pixel stroke is centred on its path; moving the path in by half a pixel keeps the line
    // inside the card and sharp.
    g.drawRoundedRectangle (bounds.reduced (0.5f), cardCornerRadius, 1.0f);

    const auto& b = card.bounds;

    if (card.title.isNotEmpty())
    {
        g.setColour (ThemePalette::scrollbarThumb);
        g.setFont (cardTitleFont());
        g.drawText (card.title.toUpperCase(), juce::Rectangle<int> (b.getX() + 16, b.getY() + 12, b.getWidth() - 32, 14),
                    juce::Justification::centredLeft, true);
    }

    // Dividers keep 16 pixels free at both sides, so a card 32 pixels wide or less has no room for
    // them.
    if (b.getWidth() - 32 > 0)
    {
        g.setColour (ThemePalette::subtleFill);

        // The stored y values are in content coordinates, not relative to the card.
        for (const auto y : card.dividerYs)
            g.fillRect (b.getX() + 16, y, b.getWidth() - 32, 1);
    }
}

void paintTextItem (juce::Graphics& g, const TextItem& item)
{
    const auto& b = item.bounds;

    switch (item.kind)
    {
        case TextItem::toggleText:
        {
            const auto titleFont = toggleTitleFont();
            // The title takes its line height times 1.22, but not more than the item has left
            // below its 13 pixel top gap, and not less than zero.
            const auto titleHeight = juce::jmin (juce::jmax (0, b.getHeight() - 13),
                                                 juce::roundToInt (titleFont.getHeight() * 1.22f));
            const juce::Rectangle<int> titleBox (b.getX(), b.getY() + 13, b.getWidth(), titleHeight);

            g.setColour (ThemePalette::textPrimary);
            g.setFont (titleFont);
            g.drawText (item.title, titleBox, juce::Justification::topLeft, true);

            if (item.text.isNotEmpty())
            {
                // The description fills the item from the title's bottom edge down, less a 3 pixel
                // gap, so its height follows from the title font.
                auto rest = b.withTop (titleBox.getBottom());
                rest.removeFromTop (3);
                g.setColour (ThemePalette::iconMuted);
                drawWrappedText (g, descriptionFont(), item.text, rest);
            }

            break;
        }

        case TextItem::rowText:
        {
            g.setColour (ThemePalette::accent.withAlpha (softFillAlpha));
            // A two-pixel bar marks the left edge; the text below starts 12 pixels in to clear it.
            g.fillRect (b.getX(), b.getY() + 2, 2, juce::jmax (0, b.getHeight() - 4));

            g.setColour (ThemePalette::textSecondary);
            drawWrappedText (g, descriptionFont(), item.text,
                             { b.getX() + 12, b.getY() + 12, juce::jmax (0, b.getWidth() - 12), juce::jmax (0, b.getHeight() - 12) });
            break;
        }

        case TextItem::note:
        {
            const auto bounds = b.toFloat();
            g.setColour (ThemePalette::controlBackground.withAlpha (softFillAlpha));
            g.fillRoundedRectangle (bounds, noteCornerRadius);
            g.setColour (ThemePalette::outline);
            g.drawRoundedRectangle (bounds.reduced (0.5f), noteCornerRadius, 1.0f);

            g.setColour (ThemePalette::accent);
            // The dot spans x 15 to 21 inside the note, leaving 11 pixels before the text at 32.
            g.fillEllipse ((float) b.getX() + 15.0f, (float) b.getY() + 18.0f, 6.0f, 6.0f);

            g.setColour (ThemePalette::textSecondary);
            // Width loses 47, which is 32 on the left and 15 on the right; height loses 13 at the
            // top and 13 at the bottom.
            drawWrappedText (g, descriptionFont(), item.text,
                             { b.getX() + 32, b.getY() + 13, juce::jmax (0, b.getWidth() - 47), juce::jmax (0, b.getHeight() - 26) });
            break;
        }

        default:
            break;
    }
}
} // namespace

OptionsPanel::Content::Content (OptionsPanel& owner)
    : panel (owner)
{
}

void OptionsPanel::Content::paint (juce::Graphics& g)
{
    panel.paintContent (g);
}

void OptionsPanel::Content::mouseDown (const juce::MouseEvent& e)
{
    // The position is converted to content coordinates, the space in which cards and rows keep
    // their bounds.
    panel.handleContentClick (e.getEventRelativeTo (this).getPosition(), e.mods.isRightButtonDown());
}

void OptionsPanel::paintContent (juce::Graphics& g)
{
    g.fillAll (ThemePalette::canvasBackground);

    paintPageHeader (g, content.getWidth(), content.getHeight(), pageTitleText, pageSubtitleText);

    // Cards fill their whole area, so they must be painted before the texts that lie on them.
    for (const auto& card : cards)
        paintCard (g, card);

    for (const auto& item : textItems)
        paintTextItem (g, item);

    if (currentPage == OptionsPageId::textNotes)
        paintNoteNameCards (g);

    if (currentPage == OptionsPageId::statusBar)
        paintStatusBarPreview (g);
    if (currentPage == OptionsPageId::meterGradient)
        paintMeterGradientPage (g);

    if (currentPage == OptionsPageId::interface)
        paintInterfacePage (g);

    if (currentPage == OptionsPageId::chordDefinitions)
        paintCaptureCard (g);
}

void OptionsPanel::handleContentClick (juce::Point<int> position, bool rightButton)
{
    // A right click picks no note-name card or meter tile; the Interface page opens its menus with it.
    if (currentPage == OptionsPageId::textNotes && ! rightButton)
    {
        for (size_t i = 0; i < noteNameCardBounds.size(); ++i)
        {
            if (! noteNameCardBounds[i].contains (position))
                continue;

            // The row is stored before the callback runs, so code called from there already finds
            // the new selection.
            noteNamesRow = (int) i;
            content.repaint();
            callIfSet (onNoteNamesChanged, (int) i);
            return;
        }
    }

    for (const auto& row : toggleRows)
    {
        // Rows answer to either mouse button, and a row without a switch lets the click pass on to
        // the tests below.
        if (row.toggle == nullptr || ! row.bounds.contains (position))
            continue;

        // A disabled switch ignores clicks on its row as it ignores clicks on itself.
        if (row.toggle->isEnabled())
            row.toggle->setOn (! row.toggle->isOn(), true);

        // Leave the loop at once: a switch handler such as that of holdLastChordSwitch calls
        // refresh(), which lays the page out again while this loop is still on toggleRows.
        return;
    }

    if (currentPage == OptionsPageId::meterGradient && ! rightButton)
        handleMeterGradientClick (position);

    if (currentPage == OptionsPageId::interface)
        handleInterfaceClick (position, rightButton);
}

// Call this after the palette changes. Components keep the colours given to them, so a repaint
// alone would leave them in the old theme.
void OptionsPanel::applyThemeColours()
{
    searchBox.setColour (juce::TextEditor::backgroundColourId, ThemePalette::fieldBackground);
    searchBox.setColour (juce::TextEditor::outlineColourId, ThemePalette::fieldOutline);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, ThemePalette::accent);
    searchBox.setColour (juce::TextEditor::textColourId, ThemePalette::textPrimary);
    // The text colour set above applies to text entered from now on; what is already in the box
    // has to be recoloured separately.
    searchBox.applyColourToAllText (ThemePalette::textPrimary);
    // The placeholder's colour is handed over together with its text, so both are set again.
    searchBox.setTextToShowWhenEmpty ("Search settings", ThemePalette::scrollbarThumb);

    for (auto* label : { &metronomeSoundLabel, &metronomeVolumeLabel, &metronomeSubdivisionLabel, &modeLabel,
                         &styleLabel, &accentLabel, &savedLabel, &backdropLabel, &pictureLabel, &fitLabel, &dimLabel,
                         &glowAmountLabel })
        styleRowLabel (*label);

    appearanceHintLabel.setColour (juce::Label::textColourId, ThemePalette::iconMuted);
    supportTextLabel.setColour (juce::Label::textColourId, ThemePalette::textSecondary);
    creditsLabel.setColour (juce::Label::textColourId, ThemePalette::textSecondary);
    gradientEditor.applyColours();

    emptyDefinitionsLabel.setColour (juce::Label::textColourId, ThemePalette::textMuted);
    chordDefinitionsList.setColour (juce::ListBox::backgroundColourId, ThemePalette::wellBackground);
    chordDefinitionsList.setColour (juce::ListBox::outlineColourId, ThemePalette::outline);

    applyDevicesPageColours();
    applyAudioRecordingPageColours();
    applyVideoPageColours();
    applySmallPagesColours();
    updateRecordingEstimate();
}
