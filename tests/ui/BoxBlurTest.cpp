#include "ui/render/BoxBlur.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    // Where the picture holds something: everywhere, nothing, one pixel, the outline of a
    // polygon with room around it, a stroke along an edge, or a long sloping line (and a dot
    // apart from it) that leaves most rows of every strip of columns empty.
    enum class Content { noise, empty, onePixel, outline, edgeStroke, slope };

    struct Case
    {
        int width, height;
        float radius;
        int boxRadius;
        Content content;
    };

    // Radius 2 gives boxes of radius 1, 7 of 3, 20 of 10 (sigma r / 2, three passes); some images are
    // smaller than the box, and each is a part of a larger image.
    const Case cases[] {
        { 40, 30, 2.0f, 1, Content::noise }, { 37, 23, 7.0f, 3, Content::noise }, { 12, 5, 7.0f, 3, Content::noise },
        { 3, 60, 20.0f, 10, Content::noise }, { 64, 25, 20.0f, 10, Content::noise }, { 30, 20, 7.0f, 3, Content::empty },
        { 41, 33, 7.0f, 3, Content::onePixel }, { 5, 70, 7.0f, 3, Content::onePixel }, { 90, 77, 20.0f, 10, Content::outline },
        { 53, 61, 2.0f, 1, Content::outline }, { 47, 39, 7.0f, 3, Content::edgeStroke }, { 20, 50, 20.0f, 10, Content::edgeStroke },
        { 150, 140, 7.0f, 3, Content::slope }, { 213, 97, 20.0f, 10, Content::slope }, { 70, 190, 2.0f, 1, Content::slope },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + ", radius " + juce::String (c.radius)
                      + ", content " + juce::String ((int) c.content));
        juce::Image whole (juce::Image::SingleChannel, c.width + 6, c.height + 4, true, juce::SoftwareImageType());
        auto image = whole.getClippedImage ({ 3, 2, c.width, c.height });
        std::vector<int> pixels ((size_t) (c.width * c.height));
        juce::Random random (c.width * 1000 + c.height);

        const auto valueAt = [&c, &random] (int x, int y)
        {
            const auto w = c.width, h = c.height;

            switch (c.content)
            {
                case Content::noise:      return random.nextInt (4) == 0 ? 255 : random.nextInt (256);
                case Content::empty:      return 0;
                case Content::onePixel:   return x == w / 3 && y == h - 2 ? 200 : 0;
                case Content::outline:
                {
                    // Two sloping sides, a flat top and bottom, well inside the picture.
                    const auto inRows = y >= h / 4 && y < h - h / 4;
                    const auto left = w / 4 + (y - h / 4) / 3, right = w - w / 4 - (y - h / 4) / 2;
                    const auto onSide = x == left || x == left + 1 || x == right || x == right - 1;
                    const auto onEnd = (y == h / 4 || y == h - h / 4 - 1) && x >= left && x <= right;
                    return inRows && (onSide || onEnd) ? 96 + (x * 7 + y * 3) % 160 : 0;
                }
                case Content::edgeStroke: return x >= w - 2 && y > 3 ? 255 : 0;
                case Content::slope:
                {
                    const auto along = std::abs (x * (h - 20) / w + 10 - y) <= 1 && x > 5 && x < w - 5;
                    return along ? 120 + (x * 5) % 136 : (x == w - 3 && y == 1 ? 90 : 0);
                }
            }

            return 0;
        };

        {
            juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < c.height; ++y)
            {
                for (int x = 0; x < c.width; ++x)
                {
                    const auto value = valueAt (x, y);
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
