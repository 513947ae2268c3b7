/*
 * Shows and operates a metronome as a strip of up to four segments: tap, tempo, time signature and
 * beat lights. resized turns the sizes from computeMetrics into rectangles, and painting and hit
 * testing both work from those. Clicks, drags, the wheel and typed values write to the metronome,
 * while a timer polls it and repaints when what it reports has changed. A single text editor
 * serves all three number fields; editKind says which one it stands over.
 */
#include "ui/MetronomeBar.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <array>
#include <cmath>

namespace
{
    // Kept in ascending order, since dragging and the wheel move by index and expect a higher
    // index to mean a larger denominator.
    constexpr std::array<int, 5> denominators { 1, 2, 4, 8, 16 };
    constexpr juce::uint32 beatGreen = 0xFF3DDC8Au;
    constexpr int pollIntervalMs = 33;
    constexpr int dragThreshold = 2;      // pixels a press may move and still count as a click
    constexpr int numeratorDragStep = 8;  // pixels per step of the numerator
    constexpr int denominatorDragStep = 10;

    /** A typed decimal: digits with at most one point and at least one digit; -1 otherwise. */
    double parseTypedDecimal (const juce::String& text)
    {
        int digits = 0, points = 0;

        // "120.5" and ".5" pass; "." has no digit, "1.2.3" has two points, and a sign or a space
        // ends the scan at once.
        for (auto c : text)
        {
            if (c == '.')
                ++points;
            else if (juce::CharacterFunctions::isDigit (c))
                ++digits;
            else
                return -1.0;
        }

        if (digits == 0 || points > 1)
            return -1.0;

        return std::strtod (text.toRawUTF8(), nullptr);
    }

    /** A typed whole number of at most nine digits; -1 otherwise. */
    int parseTypedInteger (const juce::String& text)
    {
        // Nine digits reach at most 999999999, which fits an int, so the loop below cannot
        // overflow.
        if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
            return -1;

        int value = 0;
        for (auto c : text)
            value = value * 10 + (int) (c - '0');

        return value;
    }

    // Halves go towards positive infinity: 2.5 becomes 3 and -2.5 becomes -2.
    int roundHalfUp (double value)
    {
        return (int) std::floor (value + 0.5);
    }
}

MetronomeBar::MetronomeBar (Metronome& m)
    : metronome (m)
{
    editor.setJustification (juce::Justification::centred);
    applyEditorColours();
    // Return and losing the focus both keep the typed value; Escape alone discards it.
    editor.onReturnKey = [this] { commitEdit(); };
    editor.onFocusLost = [this] { commitEdit(); };
    editor.onEscapeKey = [this] { cancelEdit(); };
    // Added hidden; beginEdit shows it.
    addChildComponent (editor);

    startTimer (pollIntervalMs);
}

MetronomeBar::~MetronomeBar()
{
    stopTimer();
}

//==============================================================================
void MetronomeBar::setFontName (const juce::String& name)
{
    // The second test matters on a first call: even with an unchanged or empty name it has to go
    // on, because useWidgetFont switches fontInChain to the widget override.
    if (name == fontName && useWidgetFont)
        return;

    fontName = name;
    useWidgetFont = true;
    // Segment widths are measured from the text, so a new font needs a new layout as well as a
    // repaint.
    resized();
    repaint();
}

// The first name that is not empty wins: the bar's own font, then the widget or UI override, then
// the embedded typefaces. monoLast matters only at that last stage; a named family is used for
// labels and numbers alike.
juce::Font MetronomeBar::fontInChain (float height, int weight, bool monoLast) const
{
    if (fontName.isNotEmpty())
        return fontForFamily (fontName, height, weight);

    const auto appFont = useWidgetFont ? getWidgetFontOverride() : getUiFontOverride();

    if (appFont.isNotEmpty())
        return fontForFamily (appFont, height, weight);

    auto& embedded = EmbeddedFonts::get();
    return fontFromTypeface (monoLast ? embedded.monoForWeight (weight) : embedded.sansForWeight (weight), height);
}

juce::Font MetronomeBar::labelFont (float height) const
{
    return fontInChain (height, 500, false);
}

juce::Font MetronomeBar::numberFont (float height) const
{
    return fontInChain (height, 600, true);
}

// A fixed height also switches numbers to the label font. Otherwise the height is the one resized
// stored last, which is why computeMetrics, still working the heights out, builds its fonts
// itself.
juce::Font MetronomeBar::valueFont() const
{
    return fixedFontHeight > 0.0f ? labelFont (fixedFontHeight) : numberFont (valueFontHeight);
}

juce::Font MetronomeBar::tempoFont() const
{
    return fixedFontHeight > 0.0f ? labelFont (fixedFontHeight) : numberFont (tempoFontHeight);
}

juce::Font MetronomeBar::fontForZone (int kind) const
{
    return kind == editingTempo ? tempoFont() : valueFont();
}

//==============================================================================
MetronomeBarMetrics MetronomeBar::computeMetrics (int h) const
{
    // Derives every size from the height and the fonts, without touching the bar's state, so
    // preferredWidth can ask about a height the bar does not have. With no fixed font, a height of
    // 40 gives a margin and gap of 6, an inner height of 28, and font heights of 14.56 for the
    // tempo, 11.2 for labels and 12.88 for values.
    MetronomeBarMetrics m;

    const auto r = roundHalfUp (h * 0.16);
    m.margin = juce::jlimit (3, 14, r);
    m.gap = juce::jlimit (5, 16, r);

    auto inner = h - 2 * m.margin;
    // In effect a minimum of 8. It covers heights too small for the margins: at 0 the margin is
    // still 3 and inner would be -6.
    if (inner < 9)
        inner = 8;

    if (fixedFontHeight > 0.0f)
    {
        m.tempoFontHeight = m.labelFontHeight = m.valueFontHeight = fixedFontHeight;
    }
    else
    {
        m.tempoFontHeight = juce::jlimit (13.0f, 40.0f, 0.52f * (float) inner);
        m.labelFontHeight = juce::jlimit (10.0f, 22.0f, 0.4f * (float) inner);
        m.valueFontHeight = juce::jlimit (11.0f, 26.0f, 0.46f * (float) inner);
    }

    m.innerMargin = juce::jlimit (5, 16, roundHalfUp (0.6 * m.labelFontHeight));

    const auto fixed = fixedFontHeight > 0.0f;
    const auto value = fixed ? labelFont (m.valueFontHeight) : numberFont (m.valueFontHeight);
    const auto tempoText = fixed ? labelFont (m.tempoFontHeight) : numberFont (m.tempoFontHeight);
    const auto insets = 2 * m.innerMargin + 12;

    m.tapWidth = textWidth (labelFont (m.labelFontHeight), "Tap") + insets;
    // Sample texts are measured instead of the current values, so the segments do not shift as the
    // numbers change.
    m.signatureWidth = textWidth (value, "16 / 16") + insets;
    m.tempoWidth = textWidth (tempoText, "000.00") + insets;

    const auto d = juce::jlimit (6, 18, roundHalfUp (0.5 * inner));
    // Two dots of diameter d with half a diameter between them, the spacing drawBeatLights uses.
    // With d = 14 and an inner margin of 7 this is 35 + 14 = 49.
    m.beatsWidth = roundHalfUp (2.5 * d) + 2 * m.innerMargin;
    return m;
}

// The smallest width at which resized keeps all four segments at this height: less the margins it
// is exactly the sum tested there for the tap segment.
int MetronomeBar::preferredWidth (int height) const
{
    const auto m = computeMetrics (height);
    return m.beatsWidth + 3 * m.gap + 2 * m.margin + m.signatureWidth + m.tempoWidth + m.tapWidth;
}

// Segments that resized left out are empty rectangles and can't be hit. The slash and the inner
// margins of the signature belong to neither number and give none.
int MetronomeBar::hitZone (int x, int y) const
{
    const juce::Point<int> p (x, y);

    if (tapArea.contains (p))          return tap;
    if (numeratorArea.contains (p))    return numerator;
    if (denominatorArea.contains (p))  return denominator;
    if (tempoArea.contains (p))        return tempo;
    if (beatsArea.contains (p))        return beats;
    return none;
}

int MetronomeBar::denominatorIndex (int value)
{
    auto best = 0;

    // The strict comparison keeps the earlier entry on a tie, so 3 maps to 2 and 6 to 4. The
    // subtraction is done in long long so that an extreme value cannot overflow it.
    for (int i = 1; i < (int) denominators.size(); ++i)
        if (std::abs ((long long) denominators[(size_t) i] - value) < std::abs ((long long) denominators[(size_t) best] - value))
            best = i;

    return best;
}

// Indexes beyond either end are clamped, so callers can add steps freely and stop at 1 or 16.
int MetronomeBar::denominatorAt (int index)
{
    return denominators[(size_t) juce::jlimit (0, (int) denominators.size() - 1, index)];
}

//==============================================================================
void MetronomeBar::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto m = computeMetrics (h);

    // Stored before anything below calls valueFont or fontForZone, which read these heights.
    tempoFontHeight = m.tempoFontHeight;
    labelFontHeight = m.labelFontHeight;
    valueFontHeight = m.valueFontHeight;

    // A segment that does not fit stays empty, and drawing and hit testing skip it on that
    // account.
    tapArea = signatureArea = numeratorArea = denominatorArea = tempoArea = beatsArea = {};

    const auto avail = juce::jmax (w - 2 * m.margin, 0);
    // When space runs out the tap segment goes first, then the signature; tempo and beats stay
    // whatever the width. With widths of 60, 80, 90 and 49 for tap, tempo, signature and beats and
    // a gap of 6, all four need 297 and the last three 231, so 250 drops only the tap.
    const auto withTap = avail >= m.tapWidth + m.tempoWidth + m.signatureWidth + m.beatsWidth + 3 * m.gap;
    const auto withSignature = withTap || avail >= m.tempoWidth + m.signatureWidth + m.beatsWidth + 2 * m.gap;

    struct Segment
    {
        juce::Rectangle<int>* area;
        int width;
    };

    // The order of adding is the order from left to right.
    juce::Array<Segment> taken;
    if (withTap)        taken.add ({ &tapArea, m.tapWidth });
    taken.add ({ &tempoArea, m.tempoWidth });
    if (withSignature)  taken.add ({ &signatureArea, m.signatureWidth });
    taken.add ({ &beatsArea, m.beatsWidth });

    auto total = m.gap * (taken.size() - 1);
    for (const auto& s : taken)
        total += s.width;

    // Spare room is split evenly on both sides. Without any, the row starts at the margin and may
    // run past the right edge.
    auto x = m.margin + (avail > total ? (avail - total) / 2 : 0);
    const auto segmentHeight = juce::jmax (h - 2 * m.margin, 0);

    for (const auto& s : taken)
    {
        *s.area = { x, m.margin, s.width, segmentHeight };
        x += s.width + m.gap;
    }

    if (! signatureArea.isEmpty())
    {
        auto s = textWidth (valueFont(), " / ");
        // Splits the signature into numerator, slash and denominator. With 65 pixels and a slash
        // of 10, the numerator gets 27 and the denominator the remaining 28.
        const auto a = juce::jmax (signatureArea.getWidth() - 2 * m.innerMargin, 0);
        auto nw = (a - s) / 2;
        if (nw < 9)
            nw = 8;
        // The minimum of 8 may exceed what there is, so the numerator is capped first and the
        // slash then takes no more than is left. This keeps the denominator's width from going
        // negative: 20 pixels with a slash of 10 give 8, 10 and 2.
        nw = juce::jmin (nw, a);
        s = juce::jmin (s, a - nw);

        numeratorArea = { signatureArea.getX() + m.innerMargin, signatureArea.getY(), nw, signatureArea.getHeight() };
        denominatorArea = { signatureArea.getX() + m.innerMargin + nw + s, signatureArea.getY(), a - nw - s,
                            signatureArea.getHeight() };
    }

    // Keeps an open editor over its field when the bar changes size. beginEdit relies on this too
    // for placing the editor.
    if (editKind != notEditing)
    {
        const auto area = editKind == editingTempo ? tempoArea
                        : editKind == editingNumerator ? numeratorArea
                                                       : denominatorArea;
        editor.setBounds (area);
        editor.applyFontToAllText (fontForZone (editKind));
    }
}

// The editor holds its own copies of the colours, so they have to be handed over again; the layout
// is redone because the font overrides may differ as well.
void MetronomeBar::lookAndFeelChanged()
{
    applyEditorColours();
    resized();
    repaint();
}

void MetronomeBar::applyEditorColours()
{
    editor.setColour (juce::TextEditor::backgroundColourId, ThemePalette::fieldBackground);
    editor.setColour (juce::TextEditor::outlineColourId, ThemePalette::accent);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, ThemePalette::accent);
    editor.setColour (juce::TextEditor::textColourId, ThemePalette::textPrimary);
    // Setting the text colour affects only text entered later; what is already in the editor is
    // recoloured here.
    editor.applyColourToAllText (ThemePalette::textPrimary);
}

//==============================================================================
void MetronomeBar::drawSegment (juce::Graphics& g, juce::Rectangle<int> area, bool highlighted) const
{
    if (area.isEmpty())
        return;

    const auto r = area.toFloat();
    g.setColour (ThemePalette::fieldBackground);
    g.fillRoundedRectangle (r, 4.0f);

    if (highlighted)
    {
        g.setColour (ThemePalette::controlSelected);
        g.fillRoundedRectangle (r, 4.0f);
    }

    g.setColour (ThemePalette::controlBorder);
    // Moved in by half a pixel so that the one-pixel outline falls wholly inside the area; the
    // width and height are kept from going negative in tiny segments.
    g.drawRoundedRectangle ({ r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                              juce::jmax (r.getHeight() - 1.0f, 0.0f) },
                            4.0f, 1.0f);
}

void MetronomeBar::paint (juce::Graphics& g)
{
    // Two separate conditions mute the numbers: following covers the tap label and the tempo, a
    // clock source other than ownClock the time signature.
    const auto locked = metronome.following.load (std::memory_order_relaxed);
    const auto source = metronome.clockSource.load (std::memory_order_relaxed);
    const auto textColour = locked ? ThemePalette::textMuted : ThemePalette::textPrimary;
    const auto typing = editor.isVisible();

    if (! tapArea.isEmpty())
    {
        drawSegment (g, tapArea, pressZone == tap);
        g.setColour (textColour);
        g.setFont (labelFont (labelFontHeight));
        g.drawText ("Tap", tapArea, juce::Justification::centred, false);
    }

    // A field under the open editor is not drawn.
    if (! tempoArea.isEmpty() && ! (typing && editKind == editingTempo))
    {
        drawSegment (g, tempoArea, false);
        g.setColour (textColour);
        g.setFont (tempoFont());
        g.drawText (juce::String (metronome.effectiveBpm.load (std::memory_order_relaxed), 2), tempoArea,
                    juce::Justification::centred, false);

        if (locked)
        {
            g.setColour (ThemePalette::accent);
            g.setFont (numberFont (juce::jlimit (7.0f, 11.0f, 0.32f * tempoFontHeight)));
            // Tells where a followed tempo comes from, in small type in the segment's top right
            // corner.
            g.drawText (source == Metronome::hostClock ? "HOST" : "FILE",
                        juce::Rectangle<int> (tempoArea.getX() + 4, tempoArea.getY() + 3,
                                              juce::jmax (tempoArea.getWidth() - 8, 0),
                                              juce::jmax (tempoArea.getHeight() - 6, 0)),
                        juce::Justification::topRight, false);
        }
    }

    if (! signatureArea.isEmpty())
    {
        // Pressing either number highlights the whole signature.
        drawSegment (g, signatureArea, pressZone == numerator || pressZone == denominator);
        g.setFont (valueFont());

        const auto valueColour = source != Metronome::ownClock ? ThemePalette::textMuted : ThemePalette::textPrimary;

        if (! (typing && editKind == editingNumerator))
        {
            g.setColour (valueColour);
            // Right-aligned against the slash with two pixels of space; the denominator mirrors
            // this from the other side.
            g.drawText (juce::String (metronome.effectiveNumerator.load (std::memory_order_relaxed)),
                        numeratorArea.withWidth (juce::jmax (numeratorArea.getWidth() - 2, 0)),
                        juce::Justification::centredRight, false);
        }

        g.setColour (ThemePalette::textSecondary);
        g.drawText ("/", juce::Rectangle<int> (numeratorArea.getRight(), signatureArea.getY(),
                                               denominatorArea.getX() - numeratorArea.getRight(), signatureArea.getHeight()),
                    juce::Justification::centred, false);

        if (! (typing && editKind == editingDenominator))
        {
            g.setColour (valueColour);
            g.drawText (juce::String (metronome.effectiveDenominator.load (std::memory_order_relaxed)),
                        juce::Rectangle<int> (denominatorArea.getX() + 2, denominatorArea.getY(),
                                              juce::jmax (denominatorArea.getWidth() - 2, 0), denominatorArea.getHeight()),
                        juce::Justification::centredLeft, false);
        }
    }

    drawBeatLights (g);
}

void MetronomeBar::drawBeatLights (juce::Graphics& g)
{
    if (beatsArea.isEmpty())
        return;

    const auto running = metronome.isRunning();
    drawSegment (g, beatsArea, pressZone == beats || running);

    const auto e = juce::jlimit (6.0f, 18.0f, 0.5f * (float) beatsArea.getHeight());
    // The pair spans 2.5 diameters, hence 1.25 to the left of the centre. For an area 49 wide and
    // 28 high at x = 100, e is 14 and the centre 124, so the dots start at 106.5 and 127.5.
    const auto x0 = (float) (beatsArea.getX() + beatsArea.getWidth() / 2) - 1.25f * e;
    const auto y = (float) (beatsArea.getY() + beatsArea.getHeight() / 2) - e / 2.0f;
    const auto beat = metronome.beatIndex.load (std::memory_order_relaxed);
    // The remainder keeps the sign of the beat, so a negative odd beat lights neither dot.
    const auto lit = running ? beat % 2 : -1;

    for (int dot = 0; dot < 2; ++dot)
    {
        const auto x = x0 + 1.5f * e * (float) dot;

        if (dot == lit)
        {
            // Index 0 has a colour of its own; later even beats light the same dot in green.
            const auto colour = beat == 0 ? ThemePalette::beatHighlight : juce::Colour (beatGreen);

            if (WidgetPaintStyle::glowEnabled())
            {
                juce::Path ellipse;
                ellipse.addEllipse (x, y, e, e);
                glow.glowPathUnit (g, ellipse, colour, e);
            }
            else
            {
                g.setColour (colour.withAlpha ((juce::uint8) 0x47));
                // The plain halo reaches 0.24 of a diameter beyond the dot on each side, which
                // makes it 1.48 diameters wide and concentric with it.
                g.fillEllipse (x - 0.24f * e, y - 0.24f * e, 1.48f * e, 1.48f * e);
            }

            g.setColour (colour);
            g.fillEllipse (x, y, e, e);
        }
        else
        {
            g.setColour (ThemePalette::iconMuted);
            g.drawEllipse (x + 0.5f, y + 0.5f, juce::jmax (e - 1.0f, 0.0f), juce::jmax (e - 1.0f, 0.0f), 1.2f);
        }
    }
}

//==============================================================================
void MetronomeBar::mouseDown (const juce::MouseEvent& e)
{
    pressZone = hitZone (e.x, e.y);
    dragged = false;
    pressY = e.y;
    // The values at the press are the base for the whole drag. Each drag event works from them and
    // the total distance, so rounding does not add up and moving back restores the start.
    pressTempo = metronome.bpm.load (std::memory_order_relaxed);
    pressNumerator = metronome.numerator.load (std::memory_order_relaxed);
    pressDenominator = metronome.denominator.load (std::memory_order_relaxed);
    repaint();
}

void MetronomeBar::mouseDrag (const juce::MouseEvent& e)
{
    const auto tempoLocked = metronome.following.load (std::memory_order_relaxed);
    const auto metreLocked = metronome.clockSource.load (std::memory_order_relaxed) != Metronome::ownClock;

    // Tested on every event, so a drag stops having effect as soon as the metronome starts to
    // follow another clock.
    if ((pressZone == tempo && tempoLocked) || ((pressZone == numerator || pressZone == denominator) && metreLocked))
        return;

    if (! dragged)
    {
        // Small movements still count as a click. Once past the threshold the press stays a drag,
        // even if the pointer returns, and mouseUp then does nothing more.
        if (e.getDistanceFromDragStart() <= dragThreshold)
            return;

        dragged = true;
    }

    // Positive when the pointer moves up, since y grows downwards.
    const auto dy = pressY - e.y;

    if (pressZone == tempo)
    {
        // Tempo change per pixel: 20 pixels up from 120 give 130, or 122 with Shift.
        const auto step = e.mods.isShiftDown() ? 0.1 : 0.5;
        metronome.bpm.store (juce::jlimit (Metronome::minimumBpm, Metronome::maximumBpm, pressTempo + dy * step),
                             std::memory_order_relaxed);
        repaint();
    }
    else if (pressZone == numerator)
    {
        // Integer division drops part steps in both directions: 7 pixels change nothing, and 20
        // pixels up from 4 give 6.
        metronome.setTimeSignature (juce::jlimit (1, 16, pressNumerator + dy / numeratorDragStep),
                                    metronome.denominator.load (std::memory_order_relaxed));
        repaint();
    }
    else if (pressZone == denominator)
    {
        // Steps through the list of denominators, not through numbers: from 4, 25 pixels up are
        // two entries and give 16.
        metronome.setTimeSignature (metronome.numerator.load (std::memory_order_relaxed),
                                    denominatorAt (denominatorIndex (pressDenominator) + dy / denominatorDragStep));
        repaint();
    }
}

void MetronomeBar::mouseUp (const juce::MouseEvent&)
{
    // The action belongs to the zone where the press began; the place of release plays no part.
    // Clearing pressZone also removes the highlight at the next paint.
    const auto zone = std::exchange (pressZone, (int) none);
    repaint();

    if (dragged)
        return;

    if (zone == tap && ! metronome.following.load (std::memory_order_relaxed))
        metronome.tapTempo.tap();
    else if (zone == beats)
        metronome.setRunning (! metronome.isRunning());
}

void MetronomeBar::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto zone = hitZone (e.x, e.y);
    // The metre and the tempo are locked separately, so one may be editable while the other is
    // not.
    const auto metreFree = metronome.clockSource.load (std::memory_order_relaxed) == Metronome::ownClock;

    if (zone == numerator && metreFree)
        beginEdit (editingNumerator);
    else if (zone == denominator && metreFree)
        beginEdit (editingDenominator);
    else if (zone == tempo && ! metronome.following.load (std::memory_order_relaxed))
        beginEdit (editingTempo);
}

void MetronomeBar::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Only the direction counts: one wheel event is one step however large its delta, and a purely
    // horizontal one does nothing.
    const auto step = wheel.deltaY > 0.0f ? 1 : (wheel.deltaY < 0.0f ? -1 : 0);

    if (step == 0)
        return;

    const auto zone = hitZone (e.x, e.y);
    const auto metreFree = metronome.clockSource.load (std::memory_order_relaxed) == Metronome::ownClock;
    const auto num = metronome.numerator.load (std::memory_order_relaxed);
    const auto den = metronome.denominator.load (std::memory_order_relaxed);

    if (zone == numerator && metreFree)
    {
        metronome.setTimeSignature (juce::jlimit (1, 16, num + step), den);
    }
    else if (zone == denominator && metreFree)
    {
        // One entry up or down the list, so 4 becomes 8 or 2.
        metronome.setTimeSignature (num, denominatorAt (denominatorIndex (den) + step));
    }
    else if (zone == tempo && ! metronome.following.load (std::memory_order_relaxed))
    {
        const auto amount = e.mods.isShiftDown() ? 0.1 : 1.0;
        const auto bpm = metronome.bpm.load (std::memory_order_relaxed);
        metronome.bpm.store (juce::jlimit (Metronome::minimumBpm, Metronome::maximumBpm, bpm + step * amount),
                             std::memory_order_relaxed);
    }
    else
    {
        return;
    }

    repaint();
}

//==============================================================================
void MetronomeBar::beginEdit (int kind)
{
    // Relies on the three editing kinds being consecutive, with editingTempo first and
    // editingDenominator last.
    if (kind < editingTempo || kind > editingDenominator)
        return;

    // Set before resized is called below, which uses it to choose the editor's bounds and font.
    editKind = kind;
    applyEditorColours();

    if (kind == editingTempo)
    {
        // Admits just the characters parseTypedDecimal accepts; seven are enough for four digits,
        // the point and two decimals.
        editor.setInputRestrictions (7, "0123456789.");
        // Starts from the metronome's own setting, not from the effective tempo that paint shows.
        editor.setText (juce::String (metronome.bpm.load (std::memory_order_relaxed), 2), false);
    }
    else
    {
        editor.setInputRestrictions (2, "0123456789");
        const auto value = kind == editingNumerator ? metronome.numerator.load (std::memory_order_relaxed)
                                                    : metronome.denominator.load (std::memory_order_relaxed);
        editor.setText (juce::String (value), false);
    }

    resized();
    editor.setVisible (true);

    // The focus can only be taken by a component that is on screen.
    if (editor.isShowing())
        editor.grabKeyboardFocus();

    // With everything selected, the first key typed replaces the old value.
    editor.selectAll();
    repaint();
}

void MetronomeBar::commitEdit()
{
    // Return, a focus loss and hiding the editor can all lead here for the same edit; only the
    // first finds something to commit.
    if (! editor.isVisible() || editKind == notEditing)
        return;

    // Cleared first: hiding the focused editor reports a focus loss, which lands here again.
    const auto kind = std::exchange (editKind, (int) notEditing);
    const auto text = editor.getText().trim();

    if (kind == editingTempo)
    {
        const auto v = parseTypedDecimal (text);
        // Zero and text that does not parse (-1) leave the tempo as it was; other values are
        // clamped to the metronome's range.
        if (v > 0.0)
            metronome.bpm.store (juce::jlimit (Metronome::minimumBpm, Metronome::maximumBpm, v), std::memory_order_relaxed);
    }
    else
    {
        const auto n = parseTypedInteger (text);
        const auto num = metronome.numerator.load (std::memory_order_relaxed);
        const auto den = metronome.denominator.load (std::memory_order_relaxed);

        // Typed numbers are fitted, not refused: a numerator of 20 becomes 16 and a denominator of
        // 6 becomes 4. Zero or an empty field changes nothing.
        if (n > 0 && kind == editingNumerator)
            metronome.setTimeSignature (juce::jmin (n, 16), den);
        else if (n > 0)
            metronome.setTimeSignature (num, denominatorAt (denominatorIndex (n)));
    }

    editor.setVisible (false);
    resized();
    repaint();
}

void MetronomeBar::cancelEdit()
{
    // Cleared before hiding, so the focus loss that follows finds nothing to commit and the typed
    // text is dropped.
    editKind = notEditing;
    editor.setVisible (false);
    repaint();
}

//==============================================================================
void MetronomeBar::timerCallback()
{
    const auto beatCount = metronome.beatCounter.load (std::memory_order_relaxed);
    const auto shownTempo = roundHalfUp (metronome.effectiveBpm.load (std::memory_order_relaxed));
    const auto running = metronome.isRunning();
    const auto beatInBar = metronome.beatIndex.load (std::memory_order_relaxed);
    const auto num = metronome.effectiveNumerator.load (std::memory_order_relaxed);
    const auto den = metronome.effectiveDenominator.load (std::memory_order_relaxed);
    const auto locked = metronome.following.load (std::memory_order_relaxed);

    // Compares with what the previous changed poll saw, so an idle metronome costs no repaints.
    if (beatCount == seenBeatCount && shownTempo == seenTempo && running == seenRunning && beatInBar == seenBeatInBar
        && num == seenNumerator && den == seenDenominator && locked == seenTempoLocked)
        return;

    seenBeatCount = beatCount;
    seenTempo = shownTempo;
    seenRunning = running;
    seenBeatInBar = beatInBar;
    seenNumerator = num;
    seenDenominator = den;
    seenTempoLocked = locked;

    // No repaint while a value is being typed. The seen values have moved on all the same, but
    // nothing is lost: commitEdit and cancelEdit both repaint at the end.
    if (! editor.isVisible())
        repaint();
}
