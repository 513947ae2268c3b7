/*
 * Lays out, paints and hit-tests one source row. resized() computes the box and label areas that
 * paint() and mouseUp() both read, so what is drawn and what reacts to a click stay aligned.
 * Clicks and slider moves go out through the callbacks and leave the row data as it is: the owner
 * updates row and repaints. An unavailable source shows its box and name dimmed, without mono or
 * track boxes, and ignores clicks on the row.
 */
#include "options/SourceRowComponent.h"

#include "options/DevicesPageGeometry.h"
#include "options/PageLayoutKit.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr int sideMargin = 6;
constexpr int gap = 10;
constexpr int boxSide = 19;
constexpr int boxSpacing = 3;
constexpr int sliderHeight = 18;
constexpr int labelGap = 8;
constexpr float unavailableAlpha = 0.4f;

/** Calls a copy, so a callback that gets rebound while it runs stays alive until it returns. */
template <typename Callback, typename... Args>
void callCopy (const Callback& callback, Args&&... args)
{
    if (auto copy = callback)
        copy (std::forward<Args> (args)...);
}

// Each branch ends by setting the letter's colour, which the text below uses: dark on a filled
// box, muted inside an outlined one.
void drawLetterBox (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& letter, bool filled, float alpha)
{
    const auto box = area.toFloat();

    if (filled)
    {
        g.setColour (ThemePalette::accent.withMultipliedAlpha (alpha));
        g.fillRoundedRectangle (box, 1.0f);
        g.setColour (ThemePalette::wellBackground.withMultipliedAlpha (alpha));
    }
    else
    {
        g.setColour (ThemePalette::outline.withMultipliedAlpha (alpha));
        g.drawRoundedRectangle (box.reduced (0.6f), 1.0f, 1.0f);
        g.setColour (ThemePalette::scrollbarThumb.withMultipliedAlpha (alpha));
    }

    g.setFont (uiFont (11.0f, 600));
    g.drawText (letter, area, juce::Justification::centred, false);
}
} // namespace

SourceRowComponent::SourceRowComponent()
{
    gainSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    gainSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    gainSlider.setRange (0.0, maxGain, 0.01);

    // Double-click (and Alt-click) go back to unity.
    gainSlider.setDoubleClickReturnValue (true, unityGain);
    gainSlider.onValueChange = [this] { callCopy (onGain, (float) gainSlider.getValue()); };
    // Adds the slider without showing it; it stays hidden until it is made visible.
    addChildComponent (gainSlider);

    setInterceptsMouseClicks (true, true);
}

SourceRowComponent::~SourceRowComponent() = default;

void SourceRowComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto centredY = [h] (int height) { return (h - height) / 2; };

    auto right = w - sideMargin;

    // The layout runs from the right edge inwards and the label gets what is left. Between widths
    // of 336 and 406 the slider takes up the change (at 400 it is 124 px wide) and the label stays
    // at 102 px beside a 20 px check box. Wider rows give the extra to the label, narrower ones
    // take from it.
    const auto sliderWidth = juce::jlimit (60, 130, w - 276);
    gainSlider.setBounds (right - sliderWidth, centredY (sliderHeight), sliderWidth, sliderHeight);
    right -= sliderWidth + gap;

    const auto tracksWidth = 4 * boxSide + 3 * boxSpacing;
    auto x = right - tracksWidth;

    for (auto& box : trackBoxAreas)
    {
        box = { x, centredY (boxSide), boxSide, boxSide };
        x += boxSide + boxSpacing;
    }

    right -= tracksWidth + gap;
    monoBoxArea = { right - boxSide, centredY (boxSide), boxSide, boxSide };
    right -= boxSide + gap;

    const auto checkSide = juce::jmax (0, juce::jmin (h - 4, 20));
    checkBoxArea = { sideMargin, centredY (checkSide), checkSide, checkSide };

    const auto labelX = checkBoxArea.getRight() + labelGap;
    labelArea = { labelX, 2, juce::jmax (0, right - labelX), juce::jmax (0, h - 4) };
}

void SourceRowComponent::paint (juce::Graphics& g)
{
    // A source that is enabled but unavailable paints as off, so its stored choice is not shown as
    // active.
    const auto on = row.enabled && row.available;
    const auto alpha = row.available ? 1.0f : unavailableAlpha;

    const auto box = checkBoxArea.toFloat().reduced (1.0f);
    g.setColour ((on ? ThemePalette::accent : ThemePalette::outline).withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (box, 1.0f, 1.4f);

    if (on)
        DevicesPageGeometry::drawCheckTick (g, box, ThemePalette::accent);

    const auto labelColour = on ? ThemePalette::textPrimary
                                : (row.available ? ThemePalette::textSecondary : ThemePalette::scrollbarThumb);
    g.setColour (labelColour);
    labelGlyphs().draw (g);

    if (! row.available)
        return;

    if (row.monoAvailable)
        drawLetterBox (g, monoBoxArea, "M", row.mono, on ? 1.0f : 0.5f);

    const auto trackAlpha = row.tracksLocked ? 0.35f : (on ? 1.0f : 0.5f);

    // Bit t of the mask belongs to track t: a mask of 5 fills boxes 1 and 3.
    for (int t = 0; t < (int) trackBoxAreas.size(); ++t)
        drawLetterBox (g, trackBoxAreas[(size_t) t], juce::String (t + 1), (row.trackMask & (1 << t)) != 0, trackAlpha);
}

juce::String SourceRowComponent::labelText() const
{
    return row.available ? row.label : row.label + "  (unavailable)";
}

juce::GlyphArrangement SourceRowComponent::labelGlyphs() const
{
    const auto font = uiFont (13.0f, 400);
    const auto text = labelText();
    juce::GlyphArrangement glyphs;

    if (font.getStringWidthFloat (text) <= (float) labelArea.getWidth())
    {
        // The text is known to fit, so one line at a minimum scale of 1.0 keeps the glyphs from
        // being squeezed.
        glyphs.addFittedText (font, text, (float) labelArea.getX(), (float) labelArea.getY(), (float) labelArea.getWidth(),
                              (float) labelArea.getHeight(), juce::Justification::centredLeft, 1, 1.0f);
        return glyphs;
    }

    // A narrow window leaves the name less room than it needs: it takes two lines (the row has
    // the height for them) rather than losing its end.
    glyphs = arrangeWrappedText (text, font, labelArea.getWidth());
    const auto lines = juce::jmax (wrappedLineCount (glyphs), 1);
    const auto blockHeight = (float) lines * font.getHeight();
    // A length of -1 moves the glyphs through to the last. Two lines of 15 px in a 36 px area
    // start 3 px down; a block taller than the area gets a negative offset and spills equally
    // above and below.
    glyphs.moveRangeOfGlyphs (0, -1, (float) labelArea.getX(),
                              (float) labelArea.getY() + ((float) labelArea.getHeight() - blockHeight) * 0.5f);
    return glyphs;
}

void SourceRowComponent::mouseUp (const juce::MouseEvent& e)
{
    // Ending a drag over a box must not count as a click on it.
    if (! row.available || e.mouseWasDraggedSinceMouseDown())
        return;

    const auto position = e.getEventRelativeTo (this).getPosition();

    for (int t = 0; t < (int) trackBoxAreas.size(); ++t)
    {
        if (trackBoxAreas[(size_t) t].contains (position))
        {
            // A locked track box still swallows the click; letting it fall through would switch
            // the whole source on or off.
            if (! row.tracksLocked)
                callCopy (onTrackToggled, t);

            return;
        }
    }

    // When mono is not available its box is not painted, and a click there toggles the source like
    // the rest of the row.
    if (row.monoAvailable && monoBoxArea.contains (position))
    {
        callCopy (onMonoToggled, ! row.mono);
        return;
    }

    callCopy (onToggle);
}
