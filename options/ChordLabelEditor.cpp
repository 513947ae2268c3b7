/*
 * Draws the chord label panel and turns clicks into edits of its model. A press on a chip or a
 * cell goes to the model, and refresh then rebuilds the grid, lays everything out, tells the host
 * and repaints. The rectangles from that layout serve both painting and hit tests, so a rebuilt
 * grid has to be laid out before either uses it. The hover state lives here and not in the model,
 * as it affects nothing but colours and the cursor. Save, Cancel and Recapture are passed to the
 * host, which decides what happens.
 */
#include "options/ChordLabelEditor.h"

#include "ui/ColourContrast.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr float cornerRadius = 8.0f;
constexpr auto alwaysScopeText = "Added to your definitions.";
constexpr auto sessionScopeText = "Added to your definitions, switched off at the next launch.";

/** Each channel moved towards white: 255 - (255 - c) * keep. */
juce::Colour towardsWhite (juce::Colour colour, int keepNumerator, int keepDenominator)
{
    // Multiplies before dividing, since 2 / 3 alone would be 0 in integers. Keeping 2/3 of a
    // channel of 100: 155 * 2 / 3 = 103, and 255 - 103 = 152.
    const auto mix = [=] (juce::uint8 c) { return (juce::uint8) (255 - (255 - (int) c) * keepNumerator / keepDenominator); };
    return juce::Colour (mix (colour.getRed()), mix (colour.getGreen()), mix (colour.getBlue()), colour.getAlpha());
}

/** The accent lightened for the dark theme's selected cells, darkened as far as it takes to read
    on the light theme's paler tint. */
juce::Colour selectedCellText()
{
    return readableOn (ThemePalette::accentTint, towardsWhite (ThemePalette::accent, 2, 3));
}

// Gives the index of the last item under the point, or -1 if there is none. An empty list gives -1
// too, as the first decrement already ends the loop.
template <typename Item>
int lastContaining (const std::vector<Item>& items, juce::Point<int> point)
{
    for (int i = (int) items.size(); --i >= 0;)
        if (items[(size_t) i].bounds.contains (point))
            return i;

    return -1;
}

void fillShape (juce::Graphics& g, juce::Rectangle<float> bounds, float radius)
{
    if (radius > 0.0f)
        g.fillRoundedRectangle (bounds, radius);
    else
        g.fillRect (bounds);
}

void outlineShape (juce::Graphics& g, juce::Rectangle<float> bounds, float radius)
{
    // Half a pixel in, so that the 1 px line lies wholly inside the bounds and is not blurred
    // across two pixels.
    if (radius > 0.0f)
        g.drawRoundedRectangle (bounds.reduced (0.5f), radius, 1.0f);
    else
        g.drawRect (bounds.reduced (0.5f), 1.0f);
}
} // namespace

ChordLabelEditor::ChordLabelEditor()
{
    // The keyboard just displays the notes; clicks on it fall through to the editor.
    keyboard.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (keyboard);

    scopeControl.addItem ("Always");
    scopeControl.addItem ("This session");
    scopeControl.setFieldStyle (false);
    scopeControl.setSelectedIndex (0, false);
    scopeControl.onChange = [this] (int index)
    {
        // Index 1 is "This session" by the order of the addItem calls above. loadCapture and
        // setScopeChoice rely on the same order. A repaint is enough here, because paintScopeRow
        // picks its sentence by this flag.
        model.sessionOnly = index == 1;
        repaint();
    };
    addAndMakeVisible (scopeControl);

    cancelButton.setStyle (IconTextButton::outlined);
    cancelButton.onClick = [this]
    {
        if (onCancel != nullptr)
            onCancel();
    };
    addAndMakeVisible (cancelButton);

    saveButton.setStyle (IconTextButton::accentFill);
    saveButton.setIcon (IconTextButton::save);
    saveButton.onClick = [this]
    {
        if (onSave != nullptr)
            onSave();
    };
    // Stays disabled until rebuildGrid finds that the model can be saved.
    saveButton.setEnabled (false);
    addAndMakeVisible (saveButton);
}

ChordLabelEditor::~ChordLabelEditor() = default;

//==============================================================================
void ChordLabelEditor::loadCapture (const std::vector<int>& notes, const std::optional<ChordDefinition>& existing)
{
    // The model goes first: the scope choice and the notes shown below are read back from it.
    model.loadCapture (notes, existing);

    // Limited to the last item of the control; with its two items the index is 1 for a session
    // label and 0 otherwise.
    const auto scopeIndex = juce::jmin (model.sessionOnly ? 1 : 0, scopeControl.getNumItems() - 1);
    scopeControl.setSelectedIndex (scopeIndex, false);

    if (model.notes.empty())
    {
        if (! keyboard.getNotes().empty())
            keyboard.clearNotes();
    }
    else
    {
        juce::Array<int> relative;

        // The keyboard gets distances from the first note, not MIDI numbers: 60, 64, 67 become 0,
        // 4, 7.
        for (auto note : model.notes)
            relative.add (note - model.notes.front());

        keyboard.setNotes (relative);
    }

    refresh();
}

void ChordLabelEditor::setNaming (int style, int key)
{
    // The model reports whether the naming really changed; without a change the grid and the
    // layout are left as they are.
    if (model.setNaming (style, key))
        refresh();
}

void ChordLabelEditor::setScopeChoice (bool sessionOnly)
{
    // Sets the flag and the control together, so the two agree whether or not the control reports
    // the change.
    model.sessionOnly = sessionOnly;
    scopeControl.setSelectedIndex (sessionOnly ? 1 : 0, false);
    repaint();
}

void ChordLabelEditor::setRoundedCorners (bool shouldBeRounded)
{
    if (roundedCorners == shouldBeRounded)
        return;

    roundedCorners = shouldBeRounded;
    repaint();
}

void ChordLabelEditor::setShowsReadout (bool shouldShow)
{
    if (readoutShown == shouldShow)
        return;

    readoutShown = shouldShow;
    // The keyboard is a child component and has to be hidden separately; the rest of the readout
    // is skipped by paint. The refresh then lays the panel out for the new set of parts.
    keyboard.setVisible (readoutShown);
    refresh();
}

void ChordLabelEditor::rebuildGrid()
{
    // Whether saving is possible is asked again with each rebuild, so the button follows every
    // edit that goes through refresh.
    model.rebuildGrid();
    saveButton.setEnabled (model.canSave());
}

void ChordLabelEditor::refresh()
{
    // The order matters: the layout works on the cells just built, and the host is told last, when
    // the editor's own rectangles are up to date.
    rebuildGrid();
    resized();

    if (onLayoutChanged != nullptr)
        onLayoutChanged();

    repaint();
}

// Measures for a width, and with apply also puts the result into effect. Without it no child is
// moved and the stored layout stays, so a host can ask for the height at a width the editor does
// not have yet.
int ChordLabelEditor::layoutFor (int width, bool apply)
{
    ChordLabelModel::LayoutOptions options;
    options.showsReadout = readoutShown;
    options.showsScope = scopeShown;
    // The buttons are asked on each call, so that the layout follows their current ideal widths.
    options.saveIdealWidth = saveButton.getIdealWidth();
    options.cancelIdealWidth = cancelButton.getIdealWidth();

    auto result = model.layoutFor (width, options);

    if (apply)
    {
        model.applyLayout (result);
        keyboard.setBounds (result.keyboard);
        scopeControl.setBounds (result.scopeControl);
        cancelButton.setBounds (result.cancelButton);
        saveButton.setBounds (result.saveButton);
        // Moved last, after the children have taken their bounds. From here on result must not be
        // read, which is why the height comes from layout.
        layout = std::move (result);
        return layout.height;
    }

    return result.height;
}

void ChordLabelEditor::resized()
{
    // Does not call onLayoutChanged. A host that answers that callback by setting the editor's
    // bounds would otherwise start an endless round of layouts.
    layoutFor (getWidth(), true);
}

void ChordLabelEditor::lookAndFeelChanged()
{
    // Another look may alter the buttons' ideal widths and with them the height, so the host is
    // told as well.
    resized();

    if (onLayoutChanged != nullptr)
        onLayoutChanged();

    repaint();
}

//==============================================================================
void ChordLabelEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();
    const auto cell = lastContaining (model.cells, point);
    auto chip = lastContaining (model.chips, point);

    // hoverChip holds a chip's index, -1 for none and -2 for the add button, which is not in the
    // model's chip list.
    if (chip < 0 && layout.addChip.contains (point))
        chip = -2;

    // Moving within the same cell or chip changes nothing, so the repaint is saved.
    if (cell == hoverCell && chip == hoverChip)
        return;

    hoverCell = cell;
    hoverChip = chip;
    // Compared with -1 and not tested for >= 0, so that the add button's -2 shows the hand as
    // well.
    setMouseCursor (cell >= 0 || chip != -1 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ChordLabelEditor::mouseExit (const juce::MouseEvent&)
{
    if (hoverCell == -1 && hoverChip == -1)
        return;

    hoverCell = -1;
    hoverChip = -1;
    repaint();
}

void ChordLabelEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();

    for (int i = 0; i < (int) model.chips.size(); ++i)
    {
        if (model.chips[(size_t) i].bounds.contains (point))
        {
            // refresh may rebuild the chips this loop runs over, so the loop is left right after a
            // hit, even when the model reports no change.
            if (model.chipPressed (i))
                refresh();

            return;
        }
    }

    if (layout.addChip.contains (point))
    {
        model.addChipPressed();
        refresh();
        return;
    }

    // Tested only while the readout is shown, since a hidden readout must not react. The editor
    // changes nothing itself; the host starts the capture.
    if (readoutShown && layout.recaptureArea.contains (point))
    {
        if (onRecapture != nullptr)
            onRecapture();

        return;
    }

    for (const auto& cell : model.cells)
    {
        if (cell.bounds.contains (point))
        {
            // After refresh the reference to the cell may no longer be valid, because the grid has
            // been rebuilt. The return that follows keeps the loop from going on with it.
            if (model.cellPressed (cell.kind, cell.value))
                refresh();

            return;
        }
    }
}

//==============================================================================
void ChordLabelEditor::paint (juce::Graphics& g)
{
    // One radius serves the chips and the grid card; 0 makes the shape helpers draw plain
    // rectangles, which the dialog uses inside its own rounded card.
    const auto radius = roundedCorners ? cornerRadius : 0.0f;

    if (readoutShown && ! layout.readout.isEmpty())
        paintReadout (g, radius);

    paintChips (g, radius);
    paintGrid (g, radius);

    if (scopeShown && ! layout.scopeRow.isEmpty())
        paintScopeRow (g);
}

void ChordLabelEditor::paintReadout (juce::Graphics& g, float)
{
    const auto labelFont = ChordLabelModel::readoutLabelFont();

    // Draws a caption in the 12 px from y + 2 and the value from y + 16 down. The band height is
    // passed in because the two values use different fonts: 25 px for the reading, 31 px for the
    // user's label.
    const auto column = [&] (juce::Rectangle<int> box, const juce::String& label, juce::Colour labelColour,
                             const juce::String& value, const juce::Font& valueFont, juce::Colour valueColour, int valueBand)
    {
        g.setFont (labelFont);
        g.setColour (labelColour);
        g.drawText (label, box.getX(), box.getY() + 2, box.getWidth(), 12, juce::Justification::centredLeft, false);
        g.setFont (valueFont);
        g.setColour (valueColour);

        // Squeezed rather than cut should a name ever be wider than a whole row.
        g.drawFittedText (value, box.getX(), box.getY() + 16, box.getWidth(), valueBand, juce::Justification::centredLeft,
                          1, 0.5f);
    };

    column (layout.readingColumn, ChordLabelModel::readingCaption, ThemePalette::iconMuted, model.readingText(),
            ChordLabelModel::readingFont(), ThemePalette::textMuted, 25);

    g.setFont (uiMonoFont (15.0f, 400));
    g.setColour (ThemePalette::iconMuted);
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92")), layout.readoutArrow, juce::Justification::centred,
                false);

    column (layout.yoursColumn, ChordLabelModel::yoursCaption, ThemePalette::accent, model.definitionSymbol(),
            ChordLabelModel::yoursFont(), ThemePalette::textPrimary, 31);

    if (layout.recaptureHintShown)
    {
        g.setFont (labelFont);
        g.setColour (ThemePalette::iconMuted);
        g.drawText ("Play again to recapture", layout.recaptureArea, juce::Justification::centredRight, false);
    }
}

void ChordLabelEditor::paintChips (juce::Graphics& g, float radius)
{
    auto labelFont = ChordLabelModel::chipLabelFont();
    labelFont.setExtraKerningFactor (0.12f);
    const auto valueFont = ChordLabelModel::chipValueFont();

    for (int i = 0; i < (int) model.chips.size(); ++i)
    {
        const auto& chip = model.chips[(size_t) i];
        const auto bounds = chip.bounds.toFloat();
        const auto& b = chip.bounds;

        // Selection wins over hovering, so a selected chip looks the same under the mouse.
        g.setColour (chip.selected ? ThemePalette::accentTint
                                   : hoverChip == i ? ThemePalette::hoverBackground : ThemePalette::controlBackground);
        fillShape (g, bounds, radius);
        g.setColour (chip.selected ? ThemePalette::accent.withMultipliedAlpha (0.75f) : ThemePalette::outline);
        outlineShape (g, bounds, radius);

        // In a chip 42 px high the label covers 4 to 14 and the value 18 to 42. In a chip of 12 px
        // the label shrinks to 4 px and the value box to 0, never below.
        const juce::Rectangle<int> labelBox (b.getX() + 9, b.getY() + 4, b.getWidth() - 18, juce::jmin (b.getHeight() - 8, 10));
        g.setFont (labelFont);
        g.setColour (chip.selected ? ThemePalette::accent : ThemePalette::iconMuted);
        g.drawText (chip.label, labelBox, juce::Justification::centredLeft, false);

        const juce::Rectangle<int> valueBox (labelBox.getX(), labelBox.getBottom() + 4, labelBox.getWidth(),
                                             juce::jmax (0, b.getBottom() - labelBox.getBottom() - 4));
        g.setFont (valueFont);
        // Struck is tested first, so a struck chip keeps its muted value even while it is
        // selected.
        g.setColour (chip.struck ? ThemePalette::iconMuted
                                 : chip.selected ? ThemePalette::textPrimary : ThemePalette::textSecondary);
        g.drawText (chip.value, valueBox, juce::Justification::centredLeft, false);

        if (chip.struck)
        {
            g.setColour (ThemePalette::iconMuted);
            // The line is as long as the text, not the box, and so has to be measured with the
            // font the value was drawn in.
            g.fillRect (valueBox.getX(), valueBox.getCentreY() + 1, valueFont.getStringWidth (chip.value), 1);
        }
    }

    if (layout.addChip.isEmpty())
        return;

    // The add button is drawn in the accent colour while the tone tab is open.
    const auto tonesOpen = model.tab == LabelEditorCellKind::tone;
    const auto bounds = layout.addChip.toFloat();

    g.setColour (hoverChip == -2 ? ThemePalette::hoverBackground : ThemePalette::windowBackground);
    fillShape (g, bounds, radius);

    juce::Path outlinePath;
    outlinePath.addRoundedRectangle (bounds.reduced (0.5f), radius);
    juce::Path dashed;
    const float dashes[] { 3.0f, 3.0f };
    // createDashedStroke yields the outline of the dashes as a path of its own, so it is filled
    // and not stroked. The 2 is the number of entries in dashes: 3 px drawn, 3 px free.
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outlinePath, dashes, 2);
    g.setColour (tonesOpen ? ThemePalette::accent.withMultipliedAlpha (0.7f) : ThemePalette::buttonBorderStrong);
    g.fillPath (dashed);

    g.setFont (uiMonoFont (12.0f, 400));
    g.setColour (tonesOpen ? ThemePalette::accent : ThemePalette::textMuted);
    g.drawText ("+ ADD", layout.addChip, juce::Justification::centred, false);
}

void ChordLabelEditor::paintGrid (juce::Graphics& g, float radius)
{
    if (! layout.gridCard.isEmpty())
    {
        const auto card = layout.gridCard.toFloat();
        g.setColour (ThemePalette::wellBackground);
        fillShape (g, card, radius);
        g.setColour (ThemePalette::outline);
        outlineShape (g, card, radius);

        const auto& band = layout.gridHeading;
        g.setFont (ChordLabelModel::readoutLabelFont());
        g.setColour (towardsWhite (ThemePalette::accent, 5, 7));
        g.drawText (model.heading,
                    juce::Rectangle<int> (layout.gridCard.getX() + 12, band.getY(), layout.gridCard.getWidth() - 24, 30),
                    juce::Justification::centredLeft, false);
        g.setColour (ThemePalette::subtleFill);
        // Starts and ends 1 px inside the card, so that the line does not run over the outline.
        g.fillRect (layout.gridCard.getX() + 1, band.getBottom(), layout.gridCard.getWidth() - 2, 1);
    }

    g.setFont (ChordLabelModel::readoutLabelFont());
    g.setColour (ThemePalette::iconMuted);

    for (const auto& section : model.sections)
    {
        const auto& b = section.bounds;
        g.drawText (section.title, juce::Rectangle<int> (b.getX() + 11, b.getY() + 6, b.getWidth() - 22, b.getHeight() - 6),
                    juce::Justification::centredLeft, false);
    }

    // Set once for all cells; nothing in the loop changes the font.
    g.setFont (uiMonoFont (12.5f, 400));

    for (int i = 0; i < (int) model.cells.size(); ++i)
    {
        const auto& cell = model.cells[(size_t) i];
        const auto& b = cell.bounds;

        // The same order as for the chips: selected before hovered. The index i is what mouseMove
        // stored in hoverCell.
        g.setColour (cell.selected ? ThemePalette::accentTint
                                   : hoverCell == i ? ThemePalette::hoverBackground : ThemePalette::windowBackground);
        g.fillRect (b);

        if (cell.selected)
        {
            g.setColour (ThemePalette::accent.withAlpha ((juce::uint8) 0x99));
            g.drawRect (b, 1);
        }

        g.setColour (cell.selected ? selectedCellText() : ThemePalette::textSecondary);
        g.drawText (cell.label, b, juce::Justification::centred, false);

        // The two marks sit in opposite top corners, 5 px from the edges, so a cell can show both:
        // at a width of 40 they cover 5 to 8 and 32 to 35.
        if (cell.absorbedMark)
        {
            g.setColour (ThemePalette::iconMuted);
            g.fillRect (b.getX() + 5, b.getY() + 5, 3, 3);
        }

        if (cell.soundingMark)
        {
            g.setColour (cell.selected ? ThemePalette::accent : ThemePalette::iconMuted);
            g.fillRect (b.getRight() - 8, b.getY() + 5, 3, 3);
        }
    }

    if (! layout.helpBox.isEmpty() && model.helpText.isNotEmpty())
    {
        g.setFont (ChordLabelModel::helpFont());
        g.setColour (ThemePalette::textMuted);
        // A minimum scale of 1 lets the text wrap but never squeezes it; the limit of 40 lines
        // leaves the box height to decide.
        g.drawFittedText (model.helpText, layout.helpBox, juce::Justification::topLeft, 40, 1.0f);
    }
}

void ChordLabelEditor::paintScopeRow (juce::Graphics& g)
{
    g.setColour (ThemePalette::subtleFill);
    g.fillRect (layout.scopeRow);

    const auto textLeft = layout.scopeControl.getRight() + 12;
    // The 24 is a 12 px gap on both sides: with the control ending at 180 and Cancel starting at
    // 400, the text gets 196 px from 192 to 388.
    const auto space = layout.cancelButton.getX() - layout.scopeControl.getRight() - 24;

    // With 40 px or less the sentence is dropped, as it would be unreadable; the control itself
    // still shows the choice.
    if (space <= 40)
        return;

    g.setFont (ChordLabelModel::helpFont());
    g.setColour (ThemePalette::iconMuted);
    g.drawFittedText (model.sessionOnly ? sessionScopeText : alwaysScopeText,
                      juce::Rectangle<int> (textLeft, layout.scopeRow.getY(), space, layout.scopeRow.getHeight()),
                      juce::Justification::centredLeft, 2, 1.0f);
}
