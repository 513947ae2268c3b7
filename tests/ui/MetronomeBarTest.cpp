/*
 * Drives a MetronomeBar the way a user would and checks what reaches the Metronome behind it. The
 * fixture owns both objects and calls the bar's mouse, wheel and editor methods directly, so no
 * window is needed. Edits travel from an event through the hit zone under the press to the
 * metronome's own values, while the display follows the effective values, which the timer callback
 * polls. Most tests size the bar first, because the areas they aim at exist only after layout.
 * Fonts and theme are global and are reset around the tests.
 */
#include "ui/EmbeddedFonts.h"
#include "ui/MetronomeBar.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include "support/MouseEvents.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

namespace
{
    // GoogleTest builds the members before it calls SetUp, so the bar already exists when the
    // fonts and the theme are loaded. Tests that look at fonts or sizes ask for them afterwards.
    class MetronomeBarTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            loadEmbeddedFonts();
            applyTheme (0, AccentPaint());
            setUiFontOverride ({});
            setWidgetFontOverride ({});
        }

        void TearDown() override
        {
            setUiFontOverride ({});
            setWidgetFontOverride ({});
        }

        void press (juce::Point<int> p)
        {
            bar.mouseDown (mouseEventAt (bar, (float) p.x, (float) p.y));
        }

        // The offsets count from the press point and not from the previous drag event, so two
        // calls in a row do not add up. A negative dy is upwards, which raises a value.
        void dragBy (juce::Point<int> from, int dx, int dy, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            bar.mouseDrag (mouseDragEventAt (bar, (float) from.x, (float) from.y, (float) (from.x + dx),
                                             (float) (from.y + dy), true, mods));
        }

        // Reports the mouse as moved only if an offset is given. A test that dragged passes the
        // same offset here as in its last drag, so that the release matches it.
        void release (juce::Point<int> from, int dx = 0, int dy = 0)
        {
            bar.mouseUp (mouseDragEventAt (bar, (float) from.x, (float) from.y, (float) (from.x + dx),
                                           (float) (from.y + dy), dx != 0 || dy != 0));
        }

        void click (juce::Point<int> p)
        {
            press (p);
            release (p);
        }

        // Only the vertical delta is filled in. The three flags for reversed, smooth and inertial
        // scrolling stay off.
        void wheel (juce::Point<int> p, float deltaY, bool shift = false)
        {
            juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
            const auto mods = shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
            bar.mouseWheelMove (mouseEventAt (bar, (float) p.x, (float) p.y, mods), details);
        }

        // Skips the keyboard: the text is set without a change message and then committed
        // directly. The kind is one of the bar's editing constants, and beginEdit() must come
        // first because it decides which value the commit writes.
        void typeInto (int kind, const juce::String& text)
        {
            bar.beginEdit (kind);
            bar.getEditor().setText (text, false);
            bar.commitEdit();
        }

        double bpm() const  { return metronome.bpm.load(); }
        int numerator() const  { return metronome.numerator.load(); }
        int denominator() const  { return metronome.denominator.load(); }

        // Declared before the bar, which is built on it and works on this very object. Members are
        // destroyed in reverse order, so the bar goes first and never outlives its metronome.
        Metronome metronome;
        MetronomeBar bar { metronome };
    };

    juce::Point<int> centreOf (juce::Rectangle<int> r)  { return r.getCentre(); }
}

TEST_F (MetronomeBarTest, MetricsFollowTheHeight)
{
    // At height 40 the margins of 6 leave 28 pixels. The three fonts are 0.52, 0.40 and 0.46 of
    // that: 14.56, 11.2 and 12.88. The beats segment is two dots of 14 with half a dot between
    // them, 2.5 * 14 = 35, plus two inner margins of 7, which makes 49.
    const auto m40 = bar.computeMetrics (40);
    EXPECT_EQ (m40.margin, 6);
    EXPECT_EQ (m40.gap, 6);
    EXPECT_FLOAT_EQ (m40.tempoFontHeight, 14.56f);
    EXPECT_FLOAT_EQ (m40.labelFontHeight, 11.2f);
    EXPECT_FLOAT_EQ (m40.valueFontHeight, 12.88f);
    EXPECT_EQ (m40.innerMargin, 7);
    EXPECT_EQ (m40.beatsWidth, 49);

    // Only 14 pixels remain inside the margins here, so 0.52 * 14 = 7.28 would be unreadable and
    // all three fonts sit at their lower limits of 13, 10 and 11.
    const auto m20 = bar.computeMetrics (20);
    EXPECT_EQ (m20.margin, 3);
    EXPECT_EQ (m20.gap, 5);
    EXPECT_FLOAT_EQ (m20.tempoFontHeight, 13.0f);
    EXPECT_FLOAT_EQ (m20.labelFontHeight, 10.0f);
    EXPECT_FLOAT_EQ (m20.valueFontHeight, 11.0f);
    EXPECT_EQ (m20.innerMargin, 6);
    EXPECT_EQ (m20.beatsWidth, 18 + 12); // d = 7, round (17.5) = 18

    // Tall bars reach the upper clamps.
    const auto m200 = bar.computeMetrics (200);
    EXPECT_EQ (m200.margin, 14);
    EXPECT_EQ (m200.gap, 16);
    EXPECT_FLOAT_EQ (m200.tempoFontHeight, 40.0f);
    EXPECT_FLOAT_EQ (m200.labelFontHeight, 22.0f);
    EXPECT_FLOAT_EQ (m200.valueFontHeight, 26.0f);
    EXPECT_EQ (m200.innerMargin, 13);
    EXPECT_EQ (m200.beatsWidth, 45 + 26);

    // Widths are the texts in the bar's fonts plus the insets; the natural width adds them up.
    const auto insets = 2 * m40.innerMargin + 12;
    // With an inner margin of 7 the insets are 2 * 7 + 12 = 26. The sample texts are the widest a
    // segment has to show, so the layout does not shift when the value changes.
    EXPECT_EQ (m40.tapWidth, textWidth (bar.labelFont (m40.labelFontHeight), "Tap") + insets);
    EXPECT_EQ (m40.signatureWidth, textWidth (bar.numberFont (m40.valueFontHeight), "16 / 16") + insets);
    EXPECT_EQ (m40.tempoWidth, textWidth (bar.numberFont (m40.tempoFontHeight), "000.00") + insets);
    // Four segments in a row have three gaps between them, and the margin counts once at each end.
    EXPECT_EQ (bar.preferredWidth (40), m40.beatsWidth + 3 * m40.gap + 2 * m40.margin + m40.signatureWidth
                                            + m40.tempoWidth + m40.tapWidth);
}

TEST_F (MetronomeBarTest, AFixedFontHeightSetsEveryFontAndUsesTheSansForValues)
{
    bar.fixedFontHeight = 14.5f;

    for (int h : { 20, 34, 80 })
    {
        SCOPED_TRACE (h);
        const auto m = bar.computeMetrics (h);
        EXPECT_FLOAT_EQ (m.tempoFontHeight, 14.5f);
        EXPECT_FLOAT_EQ (m.labelFontHeight, 14.5f);
        EXPECT_FLOAT_EQ (m.valueFontHeight, 14.5f);
        // The inner margin no longer depends on the bar's height: 0.6 * 14.5 = 8.7 rounds to 9 at
        // 20, 34 and 80 alike.
        EXPECT_EQ (m.innerMargin, 9);
        EXPECT_EQ (m.tempoWidth, textWidth (bar.labelFont (14.5f), "000.00") + 2 * 9 + 12);
    }

    bar.setSize (300, 34);
    EXPECT_EQ (bar.valueFont().getTypefacePtr(), EmbeddedFonts::get().sansForWeight (500));
    EXPECT_EQ (bar.tempoFont().getTypefacePtr(), EmbeddedFonts::get().sansForWeight (500));

    bar.fixedFontHeight = 0.0f;
    // Assigning the font height is not a size change, so the layout is run by hand before the
    // fonts are checked. The value font then returns to the monospaced face.
    bar.resized();
    EXPECT_EQ (bar.valueFont().getTypefacePtr(), EmbeddedFonts::get().monoForWeight (600));
    EXPECT_EQ (bar.labelFont (12.0f).getTypefacePtr(), EmbeddedFonts::get().sansForWeight (500));
}

TEST_F (MetronomeBarTest, FontChainTakesTheBarsNameThenTheAppsChoice)
{
    const auto mono = monoFamilyName();
    const auto sans = sansFamilyName();

    // The interface font until a name was given; the widget font afterwards.
    setUiFontOverride (mono);
    setWidgetFontOverride (sans);
    EXPECT_EQ (bar.labelFont (12.0f).getTypefaceName(), mono);
    EXPECT_FALSE (bar.usesWidgetFont());

    // An empty name still counts as a name given. It moves the bar from the interface font to the
    // widget font, and only a name with text in it overrides both.
    bar.setFontName ({});
    EXPECT_TRUE (bar.usesWidgetFont());
    EXPECT_EQ (bar.labelFont (12.0f).getTypefaceName(), sans);

    bar.setFontName (mono);
    EXPECT_EQ (bar.getFontName(), mono);
    EXPECT_EQ (bar.labelFont (12.0f).getTypefaceName(), mono);
    EXPECT_EQ (bar.numberFont (12.0f).getTypefaceName(), mono);

    // The same name again changes nothing (no relayout, no repaint).
    bar.setSize (300, 40);
    // Installed after setSize(), so the repaints of the first layout are not counted. take()
    // returns the count since the last call and starts again from zero.
    auto& counter = tonefold::test::RepaintCounter::installOn (bar);
    bar.setFontName (mono);
    EXPECT_EQ (counter.take(), 0);
    bar.setFontName (sans);
    EXPECT_GT (counter.take(), 0);
}

TEST_F (MetronomeBarTest, NarrowingDropsTapThenTheSignature)
{
    const int h = 40;
    const auto m = bar.computeMetrics (h);
    const auto full = bar.preferredWidth (h);
    // Natural width once the tap segment and one of the three gaps are gone. It is the exact limit
    // at which the signature is dropped as well.
    const auto withoutTap = m.beatsWidth + 2 * m.gap + 2 * m.margin + m.tempoWidth + m.signatureWidth;

    struct Case
    {
        int width;
        bool tap, signature;
    };

    // The widths lie on both sides of each limit: a segment still fits at exactly the natural
    // width and disappears one pixel below it. The last case is far too narrow for anything, and
    // tempo and beats must still be there.
    for (const auto& c : { Case { full + 50, true, true }, Case { full, true, true }, Case { full - 1, false, true },
                           Case { withoutTap, false, true }, Case { withoutTap - 1, false, false }, Case { 40, false, false } })
    {
        SCOPED_TRACE (c.width);
        bar.setSize (c.width, h);

        EXPECT_EQ (! bar.getTapArea().isEmpty(), c.tap);
        EXPECT_EQ (! bar.getSignatureArea().isEmpty(), c.signature);
        EXPECT_EQ (! bar.getNumeratorArea().isEmpty(), c.signature);
        EXPECT_FALSE (bar.getTempoArea().isEmpty());
        EXPECT_FALSE (bar.getBeatsArea().isEmpty());

        // Segments run left to right, centred in what is left after the margins.
        const auto avail = juce::jmax (c.width - 2 * m.margin, 0);
        const auto total = (c.tap ? m.tapWidth + m.gap : 0) + m.tempoWidth + (c.signature ? m.signatureWidth + m.gap : 0)
                         + m.gap + m.beatsWidth;
        // Centres the segments only if there is room to spare. At full + 50 the spare width is 50,
        // so the first segment starts at 6 + 25 = 31. If the segments are wider than the space,
        // they start at the margin and run over on the right.
        const auto firstX = m.margin + (avail > total ? (avail - total) / 2 : 0);
        EXPECT_EQ (c.tap ? bar.getTapArea().getX() : bar.getTempoArea().getX(), firstX);
        EXPECT_EQ (bar.getTempoArea().getY(), m.margin);
        EXPECT_EQ (bar.getTempoArea().getHeight(), h - 2 * m.margin);

        if (c.signature)
        {
            EXPECT_EQ (bar.getSignatureArea().getX(), bar.getTempoArea().getRight() + m.gap);
        }

        EXPECT_LT (bar.getTempoArea().getRight(), bar.getBeatsArea().getX());
    }
}

TEST_F (MetronomeBarTest, TheSignatureSplitsAroundTheSlash)
{
    bar.setSize (bar.preferredWidth (40) + 20, 40);
    const auto m = bar.computeMetrics (40);
    const auto sig = bar.getSignatureArea();
    const auto num = bar.getNumeratorArea();
    const auto den = bar.getDenominatorArea();
    const auto slash = textWidth (bar.valueFont(), " / ");
    // Width left for both numbers and the slash. The numerator takes half of the rest, rounded
    // down but at least 8, and the denominator runs to the inner margin. With 61 pixels and a
    // slash of 20 that gives 20 and 21, so the odd pixel goes to the denominator.
    const auto a = sig.getWidth() - 2 * m.innerMargin;

    EXPECT_EQ (num.getX(), sig.getX() + m.innerMargin);
    EXPECT_EQ (num.getWidth(), juce::jmax ((a - slash) / 2, 8));
    EXPECT_EQ (den.getX(), num.getRight() + slash);
    EXPECT_EQ (den.getRight(), sig.getRight() - m.innerMargin);
    EXPECT_EQ (num.getY(), sig.getY());
    EXPECT_EQ (den.getHeight(), sig.getHeight());
}

TEST_F (MetronomeBarTest, HitZonesFollowTheAreas)
{
    bar.setSize (bar.preferredWidth (40) + 20, 40);

    EXPECT_EQ (bar.hitZone (centreOf (bar.getTapArea()).x, 20), MetronomeBar::tap);
    EXPECT_EQ (bar.hitZone (centreOf (bar.getTempoArea()).x, 20), MetronomeBar::tempo);
    EXPECT_EQ (bar.hitZone (centreOf (bar.getNumeratorArea()).x, 20), MetronomeBar::numerator);
    EXPECT_EQ (bar.hitZone (centreOf (bar.getDenominatorArea()).x, 20), MetronomeBar::denominator);
    EXPECT_EQ (bar.hitZone (centreOf (bar.getBeatsArea()).x, 20), MetronomeBar::beats);

    // Left and top edges are inside, right and bottom edges outside; margins and gaps hit nothing.
    const auto tempo = bar.getTempoArea();
    EXPECT_EQ (bar.hitZone (tempo.getX(), tempo.getY()), MetronomeBar::tempo);
    // The right edge is the first column outside the area, as usual for juce::Rectangle. Two
    // neighbouring areas can therefore not both claim a pixel.
    EXPECT_EQ (bar.hitZone (tempo.getRight(), tempo.getY()), MetronomeBar::none);
    EXPECT_EQ (bar.hitZone (tempo.getX(), tempo.getBottom()), MetronomeBar::none);
    EXPECT_EQ (bar.hitZone (2, 2), MetronomeBar::none);
    // The slash between numerator and denominator belongs to neither.
    EXPECT_EQ (bar.hitZone (bar.getNumeratorArea().getRight(), 20), MetronomeBar::none);
}

TEST_F (MetronomeBarTest, DraggingChangesTheValueUnderThePress)
{
    bar.setSize (bar.preferredWidth (40) + 20, 40);
    const auto tempo = centreOf (bar.getTempoArea());

    press (tempo);
    dragBy (tempo, 0, -40);
    release (tempo, 0, -40);
    // Half a beat per minute for each pixel: 40 pixels up add 20 to the starting 120.
    EXPECT_DOUBLE_EQ (bpm(), 140.0);

    press (tempo);
    dragBy (tempo, 0, -40, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    // Shift makes the drag five times finer, 0.1 for each pixel, so 40 pixels add 4 to the 140
    // left by the first drag. The tolerance is there because 0.1 has no exact binary form.
    EXPECT_NEAR (bpm(), 144.0, 1e-9);
    dragBy (tempo, 0, 2000); // clamped, from the press value
    // From 140 the 2000 pixels would lead to -860, which is held at the lower limit of 20.
    EXPECT_DOUBLE_EQ (bpm(), 20.0);
    release (tempo, 0, 2000);

    const auto num = centreOf (bar.getNumeratorArea());
    press (num);
    dragBy (num, 0, -15);
    release (num, 0, -15);
    EXPECT_EQ (numerator(), 5);

    const auto den = centreOf (bar.getDenominatorArea());
    press (den);
    dragBy (den, 0, -25);
    release (den, 0, -25);
    // The denominator moves through 1, 2, 4, 8 and 16 and not through every number, so this drag
    // of two steps goes from 4 to 16. The long drag down below stops at the first entry, 1.
    EXPECT_EQ (denominator(), 16);

    press (den);
    dragBy (den, 0, 500);
    release (den, 0, 500);
    EXPECT_EQ (denominator(), 1);
}

TEST_F (MetronomeBarTest, AMoveOfTwoPixelsIsStillAClick)
{
    bar.setSize (bar.preferredWidth (40) + 20, 40);
    const auto tempo = centreOf (bar.getTempoArea());

    press (tempo);
    dragBy (tempo, 0, -2);
    EXPECT_DOUBLE_EQ (bpm(), 120.0);
    dragBy (tempo, 0, -3); // now a drag, measured from the press
    // Once the limit of two pixels is passed the whole distance counts, not just the part beyond
    // it: 3 * 0.5 = 1.5 on top of 120.
    EXPECT_DOUBLE_EQ (bpm(), 121.5);
    release (tempo, 0, -3);
}

TEST_F (MetronomeBarTest, ValuesSteeredFromOutsideRefuseEveryEdit)
{
    bar.setSize (bar.preferredWidth (40) + 20, 40);
    const auto tempo = centreOf (bar.getTempoArea());
    const auto num = centreOf (bar.getNumeratorArea());
    const auto den = centreOf (bar.getDenominatorArea());

    // The host steers tempo and metre.
    metronome.following = true;
    metronome.clockSource = Metronome::hostClock;

    // Drag, wheel and double click are separate ways into an edit, so each of them is tried. The
    // values are compared once at the end, as a single leak in any of them would show there.
    press (tempo);
    dragBy (tempo, 0, -40);
    release (tempo, 0, -40);
    wheel (tempo, 1.0f);
    bar.mouseDoubleClick (mouseEventAt (bar, (float) tempo.x, (float) tempo.y));
    EXPECT_EQ (bar.getEditKind(), MetronomeBar::notEditing);

    press (num);
    dragBy (num, 0, -40);
    release (num, 0, -40);
    wheel (den, 1.0f);
    bar.mouseDoubleClick (mouseEventAt (bar, (float) den.x, (float) den.y));
    EXPECT_EQ (bar.getEditKind(), MetronomeBar::notEditing);

    EXPECT_DOUBLE_EQ (bpm(), 120.0);
    EXPECT_EQ (numerator(), 4);
    EXPECT_EQ (denominator(), 4);

    // A file with an unknown tempo steers the metre but leaves the tempo free.
    metronome.following = false;
    metronome.clockSource = Metronome::fileClock;
    // following decides about the tempo here and the clock source about the metre, so the same
    // wheel move changes one value and is refused for the other.
    wheel (tempo, 1.0f);
    wheel (num, 1.0f);
    EXPECT_DOUBLE_EQ (bpm(), 121.0);
    EXPECT_EQ (numerator(), 4);
}

TEST_F (MetronomeBarTest, TheWheelStepsEachValue)
{
    bar.setSize (bar.preferredWidth (40) + 20, 40);
    const auto tempo = centreOf (bar.getTempoArea());
    const auto num = centreOf (bar.getNumeratorArea());
    const auto den = centreOf (bar.getDenominatorArea());

    // Only the sign of the delta matters, not its size: 0.2 is a full step of 1, and with shift
    // -0.5 is a step of 0.1 down. A delta of 0 has no direction and changes nothing.
    wheel (tempo, 0.2f);
    EXPECT_DOUBLE_EQ (bpm(), 121.0);
    wheel (tempo, -0.5f, true);
    EXPECT_NEAR (bpm(), 120.9, 1e-9);
    wheel (tempo, 0.0f);
    EXPECT_NEAR (bpm(), 120.9, 1e-9);

    wheel (num, -1.0f);
    EXPECT_EQ (numerator(), 3);
    metronome.numerator = 16;
    wheel (num, 1.0f);
    EXPECT_EQ (numerator(), 16);

    wheel (den, 1.0f);
    EXPECT_EQ (denominator(), 8);
    wheel (den, 1.0f);
    wheel (den, 1.0f);
    EXPECT_EQ (denominator(), 16);
    // An odd stored denominator steps from its nearest value.
    metronome.denominator = 3;
    // 3 is as near to 2 as to 4 and counts as 2, so one step down gives 1. The step starts from
    // the list entry and not from the stored number.
    wheel (den, -1.0f);
    EXPECT_EQ (denominator(), 1);

    // The beat lights and the margins ignore the wheel.
    wheel (centreOf (bar.getBeatsArea()), 1.0f);
    wheel ({ 1, 1 }, 1.0f);
    EXPECT_EQ (numerator(), 16);
    EXPECT_EQ (denominator(), 1);
}

TEST_F (MetronomeBarTest, DenominatorIndexTakesTheNearestAndTheSmallerOnTies)
{
    struct Case
    {
        int value, index;
    };

    // The index points into 1, 2, 4, 8, 16. The ties are 3, 6 and 12, which go to 2, 4 and 8.
    // Values below 1 take the first entry and values above 16 the last, so any stored number gives
    // a valid index.
    for (const auto& c : { Case { -5, 0 }, Case { 0, 0 }, Case { 1, 0 }, Case { 2, 1 }, Case { 3, 1 }, Case { 5, 2 },
                           Case { 6, 2 }, Case { 7, 3 }, Case { 12, 3 }, Case { 13, 4 }, Case { 33, 4 } })
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (MetronomeBar::denominatorIndex (c.value), c.index);
    }
}

TEST_F (MetronomeBarTest, TypedValuesAreClampedOrIgnored)
{
    bar.setSize (bar.preferredWidth (40) + 20, 40);

    struct Case
    {
        int kind;
        const char* text;
        double bpm;
        int numerator, denominator;
    };

    // A number out of range is moved to the nearest limit: 500 becomes 400 and a tempo of 5
    // becomes 20. Zero, an empty text and text that is no number leave the value alone, so a tempo
    // of 0 keeps 120 and is not raised to 20. A denominator goes to the nearest entry, so 33 gives
    // 16.
    const Case cases[] {
        { MetronomeBar::editingDenominator, "33", 120.0, 4, 16 },
        { MetronomeBar::editingDenominator, "3", 120.0, 4, 2 },
        { MetronomeBar::editingDenominator, "6", 120.0, 4, 4 },
        { MetronomeBar::editingDenominator, "0", 120.0, 4, 4 },
        { MetronomeBar::editingDenominator, "", 120.0, 4, 4 },
        { MetronomeBar::editingNumerator, "20", 120.0, 16, 4 },
        { MetronomeBar::editingNumerator, "7", 120.0, 7, 4 },
        { MetronomeBar::editingNumerator, "0", 120.0, 4, 4 },
        { MetronomeBar::editingTempo, "500", 400.0, 4, 4 },
        { MetronomeBar::editingTempo, ".", 120.0, 4, 4 },
        { MetronomeBar::editingTempo, "1.2.3", 120.0, 4, 4 },
        { MetronomeBar::editingTempo, "96.5", 96.5, 4, 4 },
        { MetronomeBar::editingTempo, "5", 20.0, 4, 4 },
        { MetronomeBar::editingTempo, "0", 120.0, 4, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + c.text);
        // Set back for every case, so that "ignored" can be told from a value left over by the
        // case before.
        metronome.bpm = 120.0;
        metronome.setTimeSignature (4, 4);

        typeInto (c.kind, c.text);

        EXPECT_DOUBLE_EQ (bpm(), c.bpm);
        EXPECT_EQ (numerator(), c.numerator);
        EXPECT_EQ (denominator(), c.denominator);
        EXPECT_FALSE (bar.getEditor().isVisible());
        EXPECT_EQ (bar.getEditKind(), MetronomeBar::notEditing);
    }
}

TEST_F (MetronomeBarTest, TypingStartsFromTheOwnValuesAndTakesTheSegment)
{
    bar.setSize (bar.preferredWidth (40) + 20, 40);
    metronome.bpm = 97.25;
    // The effective values are made different from the own ones on purpose. The editor has to
    // start from the value that a commit would write, so 97.25 and 7 are expected below and not
    // 140 and 3.
    metronome.effectiveBpm = 140.0;
    metronome.setTimeSignature (7, 8);
    metronome.effectiveNumerator = 3;

    const auto tempo = centreOf (bar.getTempoArea());
    bar.mouseDoubleClick (mouseEventAt (bar, (float) tempo.x, (float) tempo.y));
    EXPECT_EQ (bar.getEditKind(), MetronomeBar::editingTempo);
    EXPECT_TRUE (bar.getEditor().isVisible());
    EXPECT_EQ (bar.getEditor().getText(), "97.25");
    EXPECT_EQ (bar.getEditor().getBounds(), bar.getTempoArea());

    // Escape discards what was typed.
    bar.getEditor().setText ("60", false);
    bar.cancelEdit();
    EXPECT_DOUBLE_EQ (bpm(), 97.25);
    EXPECT_FALSE (bar.getEditor().isVisible());

    // Committing again after closing does nothing.
    bar.getEditor().setText ("60", false);
    bar.commitEdit();
    EXPECT_DOUBLE_EQ (bpm(), 97.25);

    const auto num = centreOf (bar.getNumeratorArea());
    bar.mouseDoubleClick (mouseEventAt (bar, (float) num.x, (float) num.y));
    EXPECT_EQ (bar.getEditKind(), MetronomeBar::editingNumerator);
    EXPECT_EQ (bar.getEditor().getText(), "7");
    EXPECT_EQ (bar.getEditor().getBounds(), bar.getNumeratorArea());
    bar.cancelEdit();

    const auto den = centreOf (bar.getDenominatorArea());
    bar.mouseDoubleClick (mouseEventAt (bar, (float) den.x, (float) den.y));
    EXPECT_EQ (bar.getEditKind(), MetronomeBar::editingDenominator);
    EXPECT_EQ (bar.getEditor().getText(), "8");
    EXPECT_EQ (bar.getEditor().getBounds(), bar.getDenominatorArea());
    bar.cancelEdit();
}

TEST_F (MetronomeBarTest, TheBeatLightsStartAndStopTheMetronome)
{
    bar.setSize (bar.preferredWidth (40) + 20, 40);
    const auto lights = centreOf (bar.getBeatsArea());

    metronome.prepare (48000.0);
    juce::AudioBuffer<float> clicks (2, 256);
    metronome.process (clicks, nullptr, 256, {});
    // Read after one block with the metronome stopped, so the count below includes only the beat
    // that the start itself brings.
    const auto beatsBefore = metronome.beatCounter.load();

    // Works as a toggle on release: the same click starts the metronome here and stops it further
    // down.
    click (lights);
    EXPECT_TRUE (metronome.isRunning());

    // Starting restarts the clock: the next block begins a bar with a click at its first sample.
    metronome.process (clicks, nullptr, 256, {});
    EXPECT_EQ (metronome.beatCounter.load(), beatsBefore + 1);
    EXPECT_EQ (metronome.beatIndex.load(), 0);
    EXPECT_NE (clicks.getSample (0, 1), 0.0f);

    click (lights);
    EXPECT_FALSE (metronome.isRunning());

    // A press that became a drag toggles nothing.
    press (lights);
    // Three pixels sideways are enough. The distance that turns a press into a drag counts in both
    // directions, even though only vertical movement changes values.
    dragBy (lights, 3, 0);
    release (lights, 3, 0);
    EXPECT_FALSE (metronome.isRunning());
}

TEST_F (MetronomeBarTest, TapsReachTheTapTempoUnlessTheTempoIsSteered)
{
    bar.setSize (bar.preferredWidth (40) + 20, 40);
    const auto tapPoint = centreOf (bar.getTapArea());

    // The taps read the real clock, so the tempo is checked against the time that really passed
    // between them (a loaded machine can sleep much longer than asked).
    const auto firstBefore = juce::Time::getMillisecondCounterHiRes();
    click (tapPoint);
    const auto firstAfter = juce::Time::getMillisecondCounterHiRes();
    EXPECT_DOUBLE_EQ (bpm(), 120.0); // the first tap only arms the series
    juce::Thread::sleep (300);
    const auto secondBefore = juce::Time::getMillisecondCounterHiRes();
    click (tapPoint);
    const auto secondAfter = juce::Time::getMillisecondCounterHiRes();
    // The real interval lies between secondBefore - firstAfter and secondAfter - firstBefore. The
    // longest possible interval gives the lowest tempo and the shortest the highest; exactly 300
    // ms would be 60000 / 300 = 200. The 0.5 allows for rounding.
    EXPECT_GE (bpm(), 60000.0 / (secondAfter - firstBefore) - 0.5);
    EXPECT_LE (bpm(), 60000.0 / (secondBefore - firstAfter) + 0.5);

    metronome.bpm = 120.0;
    metronome.following = true;
    // Leaves a plausible interval since the last tap, so that a tap wrongly let through would
    // change the tempo and be noticed.
    juce::Thread::sleep (300);
    click (tapPoint);
    EXPECT_DOUBLE_EQ (bpm(), 120.0);

    // A press that moved is no tap.
    metronome.following = false;
    press (tapPoint);
    dragBy (tapPoint, 0, 5);
    release (tapPoint, 0, 5);
    EXPECT_DOUBLE_EQ (bpm(), 120.0);
}

TEST_F (MetronomeBarTest, TheTimerRepaintsOnlyWhenAShownValueChanged)
{
    bar.setSize (bar.preferredWidth (40) + 20, 40);
    auto& counter = tonefold::test::RepaintCounter::installOn (bar);

    bar.timerCallback(); // the first look always differs from "never seen"
    EXPECT_GT (counter.take(), 0);
    bar.timerCallback();
    EXPECT_EQ (counter.take(), 0);

    // 120.2 still counts as 120, so a tempo that drifts slightly does not cause a repaint at each
    // tick.
    metronome.effectiveBpm = 120.2; // the fraction alone is not watched
    bar.timerCallback();
    EXPECT_EQ (counter.take(), 0);

    // Each entry changes one watched value, and the changes pile up in this order. The second
    // callback in the loop shows that the new value was remembered, since otherwise the bar would
    // repaint for ever.
    const std::function<void()> changes[] {
        [&] { metronome.effectiveBpm = 121.0; },
        [&] { metronome.beatCounter += 1; },
        [&] { metronome.beatIndex = 2; },
        [&] { metronome.effectiveNumerator = 3; },
        [&] { metronome.effectiveDenominator = 8; },
        [&] { metronome.following = true; },
        [&] { metronome.setRunning (true); },
    };

    for (const auto& change : changes)
    {
        change();
        bar.timerCallback();
        EXPECT_GT (counter.take(), 0);
        bar.timerCallback();
        EXPECT_EQ (counter.take(), 0);
    }

    // While a value is typed, changes are only noted.
    metronome.following = false;
    // Turning following off is itself a visible change, so it is taken in here. It would otherwise
    // mix with the one change made while the editor is open.
    bar.timerCallback();
    bar.beginEdit (MetronomeBar::editingNumerator);
    counter.take();
    metronome.beatCounter += 1;
    bar.timerCallback();
    EXPECT_EQ (counter.take(), 0);
    bar.cancelEdit();
    // Closing the editor may repaint the bar by itself, and that is thrown away here. The next
    // callback must then find nothing new, because the beat was already noted during typing.
    counter.take();
    bar.timerCallback();
    EXPECT_EQ (counter.take(), 0);
}

namespace
{
    juce::Colour pixelAt (juce::Image& image, float x, float y)
    {
        return image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y));
    }
}

TEST_F (MetronomeBarTest, TheLitDotFollowsTheBeat)
{
    const WidgetPaintStyle::Scope noGlow (false, 1.0f, AccentPaint());
    bar.setSize (bar.preferredWidth (40) + 20, 40);
    const auto beats = bar.getBeatsArea();
    // Dot diameter, half the height of the area but between 6 and 18. A 28 pixel high area gives
    // 14, so the pair is 2.5 * 14 = 35 wide and the dot centres lie 10.5 pixels left and right of
    // the middle.
    const auto e = juce::jlimit (6.0f, 18.0f, 0.5f * (float) beats.getHeight());
    const auto leftX = (float) (beats.getX() + beats.getWidth() / 2) - 1.25f * e + e / 2.0f;
    const auto rightX = leftX + 1.5f * e;
    const auto y = (float) (beats.getY() + beats.getHeight() / 2);

    const auto green = juce::Colour (0xFF3DDC8Au);
    // A lit dot has one of two colours, and the accented one is used on the first beat of the bar
    // only.
    const auto isLit = [&] (juce::Colour c) { return c == green || c == ThemePalette::beatHighlight; };

    struct Case
    {
        bool running;
        int beat;
        int litDot; // 0 left, 1 right, -1 none
        bool accent;
    };

    // Even beats light the left dot and odd beats the right one. Beat 2 shares the left dot with
    // beat 0 but is green, which separates the position from the accent. A beat of -1 means that
    // none has sounded yet, and a stopped metronome shows no light even at beat 0.
    for (const auto& c : { Case { true, 0, 0, true }, Case { true, 1, 1, false }, Case { true, 2, 0, false },
                           Case { true, 3, 1, false }, Case { true, -1, -1, false }, Case { false, 0, -1, false } })
    {
        SCOPED_TRACE (juce::String (c.beat) + (c.running ? " running" : " stopped"));
        metronome.setRunning (c.running);
        metronome.beatIndex = c.beat;
        auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);

        const juce::Colour dots[] { pixelAt (image, leftX, y), pixelAt (image, rightX, y) };

        for (int dot = 0; dot < 2; ++dot)
        {
            SCOPED_TRACE (dot);
            // Both dots are checked in each case, so a light that stays on from the beat before
            // fails as well as one that is missing.
            EXPECT_EQ (isLit (dots[dot]), dot == c.litDot) << dots[dot].toDisplayString (true).toStdString();

            if (dot == c.litDot)
            {
                EXPECT_EQ (dots[dot], c.accent ? ThemePalette::beatHighlight : green);
            }
        }
    }
}
