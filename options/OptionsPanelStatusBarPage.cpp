/*
 * Offers a switch for the whole status bar and one for each item in it, with a drawn preview of
 * the result. The item index ties together the table of texts, the labels, the switches, the
 * stored row rectangles and the number given to the callback. Layout stores the rectangles that
 * painting uses later for the tags and the preview box. One routine breaks the preview into lines
 * for both steps: layout calls it with every item to reserve the height, painting with the items
 * switched on.
 */
#include "options/OptionsPanel.h"

#include "options/LayoutRoutines.h"
#include "ui/EmbeddedFonts.h"
#include "ui/GlyphFallback.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr auto showTitle = "Show status bar";
constexpr auto showText = "The slim readout above the keyboard.";

constexpr float dimmedAlpha = 0.45f;
constexpr int itemRowHeight = 42;

struct StatusBarItem
{
    const char* label;
    const char* tag;
    // UTF-8 bytes, so it has to go through CharPointer_UTF8 before it is drawn; a juce::String
    // made directly from a char pointer expects plain ASCII.
    const char* preview;
};

// In item order: the index is the one onStatusBarItemChanged reports.
constexpr StatusBarItem statusBarItems[] {
    { "Record", "BUTTON", "\xe2\x97\x8f Record \xe2\x96\xbe" },
    { "Grab clip", "CLIP", "Grab clip" },
    { "Sustain", "PEDAL", "Sustain" },
    { "MIDI in", "INDICATOR", "\xe2\x97\x8f MIDI in" },
    { "Key", "PICKER", "Key \xe2\x96\xbe" },
    { "Metronome", "TEMPO", "Tap 120 \xe2\x97\x8b\xe2\x97\x8f" },
    { "Player", "MIDI FILE", "\xe2\x96\xb6 1:03 / 3:24" },
};

// The loops below use statusBarItemCount to index this table, so a mismatch would read past its
// end or leave items out.
static_assert ((int) std::size (statusBarItems) == OptionsPanel::statusBarItemCount);

// The preview box holds one line of items; each further line makes it this much taller.
constexpr int previewBoxHeight = 36;
constexpr int previewLineHeight = 18;

// Takes the font by value, so the caller's font keeps its own kerning.
juce::Font kerned (juce::Font font, float kerning)
{
    font.setExtraKerningFactor (kerning);
    return font;
}
} // namespace

//==============================================================================
void OptionsPanel::buildStatusBarPage()
{
    addChildComponent (showStatusBarSwitch);

    for (int i = 0; i < statusBarItemCount; ++i)
    {
        statusItemLabels[(size_t) i].setText (statusBarItems[i].label, juce::dontSendNotification);
        addChildComponent (statusItemLabels[(size_t) i]);
        addChildComponent (statusItemSwitches[(size_t) i]);

        // The index is captured by value because the loop variable is gone when the handler runs.
        // A repaint is enough here: the preview's height is reserved for every item, so switching
        // one does not move the layout.
        statusItemSwitches[(size_t) i].onChange = [this, i] (bool on)
        {
            content.repaint();
            callIfSet (onStatusBarItemChanged, i, on);
        };
    }

    showStatusBarSwitch.onChange = [this] (bool on)
    {
        refresh();
        // Needed as well as the layout, which sets only the opacity; this call also enables or
        // disables the item switches.
        applyStatusItemDimming();
        content.repaint();
        callIfSet (onStatusBarVisibleChanged, on);
    };
}

// Hiding the bar greys out the item switches but leaves their on or off state alone, so the
// earlier choice is back when the bar is shown again.
void OptionsPanel::applyStatusItemDimming()
{
    const auto shown = showStatusBarSwitch.isOn();

    for (int i = 0; i < statusBarItemCount; ++i)
    {
        statusItemSwitches[(size_t) i].setEnabled (shown);
        statusItemSwitches[(size_t) i].setAlpha (shown ? 1.0f : dimmedAlpha);
        statusItemLabels[(size_t) i].setAlpha (shown ? 1.0f : dimmedAlpha);
    }
}

// Also covers labels of other small pages. setColour stores a fixed colour in the label, so this
// has to run again after the palette changes.
void OptionsPanel::applySmallPagesColours()
{
    for (auto* label : { &interfaceFontLabel, &widgetFontLabel, &uiSizeLabel, &gutterLabel })
        styleRowLabel (*label);

    for (auto& label : statusItemLabels)
        styleRowLabel (label);

    gutterValueLabel.setColour (juce::Label::textColourId, ThemePalette::textMuted);
    layoutHelpLabel.setColour (juce::Label::textColourId, ThemePalette::scrollbarThumb);
}

void OptionsPanel::layoutStatusBarPage (CardBuilder& builder)
{
    builder.beginCard ({});
    takeToggleRow (builder, showTitle, showText, showStatusBarSwitch);
    builder.endCard();

    builder.beginCard ("Shown items");
    const auto shown = showStatusBarSwitch.isOn();

    for (int i = 0; i < statusBarItemCount; ++i)
    {
        const auto row = builder.nextRow (itemRowHeight);
        // Kept for paintStatusBarPreview, which draws the item's tag in this row.
        statusItemRowBounds[(size_t) i] = row;

        auto& toggle = statusItemSwitches[(size_t) i];
        auto& label = statusItemLabels[(size_t) i];
        toggle.setAlpha (shown ? 1.0f : dimmedAlpha);
        label.setAlpha (shown ? 1.0f : dimmedAlpha);

        // The switch takes the last 38 px of the row. The tag is painted up to 50 px from the
        // right edge, which leaves 12 px between the two.
        placeComponent (toggle, { row.getRight() - 38, row.getY() + (row.getHeight() - 21) / 2, 38, 21 });
        placeComponent (label, { row.getX(), row.getY() + (row.getHeight() - 20) / 2, juce::jmax (0, juce::jmin (140, row.getWidth())), 20 });
    }

    builder.endCard();

    auto& area = builder.area;
    area.removeFromTop (juce::jmin (2, area.getHeight()));
    // Room for the "PREVIEW" heading, which is painted 16 px above the box and is 14 px high.
    // Without this strip it would run into the card above.
    area.removeFromTop (juce::jmin (18, area.getHeight()));
    // The box takes a line more for each line the previews need beyond the first (with every
    // item shown, the most they can take).
    const auto lines = statusPreviewLayout ({ area.getX(), area.getY(), area.getWidth(), previewBoxHeight }, true).lines.size();
    // Three lines give 36 + 2 * 18 = 72 px. The lower limit of 0 covers a layout with no lines,
    // which still gets the one-line box.
    const auto height = previewBoxHeight + juce::jmax (0, lines - 1) * previewLineHeight;
    statusPreviewBounds = area.removeFromTop (juce::jmin (height, area.getHeight()));
    area.removeFromTop (juce::jmin (4, area.getHeight()));
}

// Fills the lines greedily: an item joins the current line if the joined text fits and otherwise
// starts a new one. Items are not split, so one wider than its line stays there alone.
OptionsPanel::StatusPreviewLayout OptionsPanel::statusPreviewLayout (juce::Rectangle<int> box, bool everyItem) const
{
    StatusPreviewLayout layout;
    layout.font = uiFont (12.0f, 400);
    layout.liveFont = kerned (uiFont (10.0f, 500), 0.1f);

    const juce::Rectangle<int> textArea (box.getX() + 14, box.getY(), juce::jmax (0, box.getWidth() - 28), box.getHeight());
    // Based on the one-line height and not on the box's own, so the first line stays 9 px from the
    // top however tall the box becomes.
    const auto top = textArea.getY() + (previewBoxHeight - previewLineHeight) / 2;
    const auto liveWidth = (int) std::ceil (layout.liveFont.getStringWidthFloat ("LIVE"));
    layout.liveArea = { textArea.getRight() - liveWidth, top, liveWidth, previewLineHeight };

    const juce::String separator ("    ");
    const auto widthOf = [&layout] (const juce::String& text) { return textWidthWithGlyphFallback (text, layout.font); };
    // The first line shares its row with "LIVE" and gives up that width plus a 12 px gap. With a
    // text area of 300 and a "LIVE" width of 28 it has 260 px, and later lines have 300.
    const auto room = [&] (int line) { return (float) (line == 0 ? textArea.getWidth() - liveWidth - 12 : textArea.getWidth()); };

    for (int i = 0; i < statusBarItemCount; ++i)
    {
        if (! everyItem && ! statusItemSwitches[(size_t) i].isOn())
            continue;

        const auto item = juce::String (juce::CharPointer_UTF8 (statusBarItems[i].preview));

        if (layout.lines.isEmpty())
            layout.lines.add (item);
        else if (const auto joined = layout.lines[layout.lines.size() - 1] + separator + item;
                 widthOf (joined) <= room (layout.lines.size() - 1))
            layout.lines.set (layout.lines.size() - 1, joined);
        else
            layout.lines.add (item);
    }

    // One area per line with the same index, which the painting loop relies on.
    for (int line = 0; line < layout.lines.size(); ++line)
        layout.lineAreas.push_back ({ textArea.getX(), top + line * previewLineHeight, (int) room (line), previewLineHeight });

    return layout;
}

void OptionsPanel::paintStatusBarPreview (juce::Graphics& g)
{
    const auto shown = showStatusBarSwitch.isOn();

    g.setFont (kerned (uiFont (10.0f, 500), 0.08f));

    for (int i = 0; i < statusBarItemCount; ++i)
    {
        const auto& row = statusItemRowBounds[(size_t) i];

        // Rows are empty until the page has been laid out.
        if (row.isEmpty())
            continue;

        // The two factors multiply: the tag of an item that is off while the bar is hidden gets
        // 0.5 * 0.45 = 0.225.
        const auto alpha = (statusItemSwitches[(size_t) i].isOn() ? 1.0f : 0.5f) * (shown ? 1.0f : dimmedAlpha);
        g.setColour (ThemePalette::textMuted.withMultipliedAlpha (alpha));
        g.drawText (statusBarItems[i].tag, row.withTrimmedRight (50), juce::Justification::centredRight, false);
    }

    if (statusPreviewBounds.isEmpty())
        return;

    const auto& p = statusPreviewBounds;

    g.setColour (ThemePalette::scrollbarThumb);
    g.setFont (kerned (uiFont (10.0f, 500), 0.16f));
    g.drawText ("PREVIEW", juce::Rectangle<int> (p.getX(), p.getY() - 16, 200, 14), juce::Justification::centredLeft,
                true);

    const auto box = p.toFloat();
    g.setColour (ThemePalette::wellBackground);
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (ThemePalette::outline);
    g.drawRoundedRectangle (box.reduced (0.5f), 8.0f, 1.0f);

    const juce::Rectangle<int> textArea (p.getX() + 14, p.getY(), juce::jmax (0, p.getWidth() - 28), p.getHeight());

    // The message replaces both the items and "LIVE", but the box keeps the height it was given in
    // the layout.
    if (! shown)
    {
        g.setColour (ThemePalette::scrollbarThumb);
        g.setFont (uiFont (11.0f, 400));
        g.drawText (juce::String (juce::CharPointer_UTF8 ("Status bar hidden \xe2\x80\x94 more room for widgets")),
                    textArea, juce::Justification::centredLeft, true);
        return;
    }

    // Uses the rectangle from the layout, so the text wraps at the width for which the height was
    // reserved.
    const auto layout = statusPreviewLayout (p, false);

    for (int line = 0; line < layout.lines.size(); ++line)
        drawTextWithGlyphFallback (g, layout.lines[line], layout.font, ThemePalette::textSecondary,
                                   layout.lineAreas[(size_t) line], juce::Justification::centredLeft);

    g.setColour (ThemePalette::textMuted);
    g.setFont (layout.liveFont);
    g.drawText ("LIVE", layout.liveArea, juce::Justification::centredRight, false);
}

// The flags are in the order of statusBarItems. The array size is part of the signature, so adding
// an item means changing it here along with the table and the count.
void OptionsPanel::setStatusBarState (bool visible, const std::array<bool, 7>& items)
{
    showStatusBarSwitch.setOn (visible, false);

    for (size_t i = 0; i < items.size(); ++i)
    {
        statusItemSwitches[i].setOn (items[i], false);
        statusItemSwitches[i].setEnabled (visible);
    }

    content.repaint();
}
