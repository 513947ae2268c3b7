#include "ui/BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    /** Divides a window's sum by the window size in 16-bit fixed point, rounding to nearest. The
        reciprocal is rounded down, so a full window of 255 stays 255 and never wraps. */
    struct WindowAverage
    {
        explicit WindowAverage (int window) : inverse ((juce::uint32) (65536 / window)) {}

        juce::uint8 operator() (juce::uint32 sum) const noexcept
        {
            return (juce::uint8) ((sum * inverse + 32768) >> 16);
        }

        juce::uint32 inverse;
    };

    /** One box-blur pass along the rows of a single-channel image; pixels beyond the edges count
        as empty. The row is copied between zero margins so the running sum needs no edge tests. */
    void boxBlurRows (juce::Image::BitmapData& data, int boxRadius, std::vector<juce::uint8>& padded)
    {
        const auto width = data.width;
        const WindowAverage average (2 * boxRadius + 1);
        padded.assign ((size_t) (width + 2 * boxRadius + 1), 0);

        for (int y = 0; y < data.height; ++y)
        {
            auto* row = data.getLinePointer (y);
            std::copy (row, row + width, padded.begin() + boxRadius);

            // padded[x + boxRadius] is pixel x: the window of x spans padded[x .. x + 2r].
            juce::uint32 sum = 0;

            for (int i = 0; i < 2 * boxRadius; ++i)
                sum += padded[(size_t) i];

            for (int x = 0; x < width; ++x)
            {
                sum += padded[(size_t) (x + 2 * boxRadius)];
                row[x] = average (sum);
                sum -= padded[(size_t) x];
            }
        }
    }

    /** One box-blur pass down the columns, row by row with a running sum per column, so memory
        is read in order instead of a column at a time. */
    void boxBlurColumns (juce::Image::BitmapData& data, int boxRadius, std::vector<juce::uint8>& source,
                         std::vector<juce::uint32>& sums)
    {
        const auto width = data.width;
        const auto height = data.height;
        const WindowAverage average (2 * boxRadius + 1);

        source.resize ((size_t) (width * height));

        for (int y = 0; y < height; ++y)
            std::copy (data.getLinePointer (y), data.getLinePointer (y) + width, source.begin() + (ptrdiff_t) y * width);

        auto sourceRow = [&] (int y) { return source.data() + (ptrdiff_t) y * width; };

        sums.assign ((size_t) width, 0);

        for (int y = 0; y <= juce::jmin (boxRadius, height - 1); ++y)
        {
            const auto* in = sourceRow (y);

            for (int x = 0; x < width; ++x)
                sums[(size_t) x] += in[x];
        }

        for (int y = 0; y < height; ++y)
        {
            auto* out = data.getLinePointer (y);

            for (int x = 0; x < width; ++x)
                out[x] = average (sums[(size_t) x]);

            if (y + boxRadius + 1 < height)
            {
                const auto* entering = sourceRow (y + boxRadius + 1);

                for (int x = 0; x < width; ++x)
                    sums[(size_t) x] += entering[x];
            }

            if (y - boxRadius >= 0)
            {
                const auto* leaving = sourceRow (y - boxRadius);

                for (int x = 0; x < width; ++x)
                    sums[(size_t) x] -= leaving[x];
            }
        }
    }

    constexpr int passes = 3;

    int boxRadiusFor (float radius)
    {
        const auto sigma = radius / 2.0;
        const auto ideal = std::sqrt (12.0 * sigma * sigma / passes + 1.0);
        return juce::jmax (1, (int) std::lround ((ideal - 1.0) / 2.0));
    }
}

int BoxBlur::reach (float radius)
{
    return radius < 0.5f ? 0 : passes * boxRadiusFor (radius);
}

void BoxBlur::gaussian (juce::Image& image, float radius)
{
    if (radius < 0.5f)
        return;

    const auto boxRadius = boxRadiusFor (radius);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    jassert (data.pixelStride == 1);

    std::vector<juce::uint8> line, copy;
    std::vector<juce::uint32> sums;

    for (int pass = 0; pass < passes; ++pass)
    {
        boxBlurRows (data, boxRadius, line);
        boxBlurColumns (data, boxRadius, copy, sums);
    }
}
