/*
 * Draws the twelve pitch classes as discs in fifths order and joins the active ones with lines.
 * The setters store state and ask for a repaint; paint derives the rest from that state: the
 * geometry in a Ring, the active slots, the edges and the glow shapes. The polygon, disc glow and
 * disc passes then run in that order, so the discs lie over the line ends. Each disc is kept as a
 * picture between paints and drawn afresh only when something it is drawn from differs.
 */
#include "widgets/music/CircleOfFifthsChart.h"

#include "theory/NoteNames.h"
#include "ui/ColourContrast.h"
#include "ui/EmbeddedFonts.h"
#include "ui/glow/GlowShapeList.h"
#include "ui/render/PixelAnchor.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <algorithm>
#include <cmath>

namespace
{
/** White on a lit disc, as long as it reads there (the bold names pass at 3:1); on a light fill
    such as a white accent, near-black. */
juce::Colour litLabelColour (juce::Colour fill)
{
    return contrastRatio (fill, juce::Colours::white) >= 3.0f ? juce::Colours::white : juce::Colour (0xFF111114u);
}
} // namespace

CircleOfFifthsChart::CircleOfFifthsChart() = default;

CircleOfFifthsChart::~CircleOfFifthsChart() = default;

//==============================================================================
void CircleOfFifthsChart::setChord (const std::vector<int>& newPitchClasses, int newRoot)
{
    // The vectors are compared in order, so the same classes listed differently count as a change;
    // that costs one repaint and nothing else.
    if (newPitchClasses == pitchClasses && newRoot == root)
        return;

    pitchClasses = newPitchClasses;
    root = newRoot;
    repaint();
}

void CircleOfFifthsChart::setHighlightRoot (bool on)
{
    if (on == highlightRoot)
        return;

    highlightRoot = on;
    repaint();
}

void CircleOfFifthsChart::setNamingStyle (int style)
{
    if (style == namingStyle)
        return;

    namingStyle = style;
    repaint();
}

void CircleOfFifthsChart::setUseSharps (bool sharps)
{
    if (sharps == useSharps)
        return;

    useSharps = sharps;
    repaint();
}

void CircleOfFifthsChart::setFontName (const juce::String& name)
{
    if (name == fontName)
        return;

    fontName = name;
    repaint();
}

//==============================================================================
std::vector<std::pair<int, int>> CircleOfFifthsChart::edgesBetween (const std::vector<int>& slots)
{
    std::vector<std::pair<int, int>> edges;
    const auto n = slots.size();

    // With two slots the wrap-around below would give the same line twice, a to b and b to a, so
    // it is added once here.
    if (n == 2)
    {
        edges.emplace_back (slots[0], slots[1]);
    }
    else if (n > 2)
    {
        // The modulo closes the polygon: slots 0, 1, 4 (C, G, E) give the edges 0-1, 1-4 and 4-0.
        for (size_t i = 0; i < n; ++i)
            edges.emplace_back (slots[i], slots[(i + 1) % n]);
    }

    return edges;
}

std::vector<int> CircleOfFifthsChart::activeSlots() const
{
    std::vector<int> slots;

    // Values outside 0..11 are dropped before the mapping, as a negative one would give a negative
    // slot. C, E, G as 0, 4, 7 become the slots 0, 4, 1, which sort to 0, 1, 4.
    for (const auto p : pitchClasses)
        if (p >= 0 && p <= 11)
            slots.push_back (slotOf (p));

    // The sort lets unique drop repeats, gives edgesBetween the slots in ring order so the polygon
    // does not cross itself, and lets paintDiscs search by halves.
    std::sort (slots.begin(), slots.end());
    slots.erase (std::unique (slots.begin(), slots.end()), slots.end());
    return slots;
}

//==============================================================================
juce::Point<float> CircleOfFifthsChart::Ring::centreOf (int slot) const
{
    // Slot 0 gives -90 degrees, which is the top because y grows downwards; each slot adds 30
    // degrees clockwise, so slot 3 lies at 0 degrees, on the right.
    const auto angle = ((double) slot / 6.0 - 0.5) * juce::MathConstants<double>::pi;
    return { width * 0.5f + ringRadius * (float) std::cos (angle), height * 0.5f + ringRadius * (float) std::sin (angle) };
}

juce::Colour CircleOfFifthsChart::colourOf (int slot)
{
    // The position runs from 0 at slot 0 to 1 at slot 11. The paint is read at the time of the
    // call, so the colours follow whichever accent is in force while painting.
    return juce::Colour (colourAtPosition (WidgetPaintStyle::effectivePaint(), (float) slot / 11.0f));
}

void CircleOfFifthsChart::paint (juce::Graphics& g)
{
    if (getWidth() < minimumSize || getHeight() < minimumSize)
        return;

    Ring ring;
    ring.width = (float) getWidth();
    ring.height = (float) getHeight();
    const auto m = juce::jmin (ring.width, ring.height);
    // A 300 px square gives a disc radius of 20.4, a root radius of 24.48 and a ring radius of 150
    // - 24.48 - 8 = 117.52.
    ring.discRadius = juce::jlimit (9.0f, 56.0f, 0.068f * m);
    ring.rootRadius = 1.2f * ring.discRadius;
    // Room for the larger root disc is kept even while the highlight is off, so switching it does
    // not move the ring. The 8 px are the margin to the edge.
    ring.ringRadius = 0.5f * m - ring.rootRadius - 8.0f;
    // A root outside 0..11 becomes -1, which matches no slot, so no disc is enlarged.
    ring.rootSlot = root >= 0 && root <= 11 ? slotOf (root) : -1;
    ring.rootLarger = highlightRoot;

    // Discs wider than the ring would pile up in the middle. At 60 px the radii are 9 and 11.2,
    // which passes; a smaller minimumSize would bring this into play, as 50 px gives a ring radius
    // of 6.2.
    if (ring.discRadius > ring.ringRadius)
        return;

    const auto slots = activeSlots();
    const auto edges = edgesBetween (slots);

    // One glow colouring for the discs and the polygon: each shape glows in its own colour.
    GlowShapeList shapes (juce::jmax (ring.discRadius, 1.0f));

    // A disc enters the list as a line of no length with the disc's radius. Alpha is forced to
    // 255, so a translucent accent does not thin the glow's colours.
    for (const auto slot : slots)
        shapes.addLine (ring.centreOf (slot), ring.centreOf (slot), colourOf (slot).withAlpha ((juce::uint8) 255),
                        colourOf (slot).withAlpha ((juce::uint8) 255), ring.radiusOf (slot));

    for (const auto& [from, to] : edges)
        shapes.addLine (ring.centreOf (from), ring.centreOf (to), colourOf (from).withAlpha ((juce::uint8) 255),
                        colourOf (to).withAlpha ((juce::uint8) 255), 0.0f);

    // Both painters take the same shapes, and must have them before the passes below draw with
    // them.
    shapes.applyTo (dotGlow);
    shapes.applyTo (lineGlow);

    paintPolygon (g, ring, edges, shapes.glowColour());
    paintDiscGlow (g, ring, slots, shapes.glowColour());
    paintDiscs (g, ring, slots);
}

void CircleOfFifthsChart::paintPolygon (juce::Graphics& g, const Ring& ring, const std::vector<std::pair<int, int>>& edges,
                                        juce::Colour glowColour)
{
    const auto r = ring.discRadius;
    lineGlow.setArea (getLocalBounds(), juce::jmax (0, juce::roundToInt (0.8f * r)));

    juce::Path edgePath;

    for (const auto& [from, to] : edges)
    {
        edgePath.startNewSubPath (ring.centreOf (from));
        edgePath.lineTo (ring.centreOf (to));
    }

    if (WidgetPaintStyle::glowEnabled() && ! edges.empty())
        lineGlow.glowPathUnit (g, edgePath, glowColour, 0.8f * r, juce::PathStrokeType (2.0f));

    // Each edge is stroked by itself because its gradient runs between its own two ends; one path
    // for all would share a single fill.
    for (const auto& [from, to] : edges)
    {
        const auto a = ring.centreOf (from);
        const auto b = ring.centreOf (to);
        const auto ca = colourOf (from).withAlpha ((juce::uint8) 140);
        const auto cb = colourOf (to).withAlpha ((juce::uint8) 140);

        juce::Path line;
        line.startNewSubPath (a);
        line.lineTo (b);

        if (ca == cb)
            g.setColour (ca);
        else
            g.setGradientFill (juce::ColourGradient (ca, a, cb, b, false));

        g.strokePath (line, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void CircleOfFifthsChart::paintDiscGlow (juce::Graphics& g, const Ring& ring, const std::vector<int>& slots, juce::Colour glowColour)
{
    if (! WidgetPaintStyle::glowEnabled())
        return;

    juce::Path discs;

    for (const auto slot : slots)
    {
        const auto s = ring.radiusOf (slot);
        const auto c = ring.centreOf (slot);
        discs.addEllipse (c.x - s, c.y - s, 2.0f * s, 2.0f * s);
    }

    dotGlow.setArea (getLocalBounds(), juce::jmax (0, juce::roundToInt (1.3f * ring.discRadius)));

    if (! discs.isEmpty())
        dotGlow.glowPathUnit (g, discs, glowColour, 2.0f * ring.discRadius);
}

void CircleOfFifthsChart::paintDiscs (juce::Graphics& g, const Ring& ring, const std::vector<int>& slots)
{
    for (int slot = 0; slot < 12; ++slot)
    {
        // radiusOf looks only at the slot, so with the highlight on the root's disc is larger even
        // if the root is not among the active classes.
        const auto s = ring.radiusOf (slot);
        const auto c = ring.centreOf (slot);
        const auto active = std::binary_search (slots.begin(), slots.end(), slot);
        // Without the highlight each active disc is lit. With it, C, E, G on root C light slot 0
        // alone, and slots 1 and 4 keep their colour as a fill at alpha 97.
        const auto lit = active && (! highlightRoot || slot == ring.rootSlot);
        const auto colour = colourOf (slot);
        // The mapping undoes itself, since 7 × 7 = 49 leaves 1 modulo 12: slot 1 gives class 7,
        // and class 7 gives slot 1.
        const auto pitchClass = slotOf (slot);

        DiscPicture wanted;
        wanted.box = { c.x - s, c.y - s, 2.0f * s, 2.0f * s };
        wanted.well = ThemePalette::wellBackground.getARGB();
        wanted.fill = (! active ? ThemePalette::controlBackground : (lit ? colour : colour.withAlpha ((juce::uint8) 97))).getARGB();
        wanted.ring = (active ? colour : ThemePalette::scrollbarThumb).getARGB();
        wanted.ringWidth = active ? 2.0f : 1.0f;
        // The accent may be translucent, so contrast is judged on the colour it makes over the
        // well, not on the accent alone.
        wanted.text = (lit ? litLabelColour (ThemePalette::wellBackground.overlaidWith (colour))
                           : (active ? ThemePalette::textPrimary : ThemePalette::textSecondary)).getARGB();
        wanted.name = useSharps ? NoteNames::sharpName (pitchClass, namingStyle) : NoteNames::flatName (pitchClass, namingStyle);

        // The font the name is drawn in, as resolved now: the chart's own, else the
        // application's widget font, which the options change under the chart.
        wanted.font = widgetFontFor (fontName, juce::jlimit (9.0f, 40.0f, 0.95f * s), 600);

        // Variants 0 to 2 are inactive, active and lit at the ordinary size, 3 to 5 the same at
        // the root's size. With a picture for each, a disc that lights and goes out again need not
        // be redrawn.
        const auto variant = (lit ? 2 : (active ? 1 : 0)) + (juce::approximatelyEqual (s, ring.discRadius) ? 0 : 3);
        paintDisc (g, slot, variant, wanted);
    }
}

void CircleOfFifthsChart::drawDisc (juce::Graphics& g, const DiscPicture& disc)
{
    const auto& box = disc.box;
    const auto s = 0.5f * box.getWidth();

    // The well lies under the fill so that a translucent fill blends with it. It is up to 1 px
    // smaller all round, which keeps its colour from showing past the fill's soft edge.
    g.setColour (juce::Colour (disc.well));
    g.fillEllipse (box.reduced (juce::jmin (1.0f, s)));

    g.setColour (juce::Colour (disc.fill));
    g.fillEllipse (box);

    g.setColour (juce::Colour (disc.ring));
    g.drawEllipse (box, disc.ringWidth);

    g.setColour (juce::Colour (disc.text));
    g.setFont (disc.font);
    // The name stays on one line and may be squeezed to 70 % of its width to fit.
    g.drawFittedText (disc.name, box.toNearestInt(), juce::Justification::centred, 1, 0.7f);
}

void CircleOfFifthsChart::paintDisc (juce::Graphics& g, int slot, int variant, const DiscPicture& wanted)
{
    auto& picture = discPictures[(size_t) slot][(size_t) variant];

    // The picture holds the disc with a margin for its ring's soft edge, made where the disc
    // falls among the display's pixels.
    const auto area = wanted.box.expanded (2.0f);
    const PixelAnchor anchor (g, area.getPosition());

    // This must compare everything drawDisc uses. A new field that affects the drawing but is left
    // out here would leave an old picture on screen.
    const auto sameAs = [&wanted, &anchor] (const DiscPicture& p)
    {
        return p.image.isValid() && p.fill == wanted.fill && p.well == wanted.well && p.ring == wanted.ring
               && p.text == wanted.text && juce::approximatelyEqual (p.ringWidth, wanted.ringWidth)
               && p.box == wanted.box && p.name == wanted.name && p.font == wanted.font && p.scaleAndPhase == anchor.keyBits();
    };

    if (! sameAs (picture))
    {
        // Copying wanted also replaces the old image with wanted's empty one, so the key bits and
        // the new image have to be set after it.
        picture = wanted;
        picture.scaleAndPhase = anchor.keyBits();
        picture.image = anchor.makePicture ({ area.getWidth(), area.getHeight() });

        juce::Graphics pg (picture.image);
        pg.addTransform (anchor.logicalToPicture());
        drawDisc (pg, wanted);
    }

    anchor.draw (g, picture.image, picture.image.getBounds());
}
