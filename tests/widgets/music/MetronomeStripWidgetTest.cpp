/*
 * Checks the metronome strip widget in three steps: the layout of its inner bar, the passing on of
 * its font, and its creation by the widget factory. The first two tests build the widget on a
 * local metronome and read the result back through getBar(). The last one goes through makeWidget
 * and a processor harness, then clicks on the bar to show that strip and processor share one
 * metronome.
 */
#include "widgets/music/MetronomeStripWidget.h"

#include "ui/EmbeddedFonts.h"
#include "widgets/WidgetFactory.h"

#include "support/MouseEvents.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

TEST (MetronomeStripWidgetTest, InsetsTheBarByATwelfthOfItsHeight)
{
    Metronome metronome;
    MetronomeStripWidget widget (metronome);

    // The inset is the height divided by 12 with the fraction dropped, and at least 2: 35 gives 2,
    // 36 gives 3, and a height of 1 is raised from 0 to 2.
    struct Case { int width, height, inset; };
    const Case cases[] = {
        { 500, 120, 10 }, { 500, 30, 2 }, { 500, 35, 2 }, { 500, 36, 3 }, { 500, 60, 5 },
        { 500, 1, 2 }, { 3, 3, 2 },        // nothing left: an empty bar, not a negative one
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        widget.setSize (c.width, c.height);
        // For 3 by 3 the inset of 2 would leave 3 - 4 = -1, so the expected size stops at 0.
        EXPECT_EQ (widget.getBar().getBounds(), juce::Rectangle<int> (c.inset, c.inset, juce::jmax (c.width - 2 * c.inset, 0),
                                                                        juce::jmax (c.height - 2 * c.inset, 0)));
    }

    EXPECT_EQ (widget.getBar().getParentComponent(), &widget);
    EXPECT_TRUE (widget.getBar().isVisible());
}

TEST (MetronomeStripWidgetTest, TheWidgetFontReachesTheBar)
{
    Metronome metronome;
    MetronomeStripWidget widget (metronome);
    widget.setSize (500, 60);

    // A new strip already follows the application's widget font, not the interface font.
    EXPECT_TRUE (widget.getBar().usesWidgetFont());
    // An empty name means that no font has been chosen for this widget.
    EXPECT_EQ (widget.getBar().getFontName(), "");

    widget.setFontName ("IBM Plex Mono");
    EXPECT_EQ (widget.getBar().getFontName(), "IBM Plex Mono");
    EXPECT_TRUE (widget.getBar().usesWidgetFont());
    EXPECT_EQ (widget.getBar().labelFont (12.0f).getTypefaceName(), fontForFamily ("IBM Plex Mono", 12.0f, 500).getTypefaceName());

    // Back to following the application's widget font.
    widget.setFontName ({});
    EXPECT_EQ (widget.getBar().getFontName(), "");
    EXPECT_TRUE (widget.getBar().usesWidgetFont());
}

TEST (MetronomeStripWidgetTest, TheFactoryBuildsItOnTheProcessorsMetronome)
{
    tonefold::test::ProcessorHarness harness;
    auto built = makeWidget (harness.processor, {}, "metronome");
    auto* strip = dynamic_cast<MetronomeStripWidget*> (built.get());
    // The cast gives null if the factory built another type, so the test stops before using the
    // pointer.
    ASSERT_NE (strip, nullptr);

    strip->setSize (500, 60);
    harness.processor.metronome.bpm = 100.0;

    // A click on the bar's beat lights starts the processor's metronome.
    auto& bar = strip->getBar();
    const auto lights = bar.getBeatsArea().getCentre();
    const auto down = mouseEventAt (bar, (float) lights.x, (float) lights.y);
    bar.mouseDown (down);
    bar.mouseUp (down);
    EXPECT_TRUE (harness.processor.metronome.isRunning());
    EXPECT_FALSE (strip->supportsNoteNames());
    EXPECT_EQ (strip->createSettingsPanel ([] {}), nullptr);
}
