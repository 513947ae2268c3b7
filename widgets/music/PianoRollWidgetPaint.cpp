/*
 * Paints the piano roll by turning notes into rectangles measured from a now line at the top or
 * bottom edge, then drawing them with optional glow, border and fade. Each paint first rebuilds a
 * shared context (note range, key width, now line, scale) and then the bar list, so guides, glow
 * and bars must come after that step. Drawing takes one of two routes, depending on whether the
 * graphics target allows direct pixel access: kept tiles, or ordinary paths through
 * juce::Graphics. From back to front the order is panel, guides, glow, bars, hint.
 */
#include "widgets/music/PianoRollWidget.h"

#include "ui/ColourMaps.h"
#include "ui/render/DirectPixelTarget.h"
#include "ui/glow/GlowHalo.h"
#include "ui/ThemePalette.h"
#include "widgets/music/KeyboardRules.h"
#include "widgets/music/KeyboardWidget.h"
#include "widgets/music/PianoRollTiles.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Every glow layer together builds up to this fraction of the bar's alpha.
    constexpr double glowBuildUp = 0.6;

    // Bars this faint (alpha fraction) get no glow.
    constexpr float faintestGlowingAlpha = 0.08f;

    // Clamps before rounding, so the cast never sees a value outside 0 to 255; 0.5 becomes 127.5
    // and rounds to 128.
    juce::uint8 alphaByte (double fraction)
    {
        if (fraction <= 0.0)
            return 0;

        if (fraction >= 1.0)
            return 255;

        return (juce::uint8) std::lround (fraction * 255.0);
    }
}

//==============================================================================
juce::Colour PianoRollWidget::noteColour (int note, const KeyboardWidget* keyboard) const
{
    // The second modulo keeps negative notes in 0 to 11: -1 gives -1, then 11.
    const auto pc = ((note % 12) + 12) % 12;

    if (rollColor < 0 && keyboard != nullptr)
        return keyboard->noteColourOpaque (note);

    // Reached by mode 1, and by a negative mode when no keyboard is attached. An empty range takes
    // the middle of the gradient instead of dividing by zero; note 66 in 36 to 96 lands at 30 / 60
    // = 0.5.
    if (rollColor <= 1 && rollColor != 0)
    {
        // The place always uses the roll's own range, also while attached.
        const auto t = rollHigh <= rollLow ? 0.5f
                                           : juce::jlimit (0.0f, 1.0f, (float) (note - rollLow) / (float) (rollHigh - rollLow));
        return accentColourAt (t).withAlpha (1.0f);
    }

    if (rollColor == 0)
        return noteColourByFifths (pc, ((getKeyIndex() % 12) + 12) % 12, 0.95f, 1.0f, 1.0f);

    // Multiplying by 7 modulo 12 gives the place on the circle of fifths: C (0) is 0, G (7) is 49
    // % 12 = 1, F (5) is 11. Colour maps start at mode 2, hence the subtraction, and the second
    // argument runs from 0.45 to 1.0 along the circle.
    const auto d = juce::jlimit (0.0f, 1.0f, (float) ((7 * pc) % 12) / 11.0f);
    return colourMapColour (rollColor - 2, 0.45f + 0.55f * d);
}

// Uses about one layer per 1.5 pixels of radius, held between 3 and 10: radius 6 gives 4 layers of
// roughly 0.12 alpha each, and a radius up to 4.5 still gets 3.
PianoRollWidget::GlowLayers PianoRollWidget::glowLayersFor (float radius)
{
    const auto n = juce::jlimit (3, 10, (int) std::ceil ((double) radius / 1.5));
    const auto q = std::pow (glowBuildUp, 1.0 / n);
    return { n, (float) (1.0 - q) };
}

namespace
{
    /** A bar's outline grown (or shrunk, for a negative amount) by amount on every side. */
    void addBarShape (juce::Path& path, const PianoRollWidget::NoteBar& bar, bool nowAtTop, float amount)
    {
        const auto x = bar.x - amount, y = bar.y - amount;
        const auto w = bar.width + 2.0f * amount, l = bar.length + 2.0f * amount;

        // Shrinking by half a pixel leaves nothing of a bar one pixel wide or long, so no contour
        // is added and a border path then holds only its outer shape.
        if (w <= 0.0f || l <= 0.0f)
            return;

        // Tests the bar's own corner, not the adjusted one, so the grown and shrunk outlines of a
        // border are both square or both rounded.
        if (bar.corner <= 0.5f)
        {
            path.addRectangle (x, y, w, l);
            return;
        }

        // A sounding note keeps a square end on the now line.
        const auto squareTop = nowAtTop && bar.active;
        const auto squareBottom = ! nowAtTop && bar.active;
        // The radius changes with the outline to keep the border evenly thick round the corner: a
        // corner of 3 gives 3.5 outside and 2.5 inside.
        const auto corner = std::max (bar.corner + amount, 0.0f);
        path.addRoundedRectangle (x, y, w, l, corner, corner, ! squareTop, ! squareTop, ! squareBottom, ! squareBottom);
    }
}

juce::Path PianoRollWidget::barPath (const NoteBar& bar, bool nowAtTop)
{
    juce::Path path;
    addBarShape (path, bar, nowAtTop, 0.0f);
    return path;
}

juce::Path PianoRollWidget::borderPath (const NoteBar& bar, bool nowAtTop)
{
    // The 1-pixel line centred on the bar's edge, as the ring between the shape grown and shrunk
    // by half a pixel: the same pixels as stroking it with mitred joints, without building a stroke.
    juce::Path path;
    // Even-odd filling makes the inner shape a hole. Both contours run the same way, so non-zero
    // winding would fill the whole bar.
    path.setUsingNonZeroWinding (false);
    addBarShape (path, bar, nowAtTop, 0.5f);
    addBarShape (path, bar, nowAtTop, -0.5f);
    return path;
}

// Scales the black line with the bar's alpha so that the border fades along with its note; a
// half-transparent bar gets 0.225, or byte 57.
juce::Colour PianoRollWidget::borderColourFor (const NoteBar& bar)
{
    const auto alpha = juce::Colour (bar.colour).getFloatAlpha();
    return juce::Colours::black.withAlpha (alphaByte ((double) alpha * 0.45));
}

//==============================================================================
void PianoRollWidget::makePaintContext()
{
    // Clears the attachment left from the previous paint, since only the branch with a keyboard
    // sets it again.
    context = {};
    context.keyboard = findAnchorKeyboard();

    if (context.keyboard != nullptr)
    {
        context.attachment = attachmentFor (*context.keyboard);
        context.lo = context.keyboard->getLow();
        context.hi = context.keyboard->getHigh();
        context.keyWidth = context.attachment.scale * context.keyboard->getKeyWidth();
    }
    else
    {
        context.lo = rollLow;
        context.hi = rollHigh;
        // Without a keyboard the lane of the lowest note stands in for the key width, with a floor
        // of 4 pixels that glow and corner sizes then rely on.
        const auto lane = laneSpan (rollLow, nullptr, {});
        context.keyWidth = std::max (lane.second - lane.first, 4.0f);
    }

    context.nowAtTop = isNowAtTop();
    context.nowY = context.nowAtTop ? 0.0f : (float) getHeight();
    // Kept at 1 or more because it is used as a divisor. With a height of 400 and a rollSpeed of 4
    // seconds, one second covers 100 pixels.
    context.height1 = (float) std::max (getHeight(), 1);
    context.pixelsPerSecond = context.height1 / std::max (rollSpeed, 0.25f);
}

// Turns one note into a bar. Both distances are pixels from the now line, near before far,
// whichever edge that line is on; the context must already be set up. Notes outside the range,
// without a lane, beyond the far edge or without length are dropped.
void PianoRollWidget::emitBar (int note, float nearDistance, float farDistance, bool active)
{
    if (note < context.lo || note > context.hi)
        return;

    const auto lane = laneSpan (note, context.keyboard, context.attachment);

    if (lane.first == lane.second || nearDistance > context.height1 || nearDistance >= farDistance)
        return;

    const auto black = KeyboardRules::isBlackNote (note);
    auto colour = noteColour (note, context.keyboard);

    if (black && rollBlackDark)
        colour = brightenColour (colour, 0.72f, colour.getFloatAlpha());

    // Fades by the bar's near end: 1 at the now line, 0 at the far edge. At 100 pixels of 400 it
    // is 0.75, for the whole bar.
    const auto g = rollFade ? 1.0f - juce::jlimit (0.0f, 1.0f, nearDistance / context.height1) : 1.0f;

    NoteBar bar;
    bar.x = lane.first;
    // Since y grows downwards, a now line at the bottom makes the far end the top of the bar: nowY
    // 400 with distances 100 and 150 gives y 250 and length 50.
    bar.y = context.nowAtTop ? context.nowY + nearDistance : context.nowY - farDistance;
    bar.length = farDistance - nearDistance;
    bar.width = lane.second - lane.first;
    // Half the length caps the radius so that short notes stay within their own ends; a rollCorner
    // of 1 otherwise means half a key width.
    bar.corner = std::min (bar.length * 0.5f, rollCorner * context.keyWidth * 0.5f);
    bar.colour = colour.withAlpha ((juce::uint8) std::min ((int) std::lround (colour.getAlpha() * g), 255)).getARGB();
    bar.active = active;
    bar.black = black;
    // Sorts the fade into 16 steps for grouping the glow: 0.75 gives 12, and a full 1.0 would give
    // 16, so it is clamped to 15.
    bar.fadeBucket = juce::jlimit (0, 15, (int) (g * 16.0f));
    bars.push_back (bar);
}

// Rebuilds the list in place and returns a reference to it, so the result holds only until the
// next call. The collectors supply distances from the now line and emitBar does the filtering and
// geometry.
const std::vector<PianoRollWidget::NoteBar>& PianoRollWidget::collectBars()
{
    bars.clear();
    makePaintContext();

    const Emit emit = [this] (int note, float nearDistance, float farDistance, bool active)
    {
        emitBar (note, nearDistance, farDistance, active);
    };

    if (rollMode == 1)
        collectFalling (emit);
    else
        collectTrail (emit);

    return bars;
}

//==============================================================================
void PianoRollWidget::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    // Straight into the target's pixels from pictures kept between paints, where it allows that.
    const DirectPixelTarget target (g);

    if (showFlags[0])
    {
        const auto panel = ThemePalette::controlBackground.withAlpha (0.35f);

        if (target.isValid())
        {
            tiles->drawPanel (target, getLocalBounds().toFloat(), 4.0f, panel);
        }
        else
        {
            g.setColour (panel);
            g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);
        }
    }

    bars.reserve (trail.size());
    // Must run before the guides, glow and bars, which read the context and list it fills.
    collectBars();

    if (showFlags[1])
    {
        g.setColour (ThemePalette::outline);

        for (auto n = context.lo; n <= context.hi; ++n)
        {
            if (n % 12 != 0)
                continue;

            const auto lane = laneSpan (n, context.keyboard, context.attachment);

            if (lane.first != lane.second)
                g.fillRect (lane.first, 0.0f, 1.0f, (float) h);
        }

        // The line is centred on the widget's edge, so only half of its 1.5 pixels falls inside.
        g.fillRect (0.0f, context.nowY - 0.75f, (float) w, 1.5f);
    }

    if (isEffectiveGlowOn() && ! bars.empty())
    {
        const auto radius = context.keyWidth * 0.35f * getEffectiveGlowAmount();

        if (radius > 0.5f)
            paintGlow (g, target, radius);
    }

    // Comes after the glow so that the bars cover the part of it beneath them.
    paintBars (g, target);

    if (rollMode == 1 && (player == nullptr || ! player->loaded.load (std::memory_order_relaxed)))
        paintHint (g);

    tiles->endFrame();
}

void PianoRollWidget::paintBars (juce::Graphics& g, const DirectPixelTarget& target)
{
    // Two passes put black-key bars over white-key ones, whatever order the notes were collected
    // in.
    for (const auto blackPass : { false, true })
    {
        for (const auto& bar : bars)
        {
            if (bar.black != blackPass)
                continue;

            if (target.isValid())
            {
                tiles->drawBar (target, bar, context.nowAtTop, rollBorder);
                continue;
            }

            const auto path = barPath (bar, context.nowAtTop);
            g.setColour (juce::Colour (bar.colour));
            g.fillPath (path);

            if (rollBorder)
            {
                g.setColour (borderColourFor (bar));
                g.fillPath (borderPath (bar, context.nowAtTop));
            }
        }
    }
}

void PianoRollWidget::paintGlow (juce::Graphics& g, const DirectPixelTarget& target, float radius)
{
    const auto layers = glowLayersFor (radius);

    // Packs the colour without its alpha in the low 24 bits and the fade step above it: 0xFF3366CC
    // at step 12 becomes 0x0C3366CC. Bars with equal keys share one glow.
    const auto groupKey = [this] (size_t i)
    {
        const auto& bar = bars[i];
        return (juce::uint32) ((bar.colour & 0x00FFFFFFu) + ((juce::uint32) bar.fadeBucket << 24));
    };

    glowOrder.clear();

    for (size_t i = 0; i < bars.size(); ++i)
        if (juce::Colour (bars[i].colour).getFloatAlpha() > faintestGlowingAlpha)
            glowOrder.push_back (i);

    // Groups in ascending key order, bars inside a group in collection order.
    std::stable_sort (glowOrder.begin(), glowOrder.end(),
                      [&groupKey] (size_t a, size_t b) { return groupKey (a) < groupKey (b); });

    for (size_t begin = 0; begin < glowOrder.size();)
    {
        const auto key = groupKey (glowOrder[begin]);
        auto end = begin;

        while (end < glowOrder.size() && groupKey (glowOrder[end]) == key)
            ++end;

        glowExclusions.clear();

        // The glow surrounds long bars without washing over them; short bars are not protected.
        for (auto i = begin; i < end && (int) glowExclusions.size() < maxGlowExclusions; ++i)
        {
            const auto& bar = bars[glowOrder[i]];

            if (bar.length < 4.0f * radius)
                continue;

            // Rounds inwards and leaves out the rounded ends, so the cut-out stays inside the bar.
            // With x 10.3 and width 12 it spans 12 to 21; with y 100, length 60 and corner 4 it
            // spans 105 to 155.
            const auto left = (int) std::ceil (bar.x + 1.0f);
            const auto top = (int) std::ceil (bar.y + 1.0f + bar.corner);
            const auto right = (int) std::floor (bar.x + 1.0f + std::max (bar.width - 2.0f, 0.0f));
            const auto inner = std::max (std::max (std::max (bar.length - 2.0f, 0.0f) - bar.corner, 0.0f) - bar.corner, 0.0f);
            const auto bottom = (int) std::floor (bar.y + 1.0f + bar.corner + inner);

            if (right - left >= 1 && bottom - top >= 1)
                glowExclusions.push_back ({ left, top, right - left, bottom - top });
        }

        // The first bar's colour and alpha serve the whole group, whose members may differ
        // slightly in alpha within one fade step.
        const auto first = juce::Colour (bars[glowOrder[begin]].colour);
        const auto layerAlpha = (juce::uint8) std::min ((int) std::lround (first.getAlpha() * layers.layerAlpha), 255);

        if (target.isValid())
        {
            glowGroup.assign (glowOrder.begin() + (std::ptrdiff_t) begin, glowOrder.begin() + (std::ptrdiff_t) end);
            tiles->drawGlowGroup (target, bars, glowGroup, radius, layers.count, first.withAlpha (layerAlpha), glowExclusions);
            // Needed before the continue, or the loop would handle the same group forever.
            begin = end;
            continue;
        }

        // Restores the clip after each group, so one group's exclusions don't cut into the next
        // group's glow.
        juce::Graphics::ScopedSaveState saved (g);

        for (const auto& excluded : glowExclusions)
            g.excludeClipRegion (excluded);

        g.setColour (first.withAlpha (layerAlpha));

        // Draws from the widest layer inwards; radius 6 with 4 layers grows the bars by 6, 4.5, 3
        // and 1.5 pixels, so the overlap is densest near the bar.
        for (auto layer = layers.count; layer >= 1; --layer)
        {
            const auto t = (float) layer * radius / (float) layers.count;
            // One path for the whole group means overlapping bars are blended once per layer
            // rather than once per bar.
            juce::Path path;

            for (auto i = begin; i < end; ++i)
            {
                const auto& bar = bars[glowOrder[i]];
                path.addRoundedRectangle (bar.x - t, bar.y - t, std::max (bar.width + 2.0f * t, 0.0f),
                                          std::max (bar.length + 2.0f * t, 0.0f), bar.corner + t);
            }

            g.fillPath (path);
        }

        begin = end;
    }
}

void PianoRollWidget::paintHint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    g.setColour (ThemePalette::scrollbarThumb);
    // Text is 8% of the height, held between 11 and 15. The size limits below keep the text box
    // from going negative in a widget smaller than its margins.
    g.setFont (getFont (juce::jlimit (11.0f, 15.0f, 0.08f * h), 400));
    g.drawFittedText ("Load a MIDI file to see falling notes",
                      8, 8, std::max (getWidth() - 16, 0), std::max (getHeight() - 16, 0),
                      juce::Justification::centred, 2);
}
