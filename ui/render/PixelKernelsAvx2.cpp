#include "ui/render/PixelKernelSets.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined (__GNUC__) && defined (__x86_64__) && defined (__SSE2__)
 #include <immintrin.h>
 #define TONEFOLD_KERNELS_AVX2 1
#endif

namespace PixelKernels
{
#if TONEFOLD_KERNELS_AVX2

namespace
{
    /** Eight ARGB pixels at a time of the blend; returns how many pixels it did. Compiled for
        AVX2 alone: the set is only chosen where the processor has it. */
    __attribute__ ((target ("avx2"))) int avx2BlendArgb (const juce::uint8* source, juce::uint8* destination, int width)
    {
        const auto zero = _mm256_setzero_si256();
        const auto full = _mm256_set1_epi16 (256);
        const auto alphaBytes = _mm256_set1_epi32 ((int) 0xFF000000u);
        int i = 0;

        for (; i + 8 <= width; i += 8)
        {
            const auto s = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (source + i * 4));

            if (_mm256_testz_si256 (s, s))
                continue;

            auto* out = reinterpret_cast<__m256i*> (destination + i * 4);

            if (_mm256_movemask_epi8 (_mm256_cmpeq_epi32 (_mm256_and_si256 (s, alphaBytes), alphaBytes)) == -1)
            {
                _mm256_storeu_si256 (out, s);
                continue;
            }

            // Unpacking and packing both work within each 128-bit half, so the order comes back.
            const auto d = _mm256_loadu_si256 (out);
            const auto a = _mm256_srli_epi32 (s, 24);
            const auto inverse = _mm256_sub_epi16 (full, _mm256_or_si256 (a, _mm256_slli_epi32 (a, 16)));
            const auto low = _mm256_adds_epu16 (_mm256_unpacklo_epi8 (s, zero),
                                                _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (d, zero), _mm256_unpacklo_epi32 (inverse, inverse)), 8));
            const auto high = _mm256_adds_epu16 (_mm256_unpackhi_epi8 (s, zero),
                                                 _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (d, zero), _mm256_unpackhi_epi32 (inverse, inverse)), 8));
            _mm256_storeu_si256 (out, _mm256_packus_epi16 (low, high));
        }

        return i;
    }

    __attribute__ ((target ("avx2"))) int avx2BlendColour (juce::uint32 colour, juce::uint8* destination, int width)
    {
        // avx2BlendArgb's arithmetic, with the source's lanes and its alpha's inverse made once.
        const auto zero = _mm256_setzero_si256();
        const auto source = _mm256_unpacklo_epi8 (_mm256_set1_epi32 ((int) colour), zero);
        const auto inverse = _mm256_set1_epi16 ((short) (256 - (int) (colour >> 24)));
        int i = 0;

        for (; i + 8 <= width; i += 8)
        {
            auto* out = reinterpret_cast<__m256i*> (destination + i * 4);
            const auto d = _mm256_loadu_si256 (out);
            const auto low = _mm256_adds_epu16 (source, _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (d, zero), inverse), 8));
            const auto high = _mm256_adds_epu16 (source, _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (d, zero), inverse), 8));
            _mm256_storeu_si256 (out, _mm256_packus_epi16 (low, high));
        }

        return i;
    }

    /** Two blocks' samples blended across their pixels: block b's four in the lower half, block
        b + 1's in the upper. */
    __attribute__ ((target ("avx2"))) inline __m256 acrossTwoBlocks (const float* samples, __m256 steps)
    {
        const auto base = _mm256_setr_m128 (_mm_set1_ps (samples[0]), _mm_set1_ps (samples[1]));
        const auto step = _mm256_setr_m128 (_mm_set1_ps (samples[1] - samples[0]), _mm_set1_ps (samples[2] - samples[1]));
        return _mm256_add_ps (base, _mm256_mul_ps (step, steps));
    }

    /** The colouring two blocks at a time; returns how many pixels it wrote. */
    __attribute__ ((target ("avx2"))) int avx2ColourFromSamples (const juce::uint8* alphas, const float* reds, const float* greens,
                                                                 const float* blues, juce::PixelARGB* out, int width)
    {
        const auto inverse = _mm256_set1_ps (1.0f / 255.0f);
        const auto half = _mm256_set1_ps (0.5f);
        const auto steps = _mm256_setr_ps (0.0f, 0.25f, 0.5f, 0.75f, 0.0f, 0.25f, 0.5f, 0.75f);
        int i = 0;

        for (; i + 8 <= width; i += 8)
        {
            auto* target = reinterpret_cast<__m256i*> (out + i);
            const auto eight = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (alphas + i));

            // Transparent pixels come out as 0 from the arithmetic too.
            if (_mm_cvtsi128_si64 (eight) == 0)
            {
                _mm256_storeu_si256 (target, _mm256_setzero_si256());
                continue;
            }

            const auto block = (size_t) (i >> 2);
            const auto alpha = _mm256_cvtepi32_ps (_mm256_cvtepu8_epi32 (eight));
            const auto k = _mm256_mul_ps (alpha, inverse);
            const auto r = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (acrossTwoBlocks (reds + block, steps), k), half));
            const auto g = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (acrossTwoBlocks (greens + block, steps), k), half));
            const auto b = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (acrossTwoBlocks (blues + block, steps), k), half));
            const auto a = _mm256_cvttps_epi32 (alpha);
            const auto packed = _mm256_or_si256 (_mm256_or_si256 (_mm256_slli_epi32 (a, 24), _mm256_slli_epi32 (r, 16)),
                                                 _mm256_or_si256 (_mm256_slli_epi32 (g, 8), b));
            _mm256_storeu_si256 (target, packed);
        }

        return i;
    }

    /** The lanes below count, as a mask for the masked loads and stores of a row's last pixels. */
    __attribute__ ((target ("avx2"))) inline __m256i firstLanes (int count)
    {
        return _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
    }

    /** The 32-bit lanes at block, all eight or (near a row's end) the first count of them, the
        others 0. */
    __attribute__ ((target ("avx2"))) inline __m256i loadFirstLanes (const void* block, int count)
    {
        return count >= 8 ? _mm256_loadu_si256 (static_cast<const __m256i*> (block))
                          : _mm256_maskload_epi32 (static_cast<const int*> (block), firstLanes (count));
    }

    /** Stores all eight 32-bit lanes at block or (near a row's end) the first count of them. */
    __attribute__ ((target ("avx2"))) inline void storeFirstLanes (void* block, int count, __m256i lanes)
    {
        if (count >= 8)
            _mm256_storeu_si256 (static_cast<__m256i*> (block), lanes);
        else
            _mm256_maskstore_epi32 (static_cast<int*> (block), firstLanes (count), lanes);
    }

    /** Eight rows at a time of the halo's distances, each half of the register with the SSE2
        set's arithmetic for the four rows it holds, so that the bytes are the same. The rows
        left over go in one last group through masked loads and stores: a whole four first as
        the SSE2 set's four-row step does them, then the one to three after it as the plain
        loop does them (each row's position worked out afresh). */
    __attribute__ ((target ("avx2"), always_inline)) inline void avx2HaloColumn (float* column, int from, int to, const HaloColumn& s)
    {
        const auto zero = _mm256_setzero_ps();
        const auto one = _mm256_set1_ps (1.0f);
        const auto vx = _mm256_set1_ps (s.vx);
        const auto vy = _mm256_set1_ps (s.vy);
        const auto across = _mm256_set1_ps (s.wx);
        const auto acrossDot = _mm256_mul_ps (across, vx);
        const auto acrossCross = _mm256_mul_ps (across, vy);
        const auto inverse = _mm256_set1_ps (s.inverseLength);
        const auto previousX = _mm256_set1_ps (s.previousX);
        const auto previousY = _mm256_set1_ps (s.previousY);
        const auto nextX = _mm256_set1_ps (s.nextX);
        const auto nextY = _mm256_set1_ps (s.nextY);
        const auto inverseBefore = _mm256_set1_ps (s.inversePrevious);
        const auto inverseAfter = _mm256_set1_ps (s.inverseNext);
        const auto beforeAcross = _mm256_mul_ps (across, previousX);
        const auto beforeCross = _mm256_mul_ps (across, previousY);
        const auto afterAcross = _mm256_set1_ps ((s.wx - s.vx) * s.nextX);
        const auto afterCross = _mm256_set1_ps ((s.wx - s.vx) * s.nextY);
        const auto far = _mm256_set1_ps (farAway);
        const auto rowOffsets = _mm256_set_ps (3.0f, 2.0f, 1.0f, 0.0f, 3.0f, 2.0f, 1.0f, 0.0f);
        const auto rowNumbers = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
        const auto half = _mm256_set1_ps (0.5f);
        const auto start = _mm256_set1_ps (s.ay);

        for (auto r = from; r <= to; r += 8)
        {
            const auto left = to - r + 1;
            const auto firstRows = (float) r + 0.5f - s.ay;
            __m256 wy;

            if (left >= 8)
            {
                const auto nextRows = (float) (r + 4) + 0.5f - s.ay;
                wy = _mm256_add_ps (_mm256_set_ps (nextRows, nextRows, nextRows, nextRows, firstRows, firstRows, firstRows, firstRows),
                                    rowOffsets);
            }
            else
            {
                wy = _mm256_sub_ps (_mm256_add_ps (_mm256_cvtepi32_ps (_mm256_add_epi32 (_mm256_set1_epi32 (r), rowNumbers)), half), start);

                if (left >= 4)
                    wy = _mm256_insertf128_ps (wy, _mm_add_ps (_mm_set1_ps (firstRows), _mm256_castps256_ps128 (rowOffsets)), 0);
            }

            const auto wyAfter = _mm256_sub_ps (wy, vy);
            const auto t = _mm256_mul_ps (_mm256_add_ps (acrossDot, _mm256_mul_ps (wy, vy)), inverse);
            const auto before = _mm256_cmp_ps (t, zero, _CMP_LT_OS);
            const auto after = _mm256_cmp_ps (t, one, _CMP_GT_OS);
            const auto own = _mm256_sub_ps (acrossCross, _mm256_mul_ps (wy, vx));
            const auto beforeLine = _mm256_sub_ps (beforeCross, _mm256_mul_ps (wy, previousX));
            const auto afterLine = _mm256_sub_ps (afterCross, _mm256_mul_ps (wyAfter, nextX));
            auto d = _mm256_mul_ps (_mm256_mul_ps (own, own), inverse);
            d = _mm256_max_ps (d, _mm256_and_ps (before, _mm256_mul_ps (_mm256_mul_ps (beforeLine, beforeLine), inverseBefore)));
            d = _mm256_max_ps (d, _mm256_and_ps (after, _mm256_mul_ps (_mm256_mul_ps (afterLine, afterLine), inverseAfter)));
            const auto beforeDot = _mm256_add_ps (beforeAcross, _mm256_mul_ps (wy, previousY));
            const auto afterDot = _mm256_add_ps (afterAcross, _mm256_mul_ps (wyAfter, nextY));
            const auto cut = _mm256_or_ps (_mm256_and_ps (before, _mm256_cmp_ps (beforeDot, zero, _CMP_LE_OS)),
                                           _mm256_and_ps (after, _mm256_cmp_ps (afterDot, zero, _CMP_GE_OS)));
            d = _mm256_or_ps (_mm256_andnot_ps (cut, d), _mm256_and_ps (cut, far));

            if (left >= 8)
            {
                _mm256_storeu_ps (column + r, _mm256_min_ps (_mm256_loadu_ps (column + r), d));
            }
            else
            {
                const auto lanes = firstLanes (left);
                auto* rows = reinterpret_cast<int*> (column + r);
                const auto kept = _mm256_castsi256_ps (_mm256_maskload_epi32 (rows, lanes));
                _mm256_maskstore_epi32 (rows, lanes, _mm256_castps_si256 (_mm256_min_ps (kept, d)));
            }
        }
    }

    /** Sixteen-bit lanes of a blend: each lane source + pixel x inverse / 256, truncated. */
    __attribute__ ((target ("avx2"))) inline __m256i blendLanes (__m256i pixel, __m256i source, __m256i inverse)
    {
        return _mm256_add_epi16 (source, _mm256_srli_epi16 (_mm256_mullo_epi16 (pixel, inverse), 8));
    }

    /** The inverse of each pixel's alpha lane (the fourth of its four), for all four lanes. */
    __attribute__ ((target ("avx2"))) inline __m256i inverseOfAlpha (__m256i lanes)
    {
        const auto alpha = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (lanes, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
        return _mm256_sub_epi16 (_mm256_set1_epi16 (256), alpha);
    }

    /** The colour's lanes scaled to each pixel's edge level (its coverage plus one): the level
        put in both sixteen-bit halves of its pixel's 32-bit lane, then spread over the pixel's
        four lanes in the low and the high unpacked registers. */
    __attribute__ ((target ("avx2"))) inline void atLevels (__m256i colourLanes, __m256i coverage, __m256i& low, __m256i& high)
    {
        const auto level = _mm256_add_epi32 (coverage, _mm256_set1_epi32 (1));
        const auto pairs = _mm256_or_si256 (level, _mm256_slli_epi32 (level, 16));
        low = _mm256_srli_epi16 (_mm256_mullo_epi16 (colourLanes, _mm256_unpacklo_epi32 (pairs, pairs)), 8);
        high = _mm256_srli_epi16 (_mm256_mullo_epi16 (colourLanes, _mm256_unpackhi_epi32 (pairs, pairs)), 8);
    }

    /** Eight pixels' glow from their cells, each pixel's bytes widened to sixteen-bit lanes (two
        pixels a 128-bit half in the low lanes, two in the high). */
    __attribute__ ((target ("avx2"))) inline __m256i glowBlock (__m256i cell, __m256i pixels, __m256i colourLanes, __m256i colourInverse)
    {
        const auto zero = _mm256_setzero_si256();
        auto low = _mm256_unpacklo_epi8 (pixels, zero), high = _mm256_unpackhi_epi8 (pixels, zero);

        // The whole layers, as many rounds as the deepest cell needs; a pixel with fewer keeps
        // its value past its count. The rounds every pixel takes need no choosing between lanes.
        const auto whole = _mm256_srli_epi32 (cell, 16);
        const auto lower = _mm256_castsi256_si128 (whole), upper = _mm256_extracti128_si256 (whole, 1);
        auto deepest = _mm_max_epu32 (lower, upper);
        deepest = _mm_max_epu32 (deepest, _mm_shuffle_epi32 (deepest, _MM_SHUFFLE (1, 0, 3, 2)));
        deepest = _mm_max_epu32 (deepest, _mm_shuffle_epi32 (deepest, _MM_SHUFFLE (2, 3, 0, 1)));
        auto shallowest = _mm_min_epu32 (lower, upper);
        shallowest = _mm_min_epu32 (shallowest, _mm_shuffle_epi32 (shallowest, _MM_SHUFFLE (1, 0, 3, 2)));
        shallowest = _mm_min_epu32 (shallowest, _mm_shuffle_epi32 (shallowest, _MM_SHUFFLE (2, 3, 0, 1)));
        const auto rounds = _mm_cvtsi128_si32 (deepest), shared = _mm_cvtsi128_si32 (shallowest);
        int round = 0;

        for (; round < shared; ++round)
        {
            low = blendLanes (low, colourLanes, colourInverse);
            high = blendLanes (high, colourLanes, colourInverse);
        }

        for (; round < rounds; ++round)
        {
            const auto more = _mm256_cmpgt_epi32 (whole, _mm256_set1_epi32 (round));
            low = _mm256_blendv_epi8 (low, blendLanes (low, colourLanes, colourInverse), _mm256_unpacklo_epi32 (more, more));
            high = _mm256_blendv_epi8 (high, blendLanes (high, colourLanes, colourInverse), _mm256_unpackhi_epi32 (more, more));
        }

        // The two partial layers; a coverage of 0 scales the colour to nothing, which leaves the
        // pixel as it is, so a partial layer no pixel of the block has is skipped.
        const auto byteMask = _mm256_set1_epi32 (0xFF);

        for (const auto shift : { 8, 0 })
        {
            if (_mm256_testz_si256 (cell, _mm256_set1_epi32 (0xFF << shift)))
                continue;

            __m256i sourceLow, sourceHigh;
            atLevels (colourLanes, _mm256_and_si256 (_mm256_srli_epi32 (cell, shift), byteMask), sourceLow, sourceHigh);
            low = blendLanes (low, sourceLow, inverseOfAlpha (sourceLow));
            high = blendLanes (high, sourceHigh, inverseOfAlpha (sourceHigh));
        }

        return _mm256_packus_epi16 (low, high);
    }

    /** The glow eight cells a time, the last few through masked loads and stores. */
    __attribute__ ((target ("avx2"))) void blendGlowCellsRow (juce::uint32* cells, juce::uint8* pixels, int width, juce::uint32 colour,
                                                             bool consume)
    {
        const auto colourLanes = _mm256_unpacklo_epi8 (_mm256_set1_epi32 ((int) colour), _mm256_setzero_si256());
        const auto colourInverse = _mm256_set1_epi16 ((short) (256 - (colour >> 24)));

        for (int i = 0; i < width; i += 8)
        {
            auto* cellBlock = cells + i;
            auto* pixelBlock = pixels + i * 4;
            const auto count = width - i;
            const auto cell = loadFirstLanes (cellBlock, count);

            // An empty cell leaves its pixel alone.
            if (_mm256_testz_si256 (cell, cell))
                continue;

            if (consume)
                storeFirstLanes (cellBlock, count, _mm256_setzero_si256());

            storeFirstLanes (pixelBlock, count, glowBlock (cell, loadFirstLanes (pixelBlock, count), colourLanes, colourInverse));
        }
    }

    /** The bytes of a row from i on, up to eight of them (the first in the lowest byte), those
        past the row's width 0. */
    inline juce::uint64 eightBytesFrom (const juce::uint8* row, int i, int width)
    {
        juce::uint64 eight = 0;

        if (i + 8 <= width)
            std::memcpy (&eight, row + i, sizeof (eight));
        else
            for (int k = width - i - 1; k >= 0; --k)
                eight = (eight << 8) | row[i + k];

        return eight;
    }

    /** Blends premultiplied source lanes (those of pixels 0, 1, 4 and 5 of a block of eight in
        sourceLow, 2, 3, 6 and 7 in sourceHigh, as unpacking the block's bytes lays them out) over
        the eight ARGB pixels from i on, those past the row's width left alone. */
    __attribute__ ((target ("avx2"))) inline void blendEightPixels (juce::uint8* pixels, int i, int width, __m256i sourceLow,
                                                                   __m256i sourceHigh)
    {
        const auto zero = _mm256_setzero_si256();
        auto* block = pixels + i * 4;
        const auto d = loadFirstLanes (block, width - i);
        const auto low = blendLanes (_mm256_unpacklo_epi8 (d, zero), sourceLow, inverseOfAlpha (sourceLow));
        const auto high = blendLanes (_mm256_unpackhi_epi8 (d, zero), sourceHigh, inverseOfAlpha (sourceHigh));
        storeFirstLanes (block, width - i, _mm256_packus_epi16 (low, high));
    }

    /** A coverage fill eight pixels a time, the last few through masked loads and stores. */
    __attribute__ ((target ("avx2"))) void blendCoverageRow (const juce::uint8* coverage, juce::uint8* pixels, int width, juce::uint32 colour)
    {
        const auto colourLanes = _mm256_unpacklo_epi8 (_mm256_set1_epi32 ((int) colour), _mm256_setzero_si256());

        for (int i = 0; i < width; i += 8)
        {
            const auto levels = eightBytesFrom (coverage, i, width);

            if (levels == 0)
                continue;

            // A coverage of 0 scales the colour to nothing, 255 by 256 to itself.
            __m256i sourceLow, sourceHigh;
            atLevels (colourLanes, _mm256_cvtepu8_epi32 (_mm_cvtsi64_si128 ((long long) levels)), sourceLow, sourceHigh);
            blendEightPixels (pixels, i, width, sourceLow, sourceHigh);
        }
    }

    /** Blends eight pixels' worth of one coverage (bytes, the first in the lowest) in a colour
        into their unpacked lanes (pixels 0, 1, 4 and 5 in low, 2, 3, 6 and 7 in high). */
    __attribute__ ((target ("avx2"))) inline void blendLevels (__m256i& low, __m256i& high, __m256i colourLanes, juce::uint64 levels)
    {
        __m256i sourceLow, sourceHigh;
        atLevels (colourLanes, _mm256_cvtepu8_epi32 (_mm_cvtsi64_si128 ((long long) levels)), sourceLow, sourceHigh);
        low = blendLanes (low, sourceLow, inverseOfAlpha (sourceLow));
        high = blendLanes (high, sourceHigh, inverseOfAlpha (sourceHigh));
    }

    /** Two coverage fills of a row one after the other, each pixel loaded and stored once: the
        first coverage in its colour, then the second in its. A block the first covers wholly in
        an opaque colour takes that colour as it is (what blending it gives). */
    __attribute__ ((target ("avx2"))) void blendTwoCoverageRows (const juce::uint8* first, const juce::uint8* second, juce::uint8* pixels,
                                                                int width, juce::uint32 firstColour, juce::uint32 secondColour)
    {
        const auto zero = _mm256_setzero_si256();
        const auto firstLanes = _mm256_unpacklo_epi8 (_mm256_set1_epi32 ((int) firstColour), zero);
        const auto secondLanes = _mm256_unpacklo_epi8 (_mm256_set1_epi32 ((int) secondColour), zero);
        const auto firstOpaque = (firstColour >> 24) == 255u;

        for (int i = 0; i < width; i += 8)
        {
            const auto count = width - i;
            const auto firstLevels = eightBytesFrom (first, i, width);
            const auto secondLevels = eightBytesFrom (second, i, width);

            if ((firstLevels | secondLevels) == 0)
                continue;

            auto* block = pixels + i * 4;
            __m256i low, high;

            if (firstOpaque && firstLevels == ~juce::uint64 (0))
            {
                low = high = firstLanes;
            }
            else
            {
                const auto d = loadFirstLanes (block, count);
                low = _mm256_unpacklo_epi8 (d, zero);
                high = _mm256_unpackhi_epi8 (d, zero);

                if (firstLevels != 0)
                    blendLevels (low, high, firstLanes, firstLevels);
            }

            if (secondLevels != 0)
                blendLevels (low, high, secondLanes, secondLevels);

            storeFirstLanes (block, count, _mm256_packus_epi16 (low, high));
        }
    }

    /** Eight rows of the halo's column a step: the opacities gathered by step, premultiplied
        as the plain loop does it, and only the lanes that write stored, one by one down the
        column; the last few rows through the plain loop. */
    __attribute__ ((target ("avx2"))) void haloPixelsColumn (float* column, int from, int to, const juce::uint32* opacities, int lastStep,
                                                            float stepsPerSquarePixel, juce::uint32 colour, juce::uint8* pixels,
                                                            int stride)
    {
        const auto far = _mm256_set1_ps (farAway);
        const auto steps = _mm256_set1_ps (stepsPerSquarePixel);
        const auto last = _mm256_set1_epi32 (lastStep);
        const auto zero = _mm256_setzero_si256();
        const auto redBlue = _mm256_set1_epi32 ((int) (colour & 0x00FF00FFu));
        const auto green = _mm256_set1_epi32 ((int) ((colour >> 8) & 0xFFu));
        const auto opaque = _mm256_set1_epi32 ((int) (colour | 0xFF000000u));
        const auto whole = _mm256_set1_epi32 (255);
        int r = from;

        for (; r + 8 <= to + 1; r += 8, pixels += 8 * (ptrdiff_t) stride)
        {
            const auto d = _mm256_loadu_ps (column + r);
            // Not at least far: what the plain loop measures, a distance that is not a number too.
            const auto measured = _mm256_cmp_ps (d, far, _CMP_NGE_UQ);

            if (_mm256_testz_ps (measured, measured))
                continue;

            _mm256_storeu_ps (column + r, _mm256_blendv_ps (d, far, measured));

            const auto step = _mm256_max_epi32 (zero, _mm256_min_epi32 (last, _mm256_cvttps_epi32 (_mm256_mul_ps (d, steps))));
            const auto opacity = _mm256_mask_i32gather_epi32 (zero, reinterpret_cast<const int*> (opacities), step,
                                                              _mm256_castps_si256 (measured), 4);

            const auto rb = _mm256_and_si256 (_mm256_srli_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (redBlue, opacity),
                                                                                    _mm256_set1_epi32 (0x007F007F)), 8),
                                              _mm256_set1_epi32 (0x00FF00FF));
            const auto g = _mm256_srli_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (green, opacity), _mm256_set1_epi32 (0x7F)), 8);
            const auto premultiplied = _mm256_or_si256 (_mm256_or_si256 (_mm256_slli_epi32 (opacity, 24), rb), _mm256_slli_epi32 (g, 8));
            const auto result = _mm256_blendv_epi8 (premultiplied, opaque, _mm256_cmpeq_epi32 (opacity, whole));

            // An opacity of 0 writes nothing (and lanes not measured gathered 0).
            auto writes = (unsigned) _mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpeq_epi32 (opacity, zero))) ^ 0xFFu;

            if (writes == 0)
                continue;

            alignas (32) juce::uint32 lanes[8];
            _mm256_store_si256 (reinterpret_cast<__m256i*> (lanes), result);

            for (; writes != 0; writes &= writes - 1)
            {
                const auto k = std::countr_zero (writes);
                std::memcpy (pixels + (ptrdiff_t) k * stride, lanes + k, sizeof (juce::uint32));
            }
        }

        plainHaloPixels (column, r, to, opacities, lastStep, stepsPerSquarePixel, colour, pixels, stride);
    }

    /** Sixteen bytes widened to sixteen-bit lanes, in order. */
    __attribute__ ((target ("avx2"))) inline __m256i widenBytes (const juce::uint8* bytes)
    {
        return _mm256_cvtepu8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes)));
    }

    /** Each lane's sum x (65536 / window) plus 32768, over 65536: the product's high half plus
        its low half's top bit. */
    __attribute__ ((target ("avx2"))) inline __m256i boxAverage (__m256i sums, __m256i factor)
    {
        return _mm256_add_epi16 (_mm256_mulhi_epu16 (sums, factor), _mm256_srli_epi16 (_mm256_mullo_epi16 (sums, factor), 15));
    }

    /** One box pass down a strip of 16 x groups columns, its running sums in registers (sixteen
        bit lanes, each in column order); the rows the window still needs are kept in the ring,
        a window of rows of the strip's width. */
    template <size_t groups>
    __attribute__ ((target ("avx2"))) void boxStrip (juce::uint8* pixels, int height, int stride, int boxRadius, juce::uint16 inverse,
                                                    juce::uint8* ring)
    {
        constexpr auto columns = 16 * groups;
        const auto window = 2 * boxRadius + 1;
        const auto factor = _mm256_set1_epi16 ((short) inverse);
        __m256i sums[groups];

        for (auto& sum : sums)
            sum = _mm256_setzero_si256();

        for (int y = 0; y <= juce::jmin (boxRadius, height - 1); ++y)
        {
            const auto* in = pixels + (ptrdiff_t) y * stride;
            std::memcpy (ring + (size_t) y * columns, in, columns);

            for (size_t i = 0; i < groups; ++i)
                sums[i] = _mm256_add_epi16 (sums[i], widenBytes (in + 16 * i));
        }

        // The ring's slot of the row leaving, which the row entering takes (they are a window apart).
        auto leavingSlot = 0;
        auto enteringSlot = (boxRadius + 1) % window;

        for (int y = 0; y < height; ++y)
        {
            auto* out = pixels + (ptrdiff_t) y * stride;
            const auto enters = y + boxRadius + 1 < height;
            const auto leaves = y - boxRadius >= 0;

            // Packing works within each 128-bit half: the quarters are put back in order.
            for (size_t i = 0; i < groups; i += 2)
            {
                if (i + 1 < groups)
                {
                    const auto packed = _mm256_packus_epi16 (boxAverage (sums[i], factor), boxAverage (sums[i + 1], factor));
                    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + 16 * i), _mm256_permute4x64_epi64 (packed, _MM_SHUFFLE (3, 1, 2, 0)));
                }
                else
                {
                    const auto lanes = boxAverage (sums[i], factor);
                    _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 16 * i),
                                      _mm_packus_epi16 (_mm256_castsi256_si128 (lanes), _mm256_extracti128_si256 (lanes, 1)));
                }
            }

            if (leaves)
            {
                const auto* gone = ring + (size_t) leavingSlot * columns;

                for (size_t i = 0; i < groups; ++i)
                    sums[i] = _mm256_sub_epi16 (sums[i], widenBytes (gone + 16 * i));

                leavingSlot = leavingSlot + 1 == window ? 0 : leavingSlot + 1;
            }

            if (enters)
            {
                const auto* in = pixels + (ptrdiff_t) (y + boxRadius + 1) * stride;

                for (size_t i = 0; i < groups; ++i)
                    sums[i] = _mm256_add_epi16 (sums[i], widenBytes (in + 16 * i));

                std::memcpy (ring + (size_t) enteringSlot * columns, in, columns);
                enteringSlot = enteringSlot + 1 == window ? 0 : enteringSlot + 1;
            }
        }
    }

    /** The box pass a strip of 64 columns at a time (a cache line a row), then 32 and 16, the
        columns left and the widest boxes as the SSE2 set does them. */
    void boxColumns (juce::uint8* pixels, int width, int height, int stride, int boxRadius, BoxScratch& scratch)
    {
        const auto window = 2 * boxRadius + 1;

        if (window * 255 > 65535 || height < 1)
        {
            sse2Set()->boxColumns (pixels, width, height, stride, boxRadius, scratch);
            return;
        }

        const auto inverse = (juce::uint16) (65536 / window);
        const auto left = width % 16;
        scratch.ring.resize ((size_t) window * 64 + (left > 0 ? (size_t) height * 16 : 0));
        auto* ring = scratch.ring.data();
        int x = 0;

        for (; x + 64 <= width; x += 64)
            boxStrip<4> (pixels + x, height, stride, boxRadius, inverse, ring);

        if (x + 32 <= width)
        {
            boxStrip<2> (pixels + x, height, stride, boxRadius, inverse, ring);
            x += 32;
        }

        if (x + 16 <= width)
        {
            boxStrip<1> (pixels + x, height, stride, boxRadius, inverse, ring);
            x += 16;
        }

        // The last columns, fewer than 16, as a strip of 16 in a copy: each column is blurred on
        // its own, so the copy's other columns change nothing, and only the last ones go back.
        if (x < width)
        {
            auto* strip = ring + (size_t) window * 64;

            for (int y = 0; y < height; ++y)
            {
                std::memset (strip + (size_t) y * 16, 0, 16);
                std::memcpy (strip + (size_t) y * 16, pixels + (ptrdiff_t) y * stride + x, (size_t) left);
            }

            boxStrip<1> (strip, height, 16, boxRadius, inverse, ring);

            for (int y = 0; y < height; ++y)
                std::memcpy (pixels + (ptrdiff_t) y * stride + x, strip + (size_t) y * 16, (size_t) left);
        }
    }

    /** Blocks of 16 x 16: each register holds a row and the row eight below it, interleaved four
        times over, then each 64-bit quarter put beside the one of the same column. */
    __attribute__ ((target ("avx2"))) void transposeBlocks (const juce::uint8* source, int sourceStride, juce::uint8* destination,
                                                           int destinationStride, int fullColumns, int fullRows)
    {
        for (int y = 0; y < fullRows; y += 16)
        {
            for (int x = 0; x < fullColumns; x += 16)
            {
                const auto* rows = source + (ptrdiff_t) y * sourceStride + x;
                __m256i a[8];

                for (int i = 0; i < 8; ++i)
                {
                    const auto* upper = reinterpret_cast<const __m128i*> (rows + (ptrdiff_t) i * sourceStride);
                    const auto* lower = reinterpret_cast<const __m128i*> (rows + (ptrdiff_t) (i + 8) * sourceStride);
                    a[i] = _mm256_inserti128_si256 (_mm256_castsi128_si256 (_mm_loadu_si128 (upper)), _mm_loadu_si128 (lower), 1);
                }

                __m256i b[8], c[8], d[8];

                for (int i = 0; i < 4; ++i)
                {
                    b[2 * i] = _mm256_unpacklo_epi8 (a[2 * i], a[2 * i + 1]);
                    b[2 * i + 1] = _mm256_unpackhi_epi8 (a[2 * i], a[2 * i + 1]);
                }

                // Four rows' columns 0-3, 4-7, 8-11 and 12-15, for rows 0-3 and then 4-7.
                for (int half = 0; half < 2; ++half)
                {
                    const auto* from = b + 4 * half;
                    auto* to = c + 4 * half;
                    to[0] = _mm256_unpacklo_epi16 (from[0], from[2]);
                    to[1] = _mm256_unpackhi_epi16 (from[0], from[2]);
                    to[2] = _mm256_unpacklo_epi16 (from[1], from[3]);
                    to[3] = _mm256_unpackhi_epi16 (from[1], from[3]);
                }

                // Columns 2i and 2i + 1 of eight rows each.
                for (int i = 0; i < 4; ++i)
                {
                    d[2 * i] = _mm256_unpacklo_epi32 (c[i], c[i + 4]);
                    d[2 * i + 1] = _mm256_unpackhi_epi32 (c[i], c[i + 4]);
                }

                for (int i = 0; i < 8; ++i)
                {
                    const auto columns = _mm256_permute4x64_epi64 (d[i], _MM_SHUFFLE (3, 1, 2, 0));
                    auto* first = destination + (ptrdiff_t) (x + 2 * i) * destinationStride + y;
                    _mm_storeu_si128 (reinterpret_cast<__m128i*> (first), _mm256_castsi256_si128 (columns));
                    _mm_storeu_si128 (reinterpret_cast<__m128i*> (first + destinationStride), _mm256_extracti128_si256 (columns, 1));
                }
            }
        }
    }

    void transpose (const juce::uint8* source, int sourceStride, juce::uint8* destination, int destinationStride, int width, int height)
    {
        const auto fullColumns = width & ~15, fullRows = height & ~15;
        transposeBlocks (source, sourceStride, destination, destinationStride, fullColumns, fullRows);

        // The columns right of the blocks, then the rows below them, as the SSE2 set turns them.
        const auto& narrower = *sse2Set();
        narrower.transpose (source + fullColumns, sourceStride, destination + (ptrdiff_t) fullColumns * destinationStride, destinationStride,
                            width - fullColumns, fullRows);
        narrower.transpose (source + (ptrdiff_t) fullRows * sourceStride, sourceStride, destination + fullRows, destinationStride, width,
                            height - fullRows);
    }

    __attribute__ ((target ("avx2"))) void haloColumn (float* column, int from, int to, const HaloColumn& segment)
    {
        avx2HaloColumn (column, from, to, segment);
    }

    __attribute__ ((target ("avx2"))) void haloColumns (float* columns, size_t stride, int firstColumn, int count, float ax, int from,
                                                       int to, const HaloColumn& segment)
    {
        auto column = segment;

        for (int k = 0; k < count; ++k)
        {
            column.wx = (float) (firstColumn + k) + 0.5f - ax;
            avx2HaloColumn (columns + (size_t) k * stride, from, to, column);
        }
    }

    void blendArgbRow (const juce::uint8* source, juce::uint8* destination, int width)
    {
        auto done = avx2BlendArgb (source, destination, width);
        done += sse2BlendArgb (source, destination, done, width);
        plainBlendArgb (source, destination, done, width);
    }

    /** Each 16-bit lane (below 65280) over 255, exactly: (v + 1 + (v >> 8)) >> 8. */
    __attribute__ ((target ("avx2"))) inline __m256i divideBy255 (__m256i v)
    {
        return _mm256_srli_epi16 (_mm256_add_epi16 (_mm256_add_epi16 (v, _mm256_set1_epi16 (1)), _mm256_srli_epi16 (v, 8)), 8);
    }

    /** The SSE2 set's arithmetic sixteen pixels at a time; its loop and the plain one finish the row. */
    __attribute__ ((target ("avx2"))) void compositeMaskRow (const juce::uint8* mask, juce::uint8* destination, int width,
                                                            juce::uint32 layerAlpha, const juce::uint8* alphaAtLevel)
    {
        const auto all = _mm256_set1_epi16 (255);
        const auto rounding = _mm256_set1_epi16 (127);
        const auto alpha = _mm256_set1_epi16 ((short) layerAlpha);
        int x = 0;

        for (; x + 16 <= width; x += 16)
        {
            const auto sixteen = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (mask + x));

            if (_mm_testz_si128 (sixteen, sixteen))
                continue;

            auto* out = reinterpret_cast<__m128i*> (destination + x);
            const auto a = divideBy255 (_mm256_add_epi16 (_mm256_mullo_epi16 (_mm256_cvtepu8_epi16 (sixteen), alpha), rounding));
            const auto below = _mm256_cvtepu8_epi16 (_mm_loadu_si128 (out));
            const auto kept = divideBy255 (_mm256_add_epi16 (_mm256_mullo_epi16 (below, _mm256_sub_epi16 (all, a)), rounding));
            const auto sum = _mm256_add_epi16 (a, kept);
            _mm_storeu_si128 (out, _mm_packus_epi16 (_mm256_castsi256_si128 (sum), _mm256_extracti128_si256 (sum, 1)));
        }

        sse2Set()->compositeMaskRow (mask + x, destination + x, width - x, layerAlpha, alphaAtLevel);
    }

    void blendColourRow (juce::uint32 colour, juce::uint8* destination, int width)
    {
        auto done = avx2BlendColour (colour, destination, width);
        done += sse2BlendColour (colour, destination, done, width);
        plainBlendColour (colour, destination, done, width);
    }

    void colourFromSamples (const juce::uint8* alphas, const float* reds, const float* greens, const float* blues,
                            juce::PixelARGB* out, int width)
    {
        auto done = avx2ColourFromSamples (alphas, reds, greens, blues, out, width);
        done += sse2ColourFromSamples (alphas, reds, greens, blues, out, done, width);
        plainColourFromSamples (alphas, reds, greens, blues, out, done, width);
    }
}

namespace
{
    /** Eight cells a step, the last few through masked loads and stores (their coverage past
        the row read as 0, which adds nothing): each condition a lane mask, each addition masked
        by its own. */
    __attribute__ ((target ("avx2"))) void addLayerToCellsRow (const juce::uint8* coverage, juce::uint32* cells, int width)
    {
        const auto zero = _mm256_setzero_si256();
        const auto whole = _mm256_set1_epi32 (255);
        const auto firstSlot = _mm256_set1_epi32 (0xFF00), secondSlot = _mm256_set1_epi32 (0xFF);
        const auto oneWholeLayer = _mm256_set1_epi32 (0x10000);

        for (int i = 0; i < width; i += 8)
        {
            const auto c = _mm256_cvtepu8_epi32 (_mm_cvtsi64_si128 ((long long) eightBytesFrom (coverage, i, width)));
            const auto cell = loadFirstLanes (cells + i, width - i);
            const auto firstFree = _mm256_cmpeq_epi32 (_mm256_and_si256 (cell, firstSlot), zero);
            const auto secondFree = _mm256_cmpeq_epi32 (_mm256_and_si256 (cell, secondSlot), zero);
            const auto isWhole = _mm256_cmpeq_epi32 (c, whole);
            const auto isPartial = _mm256_andnot_si256 (_mm256_or_si256 (isWhole, _mm256_cmpeq_epi32 (c, zero)), _mm256_set1_epi32 (-1));

            const auto addWhole = _mm256_and_si256 (_mm256_and_si256 (isWhole, firstFree), oneWholeLayer);
            const auto addFirst = _mm256_and_si256 (_mm256_and_si256 (isPartial, firstFree), _mm256_slli_epi32 (c, 8));
            // Whole coverage also fills the second slot once the first is taken.
            const auto intoSecond = _mm256_andnot_si256 (firstFree, _mm256_and_si256 (secondFree, _mm256_or_si256 (isPartial, isWhole)));
            const auto addSecond = _mm256_and_si256 (intoSecond, c);

            storeFirstLanes (cells + i, width - i, _mm256_add_epi32 (cell, _mm256_add_epi32 (addWhole, _mm256_add_epi32 (addFirst, addSecond))));
        }
    }

    /** The colour's lanes x each lane's level / 255, rounded to the nearest (the sum divided is
        at most 255 x 255 + 127). */
    __attribute__ ((target ("avx2"))) inline __m256i tintLanes (__m256i colourLanes, __m256i levelLanes)
    {
        return divideBy255 (_mm256_add_epi16 (_mm256_mullo_epi16 (colourLanes, levelLanes), _mm256_set1_epi16 (127)));
    }

    /** The tints of eight levels (the first in the lowest byte) in the colour's lanes: those of
        pixels 0, 1, 4 and 5 in low, of 2, 3, 6 and 7 in high, as unpacking a block of eight
        pixels lays them out. */
    __attribute__ ((target ("avx2"))) inline void tintEight (__m256i colourLanes, juce::uint64 eight, __m256i& low, __m256i& high)
    {
        const auto zero = _mm256_setzero_si256();
        // Within each 128-bit half: pixel k's level in its four bytes (the upper half's pixels
        // four places on).
        const auto spread = _mm256_setr_epi8 (0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                              4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
        const auto spreadLevels = _mm256_shuffle_epi8 (_mm256_broadcastsi128_si256 (_mm_cvtsi64_si128 ((long long) eight)), spread);
        low = tintLanes (colourLanes, _mm256_unpacklo_epi8 (spreadLevels, zero));
        high = tintLanes (colourLanes, _mm256_unpackhi_epi8 (spreadLevels, zero));
    }

    /** Eight pixels a step, the last few through masked loads and stores: their levels spread
        over each pixel's four lanes as the pixels' bytes are, tinted, then blended as blendLanes
        blends. Blocks of eight uncovered pixels are passed over. */
    __attribute__ ((target ("avx2"))) void blendTintedRow (const juce::uint8* levels, juce::uint32 colour, juce::uint8* destination,
                                                          int width)
    {
        const auto colourLanes = _mm256_unpacklo_epi8 (_mm256_set1_epi32 ((int) colour), _mm256_setzero_si256());

        for (int i = 0; i < width; i += 8)
        {
            const auto eight = eightBytesFrom (levels, i, width);

            if (eight == 0)
                continue;

            __m256i low, high;
            tintEight (colourLanes, eight, low, high);
            blendEightPixels (destination, i, width, low, high);
        }
    }

    /** Eight pixels a step, as blendTintedRow tints them, the last few through a masked store. */
    __attribute__ ((target ("avx2"))) void tintRow (const juce::uint8* levels, juce::uint32 colour, juce::uint8* destination, int width)
    {
        const auto zero = _mm256_setzero_si256();
        const auto colourLanes = _mm256_unpacklo_epi8 (_mm256_set1_epi32 ((int) colour), zero);

        for (int i = 0; i < width; i += 8)
        {
            const auto eight = eightBytesFrom (levels, i, width);
            auto tints = zero;

            if (eight != 0)
            {
                // Unpacking and packing both work within each 128-bit half, so the order comes back.
                __m256i low, high;
                tintEight (colourLanes, eight, low, high);
                tints = _mm256_packus_epi16 (low, high);
            }

            storeFirstLanes (destination + i * 4, width - i, tints);
        }
    }

    /** The SSE2 set's measure eight shapes a step (see there for why each step gives the
        plain loop's bits). */
    __attribute__ ((target ("avx2"))) void measureShapes (const ShapeLanes& shapes, float x, float y, float* distances, float* along)
    {
        const auto px = _mm256_set1_ps (x);
        const auto py = _mm256_set1_ps (y);
        const auto zero = _mm256_setzero_ps();
        const auto one = _mm256_set1_ps (1.0f);

        for (size_t i = 0; i < shapes.count; i += 8)
        {
            const auto dx = _mm256_max_ps (_mm256_sub_ps (px, _mm256_loadu_ps (shapes.right + i)),
                                           _mm256_max_ps (zero, _mm256_sub_ps (_mm256_loadu_ps (shapes.left + i), px)));
            const auto dy = _mm256_max_ps (_mm256_sub_ps (py, _mm256_loadu_ps (shapes.bottom + i)),
                                           _mm256_max_ps (zero, _mm256_sub_ps (_mm256_loadu_ps (shapes.top + i), py)));
            const auto rect = _mm256_add_ps (_mm256_mul_ps (dx, dx), _mm256_mul_ps (dy, dy));

            const auto alongX = _mm256_loadu_ps (shapes.alongX + i);
            const auto alongY = _mm256_loadu_ps (shapes.alongY + i);
            const auto relX = _mm256_sub_ps (px, _mm256_loadu_ps (shapes.fromX + i));
            const auto relY = _mm256_sub_ps (py, _mm256_loadu_ps (shapes.fromY + i));
            const auto onLine = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (relX, alongX), _mm256_mul_ps (relY, alongY)),
                                               _mm256_loadu_ps (shapes.inverseLengthSquared + i));
            const auto t = _mm256_min_ps (one, _mm256_max_ps (zero, onLine));
            const auto offX = _mm256_sub_ps (relX, _mm256_mul_ps (alongX, t));
            const auto offY = _mm256_sub_ps (relY, _mm256_mul_ps (alongY, t));
            const auto line = _mm256_max_ps (_mm256_sub_ps (_mm256_sqrt_ps (_mm256_add_ps (_mm256_mul_ps (offX, offX), _mm256_mul_ps (offY, offY))),
                                                            _mm256_loadu_ps (shapes.halfWidth + i)),
                                             zero);

            const auto isRect = _mm256_castsi256_ps (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (shapes.isRect + i)));
            _mm256_storeu_ps (distances + i, _mm256_blendv_ps (line, rect, isRect));
            _mm256_storeu_ps (along + i, t);
        }
    }

    /** Eight lanes at a time: a lane takes part where its candidate bit is set, through a
        mask that leaves the others as they were. _mm256_min_ps (a, b) gives b unless a < b, as
        std::min (b, a) does, so a distance that is not a number leaves the least alone; the
        compare is ordered, false for it, as <= is. */
    __attribute__ ((target ("avx2"))) juce::uint64 nearShapes (const juce::int32* isRect, size_t count, float* distances,
                                                             juce::uint64 candidates, float reach, float& nearest)
    {
        const auto laneBits = _mm256_setr_epi32 (1, 2, 4, 8, 16, 32, 64, 128);
        count = std::min (count, (size_t) 64);
        auto least = _mm256_set1_ps (std::numeric_limits<float>::max());

        for (size_t i = 0; i < count; i += 8)
        {
            const auto bits = (int) ((candidates >> i) & 0xFF);

            if (bits == 0)
                continue;

            const auto chosen = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_set1_epi32 (bits), laneBits), laneBits));
            const auto rects = _mm256_and_ps (chosen, _mm256_castsi256_ps (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (isRect + i))));
            const auto measured = _mm256_loadu_ps (distances + i);
            const auto distance = _mm256_blendv_ps (measured, _mm256_sqrt_ps (measured), rects);
            _mm256_storeu_ps (distances + i, distance);
            least = _mm256_min_ps (_mm256_blendv_ps (least, distance, chosen), least);
        }

        // The least of the eight lanes: none is a number that is not one.
        auto fewer = _mm_min_ps (_mm256_castps256_ps128 (least), _mm256_extractf128_ps (least, 1));
        fewer = _mm_min_ps (fewer, _mm_movehl_ps (fewer, fewer));
        fewer = _mm_min_ss (fewer, _mm_shuffle_ps (fewer, fewer, _MM_SHUFFLE (1, 1, 1, 1)));
        nearest = _mm_cvtss_f32 (fewer);

        const auto nearestLanes = _mm256_set1_ps (nearest);
        const auto reachLanes = _mm256_set1_ps (reach);
        juce::uint64 near = 0;

        for (size_t i = 0; i < count; i += 8)
        {
            const auto bits = (juce::uint64) ((candidates >> i) & 0xFF);

            if (bits == 0)
                continue;

            const auto beyond = _mm256_sub_ps (_mm256_loadu_ps (distances + i), nearestLanes);
            const auto within = (juce::uint64) (unsigned) _mm256_movemask_ps (_mm256_cmp_ps (beyond, reachLanes, _CMP_LE_OQ));
            near |= (within & bits) << i;
        }

        return near;
    }

    __attribute__ ((target ("avx2"))) void maxRow (const juce::uint32* source, juce::uint32* destination, int width)
    {
        auto i = 0;

        for (; i + 8 <= width; i += 8)
        {
            const auto a = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (source + i));
            const auto b = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (destination + i));
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (destination + i), _mm256_max_epu32 (a, b));
        }

        for (; i < width; ++i)
            destination[i] = std::max (destination[i], source[i]);
    }
}

const Set* avx2Set()
{
    static const Set set = []
    {
        auto wider = *sse2Set();
        wider.blendArgbRow = blendArgbRow;
        wider.colourFromSamples = colourFromSamples;
        wider.haloColumn = haloColumn;
        wider.haloColumns = haloColumns;
        wider.haloPixelsColumn = haloPixelsColumn;
        wider.blendGlowCellsRow = blendGlowCellsRow;
        wider.blendCoverageRow = blendCoverageRow;
        wider.blendTwoCoverageRows = blendTwoCoverageRows;
        wider.boxColumns = boxColumns;
        wider.transpose = transpose;
        wider.maxRow = maxRow;
        wider.blendColourRow = blendColourRow;
        wider.compositeMaskRow = compositeMaskRow;
        wider.addLayerToCellsRow = addLayerToCellsRow;
        wider.blendTintedRow = blendTintedRow;
        wider.tintRow = tintRow;
        wider.measureShapes = measureShapes;
        wider.nearShapes = nearShapes;
        wider.name = "AVX2";
        return wider;
    }();

    return &set;
}

#else

const Set* avx2Set() { return nullptr; }

#endif
}
