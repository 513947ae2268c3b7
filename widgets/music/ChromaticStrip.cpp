/*
 * Draws a row of twelve cells, one per pitch class, with those of the chord lit and a note name
 * under each. The setters only store values and ask for a repaint; paint works out the whole
 * layout from the current size. It draws the cells first and collects the lit ones as it goes,
 * then lays the glow around those, and writes the names last. Unlit cells come from pictures kept
 * between paints, lit ones are drawn afresh.
 */
#include "widgets/music/ChromaticStrip.h"

#include "theory/NoteNames.h"
#include "theory/SpelledNote.h"
#include "ui/EmbeddedFonts.h"
#include "ui/glow/GlowShapeList.h"
#include "ui/render/PixelAnchor.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <algorithm>

namespace
{
    constexpr float cellGap = 3.0f; // px between neighbouring cells
}

ChromaticStrip::ChromaticStrip() = default;

ChromaticStrip::~ChromaticStrip() = default;

void ChromaticStrip::setChord (int newRoot, const std::vector<int>& newPitchClasses)
{
    root = newRoot;
    pitchClasses = newPitchClasses;
    repaint();
}

void ChromaticStrip::setNamingStyle (int style)
{
    if (style == namingStyle)
        return;

    namingStyle = style;
    repaint();
}

void ChromaticStrip::setKeyIndex (int index)
{
    if (index == keyIndex)
        return;

    keyIndex = index;
    repaint();
}

void ChromaticStrip::setFontName (const juce::String& name)
{
    if (name == fontName)
        return;

    fontName = name;
    repaint();
}

bool ChromaticStrip::isLit (int pitchClass) const
{
    // The root is lit even when the list lacks it. The initial root of -1 matches no cell.
    return pitchClass == root || std::find (pitchClasses.begin(), pitchClasses.end(), pitchClass) != pitchClasses.end();
}

juce::String ChromaticStrip::cellName (int pitchClass, int style, int index)
{
    // Without keys there is nothing to spell in, so the flat names serve.
    if (keyList().empty())
        return NoteNames::flatName (pitchClass, style);

    // Adding 60, a multiple of 12, gives a MIDI note from middle C upwards and keeps the pitch
    // class: 1 becomes 61.
    const auto spelled = spellInKey (60 + pitchClass, NoteNames::keyAt (index));
    return NoteNames::letterName (spelled.letter, spelled.accidental, style);
}

void ChromaticStrip::drawCell (juce::Graphics& g, juce::Rectangle<float> cell, juce::Colour fill, juce::Colour outline)
{
    g.setColour (fill);
    g.fillRoundedRectangle (cell, 1.0f);
    g.setColour (outline);
    // Inset by half a pixel so that the 1 px stroke stays inside the cell: a cell from 0 to 20
    // gets its line from 0.5 to 19.5. The limits keep tiny cells from giving negative sizes.
    g.drawRoundedRectangle (cell.getX() + 0.5f, cell.getY() + 0.5f, juce::jmax (cell.getWidth() - 1.0f, 0.0f),
                            juce::jmax (cell.getHeight() - 1.0f, 0.0f), 1.0f, 1.0f);
}

void ChromaticStrip::paintCell (juce::Graphics& g, CellPicture& picture, juce::Rectangle<float> cell, juce::Colour fill,
                                juce::Colour outline)
{
    // Made where the cell falls among the display's pixels; where the outline lies over the
    // plate's soft edge a pixel differs by a level or two from drawing both in place.
    const PixelAnchor anchor (g, cell.getPosition());

    if (! (picture.image.isValid() && picture.cell == cell && picture.fill == fill.getARGB() && picture.outline == outline.getARGB()
           && picture.scaleAndPhase == anchor.keyBits()))
    {
        // Everything compared above is stored along with the new image; a value left out would
        // make the picture be redrawn at each paint or go stale.
        picture.cell = cell;
        picture.fill = fill.getARGB();
        picture.outline = outline.getARGB();
        picture.scaleAndPhase = anchor.keyBits();
        picture.image = anchor.makePicture ({ cell.getWidth(), cell.getHeight() });

        juce::Graphics pg (picture.image);
        // Lets drawCell take the cell in the same coordinates as when it draws in place.
        pg.addTransform (anchor.logicalToPicture());
        drawCell (pg, cell, fill, outline);
    }

    anchor.draw (g, picture.image, picture.image.getBounds());
}

void ChromaticStrip::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto glowOn = WidgetPaintStyle::glowEnabled();
    const auto& paint = WidgetPaintStyle::effectivePaint();

    // At h 100 with glow on, the names take 22 px below and the glow 14 px above, which leaves 64
    // for the cells. With glow off the cells get the upper margin as well.
    const auto d = juce::jlimit (12, 40, juce::roundToInt (h * 0.22f));
    const auto e = glowOn ? juce::jlimit (4, 24, juce::roundToInt (h * 0.14f)) : 0;
    const auto ch = h - (float) e - (float) d;
    // Twelve cells have eleven gaps between them: a width of 393 less 33 gives cells of 30.
    const auto cw = (w - 11.0f * cellGap) / 12.0f;

    GlowShapeList shapes (juce::jmax (ch, 1.0f));
    juce::Path litPath;
    juce::RectangleList<int> outside (getLocalBounds());

    for (int i = 0; i < 12; ++i)
    {
        const auto x = (float) i * (cw + cellGap);
        const auto lit = isLit (i);
        // Dividing by 11 puts the first cell at the start of the paint and the last at its end.
        const juce::Colour a (colourAtPosition (paint, (float) i / 11.0f));
        const juce::Rectangle<float> cell (x, (float) e, cw, ch);

        // An unlit cell looks the same from chord to chord, so it is copied from a picture; a lit
        // one changes with the chords and is drawn in place.
        if (lit)
            drawCell (g, cell, a, a);
        else
            paintCell (g, cellPictures[(size_t) i], cell, ThemePalette::controlBackground, ThemePalette::outline);

        if (lit && glowOn)
        {
            litPath.addRoundedRectangle (cell, 1.0f);
            shapes.add (cell, a);
            // Taken out in whole pixels, rounded outwards, so the glow also keeps off pixels a lit
            // cell covers only in part.
            outside.subtract (cell.getSmallestIntegerContainer());
        }
    }

    if (glowOn && ! litPath.isEmpty())
    {
        // Restores the clip before the names are drawn.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (outside);

        glow.setArea (getLocalBounds(), juce::jmax (0, juce::roundToInt (ch * 0.35f)));
        shapes.applyTo (glow);

        // A strip lower than its margins gives a negative cell height: at h 10 the names alone
        // claim 12.
        if (ch > 0.0f)
            glow.glowPathUnit (g, litPath, shapes.glowColour(), ch);
    }

    const auto labelFont = widgetFontFor (fontName, juce::jlimit (8.0f, 20.0f, 0.72f * (float) d), 400);
    g.setColour (ThemePalette::scrollbarThumb);
    g.setFont (labelFont);

    for (int i = 0; i < 12; ++i)
    {
        const auto x = (float) i * (cw + cellGap);
        // The same x as the cell above, rounded because the text call takes whole pixels.
        const auto box = juce::Rectangle<float> (x, h - (float) d, cw, (float) d).toNearestInt();
        g.drawFittedText (cellName (i, namingStyle, keyIndex), box, juce::Justification::centred, 1, 0.75f);
    }
}
