#include "ui/render/BoxBlur.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    /** The blur done the plain way: three passes, each a box of 2r + 1 along every row and then
        down every column, pixels beyond the edges empty, the sum times 65536 / (2r + 1) rounded. */
    std::vector<int> plainBlur (std::vector<int> pixels, int width, int height, int boxRadius)
    {
        const auto window = 2 * boxRadius + 1;
        const auto inverse = 65536 / window;
        const auto at = [&] (const std::vector<int>& p, int x, int y)
        {
            return x < 0 || y < 0 || x >= width || y >= height ? 0 : p[(size_t) (y * width + x)];
        };

        for (int pass = 0; pass < 3; ++pass)
        {
            for (auto alongRows : { true, false })
            {
                auto next = pixels;

                for (int y = 0; y < height; ++y)
                {
                    for (int x = 0; x < width; ++x)
                    {
                        int sum = 0;

                        for (int d = -boxRadius; d <= boxRadius; ++d)
                            sum += alongRows ? at (pixels, x + d, y) : at (pixels, x, y + d);

                        next[(size_t) (y * width + x)] = (sum * inverse + 32768) >> 16;
                    }
                }

                pixels = std::move (next);
            }
        }

        return pixels;
    }
}

TEST (BoxBlurTest, BlursAsThreeBoxPassesWhateverTheImageSizeAndRadius)
{
    struct Case
    {
        int width, height;
        float radius;
        int boxRadius;
    };

    // Radius 2 gives boxes of radius 1, 7 of 3, 20 of 10 (sigma r / 2, three passes); some images are
    // smaller than the box, and one is a part of a larger image.
    const Case cases[] {
        { 40, 30, 2.0f, 1 }, { 37, 23, 7.0f, 3 }, { 12, 5, 7.0f, 3 }, { 3, 60, 20.0f, 10 }, { 64, 25, 20.0f, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + ", radius " + juce::String (c.radius));
        juce::Image whole (juce::Image::SingleChannel, c.width + 6, c.height + 4, true, juce::SoftwareImageType());
        auto image = whole.getClippedImage ({ 3, 2, c.width, c.height });
        std::vector<int> pixels ((size_t) (c.width * c.height));
        juce::Random random (c.width * 1000 + c.height);

        {
            juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < c.height; ++y)
            {
                for (int x = 0; x < c.width; ++x)
                {
                    const auto value = random.nextInt (4) == 0 ? 255 : random.nextInt (256);
                    data.getLinePointer (y)[x] = (juce::uint8) value;
                    pixels[(size_t) (y * c.width + x)] = value;
                }
            }
        }

        BoxBlur::gaussian (image, c.radius);
        const auto expected = plainBlur (pixels, c.width, c.height, c.boxRadius);
        const juce::Image::BitmapData data (whole, juce::Image::BitmapData::readOnly);
        int wrong = 0, outsideTouched = 0;

        for (int y = 0; y < whole.getHeight(); ++y)
        {
            for (int x = 0; x < whole.getWidth(); ++x)
            {
                const auto value = (int) data.getLinePointer (y)[x];
                const auto inside = x >= 3 && y >= 2 && x < 3 + c.width && y < 2 + c.height;

                if (! inside)
                    outsideTouched += value != 0 ? 1 : 0;
                else
                    wrong += value != expected[(size_t) ((y - 2) * c.width + x - 3)] ? 1 : 0;
            }
        }

        EXPECT_EQ (wrong, 0);
        EXPECT_EQ (outsideTouched, 0);
    }
}
