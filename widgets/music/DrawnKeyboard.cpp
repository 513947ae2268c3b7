/*
 * Draws a horizontal piano keyboard on top of JUCE's MidiKeyboardComponent, with its own key
 * bodies, glows, shadows, bend and labels. Setters store state and ask for a repaint where it
 * shows; played notes are noticed by refreshSnapshot, run by a timer or by the owner, which
 * compares the lit keys with those last seen. paint puts the parent widget's glow and accent in
 * force, then paintKeys draws in layers whose order matters. Pictures of unlit keys are kept
 * between paints and made again when their look, size or place among the pixels changes.
 */
#include "widgets/music/DrawnKeyboard.h"

#include "canvas/VizWidget.h"
#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/render/PixelAnchor.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <algorithm>
#include <optional>

namespace
{
    std::vector<int> sortedCopy (const std::vector<int>& notes)
    {
        auto copy = notes;
        std::sort (copy.begin(), copy.end());
        return copy;
    }

    // The list must be ascending for the binary search; the setters keep pressedNotes and
    // displayNotes that way through sortedCopy.
    bool containsNote (const std::vector<int>& sorted, int note)
    {
        return std::binary_search (sorted.begin(), sorted.end(), note);
    }

    // About 62 checks a second, close to one for each frame of a 60 Hz display.
    constexpr int animationIntervalMs = 16;
}

DrawnKeyboard::DrawnKeyboard (juce::MidiKeyboardState& stateToUse)
    : juce::MidiKeyboardComponent (stateToUse, horizontalKeyboard),
      keyboardState (stateToUse)
{
    // No framework separator line or top shadow: every key is drawn here.
    setColour (keySeparatorLineColourId, juce::Colours::transparentBlack);
    setColour (shadowColourId, juce::Colours::transparentBlack);
    // front() needs at least one entry in the style list. setStyle also sets the background and
    // label colours, so the keyboard is complete before an owner picks a style.
    setStyle (keyboardStyles().front());

    // The window's typing keyboard plays the computer keys wherever the focus is; this keyboard
    // leaves them to it, so a key is struck once, and a held key's repeats not at all.
    clearKeyMappings();

    tick.onTick = [this] { refreshSnapshot(); };
    tick.startTimer (animationIntervalMs);
}

DrawnKeyboard::~DrawnKeyboard()
{
    // The callback captures this, so the timer is stopped and the callback dropped before the
    // members it reads are destroyed.
    tick.stopTimer();
    tick.onTick = nullptr;
}

//==============================================================================
void DrawnKeyboard::mouseMove (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseMove (e);
    updateHover (e);
}

void DrawnKeyboard::mouseEnter (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseEnter (e);
    updateHover (e);
}

void DrawnKeyboard::mouseExit (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseExit (e);

    if (hoverNote != -1)
    {
        // The hover is cleared before the repaint is asked for, while the old note is kept to know
        // which key to redraw.
        const auto old = std::exchange (hoverNote, -1);

        if (isLitOnly())
            repaint();
        else
            repaintKey (old);
    }

    refreshSnapshot();
}

void DrawnKeyboard::mouseDown (const juce::MouseEvent& e)
{
    // The framework handles the press first and updates the keyboard state, so the refresh below
    // can show the key at once instead of at the next tick.
    juce::MidiKeyboardComponent::mouseDown (e);
    updateHover (e);
    refreshSnapshot();
}

void DrawnKeyboard::mouseDrag (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseDrag (e);
    updateHover (e);
    refreshSnapshot();
}

void DrawnKeyboard::mouseUp (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseUp (e);
    updateHover (e);
    refreshSnapshot();
}

void DrawnKeyboard::updateHover (const juce::MouseEvent& e)
{
    // The position is converted to this component's coordinates, as the event may belong to
    // another one. Off the keys the note is -1.
    const auto note = getNoteAndVelocityAtPosition (e.getEventRelativeTo (this).position).note;

    if (note == hoverNote)
        return;

    const auto old = std::exchange (hoverNote, note);

    if (isLitOnly())
    {
        repaint();
        return;
    }

    repaintKey (old);
    repaintKey (note);
}

void DrawnKeyboard::repaintKey (int note)
{
    // The note may be -1 when the pointer came from or went to a place without a key, and that has
    // no rectangle to repaint.
    if (inRange (note))
        repaint (getRectangleForKey (note).getSmallestIntegerContainer());
}

//==============================================================================
juce::Range<float> DrawnKeyboard::getKeyPosition (int midiNoteNumber, float widthOfKey) const
{
    // Replaces the framework's key layout, so the rectangles and the hit test both follow the
    // widths from KeyboardRules.
    return KeyboardRules::keyPosition (midiNoteNumber, widthOfKey, getBlackNoteWidthProportion());
}

juce::String DrawnKeyboard::getWhiteNoteText (int midiNoteNumber)
{
    // Only the Cs carry a name: 60 leaves no remainder by 12 and gets one, 62 leaves 2 and gets
    // none.
    if (midiNoteNumber % 12 != 0)
        return {};

    return NoteNames::noteNameWithOctave (midiNoteNumber, getOctaveForMiddleC(), namingStyle, keyIndex);
}

void DrawnKeyboard::timerCallback()
{
    // The framework's own check would repaint a changed key a second time, between frames:
    // refreshSnapshot already repaints whenever a key's look changes.
    if (! refreshedByOwner)
        refreshSnapshot();
}

void DrawnKeyboard::setRefreshedByOwner (bool byOwner)
{
    // While this is on, the owner has to call refreshSnapshot itself, or played notes do not show
    // until something else causes a repaint.
    refreshedByOwner = byOwner;

    // A timer that is already running is left alone, so repeated calls do not keep restarting its
    // interval.
    if (byOwner)
        tick.stopTimer();
    else if (! tick.isTimerRunning())
        tick.startTimer (animationIntervalMs);
}

//==============================================================================
void DrawnKeyboard::setStyle (const KeyboardStyle& newStyle)
{
    style = newStyle;
    // The framework fills the whole background with this colour, so it shows between the keys.
    setColour (whiteNoteColourId, juce::Colour (style.gapColour));
    setColour (textLabelColourId, juce::Colour (style.octaveLabelColour));
    // This also asks for the repaint, so the new style shows without a further call.
    clearGlowCaches();
}

void DrawnKeyboard::setKeyEdge (float amount)
{
    if (amount == keyEdge)
        return;

    keyEdge = amount;
    repaint();
}

void DrawnKeyboard::setFontName (const juce::String& family)
{
    if (family == fontName)
        return;

    fontName = family;
    repaint();
}

void DrawnKeyboard::setLabelSizingText (const juce::String& text)
{
    if (text == labelSizingText)
        return;

    labelSizingText = text;
    repaint();
}

void DrawnKeyboard::setKeyLabels (const std::map<int, juce::String>& labels)
{
    if (labels == keyLabels)
        return;

    keyLabels = labels;
    repaint();
}

void DrawnKeyboard::setPressedNotes (const std::vector<int>& notes)
{
    // Sorting before the comparison makes the order of the list irrelevant.
    auto sorted = sortedCopy (notes);

    if (sorted == pressedNotes)
        return;

    pressedNotes = std::move (sorted);

    // The pressed notes serve to tell held keys from sustained ones, so they are only stored while
    // that fade is off; setFadeSustained repaints when it is switched on.
    if (fadeSustained)
        repaint();
}

void DrawnKeyboard::setDisplayNotes (const std::vector<int>& notes)
{
    auto sorted = sortedCopy (notes);

    // The first call must go through even with an empty list: an override without notes shows all
    // keys up, whatever the keyboard state holds.
    if (displayOverride && sorted == displayNotes)
        return;

    displayNotes = std::move (sorted);
    displayOverride = true;
    repaint();
}

void DrawnKeyboard::clearDisplayNotes()
{
    if (! displayOverride)
        return;

    displayOverride = false;
    displayNotes.clear();
    repaint();
}

void DrawnKeyboard::setKeyColourMode (int mode)
{
    if (mode == keyColourMode)
        return;

    keyColourMode = mode;
    clearGlowCaches();
}

void DrawnKeyboard::clearGlowCaches()
{
    // The pictures of the unlit keys are not dropped here, since updateKeyPictures compares all
    // they are made from at the next paint.
    whiteGlowCache.clear();
    blackGlowCache.clear();
    bendGlowCache.clear();
    whiteGlowKeys.clear();
    blackGlowKeys.clear();
    spareGlows.clear();
    repaint();
}

void DrawnKeyboard::setBend (float semitones)
{
    // NaN and infinity are refused, as a stored NaN would make each later comparison fail. Steps
    // below 0.002 are measured from the last stored value, so a slow drift still gets through:
    // from 0, 0.0015 is ignored and 0.003 is taken.
    if (! std::isfinite (semitones) || std::abs (semitones - bend) < 0.002f)
        return;

    const auto old = std::exchange (bend, semitones);

    // A bend that stays within 0.03 of the centre is stored without a repaint, as from 0 to 0.02.
    // Going from 0.05 to 0 does repaint, which clears the bend last drawn.
    if (std::abs (old) < 0.03f && std::abs (semitones) < 0.03f)
        return;

    repaint();
}

void DrawnKeyboard::setBendMode (int mode)
{
    // Any value other than 1 counts as mode 0.
    const auto newMode = mode == 1 ? 1 : 0;

    if (newMode == bendMode)
        return;

    bendMode = newMode;
    repaint();
}

void DrawnKeyboard::setShowOctaveLabels (bool show)
{
    if (show == showOctaveLabels)
        return;

    showOctaveLabels = show;
    repaint();
}

void DrawnKeyboard::setFadeSustained (bool fade)
{
    if (fade == fadeSustained)
        return;

    fadeSustained = fade;
    repaint();
}

void DrawnKeyboard::setFadeAll (bool fade)
{
    if (fade == fadeAll)
        return;

    fadeAll = fade;
    repaint();
}

void DrawnKeyboard::setNaming (int newNamingStyle, int newKeyIndex)
{
    if (newNamingStyle == namingStyle && newKeyIndex == keyIndex)
        return;

    namingStyle = newNamingStyle;
    keyIndex = newKeyIndex;
    clearGlowCaches();   // the rainbow's root follows the key
}

//==============================================================================
int DrawnKeyboard::getBendShift() const noexcept
{
    return KeyboardRules::bendShift (bend, bendMode);
}

bool DrawnKeyboard::isShownDown (int note) const
{
    // An override replaces the keyboard state completely; the two are not merged.
    if (displayOverride)
        return containsNote (displayNotes, note);

    // The mask takes in all sixteen channels. The range is checked because callers pass a note
    // minus the bend shift, which may fall outside 0..127.
    return note >= 0 && note < 128 && keyboardState.isNoteOnForChannels (0xffff, note);
}

bool DrawnKeyboard::isFaded (int note) const
{
    // A key shows the note that the bend moves onto it: with a shift of 2, key 62 takes its state
    // from note 60, and so has to look up 60 in the pressed notes too.
    const auto shift = getBendShift();
    return KeyboardRules::isFaded (isShownDown (note - shift), fadeAll, fadeSustained, displayOverride,
                                   containsNote (pressedNotes, note - shift));
}

bool DrawnKeyboard::isGlowOn() const
{
    return WidgetPaintStyle::glowEnabled();
}

juce::Colour DrawnKeyboard::noteColour (int note) const
{
    const auto mode = KeyboardRules::effectiveColourMode (keyColourMode, isLitOnly());
    return KeyboardRules::noteColourForMode (mode, note, keyIndex, getRangeStart(), getRangeEnd(),
                                             WidgetPaintStyle::effectivePaint(), ThemePalette::keyDownOverlay.getAlpha());
}

juce::Colour DrawnKeyboard::keyColour (int note) const
{
    return KeyboardRules::keyColour (noteColour (note), isLitOnly(), style.saturation, ThemePalette::keyDownOverlay.getAlpha());
}

juce::Colour DrawnKeyboard::fadeColour (juce::Colour colour, int note) const
{
    return isFaded (note) ? KeyboardRules::fadedColour (colour, isLitOnly()) : colour;
}

KeyboardRules::KeyShape DrawnKeyboard::keyShapeRects (int note, float inset) const
{
    // An empty shape makes keyShapePath return an empty path, so callers need no range check of
    // their own.
    if (! inRange (note))
        return {};

    KeyboardRules::KeyShapeInput in;
    in.key = getRectangleForKey (note);
    in.black = KeyboardRules::isBlackNote (note);
    in.componentHeight = (float) getHeight();
    in.keyWidth = getKeyWidth();
    in.litKeysOnly = isLitOnly();
    in.inset = inset;

    // The edges of the neighbouring black keys limit the upper part of a white key. E (64) has a
    // black key below it (63) but F (65) above, so only blackBelowRight is set. A black key
    // outside the range is not drawn and takes nothing away.
    if (! in.black)
    {
        if (KeyboardRules::isBlackNote (note - 1) && inRange (note - 1))
            in.blackBelowRight = getRectangleForKey (note - 1).getRight();

        if (KeyboardRules::isBlackNote (note + 1) && inRange (note + 1))
            in.blackAboveLeft = getRectangleForKey (note + 1).getX();
    }

    return KeyboardRules::keyShapeRects (in);
}

juce::Path DrawnKeyboard::keyShapePath (int note) const
{
    // On the full keyboard a lit key loses its inset while the glow is on. drawWhiteNote follows
    // the same rule, and the two must agree or the glow's shape would not match the key drawn.
    const auto inset = isLitOnly() ? style.keyGap
                                   : ((isGlowOn() && isDrawnDown (note)) ? 0.0f : style.keyGap);
    const auto shape = keyShapeRects (note, inset);
    const auto black = KeyboardRules::isBlackNote (note);

    juce::Path path;

    if (! shape.top.isEmpty())
        path.addRectangle (shape.top);

    if (! shape.bottom.isEmpty())
        path.addPath (KeyboardRules::roundedBottomPath (shape.bottom, black ? style.blackCorner : style.whiteCorner));

    return path;
}

juce::Font DrawnKeyboard::fontFor (float size) const
{
    return widgetFontFor (fontName, size, 500);
}

DrawnKeyboard::LitSet DrawnKeyboard::buildLitSet() const
{
    // Each entry holds the colour and the fade as well as the note, so comparing two sets also
    // reveals a key that stays down but changes its look.
    LitSet lit;

    for (auto n = getRangeStart(); n <= getRangeEnd(); ++n)
        if (isDrawnDown (n))
            lit[n] = { noteColour (n).getARGB(), isFaded (n) };

    return lit;
}

void DrawnKeyboard::refreshSnapshot()
{
    auto lit = buildLitSet();

    // What is compared is the visible result, so a note played outside the range, or one hidden by
    // an override, causes no repaint.
    if (hoverNote == snapshotHover && lit == snapshot)
        return;

    snapshot = std::move (lit);
    snapshotHover = hoverNote;
    repaint();
}

//==============================================================================
void DrawnKeyboard::paint (juce::Graphics& g)
{
    // The scope has to last until paintKeys returns, since the glow and colour queries made on the
    // way read it. Without a parent VizWidget it stays empty and the paint style already in force
    // applies.
    std::optional<WidgetPaintStyle::Scope> scope;

    // The nearest widget's glow and accent, so the keys look the same whatever paints them.
    if (auto* widget = findParentComponentOfClass<VizWidget>())
        scope.emplace (widget->isEffectiveGlowOn(), widget->getEffectiveGlowAmount(), widget->getEffectiveAccentPaint());

    paintKeys (g);
}

void DrawnKeyboard::paintKeys (juce::Graphics& g)
{
    // With the glow off the set is left empty, which also switches off both glow layers below.
    const auto lit = isGlowOn() ? buildLitSet() : LitSet {};

    if (isLitOnly())
    {
        // In this mode the glows come first and lie behind the keys. The framework's paint then
        // fills the background with the gap colour, so a style for lit keys only needs a gap
        // colour the glows can show through.
        if (! lit.empty())
        {
            drawGlowLayer (g, lit, false, whiteGlowCache);
            drawGlowLayer (g, lit, true, blackGlowCache);
        }

        juce::MidiKeyboardComponent::paint (g);
        drawBlackKeyPass (g);
        drawBend (g);
        drawKeyLabels (g);
        return;
    }

    paintWhiteKeys (g);

    // This glow spills over the neighbouring white keys but must come before the black-key pass,
    // so that the black keys stay on top of it. The black keys' own glow follows that pass.
    if (! lit.empty())
        drawGlowLayer (g, lit, false, whiteGlowCache);

    drawBlackKeyPass (g);

    if (! lit.empty())
        drawGlowLayer (g, lit, true, blackGlowCache);

    // The edges come after both glows so that the lines between keys are not washed out by them.
    if (keyEdge > 0.0f)
        drawKeyEdges (g);

    drawBend (g);
    drawKeyLabels (g);
}

void DrawnKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area,
                                   bool isDown, bool, juce::Colour, juce::Colour textColour)
{
    const auto shift = getBendShift();
    // The framework's isDown describes this very key in the keyboard state. It is right only
    // without an override and without a shift; otherwise the state is looked up again for the note
    // shown here.
    const auto down = (displayOverride || shift != 0) ? isShownDown (note - shift) : isDown;
    const auto hovered = note == hoverNote;

    if (isLitOnly())
    {
        if (down)
        {
            g.setColour (fadeColour (keyColour (note), note));
            g.fillPath (keyShapePath (note));
        }
        else if (hovered)
        {
            g.setColour (keyColour (note).withAlpha (style.hoverAlpha));
            g.fillPath (keyShapePath (note));
        }
    }
    else
    {
        // A glowing key fills its whole width, while others leave keyGap on each side: an area 20
        // px wide with a gap of 1 gives a key of 18.
        const auto d = (isGlowOn() && down) ? 0.0f : style.keyGap;
        const juce::Rectangle<float> key { area.getX() + d, area.getY(), juce::jmax (0.0f, area.getWidth() - 2.0f * d), area.getHeight() };

        // An unlit key is already in the picture of the white keys.
        if (down || ! whiteBodiesDrawn)
            drawWhiteKeyBody (g, area, d);

        if (down)
        {
            g.setColour (KeyboardRules::withEasedAlpha (fadeColour (keyColour (note), note)));
            KeyboardRules::fillRoundedBottom (g, key, style.whiteCorner);
        }
        else if (hovered)
        {
            g.setColour (KeyboardRules::withEasedAlpha (ThemePalette::keyHoverOverlay));
            KeyboardRules::fillRoundedBottom (g, key, style.whiteCorner);
        }

        if (isGlowOn() && down && style.keyGap > 0.0f)
        {
            // The glow's inset-free key hides the gaps; draw them back faintly.
            g.setColour (juce::Colour (style.gapColour).withAlpha ((juce::uint8) 0x4c));
            g.fillRect (area.withWidth (style.keyGap));
            g.fillRect (area.withLeft (area.getRight() - style.keyGap));
        }
    }

    // A key with a label of its own does not get its octave name, so the two texts do not overlap.
    if (showOctaveLabels && keyLabels.find (note) == keyLabels.end())
    {
        const auto text = getWhiteNoteText (note);

        if (text.isNotEmpty())
        {
            g.setColour (textColour);
            // The size follows the key width within limits: a 20 px key gets 12 px, and a 10 px
            // key gets 8 instead of 6.
            g.setFont (fontFor (juce::jlimit (8.0f, 26.0f, 0.6f * getKeyWidth())).withHorizontalScale (0.8f));
            g.drawText (text, juce::Rectangle<float> (area.getX() + 1.0f, area.getY(), juce::jmax (0.0f, area.getWidth() - 1.0f),
                                                      juce::jmax (0.0f, area.getHeight() - 2.0f)),
                        juce::Justification::centredBottom, false);
        }
    }
}

void DrawnKeyboard::drawWhiteKeyBody (juce::Graphics& g, juce::Rectangle<float> area, float inset) const
{
    const juce::Rectangle<float> key { area.getX() + inset, area.getY(), juce::jmax (0.0f, area.getWidth() - 2.0f * inset), area.getHeight() };

    KeyboardRules::fillRoundedBottom (g, key, style.whiteCorner,
                                      juce::ColourGradient::vertical (juce::Colour (style.whiteTop), key.getY(),
                                                                      juce::Colour (style.whiteBottom), key.getBottom()),
                                      whiteBodyRows);

    // The shadow along the top grows with the key up to a limit. A 50 px key gets 5 px in mode 1
    // and 7 px otherwise; a 100 px key reaches the limits of 8 and 12.
    const auto shadowHeight = themeMode == 1 ? juce::jmin (8.0f, 0.10f * key.getHeight())
                                             : juce::jmin (12.0f, 0.14f * key.getHeight());

    // With no height both ends of the gradient would coincide and there would be nothing to fill.
    if (shadowHeight > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient::vertical (ThemePalette::keyShadow, key.getY(),
                                                           ThemePalette::keyShadow.withAlpha ((juce::uint8) 0), key.getY() + shadowHeight));
        g.fillRect (key.withHeight (shadowHeight));
    }
}

void DrawnKeyboard::updateKeyPictures (const PixelAnchor& anchor)
{
    // The key must list everything the pictures are drawn from, for the black keys too, whose own
    // key holds just their size and place among the pixels. A style value used in drawing but left
    // out here would leave old pictures in use.
    KeyPictureKey key { getWidth(), getHeight(), getKeyWidth(), getRangeStart(), getRangeEnd(),
                        style.whiteTop, style.whiteBottom, style.blackTop, style.blackBottom, style.gapColour,
                        ThemePalette::keyShadow.getARGB(), style.keyGap, style.whiteCorner, style.blackCorner,
                        themeMode, anchor.keyBits() };

    if (key == keyPictureKey && whiteKeysPicture.isValid())
        return;

    // The black keys' pictures follow the keyboard's place among the pixels too, so they go with
    // it: there is never more than one a key.
    keyPictureKey = key;
    blackKeyPictures.clear();
    // The old picture goes before the size is checked, so an empty size leaves an invalid one and
    // paintWhiteKeys falls back to the framework's paint.
    whiteKeysPicture = {};

    const auto size = anchor.pictureBoundsFor ({ (float) getWidth(), (float) getHeight() });

    if (size.isEmpty())
        return;

    whiteKeysPicture = juce::Image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (whiteKeysPicture);
    g.addTransform (anchor.logicalToPicture());
    // The picture stands in for the framework's background as well, so the gaps between the keys
    // need their colour here.
    g.fillAll (juce::Colour (style.gapColour));

    for (auto n = getRangeStart(); n <= getRangeEnd(); ++n)
        if (! KeyboardRules::isBlackNote (n))
            drawWhiteKeyBody (g, getRectangleForKey (n), style.keyGap);
}

const juce::Image& DrawnKeyboard::blackKeyPicture (juce::Rectangle<float> area, const PixelAnchor& anchor)
{
    const BlackKeyPictureKey key { area.getWidth(), area.getHeight(), anchor.keyBits() };
    // A new key adds an empty entry, which is then drawn below. Black keys with the same size and
    // place among the pixels share one picture, whatever their note.
    auto& picture = blackKeyPictures[key];

    if (! picture.isValid())
    {
        picture = anchor.makePicture ({ area.getWidth(), area.getHeight() });
        juce::Graphics pg (picture);
        pg.addTransform (anchor.logicalToPicture());
        // The transform lets the gradient and the shape use the keyboard's own coordinates, though
        // the picture is only as large as the key.
        pg.setGradientFill (juce::ColourGradient::vertical (juce::Colour (style.blackTop), area.getY(),
                                                            juce::Colour (style.blackBottom), area.getBottom()));
        KeyboardRules::fillRoundedBottom (pg, area, style.blackCorner);
    }

    return picture;
}

void DrawnKeyboard::paintWhiteKeys (juce::Graphics& g)
{
    const PixelAnchor anchor (g, {});
    updateKeyPictures (anchor);

    // whiteBodiesDrawn is still false here, so drawWhiteNote draws the bodies itself during the
    // framework's paint.
    if (! whiteKeysPicture.isValid())
    {
        juce::MidiKeyboardComponent::paint (g);
        return;
    }

    anchor.draw (g, whiteKeysPicture, whiteKeysPicture.getBounds());

    // The framework's white-key step, with the bodies taken from the picture.
    whiteBodiesDrawn = true;
    const auto lineColour = findColour (keySeparatorLineColourId);
    const auto textColour = findColour (textLabelColourId);

    for (auto n = getRangeStart(); n <= getRangeEnd(); ++n)
        if (! KeyboardRules::isBlackNote (n))
            drawWhiteNote (n, g, getRectangleForKey (n), keyboardState.isNoteOnForChannels (0xffff, n),
                           false, lineColour, textColour);

    // Must be reset, or a later paint that goes through the framework would leave out the bodies
    // of the unlit keys.
    whiteBodiesDrawn = false;
}

void DrawnKeyboard::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area,
                                   bool isDown, bool, juce::Colour)
{
    // The black-key pass after the white keys draws every black key again; while the keys are
    // opaque that second drawing covers this one completely, so it is left out.
    if (isLitOnly() || (juce::Colour (style.blackTop).isOpaque() && juce::Colour (style.blackBottom).isOpaque()))
        return;

    const auto shift = getBendShift();
    const auto down = (displayOverride || shift != 0) ? isShownDown (note - shift) : isDown;
    drawBlackKeyBody (g, note, area, down, note == hoverNote);
}

void DrawnKeyboard::drawBlackKeyBody (juce::Graphics& g, int note, juce::Rectangle<float> area, bool down, bool hovered)
{
    if (isLitOnly())
    {
        if (down)
        {
            g.setColour (fadeColour (keyColour (note), note));
            g.fillPath (keyShapePath (note));
        }
        else if (hovered)
        {
            g.setColour (keyColour (note).withAlpha (style.hoverAlpha));
            g.fillPath (keyShapePath (note));
        }

        return;
    }

    auto top = juce::Colour (style.blackTop);
    auto bottom = juce::Colour (style.blackBottom);

    if (down)
    {
        const auto overlay = KeyboardRules::withEasedAlpha (fadeColour (keyColour (note), note));
        // The overlay is mixed into both ends of the gradient instead of being filled on top, so
        // the key is filled once and its soft edge is not painted twice.
        top = top.overlaidWith (overlay);
        bottom = bottom.overlaidWith (overlay);
    }
    else if (hovered)
    {
        const auto overlay = KeyboardRules::withEasedAlpha (ThemePalette::keyHoverOverlay);
        top = top.overlaidWith (overlay);
        bottom = bottom.overlaidWith (overlay);
    }

    g.setGradientFill (juce::ColourGradient::vertical (top, area.getY(), bottom, area.getBottom()));
    KeyboardRules::fillRoundedBottom (g, area, style.blackCorner);
}

CachedShadow& DrawnKeyboard::blackKeyShadowFor (juce::uint64 litKeys)
{
    // Each shadow checks its own path, size and scale; this only picks the one most likely valid.
    constexpr size_t maxShadows = 8;

    const auto kept = std::find_if (blackKeyShadows.begin(), blackKeyShadows.end(),
                                    [litKeys] (const BlackKeyShadow& s) { return s.litKeys == litKeys; });

    if (kept != blackKeyShadows.end())
    {
        // The entries run from the longest unused to the latest used. Moving the found one to the
        // end keeps the others in order: A, B, C with A found becomes B, C, A.
        std::rotate (kept, kept + 1, blackKeyShadows.end());
        return *blackKeyShadows.back().shadow;
    }

    // When full, the first entry goes, as it has been unused the longest.
    if (blackKeyShadows.size() >= maxShadows)
        blackKeyShadows.erase (blackKeyShadows.begin());

    // These values only start the layer off; drawBlackKeyPass sets colour, radius and offset
    // before each render. The shadow sits behind a pointer, so the reference returned stays good
    // while entries move within the vector.
    blackKeyShadows.push_back ({ litKeys, std::make_unique<CachedShadow> (std::initializer_list<CachedShadow::Layer> {
                                              CachedShadow::Layer { juce::Colour (0x66000000u), 7, { 0, 2 }, 0 } }) });
    return *blackKeyShadows.back().shadow;
}

void DrawnKeyboard::drawBlackKeyPass (juce::Graphics& g)
{
    const auto glow = isGlowOn();
    const auto kw = getKeyWidth();

    if (! isLitOnly())
    {
        // One shadow path for all black keys: the shadow renderer keeps one blurred mask, which
        // stays valid from paint to paint while the keys do not change.
        juce::Path shadows;
        juce::uint64 litKeys = 1469598103934665603ull;

        for (auto n = getRangeStart(); n <= getRangeEnd(); ++n)
        {
            if (! KeyboardRules::isBlackNote (n))
                continue;

            if (glow && isDrawnDown (n))
            {
                // A glowing key casts no shadow; its note goes into a number that picks the kept
                // shadow instead. The notes come in ascending order, so the same set gives the
                // same number, and the product simply wraps at 64 bits. Adding 1 keeps note 0 from
                // being mixed in as nothing.
                litKeys = (litKeys ^ (juce::uint64) (n + 1)) * 1099511628211ull;
                continue;
            }

            const auto key = getRectangleForKey (n);

            if (! key.isEmpty())
                shadows.addPath (KeyboardRules::roundedBottomPath (key, style.blackCorner));
        }

        if (! shadows.isEmpty())
        {
            auto& shadow = blackKeyShadowFor (litKeys);
            shadow.setColour (0, juce::Colour (0x66000000u));
            // Blur and offset scale with the keys: 20 px keys give a radius of 6 and an offset of
            // 2. Very narrow keys keep at least 2 and 1.
            shadow.setRadius (0, juce::jmax (2, juce::roundToInt (0.3f * kw)));
            shadow.setOffset (0, { 0, juce::jmax (1, juce::roundToInt (0.08f * kw)) });
            shadow.render (g, shadows);
        }
    }

    // The keys are drawn in a second loop, after the shadow of all of them, so no key's shadow
    // falls on another black key.
    for (auto n = getRangeStart(); n <= getRangeEnd(); ++n)
    {
        if (! KeyboardRules::isBlackNote (n))
            continue;

        const auto key = getRectangleForKey (n);

        if (key.isEmpty())
            continue;

        const auto down = isDrawnDown (n);
        const auto hovered = n == hoverNote;

        // An unlit key is its picture, made where the key falls among the pixels.
        if (! isLitOnly() && ! down && ! hovered && whiteKeysPicture.isValid())
        {
            // Each key needs an anchor of its own, since keys of the same size can start at
            // different fractions of a pixel.
            const PixelAnchor anchor (g, key.getPosition());
            const auto& picture = blackKeyPicture (key, anchor);
            anchor.draw (g, picture, picture.getBounds());
            continue;
        }

        drawBlackKeyBody (g, n, key, down, hovered);
    }
}

void DrawnKeyboard::drawKeyEdges (juce::Graphics& g)
{
    // The lines are 1 to 3 px wide: 20 px keys give 0.9, rounded to 1, and 50 px keys give 2.25,
    // rounded to 2.
    const auto lw = juce::jlimit (1, 3, juce::roundToInt (0.045f * getKeyWidth()));
    const auto gap = juce::Colour (style.gapColour);
    // keyEdge scales the gap colour's own alpha: 200 at 0.5 gives 100. Values above 1 may
    // strengthen the lines, up to 255, where a larger number would wrap in eight bits.
    const auto alpha = (juce::uint8) juce::jmin (255, juce::roundToInt ((float) gap.getAlpha() * keyEdge));
    g.setColour (gap.withAlpha (alpha));

    {
        // The clip holds for the lines between white keys only. It is lifted at the end of this
        // block, as the rings below lie partly on the area it cuts out.
        juce::Graphics::ScopedSaveState saved (g);
        juce::RectangleList<int> clip (getLocalBounds());

        // The black keys are taken out so that no line between white keys runs across them. Their
        // rectangles are widened to whole pixels because the clip is made of integers.
        for (auto n = getRangeStart(); n <= getRangeEnd(); ++n)
            if (KeyboardRules::isBlackNote (n))
                clip.subtract (KeyboardRules::wholePixelCover (getRectangleForKey (n)));

        g.reduceClipRegion (clip);

        auto first = true;

        for (auto n = getRangeStart(); n <= getRangeEnd(); ++n)
        {
            if (KeyboardRules::isBlackNote (n))
                continue;

            // A line marks the border between two white keys and is drawn at the left edge of the
            // right one, so the first white key has none.
            if (std::exchange (first, false))
                continue;

            const auto key = getRectangleForKey (n);
            const auto y = juce::roundToInt (key.getY());
            // The line stops short of the rounded corners, where the two keys curve away from each
            // other.
            const auto height = juce::jmax (0, juce::roundToInt (key.getBottom()) - y - juce::roundToInt (style.whiteCorner));
            // Half the width goes to the left of the border: 3 px lines start 1 px before it.
            g.fillRect (juce::roundToInt (key.getX()) - lw / 2, y, lw, height);
        }
    }

    for (auto n = getRangeStart(); n <= getRangeEnd(); ++n)
    {
        if (! KeyboardRules::isBlackNote (n))
            continue;

        const auto key = getRectangleForKey (n);
        const auto flw = (float) lw;
        // The outer shape is wider on both sides and at the bottom but not at the top: with lines
        // of 2, a key 12 px wide gets a shape of 16. Adding the line width to the corner radius
        // keeps the ring evenly thick around the corners.
        auto ring = KeyboardRules::roundedBottomPath ({ key.getX() - flw, key.getY(), key.getWidth() + 2.0f * flw, key.getHeight() + flw },
                                                      flw + style.blackCorner);
        ring.addPath (KeyboardRules::roundedBottomPath (key, style.blackCorner));
        // Under the even-odd rule the area covered by both shapes stays unfilled, which leaves
        // just the ring and does not paint over the key.
        ring.setUsingNonZeroWinding (false);
        g.fillPath (ring);
    }
}
