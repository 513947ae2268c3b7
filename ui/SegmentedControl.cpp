/*
 * Keeps a list of captions with one selected index and draws them as equal segments in one of
 * three looks: plain, field style with separate segments, or field style with joined ones. A
 * selection arrives from setSelectedIndex or from a mouse release; both ignore an unchanged index
 * and store the new one before calling onChange, so a callback that reads the index back sees the
 * new value. The style setters only switch flags that paint reads.
 */
#include "ui/SegmentedControl.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

void SegmentedControl::addItem (const juce::String& text)
{
    items.add (text);
    repaint();
}

void SegmentedControl::setSelectedIndex (int index, bool notify)
{
    // With three items, 5 becomes 2 and -1 becomes 0. An empty row gives an upper bound of -1,
    // which the outer jmax lifts to 0, so items have to be added before an index other than 0 can
    // be selected.
    const auto clamped = juce::jmax (0, juce::jmin (index, items.size() - 1));

    if (clamped == selected)
        return;

    selected = clamped;
    repaint();

    if (notify && onChange)
        onChange (selected);
}

void SegmentedControl::setFieldStyle (bool monoCaptions)
{
    fieldStyle = true;
    mono = monoCaptions;
    repaint();
}

void SegmentedControl::setJoined()
{
    // Read by paint only in field style, so this has no visible effect until setFieldStyle has
    // been called.
    joined = true;
    repaint();
}

void SegmentedControl::setAccentSelection()
{
    // Changes only the joined look, which means it needs both setFieldStyle and setJoined.
    accentSelection = true;
    repaint();
}

void SegmentedControl::mouseUp (const juce::MouseEvent& event)
{
    const auto n = items.size();

    if (n == 0)
        return;

    const auto segmentWidth = (float) getWidth() / (float) n;
    const auto raw = segmentWidth > 0.0f ? (int) ((float) event.x / segmentWidth) : 0;
    // The release position decides, not the press, and a release beyond an end picks the nearest
    // segment: with three segments over 300 pixels, x = 250 gives 2, and x = 420 gives 4, limited
    // to 2. Hit areas split the full width, ignoring the small margins paint leaves at the edges.
    const auto index = juce::jlimit (0, n - 1, event.x < 0 ? 0 : raw);

    if (index == selected)
        return;

    selected = index;
    repaint();

    if (onChange)
        onChange (index);
}

void SegmentedControl::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto n = items.size();

    if (! fieldStyle)
    {
        g.setColour (ThemePalette::wellBackground);
        g.fillRoundedRectangle (0.0f, 0.0f, W, H, 1.0f);
        g.setColour (ThemePalette::outline);
        g.drawRoundedRectangle (0.0f, 0.0f, W, H, 1.0f, 1.0f);

        for (int i = 0; i < n; ++i)
        {
            // Each segment gives up 2 pixels on every side: at a width of 300 with three items,
            // the second starts at 102 and is 96 wide.
            const auto segment = juce::Rectangle<float> ((float) i * W / (float) n + 2.0f, 2.0f,
                                                         W / (float) n - 4.0f, H - 4.0f);
            const auto isSelected = i == selected;

            if (isSelected)
            {
                g.setColour (ThemePalette::controlBackground);
                g.fillRect (segment);
            }

            g.setColour (isSelected ? ThemePalette::textPrimary : ThemePalette::textSecondary);
            g.setFont (uiFont (14.0f, isSelected ? 600 : 500));
            g.drawText (items[i], segment, juce::Justification::centred, true);
        }

        return;
    }

    g.setColour (ThemePalette::fieldBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 4.0f);
    g.setColour (ThemePalette::controlBorder);
    g.drawRoundedRectangle (0.5f, 0.5f, W - 1.0f, H - 1.0f, 4.0f, 1.0f);

    // The empty field is still drawn, but the segment widths below divide by n.
    if (n == 0)
        return;

    g.setFont (mono ? uiMonoFont (11.5f, 500) : uiFont (12.5f, 500));

    if (! joined)
    {
        const auto sw = juce::jmax (W - 6.0f, 0.0f) / (float) n;
        const auto h = juce::jmax (H - 6.0f, 0.0f);

        for (int i = 0; i < n; ++i)
        {
            const auto x = 3.0f + (float) i * sw;

            if (i == selected)
            {
                g.setColour (ThemePalette::controlSelected);
                g.fillRoundedRectangle (x + 0.5f, 3.5f, juce::jmax (0.0f, sw - 1.0f), juce::jmax (0.0f, h - 1.0f), 5.0f);
            }

            g.setColour (i == selected ? ThemePalette::textPrimary : ThemePalette::textMuted);
            g.drawText (items[i], juce::Rectangle<int> (juce::roundToInt (x), 3, juce::roundToInt (sw), juce::roundToInt (h)),
                        juce::Justification::centred, true);
        }

        return;
    }

    const auto sw = juce::jmax (W - 2.0f, 0.0f) / (float) n;
    const auto h = juce::jmax (H - 2.0f, 0.0f);

    for (int i = 0; i < n; ++i)
    {
        const auto x = 1.0f + (float) i * sw;

        if (i == selected)
        {
            // Rounded only on the outside of the row.
            const auto first = i == 0;
            const auto last = i == n - 1;
            juce::Path fill;
            // The four flags run top left, top right, bottom left, bottom right. A lone segment is
            // both first and last, so all its corners are rounded.
            fill.addRoundedRectangle (x, 1.0f, sw, h, 3.0f, 3.0f, first, last, first, last);
            g.setColour (accentSelection ? ThemePalette::accent : ThemePalette::controlSelected);
            g.fillPath (fill);
        }

        // The last segment gets no divider, as the field's border already closes the row.
        if (i < n - 1)
        {
            g.setColour (ThemePalette::divider);
            g.fillRect (x + sw - 0.5f, 2.0f, 1.0f, h - 2.0f);
        }

        // The accent fill takes a fixed near-black caption instead of the theme's text colour.
        g.setColour (i == selected ? (accentSelection ? juce::Colour (0xFF0A0A0Cu) : ThemePalette::textPrimary)
                                   : ThemePalette::textMuted);
        g.drawText (items[i], juce::Rectangle<int> (juce::roundToInt (x), 1, juce::roundToInt (sw), juce::roundToInt (h)),
                    juce::Justification::centred, true);
    }
}
