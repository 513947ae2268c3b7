#pragma once

#include <JuceHeader.h>

/** The push button of the program's own panels and bars. It draws itself whole: a background in
    one of four styles, an optional status dot, an optional vector glyph, the caption and an
    optional drop-down chevron, centred as one group. Sizes follow uiScale; colours are read from
    the palette at paint time. */
class IconTextButton : public juce::TextButton
{
public:
    enum Style
    {
        accentFill = 0,
        outlined = 1,
        accentOutline = 2,
        field = 3
    };

    enum Icon
    {
        none = 0,
        play, gear, stop, recordDot, levelBars, pencil, trash, arrowLeft, plus,
        fullScreenCorners, target, refresh, panes, squareOutline, grid, moreDots, arrowDown, save
    };

    explicit IconTextButton (const juce::String& caption);

    void setIcon (int newIcon);
    void setStyle (int newStyle);
    void setMonoCaption();
    void setShowsChevron();
    /** Each of these setters repaints only when its value changed (owners call them on every
        layout pass). */
    void setIconOnly (bool shouldBeIconOnly);

    /** 0 removes the dot; repaints only when the colour changed. */
    void setDotColour (juce::uint32 argb);

    int getIcon() const noexcept            { return icon; }
    int getStyle() const noexcept           { return style; }
    bool isIconOnly() const noexcept        { return iconOnly; }
    juce::uint32 getDotColour() const noexcept { return dotColour; }

    /** The width that fits the content at the current uiScale. Owners size the button. */
    int getIdealWidth() const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Set by the owner before the first paint: a dashed border in the field style. */
    bool dashedBorder = false;

private:
    juce::Font captionFont() const;
    juce::String captionText() const;
    juce::Colour contentColour() const;
    void drawGlyph (juce::Graphics&, float left, float top, float side) const;

    int icon = 0;
    int style = outlined;
    bool monoCaption = false;
    bool showsChevron = false;
    bool iconOnly = false;
    juce::uint32 dotColour = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconTextButton)
};
