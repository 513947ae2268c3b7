#include "ui/render/BoxBlur.h"

#include "ui/render/PixelKernels.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    constexpr int passes = 3;

    int boxRadiusFor (float radius)
    {
        const auto sigma = radius / 2.0;
        const auto ideal = std::sqrt (12.0 * sigma * sigma / passes + 1.0);
        return juce::jmax (1, (int) std::lround ((ideal - 1.0) / 2.0));
    }

    /** Where the first pixel that is not 0 lies in a row of count, eight empty pixels at a time;
        count when there is none. */
    int firstFilled (const juce::uint8* row, int count) noexcept
    {
        int x = 0;

        for (juce::uint64 eight; x + 8 <= count; x += 8)
        {
            std::memcpy (&eight, row + x, sizeof (eight));

            if (eight != 0)
                break;
        }

        while (x < count && row[x] == 0)
            ++x;

        return x;
    }

    /** The smallest rectangle holding every pixel that is not 0; empty for an empty picture. */
    juce::Rectangle<int> contentBounds (const juce::Image::BitmapData& data)
    {
        int left = data.width, right = 0, top = data.height, bottom = 0;

        for (int y = 0; y < data.height; ++y)
        {
            const auto* row = data.getLinePointer (y);
            const auto first = firstFilled (row, data.width);

            if (first == data.width)
                continue;

            // Eight empty pixels at a time from the right as well.
            auto last = data.width;

            for (juce::uint64 eight; last - 8 > first; last -= 8)
            {
                std::memcpy (&eight, row + last - 8, sizeof (eight));

                if (eight != 0)
                    break;
            }

            while (row[last - 1] == 0)
                --last;

            left = juce::jmin (left, first);
            right = juce::jmax (right, last);
            top = juce::jmin (top, y);
            bottom = y + 1;
        }

        return left < right ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
    }

    /** A pass down the columns, a strip of columns at a time over only the rows of the strip
        that hold something and the box's reach around them: the rows beyond would stay empty.
        A long sloping line's picture is mostly empty in every strip. */
    void boxFilledColumns (const PixelKernels::Set& kernels, juce::uint8* pixels, int width, int height, int stride, int boxRadius,
                           PixelKernels::BoxScratch& scratch)
    {
        constexpr int stripWidth = 64;

        for (int x = 0; x < width; x += stripWidth)
        {
            const auto columns = juce::jmin (stripWidth, width - x);
            auto* strip = pixels + x;
            const auto empty = [&] (int y) { return firstFilled (strip + (ptrdiff_t) y * stride, columns) == columns; };
            auto first = 0;

            while (first < height && empty (first))
                ++first;

            if (first == height)
                continue;

            auto last = height - 1;

            while (empty (last))
                --last;

            const auto top = juce::jmax (0, first - boxRadius);
            const auto bottom = juce::jmin (height, last + 1 + boxRadius);
            kernels.boxColumns (strip + (ptrdiff_t) top * stride, columns, bottom - top, stride, boxRadius, scratch);
        }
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

    const auto width = data.width, height = data.height;

    if (width < 1 || height < 1)
        return;

    // A pass leaves what it cannot reach as it was, empty: each pass runs only over the part
    // that holds something, grown by the box along the pass's direction, which for a shape's
    // mask with room for its blur around it is much less than the whole at first.
    auto part = contentBounds (data);

    if (part.isEmpty())
        return;

    // Kept from call to call: blurs run on the message thread, many a frame.
    thread_local PixelKernels::BoxScratch scratch;
    thread_local std::vector<juce::uint8> turned;
    turned.resize ((size_t) width * (size_t) height);

    const auto& kernels = PixelKernels::best();
    const juce::Rectangle<int> bounds (width, height);

    // Each pass along the rows and then down the columns; a pass along the rows is one down the
    // columns of the picture turned on its side, where a register holds many columns at once.
    for (int pass = 0; pass < passes; ++pass)
    {
        part = part.withLeft (part.getX() - boxRadius).withRight (part.getRight() + boxRadius).getIntersection (bounds);
        auto* pixels = data.getPixelPointer (part.getX(), part.getY());
        const auto w = part.getWidth();
        auto h = part.getHeight();
        kernels.transpose (pixels, data.lineStride, turned.data(), h, w, h);
        boxFilledColumns (kernels, turned.data(), h, w, h, boxRadius, scratch);
        kernels.transpose (turned.data(), h, pixels, data.lineStride, h, w);

        part = part.withTop (part.getY() - boxRadius).withBottom (part.getBottom() + boxRadius).getIntersection (bounds);
        pixels = data.getPixelPointer (part.getX(), part.getY());
        h = part.getHeight();
        boxFilledColumns (kernels, pixels, w, h, data.lineStride, boxRadius, scratch);
    }
}
