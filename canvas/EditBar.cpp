/*
 * Builds and lays out the edit-mode toolbar and turns clicks, slider moves and typed sizes into
 * callbacks. Snap, ratio and size actions store the new value first and then report it, while the
 * setters stay silent, so an owner can push values back without a loop. Typed sizes take one path:
 * both fields are read, fitted to the limits and ratio, written back and reported. Layout runs
 * left to right through a cursor that spends a shrinking width, and the group bounds it stores are
 * reused for painting.
 */
#include "canvas/EditBar.h"

#include "platform/NumbersFromText.h"
#include "ui/ApproxEqual.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
void styleEditBarCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, ThemePalette::iconMuted);
    label.setJustificationType (juce::Justification::centredLeft);
    auto font = uiMonoFont (10.0f, 500);
    font.setExtraKerningFactor (0.14f);
    label.setFont (font);
    // No border, so the text can use the full width of the narrow slots that resized hands out.
    label.setBorderSize ({});
}

void styleReadout (juce::Label& label, juce::Justification justification)
{
    label.setColour (juce::Label::textColourId, ThemePalette::iconMuted);
    label.setFont (uiMonoFont (11.5f, 400));
    label.setJustificationType (justification);
    label.setBorderSize ({});
}

/** The field's text as a decimal number; 0 when it is empty or not a number. */
int fieldValue (const juce::TextEditor& field)
{
    const auto text = field.getText().trim();

    // A sign, a decimal point or a letter makes the whole text count as 0, which applySizeFields
    // treats as no entry.
    if (text.isEmpty() || ! text.containsOnly ("0123456789"))
        return 0;

    // Digits only, so an absent value is one beyond 64 bits: as large as any.
    constexpr juce::int64 largest = std::numeric_limits<int>::max();
    // Clamped in 64 bits before the cast, so 99999999999 becomes the largest int instead of
    // wrapping.
    return (int) juce::jmin (platform::integerFromText (text).value_or (largest), largest);
}

// Acts on whichever component holds the focus. When that is a SIZE field, losing it also runs the
// field's onFocusLost handler.
void dropKeyboardFocus()
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

/** Places items left to right inside a shrinking width: each slot takes at most what is left,
    and an item is centred in its slot (overhanging equally when the slot is short). */
struct SlotCursor
{
    int x, remaining, height;

    // Returns the slot's left edge and moves on by what was really available: with 20 px left,
    // take (34) advances x by 20 and leaves 0, so later slots are empty rather than negative.
    int take (int s)
    {
        const auto t = juce::jmin (remaining, s);
        const auto left = x;
        x += t;
        remaining -= t;
        return left;
    }

    void gap (int g)   { take (g); }

    juce::Rectangle<int> place (int slot, int w, int h)
    {
        // Worked out before take shrinks the remaining width. With 30 px left, a 60 px item in a
        // 60 px slot starts 15 px before the slot and ends 15 px after it.
        const auto t = juce::jmin (remaining, slot);
        const auto left = take (slot);
        return { left + (t - w) / 2, (height - h) / 2, w, h };
    }
};

// Holds UTF-8 bytes, so it has to be wrapped in CharPointer_UTF8 when it becomes a juce::String.
constexpr const char* sizeTooltip = "Window size, including the title bar \xe2\x80\x94 the rect a video take records. "
                                    "With a ratio locked the other side follows. Up/Down nudges, Shift+Up/Down by 10.";
} // namespace

// The order matters: a menu id is the index plus one, and buildRatioMenu puts its separator after
// index 0, so "Free" has to stay first.
const std::array<EditBar::RatioPreset, 6> EditBar::ratioPresets { {
    { "Free", 0.0 },
    { "16:9", 16.0 / 9.0 },
    { "9:16", 0.5625 },
    { "1:1", 1.0 },
    { "4:5", 0.8 },
    { "4:3", 4.0 / 3.0 },
} };

//==============================================================================
EditBar::ToolButton::ToolButton (int k)
    : juce::Button ({}), kind (k)
{
}

// The glyphs are plain rectangles placed from the centre of the button, so they keep their size
// whatever the button's bounds are.
void EditBar::ToolButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (highlighted || down)
    {
        g.setColour (ThemePalette::controlSelected.withAlpha (down ? 0.9f : 0.5f));
        g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 5.0f);
    }

    // Glyphs in a 13 x 10 box centred in the button.
    const auto gx = w / 2.0f - 6.5f, gy = h / 2.0f - 5.0f;
    g.setColour (ThemePalette::iconColour);

    switch (kind)
    {
        case 0:
            g.fillRect (gx, gy, 2.0f, 10.0f);
            g.fillRect (gx + 2.0f, gy, 8.0f, 3.0f);
            g.fillRect (gx + 2.0f, gy + 5.0f, 5.0f, 3.0f);
            break;

        // The centre line is drawn first and the two muted bars go over it.
        case 1:
            g.fillRect (gx + 5.5f, gy, 2.0f, 10.0f);
            g.setColour (ThemePalette::textMuted);
            g.fillRect (gx + 1.0f, gy + 1.0f, 11.0f, 3.0f);
            g.fillRect (gx + 3.0f, gy + 6.0f, 7.0f, 3.0f);
            break;

        // Both bars end at x + 11, where the edge line begins: 3 + 8 and 6 + 5.
        case 2:
            g.fillRect (gx + 11.0f, gy, 2.0f, 10.0f);
            g.fillRect (gx + 3.0f, gy, 8.0f, 3.0f);
            g.fillRect (gx + 6.0f, gy + 5.0f, 5.0f, 3.0f);
            break;

        case 3:
            g.fillRect (gx, gy + 2.0f, 3.0f, 6.0f);
            g.fillRect (gx + 5.0f, gy + 2.0f, 3.0f, 6.0f);
            g.fillRect (gx + 10.0f, gy + 2.0f, 3.0f, 6.0f);
            break;

        case 4:
        {
            // This glyph is 8 x 13 rather than 13 x 10, so it needs its own origin to be centred.
            const auto vx = w / 2.0f - 4.0f, vy = h / 2.0f - 6.5f;
            g.fillRect (vx, vy, 8.0f, 3.0f);
            g.fillRect (vx, vy + 5.0f, 8.0f, 3.0f);
            g.fillRect (vx, vy + 10.0f, 8.0f, 3.0f);
            break;
        }

        default:
            break;
    }
}

//==============================================================================
bool EditBar::NumberField::keyPressed (const juce::KeyPress& key)
{
    // Without a step handler the arrow keys fall through to the text editor. With one they are
    // consumed here, so they don't move the caret.
    if (onStep != nullptr)
    {
        const auto step = key.getModifiers().isShiftDown() ? 10 : 1;

        if (key.getKeyCode() == juce::KeyPress::upKey)
        {
            onStep (step);
            return true;
        }

        if (key.getKeyCode() == juce::KeyPress::downKey)
        {
            onStep (-step);
            return true;
        }
    }

    return juce::TextEditor::keyPressed (key);
}

//==============================================================================
EditBar::EditBar()
{
    styleEditBarCaption (arrangeCaption, "ARRANGE");
    addAndMakeVisible (arrangeCaption);

    static constexpr const char* toolTips[] = { "Align left", "Align centres", "Align right",
                                                "Distribute horizontally", "Distribute vertically" };

    for (int kind = 0; kind < 5; ++kind)
    {
        auto button = std::make_unique<ToolButton> (kind);
        button->setTooltip (toolTips[kind]);
        // The kind is captured by value because the loop variable is gone by the time of a click.
        // Callbacks are tested at each click, so the owner may assign them after construction.
        button->onClick = [this, kind]
        {
            if (kind < 3)
            {
                if (onAlign != nullptr)
                    onAlign (kind);
            }
            else if (onDistribute != nullptr)
            {
                // Kinds 3 and 4 become 0 (horizontally) and 1 (vertically).
                onDistribute (kind - 3);
            }
        };
        addAndMakeVisible (*button);
        toolButtons[(size_t) kind] = std::move (button);
    }

    tidyButton.setStyle (IconTextButton::field);
    tidyButton.setMonoCaption();
    tidyButton.setIcon (IconTextButton::panes);
    tidyButton.setTooltip ("Auto-arrange into a balanced grid");
    tidyButton.onClick = [this]
    {
        if (onTidyUp != nullptr)
            onTidyUp();
    };
    addAndMakeVisible (tidyButton);

    snapButton.setStyle (IconTextButton::field);
    snapButton.setMonoCaption();
    snapButton.setIcon (IconTextButton::grid);
    snapButton.setTooltip ("Snap to grid + alignment guides");
    // Replaces the plain field style set above with the outlined one, so the button and snapOn
    // agree from the start.
    setSnap (true);
    snapButton.onClick = [this]
    {
        // The bar flips its own state before reporting, so isSnapOn already gives the new value
        // inside the callback.
        const auto on = ! snapOn;
        setSnap (on);

        if (onSnapChanged != nullptr)
            onSnapChanged (on);
    };
    addAndMakeVisible (snapButton);

    styleEditBarCaption (gridCaption, "GRID");
    addAndMakeVisible (gridCaption);

    gridSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    gridSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    gridSlider.setRange (8.0, 48.0, 1.0);
    // Must match the "24px" text set below, because a silent change does not reach onValueChange.
    gridSlider.setValue (24.0, juce::dontSendNotification);
    gridSlider.onValueChange = [this]
    {
        // The slider moves in steps of 1, so the cast loses no fraction.
        const auto px = (int) gridSlider.getValue();
        gridValue.setText (juce::String (px) + "px", juce::dontSendNotification);

        if (onGridChanged != nullptr)
            onGridChanged (px);
    };
    addAndMakeVisible (gridSlider);

    styleReadout (gridValue, juce::Justification::centredLeft);
    gridValue.setText ("24px", juce::dontSendNotification);
    addAndMakeVisible (gridValue);

    addWidgetButton.setStyle (IconTextButton::field);
    addWidgetButton.setMonoCaption();
    addWidgetButton.setIcon (IconTextButton::plus);
    addWidgetButton.setTooltip ("Add a widget");
    addWidgetButton.onClick = [this]
    {
        if (onAddWidget != nullptr)
            onAddWidget();
    };
    addAndMakeVisible (addWidgetButton);

    styleEditBarCaption (ratioCaption, "RATIO");
    addAndMakeVisible (ratioCaption);

    ratioButton.setStyle (IconTextButton::field);
    ratioButton.setMonoCaption();
    ratioButton.setShowsChevron();
    ratioButton.setTooltip (juce::CharPointer_UTF8 ("Lock the window's shape so it always resizes in this aspect ratio "
                                                    "\xe2\x80\x94 drag it to whatever size suits your screen and recordings "
                                                    "stay in format."));
    ratioButton.onClick = [this] { showRatioMenu(); };
    addAndMakeVisible (ratioButton);

    styleEditBarCaption (sizeCaption, "SIZE");
    addAndMakeVisible (sizeCaption);

    styleReadout (timesLabel, juce::Justification::centred);
    timesLabel.setText (juce::CharPointer_UTF8 ("\xc3\x97"), juce::dontSendNotification);
    addAndMakeVisible (timesLabel);

    configureSizeField (widthField, true);
    configureSizeField (heightField, false);
}

EditBar::~EditBar() = default;

// Wires one SIZE field. isWidth travels with each handler so that applySizeFields knows which side
// the user edited; capturing the field by reference works because it is a member of this bar.
void EditBar::configureSizeField (NumberField& field, bool isWidth)
{
    field.setMultiLine (false);
    field.setReturnKeyStartsNewLine (false);
    field.setJustification (juce::Justification::centred);
    field.setInputRestrictions (5, "0123456789");
    field.setSelectAllWhenFocused (true);
    field.setFont (uiMonoFont (11.5f, 400));
    field.setTooltip (juce::CharPointer_UTF8 (sizeTooltip));

    field.onReturnKey = [this, isWidth]
    {
        applySizeFields (isWidth);
        dropKeyboardFocus();
    };

    // Leaving a field applies it as Return does, so a value typed before clicking elsewhere is
    // kept.
    field.onFocusLost = [this, isWidth] { applySizeFields (isWidth); };

    field.onEscapeKey = [this]
    {
        // The stored size is put back before the focus goes; otherwise the focus-lost handler
        // would read the abandoned text and apply it.
        updateSizeFields (true);
        dropKeyboardFocus();
    };

    field.onStep = [this, &field, isWidth] (int delta)
    {
        // Steps from the text shown, not from the stored size, so a half-typed number can be
        // nudged. Stepping 5 down by 10 stops at 0, which applySizeFields then replaces with the
        // stored side.
        field.setText (juce::String (juce::jmax (0, fieldValue (field) + delta)), false);
        applySizeFields (isWidth);
    };

    addAndMakeVisible (field);
}

//==============================================================================
void EditBar::setSnap (bool on)
{
    snapOn = on;
    snapButton.setStyle (on ? IconTextButton::accentOutline : IconTextButton::field);
    snapButton.repaint();
}

void EditBar::setGridPx (int px)
{
    // Silent, so onValueChange does not run and the readout has to be set by hand on the next
    // line.
    gridSlider.setValue ((double) px, juce::dontSendNotification);
    gridValue.setText (juce::String (px) + "px", juce::dontSendNotification);
}

void EditBar::setRatio (double newRatio)
{
    // The tolerance lets a ratio that went through a calculation or a save count as the same one.
    if (approxEqual (newRatio, ratio))
        return;

    ratio = newRatio;
    updateRatioLabel();
}

void EditBar::updateRatioLabel()
{
    juce::String caption ("Free");

    for (const auto& preset : ratioPresets)
    {
        if (approxEqual (preset.ratio, ratio))
        {
            caption = preset.name;
            break;
        }
    }

    if (ratioButton.getButtonText() != caption)
    {
        ratioButton.setButtonText (caption);
        ratioButton.repaint();
    }
}

void EditBar::setCurrentSize (int width, int height)
{
    // An unchanged size leaves the fields alone, so an owner may call this repeatedly.
    if (width == currentWidth && height == currentHeight)
        return;

    currentWidth = width;
    currentHeight = height;
    // Not forced: a window resize must not overwrite the number being typed in the focused field.
    updateSizeFields (false);
}

// Keeps each minimum at 1 or more and each maximum no lower than its minimum: (0, 200, 0, 100) is
// stored as 1 to 1 wide and 200 to 200 high. The stored size is not refitted here; the limits take
// effect at the next applySizeFields.
void EditBar::setSizeLimits (int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    limits.minWidth = juce::jmax (minWidth, 1);
    limits.minHeight = juce::jmax (minHeight, 1);
    limits.maxWidth = juce::jmax (limits.minWidth, maxWidth);
    limits.maxHeight = juce::jmax (limits.minHeight, maxHeight);
}

void EditBar::updateSizeFields (bool force)
{
    if (force || ! widthField.hasKeyboardFocus (true))
        widthField.setText (juce::String (currentWidth), false);

    if (force || ! heightField.hasKeyboardFocus (true))
        heightField.setText (juce::String (currentHeight), false);
}

void EditBar::applySizeFields (bool fromWidth)
{
    auto w = fieldValue (widthField);
    auto h = fieldValue (heightField);

    // An empty, zero or unreadable field falls back to the stored side, so clearing a field and
    // leaving it does not ask for a zero size.
    if (w <= 0)
        w = currentWidth;

    if (h <= 0)
        h = currentHeight;

    // Takes the edited side as well as the ratio, since with a locked ratio one side has to lead
    // and the other follow.
    const auto size = windowsize::fitWindowSize (w, h, fromWidth, limits, ratio);
    currentWidth = size.x;
    currentHeight = size.y;

    // Forced because the edited field usually still has the focus after Return or an arrow key,
    // and it must show the fitted value instead of the typed one.
    updateSizeFields (true);

    // Reported even when the fitted size equals the old one, so the receiver should accept
    // repeats.
    if (onSizeEntered != nullptr)
        onSizeEntered (currentWidth, currentHeight);
}

// The RATIO and SIZE items are not shown or hidden here, because resized decides that from the
// flag together with the room left.
void EditBar::setLayoutOptions (bool arrangeCaptionShown, bool isWide, bool gridShown, bool ratioAndSizeShown)
{
    if (arrangeCaptionShown == showArrangeCaption && isWide == wide && gridShown == showGrid
        && ratioAndSizeShown == showRatioAndSize)
        return;

    showArrangeCaption = arrangeCaptionShown;
    wide = isWide;
    showGrid = gridShown;
    showRatioAndSize = ratioAndSizeShown;

    arrangeCaption.setVisible (showArrangeCaption);
    gridCaption.setVisible (showGrid);
    gridSlider.setVisible (showGrid);
    gridValue.setVisible (showGrid);

    for (auto* button : { &tidyButton, &snapButton, &addWidgetButton })
    {
        button->setIconOnly (! wide);
        button->repaint();
    }

    // Comes after the icon-only switch, as the layout reads the buttons' ideal widths. The bar's
    // own bounds have not changed, so JUCE would not call it by itself.
    resized();
}

void EditBar::setAddWidgetActive (bool active)
{
    addWidgetButton.setStyle (active ? IconTextButton::accentFill : IconTextButton::field);
    addWidgetButton.repaint();
}

//==============================================================================
MenuModel EditBar::buildRatioMenu() const
{
    MenuModel menu;

    for (size_t i = 0; i < ratioPresets.size(); ++i)
    {
        const auto& preset = ratioPresets[i];
        // Ids start at 1 because a result of 0 means the menu was dismissed.
        menu.addItem ((int) i + 1, preset.name, true, approxEqual (preset.ratio, ratio));

        if (i == 0)
            menu.addSeparator();
    }

    return menu;
}

void EditBar::showRatioMenu()
{
    // The menu answers later, when the bar may already be deleted; the safe pointer is null by
    // then and the result is dropped.
    juce::Component::SafePointer<EditBar> safeThis (this);

    showMenuAsync (buildRatioMenu(), ratioButton, [safeThis] (int result)
    {
        if (safeThis != nullptr)
            safeThis->handleRatioMenuResult (result);
    });
}

void EditBar::handleRatioMenuResult (int result)
{
    // Also covers a dismissed menu. A result of 2 picks index 1, "16:9".
    if (result < 1 || result > (int) ratioPresets.size())
        return;

    const auto chosen = ratioPresets[(size_t) result - 1].ratio;

    if (approxEqual (chosen, ratio))
        return;

    // Stored before the callback, so an owner that answers with setRatio and the same value hits
    // its early return.
    ratio = chosen;
    updateRatioLabel();

    if (onRatioChosen != nullptr)
        onRatioChosen (chosen);
}

//==============================================================================
void EditBar::resized()
{
    const auto height = juce::jmax (getHeight(), 0);
    SlotCursor slots { 12, juce::jmax (getWidth() - 24, 0), height };

    // ADD WIDGET sits at the right end, taken first.
    {
        const auto ideal = addWidgetButton.getIdealWidth();
        const auto s = wide ? juce::jmax (ideal, 120) : ideal;
        const auto t = juce::jmin (slots.remaining, s);
        // In wide mode at 400 px with an ideal width of 100, the slot is 120 px: it starts at 12 +
        // 376 - 120 = 268 and ends 12 px short of the edge. The cursor keeps 246 px after the 10
        // px gap.
        const auto slotLeft = slots.x + slots.remaining - t;
        addWidgetButton.setBounds (slotLeft + (t - s) / 2, (height - 30) / 2, s, 30);
        slots.remaining -= t;
        slots.remaining -= juce::jmin (slots.remaining, 10);
    }

    if (showArrangeCaption)
    {
        arrangeCaption.setBounds (slots.place (60, 60, 14));
        slots.gap (4);
    }

    // The group: 3 + 3 x 27 + 6 + 2 x 27 + 3 = 147 px.
    constexpr int groupWidth = 147, toolWidth = 27, toolHeight = 24;
    // Kept as a member because paint draws the group's background, border and divider from it.
    arrangeBounds = slots.place (groupWidth, groupWidth, 30);

    auto toolX = arrangeBounds.getX() + 3;

    for (size_t i = 0; i < toolButtons.size(); ++i)
    {
        toolButtons[i]->setBounds (toolX, height / 2 - 12, toolWidth, toolHeight);
        // The extra 6 px after the third button make room for the divider. Measured from the
        // group's left edge the buttons start at 3, 30, 57, 90 and 117, and the last ends at 144.
        toolX += toolWidth + (i == 2 ? 6 : 0);
    }

    slots.gap (10);

    tidyButton.setBounds (slots.place (tidyButton.getIdealWidth(), tidyButton.getIdealWidth(), 30));
    slots.gap (10);

    {
        const auto w = wide ? juce::jmax (snapButton.getIdealWidth(), 64) : snapButton.getIdealWidth();
        snapButton.setBounds (slots.place (w, w, 30));
        slots.gap (10);
    }

    if (showGrid)
    {
        gridCaption.setBounds (slots.place (34, 34, 14));
        slots.gap (2);
        gridSlider.setBounds (slots.place (84, 84, 20));
        slots.gap (8);
        gridValue.setBounds (slots.place (38, 38, 16));
        slots.gap (10);
    }

    const auto b = juce::jmax (ratioButton.getIdealWidth(), 72);
    // The 42 px are the caption's 38 and its gap of 4. Both tests run before anything is placed:
    // with b at 72, 114 px or more shows caption and button, 72 to 113 the button alone, and less
    // neither.
    const auto captionFits = showRatioAndSize && slots.remaining >= b + 42;
    const auto buttonFits = showRatioAndSize && slots.remaining >= b;

    ratioCaption.setVisible (captionFits);
    ratioButton.setVisible (buttonFits);

    if (captionFits)
    {
        ratioCaption.setBounds (slots.place (38, 38, 14));
        slots.gap (4);
    }

    if (buttonFits)
    {
        ratioButton.setBounds (slots.place (b, b, 30));
        slots.gap (10);
    }

    // The group appears whole or not at all: 34 for the caption with its gap, 52 for each field
    // and 14 for the sign make 152.
    const auto sizeFits = showRatioAndSize && slots.remaining >= 152;

    for (auto* c : std::initializer_list<juce::Component*> { &sizeCaption, &widthField, &timesLabel, &heightField })
        c->setVisible (sizeFits);

    if (sizeFits)
    {
        sizeCaption.setBounds (slots.x, (height - 14) / 2, 30, 14);
        // 30 px of caption and 4 px of gap.
        slots.take (34);
        widthField.setBounds (slots.place (52, 52, 26));
        timesLabel.setBounds (slots.place (14, 14, 14));
        heightField.setBounds (slots.place (52, 52, 26));
    }
}

// Lays the bar out again, which asks the buttons for their ideal widths afresh.
void EditBar::lookAndFeelChanged()
{
    resized();
}

void EditBar::paint (juce::Graphics& g)
{
    g.fillAll (ThemePalette::chromeBackground);

    if (getWidth() > 0)
    {
        g.setColour (ThemePalette::subtleFill);
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
    }

    const auto group = arrangeBounds.toFloat();
    g.setColour (ThemePalette::fieldBackground);
    g.fillRoundedRectangle (group, 6.0f);
    g.setColour (ThemePalette::controlBorder);
    // The half-pixel inset centres the 1 px outline inside the group's edge pixels, so it stays
    // sharp and within the bounds.
    g.drawRoundedRectangle (group.getX() + 0.5f, group.getY() + 0.5f, juce::jmax (group.getWidth() - 1.0f, 0.0f),
                            juce::jmax (group.getHeight() - 1.0f, 0.0f), 6.0f, 1.0f);

    // The divider between the align and the distribute buttons.
    g.setColour (ThemePalette::divider);
    // Sits in the 6 px gap: the third button ends at 84 from the group's left edge, the line is at
    // 87 and the fourth button starts at 90.
    g.fillRect (toolButtons[2]->getRight() + 3, arrangeBounds.getY() + 8, 1, 15);
}
