#include "ui/glow/EdgeFade.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
    /** One fade over a picture's pixels within an area, row by row. */
    class Fade final
    {
    public:
        Fade (juce::Image& image, int bandWidth, juce::Rectangle<int> within)
            : data (image, juce::Image::BitmapData::readWrite),
              width (image.getWidth()), height (image.getHeight()), band (bandWidth),
              left (within.getX()), right (within.getRight())
        {
            // Multiplier (1..256) per distance from the edge: smoothstep, so the fade starts and
            // ends flat.
            for (int d = 0; d < band; ++d)
            {
                const auto t = (double) d / (double) band;
                const auto s = t * t * (3.0 - 2.0 * t);
                factor[(size_t) d] = 1 + (int) std::floor (255.0 * s);
            }
        }

        void fadeRow (int y)
        {
            if (data.pixelStride == 1)
                fadeMaskRow (y);
            else
                fadeArgbRow (y);
        }

    private:
        static juce::uint8 scaled (juce::uint8 byte, int n) noexcept
        {
            return (juce::uint8) (((unsigned) byte * (unsigned) n) >> 8);
        }

        /** How far a row lies from the top or bottom edge. */
        int rowDistance (int y) const noexcept          { return std::min (y, height - 1 - y); }

        /** Between the side bands of a row near the top or bottom every pixel lies rowDistance
            from the nearest edge, so every byte there fades by that one factor. Gives the part of
            the row it faded, from..to. */
        std::pair<int, int> fadeMiddle (int y, int distance)
        {
            const auto from = std::max (left, distance), to = std::min (right, width - distance);

            if (from < to)
            {
                const auto n = factor[(size_t) distance];
                auto* bytes = data.getPixelPointer (from, y);

                for (int b = 0; b < (to - from) * data.pixelStride; ++b)
                    bytes[b] = scaled (bytes[b], n);
            }

            return { from, to };
        }

        /** The pixels from..to of a single-channel row, each at its distance from the nearest
            side but no farther than cap. A clear pixel stays clear, so clear runs are passed over
            eight pixels at a time. */
        void fadeMaskRun (juce::uint8* line, int from, int to, int cap) const
        {
            const auto fade = [&] (int i)
            {
                line[i] = scaled (line[i], factor[(size_t) std::min ({ cap, i, width - 1 - i })]);
            };

            for (int i = from; i < to;)
            {
                if (i + 8 <= to)
                {
                    juce::uint64 eight;
                    std::memcpy (&eight, line + i, sizeof (eight));

                    if (eight != 0)
                        for (int k = i; k < i + 8; ++k)
                            fade (k);

                    i += 8;
                    continue;
                }

                fade (i++);
            }
        }

        void fadeMaskRow (int y)
        {
            auto* line = data.getLinePointer (y);
            const auto distance = rowDistance (y);

            if (distance >= band)
            {
                // Only the side bands of an inner row fade.
                fadeMaskRun (line, left, std::min (band, right), band);
                fadeMaskRun (line, std::max (width - band, left), right, band);
                return;
            }

            const auto [middleFrom, middleTo] = fadeMiddle (y, distance);
            fadeMaskRun (line, left, std::min (right, middleFrom), distance);
            fadeMaskRun (line, std::max (left, middleTo), right, distance);
        }

        /** A clear pixel is passed over: premultiplied, it stays clear. */
        void fadeArgbPixel (int x, int y, int distance)
        {
            auto* p = data.getPixelPointer (x, y);
            juce::uint32 pixel;
            std::memcpy (&pixel, p, sizeof (pixel));

            if (pixel == 0)
                return;

            const auto n = factor[(size_t) distance];

            for (int c = 0; c < data.pixelStride; ++c)
                p[c] = scaled (p[c], n);
        }

        void fadeArgbRow (int y)
        {
            const auto distance = rowDistance (y);

            if (distance < band)
            {
                const auto [middleFrom, middleTo] = fadeMiddle (y, distance);

                for (int i = left; i < std::min (right, middleFrom); ++i)
                    fadeArgbPixel (i, y, std::min (distance, std::min (i, width - 1 - i)));

                for (int i = std::max (left, middleTo); i < right; ++i)
                    fadeArgbPixel (i, y, std::min (distance, std::min (i, width - 1 - i)));

                return;
            }

            // Only the side bands of an inner row fade.
            for (int i = left; i < std::min (band, right); ++i)
                fadeArgbPixel (i, y, i);

            for (int i = std::max (width - band, left); i < right; ++i)
                fadeArgbPixel (i, y, width - 1 - i);
        }

        juce::Image::BitmapData data;
        const int width, height, band, left, right;
        std::vector<int> factor = std::vector<int> ((size_t) band);
    };
}

void EdgeFade::fadeWithin (juce::Image& image, int fadePixels, juce::Rectangle<int> within)
{
    if (! image.isValid() || (image.getFormat() != juce::Image::ARGB && image.getFormat() != juce::Image::SingleChannel))
        return;

    within = within.getIntersection (image.getBounds());
    const auto band = std::min ({ fadePixels, image.getWidth() / 2, image.getHeight() / 2 });

    if (band < 1)
        return;

    Fade fade (image, band, within);

    for (int y = within.getY(); y < within.getBottom(); ++y)
        fade.fadeRow (y);
}
