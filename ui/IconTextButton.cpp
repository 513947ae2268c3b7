/*
 * Draws a button whose content is a centred group of optional dot, icon, caption and chevron, in
 * one of several styles. The setters only store a value and repaint; captionText and captionFont
 * then feed both getIdealWidth and paintButton, so measuring and drawing agree on the text.
 * paintButton fills the background, works out the group's width, and walks x from left to right
 * through the parts, leaving the icon's shape to drawGlyph. Sizes in the group are multiplied by
 * uiScale, while corner radii and line widths stay in plain pixels.
 */
#include "ui/IconTextButton.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

#include <cmath>

namespace
{
    /** Perceived brightness of a colour, 0..1 (weights of the HSP model). */
    float perceivedBrightness (juce::Colour c)
    {
        const auto r = c.getFloatRed();
        const auto g = c.getFloatGreen();
        const auto b = c.getFloatBlue();
        // The weights add up to 1, so white gives 1. Pure green gives about 0.83 and pure blue
        // about 0.26.
        return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    }

    // 0x66 is 102 of 255, or 40 % opacity, the same share the dot is reduced to when disabled.
    constexpr juce::uint8 disabledContentAlpha = 0x66;
}

IconTextButton::IconTextButton (const juce::String& caption)
    : juce::TextButton (caption)
{
}

void IconTextButton::setIcon (int newIcon)
{
    if (icon == newIcon)
        return;

    // The setters do not resize the button. Since icon, caption, dot and chevron all count in
    // getIdealWidth, an owner that sizes by it has to ask again after a change.
    icon = newIcon;
    repaint();
}

void IconTextButton::setStyle (int newStyle)
{
    if (style == newStyle)
        return;

    style = newStyle;
    repaint();
}

void IconTextButton::setMonoCaption()
{
    monoCaption = true;
    repaint();
}

void IconTextButton::setShowsChevron()
{
    showsChevron = true;
    repaint();
}

void IconTextButton::setIconOnly (bool shouldBeIconOnly)
{
    if (iconOnly == shouldBeIconOnly)
        return;

    iconOnly = shouldBeIconOnly;
    repaint();
}

void IconTextButton::setDotColour (juce::uint32 argb)
{
    if (dotColour == argb)
        return;

    // 0 stands for no dot, both in the width and in the painting.
    dotColour = argb;
    repaint();
}

juce::Font IconTextButton::captionFont() const
{
    return monoCaption ? uiMonoFont (11.5f * uiScale, 500) : uiFont (14.0f * uiScale, 500);
}

juce::String IconTextButton::captionText() const
{
    // The button text itself stays stored, so leaving icon-only mode brings the caption back.
    // Meanwhile measuring, colouring and painting all treat the button as having none.
    return iconOnly ? juce::String() : getButtonText();
}

int IconTextButton::getIdealWidth() const
{
    const auto s = uiScale;
    const auto caption = captionText();
    const auto hasCaption = caption.isNotEmpty();
    // Exact widths: the group is laid out and the ideal width rounded from them, so fractional
    // scales do not drift by a pixel.
    const auto tw = exactTextWidth (captionFont(), caption);

    // Space for both sides together, not for each side.
    const auto margin = style == field ? (hasCaption ? 20.0f : 16.0f) * s : 26.0f * s;

    // These amounts must match groupWidth in paintButton, where the dot's 14 is written as 6 + 8
    // and the chevron's 13 as 6 + 7. At scale 1 a field button with an icon and a 40-pixel caption
    // needs 20 + 40 + 12 + 8 = 80 pixels; with the icon alone it needs 16 + 12 = 28.
    auto content = tw;
    if (icon != 0)                  content += 12.0f * s;
    if (dotColour != 0)             content += 14.0f * s;
    if (icon != 0 && hasCaption)    content += 8.0f * s;
    if (showsChevron)               content += 13.0f * s;

    // The parts are rounded one by one, which can differ from rounding the sum: 10.4 and 10.4 give
    // 20, not 21.
    return juce::roundToInt (margin) + juce::roundToInt (content);
}

juce::Colour IconTextButton::contentColour() const
{
    juce::Colour colour;

    switch (style)
    {
        case accentFill:
            // Picks the text for contrast with the fill: a pure green accent (0.83) gets
            // near-black text, a pure blue one (0.26) gets white.
            colour = perceivedBrightness (ThemePalette::accent) > 0.72f ? juce::Colour (0xFF16161Au)
                                                                        : juce::Colours::white;
            break;
        case accentOutline:
            colour = ThemePalette::accent;
            break;
        case field:
            // An icon standing alone takes the icon colour; next to a caption it shares the text's
            // colour.
            colour = captionText().isNotEmpty() ? ThemePalette::textPrimary : ThemePalette::iconColour;
            break;
        default:
            colour = ThemePalette::textSecondary;
            break;
    }

    return isEnabled() ? colour : colour.withAlpha (disabledContentAlpha);
}

void IconTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto s = uiScale;
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // The half-pixel inset centres the one-pixel outline on whole pixels, so it stays sharp and
    // inside the bounds. jmax keeps a button of zero size from getting a negative rectangle.
    const auto border = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, W - 1.0f), juce::jmax (0.0f, H - 1.0f));

    // Background and border.
    if (style == accentFill)
    {
        auto fill = ThemePalette::accent;

        if (! isEnabled())   fill = fill.withAlpha (disabledContentAlpha);
        // Pressed wins over highlighted, and either is applied on top of the disabled fade.
        if (down)            fill = fill.darker (0.12f);
        else if (highlighted) fill = fill.brighter (0.08f);

        g.setColour (fill);
        g.fillRoundedRectangle (0.0f, 0.0f, W, H, 1.5f);
    }
    else if (style == field)
    {
        g.setColour (ThemePalette::fieldBackground);
        g.fillRoundedRectangle (0.0f, 0.0f, W, H, 4.0f);

        if (highlighted || down)
        {
            // A translucent layer over the field background painted above, stronger while pressed.
            g.setColour (ThemePalette::controlSelected.withAlpha (down ? 0.9f : 0.5f));
            g.fillRoundedRectangle (0.0f, 0.0f, W, H, 4.0f);
        }

        if (dashedBorder)
        {
            juce::Path outline, dashed;
            outline.addRoundedRectangle (border, 4.0f);
            const float dashes[] { 3.0f, 3.0f };
            // The result is the outline of the dashes themselves, 3 pixels on and 3 off, which is
            // why it is filled and not stroked.
            juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
            g.setColour (ThemePalette::buttonBorderStrong);
            g.fillPath (dashed);
        }
        else
        {
            g.setColour (ThemePalette::controlBorder);
            g.drawRoundedRectangle (border, 4.0f, 1.0f);
        }
    }
    else
    {
        // At rest these styles paint no background, so whatever lies behind the button shows
        // through.
        if (highlighted || down)
        {
            g.setColour (ThemePalette::controlBackground.withAlpha (down ? 0.9f : 0.5f));
            g.fillRoundedRectangle (0.0f, 0.0f, W, H, 1.5f);
        }

        g.setColour (style == accentOutline ? ThemePalette::accent : ThemePalette::outline);
        g.drawRoundedRectangle (border, 1.5f, 1.0f);
    }

    // The content group, centred.
    const auto content = contentColour();
    const auto caption = captionText();
    const auto hasCaption = caption.isNotEmpty();
    const auto font = captionFont();
    const auto tw = exactTextWidth (font, caption);

    // Must add up exactly the steps by which x advances below, or the group is no longer centred.
    auto groupWidth = tw;
    if (dotColour != 0)           groupWidth += 6.0f * s + 8.0f * s;
    if (icon != 0)                groupWidth += 12.0f * s;
    if (icon != 0 && hasCaption)  groupWidth += 8.0f * s;
    if (showsChevron)             groupWidth += 6.0f * s + 7.0f * s;

    // For a button 100 wide and a group of 60, x starts at 20. A group wider than the button gives
    // a negative x and sticks out equally on both sides.
    auto x = (W - groupWidth) / 2.0f;
    const auto cy = H / 2.0f;

    if (dotColour != 0)
    {
        auto dot = juce::Colour (dotColour);
        if (! isEnabled())
            dot = dot.withMultipliedAlpha (0.4f);

        g.setColour (dot);
        g.fillEllipse (x, cy - 3.0f * s, 6.0f * s, 6.0f * s);
        x += 6.0f * s + 8.0f * s;
    }

    if (icon != 0)
    {
        // The down arrow takes the accent colour in every style instead of contentColour.
        g.setColour (icon == arrowDown ? ThemePalette::accent : content);
        drawGlyph (g, x, cy - 6.0f * s, 12.0f * s);
        x += 12.0f * s;

        if (hasCaption)
            x += 8.0f * s;
    }

    if (hasCaption)
    {
        g.setColour (content);
        g.setFont (font);
        // The 2 extra pixels make up for rounding x and the width, so the last letter is not cut;
        // false turns off the ellipsis.
        g.drawText (caption, juce::Rectangle<int> (juce::roundToInt (x), 0, juce::roundToInt (tw + 2.0f), juce::roundToInt (H)),
                    juce::Justification::centredLeft, false);
    }

    if (showsChevron)
    {
        // x still points at the caption's left edge, so its width is added here; without a caption
        // tw is 0.
        const auto cx = x + tw + 6.0f * s;
        const auto top = cy - 1.6f * s;
        juce::Path chevron;
        chevron.addTriangle (cx, top, cx + 7.0f * s, top, cx + 3.5f * s, top + 4.0f * s);
        g.setColour (ThemePalette::iconMuted);
        g.fillPath (chevron);
    }
}

// The icon fills a square with left edge L, top T and side S, in the colour the caller has already
// set. Shapes are fractions of S, but line widths are fixed, so a larger icon gets relatively
// thinner lines.
void IconTextButton::drawGlyph (juce::Graphics& g, float L, float T, float S) const
{
    const auto cx = L + S / 2.0f;
    const auto cy = T + S / 2.0f;
    // Guards the sizes from which a fixed pixel amount is subtracted, which would turn negative
    // for a very small S.
    const auto positive = [] (float v) { return juce::jmax (0.0f, v); };

    switch (icon)
    {
        case play:
        {
            juce::Path p;
            p.addTriangle (L, T, L, T + S, L + S, cy);
            g.fillPath (p);
            break;
        }
        case gear:
        {
            for (int k = 0; k < 8; ++k)
            {
                // Eight teeth, 45 degrees apart, run from the ring at 0.31 S to the box edge at
                // 0.5 S; with S = 12 that is from 3.72 to 6 pixels.
                const auto a = juce::MathConstants<float>::pi * 0.25f * (float) k;
                g.drawLine (cx + 0.31f * S * std::cos (a), cy + 0.31f * S * std::sin (a),
                            cx + 0.5f * S * std::cos (a), cy + 0.5f * S * std::sin (a), 1.4f);
            }
            g.drawEllipse (cx - 0.31f * S, cy - 0.31f * S, 0.62f * S, 0.62f * S, 1.4f);
            break;
        }
        case stop:
            g.fillRoundedRectangle (L + 0.5f, T + 0.5f, positive (S - 1.0f), positive (S - 1.0f), 1.5f);
            break;
        case recordDot:
            g.fillEllipse (cx - 0.39f * S, cy - 0.39f * S, 0.78f * S, 0.78f * S);
            break;
        case levelBars:
        {
            // The bars share a bottom edge. Each is 0.24 S wide with gaps of 0.14 S, and the last
            // ends at 0.76 + 0.24 = 1, the right edge.
            const float heights[] { 0.45f, 0.75f, 1.0f };
            const float lefts[] { 0.0f, 0.38f, 0.76f };
            for (int i = 0; i < 3; ++i)
                g.fillRect (L + lefts[i] * S, T + S - heights[i] * S, 0.24f * S, heights[i] * S);
            break;
        }
        case pencil:
        {
            const auto a = 0.18f * S;
            // The point sits in the bottom-left corner; the shaft runs up to the top-right corner,
            // and its last 30 % is slightly thicker.
            juce::Path tip;
            tip.addTriangle (L + a, T + S - a, L, T + S, L + 0.6f * a, T + S - 1.6f * a);
            g.fillPath (tip);
            g.drawLine (L + 0.9f * a, T + S - 1.1f * a, L + 0.7f * S, T + 0.3f * S, 1.6f);
            g.drawLine (L + 0.7f * S, T + 0.3f * S, L + S, T, 1.8f);
            break;
        }
        case trash:
        {
            const auto b = 0.78f * S;
            // From here: the lid, the short handle above it, and the body, which reaches the
            // bottom of the box because 0.28 + 0.72 = 1.
            g.fillRect (cx - 0.45f * S, T + 0.16f * S, 0.9f * S, 1.6f);
            g.drawLine (cx - 0.18f * b, T + 0.05f * S, cx + 0.18f * b, T + 0.05f * S, 1.4f);
            g.drawRoundedRectangle (cx - b / 2.0f + 0.3f, T + 0.28f * S + 0.3f, positive (b - 0.6f),
                                    positive (0.72f * S - 0.6f), 1.0f, 1.3f);
            break;
        }
        case arrowLeft:
        {
            const auto sx = L + 0.12f * S;
            g.drawLine (sx, cy, cx, T + 0.18f * S, 1.6f);
            g.drawLine (sx, cy, cx, T + 0.82f * S, 1.6f);
            g.drawLine (sx, cy, L + 0.92f * S, cy, 1.6f);
            break;
        }
        case plus:
            g.drawLine (cx - 0.42f * S, cy, cx + 0.42f * S, cy, 1.7f);
            g.drawLine (cx, cy - 0.42f * S, cx, cy + 0.42f * S, 1.7f);
            break;
        case fullScreenCorners:
        {
            // Each corner gets one horizontal and one vertical arm of 0.34 S, leaving about a
            // third of every side open.
            const auto l = 0.34f * S;
            const auto R = L + S;
            const auto B = T + S;
            g.drawLine (L, T, L + l, T, 1.5f);  g.drawLine (L, T, L, T + l, 1.5f);
            g.drawLine (R, T, R - l, T, 1.5f);  g.drawLine (R, T, R, T + l, 1.5f);
            g.drawLine (L, B, L + l, B, 1.5f);  g.drawLine (L, B, L, B - l, 1.5f);
            g.drawLine (R, B, R - l, B, 1.5f);  g.drawLine (R, B, R, B - l, 1.5f);
            break;
        }
        case target:
            g.drawEllipse (cx - 0.46f * S, cy - 0.46f * S, 0.92f * S, 0.92f * S, 1.4f);
            g.fillEllipse (cx - 0.16f * S, cy - 0.16f * S, 0.32f * S, 0.32f * S);
            break;
        case refresh:
        {
            const auto r = 0.4f * S;
            // Arc angles run clockwise from the top. From 70 to 380 degrees is a sweep of 310, so
            // a gap of 50 degrees remains and the arc ends 20 degrees past the top.
            const auto start = juce::degreesToRadians (70.0f);
            const auto end = juce::degreesToRadians (380.0f);

            juce::Path arc;
            arc.addCentredArc (cx, cy, r, r, 0.0f, start, end, true);
            g.strokePath (arc, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

            // The arc's end point. Because the angle counts from the top, x uses the sine and y
            // the negative cosine; along is then the clockwise direction of travel there, and
            // across is at right angles to it.
            const juce::Point<float> p (cx + r * std::sin (end), cy - r * std::cos (end));
            const juce::Point<float> along (std::cos (end), std::sin (end));
            const juce::Point<float> across (-std::sin (end), std::cos (end));
            // The head reaches 0.32 S ahead of the arc's end and 0.128 S behind it, covering the
            // blunt end of the stroke. With S = 12 it is about 5.4 long and 5.8 wide.
            const auto tip = p + along * (0.32f * S);
            const auto base = p - along * (0.128f * S);
            const auto c1 = base + across * (0.24f * S);
            const auto c2 = base - across * (0.24f * S);

            juce::Path head;
            head.addTriangle (tip, c1, c2);
            g.fillPath (head);
            break;
        }
        case panes:
            g.drawRoundedRectangle (L + 0.08f * S + 0.5f, T + 0.08f * S + 0.5f, positive (0.84f * S - 1.0f),
                                    positive (0.84f * S - 1.0f), 2.0f, 1.4f);
            g.drawLine (L + 0.5f * S, T + 0.08f * S, L + 0.5f * S, T + 0.92f * S, 1.3f);
            g.drawLine (L + 0.08f * S, T + 0.5f * S, L + 0.92f * S, T + 0.5f * S, 1.3f);
            break;
        case squareOutline:
            g.drawRoundedRectangle (L + 0.1f * S + 0.5f, T + 0.1f * S + 0.5f, positive (0.8f * S - 1.0f),
                                    positive (0.8f * S - 1.0f), 2.5f, 1.5f);
            break;
        case grid:
        {
            const auto side = 0.88f * S;
            const auto gx = L + 0.06f * S;
            const auto gy = T + 0.06f * S;

            for (auto f : { 0.34f, 0.66f })
            {
                // Subtracting 0.65, half the bar's thickness of 1.3, centres the bar on its
                // division line.
                g.fillRect (gx + f * side - 0.65f, gy, 1.3f, side);
                g.fillRect (gx, gy + f * side - 0.65f, side, 1.3f);
            }
            break;
        }
        case moreDots:
            for (auto f : { 0.2f, 0.5f, 0.8f })
                g.fillEllipse (L + f * S - 0.08f * S, cy - 0.08f * S, 0.16f * S, 0.16f * S);
            break;
        case arrowDown:
            g.drawLine (cx, T + 0.06f * S, cx, T + 0.88f * S, 1.6f);
            g.drawLine (cx, T + 0.88f * S, cx - 0.3f * S, T + 0.56f * S, 1.6f);
            g.drawLine (cx, T + 0.88f * S, cx + 0.3f * S, T + 0.56f * S, 1.6f);
            break;
        case save:
            // A short down arrow, then the two sides and the floor of an open tray beneath it.
            g.drawLine (cx, T + 0.08f * S, cx, T + 0.56f * S, 1.6f);
            g.drawLine (cx, T + 0.56f * S, cx - 0.26f * S, T + 0.3f * S, 1.6f);
            g.drawLine (cx, T + 0.56f * S, cx + 0.26f * S, T + 0.3f * S, 1.6f);
            g.drawLine (cx - 0.4f * S, T + 0.66f * S, cx - 0.4f * S, T + 0.9f * S, 1.6f);
            g.drawLine (cx + 0.4f * S, T + 0.66f * S, cx + 0.4f * S, T + 0.9f * S, 1.6f);
            g.drawLine (cx - 0.4f * S, T + 0.9f * S, cx + 0.4f * S, T + 0.9f * S, 1.6f);
            break;
        default:
            break;   // unknown glyphs keep their space but draw nothing
    }
}
