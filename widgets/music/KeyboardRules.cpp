/*
 * Computes the colours, rectangles and sizes needed to draw piano keys, and fills key bodies with
 * rounded lower corners. A key's edges come from an octave table, and its lit shape is then split
 * around the neighbouring black keys. Colours start from a resolved mode, get a base colour for
 * the note, and can then be adjusted for the key style, fading or layering. Nothing is remembered
 * between calls: results depend on the arguments, and the fills act on the caller's graphics and
 * gradient rows.
 */
#include "widgets/music/KeyboardRules.h"

#include "ui/ColourMaps.h"
#include "ui/render/SoftwareBlend.h"

#include <cmath>

juce::Colour noteColourByFifths (int pitchClass, int rootPitchClass, float saturation, float brightness, float alpha)
{
    // In C++ the remainder keeps the dividend's sign, so adding 12 and reducing again turns -1
    // into 11.
    const auto d = (((pitchClass - rootPitchClass) % 12) + 12) % 12;
    // Seven semitones make a fifth, and 7 x 7 leaves 1 modulo 12, so multiplying by 7 turns
    // semitones into fifths: d = 7 gives f = 1 and a hue of about 0.75.
    const auto f = (7 * d) % 12;
    const auto hue = std::fmod ((float) f / 12.0f + 0.6667f, 1.0f);
    return juce::Colour::fromHSV (hue, saturation, brightness, alpha);
}

namespace
{
    /** A key's body: its square part filled by fillSquare, the rounded strip under it through
        the graphics' fill. */
    template <typename FillSquare>
    void fillRoundedBottomWith (juce::Graphics& g, juce::Rectangle<float> area, float radius, FillSquare&& fillSquare)
    {
        const auto r = juce::jmin (radius, area.getWidth() / 2.0f, area.getHeight() / 2.0f);

        if (r <= 0.5f)
        {
            fillSquare (area);
            return;
        }

        // The square upper part and a rounded strip under it, overlapping by r rows only, so a
        // gradient is not filled twice over the whole key.
        fillSquare (area.withHeight (area.getHeight() - r));
        // The strip is 2r tall so that its rounded top corners fall inside the square part and
        // only the bottom ones show. It must come second, because fillSquare may set the fill used
        // here.
        g.fillRoundedRectangle (area.withTop (area.getBottom() - 2.0f * r), r);
    }
}

namespace KeyboardRules
{
int roundHalfEven (double value) noexcept
{
    // Converting NaN or an infinity to int is undefined, so both become 0.
    if (! std::isfinite (value))
        return 0;

    const auto lower = std::floor (value);
    const auto diff = value - lower;
    auto result = lower;

    // An exact half moves up only from an odd lower neighbour: 2.5 stays at 2, 1.5 goes to 2, and
    // -1.5 goes to -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod (lower, 2.0) != 0.0))
        result = lower + 1.0;

    // The limits lie inside the int range, which keeps the cast defined for huge values.
    return (int) juce::jlimit (-2.0e9, 2.0e9, result);
}

bool isBlackNote (int note) noexcept
{
    const auto pc = ((note % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

// Subtracts two running counts: for 21..108 there are 64 white keys below 109 and 12 below 21,
// which leaves 52.
int countWhiteKeys (int low, int high) noexcept
{
    if (high < low)
        return 0;

    // The white keys below a note: seven an octave, and those below its pitch class within its own.
    const auto whitesBelow = [] (juce::int64 note)
    {
        constexpr int belowPitchClass[] { 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6 };
        // Rounds the octave down for negative notes too, so the table index stays within 0..11:
        // note -1 is octave -1, index 11.
        const auto octave = note >= 0 ? note / 12 : -((11 - note) / 12);
        return 7 * octave + belowPitchClass[note - 12 * octave];
    };

    // Widening to 64 bits before adding 1 avoids overflow when high is the largest int.
    return (int) (whitesBelow ((juce::int64) high + 1) - whitesBelow (low));
}

juce::Range<float> keyPosition (int note, float keyWidth, float blackWidthRatio)
{
    const auto r = blackWidthRatio;
    const float table[] { 0.0f, 1.0f - 0.6f * r, 1.0f, 2.0f - 0.4f * r, 2.0f, 3.0f,
                          4.0f - 0.7f * r, 4.0f, 5.0f - 0.5f * r, 5.0f, 6.0f - 0.3f * r, 6.0f };

    const auto octave = note / 12;
    const auto pc = note % 12;
    // With a key width of 20 and a ratio of 0.6, note 61 starts at 700 + 12.8 and is 12 wide, so
    // its edges round to 713 and 725.
    const auto start = (float) octave * 7.0f * keyWidth + table[juce::jlimit (0, 11, pc)] * keyWidth;
    const auto width = isBlackNote (note) ? r * keyWidth : keyWidth;

    // std::round takes halves away from zero, so both edges of every key land on whole pixels.
    const auto left = std::round (start);
    // The right edge is rounded from the unrounded start, so rounding errors do not add up along
    // the keyboard.
    const auto right = juce::jmax (left, std::round (start + width));
    return { left, right };
}

float rangeWidthInKeys (int low, int high, float blackWidthRatio)
{
    if (high < low)
        return 0.0f;

    const auto edge = [blackWidthRatio] (int note, bool rightEdge)
    {
        const auto r = blackWidthRatio;
        const float table[] { 0.0f, 1.0f - 0.6f * r, 1.0f, 2.0f - 0.4f * r, 2.0f, 3.0f,
                              4.0f - 0.7f * r, 4.0f, 5.0f - 0.5f * r, 5.0f, 6.0f - 0.3f * r, 6.0f };
        const auto start = (float) (note / 12) * 7.0f + table[note % 12];
        return rightEdge ? start + (isBlackNote (note) ? r : 1.0f) : start;
    };

    // For 61..64 at a ratio of 0.5 the right edge is 38 and the left edge 35.7, a span of 2.3 key
    // widths.
    return edge (high, true) - edge (low, false);
}

int bendShift (float bendSemitones, int bendMode) noexcept
{
    // The negated comparison also sends a NaN bend to 0.
    if (bendMode != 1 || ! (std::abs (bendSemitones) >= 0.03f))
        return 0;

    return roundHalfEven ((double) bendSemitones);
}

bool isFaded (bool drawnDown, bool fadeAll, bool fadeSustained, bool displayOverride, bool pressed) noexcept
{
    // Tested first, so fadeAll fades even a pressed key and ignores the display override.
    if (fadeAll)
        return drawnDown;

    if (! fadeSustained || displayOverride)
        return false;

    return drawnDown && ! pressed;
}

int effectiveColourMode (int keyColourMode, bool litKeysOnly) noexcept
{
    // Resolving the negative mode here matters because noteColourForMode would turn it into a
    // negative colour map index.
    if (keyColourMode < 0)
        return litKeysOnly ? 0 : 1;

    return keyColourMode;
}

float placeOnFifths (int note) noexcept
{
    const auto pc = ((note % 12) + 12) % 12;
    // C gives 0, G gives 1/11 and F, the last fifth, gives 1.
    return (float) ((pc * 7) % 12) / 11.0f;
}

juce::Colour noteColourForMode (int mode, int note, int rootPitchClass, int rangeStart, int rangeEnd,
                                const AccentPaint& accent, juce::uint8 overlayAlpha)
{
    const auto pc = ((note % 12) + 12) % 12;

    if (mode == 0)
        return noteColourByFifths (pc, ((rootPitchClass % 12) + 12) % 12, 0.95f, 1.0f, 1.0f);

    if (mode == 1)
    {
        const auto span = rangeEnd - rangeStart;
        // A range of a single note would divide by zero, so it takes the accent's middle; notes
        // outside the range take the nearest end's colour.
        const auto t = span == 0 ? 0.5f
                                 : juce::jlimit (0.0f, 1.0f, (float) (note - rangeStart) / (float) span);
        return juce::Colour (colourAtPosition (accent, t)).withAlpha (overlayAlpha);
    }

    // Counted from C, not from the tonic: C sits at 0.45, G at 0.5 and F at 1, so positions below
    // 0.45 are not used.
    return colourMapColour (mode - 2, 0.45f + 0.55f * placeOnFifths (pc));
}

juce::Colour keyColour (juce::Colour noteColour, bool litKeysOnly, float styleSaturation, juce::uint8 overlayAlpha)
{
    if (litKeysOnly)
        return noteColour.withMultipliedSaturation (styleSaturation);

    return noteColour.withAlpha (overlayAlpha);
}

juce::Colour fadedColour (juce::Colour colour, bool litKeysOnly)
{
    return colour.withMultipliedSaturation (litKeysOnly ? 0.26f : 0.5f).withMultipliedBrightness (1.15f);
}

juce::uint8 easedAlpha (float alpha) noexcept
{
    const auto a = juce::jlimit (0.0f, 1.0f, alpha);
    const auto inverse = 1.0f - a;
    // Equals the coverage of two layers of the same alpha: 0.5 becomes 0.75, stored as 191.
    return (juce::uint8) juce::roundToInt ((1.0f - inverse * inverse) * 255.0f);
}

juce::Colour withEasedAlpha (juce::Colour colour)
{
    return colour.withAlpha (easedAlpha (colour.getFloatAlpha()));
}

//==============================================================================
float topInset (float componentHeight, float keyWidth, bool litKeysOnly) noexcept
{
    return litKeysOnly ? juce::jmin (0.11f * componentHeight, 0.7f * keyWidth) : 0.0f;
}

float blackLength (float componentHeight, float inset) noexcept
{
    if (inset == 0.0f)
        return 0.7f * componentHeight;

    // The inset is taken off both ends, and at least 2 px remain: height 100 with inset 11 leaves
    // 78, so a black key is 54.6 long.
    const auto body = juce::jmax (componentHeight - inset, inset + 2.0f) - inset;
    return 0.7f * body;
}

KeyShape keyShapeRects (const KeyShapeInput& in)
{
    // The negated test also rejects a NaN height; the caller then gets two empty rectangles.
    if (in.key.isEmpty() || ! (in.componentHeight > 0.0f))
        return {};

    const auto t = topInset (in.componentHeight, in.keyWidth, in.litKeysOnly);
    const auto body = juce::jmax (in.componentHeight - t, t + 2.0f) - t;
    const auto length = blackLength (in.componentHeight, t);
    const auto& k = in.key;

    // A black key has no narrowed part, so only the bottom rectangle is set.
    if (in.black)
        return { {}, { k.getX(), t, k.getWidth(), length } };

    KeyShape shape;
    shape.bottom = { k.getX() + in.inset, t + length,
                     juce::jmax (1.0f, k.getWidth() - 2.0f * in.inset), body - length };

    // The upper part of a white key lies between its black neighbours: a key from 20 to 40 with
    // blackBelowRight at 24 and an inset of 1 runs from 25 to 39.
    const auto left = in.blackBelowRight.has_value() ? *in.blackBelowRight + in.inset : k.getX() + in.inset;
    const auto right = in.blackAboveLeft.has_value() ? *in.blackAboveLeft - in.inset : k.getRight() - in.inset;
    // The extra pixel of height overlaps the bottom rectangle, so no seam opens between the two.
    shape.top = { left, t, juce::jmax (1.0f, right - left), length + 1.0f };
    return shape;
}

juce::Path roundedBottomPath (juce::Rectangle<float> area, float radius)
{
    juce::Path p;
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto r = juce::jmin (radius, w / 2.0f, h / 2.0f);

    if (r <= 0.5f)
    {
        p.addRectangle (area);
        return p;
    }

    // 0.45 r puts the control points where a quarter circle's cubic approximation would.
    p.startNewSubPath (x, y);
    p.lineTo (x + w, y);
    p.lineTo (x + w, y + h - r);
    p.cubicTo (x + w, y + h - 0.45f * r, x + w - 0.45f * r, y + h, x + w - r, y + h);
    p.lineTo (x + r, y + h);
    p.cubicTo (x + 0.45f * r, y + h, x, y + h - 0.45f * r, x, y + h - r);
    p.closeSubPath();
    return p;
}

void fillRoundedBottom (juce::Graphics& g, juce::Rectangle<float> area, float radius)
{
    fillRoundedBottomWith (g, area, radius, [&g] (juce::Rectangle<float> square) { g.fillRect (square); });
}

void fillRoundedBottom (juce::Graphics& g, juce::Rectangle<float> area, float radius, const juce::ColourGradient& gradient,
                        FrameworkRules::VerticalGradient& rows)
{
    fillRoundedBottomWith (g, area, radius, [&] (juce::Rectangle<float> square)
    {
        SoftwareBlend::fillVerticalGradient (g, square, gradient, rows);
        // Set inside the callback so that the rounded strip drawn next uses the gradient, and so
        // that it is also left as the fill when the radius is too small for a strip.
        g.setGradientFill (gradient);
    });
}

juce::Rectangle<int> wholePixelCover (juce::Rectangle<float> area)
{
    // Edges round inwards: 1.2..4.8 covers pixels 2 and 3. An area holding no whole pixel would
    // come out negative, hence the limit to 0 below.
    const auto left = (int) std::ceil (area.getX());
    const auto top = (int) std::ceil (area.getY());
    const auto right = (int) std::floor (area.getRight());
    const auto bottom = (int) std::floor (area.getBottom());
    return { left, top, juce::jmax (0, right - left), juce::jmax (0, bottom - top) };
}

std::vector<juce::Rectangle<int>> wholePixelCoverRounded (juce::Rectangle<float> area, float radius)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto r = juce::jmin (radius, w / 2.0f, h / 2.0f);

    if (r <= 0.5f)
        return { wholePixelCover (area) };

    const auto upper = wholePixelCover ({ x, y, w, h - r });
    // Beside the corners only the columns between them count, since the curves cut into the outer
    // r columns.
    auto strip = wholePixelCover ({ x + r, y + h - r, juce::jmax (0.0f, w - 2.0f * r), r });

    // When the split falls inside a pixel row, both parts round away from it and leave that row
    // out. With y = 0, h = 20 and r = 2.5 the upper part ends at 17 and the strip starts at 18, so
    // the strip is pulled up to 17.
    if (upper.getWidth() >= 1 && upper.getHeight() >= 1 && strip.getWidth() >= 1 && strip.getHeight() >= 1
        && strip.getY() > upper.getBottom())
        strip = strip.withTop (upper.getBottom());

    return { upper, strip };
}

//==============================================================================
float labelFontSize (float available, float w100, float keyWidth) noexcept
{
    if (! (available > 0.0f) || ! (w100 > 0.0f))
        return 0.0f;

    // With 20 available, w100 = 120 and a key width of 24, the first term is 19.6 and the second
    // 14.9, so 14.9 wins. The lower limit of 8 binds only the key-width term; scarce space can
    // still give a smaller size.
    return juce::jmin (available * 100.0f / (0.85f * w100), juce::jlimit (8.0f, 22.0f, 0.62f * keyWidth));
}

float perceivedBrightness (juce::Colour c) noexcept
{
    const auto r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    // The weights add up to 1, so white gives 1 and black 0. Alpha is ignored, which is why
    // labelColour flattens each candidate onto a background first.
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

juce::Colour labelColour (const std::vector<juce::Colour>& candidates, juce::Colour whiteBackground, juce::Colour blackBackground)
{
    auto lightest = 1.0f; // the darkest result's brightness
    auto darkest = 1.0f;  // the lightest result's darkness

    for (const auto& c : candidates)
    {
        for (const auto background : { whiteBackground, blackBackground })
        {
            const auto brightness = perceivedBrightness (background.overlaidWith (c));
            lightest = juce::jmin (lightest, brightness);
            darkest = juce::jmin (darkest, 1.0f - brightness);
        }
    }

    // Each value is one label colour's worst contrast: results of 0.9 and 0.4 give black 0.4 and
    // white 0.1, so black wins. Ties and an empty candidate list also give black.
    return lightest >= darkest ? juce::Colour (0xff000000u) : juce::Colour (0xffffffffu);
}

GlideTarget glideTarget (int note, float bendSemitones, int rangeStart, int rangeEnd) noexcept
{
    const auto p = juce::jlimit ((float) rangeStart, (float) rangeEnd, (float) note + bendSemitones);
    // Rounding down makes the fraction point upwards even for a downward bend: note 60 bent by
    // -0.3 gives key 59 and fraction 0.7.
    const auto b = (int) std::floor (p);

    // Below the range's end, key + 1 is still in range, so a marker can move towards it.
    if (b < rangeEnd)
        return { b, p - (float) b };

    return { rangeEnd, 0.0f };
}

ShiftNeighbour shiftNeighbour (float bendSemitones, int shift) noexcept
{
    const auto f = bendSemitones - (float) shift;
    // Doubling makes the neighbour fully lit at the halfway point: a bend of 1.7 with shift 2
    // leaves -0.3, so weight 0.6 and direction -1.
    const auto w = juce::jmin (1.0f, 2.0f * std::abs (f));
    return { w < 0.02f ? 0.0f : w, f > 0.0f ? 1 : -1 };
}
} // namespace KeyboardRules
