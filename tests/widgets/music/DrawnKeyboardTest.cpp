#include "widgets/music/DrawnKeyboard.h"

#include "theory/NoteNames.h"
#include "ui/ColourMaps.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include "support/HeapInUse.h"
#include "support/PeerMouse.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
    /** A keyboard of two octaves and a bit (48..72, 15 white keys) 301 x 100, keys 20 wide. */
    class DrawnKeyboardTest : public ::testing::Test
    {
    protected:
        DrawnKeyboardTest()
        {
            loadEmbeddedFonts();
            applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
            appGlowEnabled = true;
            keyboard.setAvailableRange (48, 72);
            keyboard.setScrollButtonsVisible (false);
            keyboard.setOctaveForMiddleC (4);
            keyboard.setBounds (0, 0, 301, 100);
            keyboard.setKeyWidth (20.0f);
        }

        ~DrawnKeyboardTest() override
        {
            appGlowEnabled = true;
        }

        juce::Image render()
        {
            return keyboard.createComponentSnapshot (keyboard.getLocalBounds(), true, 1.0f);
        }

        /** A pixel near the bottom of a key, inside it whatever the gaps and corners. */
        juce::Colour bottomOf (const juce::Image& image, int note)
        {
            const auto key = keyboard.getRectangleForKey (note);
            return image.getPixelAt (juce::roundToInt (key.getCentreX()), juce::roundToInt (key.getBottom() - 12.0f));
        }

        juce::Colour topOf (const juce::Image& image, int note)
        {
            const auto key = keyboard.getRectangleForKey (note);
            return image.getPixelAt (juce::roundToInt (key.getCentreX()), juce::roundToInt (key.getY() + 30.0f));
        }

        /** Draws D and F# lit (a black key among them), then lights C and E again. */
        void playAnotherChordAndBack (DrawnKeyboard& k)
        {
            state.allNotesOff (0);
            state.noteOn (1, 62, 0.8f);
            state.noteOn (1, 66, 0.8f);
            k.createComponentSnapshot (k.getLocalBounds(), true, 1.0f);
            state.allNotesOff (0);
            state.noteOn (1, 60, 0.8f);
            state.noteOn (1, 64, 0.8f);
        }

        /** How many pixels differ by more than 2 levels in a colour, and the largest difference. */
        static std::pair<int, int> differing (const juce::Image& a, const juce::Image& b)
        {
            int count = 0, worst = 0;

            for (int y = 0; y < a.getHeight(); ++y)
            {
                for (int x = 0; x < a.getWidth(); ++x)
                {
                    const auto p = a.getPixelAt (x, y).getPixelARGB(), q = b.getPixelAt (x, y).getPixelARGB();
                    const auto d = juce::jmax (std::abs ((int) p.getRed() - (int) q.getRed()), std::abs ((int) p.getGreen() - (int) q.getGreen()),
                                               std::abs ((int) p.getBlue() - (int) q.getBlue()));
                    count += d > 2 ? 1 : 0;
                    worst = juce::jmax (worst, d);
                }
            }

            return { count, worst };
        }

        /** A display the keyboard is shown on: its scale, and where the keyboard sits on it. */
        struct Display
        {
            float scale;
            juce::Point<int> place;

            juce::Image show (DrawnKeyboard& k) const
            {
                juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) (k.getWidth() + 2 * place.x) * scale),
                                   juce::roundToInt ((float) (k.getHeight() + 2 * place.y) * scale), true, juce::SoftwareImageType());
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::translation (place.toFloat()).scaled (scale));
                k.paintEntireComponent (g, true);
                return image;
            }
        };

        // An ordinary display, and 150 % and 200 % with the keyboard at an odd place (its corner
        // on half a pixel at 150 %).
        static constexpr Display displays[] { { 1.0f, {} }, { 1.5f, { 7, 5 } }, { 2.0f, { 7, 5 } } };

        juce::MidiKeyboardState state;
        DrawnKeyboard keyboard { state };
    };
}

TEST_F (DrawnKeyboardTest, KeysSitOnWholePixelsAndFillTheWidth)
{
    for (auto note = 48; note <= 72; ++note)
    {
        const auto key = keyboard.getRectangleForKey (note);
        EXPECT_EQ (key.getX(), std::round (key.getX()));
        EXPECT_EQ (key.getRight(), std::round (key.getRight()));
    }

    EXPECT_FLOAT_EQ (keyboard.getRectangleForKey (48).getX(), 0.0f);
    EXPECT_FLOAT_EQ (keyboard.getRectangleForKey (72).getRight(), 300.0f);
    EXPECT_FLOAT_EQ (keyboard.getRectangleForKey (49).getHeight(), 70.0f);   // black keys 0.7 long
}

TEST_F (DrawnKeyboardTest, ANoteOnTheSharedStateLightsItsKey)
{
    const auto before = render();
    EXPECT_EQ (bottomOf (before, 60), bottomOf (before, 62));

    state.noteOn (1, 60, 0.8f);
    state.noteOn (3, 61, 0.8f);   // any channel lights
    const auto after = render();

    EXPECT_NE (bottomOf (after, 60), bottomOf (after, 67));
    EXPECT_GT (bottomOf (after, 60).getRed(), bottomOf (after, 60).getBlue() + 40);   // the red accent
    EXPECT_NE (topOf (after, 61), topOf (after, 66));
    EXPECT_EQ (bottomOf (after, 67), bottomOf (before, 67));   // far from the glow
}

TEST_F (DrawnKeyboardTest, TheKeysRepaintOnceForANoteAndNotAgainOnTheNextTimer)
{
    auto& repaints = tonefold::test::RepaintCounter::installOn (keyboard);

    // Both timers find nothing to do while nothing changes.
    keyboard.refreshSnapshot();
    keyboard.timerCallback();
    EXPECT_EQ (repaints.take(), 0);

    for (const auto on : { true, false })
    {
        SCOPED_TRACE (on ? "note on" : "note off");

        if (on)
            state.noteOn (1, 60, 0.8f);
        else
            state.noteOff (1, 60, 0.0f);

        keyboard.refreshSnapshot();
        EXPECT_GT (repaints.take(), 0);

        keyboard.timerCallback();
        keyboard.refreshSnapshot();
        EXPECT_EQ (repaints.take(), 0);
    }
}

TEST_F (DrawnKeyboardTest, AnEmptyDisplayListShowsNothingWhileNotesSound)
{
    state.noteOn (1, 60, 0.8f);
    keyboard.setFadeSustained (true);
    keyboard.setDisplayNotes ({});

    EXPECT_TRUE (keyboard.isDisplayOverride());
    EXPECT_FALSE (keyboard.isShownDown (60));
    EXPECT_TRUE (keyboard.buildLitSet().empty());
    const auto image = render();
    EXPECT_EQ (bottomOf (image, 60), bottomOf (image, 62));

    keyboard.setDisplayNotes ({ 67, 64 });
    EXPECT_EQ (keyboard.getDisplayNotes(), (std::vector<int> { 64, 67 }));
    EXPECT_TRUE (keyboard.isShownDown (64));
    EXPECT_FALSE (keyboard.isFaded (64));   // no sustain fade while the list overrides

    keyboard.clearDisplayNotes();
    EXPECT_FALSE (keyboard.isDisplayOverride());
    EXPECT_TRUE (keyboard.isShownDown (60));
}

TEST_F (DrawnKeyboardTest, SustainAndHeldFades)
{
    state.noteOn (1, 60, 0.8f);
    state.noteOn (1, 64, 0.8f);
    keyboard.setPressedNotes ({ 60 });

    EXPECT_FALSE (keyboard.isFaded (64));
    keyboard.setFadeSustained (true);
    EXPECT_FALSE (keyboard.isFaded (60));
    EXPECT_TRUE (keyboard.isFaded (64));
    EXPECT_FALSE (keyboard.isFaded (62));

    keyboard.setFadeSustained (false);
    keyboard.setFadeAll (true);
    EXPECT_TRUE (keyboard.isFaded (60));
    EXPECT_TRUE (keyboard.isFaded (64));
    EXPECT_FALSE (keyboard.isFaded (67));

    const auto lit = keyboard.buildLitSet();
    ASSERT_EQ (lit.size(), 2u);
    EXPECT_TRUE (lit.at (60).faded);
}

TEST_F (DrawnKeyboardTest, ShiftModeMovesTheChordByWholeSemitones)
{
    state.noteOn (1, 60, 0.8f);
    keyboard.setBendMode (1);

    keyboard.setBend (1.0f);
    EXPECT_TRUE (keyboard.isDrawnDown (61));
    EXPECT_FALSE (keyboard.isDrawnDown (60));

    keyboard.setBend (0.5f);   // halves go to the even neighbour
    EXPECT_EQ (keyboard.getBendShift(), 0);
    keyboard.setBend (1.5f);
    EXPECT_EQ (keyboard.getBendShift(), 2);
    EXPECT_TRUE (keyboard.isDrawnDown (62));

    keyboard.setBendMode (7);  // anything but 1 is glide
    EXPECT_EQ (keyboard.getBendMode(), 0);
    EXPECT_EQ (keyboard.getBendShift(), 0);

    keyboard.setBend (1.501f);  // a change under 0.002 is ignored
    EXPECT_FLOAT_EQ (keyboard.getBend(), 1.5f);
    keyboard.setBend (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (keyboard.getBend(), 1.5f);
}

TEST_F (DrawnKeyboardTest, AutomaticColoursAreAccentForNormalStylesAndRainbowForNeon)
{
    const auto accent = juce::Colour (colourAtPosition (getAppAccentPaint(), 0.5f)).withAlpha (ThemePalette::keyDownOverlay.getAlpha());
    EXPECT_EQ (keyboard.noteColour (60).getARGB(), accent.getARGB());

    keyboard.setStyle (findKeyboardStyle ("Neon"));
    EXPECT_EQ (keyboard.noteColour (60).getARGB(), noteColourByFifths (0, 0, 0.95f, 1.0f, 1.0f).getARGB());

    keyboard.setNaming (0, 7);   // G major: G is the blue root
    EXPECT_EQ (keyboard.noteColour (67).getARGB(), noteColourByFifths (7, 7, 0.95f, 1.0f, 1.0f).getARGB());

    for (auto mode = 2; mode <= 7; ++mode)
    {
        keyboard.setKeyColourMode (mode);
        EXPECT_EQ (keyboard.noteColour (66).getARGB(), colourMapColour (mode - 2, 0.45f + 0.55f * 6.0f / 11.0f).getARGB());
    }
}

TEST_F (DrawnKeyboardTest, NeonDrawsOnlyLitAndHoveredKeys)
{
    keyboard.setStyle (findKeyboardStyle ("Neon"));
    keyboard.setShowOctaveLabels (false);
    state.noteOn (1, 64, 0.8f);

    auto image = render();
    EXPECT_EQ (bottomOf (image, 50).getAlpha(), 0);   // keys far from the lit one's glow
    EXPECT_EQ (topOf (image, 51).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (10, 2).getAlpha(), 0);
    EXPECT_EQ (bottomOf (image, 64).getAlpha(), 255);

    // The mouse finds keys only on screen.
    keyboard.setVisible (true);
    keyboard.addToDesktop (0);
    tonefold::test::PeerMouse mouse (keyboard);
    mouse.move ({ keyboard.getRectangleForKey (67).getCentreX(), 90.0f });
    EXPECT_EQ (keyboard.getHoverNote(), 67);
    image = render();
    const auto hovered = bottomOf (image, 67).getAlpha();
    EXPECT_GT (hovered, 20);
    EXPECT_LT (hovered, 60);   // hover alpha 0.16

    mouse.move ({ 400.0f, 90.0f });
    EXPECT_EQ (keyboard.getHoverNote(), -1);
    EXPECT_EQ (bottomOf (render(), 50).getAlpha(), 0);
    keyboard.removeFromDesktop();
}

TEST_F (DrawnKeyboardTest, ClickingAKeyPlaysItOnChannelOne)
{
    keyboard.setVisible (true);
    keyboard.addToDesktop (0);
    tonefold::test::PeerMouse mouse (keyboard);
    const auto x = keyboard.getRectangleForKey (62).getCentreX();
    mouse.move ({ x, 90.0f });
    mouse.down ({ x, 90.0f });
    EXPECT_TRUE (state.isNoteOn (1, 62));
    EXPECT_EQ (keyboard.getSnapshot().count (62), 1u);

    mouse.up ({ x, 90.0f });
    EXPECT_FALSE (state.isNoteOnForChannels (0xffff, 62));
    EXPECT_TRUE (keyboard.getSnapshot().empty());
    keyboard.removeFromDesktop();
}

TEST_F (DrawnKeyboardTest, GlowGroupsByColourAndFade)
{
    struct Case
    {
        const char* what;
        int colourMode;
        std::vector<int> notes, pressed;
        bool fadeSustained;
        std::vector<juce::uint64> whiteKeys; // 0 stands for the notes' one colour
        size_t blackGroups;
    };

    const auto fadedBit = juce::uint64 (1) << 32;

    const Case cases[] {
        { "two colours make one mixed group", 0, { 60, 67 }, {}, false, { 1 }, 0 },
        { "one colour makes one group", 1, { 60, 64 }, {}, false, { 0 }, 0 },
        { "faded and bright make two", 1, { 60, 64 }, { 60 }, true, { 0, fadedBit }, 0 },
        { "black keys glow in their own layer", 1, { 61, 63, 64 }, {}, false, { 0 }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        state.allNotesOff (0);
        keyboard.setKeyColourMode (c.colourMode);
        keyboard.setFadeSustained (c.fadeSustained);
        keyboard.setPressedNotes (c.pressed);

        for (auto n : c.notes)
            state.noteOn (1, n, 0.8f);

        keyboard.clearGlowCaches();
        render();

        const auto colour = (juce::uint64) keyboard.noteColour (64).getARGB();
        std::vector<juce::uint64> keys;

        for (const auto& entry : keyboard.getWhiteGlowCache())
            keys.push_back (entry.first);

        std::vector<juce::uint64> expected;

        for (auto k : c.whiteKeys)
            expected.push_back (k == 0 ? colour : (k == fadedBit ? fadedBit + colour : k));

        EXPECT_EQ (keys, expected);
        EXPECT_EQ (keyboard.getBlackGlowCacheSize(), c.blackGroups);
    }

    // Painters are kept while the chord stays; no glow, no painters.
    const auto* painter = keyboard.getWhiteGlowCache().begin()->second.get();
    render();
    EXPECT_EQ (keyboard.getWhiteGlowCache().begin()->second.get(), painter);

    appGlowEnabled = false;
    keyboard.clearGlowCaches();
    render();
    EXPECT_EQ (keyboard.getWhiteGlowCacheSize(), 0u);
}

// Dragging the accent colour's picker while playing applies the theme at every step, and every
// step lights the keys in a colour never seen before: the glows kept for them stay a bounded few.
TEST_F (DrawnKeyboardTest, LightingThreeHundredColoursKeepsItsMemoryBounded)
{
    keyboard.setBounds (0, 0, 1200, 160);
    keyboard.setAvailableRange (21, 108);
    keyboard.setKeyWidth (23.0f);

    for (auto n : { 48, 52, 55, 59, 61, 64, 66, 70 })
        state.noteOn (1, n, 0.8f);

    const auto lightIn = [this] (int step)
    {
        applyThemeSolid (0, juce::Colour::fromHSV ((float) step / 300.0f, 0.8f, 1.0f, 1.0f));
        keyboard.refreshSnapshot();
        render();
    };

    for (int step = 0; step < 20; ++step)
        lightIn (step);

    const auto before = tonefold::test::heapInUse();

    for (int step = 20; step < 300; ++step)
        lightIn (step);

    const auto grown = (double) tonefold::test::heapInUse() - (double) before;

    // Each colour's glow took about a third of a megabyte at this size while they were all kept.
    EXPECT_LT (grown, 16.0 * 1024.0 * 1024.0);
    EXPECT_LE (keyboard.getWhiteGlowCacheSize() + keyboard.getBlackGlowCacheSize(), 2u);
}

TEST_F (DrawnKeyboardTest, AKeptGlowFollowsEveryChangeOfColourAmountSizeAndChord)
{
    struct Change
    {
        const char* what;
        std::function<void (DrawnKeyboard&)> apply;
    };

    const Change changes[] {
        { "another accent", [] (DrawnKeyboard&) { applyThemeSolid (0, juce::Colour (0xFF30C060u)); } },
        { "less glow", [] (DrawnKeyboard&) { appGlowAmount = 0.5f; } },
        { "narrower keys", [] (DrawnKeyboard& k) { k.setKeyWidth (17.0f); } },
        { "another key lit", [this] (DrawnKeyboard&) { state.noteOn (1, 69, 0.8f); } },
        { "a key lit in between", [this] (DrawnKeyboard&) { state.noteOn (1, 62, 0.8f); } },
        { "rainbow colours", [] (DrawnKeyboard& k) { k.setKeyColourMode (0); } },
        { "the chord before again, with less glow", [this] (DrawnKeyboard& k) { playAnotherChordAndBack (k); appGlowAmount = 0.5f; } },
        { "the chord before again, on narrower keys", [this] (DrawnKeyboard& k) { playAnotherChordAndBack (k); k.setKeyWidth (17.0f); } },
    };

    const auto setUp = [] (DrawnKeyboard& k)
    {
        k.setAvailableRange (48, 72);
        k.setScrollButtonsVisible (false);
        k.setOctaveForMiddleC (4);
        k.setBounds (0, 0, 301, 100);
        k.setKeyWidth (20.0f);
        k.setKeyColourMode (1);
    };

    for (const auto& way : displays)
    {
        const auto show = [&way] (DrawnKeyboard& k) { return way.show (k); };

        for (const auto& change : changes)
        {
            SCOPED_TRACE (juce::String (change.what) + " at " + juce::String (way.scale));
            applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
            appGlowAmount = 1.0f;
            state.allNotesOff (0);
            state.noteOn (1, 60, 0.8f);
            state.noteOn (1, 64, 0.8f);
            setUp (keyboard);
            const auto before = show (keyboard);
            show (keyboard);   // the glow from its kept image

            change.apply (keyboard);
            const auto kept = show (keyboard);

            // A keyboard that never drew before, under the same settings.
            DrawnKeyboard fresh (state);
            setUp (fresh);
            change.apply (fresh);
            const auto drawnAnew = show (fresh);

            EXPECT_GT (differing (before, kept).first, 200);
            EXPECT_LE (differing (kept, drawnAnew).second, 2);
        }
    }

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
    appGlowAmount = 1.0f;
}

// Playing goes from chord to chord over the same few keys: a chord not glowed before gets a
// painter of its own, but the keys it shares with the chords before are not blurred again.
TEST_F (DrawnKeyboardTest, ANewChordOfKeysLitBeforeNeedsNoNewBlur)
{
    keyboard.setKeyColourMode (1);

    for (const auto& display : displays)
    {
        SCOPED_TRACE (display.scale);
        state.allNotesOff (0);
        keyboard.clearGlowCaches();

        // Keys an octave apart, so that each glows as a shape of its own.
        for (const auto& chord : std::vector<std::vector<int>> { { 48, 60 }, { 48, 60, 72 }, { 48, 72 } })
        {
            state.allNotesOff (0);

            for (auto n : chord)
                state.noteOn (1, n, 0.8f);

            display.show (keyboard);
        }

        ASSERT_EQ (keyboard.getWhiteGlowCacheSize(), 1u);
        EXPECT_EQ (keyboard.getWhiteGlowCache().begin()->second->getShadow().getBlurCount(), 0);
        const auto kept = display.show (keyboard);

        DrawnKeyboard fresh (state);
        fresh.setAvailableRange (48, 72);
        fresh.setScrollButtonsVisible (false);
        fresh.setOctaveForMiddleC (4);
        fresh.setBounds (0, 0, 301, 100);
        fresh.setKeyWidth (20.0f);
        fresh.setKeyColourMode (1);
        const auto drawnAnew = display.show (fresh);

        EXPECT_GT (fresh.getWhiteGlowCache().begin()->second->getShadow().getBlurCount(), 0);
        EXPECT_LE (differing (kept, drawnAnew).second, 2);
    }
}

TEST_F (DrawnKeyboardTest, GlideAndShiftOverlays)
{
    state.noteOn (1, 60, 0.8f);
    keyboard.setBend (0.5f);   // glide: halfway to C#
    const auto image = render();
    EXPECT_EQ (keyboard.getBendGlowCacheSize(), 1u);
    EXPECT_NE (topOf (image, 61), topOf (image, 63));   // the target key is tinted

    // Without glow, only the keys themselves change.
    appGlowEnabled = false;
    keyboard.setBendMode (1);
    keyboard.setBend (1.3f);   // the chord on C#, the next key up at weight 0.6
    const auto shifted = render();
    EXPECT_NE (bottomOf (shifted, 62), bottomOf (shifted, 65));
    EXPECT_EQ (bottomOf (shifted, 60), bottomOf (shifted, 65));

    keyboard.setBend (1.0f);   // whole semitones: no neighbour
    const auto whole = render();
    EXPECT_EQ (bottomOf (whole, 62), bottomOf (whole, 65));
    EXPECT_NE (topOf (whole, 61), topOf (whole, 63));
}

TEST_F (DrawnKeyboardTest, LabelSizingDropsBlackLabelsWhenOnlyWhiteKeysFit)
{
    const juce::String sample ("bXIII");
    const auto w100 = exactTextWidth (keyboard.fontFor (100.0f), sample);
    ASSERT_GT (w100, 0.0f);

    // A key width at which the sample fits a white key at 8 px but not a black one.
    const auto keyWidth = juce::jmax (13.0f, 0.068f * w100 + 3.3f);
    keyboard.setKeyWidth (keyWidth);
    keyboard.setLabelSizingText (sample);
    keyboard.setKeyLabels ({ { 60, "C" }, { 61, "C#" } });

    auto sizing = keyboard.labelSizing();
    EXPECT_FALSE (sizing.blackLabels);
    EXPECT_FLOAT_EQ (sizing.size, KeyboardRules::labelFontSize (keyWidth - 2.0f - 2.0f * keyboard.getStyle().keyGap, w100, keyWidth));
    EXPECT_GE (sizing.size, 8.0f);

    keyboard.setKeyWidth (60.0f);
    sizing = keyboard.labelSizing();
    EXPECT_TRUE (sizing.blackLabels);

    keyboard.setKeyWidth (4.0f);
    EXPECT_FLOAT_EQ (keyboard.labelSizing().size, 0.0f);

    // Without a sizing text the longest label decides.
    keyboard.setLabelSizingText ({});
    keyboard.setKeyWidth (60.0f);
    EXPECT_FLOAT_EQ (keyboard.labelSizing().size,
                     juce::jmin (KeyboardRules::labelFontSize (60.0f - 2.0f - 1.2f, exactTextWidth (keyboard.fontFor (100.0f), "C#"), 60.0f),
                                 KeyboardRules::labelFontSize (0.7f * 60.0f - 2.0f, exactTextWidth (keyboard.fontFor (100.0f), "C#"), 60.0f)));
}

TEST_F (DrawnKeyboardTest, LabelColourReadsOnTheKeys)
{
    // Console Light's keys are light and its lit colours translucent: black reads best.
    EXPECT_EQ (keyboard.labelColour(), juce::Colour (0xFF000000u));

    // Neon's rainbow holds a yellow that only black reads on.
    keyboard.setStyle (findKeyboardStyle ("Neon"));
    EXPECT_EQ (keyboard.labelColour(), juce::Colour (0xFF000000u));

    // Graphite's dark keys under a translucent red: white.
    keyboard.setStyle (findKeyboardStyle ("Graphite"));
    EXPECT_EQ (keyboard.labelColour(), juce::Colour (0xFFFFFFFFu));

    auto own = findKeyboardStyle ("Mono");
    own.keyLabelColour = 0xFF123456u;
    keyboard.setStyle (own);
    EXPECT_EQ (keyboard.labelColour(), juce::Colour (0xFF123456u));
}

TEST_F (DrawnKeyboardTest, OctaveLabelsNameTheCs)
{
    EXPECT_EQ (keyboard.getWhiteNoteText (60), "C4");
    EXPECT_EQ (keyboard.getWhiteNoteText (48), "C3");
    EXPECT_EQ (keyboard.getWhiteNoteText (62), "");
    keyboard.setNaming (1, 0);
    EXPECT_EQ (keyboard.getWhiteNoteText (60), NoteNames::noteNameWithOctave (60, 4, 1, 0));
}
