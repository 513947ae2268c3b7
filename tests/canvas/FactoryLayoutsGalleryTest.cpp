/*
 * Opens the factory layouts on a real canvas filled with test widgets, once for theme mode 0 and
 * once for mode 1, and saves a picture of each result. The canvas reports a window size while it
 * reads a layout; the test gives that size to the backdrop, places the frames, checks that they
 * lie inside, and then takes the snapshot. The theme is set before the widgets are made and
 * outlasts the loop, so mode 0 is applied again at the end.
 */
#include "canvas/FactoryLayouts.h"
#include "canvas/WidgetCanvas.h"

#include "processor/SettingValueForms.h"
#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"

#include "support/Gallery.h"
#include "support/LogCapture.h"
#include "support/TestWidgets.h"

#include <gtest/gtest.h>

namespace
{
/** The editor's area behind the canvas. */
class Backdrop final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override   { g.fillAll (ThemePalette::canvasBackground); }
};

juce::String fileName (const juce::String& name)
{
    // "Wide Layout" becomes "wide-layout", so the picture names hold no spaces.
    return name.toLowerCase().replaceCharacter (' ', '-');
}
} // namespace

// Each factory layout opened at the window size it was made for, with labelled test widgets.
TEST (FactoryLayoutsGalleryTest, TheFactoryLayoutsAtTheirSizesInBothThemes)
{
    tonefold::test::LogCapture quiet;

    for (int mode : { 0, 1 })
    {
        applyTheme (mode, AccentPaint());

        for (const auto& layout : FactoryLayouts::all())
        {
            SCOPED_TRACE (layout.name);
            const auto element = FactoryLayouts::presetElement (layout);
            ASSERT_NE (element, nullptr);

            // Declaration order matters: canvas is destroyed first, while its parent board still
            // exists, and laf outlives both.
            TonefoldLookAndFeel laf;
            Backdrop board;
            board.setLookAndFeel (&laf);

            WidgetCanvas canvas (tonefold::test::makeTestWidgetFactory());
            std::pair<int, int> size;
            // Must be set before readLayout, which calls it; otherwise size stays at 0 by 0 and
            // the assertion below fails.
            canvas.onLayoutSizeLoaded = [&] (int w, int h) { size = { w, h }; };
            canvas.readLayout (*element, true);

            ASSERT_GT (size.first, 0);
            board.setSize (size.first, size.second);
            canvas.setBounds (board.getLocalBounds());
            board.addAndMakeVisible (canvas);
            // Places the frames for the final size before their bounds are compared. The
            // comparison allows one pixel of overhang on each side.
            canvas.layoutFrames();

            // Every widget lies inside the window.
            for (int i = 0; i < canvas.getNumFrames(); ++i)
                EXPECT_TRUE (board.getLocalBounds().expanded (1).contains (canvas.getFrame (i)->getBounds()))
                    << canvas.getFrame (i)->typeId;

            tonefold::test::saveGalleryPng (board.createComponentSnapshot (board.getLocalBounds(), true, 1.0f),
                                            "factory-" + fileName (layout.name) + (mode == 0 ? "-dark" : "-light") + ".png");
            board.setLookAndFeel (nullptr);
        }
    }

    applyTheme (0, AccentPaint());
}
