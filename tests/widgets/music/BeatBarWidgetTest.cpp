/*
 * Checks a beat bar widget by writing a metronome's fields by hand and then reading back the
 * layout, the repaint count and the pixels of a snapshot. The fixture owns one metronome and a 400
 * x 120 widget built on it: runAt() places the beat, render() draws, and blockCentre() samples the
 * picture where the widget's own layout says a block lies. Other tests cover saved settings, the
 * settings page and building through the widget factory. The glow switch is a global that outlives
 * a test, so those that turn it off rely on the fixture's destructor to turn it on again.
 */
#include "widgets/music/BeatBarWidget.h"

#include "canvas/SettingsStack.h"
#include "ui/ThemePalette.h"
#include "ui/ToggleSwitch.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/WidgetFactory.h"

#include "support/MouseEvents.h"
#include "support/ProcessorHarness.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

using tonefold::test::RepaintCounter;

namespace
{
    const juce::Colour green { 0xFF3DDC8Au };

    class BeatBarWidgetTest : public ::testing::Test
    {
    protected:
        BeatBarWidgetTest()
        {
            applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
            widget.setSize (400, 120);
        }

        // The switch is not a member, so a fresh fixture would not reset it; without this, a test
        // that ends with glow off would change what the next one draws.
        ~BeatBarWidgetTest() override { appGlowEnabled = true; }

        // Writes the beat straight into the metronome, so a picture taken next shows an exact
        // moment. The default phase of 0 matters to the colour checks: litColour() returns the
        // base colour unchanged there.
        void runAt (int beat, float phase = 0.0f, int bar = 0)
        {
            metronome.setRunning (true);
            metronome.beatIndex = beat;
            metronome.barIndex = bar;
            metronome.beatPhase = phase;
        }

        juce::Image render()
        {
            // Scale 1 makes one image pixel equal one layout unit, which lets blockCentre() use
            // layout coordinates as pixel positions.
            return widget.createComponentSnapshot (widget.getLocalBounds(), true, 1.0f);
        }

        /** The colour at the centre of block i. */
        juce::Colour blockCentre (const juce::Image& picture, int i)
        {
            const auto centre = widget.currentLayout().blockBounds (i).getCentre().roundToInt();
            return picture.getPixelAt (centre.x, centre.y);
        }

        // Declared before the widget that is built on it, so it is constructed first and destroyed
        // last.
        Metronome metronome;
        BeatBarWidget widget { metronome };
    };
}

TEST_F (BeatBarWidgetTest, LayoutOfTextTicksAndBlocks)
{
    // 400 x 120 in 4/4 with two subdivisions and both texts.
    auto l = computeBeatBarLayout (400, 120, 4, 2, true);
    // The lines stack up from the bottom: the text ends at 88 + 22 = 110, one margin above 120,
    // its font is 0.8 of the 22 pixel line, and the ticks end at 74 + 9 = 83, 5 pixels above the
    // text.
    EXPECT_EQ (l.margin, 10);
    EXPECT_TRUE (l.hasTextLine);
    EXPECT_EQ (l.textLine, juce::Rectangle<int> (10, 88, 380, 22));
    EXPECT_FLOAT_EQ (l.textFontHeight, 17.6f);
    EXPECT_TRUE (l.hasTicks);
    EXPECT_EQ (l.tickY, 74);
    EXPECT_EQ (l.tickHeight, 9);
    EXPECT_EQ (l.blockY, 10);
    EXPECT_EQ (l.blockHeight, 60);   // 4 pixels of gap above the ticks
    // The content is 400 - 2 * 10 = 380 wide and the gap is 2% of that, 7.6. Three gaps leave 380
    // - 22.8 = 357.2 for four blocks, so 89.3 each.
    EXPECT_FLOAT_EQ (l.blockGap, 7.6f);
    EXPECT_NEAR (l.blockWidth, 89.3f, 1.0e-4f);
    // Four beats of two subdivisions make 8 cells of 380 / 8 = 47.5. Tick 1 starts one cell after
    // the margin, at 57.5, and fills half of its cell.
    EXPECT_FLOAT_EQ (l.tickCell, 47.5f);
    EXPECT_FLOAT_EQ (l.tickBounds (1).getX(), 57.5f);
    EXPECT_FLOAT_EQ (l.tickBounds (1).getWidth(), 23.75f);
    EXPECT_NEAR (l.blockBounds (3).getRight(), 390.0f, 1.0e-3f);

    // Without texts and subdivisions the blocks take the whole content area.
    for (auto subdivision : { 1, 0, -3 })
    {
        SCOPED_TRACE (subdivision);
        l = computeBeatBarLayout (400, 120, 4, subdivision, false);
        EXPECT_FALSE (l.hasTextLine);
        EXPECT_FALSE (l.hasTicks);
        EXPECT_EQ (l.blockY, 10);
        EXPECT_EQ (l.blockHeight, 100);
    }

    // Dots in a widget only 20 pixels high.
    l = computeBeatBarLayout (200, 20, 4, 1, false);
    // The margin shrinks with the widget, leaving 20 - 2 * 3 = 14 pixels of height. The blocks are
    // wider than that, so the height sets the dot's diameter: 0.8 * 14 = 11.2.
    EXPECT_EQ (l.margin, 3);
    EXPECT_EQ (l.blockHeight, 14);
    EXPECT_FLOAT_EQ (l.dotDiameter, 0.8f * 14.0f);
    EXPECT_EQ (l.dotBounds (0).getCentre(), l.blockBounds (0).getCentre());

    // The numerator is clamped into 1..16; a narrow widget gets empty blocks, never negative ones.
    EXPECT_EQ (computeBeatBarLayout (400, 120, 0, 1, true).numBeats, 1);
    EXPECT_EQ (computeBeatBarLayout (400, 120, 40, 1, true).numBeats, 16);
    l = computeBeatBarLayout (20, 40, 16, 1, false);
    EXPECT_EQ (l.blockWidth, 0.0f);
    EXPECT_EQ (l.dotDiameter, 0.0f);
}

// A running metronome must repaint on every tick, because the lit block dims with the phase even
// when the beat stays the same. A stopped one repaints only when something changed since the last
// tick. Taking the count also resets it, so each expectation covers just the ticks since the
// previous one.
TEST_F (BeatBarWidgetTest, RepaintsEveryFrameWhileRunningAndOnChangesWhileStopped)
{
    auto& repaints = RepaintCounter::installOn (widget);

    widget.tick();
    EXPECT_EQ (repaints.take(), 0);

    metronome.beatCounter = 5;      // a beat counted while stopped (a resynchronisation)
    widget.tick();
    EXPECT_EQ (repaints.take(), 1);
    widget.tick();
    EXPECT_EQ (repaints.take(), 0);

    metronome.setRunning (true);
    for (int i = 0; i < 3; ++i)
    {
        widget.tick();
        EXPECT_EQ (repaints.take(), 1);
    }

    metronome.setRunning (false);
    // One last repaint is needed after stopping; without it the block lit by the final running
    // frame would stay on screen.
    widget.tick();                  // the stop itself
    EXPECT_EQ (repaints.take(), 1);
    widget.tick();
    EXPECT_EQ (repaints.take(), 0);
}

TEST_F (BeatBarWidgetTest, LightsTheCurrentBeatOnlyWhileRunning)
{
    // The centre pixels are compared for exact equality, so these pictures are taken with glow
    // off.
    appGlowEnabled = false;
    metronome.effectiveNumerator = 4;
    metronome.beatIndex = 2;        // ignored while stopped

    auto picture = render();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (blockCentre (picture, i), ThemePalette::controlBackground) << i;

    // A litBlock of -1 matches no index in the loop below, so all four blocks must then have the
    // background colour and the case's own colour goes unused.
    struct Case { int beat; int litBlock; juce::Colour colour; };
    const Case cases[] = {
        { 0, 0, ThemePalette::beatHighlight },
        { 1, 1, green },
        { 3, 3, green },
        { 4, -1, {} },              // outside the bar (the host's metre changed mid-bar)
        { -1, -1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.beat);
        runAt (c.beat);
        picture = render();

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (blockCentre (picture, i), i == c.litBlock ? c.colour : ThemePalette::controlBackground) << i;
    }
}

TEST_F (BeatBarWidgetTest, TheLitBlockDimsOverTheBeat)
{
    // The third base is half transparent, which shows that dimming lowers brightness only and
    // leaves alpha alone. White has brightness 1, so it must come out near 0.825 at half a beat;
    // the tolerances leave room for rounding to 8-bit channels.
    for (auto base : { ThemePalette::beatHighlight, green, juce::Colour (0x80FFFFFFu) })
    {
        const auto half = BeatBarWidget::litColour (base, 0.5f);
        EXPECT_NEAR (half.getBrightness(), 0.825f * base.getBrightness(), 0.005f);
        EXPECT_NEAR (half.getHue(), base.getHue(), 0.01f);
        EXPECT_NEAR (half.getSaturation(), base.getSaturation(), 0.01f);
        EXPECT_EQ (half.getAlpha(), base.getAlpha());
        EXPECT_EQ (BeatBarWidget::litColour (base, 0.0f), base);
    }

    appGlowEnabled = false;
    runAt (0, 0.5f);
    EXPECT_EQ (blockCentre (render(), 0), BeatBarWidget::litColour (ThemePalette::beatHighlight, 0.5f));
}

TEST_F (BeatBarWidgetTest, GlowOrHaloAroundTheLitBlock)
{
    runAt (1);
    const auto l = widget.currentLayout();
    // The probe sits 1.5 pixels left of the block, inside the gap. With four beats block 1 starts
    // at 10 + 89.3 + 7.6 = 106.9, so the probe rounds to x = 105.
    const auto beside = l.blockBounds (1).getCentre().withX (l.blockBounds (1).getX() - 1.5f).roundToInt();

    // Glow off: a halo of the base colour just outside the block.
    appGlowEnabled = false;
    auto picture = render();
    EXPECT_GT (picture.getPixelAt (beside.x, beside.y).getAlpha(), 0);
    EXPECT_EQ (widget.getGlowPainter().getArea(), juce::Rectangle<int>());

    // Glow on: the painter covers the widget.
    appGlowEnabled = true;
    picture = render();
    EXPECT_EQ (widget.getGlowPainter().getArea(), widget.getLocalBounds());
    EXPECT_GT (picture.getPixelAt (beside.x, beside.y).getAlpha(), 0);
}

TEST_F (BeatBarWidgetTest, AttributesRoundTripClampAndKeepWhatIsAbsent)
{
    juce::XmlElement saved ("Widget");
    widget.saveSettings (saved);
    EXPECT_EQ (saved.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<Widget beatBarStyle=\"0\" beatBarShowBpm=\"1\" beatBarShowBar=\"1\"/>");

    widget.setStyle (BeatBarWidget::dots);
    widget.setShowBpm (false);
    saved = juce::XmlElement ("Widget");
    widget.saveSettings (saved);

    Metronome other;
    BeatBarWidget copy (other);
    copy.loadSettings (saved);
    EXPECT_EQ (copy.getStyle(), 1);
    EXPECT_FALSE (copy.getShowBpm());
    EXPECT_TRUE (copy.getShowBar());

    struct Case { const char* xml; int style; bool bpm, bar; };
    // The rows load into the same widget in turn, so what a row leaves out keeps the value from
    // the rows before. Style 7 clamps to 1 and -4 to 0, and the BPM text stays off until the last
    // row turns it on.
    const Case cases[] = {
        { "<Widget/>", 1, false, true },
        { "<Widget beatBarStyle=\"7\"/>", 1, false, true },
        { "<Widget beatBarStyle=\"-4\"/>", 0, false, true },
        { "<Widget beatBarStyle=\"99999999999999999999\"/>", 0, false, true },
        { "<Widget beatBarShowBpm=\"1\" beatBarShowBar=\"0\"/>", 0, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        copy.loadSettings (*juce::parseXML (c.xml));
        EXPECT_EQ (copy.getStyle(), c.style);
        EXPECT_EQ (copy.getShowBpm(), c.bpm);
        EXPECT_EQ (copy.getShowBar(), c.bar);
    }
}

TEST (BeatBarWidgetFactory, BuildsOnTheProcessorsMetronome)
{
    tonefold::test::ProcessorHarness harness;
    auto built = makeWidget (harness.processor, {}, "beatBar");
    auto* beatBar = dynamic_cast<BeatBarWidget*> (built.get());
    ASSERT_NE (beatBar, nullptr);

    auto& repaints = RepaintCounter::installOn (*beatBar);
    // The first tick of an unchanged widget asks for no repaint, so the single repaint below can
    // only come from this counter, which proves that the widget watches the processor's metronome
    // and not one of its own.
    harness.processor.metronome.beatCounter = harness.processor.metronome.beatCounter.load() + 1;
    beatBar->tick();
    EXPECT_EQ (repaints.take(), 1);
}

TEST_F (BeatBarWidgetTest, ThePageEditsStyleAndTexts)
{
    int changes = 0;
    auto panel = widget.createSettingsPanel ([&] { ++changes; });
    auto* page = dynamic_cast<SettingsStack*> (panel.get());
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (page->getNumRows(), 4);

    EXPECT_TRUE (page->getRow (0)->isSection);
    EXPECT_EQ (page->getRow (0)->title, "Look");
    EXPECT_EQ (page->getRow (1)->label->getText(), "Style");
    EXPECT_EQ (page->getRow (2)->label->getText(), "Show BPM");
    EXPECT_EQ (page->getRow (3)->label->getText(), "Show bar");

    auto& style = *dynamic_cast<juce::ComboBox*> (page->getRow (1)->control);
    EXPECT_EQ (style.getNumItems(), 2);
    EXPECT_EQ (style.getItemText (0), "Blocks");
    EXPECT_EQ (style.getItemText (1), "Dots");
    EXPECT_EQ (page->getChoiceIndex (1), 0);

    auto& repaints = RepaintCounter::installOn (widget);
    // Item ids start at 1 while styles start at 0, so id 2 selects style 1. The synchronous
    // notification runs the page's handler before the next line reads the result.
    style.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (widget.getStyle(), 1);
    EXPECT_EQ (changes, 1);
    EXPECT_GT (repaints.take(), 0);

    for (auto row : { 2, 3 })
    {
        auto& toggle = *dynamic_cast<ToggleSwitch*> (page->getRow (row)->control);
        EXPECT_TRUE (toggle.isOn());
        // Releasing the mouse over the switch is enough to flip it. Each flip reports one change,
        // which with the style change above makes three.
        toggle.mouseUp (mouseEventAt (toggle, 5.0f, 5.0f));
    }

    EXPECT_FALSE (widget.getShowBpm());
    EXPECT_FALSE (widget.getShowBar());
    EXPECT_EQ (changes, 3);
}
