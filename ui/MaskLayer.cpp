/*
 * Lays one layer over a target, byte by byte: each mask level is scaled by the layer's alpha to
 * give a, and the target becomes a + d * (255 - a) / 255. Nothing is clipped, so the area has to
 * lie inside the target and, shifted by maskOrigin, inside the mask.
 */
#include "ui/MaskLayer.h"

#include <array>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

void MaskLayer::composite (const juce::Image::BitmapData& mask, juce::Point<int> maskOrigin, juce::Image::BitmapData& target,
                           juce::Rectangle<int> area, juce::uint32 layerAlpha)
{
    // The layer's alpha at every mask level.
    std::array<juce::uint8, 256> atLevel;

    // Adding 127 rounds to nearest: alpha 128 at level 1 gives (128 + 127) / 255 = 1. layerAlpha
    // must not exceed 255.
    for (juce::uint32 level = 0; level < 256; ++level)
        atLevel[level] = (juce::uint8) ((layerAlpha * level + 127) / 255);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto* m = mask.getPixelPointer (area.getX() - maskOrigin.x, y - maskOrigin.y);
        auto* d = target.getPixelPointer (area.getX(), y);
        int x = 0;

       #if defined (__SSE2__)
        // The same sums eight pixels at a time in 16-bit lanes: every product plus 127 stays
        // below 65535, where (v + 1 + (v >> 8)) >> 8 is exactly v / 255.
        const auto zero = _mm_setzero_si128();
        const auto all = _mm_set1_epi16 (255);
        const auto rounding = _mm_set1_epi16 (127);
        const auto one = _mm_set1_epi16 (1);
        const auto alpha = _mm_set1_epi16 ((short) layerAlpha);
        const auto divide = [&one] (__m128i v) { return _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (v, one), _mm_srli_epi16 (v, 8)), 8); };

        if (mask.pixelStride == 1 && target.pixelStride == 1)
        {
            for (; x + 8 <= area.getWidth(); x += 8)
            {
                const auto levels = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (m + x)), zero);
                const auto a = divide (_mm_add_epi16 (_mm_mullo_epi16 (levels, alpha), rounding));
                const auto below = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (d + x)), zero);
                const auto kept = divide (_mm_add_epi16 (_mm_mullo_epi16 (below, _mm_sub_epi16 (all, a)), rounding));
                // kept is at most 255 - a, so the sum fits a byte and the pack never has to
                // saturate.
                _mm_storel_epi64 (reinterpret_cast<__m128i*> (d + x), _mm_packus_epi16 (_mm_add_epi16 (a, kept), zero));
            }
        }
       #endif

        // Takes what the blocks of eight left, three pixels of a width of 19, or the whole row
        // when they did not run.
        for (; x < area.getWidth(); ++x)
        {
            const juce::uint32 a = atLevel[m[x]];
            // With a = 50 over 100: 50 + (100 * 205 + 127) / 255 = 130.
            d[x] = (juce::uint8) (a + ((juce::uint32) d[x] * (255 - a) + 127) / 255);
        }
    }
}
