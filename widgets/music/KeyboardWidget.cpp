/*
 * Shows a piano with an optional header and wheel meters, and turns chords, wheel moves and
 * settings into what they display. Chord snapshots choose the lit notes and are reduced to the
 * values the labels depend on; the labels go either to the child keyboard, for its keys, or into
 * the header painted here. Setters store a value, hand it to the keyboard where needed, and lay
 * out again when the space around the keys may change. Layout goes from meter width and header
 * height to the keyboard's bounds, then its key width. Painting records the switch area that
 * clicks are tested against.
 */
#include "widgets/music/KeyboardWidget.h"

#include "theory/HoldSettings.h"
#include "theory/NoteNames.h"
#include "theory/RomanNumerals.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

#include <algorithm>

namespace
{
    constexpr int unknownQuality = (int) ChordQuality::Unknown;

    /** Pitch bend as the 14-bit value minus 8192, normalised so both full throws give exactly 1. */
    float normalisedBend (int value)
    {
        return value < 0 ? (float) value / 8192.0f : (float) value / 8191.0f;
    }
}

// Hands the member defaults to the keyboard. This cannot be left to the setters: setRange, for
// one, returns early on an unchanged range, so the default 21..108 would not get through.
KeyboardWidget::KeyboardWidget (juce::MidiKeyboardState& state, std::function<void (bool)> setSustainToUse,
                                std::function<bool()> isSustainOnToUse)
    : keyboard (state),
      setSustain (std::move (setSustainToUse)),
      isSustainOn (std::move (isSustainOnToUse))
{
    keyboard.setAvailableRange (kbLow, kbHigh);
    keyboard.setScrollButtonsVisible (false);
    keyboard.setOctaveForMiddleC (4);
    keyboard.setStyle (findKeyboardStyle (kbStyle));
    keyboard.setFontName (getFontName());
    keyboard.setKeyColourMode (kbKeyColor);
    keyboard.setKeyEdge (kbKeyEdge);
    keyboard.setFadeSustained (kbSustainFade);
    // Pairs with tick(), which asks the keyboard for a new snapshot.
    keyboard.setRefreshedByOwner (true);
    addAndMakeVisible (keyboard);
}

KeyboardWidget::~KeyboardWidget() = default;

void KeyboardWidget::tick()
{
    // The canvas ticks a shown widget once a frame; the keys repaint with that frame.
    keyboard.refreshSnapshot();
}

//==============================================================================
bool KeyboardWidget::acceptsMidiInput() const   { return true; }
bool KeyboardWidget::supportsNoteNames() const  { return true; }

void KeyboardWidget::setMidiInput (const juce::String& identifier, const juce::String& name)
{
    // Comes first because the branch below reads the device id.
    setMidiInputBase (identifier, name);

    // With an own device the keys stop following the application at once and wait for the
    // device's first snapshot.
    if (getMidiDeviceId().isEmpty())
        keyboard.clearDisplayNotes();
    else
        keyboard.setDisplayNotes ({});
}

void KeyboardWidget::setWheels (int pitchBend, int modWheel)
{
    if (pitchBend == bendValue && modWheel == modValue)
        return;

    bendValue = pitchBend;
    modValue = modWheel;
    applyBend();

    // The meters are the only thing this widget itself draws from the wheel values, so just their
    // column below the header is repainted; the keys get the bend through applyBend().
    if (kbWheelStrips)
    {
        const auto header = headerHeight();
        repaint (0, header, wheelWidth(), juce::jmax (0, getHeight() - header));
    }
}

void KeyboardWidget::accentChanged()
{
    keyboard.clearGlowCaches();
    repaint();
}

void KeyboardWidget::namingChanged()
{
    keyboard.setNaming (effectiveNaming(), getKeyIndex());
    updateLabels();
    resized();
}

void KeyboardWidget::fontChanged()
{
    keyboard.setFontName (getFontName());
    repaint();
}

int KeyboardWidget::effectiveNaming() const
{
    return getEffectiveNoteNames();
}

//==============================================================================
void KeyboardWidget::chordChanged (const ChordSnapshot& snapshot)
{
    // The snapshot's notes are set explicitly when they can differ from what the application
    // plays: with an own device, a differing held chord or a kept bass. Otherwise the keys go back
    // to following the application.
    if (getMidiDeviceId().isNotEmpty() || snapshot.heldDiffers || snapshot.bassKept)
        keyboard.setDisplayNotes (snapshot.soundingNotes);
    else
        keyboard.clearDisplayNotes();

    // Pressed notes and fading are passed on before the early return below, since they can change
    // while the chord and its labels stay the same.
    keyboard.setPressedNotes (snapshot.pressedNotes);
    keyboard.setFadeAll (snapshot.showingHeld && isHoldFadeHeld());

    const auto& reading = snapshot.reading;
    // A root without a known quality counts as unnamed. Intervals and spelling are then emptied,
    // so leftovers in the reading can neither reach a label nor make the comparison below see a
    // change.
    const auto named = reading.root >= 0 && reading.quality != ChordQuality::Unknown;
    const auto quality = named ? (int) reading.quality : unknownQuality;
    const auto intervals = named ? reading.intervals : IntervalSet {};
    const auto spelling = named ? reading.spelling : SpellingMap {};

    if (snapshot.soundingNotes == labelNotes && reading.root == chordRoot && quality == chordQuality
        && intervals == chordIntervals && spelling == chordSpelling)
        return;

    labelNotes = snapshot.soundingNotes;
    // The root is kept even for an unnamed chord, so labelFor() still counts degrees from it; only
    // a negative root makes it use the key's tonic.
    chordRoot = reading.root;
    chordQuality = quality;
    chordIntervals = intervals;
    chordSpelling = spelling;
    updateLabels();

    if (kbShowNoteNames)
        repaint();
}

// Tries the degree first in modes 1 and 2 and falls back to the note name when there is no degree
// text. Negative notes are answered before the modulo, because in C++ -1 % 12 is -1 and not a
// pitch class.
juce::String KeyboardWidget::labelFor (int note) const
{
    if (note < 0)
        return "?";

    const auto pc = note % 12;

    if (kbNoteLabelMode == 1 || kbNoteLabelMode == 2)
    {
        const auto root = chordRoot >= 0 ? chordRoot : NoteNames::keyAt (getKeyIndex()).tonic;
        const auto degree = degreeLabelFor (pc, root, (ChordQuality) chordQuality, chordIntervals,
                                            kbNoteLabelMode == 2, chordSpelling);

        if (degree.isNotEmpty())
            return degree;
    }

    return NoteNames::pitchClassName (pc, effectiveNaming(), getKeyIndex());
}

// Fills the map only when labels belong on the keys. With names hidden or placed in the header the
// map stays empty, and passing it on still matters, as it replaces the labels set earlier.
void KeyboardWidget::updateLabels()
{
    std::map<int, juce::String> labels;

    if (kbShowNoteNames && kbLabelPlacement == 1)
        for (auto note : labelNotes)
            if (note >= keyboard.getRangeStart() && note <= keyboard.getRangeEnd())
                labels[note] = labelFor (note);

    // The widest possible label fixes the size, so labels keep their size from chord to chord.
    const auto sizing = kbNoteLabelMode == 1 ? juce::String ("bXIII")
                      : kbNoteLabelMode == 2 ? juce::String ("#11")
                                             : NoteNames::widestName (effectiveNaming(), getKeyIndex());
    keyboard.setLabelSizingText (sizing);
    keyboard.setKeyLabels (labels);
}

//==============================================================================
void KeyboardWidget::setRange (int low, int high)
{
    // Stopping low at 126 leaves room for one more key, so the range has at least two notes and
    // stays within 0..127: setRange (200, 0) gives 126..127, and setRange (60, 60) gives 60..61.
    const auto newLow = juce::jlimit (0, 126, low);
    const auto newHigh = high <= newLow ? newLow + 1 : juce::jmin (high, 127);

    if (newLow == kbLow && newHigh == kbHigh)
        return;

    kbLow = newLow;
    kbHigh = newHigh;
    // The keyboard needs the new range first: updateLabels() filters notes by it and resized()
    // derives the key width from it.
    keyboard.setAvailableRange (kbLow, kbHigh);
    updateLabels();
    resized();
    repaint();
}

void KeyboardWidget::setStyleByName (const juce::String& name)
{
    // The name is stored even if no style matches, so saving writes it back unchanged while the
    // keys show the first style.
    kbStyle = name;
    keyboard.setStyle (findKeyboardStyle (name));
}

void KeyboardWidget::setKeyColour (int mode)
{
    kbKeyColor = juce::jlimit (-1, 7, mode);
    keyboard.setKeyColourMode (kbKeyColor);
}

void KeyboardWidget::setKeyEdge (float value)
{
    // NaN would slip through jlimit, as comparisons with it are false. Infinities are ignored too,
    // not clamped.
    if (! std::isfinite (value))
        return;

    kbKeyEdge = juce::jlimit (0.0f, 1.0f, value);
    keyboard.setKeyEdge (kbKeyEdge);
}

void KeyboardWidget::setSustainFade (bool on)
{
    kbSustainFade = on;
    keyboard.setFadeSustained (on);
}

void KeyboardWidget::setShowSustain (bool on)
{
    if (on == kbShowSustain)
        return;

    kbShowSustain = on;
    // Without labels above the keys, the switch alone decides whether there is a header, so the
    // keys must move up or down.
    resized();
    repaint();
}

void KeyboardWidget::setWheelStrips (bool on)
{
    if (on == kbWheelStrips)
        return;

    kbWheelStrips = on;
    resized();
    repaint();
}

void KeyboardWidget::setShowNoteNames (bool on)
{
    if (on == kbShowNoteNames)
        return;

    kbShowNoteNames = on;
    updateLabels();
    resized();
    repaint();
}

void KeyboardWidget::setLabelPlacement (int placement)
{
    const auto p = juce::jlimit (0, 1, placement);

    if (p == kbLabelPlacement)
        return;

    kbLabelPlacement = p;
    updateLabels();
    resized();
    repaint();
}

void KeyboardWidget::setLabelMode (int mode)
{
    const auto m = juce::jlimit (0, 2, mode);

    if (m == kbNoteLabelMode)
        return;

    kbNoteLabelMode = m;
    // No new layout is needed here: the header height depends on the key width, not on what the
    // labels say.
    updateLabels();

    if (kbShowNoteNames)
        repaint();
}

void KeyboardWidget::setShowOctaves (bool on)
{
    kbShowOctaves = on;
    keyboard.setShowOctaveLabels (on);
}

void KeyboardWidget::setBendGlide (bool on)
{
    if (on == kbBendGlide)
        return;

    kbBendGlide = on;
    applyBend();
}

void KeyboardWidget::setBendRange (int semitones)
{
    const auto s = juce::jlimit (1, 48, semitones);

    if (s == kbBendRange)
        return;

    kbBendRange = s;
    applyBend();
}

void KeyboardWidget::setBendMode (int mode)
{
    const auto m = mode == 1 ? 1 : 0;

    if (m == kbBendMode)
        return;

    kbBendMode = m;
    keyboard.setBendMode (m);
}

// Called when the wheel, the glide switch or the range changes. With a range of 2, a bend of -4096
// gives 2 x -0.5 = -1 semitone. With glide off it sends 0, which also undoes a bend still in
// effect.
void KeyboardWidget::applyBend()
{
    keyboard.setBend (kbBendGlide ? (float) kbBendRange * normalisedBend (bendValue) : 0.0f);
}

//==============================================================================
juce::Rectangle<float> KeyboardWidget::keyBoundsInWidget (int note) const
{
    if (note < keyboard.getRangeStart() || note > keyboard.getRangeEnd())
        return {};

    return keyboard.getRectangleForKey (note).translated ((float) keyboard.getX(), (float) keyboard.getY());
}

juce::Colour KeyboardWidget::noteColourOpaque (int note) const
{
    return keyboard.noteColour (note).withAlpha (1.0f);
}

int KeyboardWidget::whiteKeysInRange() const
{
    return KeyboardRules::countWhiteKeys (keyboard.getRangeStart(), keyboard.getRangeEnd());
}

int KeyboardWidget::wheelWidth() const
{
    if (! kbWheelStrips)
        return 0;

    // A height of 150 gives 30 pixels; 60 would give 12 and is raised to 18, 300 would give 60 and
    // is cut to 56.
    return juce::jlimit (18, 56, KeyboardRules::roundHalfEven (0.2 * getHeight()));
}

int KeyboardWidget::headerHeight() const
{
    const auto height = getHeight();

    if (! labelsAbove())
        return kbShowSustain ? juce::jlimit (16, 44, KeyboardRules::roundHalfEven (0.16 * height)) : 0;

    // resized() needs this height before it sets the key width, so the width is estimated from the
    // widget instead of asked from the keyboard. For 21..108, with 52 white keys, in 1041 pixels
    // without meters: 1040 / 52 = 20 per key, font 12.4, header 31.
    const auto n = KeyboardRules::countWhiteKeys (kbLow, kbHigh);
    const auto available = getWidth() - wheelWidth();
    const auto kw = (n == 0 || available < 1) ? 12.0f : (float) (available - 1) / (float) n;
    const auto f = juce::jlimit (9.0f, 28.0f, 0.62f * kw);
    // The header takes at most half the widget, but the upper limit never drops below 24, because
    // jlimit needs its limits in order.
    return juce::jlimit (24, juce::jmax (24, height / 2), KeyboardRules::roundHalfEven (2.5 * f));
}

float KeyboardWidget::headerFontSize() const
{
    return juce::jlimit (9.0f, 28.0f, 0.62f * keyboard.getKeyWidth());
}

void KeyboardWidget::resized()
{
    const auto ww = wheelWidth();
    const auto hh = headerHeight();
    // Bounds come before the key width, which is worked out from the keyboard's new width.
    keyboard.setBounds (ww, hh, juce::jmax (0, getWidth() - ww), juce::jmax (0, getHeight() - hh));

    // Every key fits, with one pixel to spare on the right, so the keys never scroll. The span is
    // the number of white keys, less when the range starts or ends on a black key, which would
    // otherwise run past the right edge.
    const auto n = whiteKeysInRange();
    const auto span = KeyboardRules::rangeWidthInKeys (keyboard.getRangeStart(), keyboard.getRangeEnd(),
                                                       keyboard.getBlackNoteWidthProportion());

    if (n > 0 && keyboard.getWidth() > 0 && span > 0.0f)
        keyboard.setKeyWidth (juce::jmax (4.0f, (float) (keyboard.getWidth() - 1) / span));
}

//==============================================================================
std::vector<KeyboardWidget::HeaderLabel> KeyboardWidget::headerLabels (const juce::Font& font) const
{
    std::vector<HeaderLabel> labels;

    for (auto note : labelNotes)
    {
        if (note < keyboard.getRangeStart() || note > keyboard.getRangeEnd())
            continue;

        const auto key = keyboard.getRectangleForKey (note);

        if (key.isEmpty())
            continue;

        HeaderLabel label;
        label.text = labelFor (note);
        label.centreX = key.getX() + key.getWidth() / 2.0f + (float) keyboard.getX();
        // Three pixels of padding on each side keep neighbours in a row at least 6 pixels apart.
        label.halfWidth = exactTextWidth (font, label.text) / 2.0f + 3.0f;
        labels.push_back (label);
    }

    // The row search below remembers just the right end of each row, so it relies on labels
    // arriving from left to right.
    std::stable_sort (labels.begin(), labels.end(), [] (const auto& a, const auto& b) { return a.centreX < b.centreX; });

    std::vector<float> rowEnds;

    for (auto& label : labels)
    {
        const auto left = label.centreX - label.halfWidth;
        auto row = 0;

        // With half widths of 10 and centres 100, 112 and 140, the first label fills row 0 up to
        // 110. The second starts at 102 and goes to row 1; the third starts at 130 and fits row 0
        // again.
        while (row < (int) rowEnds.size() && rowEnds[(size_t) row] > left)
            ++row;

        if (row == (int) rowEnds.size())
            rowEnds.push_back (0.0f);

        rowEnds[(size_t) row] = label.centreX + label.halfWidth;
        label.row = row;
    }

    return labels;
}

void KeyboardWidget::paint (juce::Graphics& g)
{
    // Cleared on every paint and set again only where the switch is drawn, so a hidden switch
    // cannot be clicked.
    sustainButtonArea = {};
    paintWheels (g);
    paintHeader (g);
}

void KeyboardWidget::paintWheels (juce::Graphics& g)
{
    const auto ww = wheelWidth();
    const auto header = headerHeight();
    const auto below = getHeight() - header;
    // Two equal strips with 3 pixels before, between and after them. A width of 30 gives gap 24
    // and sw 10.5: bend from 3 to 13.5, modulation from 16.5 to 27.
    const auto gap = (float) juce::jmax (0, ww - 6);
    const auto sw = (gap - 3.0f) / 2.0f;

    if (! kbWheelStrips || ww <= 0 || below <= 8 || sw < 3.0f)
        return;

    const auto corner = juce::jmin (sw / 2.0f, 4.0f);
    const auto y0 = (float) header + 4.0f;
    const auto sh = (float) juce::jmax (0, getHeight() - header - 8);
    const auto modGap = juce::jmin (gap - sw, 3.0f);
    const juce::Rectangle<float> bendStrip { 3.0f, y0, sw, sh };
    const juce::Rectangle<float> modStrip { sw + 3.0f + modGap, y0, juce::jmin (gap - sw - modGap, sw), sh };
    const auto& accent = getEffectiveAccentPaint();

    for (const auto& strip : { bendStrip, modStrip })
    {
        g.setColour (ThemePalette::textPrimary.withAlpha ((juce::uint8) 0x1a));
        g.fillRoundedRectangle (strip, corner);
        g.setColour (ThemePalette::textPrimary.withAlpha ((juce::uint8) 0x38));
        g.drawRoundedRectangle (strip, corner, 1.0f);
    }

    const auto b = normalisedBend (bendValue);
    const auto cy = y0 + sh / 2.0f;

    if (std::abs (b) > 0.001f)
    {
        // y grows downwards, so an upward bend ends above the centre: b = 0.5 on a 100 pixel strip
        // covers the 25 pixels over it. The colour position runs from 0 at full down to 1 at full
        // up.
        const auto end = cy - b * sh / 2.0f;
        const auto bar = juce::Rectangle<float> (3.0f, juce::jmin (cy, end), sw, std::abs (end - cy));
        g.setColour (juce::Colour (colourAtPosition (accent, 0.5f + 0.5f * b)));
        g.fillRoundedRectangle (bar, juce::jmin (bar.getHeight() / 2.0f, corner));
    }

    // Drawn after the bar so the rest position stays visible on top of it.
    g.setColour (ThemePalette::textPrimary.withAlpha ((juce::uint8) 0x73));
    g.fillRect (juce::Rectangle<float> (4.0f, cy - 0.5f, sw - 2.0f, 1.0f));

    const auto m = (float) juce::jlimit (0, 127, modValue) / 127.0f;

    if (m > 0.0f)
    {
        const auto barHeight = m * sh;
        const auto bar = modStrip.withTop (modStrip.getBottom() - barHeight);
        g.setColour (juce::Colour (colourAtPosition (accent, m)));
        g.fillRoundedRectangle (bar, juce::jmin (barHeight / 2.0f, corner));
    }
}

void KeyboardWidget::paintHeader (juce::Graphics& g)
{
    const auto header = headerHeight();

    if (header <= 0)
        return;

    const auto hh = juce::jmin (getHeight(), header);

    if (labelsAbove() && ! labelNotes.empty())
    {
        const auto f = headerFontSize();
        const auto font = getFont (f, 500);
        const auto labels = headerLabels (font);
        auto rows = 0;

        for (const auto& label : labels)
            rows = juce::jmax (rows, label.row + 1);

        if (rows > 0)
        {
            // Rows shrink to share the header: at height 31 and font 12.4 a single row takes 16.4
            // pixels, two rows 15.5 each. Row 0 lies at the bottom, next to the keys.
            const auto rowHeight = juce::jmin ((float) header / (float) rows, f + 4.0f);
            g.setFont (font);
            g.setColour (ThemePalette::textPrimary);

            for (const auto& label : labels)
            {
                // The box may be wider than the space headerLabels() reserved; the text is
                // centred, so it stays over its key.
                const auto boxWidth = juce::jmax (2.0f * label.halfWidth, juce::jmax (2.2f * f, 32.0f));
                const auto top = (float) hh - (float) (label.row + 1) * rowHeight;
                const auto box = juce::Rectangle<float> (label.centreX - boxWidth / 2.0f, top, boxWidth, rowHeight)
                                     .getSmallestIntegerContainer();
                g.drawText (label.text, box, juce::Justification::centred, false);
            }
        }
    }

    if (kbShowSustain)
    {
        const auto on = isSustainOn != nullptr && isSustainOn();
        // The switch keeps to the top 20 pixels, however tall the labels make the header.
        const auto rh = (float) juce::jlimit (0, 20, header);
        const auto ds = juce::jmin (0.4f * (float) header, 20.0f);
        const juce::Rectangle<float> dot { 6.0f, (rh - ds) / 2.0f, ds, ds };

        if (on)
        {
            g.setColour (ThemePalette::accent);
            g.fillEllipse (dot);
        }
        else
        {
            g.setColour (ThemePalette::scrollbarThumb);
            g.drawEllipse (dot, 1.5f);
        }

        const auto font = getFont (juce::jlimit (11.0f, 24.0f, 0.4f * (float) header), 500);
        const auto roundedDot = juce::roundToInt (ds);
        const auto tw = getWidth() >= 13 ? juce::jmax (0, (getWidth() - 12) - roundedDot - 6) : 0;
        g.setFont (font);
        g.setColour (on ? ThemePalette::textPrimary : ThemePalette::textSecondary);
        g.drawText ("Sustain", juce::Rectangle<float> ((float) (roundedDot + 12), 0.0f, (float) tw, rh),
                    juce::Justification::centredLeft, false);

        // Covers dot, gap and text over the full header height, so clicks below the drawn text
        // count too. A dot of 13 and a text of 50 give x 6 to 79.
        sustainButtonArea = { 6, 0, roundedDot + juce::jmin (juce::roundToInt (exactTextWidth (font, "Sustain")) + 4, tw) + 6, hh };
    }
}

// The widget keeps no sustain state of its own: it asks for the current one, requests the
// opposite, and the repaint asks again.
void KeyboardWidget::mouseDown (const juce::MouseEvent& e)
{
    if (kbShowSustain && setSustain != nullptr && isSustainOn != nullptr
        && sustainButtonArea.contains (e.getEventRelativeTo (this).getPosition()))
    {
        setSustain (! isSustainOn());
        repaint();
    }
}
