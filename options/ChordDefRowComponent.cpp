/*
 * Lays out, paints and hit-tests one row of the definitions list. resized cuts the row into column
 * rectangles, and both paint and mouseUp work from those, so what is drawn and what can be clicked
 * stay together. The keyboard is the one child component; the switch, the pill and the two actions
 * are painted shapes. The row never changes its definition itself: a click runs a callback, and
 * the new state comes back through setDefinition.
 */
#include "options/ChordDefRowComponent.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
// Dims the keyboard and both text lines of a definition that is off.
constexpr float offAlpha = 0.42f;
const juce::Colour sessionAmber { (juce::uint8) 234, (juce::uint8) 179, (juce::uint8) 8 };

// Gives whatever is left when the strip is narrower than asked, so in a tiny row the later columns
// come out empty.
juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int width)
{
    return area.removeFromLeft (juce::jmin (width, area.getWidth()));
}

juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int width)
{
    return area.removeFromRight (juce::jmin (width, area.getWidth()));
}

juce::Font labelFont()     { return uiMonoFont (14.0f, 500); }
juce::Font degreesFont()   { return uiMonoFont (10.5f, 400); }

constexpr int keyboardGap = 12;

// The column keeps its x and width. In a 44 px row a height of 30 lands at y = 7; in a row of 24
// px it shrinks to 24 at y = 0.
juce::Rectangle<int> centredVertically (juce::Rectangle<int> column, int height, int rowHeight)
{
    const auto h = juce::jmin (height, rowHeight);
    return column.withY ((rowHeight - h) / 2).withHeight (h);
}
} // namespace

ChordDefRowComponent::ChordDefRowComponent()
{
    // The preview lets clicks through, so they reach the row's own mouseUp.
    keyboard.setOctaveCount (3);
    keyboard.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (keyboard);
}

void ChordDefRowComponent::setDefinition (const ChordDefinition& newDefinition)
{
    // The row paints from its own copy, since the list's elements shift when an entry is erased.
    definition = newDefinition;

    juce::Array<int> offsets;

    for (auto offset : definition.voicingIntervals())
        offsets.add (offset);

    keyboard.setNotes (offsets);
    keyboard.setAlpha (definition.on ? 1.0f : offAlpha);
    repaint();
}

// Static, so that the list model can measure all definitions without a row for each. It has to use
// the same fonts as paint, or the reserved room would not match the drawn text.
int ChordDefRowComponent::textWidthFor (const ChordDefinition& d)
{
    // A pixel to spare: the texts are drawn at whole pixels.
    return juce::jmax (textWidth (labelFont(), d.suffixText()), textWidth (degreesFont(), d.degreesText())) + 1;
}

void ChordDefRowComponent::setTextRoom (int width)
{
    if (textRoom == width)
        return;

    textRoom = width;
    resized();
    repaint();
}

void ChordDefRowComponent::resized()
{
    const auto h = getHeight();
    auto area = juce::Rectangle<int> (0, 0, getWidth(), h).reduced (10, 0);

    // In a narrow row the switch and the actions keep their room before the keyboard and the
    // text get theirs.
    switchBounds = centredVertically (takeLeft (area, 38), 21, h);
    takeLeft (area, 12);

    deleteBounds = takeRight (area, 56).withTrimmedTop (5).withTrimmedBottom (5);
    takeRight (area, 4);
    editBounds = takeRight (area, 40).withTrimmedTop (5).withTrimmedBottom (5);
    takeRight (area, 10);
    scopeBounds = centredVertically (takeRight (area, 78), 20, h);
    takeRight (area, 10);

    // The keyboard is a preview; the texts say what the definition is, so in a row too narrow
    // for both the keyboard gives up width (not below a legible size) before they are cut.
    const auto room = area.getWidth();
    // Example for a row 520 px wide: the margins, the switch and the actions leave room = 252.
    // With textRoom 100 the keyboard gets 252 - 112 = 140. With 40 it would get 200 and is capped
    // at 196; with 200 it would get 40 and is held at 84, leaving the texts 156.
    const auto forTexts = textRoom > 0 ? keyboardGap + textRoom : 0;
    const auto wanted = juce::jlimit (smallestKeyboardWidth, keyboardWidth, room - forTexts);
    keyboard.setBounds (centredVertically (takeLeft (area, wanted), 30, h));
    takeLeft (area, keyboardGap);

    textBounds = area.withTrimmedTop (5).withTrimmedBottom (5);
}

void ChordDefRowComponent::mouseUp (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();

    // The action runs on a copy: it refreshes the list, which may rebind or delete this row.
    const auto run = [] (std::function<void()> action)
    {
        if (action != nullptr)
            action();
    };

    // The release point picks the action. The switch is small, so it also answers up to 4 px
    // outside its edge.
    if (switchBounds.expanded (4).contains (point))
        run (onToggleOn);
    else if (scopeBounds.contains (point))
        run (onToggleScope);
    else if (editBounds.contains (point))
        run (onEdit);
    else if (deleteBounds.contains (point))
        run (onDelete);
}

void ChordDefRowComponent::paint (juce::Graphics& g)
{
    const auto on = definition.on;

    if (! switchBounds.isEmpty())
    {
        const auto track = switchBounds.toFloat();
        const auto radius = track.getHeight() / 2.0f;

        if (on)
        {
            g.setColour (ThemePalette::accent);
            g.fillRoundedRectangle (track, radius);
        }
        else
        {
            g.setColour (ThemePalette::toggleTrackOff);
            g.fillRoundedRectangle (track, radius);
            g.setColour (ThemePalette::outline);
            g.drawRoundedRectangle (track.reduced (0.5f), radius, 1.0f);
        }

        // The knob keeps 3 px clear of the track on all sides: a 38 by 21 track gets a knob of 15,
        // starting 3 px from the left when off and 18 px before the right edge when on.
        const auto knob = juce::jmax (0.0f, track.getHeight() - 6.0f);
        const auto knobX = on ? track.getRight() - 3.0f - knob : track.getX() + 3.0f;
        g.setColour (juce::Colours::white);
        g.fillEllipse (knobX, track.getY() + 3.0f, knob, knob);
    }

    const auto textAlpha = on ? 1.0f : offAlpha;
    const auto firstLineFont = labelFont();
    // The label takes up to 19 px and the degrees get what remains below it, so in a low row the
    // degrees lose their height first.
    const auto firstLineHeight = juce::jmin (textBounds.getHeight(), 19);

    g.setFont (firstLineFont);
    g.setColour (ThemePalette::textPrimary.withMultipliedAlpha (textAlpha));
    g.drawText (definition.suffixText(), textBounds.withHeight (firstLineHeight), juce::Justification::centredLeft, true);

    g.setFont (degreesFont());
    g.setColour (ThemePalette::scrollbarThumb.withMultipliedAlpha (textAlpha));
    g.drawText (definition.degreesText(), textBounds.withTrimmedTop (firstLineHeight), juce::Justification::centredLeft,
                true);

    if (! scopeBounds.isEmpty())
    {
        // Half a pixel in, so that the 1 px outline falls on whole pixels and inside the pill's
        // bounds.
        const auto pill = scopeBounds.toFloat().reduced (0.5f);

        if (definition.session)
        {
            g.setColour (sessionAmber.withAlpha ((juce::uint8) 0x1A));
            g.fillRoundedRectangle (pill, 10.0f);
            g.setColour (sessionAmber.withAlpha (0.38f));
        }
        else
        {
            g.setColour (ThemePalette::outline.withAlpha (1.0f));
        }

        g.drawRoundedRectangle (pill, 10.0f, 1.0f);

        g.setFont (uiFont (10.0f, 400));
        g.setColour (definition.session ? sessionAmber : ThemePalette::textMuted);
        g.drawText (definition.session ? "This session" : "Always", scopeBounds, juce::Justification::centred, true);
    }

    // Both actions are drawn at full strength for a definition that is off too, because they still
    // work on it.
    g.setFont (uiFont (11.5f, 400));
    g.setColour (ThemePalette::textSecondary);
    g.drawText ("Edit", editBounds, juce::Justification::centred, true);
    g.setColour (ThemePalette::alert);
    g.drawText ("Delete", deleteBounds, juce::Justification::centred, true);
}
