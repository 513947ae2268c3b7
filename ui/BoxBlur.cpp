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
        is read in order instead of a column at a time. Only the rows the window still needs are
        kept aside (a ring of 2r + 1), and each row is written, entered and left in one sweep. */
    void boxBlurColumns (juce::Image::BitmapData& data, int boxRadius, std::vector<juce::uint8>& ring,
                         std::vector<juce::uint32>& sums)
    {
        const auto width = data.width;
        const auto height = data.height;
        const auto window = 2 * boxRadius + 1;
        const WindowAverage average (window);

        ring.resize ((size_t) (width * window));
        auto ringRow = [&] (int y) { return ring.data() + (ptrdiff_t) (y % window) * width; };

        sums.assign ((size_t) width, 0);
        auto* sum = sums.data();

        for (int y = 0; y <= juce::jmin (boxRadius, height - 1); ++y)
        {
            const auto* in = data.getLinePointer (y);
            std::copy (in, in + width, ringRow (y));

            for (int x = 0; x < width; ++x)
                sum[x] += in[x];
        }

        for (int y = 0; y < height; ++y)
        {
            auto* out = data.getLinePointer (y);
            const auto enters = y + boxRadius + 1 < height;
            const auto leaves = y - boxRadius >= 0;

            // The row entering is read before any row at or below it is written; the row leaving
            // was overwritten, so its source comes from the ring, whose slot the entering row
            // takes next (they are a window apart).
            const juce::uint8* entering = nullptr;

            if (enters)
                entering = data.getLinePointer (y + boxRadius + 1);

            const auto* leaving = leaves ? ringRow (y - boxRadius) : nullptr;

            if (enters && leaves)
            {
                for (int x = 0; x < width; ++x)
                {
                    const auto value = sum[x];
                    out[x] = average (value);
                    sum[x] = value + entering[x] - leaving[x];
                }
            }
            else
            {
                for (int x = 0; x < width; ++x)
                {
                    out[x] = average (sum[x]);
                    sum[x] += (enters ? entering[x] : 0u) - (leaves ? leaving[x] : 0u);
                }
            }

            if (enters)
                std::copy (entering, entering + width, ringRow (y + boxRadius + 1));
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

    // Kept from call to call: blurs run on the message thread, many a frame.
    thread_local std::vector<juce::uint8> line, ring;
    thread_local std::vector<juce::uint32> sums;

    for (int pass = 0; pass < passes; ++pass)
    {
        boxBlurRows (data, boxRadius, line);
        boxBlurColumns (data, boxRadius, ring, sums);
    }
}
