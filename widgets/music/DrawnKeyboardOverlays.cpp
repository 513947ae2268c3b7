/*
 * Paints what lies over the drawn keys: the glow around lit keys, the pitch bend and the text
 * labels. The glow pass takes a lit set and one layer, black or white, merges its keys into groups
 * by colour and fade, and hands each group to a kept painter. Painters move between the layer's
 * map and a short list of spares, with a hash of the glowed notes deciding which one can be used
 * again. The bend and label passes read the keyboard's current state directly, and both follow the
 * whole-key shift that the keys themselves are drawn with.
 */
#include "widgets/music/DrawnKeyboard.h"

#include "ui/EmbeddedFonts.h"
#include "ui/glow/GlowShapeList.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Bit 32 of a glow group's key marks a faded group; the low 32 bits hold its colour.
    constexpr juce::uint64 fadedGroupBit = 1ull << 32;
    // The low 32 bits of a group whose keys differ in colour (no real colour is 1: alpha 0).
    constexpr juce::uint64 mixedGroupColour = 1;
}

// Collects the layer's lit keys, groups them, cuts their shapes out of the clip and then glows one
// path per group. The white and black layers use separate maps, so the cache passed in has to
// belong to the layer named by blackLayer.
void DrawnKeyboard::drawGlowLayer (juce::Graphics& g, const LitSet& lit, bool blackLayer,
                                   std::map<juce::uint64, std::unique_ptr<GlowPainter>>& cache)
{
    const auto kw = getKeyWidth();
    GlowShapeList shapes (juce::jmax (1.0f, kw));
    std::vector<int> notes;

    for (const auto& [note, look] : lit)
    {
        if (KeyboardRules::isBlackNote (note) != blackLayer || ! inRange (note))
            continue;

        const auto key = getRectangleForKey (note);

        if (key.isEmpty())
            continue;

        shapes.add (key, juce::Colour (look.colour));
        notes.push_back (note);
    }

    // With more than one colour in the layer, the keys share one group per fade state and the
    // painter takes its colours from the shape list. With a single colour, the group key carries
    // that colour itself.
    const auto mixed = shapes.isMultiColour();
    std::map<juce::uint64, juce::Path> groups;
    juce::RectangleList<int> exclusions;
    // When only lit keys are drawn, their shapes are inset by the key gap, so the area kept free
    // of glow is inset by the same amount.
    const auto insetForCover = isLitOnly() ? style.keyGap : 0.0f;

    for (auto note : notes)
    {
        const auto& look = lit.at (note);
        // An unfaded key of colour 0xff3366cc gets group 0x0ff3366cc, the faded one 0x1ff3366cc.
        // In a mixed layer the two possible groups are 0x000000001 and 0x100000001.
        const auto key = (look.faded ? fadedGroupBit : 0) + (mixed ? mixedGroupColour : (juce::uint64) look.colour);
        groups[key].addPath (keyShapePath (note));

        const auto shape = keyShapeRects (note, insetForCover);

        if (! shape.top.isEmpty())
            exclusions.addWithoutMerging (KeyboardRules::wholePixelCover (shape.top));

        // White keys of the full keyboard are cut out as plain rectangles. Black keys and lit-only
        // keys have rounded corners, so their cover follows the radius and lets the glow reach
        // into the corners.
        if (! blackLayer && ! isLitOnly())
        {
            exclusions.addWithoutMerging (KeyboardRules::wholePixelCover (shape.bottom));
        }
        else
        {
            const auto radius = blackLayer ? style.blackCorner : style.whiteCorner;

            for (const auto& r : KeyboardRules::wholePixelCoverRounded (shape.bottom, radius))
                exclusions.addWithoutMerging (r);
        }
    }

    // This comes before the early return so that releasing the last key also empties the layer's
    // map, and its painters wait among the spares for the next chord.
    retireGlowsNotIn (blackLayer, groups, cache);

    if (groups.empty())
        return;

    // The glow surrounds the lit keys but never covers them.
    juce::RectangleList<int> clip (getLocalBounds());

    for (const auto& r : exclusions)
    {
        if (clip.isEmpty())
            break;

        clip.subtract (r);
    }

    // The saved state puts the clip back when the function ends; otherwise whatever is painted
    // next would be missing under the lit keys.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip);

    // A blur reaches one and a half radii and two pixels beyond its shape; a glow of one colour
    // keeps an image of that much around its keys, drawn again as it is while they stay lit.
    auto widest = 0.0f;

    for (const auto& f : glowFactors (0))
        widest = juce::jmax (widest, f.radius);

    // For example, a layer radius of 15 gives 22.5, rounded up to 23, plus 2: the image extends 25
    // pixels beyond the keys.
    const auto reach = (int) std::ceil (1.5f * (float) glowLayerRadius (widest, kw)) + 2;

    for (const auto& [key, path] : groups)
    {
        // Folds the group's notes into one number that identifies the chord. The notes come from
        // an ordered map, so they are in ascending order and the same keys give the same value;
        // the unsigned multiplication may wrap.
        juce::uint64 keys = 1469598103934665603ull;

        for (auto note : notes)
        {
            const auto& look = lit.at (note);

            // This must build the group key exactly as the grouping loop above does, or notes
            // would be hashed into the wrong group or none.
            if ((look.faded ? fadedGroupBit : 0) + (mixed ? mixedGroupColour : (juce::uint64) look.colour) == key)
                keys = (keys ^ (juce::uint64) (note + 1)) * 1099511628211ull;
        }

        auto& painter = glowPainterFor (blackLayer, key, keys, cache);

        if (mixed)
        {
            // The shape list covers the keys of the whole layer, so a mixed painter works on the
            // full component instead of a tight area around one path.
            painter.setArea (getLocalBounds(), 0);
            shapes.applyTo (painter);
        }
        else
        {
            painter.setArea (path.getBounds().getSmallestIntegerContainer().expanded (reach).getIntersection (getLocalBounds()), 0);
        }

        const auto faded = (key & fadedGroupBit) != 0;
        // For a mixed group the low bits are the placeholder 1, which is fully transparent; the
        // visible colours come from the shapes applied above. Faded groups glow at 0.42 of full
        // strength.
        painter.glowPath (g, path, juce::Colour ((juce::uint32) (key & 0xffffffffu)), kw, faded ? 0.42f : 1.0f);
    }
}

void DrawnKeyboard::keepAsSpare (bool blackLayer, juce::uint64 group, juce::uint64 keys, std::unique_ptr<GlowPainter> painter)
{
    // Enough for the white and the black keys of the seven chords of a key played in turn; each
    // keeps an image around its keys only.
    constexpr size_t maxSpares = 12;

    // A group that has just appeared has no earlier painter, so glowPainterFor can pass null here;
    // storing it would waste a spare's place.
    if (painter == nullptr)
        return;

    // New spares are appended and reused ones rotated to the end, so the front is the oldest.
    if (spareGlows.size() >= maxSpares)
        spareGlows.erase (spareGlows.begin());

    spareGlows.push_back ({ blackLayer, group, keys, std::move (painter) });
}

void DrawnKeyboard::retireGlowsNotIn (bool blackLayer, const std::map<juce::uint64, juce::Path>& groups,
                                      std::map<juce::uint64, std::unique_ptr<GlowPainter>>& cache)
{
    auto& keysOf = blackLayer ? blackGlowKeys : whiteGlowKeys;

    for (auto it = cache.begin(); it != cache.end();)
    {
        if (groups.count (it->first) != 0)
        {
            ++it;
            continue;
        }

        // The painter and its note hash are moved out before either entry is erased, since a spare
        // is found again by that hash.
        keepAsSpare (blackLayer, it->first, keysOf[it->first], std::move (it->second));
        keysOf.erase (it->first);
        it = cache.erase (it);
    }
}

// Returns the group's current painter if it last glowed the same keys, else a matching spare, else
// a new one. The reference points into the cache map and stays valid until that group's entry is
// erased or its painter replaced.
GlowPainter& DrawnKeyboard::glowPainterFor (bool blackLayer, juce::uint64 group, juce::uint64 keys,
                                            std::map<juce::uint64, std::unique_ptr<GlowPainter>>& cache)
{
    // Looking up a new group inserts a null painter here and a zero hash below, which the
    // following steps fill in.
    auto& painter = cache[group];
    auto& painterKeys = (blackLayer ? blackGlowKeys : whiteGlowKeys)[group];

    if (painter != nullptr && painterKeys == keys)
        return *painter;

    const auto spare = std::find_if (spareGlows.begin(), spareGlows.end(), [&] (const SpareGlow& s)
    {
        return s.blackLayer == blackLayer && s.group == group && s.keys == keys;
    });

    if (spare != spareGlows.end())
    {
        // The painter that glowed these keys before takes its place again, its image still valid.
        std::swap (painter, spare->painter);
        // The hash travels with its painter. Layer and group need no swap because the search
        // matched both.
        std::swap (painterKeys, spare->keys);

        // A group that had no painter leaves null in the spare, which is dropped; otherwise the
        // displaced painter has become the most recent spare.
        if (spare->painter == nullptr)
            spareGlows.erase (spare);
        else
            std::rotate (spare, spare + 1, spareGlows.end());   // the newest spare goes last

        return *painter;
    }

    // A new painter for these keys; the keys they share with the ones glowed before need no new
    // blur, so it starts with the blurs the painter before it keeps.
    auto before = std::move (painter);
    painter = std::make_unique<GlowPainter> (0);
    painter->setComposited (true);

    // Without a painter of its own to start from, the group borrows blurs from the newest spare of
    // the same layer, found by searching backwards.
    if (before != nullptr)
        painter->shareKeptBlurs (*before);
    else if (const auto last = std::find_if (spareGlows.rbegin(), spareGlows.rend(), [blackLayer] (const SpareGlow& s)
                                             { return s.blackLayer == blackLayer && s.painter != nullptr; });
             last != spareGlows.rend())
        painter->shareKeptBlurs (*last->painter);

    // The old painter is stored under its old hash, so this has to run before painterKeys takes
    // the new value. It also follows the sharing above, which still needs that painter.
    keepAsSpare (blackLayer, group, painterKeys, std::move (before));
    painterKeys = keys;
    return *painter;
}

//==============================================================================
void DrawnKeyboard::drawBend (juce::Graphics& g)
{
    if (std::abs (bend) < 0.03f || getHeight() <= 0)
        return;

    const auto firstNote = getRangeStart();
    const auto lastNote = getRangeEnd();
    const auto kw = getKeyWidth();
    const auto shift = getBendShift();

    if (bendMode == 1)
    {
        // The pressed keys are already drawn at the shifted position; this mode tints the key next
        // to each by the neighbour's weight.
        const auto neighbour = KeyboardRules::shiftNeighbour (bend, shift);

        if (neighbour.weight <= 0.0f)
            return;

        for (auto j = firstNote; j <= lastNote; ++j)
        {
            if (! isShownDown (j))
                continue;

            const auto target = j + shift + neighbour.direction;

            // A key that is already drawn down keeps its own look rather than being tinted a
            // second time.
            if (! inRange (target) || isDrawnDown (target))
                continue;

            // The colour belongs to the key being tinted, while the fade is that of the shifted
            // key the tint comes from.
            const auto colour = fadeColour (keyColour (target), j + shift);
            const auto a = colour.getFloatAlpha();
            // The alpha equals two coats of the colour on top of each other, scaled by the weight:
            // alpha 0.5 gives 0.75, and with weight 0.4 the key is filled at 0.3.
            g.setColour (colour.withAlpha ((1.0f - (1.0f - a) * (1.0f - a)) * neighbour.weight));
            g.fillPath (keyShapePath (target));
        }

        return;
    }

    const auto h = (float) getHeight();
    const auto t = KeyboardRules::topInset (h, kw, isLitOnly());
    const auto length = KeyboardRules::blackLength (h, t);
    const auto body = juce::jmax (h - t, t + 2.0f);
    const auto freeHeight = juce::jmax (2.0f, body - length - t);
    // The marker is at most 0.45 of a key width high and at least 3 pixels. Keys 20 wide with 40
    // free below the black keys give a marker 9 high and 12 wide; keys 5 wide give 3 by 4.
    const auto mh = 0.45f * kw < 3.0f ? 3.0f : juce::jmin (juce::jmax (0.6f * freeHeight, 3.0f), 0.45f * kw);
    const auto mw = juce::jmax (0.6f * kw, 4.0f);
    // Centres the marker vertically in the part of the white keys below the black ones.
    const auto cy = length + t + freeHeight / 2.0f;

    struct Marker
    {
        juce::Rectangle<float> box;
        juce::Colour colour;
    };

    std::vector<Marker> markers;
    std::map<juce::uint32, juce::Path> markerPaths;

    const auto centreOf = [this] (int note) { return getRectangleForKey (note).getCentreX(); };

    for (auto v = firstNote; v <= lastNote; ++v)
    {
        if (! isShownDown (v))
            continue;

        const auto target = KeyboardRules::glideTarget (v, bend, firstNote, lastNote);
        const auto colour = noteColour (v);

        // The tint is split between the two keys the glide lies between: a fraction of 0.25 fills
        // the lower key at 0.45 times 0.75 and the upper at 0.45 times 0.25.
        for (const auto& [note, weight] : { std::pair { target.key, 1.0f - target.fraction },
                                            std::pair { target.key + 1, target.fraction } })
        {
            if (weight >= 0.02f && note <= lastNote)
            {
                g.setColour (colour.withAlpha (0.45f * weight));
                g.fillPath (keyShapePath (note));
            }
        }

        auto cx = centreOf (target.key);

        // Interpolates between real key centres, as their spacing is not uniform. Centres at 100
        // and 112 with a fraction of 0.25 put the marker at 103.
        if (target.fraction > 0.0f)
            cx += target.fraction * (centreOf (target.key + 1) - cx);

        const juce::Rectangle<float> box { cx - mw / 2.0f, cy - mh / 2.0f, mw, mh };
        const auto opaque = colour.withAlpha (1.0f);
        markers.push_back ({ box, opaque });
        // Markers of one colour are gathered in one path so that they share a painter and glow in
        // one call.
        markerPaths[opaque.getARGB()].addRoundedRectangle (box, mh / 2.0f);
    }

    if (isGlowOn())
    {
        // One painter a colour on show: those of colours no marker has now go.
        for (auto it = bendGlowCache.begin(); it != bendGlowCache.end();)
            it = markerPaths.count (it->first) != 0 ? std::next (it) : bendGlowCache.erase (it);

        for (const auto& [argb, path] : markerPaths)
        {
            auto& painter = bendGlowCache[argb];

            if (painter == nullptr)
                painter = std::make_unique<GlowPainter> (2);

            painter->glowPath (g, path, juce::Colour (argb), kw, 1.0f);
        }
    }

    // The markers are filled after all glows, so a neighbour's glow cannot tint them.
    for (const auto& m : markers)
    {
        g.setColour (m.colour);
        g.fillRoundedRectangle (m.box, m.box.getHeight() / 2.0f);

        if (! isLitOnly())
        {
            g.setColour (juce::Colour (style.gapColour).withAlpha ((juce::uint8) 0x8c));
            juce::Path outline;
            outline.addRoundedRectangle (m.box, m.box.getHeight() / 2.0f);
            g.strokePath (outline, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
    }
}

//==============================================================================
juce::Colour DrawnKeyboard::labelColour() const
{
    // Zero in the style means no fixed colour; the label colour is then chosen against the colours
    // lit keys can take and both key bodies.
    if (style.keyLabelColour != 0)
        return juce::Colour (style.keyLabelColour);

    std::vector<juce::Colour> candidates;
    const auto mode = KeyboardRules::effectiveColourMode (keyColourMode, isLitOnly());
    const auto& appPaint = getAppAccentPaint();
    const auto overlayAlpha = ThemePalette::keyDownOverlay.getAlpha();

    // A gradient accent can show any of its stops on a key, so the stops are the candidates, with
    // the alpha and saturation of lit keys. Otherwise one octave of key colours is sampled.
    if (mode == 1 && appPaint.stops.size() >= 2)
    {
        for (const auto& stop : appPaint.stops)
        {
            auto c = juce::Colour (stop.colour).withAlpha (overlayAlpha);

            if (isLitOnly())
                c = c.withMultipliedSaturation (style.saturation);

            candidates.push_back (c);
        }
    }
    else
    {
        for (auto n = 0; n < 12; ++n)
            candidates.push_back (keyColour (n));
    }

    return KeyboardRules::labelColour (candidates, juce::Colour (style.whiteBottom), juce::Colour (style.blackBottom));
}

// Measures one sample text at size 100 and derives from it the size that fits a white and a black
// key. All labels share the result, so they look even across the keyboard.
DrawnKeyboard::LabelSizing DrawnKeyboard::labelSizing() const
{
    auto sample = labelSizingText;

    // The longest label is chosen by its number of characters, not its drawn width; an explicit
    // sizing text takes precedence.
    if (sample.isEmpty())
        for (const auto& [note, text] : keyLabels)
            if (text.length() > sample.length())
                sample = text;

    if (sample.isEmpty())
        return {};

    const auto w100 = exactTextWidth (fontFor (100.0f), sample);

    // Written as a negation so that a width that is not a number is rejected too.
    if (! (w100 > 0.0f))
        return {};

    const auto kw = getKeyWidth();
    const auto sWhite = KeyboardRules::labelFontSize (kw - 2.0f - 2.0f * style.keyGap, w100, kw);
    const auto sBlack = KeyboardRules::labelFontSize (0.7f * kw - 2.0f, w100, kw);

    // Fits of 12 on white and 9 on black give 9 for both; 12 and 7 give 12 on white keys alone.
    // Below 8 on white keys there are no labels.
    if (juce::jmin (sWhite, sBlack) >= 8.0f)
        return LabelSizing { juce::jmin (sWhite, sBlack), true };

    if (sWhite < 8.0f)
        return {};

    return LabelSizing { sWhite, false };
}

void DrawnKeyboard::drawKeyLabels (juce::Graphics& g)
{
    if (keyLabels.empty())
        return;

    const auto sizing = labelSizing();

    if (sizing.size <= 0.0f)
        return;

    const auto s = sizing.size;
    g.setColour (labelColour());
    g.setFont (fontFor (s));

    const auto shift = getBendShift();
    const auto glow = isGlowOn();
    const auto h = (float) getHeight();

    for (const auto& [note, text] : keyLabels)
    {
        // Labels move with the shift: with a shift of 2, the label of note 60 is drawn on key 62,
        // and range and key colour are checked there.
        const auto n = note + shift;
        const auto black = KeyboardRules::isBlackNote (n);

        if (! inRange (n) || text.isEmpty() || (black && ! sizing.blackLabels))
            continue;

        juce::Rectangle<float> box;
        const auto key = getRectangleForKey (n);

        if (isLitOnly())
        {
            box = keyShapeRects (n, style.keyGap).bottom;

            if (box.isEmpty())
                continue;
        }
        else if (! black)
        {
            // With glow on, a white key that is down gives its label the full key width; otherwise
            // the gap is left free on both sides.
            const auto d = (glow && isDrawnDown (n)) ? 0.0f : style.keyGap;
            const auto y = 0.7f * h;
            box = { key.getX() + d, y, juce::jmax (0.0f, key.getWidth() - 2.0f * d), juce::jmax (0.0f, key.getBottom() - y) };
        }
        else
        {
            box = key;
        }

        // Space below the text, at least 2 pixels: a box 30 high with size 10 gives 5.5, the
        // smaller of 9.9 and 5.5.
        const auto margin = juce::jmax (2.0f, juce::jmin (0.33f * box.getHeight(), 0.55f * s));
        const auto left = box.getX() + 1.0f;
        const auto right = left + juce::jmax (0.0f, box.getWidth() - 2.0f);
        const auto top = box.getY();
        const auto bottom = box.getY() + juce::jmax (0.0f, box.getHeight() - margin);
        // Rounds outwards, so that whole pixels do not take width from a text that just fits.
        const auto area = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (left), (int) std::floor (top),
                                                                    (int) std::ceil (right), (int) std::ceil (bottom));
        // A text still too wide stays on one line and may be squeezed to 70 percent of its width
        // before it is shortened.
        g.drawFittedText (text, area, juce::Justification::centredBottom, 1, 0.7f);
    }
}
