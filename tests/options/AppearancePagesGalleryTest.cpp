#include "OptionsPanelHarness.h"

#include "support/Gallery.h"

using namespace tonefold::test;

TEST (AppearancePagesGalleryTest, GradientAndMeterTilesInBothThemes)
{
    for (int mode : { 0, 1 })
    {
        const auto suffix = juce::String (mode == 0 ? "dark" : "light");
        PanelSetUp<> setUp (820, 640, mode);
        auto& panel = setUp.panel;
        panel.setSavedGradients ({ { "u1", "Mine", { { 0.0f, 0xFF102030u }, { 1.0f, 0xFF405060u } } } });
        panel.selectPage (OptionsPageId::interface);
        panel.styleControl.setSelectedIndex (1, true);
        ASSERT_FALSE (panel.gradientTileBounds.empty());
        panel.viewport.setViewPosition (0, panel.gradientTileBounds.front().getY() - 80);
        EXPECT_TRUE (saveGallerySnapshot (panel, "options-interface-gradients-" + suffix + ".png", 1.0f).isValid());

        panel.setMeterGradient (2);
        panel.selectPage (OptionsPageId::meterGradient);
        EXPECT_TRUE (saveGallerySnapshot (panel, "options-meter-gradient-" + suffix + ".png", 1.0f).isValid());
    }
}
