/*
 * Draws a grid of pads, plays a pad's note while a pointer is on it and lights the pads whose
 * notes sound. Pointer events end in handlePointer and releasePointer, which keep heldPads in step
 * with the note-ons and note-offs sent to the keyboard state. For painting, padLevel looks at the
 * held pads, then at the widget's own device or, without one, at the notes of the last chord
 * snapshot. The glow is painted first, then the unlit pads from a cached picture, then the lit
 * pads. A new grid, base note or device first releases whatever is held.
 */
#include "widgets/music/PadGridWidget.h"

#include "canvas/SettingsStack.h"
#include "processor/SettingValueForms.h"
#include "theory/NoteNames.h"
#include "ui/ColourMaps.h"
#include "ui/EmbeddedFonts.h"
#include "ui/glow/GlowShapeList.h"
#include "ui/render/PixelAnchor.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int midiChannel = 1;

    // The keyboard state scales its float velocity by 127, so this plays MIDI velocity 100.
    constexpr float padVelocity = 100.0f / 127.0f;

    // At most 8 x 8 = 64 pads, which keeps the upper limit in clampBase at 64 or more, so it can't
    // turn negative.
    constexpr int maxSide = 8;
}

PadGridWidget::PadGridWidget (juce::MidiKeyboardState& state, std::function<int (int)> velocityOfNote)
    : keyboardState (state), noteVelocity (std::move (velocityOfNote))
{
}

PadGridWidget::~PadGridWidget()
{
    releaseAllPads();
}

//==============================================================================
juce::Rectangle<float> PadGridWidget::Geometry::padBounds (int index) const
{
    // Pads count upwards but y grows downwards, hence the flipped row. In a 4 x 4 grid, index 5
    // gives c = 1 and r = 1, so its cell starts two cells below the grid's top. Half the gap on
    // each side centres the pad in its cell, and a cell smaller than the gap gives an empty pad,
    // not a negative size.
    const auto c = index % cols;
    const auto r = index / cols;
    const auto size = juce::jmax (cell - gap, 0.0f);
    return { x0 + (float) c * cell + gap * 0.5f, y0 + (float) (rows - 1 - r) * cell + gap * 0.5f, size, size };
}

PadGridWidget::Geometry PadGridWidget::computeGeometry() const
{
    Geometry g;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.cols = cols;
    g.rows = rows;
    // The tighter direction decides, so cells stay square and the grid is centred in the space
    // left over. A 4 x 4 grid in 400 x 200 pixels gets cells of 50, x0 = 100 and y0 = 0.
    g.cell = juce::jmin (w / (float) cols, h / (float) rows);
    g.x0 = w * 0.5f - (float) cols * g.cell * 0.5f;
    g.y0 = h * 0.5f - (float) rows * g.cell * 0.5f;
    // These scale with the cell between fixed limits: a cell of 50 gives a gap of 5, a radius of 7
    // and a label height of 8.
    g.gap = juce::jlimit (2.0f, 10.0f, g.cell * 0.1f);
    g.radius = juce::jlimit (3.0f, 12.0f, g.cell * 0.14f);
    g.labelHeight = juce::jlimit (8.0f, 16.0f, g.cell * 0.16f);
    return g;
}

int PadGridWidget::padIndexAt (juce::Point<float> point) const
{
    const auto g = computeGeometry();

    // An empty widget has cells of size 0, which the divisions below can't take.
    if (g.cell <= 0.0f)
        return -1;

    const auto gridArea = juce::Rectangle<float> (g.x0, g.y0, (float) cols * g.cell, (float) rows * g.cell);

    if (! gridArea.contains (point))
        return -1;

    // The clamp catches a point just inside the far edge whose division rounds up to cols. With
    // cells of 50 and x0 = 100, x = 160 gives 1.2 and so column 1.
    const auto column = juce::jlimit (0, cols - 1, (int) std::floor ((point.x - g.x0) / g.cell));
    const auto rowFromTop = juce::jlimit (0, rows - 1, (int) std::floor ((point.y - g.y0) / g.cell));
    const auto index = column + cols * (rows - 1 - rowFromTop);
    const auto pad = g.padBounds (index);

    // The cell is known by now, but the point may still lie in the gap around its pad. Right and
    // bottom edges don't count as part of the pad.
    if (point.x < pad.getX() || point.x >= pad.getRight() || point.y < pad.getY() || point.y >= pad.getBottom())
        return -1;

    return index;
}

//==============================================================================
void PadGridWidget::handlePointer (int sourceIndex, juce::Point<float> position)
{
    const auto index = padIndexAt (position);
    // From here on -1 means no note, whether the point is in a gap, off the grid or on a pad
    // beyond the MIDI range.
    const auto note = (index < 0 || baseNote + index > 127) ? -1 : baseNote + index;

    const auto held = heldPads.find (sourceIndex);
    const auto old = held != heldPads.end() ? held->second : -1;

    // A drag that stays on one pad ends here, so its note isn't struck again with every movement.
    // The same goes for a pointer moving about where there is no pad.
    if (note == old)
        return;

    // The note being left is ended before the map entry is overwritten or erased, as that entry is
    // the only record of what this pointer holds.
    if (old >= 0)
        keyboardState.noteOff (midiChannel, old, 0.0f);

    if (note >= 0)
    {
        keyboardState.noteOn (midiChannel, note, padVelocity);
        heldPads[sourceIndex] = note;
    }
    else
    {
        heldPads.erase (sourceIndex);
    }

    repaint();
}

void PadGridWidget::releasePointer (int sourceIndex)
{
    const auto held = heldPads.find (sourceIndex);

    // A pointer that had already slid off the pads has no entry, and its note-off was sent at that
    // moment.
    if (held == heldPads.end())
        return;

    keyboardState.noteOff (midiChannel, held->second, 0.0f);
    heldPads.erase (held);
    repaint();
}

void PadGridWidget::releaseAllPads()
{
    // The map stores notes, not pad indices, so the right notes are ended whatever the grid or
    // base is. A pointer still pressed afterwards counts as holding nothing, and its next drag
    // strikes the pad then under it.
    for (const auto& [source, note] : heldPads)
        keyboardState.noteOff (midiChannel, note, 0.0f);

    heldPads.clear();
    repaint();
}

void PadGridWidget::mouseDown (const juce::MouseEvent& event)
{
    handlePointer (event.source.getIndex(), event.position);
}

void PadGridWidget::mouseDrag (const juce::MouseEvent& event)
{
    // A drag takes the same path as a press; comparing with the note already held is what turns it
    // into a slide.
    handlePointer (event.source.getIndex(), event.position);
}

void PadGridWidget::mouseUp (const juce::MouseEvent& event)
{
    releasePointer (event.source.getIndex());
}

//==============================================================================
int PadGridWidget::clampBase (int note) const
{
    // The last pad plays base + rows * cols - 1, which must not pass 127. A 4 x 4 grid allows a
    // base up to 112, an 8 x 8 grid up to 64.
    return note < 0 ? 0 : juce::jmin (note, 128 - rows * cols);
}

void PadGridWidget::setGrid (int newCols, int newRows)
{
    newCols = juce::jlimit (1, maxSide, newCols);
    newRows = juce::jlimit (1, maxSide, newRows);

    if (newCols == cols && newRows == rows)
        return;

    // After the change the pad under a resting pointer may stand for another note, so nothing is
    // carried over.
    releaseAllPads();
    cols = newCols;
    rows = newRows;
    // A larger grid lowers the limit: a base of 112 set on 4 x 4 pads drops to 64 on 8 x 8.
    baseNote = clampBase (baseNote);
    repaint();
}

void PadGridWidget::setBaseNote (int note)
{
    const auto clamped = clampBase (note);

    if (clamped != baseNote)
    {
        releaseAllPads();
        baseNote = clamped;
    }

    repaint();
}

void PadGridWidget::setLabelMode (int mode)
{
    mode = juce::jlimit (0, 2, mode);

    if (mode == labelMode)
        return;

    labelMode = mode;
    repaint();
}

void PadGridWidget::setColourMap (int index)
{
    applyColourMap (index);
}

void PadGridWidget::applyColourMap (int index)
{
    // Index 0 selects the accent colour in litColour; 1 to 5 are passed to the colour map lookup.
    index = juce::jlimit (0, 5, index);

    if (index == colourMap)
        return;

    colourMap = index;
    repaint();
}

//==============================================================================
bool PadGridWidget::hasOwnDevice() const
{
    return getMidiDeviceId().isNotEmpty();
}

void PadGridWidget::chordChanged (const ChordSnapshot& snapshot)
{
    if (snapshot.soundingNotes == notes)
        return;

    // Stored even while an own device is shown, so the notes are up to date once that device is
    // taken away.
    notes = snapshot.soundingNotes;

    // With its own device the widget shows that device's notes and repaints from tick.
    if (! hasOwnDevice())
        repaint();
}

void PadGridWidget::tick()
{
    if (! hasOwnDevice())
        return;

    const auto counter = getMidiInput().getChangeCounter();

    // Only a difference matters, not which value is larger, so a wrapped counter still triggers
    // the repaint.
    if (counter != lastMidiCounter)
    {
        lastMidiCounter = counter;
        repaint();
    }
}

void PadGridWidget::setMidiInput (const juce::String& identifier, const juce::String& name)
{
    // The name is compared too, because waitingNotice shows it and it may change while the
    // identifier stays.
    if (identifier == getMidiDeviceId() && name == getMidiDeviceName())
        return;

    releaseAllPads();
    setMidiInputBase (identifier, name);

    // One behind, so the next tick repaints; the counter wraps.
    lastMidiCounter = (int) ((juce::uint32) getMidiInput().getChangeCounter() - 1u);
}

float PadGridWidget::padLevel (int note) const
{
    // Checked before any other source, so a pressed pad lights at its playing velocity, about
    // 0.79, even when the own device reports nothing for that note.
    for (const auto& [source, heldNote] : heldPads)
        if (heldNote == note)
            return 100.0f / 127.0f;

    // With an own device the answer ends here; notes from the chord snapshot don't light pads
    // then.
    if (hasOwnDevice())
        return (float) getMidiInput().getVelocity (note) / 127.0f;

    // The binary search relies on the notes being in ascending order.
    if (std::binary_search (notes.begin(), notes.end(), note))
    {
        // A note that sounds is never drawn fully dark, whatever its velocity.
        const auto velocity = noteVelocity != nullptr ? noteVelocity (note) : 100;
        // Painting treats any level above 0 as lit, so a velocity of 0 is raised to 1, giving
        // about 0.008.
        return (float) juce::jmax (velocity, 1) / 127.0f;
    }

    return 0.0f;
}

int PadGridWidget::namingStyle() const
{
    return juce::jmin (2, getEffectiveNoteNames());
}

juce::String PadGridWidget::padLabel (int index) const
{
    const auto note = baseNote + index;

    // Pads without a label get an empty string, which drawPad takes as nothing to write.
    if (labelMode == 0 || index < 0 || index >= rows * cols || note > 127)
        return {};

    if (labelMode == 1)
        return juce::String (index + 1);

    return NoteNames::noteNameWithOctave (note, 4, namingStyle(), getKeyIndex());
}

juce::String PadGridWidget::waitingNotice() const
{
    if (! hasOwnDevice() || getMidiInput().isOpen())
        return {};

    return getMidiDeviceName() + juce::String::fromUTF8 (" \xe2\x80\x94 waiting for device");
}

juce::Colour PadGridWidget::litColour (float level) const
{
    if (colourMap == 0)
        return accentColourAt (level);

    // The map is entered at 0.3 or above, so quiet notes stay clear of its lowest part: a level of
    // 0.5 reads the map at 0.65.
    return colourMapColour (colourMap, 0.3f + 0.7f * level);
}

//==============================================================================
void PadGridWidget::paint (juce::Graphics& g)
{
    const auto geo = computeGeometry();
    const auto count = rows * cols;

    if (WidgetPaintStyle::glowEnabled())
    {
        juce::Path litPads;
        GlowShapeList shapes (juce::jmax (1.0f, geo.cell));

        for (int i = 0; i < count; ++i)
        {
            const auto note = baseNote + i;

            if (note > 127)
                continue;

            const auto level = padLevel (note);

            if (level <= 0.0f)
                continue;

            const auto pad = geo.padBounds (i);
            // The path gives the glow its outline and the shape list its colours, so both must
            // collect the same pads.
            litPads.addRoundedRectangle (pad, geo.radius);
            shapes.add (pad, litColour (level));
        }

        glow.setArea (getLocalBounds(), 0);
        shapes.applyTo (glow);

        if (! litPads.isEmpty() && geo.cell > 0.0f)
        {
            // With several colours the shape source recolours a white glow pad by pad; with one
            // colour there is no source, so the glow must be given that colour itself.
            glow.setGlow (shapes.isMultiColour() ? juce::Colours::white : shapes.glowColour(), geo.cell, 1.0f);

            // An opaque pad hides the glow under it: only the glow around the pads is drawn.
            const juce::Graphics::ScopedSaveState state (g);

            // The saved state restores the clip once the glow is drawn; without it the areas cut
            // out here would be missing from the pads painted later.
            for (int i = 0; i < count; ++i)
            {
                const auto level = baseNote + i <= 127 ? padLevel (baseNote + i) : 0.0f;
                // Mirrors the fill colours in drawPad and must change along with them. A pad with
                // a see-through fill stays in the clip, so the glow shows through it.
                const auto opaque = level > 0.0f ? ThemePalette::controlBackground.interpolatedWith (litColour (level), 0.12f + 0.88f * level).isOpaque()
                                                 : ThemePalette::hoverBackground.isOpaque() && ThemePalette::controlBackground.isOpaque();

                if (opaque)
                {
                    // Inside the corners' curves and clear of the edge's smoothing.
                    const auto inside = geo.padBounds (i).reduced (0.3f * geo.radius + 1.0f);
                    // Rounds inwards to whole pixels: a left edge of 12.3 becomes 13 and a right
                    // edge of 47.8 becomes 47, so no glow beside the pad is cut away.
                    const auto left = (int) std::ceil (inside.getX()), top = (int) std::ceil (inside.getY());
                    const auto right = (int) std::floor (inside.getRight()), bottom = (int) std::floor (inside.getBottom());

                    // Very small pads may have nothing left after the inset and rounding.
                    if (right > left && bottom > top)
                        g.excludeClipRegion ({ left, top, right - left, bottom - top });
                }
            }

            glow.render (g, litPads);
        }
    }

    const auto labelFont = getFont (geo.labelHeight, 500);
    const PixelAnchor anchor (g, {});
    // Has to run before the validity test below, since it may replace or drop the picture.
    updateUnlitPicture (geo, labelFont, anchor);

    const auto levelOf = [this] (int i) { return baseNote + i <= 127 ? padLevel (baseNote + i) : 0.0f; };

    if (unlitPicture.isValid())
    {
        // The unlit pads come from the picture, each within its cell: the pad with half the gap
        // around it, cut at whole picture pixels in the middle of the gaps.
        const auto edge = [&anchor] (float origin, float cell, int index, int cells, int size, bool across)
        {
            // Outer cells reach to the widget's border, inner edges lie on the cell lines. With x0
            // = 100, cells of 50, 4 columns and a width of 400, index 0 gives 0, index 1 gives 150
            // and index 4 gives 400. Neighbours compute their shared edge from the same numbers,
            // so the pieces meet without overlap or seam.
            const auto logical = index == 0 ? 0.0f : (index == cells ? (float) size : origin + (float) index * cell);
            const auto position = anchor.toPicture ({ logical, logical });
            return juce::roundToInt (across ? position.x : position.y);
        };

        for (int i = 0; i < count; ++i)
        {
            // Leaving this cell out keeps the unlit pad from showing through a lit pad's colours,
            // which may be partly transparent.
            if (levelOf (i) > 0.0f)
                continue;

            const auto c = i % cols;
            const auto fromTop = rows - 1 - i / cols;
            const auto left = edge (geo.x0, geo.cell, c, cols, getWidth(), true);
            const auto top = edge (geo.y0, geo.cell, fromTop, rows, getHeight(), false);
            const auto right = edge (geo.x0, geo.cell, c + 1, cols, getWidth(), true);
            const auto bottom = edge (geo.y0, geo.cell, fromTop + 1, rows, getHeight(), false);
            anchor.draw (g, unlitPicture, juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom));
        }

        // Lit pads are drawn directly because their colours follow the level, which the picture
        // knows nothing about.
        for (int i = 0; i < count; ++i)
            if (const auto level = levelOf (i); level > 0.0f)
                drawPad (g, geo, i, level, labelFont);
    }
    else
    {
        // Without a picture, lit and unlit pads alike are drawn straight to the screen.
        for (int i = 0; i < count; ++i)
            drawPad (g, geo, i, levelOf (i), labelFont);
    }

    // Drawn last so that it lies over any pads reaching into the top 14 pixels.
    if (const auto notice = waitingNotice(); notice.isNotEmpty())
    {
        g.setColour (ThemePalette::scrollbarThumb);
        g.setFont (getFont (10.0f, 400));
        g.drawText (notice,
                    juce::Rectangle<int> (0, 0, getWidth(), juce::jmin (getHeight(), 14)),
                    juce::Justification::centred, true);
    }
}

void PadGridWidget::updateUnlitPicture (const Geometry& geo, const juce::Font& labelFont, const PixelAnchor& anchor)
{
    // Everything drawPad uses for an unlit pad has to be in this key, or a change to it would
    // leave an outdated picture on screen. Levels and the colour map can stay out, as they affect
    // lit pads only.
    const UnlitPictureKey key { getWidth(), getHeight(), cols, rows, baseNote, labelMode, namingStyle(), getKeyIndex(),
                                { ThemePalette::hoverBackground.getARGB(), ThemePalette::controlBackground.getARGB(),
                                  ThemePalette::outline.getARGB(), ThemePalette::textSecondary.getARGB() },
                                labelFont.toString() + " " + juce::String (labelFont.getHorizontalScale()), anchor.keyBits() };

    if (key == unlitKey && unlitPicture.isValid())
        return;

    unlitKey = key;
    // Dropped before the early return below, so an empty size leaves an invalid picture and paint
    // falls back to drawing each pad.
    unlitPicture = {};
    const auto size = anchor.pictureBoundsFor ({ (float) getWidth(), (float) getHeight() });

    if (size.isEmpty() || geo.cell <= 0.0f)
        return;

    // The image starts out transparent, so the gaps between pads let the glow painted beneath
    // show.
    unlitPicture = juce::Image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics pg (unlitPicture);
    // Lets drawPad work in the same logical coordinates here as on screen, while the picture has
    // the display's resolution.
    pg.addTransform (anchor.logicalToPicture());

    for (int i = 0; i < rows * cols; ++i)
        drawPad (pg, geo, i, 0.0f, labelFont);
}

void PadGridWidget::drawPad (juce::Graphics& g, const Geometry& geo, int i, float level, const juce::Font& labelFont) const
{
    const auto pad = geo.padBounds (i);
    const auto lit = level > 0.0f;

    if (lit)
    {
        const auto c = litColour (level);
        // Even the faintest note takes on 12 percent of the lit colour; a level of 0.5 gives 56
        // percent and a level of 1 the full colour.
        g.setColour (ThemePalette::controlBackground.interpolatedWith (c, 0.12f + 0.88f * level));
        g.fillRoundedRectangle (pad, geo.radius);

        const auto lighten = [level] (juce::uint8 v)
        {
            // Shrinks the distance to white as the level rises. At level 1 a channel of 115 is 140
            // away from 255, 140 / 1.4 = 100, so it becomes 155.
            return (juce::uint8) (255.0f - (255.0f - (float) v) / (1.0f + 0.4f * level));
        };

        // The outline grows more solid with the level: 0.5 gives 0.675 of 255, so an alpha of 172.
        const auto alpha = (juce::uint8) juce::roundToInt (255.0f * juce::jlimit (0.0f, 1.0f, 0.35f + 0.65f * level));
        g.setColour (juce::Colour (lighten (c.getRed()), lighten (c.getGreen()), lighten (c.getBlue()), alpha));
        g.drawRoundedRectangle (pad, geo.radius, 1.5f);
    }
    else
    {
        // The gradient runs from this pad's own top to its bottom, so every row is shaded alike.
        g.setGradientFill (juce::ColourGradient (ThemePalette::hoverBackground, 0.0f, pad.getY(),
                                                 ThemePalette::controlBackground, 0.0f, pad.getBottom(), false));
        g.fillRoundedRectangle (pad, geo.radius);
        g.setColour (ThemePalette::outline);
        g.drawRoundedRectangle (pad, geo.radius, 1.0f);
    }

    if (const auto text = padLabel (i); text.isNotEmpty())
    {
        g.setColour (lit ? ThemePalette::textPrimary : ThemePalette::textSecondary);
        g.setFont (labelFont);
        g.drawText (text, pad, juce::Justification::centred, true);
    }
}

//==============================================================================
void PadGridWidget::saveSettings (juce::XmlElement& element) const
{
    // The attribute names must stay the same as those in loadSettings, or saved values are no
    // longer found.
    element.setAttribute ("padCols", cols);
    element.setAttribute ("padRows", rows);
    element.setAttribute ("padBase", baseNote);
    element.setAttribute ("padLabels", labelMode);
    element.setAttribute ("padColorMap", colourMap);
}

void PadGridWidget::loadSettings (const juce::XmlElement& element)
{
    // The grid first, so that the base is clamped against the grid it will play on.
    setGrid (settingforms::readInt (element, "padCols", cols), settingforms::readInt (element, "padRows", rows));

    // Without a stored base the current one stays, already clamped to the new grid by setGrid.
    if (element.hasAttribute ("padBase"))
        setBaseNote (settingforms::readInt (element, "padBase", baseNote));

    setLabelMode (settingforms::readInt (element, "padLabels", labelMode));
    applyColourMap (settingforms::readInt (element, "padColorMap", colourMap));
}

std::unique_ptr<juce::Component> PadGridWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();
    // Returning the page hands over the pointer without moving the object, so this raw pointer
    // stays valid in the callbacks while the page exists.
    auto* stack = page.get();

    const auto changed = [onChanged]
    {
        if (onChanged != nullptr)
            onChanged();
    };

    juce::StringArray sides;

    for (int i = 1; i <= maxSide; ++i)
        sides.add (juce::String (i));

    // The Columns row is made before the Rows row but reads it, so the index is shared.
    auto rowsRow = std::make_shared<int> (-1);
    // The callbacks copy the shared pointers, not the numbers, and so see the row indices filled
    // in further down. A plain int captured by value would remain -1.
    auto colsRow = std::make_shared<int> (-1);

    const auto applyGrid = [this, stack, rowsRow, colsRow, changed]
    {
        // Both rows are read each time, so changing one keeps the other. Item 0 stands for a side
        // of 1, hence the + 1 here and the - 1 where the rows are made.
        setGrid (stack->getChoiceIndex (*colsRow) + 1, stack->getChoiceIndex (*rowsRow) + 1);
        changed();
    };

    stack->addSection ("Grid");
    *colsRow = stack->addChoice ("Columns", sides, cols - 1, [applyGrid] (int) { applyGrid(); });
    *rowsRow = stack->addChoice ("Rows", sides, rows - 1, [applyGrid] (int) { applyGrid(); });

    // Named once with the page; the row keeps the chosen item even when the grid clamps it.
    juce::StringArray baseNoteNames;

    // The list starts at note 0 without gaps, so an item's index is its note number.
    for (int note = 0; note <= 96; ++note)
        baseNoteNames.add (NoteNames::noteNameWithOctave (note, 4, namingStyle(), getKeyIndex()));

    // A small grid allows a base above 96; the row then shows 96 while the real base stays until
    // another item is picked.
    stack->addChoice ("Base note", baseNoteNames, juce::jlimit (0, 96, baseNote), [this, changed] (int index)
    {
        setBaseNote (index);
        changed();
    });

    stack->addSection ("Look");
    stack->addChoice ("Gradient", colourMapNames(), colourMap, [this, changed] (int index)
    {
        applyColourMap (index);
        changed();
    });

    // The items stand in the order of the label modes 0 to 2, as the index is used as the mode.
    stack->addChoice ("Pad labels", { "None", "Pad numbers", "Note names" }, labelMode, [this, changed] (int index)
    {
        setLabelMode (index);
        changed();
    });

    return page;
}
