/*
 * Measures wrapped text and works out the rectangles and heights of option rows, toggles and
 * notes. Heights come from a TextMeasurer given by the caller, so the geometry does not depend on
 * one way of measuring. Most functions only compute, but takeRowText() and takeNote() also cut the
 * space they use off the top of the caller's area, so they have to be called in the order the rows
 * appear.
 */
#include "options/PageLayoutKit.h"

#include "options/CardBuilder.h"
#include "ui/EmbeddedFonts.h"

namespace
{
// Line height of wrapped text relative to the font height.
constexpr float lineSpacing = 1.22f;

// Texts are never measured narrower than this, however narrow the row.
constexpr int minMeasureWidth = 80;

constexpr int pageMargin = 28;
constexpr int pageTop = 80;
constexpr int minContentWidth = 320;
constexpr int unlimitedPageHeight = 19896;

constexpr int toggleWidth = 38;
constexpr int toggleHeight = 21;
constexpr int toggleTop = 12;
constexpr int toggleTextGap = 8;
constexpr int plainToggleRowHeight = 46;

// A font height of 12 gives 14.64, rounded to 15 px per line.
int lineHeight (const juce::Font& font)
{
    return juce::roundToInt (font.getHeight() * lineSpacing);
}
} // namespace

juce::GlyphArrangement arrangeWrappedText (const juce::String& text, const juce::Font& font, int width)
{
    juce::GlyphArrangement arrangement;

    // Word wrap that breaks only where a line is full: JUCE's fitted text balances the lines and
    // puts whatever is left on the last one, which it then cuts with an ellipsis.
    if (text.isNotEmpty() && width > 0)
        arrangement.addJustifiedText (font, text.trim(), 0.0f, font.getAscent(), (float) width,
                                      juce::Justification::left);

    return arrangement;
}

int wrappedLineCount (const juce::GlyphArrangement& arrangement)
{
    auto lines = 0;
    auto lastBaseline = 0.0f;

    for (const auto& glyph : arrangement)
    {
        const auto baseline = glyph.getBaselineY();

        // Glyphs of one line share a baseline, so a new line is counted only when it drops by more
        // than half a pixel, which absorbs rounding. Baselines 10, 10 and 25 make two lines.
        if (lines == 0 || baseline > lastBaseline + 0.5f)
        {
            ++lines;
            lastBaseline = baseline;
        }
    }

    return lines;
}

int measureWrappedTextHeight (const juce::String& text, const juce::Font& font, int width)
{
    if (text.isEmpty() || width <= 0)
        return 0;

    // Text of spaces only is trimmed to nothing and yields no glyphs, yet still counts as one
    // line.
    return juce::jmax (wrappedLineCount (arrangeWrappedText (text, font, width)), 1) * lineHeight (font);
}

juce::Font toggleTitleFont()
{
    return uiFont (13.5f, 500);
}

juce::Font descriptionFont()
{
    return uiFont (12.0f, 400);
}

juce::Font smallTextFont()
{
    return uiFont (11.0f, 400);
}

int optionsContentWidth (int contentWidth)
{
    return juce::jmax (contentWidth, minContentWidth);
}

// A 500 px page leaves 444 px between the margins; a 100 px page is treated as 320 px and leaves
// 264.
juce::Rectangle<int> optionsPageArea (int contentWidth)
{
    const auto width = optionsContentWidth (contentWidth);
    return { pageMargin, pageTop, juce::jmax (width - 2 * pageMargin, 0), unlimitedPageHeight };
}

LabelAndControlBounds labelAndControlBounds (juce::Rectangle<int> row, int labelWidth, int controlWidth)
{
    const auto c = row.getWidth();
    auto d = juce::jmin (c, labelWidth);
    auto e = juce::jmin (c - d, controlWidth);

    // When the control does not fit, the label gives way first, but not below half the row. With a
    // 96 px label and a 160 px control, a 150 px row is split 75 and 75. With a 60 px control the
    // label shrinks to 90 and the control keeps its 60.
    if (e < controlWidth)
    {
        d = juce::jmin (labelWidth, juce::jmax (c / 2, c - controlWidth));
        e = juce::jmax (0, c - d);
    }

    return { { row.getX(), row.getY() + (row.getHeight() - 20) / 2, d, 20 },
             { row.getX() + d, row.getY() + (row.getHeight() - 30) / 2, e, 30 } };
}

ToggleRowBounds toggleRowBounds (juce::Rectangle<int> row)
{
    // The subtractions stop at 0, so a row narrower than the toggle gives an empty text box and
    // not a negative width. A 300 px row puts the toggle at 262 and leaves 254 px for text.
    const auto a = row.getWidth() - juce::jmin (row.getWidth(), toggleWidth);
    const auto textWidth = a - juce::jmin (a, toggleTextGap);
    return { { row.getX() + a, row.getY() + toggleTop, toggleWidth, toggleHeight },
             { row.getX(), row.getY(), textWidth, row.getHeight() } };
}

// For the same row width the description is measured 8 px narrower than the text box of
// toggleRowBounds(), for example 246 against 254 px at 300, so the height does not come out short.
int toggleRowHeight (const juce::String& description, int rowWidth, const TextMeasurer& measure)
{
    if (description.isEmpty())
        return plainToggleRowHeight;

    // 13 px above the title, 3 px between title and description, 13 px below it.
    return lineHeight (toggleTitleFont())
         + measure (description, descriptionFont(), juce::jmax (rowWidth - 54, minMeasureWidth)) + 29;
}

int smallTextHeight (const juce::String& text, int width, const TextMeasurer& measure)
{
    if (text.isEmpty())
        return 0;

    return measure (text, smallTextFont(), juce::jmax (width, minMeasureWidth)) + 6;
}

RowTextBounds takeRowText (CardBuilder& builder, const juce::String& text, int controlWidth,
                           const TextMeasurer& measure)
{
    auto& area = builder.area;

    // The text is painted 12 px right of the row's accent bar, 16 px inside the card.
    const auto controlRoom = controlWidth > 0 ? controlWidth + 12 : 0;
    // The 44 px are the two 16 px insets and the 12 px text offset. A 600 px area with a 100 px
    // control measures its text at 444 px.
    const auto measureWidth = juce::jmax (area.getWidth() - 44 - controlRoom, minMeasureWidth);
    // At least 34 px high, but never more than the area has left.
    const auto h = juce::jmin (juce::jmax (measure (text, descriptionFont(), measureWidth) + 24, 34), area.getHeight());

    builder.firstRow = false;
    // Saved first, because removeFromTop() moves the area's top edge down.
    const auto rowY = area.getY();
    area.removeFromTop (h);

    const auto w = area.getWidth() >= 33 ? area.getWidth() - 32 : 0;
    RowTextBounds bounds;

    if (controlWidth > 0)
    {
        const auto m = juce::jmin (w, controlWidth);
        // The control keeps its full width. If the row is narrower, the control is centred on it
        // and overhangs both sides: 100 px in a 60 px row starts 20 px to the left.
        bounds.control = { area.getX() + 16 + (w - m) + (m - controlWidth) / 2, rowY + (h - 28) / 2, controlWidth, 28 };
        bounds.text = { area.getX() + 16, rowY, (w - m) - juce::jmin (w - m, 12), h };
    }
    else
    {
        bounds.text = { area.getX() + 16, rowY, w, h };
    }

    return bounds;
}

juce::Rectangle<int> takeNote (juce::Rectangle<int>& area, const juce::String& text, const TextMeasurer& measure)
{
    const auto measured = measure (text, descriptionFont(), juce::jmax (area.getWidth() - 47, minMeasureWidth));
    // One measured line of 15 px would give 41 and is raised to 44; 30 px gives 56. The 18 px
    // removed afterwards separate the note from what follows and are not part of the returned
    // bounds.
    const auto h = juce::jmin (juce::jmax (measured + 26, 44), area.getHeight());
    const juce::Rectangle<int> bounds (area.getX(), area.getY(), area.getWidth(), h);

    area.removeFromTop (h);
    area.removeFromTop (18);
    return bounds;
}
