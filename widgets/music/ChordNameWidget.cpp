/*
 * Turns the current chord reading into text, draws it as large as the widget allows and opens a
 * card for relabelling the chord. Chord snapshots and naming changes both end in refreshLabel,
 * which rebuilds the stored texts; paint only chooses among them and fits them to the width. While
 * painting, markLabel stores the box of the main text, and the hover and press tests use that box,
 * so they follow what was last painted. A press inside it builds the card, whose callbacks reach
 * back through a weak reference.
 */
#include "widgets/music/ChordNameWidget.h"

#include "canvas/SettingsStack.h"
#include "processor/SettingValueForms.h"
#include "theory/ActiveChordDefinitions.h"
#include "theory/ChordNamer.h"
#include "theory/RomanNumerals.h"
#include "ui/DesktopCallOut.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "widgets/music/AlternatesPopover.h"

#include <cmath>

namespace
{
    /** h × factor, raised to the floor and capped at the ceiling. */
    float sizeFor (int h, float factor, float floor, float ceiling)
    {
        // The floor is tested before the ceiling. With factor 0.6, floor 14 and ceiling 320, a
        // height of 20 gives 12 and is raised to 14, while 600 gives 360 and is cut to 320.
        const auto size = (float) h * factor;
        return size < floor ? floor : juce::jmin (ceiling, size);
    }

    /** h × factor to the nearest integer (halves to even), at most h. */
    int splitAt (int h, double factor)
    {
        // Rounding comes before the cast, which alone would drop the fraction: 0.58 of 51 is 29.58
        // and gives 30, not 29.
        return juce::jmin (h, (int) std::nearbyint ((double) h * factor));
    }

    juce::Rectangle<int> hoverArea (juce::Rectangle<int> box)
    {
        // Growing an empty box would leave a 12 by 8 area that the pointer could hit, so an empty
        // box stays empty.
        if (box.isEmpty())
            return {};

        return { box.getX() - 6, box.getY() - 4, box.getWidth() + 12, box.getHeight() + 8 };
    }
}

ChordNameWidget::ChordNameWidget() = default;

ChordNameWidget::~ChordNameWidget() = default;

//==============================================================================
void ChordNameWidget::chordChanged (const ChordSnapshot& snapshot)
{
    // Both are kept, not just the texts made from them: namingChanged rebuilds from them without a
    // new snapshot, and the card lists its rows from them.
    reading = snapshot.reading;
    soundingNotes = snapshot.soundingNotes;
    refreshLabel();
}

void ChordNameWidget::namingChanged()
{
    refreshLabel();
}

void ChordNameWidget::refreshLabel()
{
    // When the reading names no chord the new texts stay empty, which paint takes as the cue for
    // its "--" placeholder.
    const auto valid = reading.namesChord();
    const auto style = getEffectiveNoteNames();
    const auto key = getKeyIndex();

    juce::String newSymbol, newRoman;
    juce::StringArray newAlternates;

    if (valid)
    {
        newSymbol = ChordNamer::readingSymbol (reading, style, key);
        newRoman = romanNumeralSymbol (reading, NoteNames::keyAt (key).tonic);

        if (labelMode == SymbolAndAlternates)
        {
            const auto readings = ChordNamer::alternateReadings (soundingNotes);

            // The first reading is the recogniser's own answer, which the symbol already shows.
            for (size_t i = 1; i < readings.size(); ++i)
                newAlternates.add (ChordNamer::readingSymbol (readings[i], style, key));
        }
    }

    // The reading and notes are already stored at this point, so a card opened later works from
    // the current notes even when the text on screen did not change.
    if (newSymbol == symbolText && newRoman == romanText && newAlternates == alternateTexts)
        return;

    symbolText = newSymbol;
    romanText = newRoman;
    alternateTexts = newAlternates;
    repaint();
}

void ChordNameWidget::setLabelMode (int mode)
{
    // Apart from its initial value, labelMode is written only here. The clamp therefore lets paint
    // treat whatever is left after its other branches as SymbolAndAlternates.
    const auto clamped = juce::jlimit (0, 3, mode);

    if (clamped == labelMode)
        return;

    labelMode = clamped;
    repaint();
}

//==============================================================================
void ChordNameWidget::saveSettings (juce::XmlElement& widgetElement) const
{
    widgetElement.setAttribute (labelModeKey, labelMode);
}

void ChordNameWidget::loadSettings (const juce::XmlElement& widgetElement)
{
    // Without the attribute the current mode stays as it is.
    if (! widgetElement.hasAttribute (labelModeKey))
        return;

    // A number beyond 64 bits is out of range on its side; anything else not numeric reads as 0.
    const auto text = widgetElement.getStringAttribute (labelModeKey);
    const auto value = settingforms::integerFromText (text);
    // The limit is applied in 64 bits, before the cast: 4294967296 becomes 3, whereas casting
    // first would cut it to 0. Text that yields no value goes to the end its sign points to, so a
    // leading minus gives 0 and anything else gives 3.
    const auto mode = value.has_value() ? (int) juce::jlimit ((juce::int64) 0, (juce::int64) 3, *value)
                                        : (text.trimStart().startsWithChar ('-') ? 0 : 3);
    setLabelMode (mode);
}

//==============================================================================
float ChordNameWidget::fitFontHeight (const juce::Font& font, const juce::String& text, float height, float maxWidth)
{
    if (text.isEmpty() || maxWidth <= 0.0f || height <= 0.0f)
        return height;

    // Measured at the requested height, whatever height the font was passed with.
    const auto width = exactTextWidth (font.withHeight (juce::jlimit (0.1f, 10000.0f, height)), text);

    // Width is taken to grow in proportion to height, so one scaling is enough: text 300 px wide
    // at height 60 comes down to 40 for a limit of 200.
    if (width > maxWidth && width > 0.0f)
        return height * maxWidth / width;

    return height;
}

juce::Rectangle<int> ChordNameWidget::textBoxInArea (const juce::Font& font, const juce::String& text,
                                                     juce::Rectangle<int> area, juce::Justification justification)
{
    if (text.isEmpty())
        return {};

    // Rounded up so that the box covers the last partly filled pixel, and at least 1 so that text
    // with no measurable width still has a box.
    const auto w = juce::jmax (1, (int) std::ceil (exactTextWidth (font, text)));
    const auto h = juce::jmax (1, (int) std::ceil (font.getHeight()));
    // For an 80 by 30 text in a 200 by 100 area at the origin, x is 60 and y is 35 when centred,
    // 70 at the bottom and 0 at the top. Text wider than the area gets an x left of it.
    const auto x = area.getX() + (area.getWidth() - w) / 2;

    auto y = area.getY() + (area.getHeight() - h) / 2;

    if (justification.testFlags (juce::Justification::bottom))
        y = area.getBottom() - h;
    else if (justification.testFlags (juce::Justification::top))
        y = area.getY();

    return { x, y, w, h };
}

//==============================================================================
void ChordNameWidget::markLabel (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                                 juce::Rectangle<int> area, juce::Justification justification)
{
    // Stored before the early return below, because hover and press need the box even while no
    // underline is drawn.
    labelBounds = textBoxInArea (font, text, area, justification);

    if (! (labelHovered || popoverOpen) || labelBounds.getWidth() <= 0 || labelBounds.getHeight() <= 0)
        return;

    // The line is 1 px thick, so a centre 1.5 px below the box fills exactly one pixel row and
    // leaves one row free above it.
    const auto y = (float) labelBounds.getBottom() + 1.5f;
    const juce::Line<float> line ((float) labelBounds.getX(), y, (float) labelBounds.getRight(), y);
    const float dashes[] { 3.0f, 3.0f };

    g.setColour (ThemePalette::accent.withAlpha ((juce::uint8) 0xBF));
    g.drawDashedLine (line, dashes, 2, 1.0f);
}

void ChordNameWidget::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto whole = juce::Rectangle<int> (0, 0, w, h);

    labelBounds = {};
    // Leaves 6 px on each side. The minimum of 1 matters because fitFontHeight returns the height
    // unshrunk for a width of zero.
    const auto maxWidth = (float) juce::jmax (w - 12, 1);
    const auto& primary = labelMode == Roman ? romanText : symbolText;

    // Measures with the same weight the text is drawn in, then makes the font again at the height
    // that fits.
    const auto fitted = [this, maxWidth] (const juce::String& text, float size, int weight)
    {
        return getFont (fitFontHeight (getFont (size, weight), text, size, maxWidth), weight);
    };

    const auto drawLine = [&g] (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                juce::Rectangle<int> area, juce::Justification justification)
    {
        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, area, justification, false);
    };

    // The placeholder is marked like a name, so it can be hovered and pressed too.
    if (primary.isEmpty())
    {
        const auto font = getFont (sizeFor (h, 0.6f, 14.0f, 320.0f), 400);
        drawLine ("--", font, ThemePalette::scrollbarThumb, whole, juce::Justification::centred);
        markLabel (g, font, "--", whole, juce::Justification::centred);
        return;
    }

    if (labelMode == Symbol || labelMode == Roman)
    {
        const auto font = fitted (primary, sizeFor (h, 0.6f, 18.0f, 320.0f), 600);
        drawLine (primary, font, ThemePalette::textPrimary, whole, juce::Justification::centred);
        markLabel (g, font, primary, whole, juce::Justification::centred);
        return;
    }

    if (labelMode == Both)
    {
        const auto symbolFont = fitted (symbolText, sizeFor (h, 0.45f, 16.0f, 320.0f), 600);
        const auto romanFont = fitted (romanText, sizeFor (h, 0.28f, 12.0f, 200.0f), 500);
        // The symbol stands on the split and the numeral hangs from it, which keeps the two lines
        // together at any height. At h 100 the split is at 58, with sizes of 45 and 28 before
        // fitting.
        const auto top = splitAt (h, 0.58);
        const juce::Rectangle<int> upper (0, 0, w, top);

        drawLine (symbolText, symbolFont, ThemePalette::textPrimary, upper, juce::Justification::centredBottom);
        markLabel (g, symbolFont, symbolText, upper, juce::Justification::centredBottom);
        drawLine (romanText, romanFont, ThemePalette::textSecondary, { 0, top, w, h - top }, juce::Justification::centredTop);
        return;
    }

    const auto symbolFont = fitted (symbolText, sizeFor (h, 0.4f, 16.0f, 320.0f), 600);
    const auto top = splitAt (h, 0.52);
    const juce::Rectangle<int> upper (0, 0, w, top);

    drawLine (symbolText, symbolFont, ThemePalette::textPrimary, upper, juce::Justification::centredBottom);
    markLabel (g, symbolFont, symbolText, upper, juce::Justification::centredBottom);

    // The placeholder row also keeps the row count above zero for the division below.
    const auto rows = alternateTexts.isEmpty() ? juce::StringArray ("(no other reading)") : alternateTexts;
    // At h 200 the split is at 104, so five rows share 96 px at 19 each and one pixel is left
    // over.
    const auto rowHeight = juce::jmax ((h - top) / rows.size(), 1);
    const auto rowSize = sizeFor (rowHeight, 0.62f, 10.0f, 200.0f);

    auto y = top;
    auto remaining = h - top;

    for (int i = 0; i < rows.size(); ++i)
    {
        // With more rows than pixels each row is 1 px high until the space runs out; the later
        // ones get height 0 instead of running past the bottom.
        const auto height = juce::jmin (rowHeight, remaining);
        drawLine (rows[i], fitted (rows[i], rowSize, 500), i == 0 ? ThemePalette::textSecondary : ThemePalette::scrollbarThumb,
                  { 0, y, w, height }, juce::Justification::centred);
        y += height;
        remaining -= height;
    }
}

//==============================================================================
bool ChordNameWidget::isInLabelArea (juce::Point<int> position) const
{
    return hoverArea (labelBounds).contains (position);
}

void ChordNameWidget::setHovered (bool hovered)
{
    // Mouse moves arrive in a stream, so only a real change touches the cursor and repaints.
    if (hovered == labelHovered)
        return;

    labelHovered = hovered;
    setMouseCursor (hovered ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ChordNameWidget::mouseMove (const juce::MouseEvent& e)
{
    setHovered (isInLabelArea (e.getPosition()));
}

void ChordNameWidget::mouseExit (const juce::MouseEvent&)
{
    setHovered (false);
}

void ChordNameWidget::mouseDown (const juce::MouseEvent& e)
{
    openAlternates (e.getPosition(), e.mods.isRightButtonDown());
}

//==============================================================================
std::unique_ptr<AlternatesPopover> ChordNameWidget::makeAlternatesPopover()
{
    if (onChordLabelRequest == nullptr)
        return {};

    const auto style = getEffectiveNoteNames();
    const auto rows = AlternatesPopover::buildRows (reading, symbolText, soundingNotes,
                                                    findChordDefinitionsForNotes (soundingNotes), style, getKeyIndex());

    auto popover = std::make_unique<AlternatesPopover> (rows.items, rows.hasActiveLabel, rows.hasChord);

    juce::Component::SafePointer<ChordNameWidget> weakThis (this);
    // A copy, so a pick applies to the notes the card was built for even if another chord has
    // sounded since.
    const auto notes = soundingNotes;

    // Keeps the underline drawn while the pointer is away on the card. Only onDismiss clears it.
    popoverOpen = true;
    repaint();

    popover->onDismiss = [weakThis]
    {
        if (auto* widget = weakThis.getComponent())
        {
            widget->popoverOpen = false;
            widget->repaint();
        }
    };

    popover->onPick = [weakThis, notes] (AlternatesPopover::Action action, const ChordDefinition& definition)
    {
        // The card may outlive the widget, and the handler may have been cleared while the card
        // was open, so both are tested again at the pick.
        if (auto* widget = weakThis.getComponent())
            if (widget->onChordLabelRequest != nullptr)
                widget->onChordLabelRequest ({ action, notes, definition });
    };

    return popover;
}

bool ChordNameWidget::openAlternates (juce::Point<int> position, bool rightButton)
{
    if (rightButton || labelBounds.isEmpty() || ! isInLabelArea (position) || onChordLabelRequest == nullptr)
        return false;

    auto popover = makeAlternatesPopover();

    if (popover == nullptr)
        return false;

    // The card's ownership passes on here, and the label box is converted to screen coordinates.
    launchDesktopCallOut (std::move (popover), localAreaToGlobal (labelBounds), *this);
    return true;
}

//==============================================================================
std::unique_ptr<juce::Component> ChordNameWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();
    page->addSection ("Display");
    // The index goes straight to setLabelMode, so the choices must stay in the order of LabelMode.
    page->addChoice ("Label", { "Chord symbol", "Roman numeral", "Both", "Symbol + alternates" }, labelMode,
                     [this, onChanged = std::move (onChanged)] (int index)
                     {
                         // The mode is set before the callback runs, so a listener that saves the
                         // settings gets the new one.
                         setLabelMode (index);

                         if (onChanged != nullptr)
                             onChanged();
                     });
    return page;
}
