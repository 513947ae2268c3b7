/*
 * Computes the rectangles of the device rows from their width and height alone, and draws the tick
 * and the loudspeaker from fractions of a box. The three MIDI-input row functions repeat the same
 * side and c arithmetic, so a change to one must be made in the others or the zones will overlap.
 * Sizes are clamped at zero, which keeps very small rows from yielding negative rectangles.
 */
#include "options/DevicesPageGeometry.h"

namespace DevicesPageGeometry
{
namespace
{
constexpr int maxMidiInputRowsShown = 4;
constexpr int maxSourceRowsShown = 6;
constexpr int listOutline = 2;

// The sound waves run π/2 ∓ 0.62 around the cone's mouth, clockwise from 12 o'clock.
constexpr float waveStart = 0.9508f;
constexpr float waveEnd = 2.1908f;
} // namespace

int midiInputListHeight (int numInputs)
{
    // No inputs still leave room for one row: 0 gives 26 + 2 = 28, 3 give 80, and 9 are held at
    // four rows, 106.
    return juce::jlimit (1, maxMidiInputRowsShown, numInputs) * midiInputRowHeight + listOutline;
}

int meterSourceListHeight (int numRows)
{
    return juce::jlimit (1, maxSourceRowsShown, numRows) * sourceRowHeight + listOutline;
}

juce::Rectangle<int> midiInputSpeakerArea (int width, int height)
{
    // A 300 x 26 row gives side 22 and the area x 272, y 2, 22 x 22. On a row too narrow for that,
    // only the width shrinks.
    const auto side = juce::jmax (0, juce::jmin (width - 12, height - 4));
    return { width - 6 - side, 2, side, juce::jmax (0, height - 4) };
}

juce::Rectangle<int> midiInputCheckBoxArea (int width, int height)
{
    const auto side = juce::jmax (0, juce::jmin (width - 12, height - 4));
    // The speaker zone takes its width first and the check box gets what is left. At 300 x 26, c
    // is 22 and the box is 16 x 16 at (9, 5); at width 40, c falls to 6 and the box has no width.
    const auto c = juce::jmin (width - 12 - side, height - 4);
    return { 9, 5, juce::jmax (0, c - 6), juce::jmax (0, height - 10) };
}

juce::Rectangle<int> midiInputNameArea (int width, int height)
{
    const auto side = juce::jmax (0, juce::jmin (width - 12, height - 4));
    const auto c = juce::jmin (width - 12 - side, height - 4);
    const auto speakerX = width - 6 - side;
    // At 300 x 26 the name starts at 34 and is 272 - 34 = 238 wide.
    return { c + 12, 2, juce::jmax (0, speakerX - (c + 12)), juce::jmax (0, height - 4) };
}

bool isInMidiInputSpeakerZone (int x, int y, int width, int height)
{
    const auto zone = midiInputSpeakerArea (width, height);
    return x >= zone.getX() && x < zone.getRight() && y >= 2 && y < height - 2;
}

RateBufferParts rateBufferParts (juce::Rectangle<int> row)
{
    // Side by side from 476 px; below that both parts share the row equally.
    constexpr int wideRow = 476;
    constexpr int rateWidth = 220;
    constexpr int gap = 16;

    const auto r = row.getWidth();
    // A 300 px row gives 142, a gap of 16 and 142; a 600 px row gives 220, 16 and 364. Below 16 px
    // the first part is 0 and the gap uses up the row, so the parts never reach past its end.
    const auto first = r < wideRow ? juce::jmax (0, juce::jmin (r, (r - gap) / 2)) : rateWidth;
    const auto spacing = juce::jmax (0, juce::jmin (r - first, gap));
    const auto second = juce::jmax (0, r - first - spacing);

    return { row.withWidth (first), row.withX (row.getX() + first + spacing).withWidth (second) };
}

void drawCheckTick (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    juce::Path tick;
    tick.startNewSubPath (box.getX() + 0.2f * box.getWidth(), box.getY() + 0.52f * box.getHeight());
    tick.lineTo (box.getX() + 0.42f * box.getWidth(), box.getY() + 0.78f * box.getHeight());
    tick.lineTo (box.getX() + 0.82f * box.getWidth(), box.getY() + 0.24f * box.getHeight());

    g.setColour (colour);
    g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawSpeakerGlyph (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, bool silenced)
{
    const auto at = [box] (float fx, float fy)
    {
        return juce::Point<float> (box.getX() + fx * box.getWidth(), box.getY() + fy * box.getHeight());
    };

    juce::Path cone;
    cone.startNewSubPath (at (0.08f, 0.38f));
    cone.lineTo (at (0.26f, 0.38f));
    cone.lineTo (at (0.48f, 0.14f));
    cone.lineTo (at (0.48f, 0.86f));
    cone.lineTo (at (0.26f, 0.62f));
    cone.lineTo (at (0.08f, 0.62f));
    cone.closeSubPath();

    g.setColour (colour);
    g.fillPath (cone);

    if (silenced)
    {
        const auto a = at (0.62f, 0.3f), b = at (0.94f, 0.7f), c = at (0.94f, 0.3f), d = at (0.62f, 0.7f);
        g.drawLine ({ a, b }, 1.5f);
        g.drawLine ({ c, d }, 1.5f);
        return;
    }

    const auto centre = at (0.44f, 0.5f);

    for (const auto radius : { 0.2f, 0.36f })
    {
        juce::Path wave;
        // Width and height scale the radii separately, so the waves stretch with a box that is not
        // square, as the cone does.
        wave.addCentredArc (centre.x, centre.y, radius * box.getWidth(), radius * box.getHeight(), 0.0f,
                            waveStart, waveEnd, true);
        g.strokePath (wave, juce::PathStrokeType (1.3f));
    }
}
} // namespace DevicesPageGeometry
