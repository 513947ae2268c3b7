#pragma once

#include <JuceHeader.h>

#include <functional>
#include <vector>

class CardBuilder;
class ToggleSwitch;

/** A card of an options page as the page area paints it (Content pixels). dividerYs holds the y
    of the line above each row but the first. */
struct SettingsCard
{
    juce::Rectangle<int> bounds;
    juce::String title;
    std::vector<int> dividerYs;
};

/** A text the page area paints itself. */
struct TextItem
{
    enum Kind
    {
        toggleText = 0,   ///< title and description beside a switch
        rowText = 1,      ///< a description row inside a card
        note = 2          ///< a free-standing note outside any card
    };

    int kind = toggleText;
    juce::Rectangle<int> bounds;
    juce::String title;
    juce::String text;
};

/** A row whose click anywhere flips its switch. */
struct ToggleRowHit
{
    juce::Rectangle<int> bounds;
    ToggleSwitch* toggle = nullptr;
};

/** Height in pixels of a text wrapped to a width in a font. */
using TextMeasurer = std::function<int (const juce::String& text, const juce::Font& font, int width)>;

/** A text wrapped at its word breaks to a width, first line's top at y = 0, lines one font height
    apart. Every character is kept at full size: a word wider than the width is broken inside. */
juce::GlyphArrangement arrangeWrappedText (const juce::String& text, const juce::Font& font, int width);

/** The number of lines of an arrangement (glyphs on one baseline make a line). */
int wrappedLineCount (const juce::GlyphArrangement& arrangement);

/** The height the Content's painters need for a text wrapped to a width: the lines of
    arrangeWrappedText times the font height × 1.22, rounded. 0 for an empty text or a width of 0
    or less. */
int measureWrappedTextHeight (const juce::String& text, const juce::Font& font, int width);

/** The fonts the kit measures its texts with (the Content paints with the same). */
juce::Font toggleTitleFont();
juce::Font descriptionFont();
juce::Font smallTextFont();

/** The width a page is laid out at: the content width, but at least 320. */
int optionsContentWidth (int contentWidth);

/** The page area of a layout for a content width: 28 px margins, the top 80 px left to the title
    and subtitle, no practical height limit. Widths below 320 are laid out at 320. */
juce::Rectangle<int> optionsPageArea (int contentWidth);

/** A label and its control side by side in a row; both shrink when they do not fit together. */
struct LabelAndControlBounds
{
    juce::Rectangle<int> label, control;
};

LabelAndControlBounds labelAndControlBounds (juce::Rectangle<int> row, int labelWidth, int controlWidth);

/** The switch at the right of a toggle row and the text area beside it. */
struct ToggleRowBounds
{
    juce::Rectangle<int> toggle, text;
};

ToggleRowBounds toggleRowBounds (juce::Rectangle<int> row);

/** The row height a toggle row with this description needs in a row of this width. */
int toggleRowHeight (const juce::String& description, int rowWidth, const TextMeasurer& measure);

/** Height of a small help text in a width (0 for no text). */
int smallTextHeight (const juce::String& text, int width, const TextMeasurer& measure);

/** A description row taken from the builder, with room for a control of controlWidth at its
    right (0: none). */
struct RowTextBounds
{
    juce::Rectangle<int> text, control;
};

RowTextBounds takeRowText (CardBuilder& builder, const juce::String& text, int controlWidth,
                           const TextMeasurer& measure);

/** A note outside any card, taken from the top of the area. */
juce::Rectangle<int> takeNote (juce::Rectangle<int>& area, const juce::String& text, const TextMeasurer& measure);
