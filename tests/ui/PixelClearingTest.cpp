#include "ui/render/PixelClearing.h"

#include <gtest/gtest.h>

TEST (PixelClearingTest, ClearsThePartInsideThePictureAndNothingElse)
{
    // A part across the picture's edge, one wholly outside and an empty one, in both formats.
    for (const auto format : { juce::Image::ARGB, juce::Image::SingleChannel })
    {
        juce::Image image (format, 12, 9, false, juce::SoftwareImageType());
        image.clear (image.getBounds(), juce::Colours::white);

        PixelClearing::clear (image, { 8, -3, 10, 6 });
        PixelClearing::clear (image, { 20, 20, 4, 4 });
        PixelClearing::clear (image, { 2, 2, 0, 5 });

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), x >= 8 && y < 3 ? 0 : 255) << x << ", " << y;
    }
}
