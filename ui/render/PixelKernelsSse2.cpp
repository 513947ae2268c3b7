#include "ui/render/PixelKernelSets.h"

#include <algorithm>
#include <cstring>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace PixelKernels
{
#if defined (__SSE2__)

int sse2BlendArgb (const juce::uint8* source, juce::uint8* destination, int from, int width) noexcept
{
    const auto zero = _mm_setzero_si128();
    const auto full = _mm_set1_epi16 (256);
    const auto alphaBytes = _mm_set1_epi32 ((int) 0xFF000000u);
    auto i = from;

    for (; i + 4 <= width; i += 4)
    {
        const auto s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + i * 4));

        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (s, zero)) == 0xFFFF)
            continue;

        auto* out = reinterpret_cast<__m128i*> (destination + i * 4);

        // Opaque source pixels replace the destination's: d x (256 - 255) / 256 is 0.
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (_mm_and_si128 (s, alphaBytes), alphaBytes)) == 0xFFFF)
        {
            _mm_storeu_si128 (out, s);
            continue;
        }

        const auto d = _mm_loadu_si128 (out);
        const auto a = _mm_srli_epi32 (s, 24);
        const auto inverse = _mm_sub_epi16 (full, _mm_or_si128 (a, _mm_slli_epi32 (a, 16)));
        const auto low = _mm_adds_epu16 (_mm_unpacklo_epi8 (s, zero),
                                         _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (d, zero), _mm_unpacklo_epi32 (inverse, inverse)), 8));
        const auto high = _mm_adds_epu16 (_mm_unpackhi_epi8 (s, zero),
                                          _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (d, zero), _mm_unpackhi_epi32 (inverse, inverse)), 8));
        _mm_storeu_si128 (out, _mm_packus_epi16 (low, high));
    }

    return i - from;
}

int sse2BlendColour (juce::uint32 colour, juce::uint8* destination, int from, int width) noexcept
{
    // sse2BlendArgb's arithmetic, with the source's lanes and its alpha's inverse made once.
    const auto zero = _mm_setzero_si128();
    const auto source = _mm_unpacklo_epi8 (_mm_set1_epi32 ((int) colour), zero);
    const auto inverse = _mm_set1_epi16 ((short) (256 - (int) (colour >> 24)));
    auto i = from;

    for (; i + 4 <= width; i += 4)
    {
        auto* out = reinterpret_cast<__m128i*> (destination + i * 4);
        const auto d = _mm_loadu_si128 (out);
        const auto low = _mm_adds_epu16 (source, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (d, zero), inverse), 8));
        const auto high = _mm_adds_epu16 (source, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (d, zero), inverse), 8));
        _mm_storeu_si128 (out, _mm_packus_epi16 (low, high));
    }

    return i - from;
}

int sse2ColourFromSamples (const juce::uint8* alphas, const float* reds, const float* greens, const float* blues,
                           juce::PixelARGB* out, int from, int width) noexcept
{
    static_assert (juce::PixelARGB::indexA == 3 && juce::PixelARGB::indexR == 2 && juce::PixelARGB::indexB == 0);
    const auto inverse = _mm_set1_ps (1.0f / 255.0f);
    const auto half = _mm_set1_ps (0.5f);
    const auto steps = _mm_setr_ps (0.0f, 0.25f, 0.5f, 0.75f);
    const auto across = [&steps] (const float* samples)
    {
        return _mm_add_ps (_mm_set1_ps (samples[0]), _mm_mul_ps (_mm_set1_ps (samples[1] - samples[0]), steps));
    };

    // Whole blocks of four only: a block's pixels share their two samples.
    auto i = from;

    for (; i + 4 <= width; i += 4)
    {
        const auto block = (size_t) (i >> 2);
        const auto alpha = _mm_cvtepi32_ps (_mm_setr_epi32 (alphas[i], alphas[i + 1], alphas[i + 2], alphas[i + 3]));
        const auto k = _mm_mul_ps (alpha, inverse);
        const auto r = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (across (reds + block), k), half));
        const auto g = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (across (greens + block), k), half));
        const auto b = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (across (blues + block), k), half));
        const auto a = _mm_cvttps_epi32 (alpha);
        const auto packed = _mm_or_si128 (_mm_or_si128 (_mm_slli_epi32 (a, 24), _mm_slli_epi32 (r, 16)),
                                          _mm_or_si128 (_mm_slli_epi32 (g, 8), b));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), packed);
    }

    return i - from;
}

namespace
{
    void blendArgbRow (const juce::uint8* source, juce::uint8* destination, int width)
    {
        plainBlendArgb (source, destination, sse2BlendArgb (source, destination, 0, width), width);
    }

    void blendColourRow (juce::uint32 colour, juce::uint8* destination, int width)
    {
        plainBlendColour (colour, destination, sse2BlendColour (colour, destination, 0, width), width);
    }

    void compositeMaskRow (const juce::uint8* mask, juce::uint8* destination, int width, juce::uint32 layerAlpha,
                           const juce::uint8* alphaAtLevel)
    {
        // The same sums eight pixels at a time in 16-bit lanes: every product plus 127 stays
        // below 65535, where (v + 1 + (v >> 8)) >> 8 is exactly v / 255.
        const auto zero = _mm_setzero_si128();
        const auto all = _mm_set1_epi16 (255);
        const auto rounding = _mm_set1_epi16 (127);
        const auto one = _mm_set1_epi16 (1);
        const auto alpha = _mm_set1_epi16 ((short) layerAlpha);
        const auto divide = [&one] (__m128i v) { return _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (v, one), _mm_srli_epi16 (v, 8)), 8); };
        int x = 0;

        // Up to eight levels over as many pixels below, each in the low bytes of a register.
        const auto composite = [&] (__m128i eight, __m128i eightBelow)
        {
            const auto levels = _mm_unpacklo_epi8 (eight, zero);
            const auto a = divide (_mm_add_epi16 (_mm_mullo_epi16 (levels, alpha), rounding));
            const auto below = _mm_unpacklo_epi8 (eightBelow, zero);
            const auto kept = divide (_mm_add_epi16 (_mm_mullo_epi16 (below, _mm_sub_epi16 (all, a)), rounding));
            return _mm_packus_epi16 (_mm_add_epi16 (a, kept), zero);
        };

        for (; x + 8 <= width; x += 8)
        {
            // Level 0 keeps the pixel below as it is: eight of them need nothing.
            const auto eight = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (mask + x));

            if (_mm_cvtsi128_si64 (eight) == 0)
                continue;

            _mm_storel_epi64 (reinterpret_cast<__m128i*> (destination + x),
                              composite (eight, _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (destination + x))));
        }

        // Masks are often narrow: four at once before the last few.
        if (x + 4 <= width)
        {
            int four, fourBelow;
            std::memcpy (&four, mask + x, sizeof (four));
            std::memcpy (&fourBelow, destination + x, sizeof (fourBelow));
            const auto result = _mm_cvtsi128_si32 (composite (_mm_cvtsi32_si128 (four), _mm_cvtsi32_si128 (fourBelow)));
            std::memcpy (destination + x, &result, sizeof (result));
            x += 4;
        }

        plainCompositeMask (mask, destination, x, width, alphaAtLevel);
    }

    void addSaturatedRow (const juce::uint8* source, juce::uint8* destination, int width)
    {
        int x = 0;

        for (; x + 16 <= width; x += 16)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + x),
                              _mm_adds_epu8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (destination + x)),
                                             _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + x))));

        // Stamps are often narrow: eight and four bytes at once before the last few.
        if (x + 8 <= width)
        {
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (destination + x),
                              _mm_adds_epu8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (destination + x)),
                                             _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (source + x))));
            x += 8;
        }

        if (x + 4 <= width)
        {
            int four, added;
            std::memcpy (&four, source + x, sizeof (four));
            std::memcpy (&added, destination + x, sizeof (added));
            added = _mm_cvtsi128_si32 (_mm_adds_epu8 (_mm_cvtsi32_si128 (added), _mm_cvtsi32_si128 (four)));
            std::memcpy (destination + x, &added, sizeof (added));
            x += 4;
        }

        plainAddSaturated (source, destination, x, width);
    }

    void colourFromSamples (const juce::uint8* alphas, const float* reds, const float* greens, const float* blues,
                            juce::PixelARGB* out, int width)
    {
        plainColourFromSamples (alphas, reds, greens, blues, out, sse2ColourFromSamples (alphas, reds, greens, blues, out, 0, width), width);
    }

    void haloColumn (float* column, int from, int to, const HaloColumn& s)
    {
        const auto zero = _mm_setzero_ps();
        const auto one = _mm_set1_ps (1.0f);
        const auto vx = _mm_set1_ps (s.vx);
        const auto vy = _mm_set1_ps (s.vy);
        const auto across = _mm_set1_ps (s.wx);
        const auto acrossDot = _mm_mul_ps (across, vx);
        const auto acrossCross = _mm_mul_ps (across, vy);
        const auto inverse = _mm_set1_ps (s.inverseLength);
        const auto previousX = _mm_set1_ps (s.previousX);
        const auto previousY = _mm_set1_ps (s.previousY);
        const auto nextX = _mm_set1_ps (s.nextX);
        const auto nextY = _mm_set1_ps (s.nextY);
        const auto inverseBefore = _mm_set1_ps (s.inversePrevious);
        const auto inverseAfter = _mm_set1_ps (s.inverseNext);
        const auto beforeAcross = _mm_mul_ps (across, previousX);
        const auto beforeCross = _mm_mul_ps (across, previousY);
        const auto afterAcross = _mm_set1_ps ((s.wx - s.vx) * s.nextX);
        const auto afterCross = _mm_set1_ps ((s.wx - s.vx) * s.nextY);
        const auto far = _mm_set1_ps (farAway);
        const auto rowOffsets = _mm_set_ps (3.0f, 2.0f, 1.0f, 0.0f);
        auto r = from;

        // Four rows at a time, with the plain loop's arithmetic; beyond an end the neighbour's
        // line only counts where the mask says so.
        for (; r + 3 <= to; r += 4)
        {
            const auto wy = _mm_add_ps (_mm_set1_ps ((float) r + 0.5f - s.ay), rowOffsets);
            const auto wyAfter = _mm_sub_ps (wy, vy);
            const auto t = _mm_mul_ps (_mm_add_ps (acrossDot, _mm_mul_ps (wy, vy)), inverse);
            const auto before = _mm_cmplt_ps (t, zero);
            const auto after = _mm_cmpgt_ps (t, one);
            const auto own = _mm_sub_ps (acrossCross, _mm_mul_ps (wy, vx));
            const auto beforeLine = _mm_sub_ps (beforeCross, _mm_mul_ps (wy, previousX));
            const auto afterLine = _mm_sub_ps (afterCross, _mm_mul_ps (wyAfter, nextX));
            auto d = _mm_mul_ps (_mm_mul_ps (own, own), inverse);
            d = _mm_max_ps (d, _mm_and_ps (before, _mm_mul_ps (_mm_mul_ps (beforeLine, beforeLine), inverseBefore)));
            d = _mm_max_ps (d, _mm_and_ps (after, _mm_mul_ps (_mm_mul_ps (afterLine, afterLine), inverseAfter)));
            const auto beforeDot = _mm_add_ps (beforeAcross, _mm_mul_ps (wy, previousY));
            const auto afterDot = _mm_add_ps (afterAcross, _mm_mul_ps (wyAfter, nextY));
            const auto cut = _mm_or_ps (_mm_and_ps (before, _mm_cmple_ps (beforeDot, zero)),
                                        _mm_and_ps (after, _mm_cmpge_ps (afterDot, zero)));
            d = _mm_or_ps (_mm_andnot_ps (cut, d), _mm_and_ps (cut, far));
            _mm_storeu_ps (column + r, _mm_min_ps (_mm_loadu_ps (column + r), d));
        }

        plainHaloColumn (column, r, to, s);
    }

    void boxColumns (juce::uint8* pixels, int width, int height, int stride, int boxRadius, BoxScratch& scratch)
    {
        // Sums of a window of 257 pixels or fewer fit 16 bits: eight columns a register.
        const auto window = 2 * boxRadius + 1;

        if (window * 255 > 65535)
        {
            plainBoxColumns (pixels, width, height, stride, boxRadius, scratch);
            return;
        }

        const auto inverse = (juce::uint16) (65536 / window);
        const auto rowAt = [pixels, stride] (int y) { return pixels + (ptrdiff_t) y * stride; };
        scratch.ring.resize ((size_t) (width * window));
        const auto ringRow = [&scratch, window, width] (int y) { return scratch.ring.data() + (ptrdiff_t) (y % window) * width; };
        scratch.narrowSums.assign ((size_t) width + 16, 0);
        auto* sum = scratch.narrowSums.data();

        for (int y = 0; y <= juce::jmin (boxRadius, height - 1); ++y)
        {
            const auto* in = rowAt (y);
            std::copy (in, in + width, ringRow (y));

            for (int x = 0; x < width; ++x)
                sum[x] = (juce::uint16) (sum[x] + in[x]);
        }

        // (sum x inverse + 32768) >> 16 is the product's high half plus its low half's top bit.
        const auto zero = _mm_setzero_si128();
        const auto factor = _mm_set1_epi16 ((short) inverse);
        const auto average = [&] (__m128i sums)
        {
            return _mm_add_epi16 (_mm_mulhi_epu16 (sums, factor), _mm_srli_epi16 (_mm_mullo_epi16 (sums, factor), 15));
        };

        for (int y = 0; y < height; ++y)
        {
            auto* out = rowAt (y);
            const auto enters = y + boxRadius + 1 < height;
            const auto leaves = y - boxRadius >= 0;
            const juce::uint8* entering = enters ? rowAt (y + boxRadius + 1) : nullptr;
            const juce::uint8* leaving = leaves ? ringRow (y - boxRadius) : nullptr;
            int x = 0;

            for (; x + 16 <= width; x += 16)
            {
                auto* sums = reinterpret_cast<__m128i*> (sum + x);
                auto low = _mm_loadu_si128 (sums), high = _mm_loadu_si128 (sums + 1);
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm_packus_epi16 (average (low), average (high)));

                if (enters)
                {
                    const auto in = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (entering + x));
                    low = _mm_add_epi16 (low, _mm_unpacklo_epi8 (in, zero));
                    high = _mm_add_epi16 (high, _mm_unpackhi_epi8 (in, zero));
                }

                if (leaves)
                {
                    const auto gone = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (leaving + x));
                    low = _mm_sub_epi16 (low, _mm_unpacklo_epi8 (gone, zero));
                    high = _mm_sub_epi16 (high, _mm_unpackhi_epi8 (gone, zero));
                }

                _mm_storeu_si128 (sums, low);
                _mm_storeu_si128 (sums + 1, high);
            }

            for (; x < width; ++x)
            {
                const auto value = (juce::uint32) sum[x];
                out[x] = (juce::uint8) ((value * inverse + 32768) >> 16);
                sum[x] = (juce::uint16) (value + (enters ? entering[x] : 0u) - (leaves ? leaving[x] : 0u));
            }

            if (enters)
                std::copy (entering, entering + width, ringRow (y + boxRadius + 1));
        }
    }

    void transpose (const juce::uint8* source, int sourceStride, juce::uint8* destination, int destinationStride, int width, int height)
    {
        // Blocks of 8 x 8: eight rows of eight bytes interleaved three times over.
        const auto fullColumns = width & ~7, fullRows = height & ~7;

        for (int y = 0; y < fullRows; y += 8)
        {
            for (int x = 0; x < fullColumns; x += 8)
            {
                __m128i r[8];

                for (int i = 0; i < 8; ++i)
                    r[i] = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (source + (ptrdiff_t) (y + i) * sourceStride + x));

                const auto t0 = _mm_unpacklo_epi8 (r[0], r[1]), t1 = _mm_unpacklo_epi8 (r[2], r[3]);
                const auto t2 = _mm_unpacklo_epi8 (r[4], r[5]), t3 = _mm_unpacklo_epi8 (r[6], r[7]);
                const auto u0 = _mm_unpacklo_epi16 (t0, t1), u1 = _mm_unpackhi_epi16 (t0, t1);
                const auto u2 = _mm_unpacklo_epi16 (t2, t3), u3 = _mm_unpackhi_epi16 (t2, t3);
                const __m128i columns[4] { _mm_unpacklo_epi32 (u0, u2), _mm_unpackhi_epi32 (u0, u2),
                                           _mm_unpacklo_epi32 (u1, u3), _mm_unpackhi_epi32 (u1, u3) };

                for (int i = 0; i < 4; ++i)
                {
                    auto* first = destination + (ptrdiff_t) (x + 2 * i) * destinationStride + y;
                    _mm_storel_epi64 (reinterpret_cast<__m128i*> (first), columns[i]);
                    _mm_storel_epi64 (reinterpret_cast<__m128i*> (first + destinationStride), _mm_unpackhi_epi64 (columns[i], columns[i]));
                }
            }
        }

        // The columns right of the blocks, then the rows below them.
        plainTranspose (source, sourceStride, destination, destinationStride, fullColumns, width, fullRows);
        plainTranspose (source + (ptrdiff_t) fullRows * sourceStride, sourceStride, destination + fullRows, destinationStride, 0, width,
                        height - fullRows);
    }
}

namespace
{
    /** Four shapes a step, each operation the plain loop's in its order. std::max (a, b)
        keeps a unless a < b, and _mm_max_ps (b, a) gives b only where b > a: the same, also
        for equal values and where either is not a number (std::min likewise with _mm_min_ps).
        A rectangle's and a line's distance are both worked out and one kept per lane. */
    void measureShapes (const ShapeLanes& shapes, float x, float y, float* distances, float* along)
    {
        const auto px = _mm_set1_ps (x);
        const auto py = _mm_set1_ps (y);
        const auto zero = _mm_setzero_ps();
        const auto one = _mm_set1_ps (1.0f);

        for (size_t i = 0; i < shapes.count; i += 4)
        {
            const auto dx = _mm_max_ps (_mm_sub_ps (px, _mm_loadu_ps (shapes.right + i)), _mm_max_ps (zero, _mm_sub_ps (_mm_loadu_ps (shapes.left + i), px)));
            const auto dy = _mm_max_ps (_mm_sub_ps (py, _mm_loadu_ps (shapes.bottom + i)), _mm_max_ps (zero, _mm_sub_ps (_mm_loadu_ps (shapes.top + i), py)));
            const auto rect = _mm_add_ps (_mm_mul_ps (dx, dx), _mm_mul_ps (dy, dy));

            const auto alongX = _mm_loadu_ps (shapes.alongX + i);
            const auto alongY = _mm_loadu_ps (shapes.alongY + i);
            const auto relX = _mm_sub_ps (px, _mm_loadu_ps (shapes.fromX + i));
            const auto relY = _mm_sub_ps (py, _mm_loadu_ps (shapes.fromY + i));
            const auto onLine = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (relX, alongX), _mm_mul_ps (relY, alongY)),
                                            _mm_loadu_ps (shapes.inverseLengthSquared + i));
            const auto t = _mm_min_ps (one, _mm_max_ps (zero, onLine));
            const auto offX = _mm_sub_ps (relX, _mm_mul_ps (alongX, t));
            const auto offY = _mm_sub_ps (relY, _mm_mul_ps (alongY, t));
            const auto line = _mm_max_ps (_mm_sub_ps (_mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (offX, offX), _mm_mul_ps (offY, offY))),
                                                      _mm_loadu_ps (shapes.halfWidth + i)),
                                          zero);

            const auto isRect = _mm_castsi128_ps (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (shapes.isRect + i)));
            _mm_storeu_ps (distances + i, _mm_or_ps (_mm_and_ps (isRect, rect), _mm_andnot_ps (isRect, line)));
            _mm_storeu_ps (along + i, t);
        }
    }
}

const Set* sse2Set()
{
    // Glow cells and coverage take the plain loops at this width; the AVX2 set has vector ones.
    static const Set set { blendArgbRow, compositeMaskRow, addSaturatedRow, colourFromSamples, boxColumns, transpose, haloColumn,
                           plain().blendGlowCellsRow, plain().blendCoverageRow, plain().blendTwoCoverageRows, plain().maxRow, blendColourRow,
                           haloColumnsThrough<haloColumn>, plain().haloPixelsColumn, plain().addLayerToCellsRow, plain().blendTintedRow,
                           plain().tintRow, measureShapes, plain().nearShapes, "SSE2" };
    return &set;
}

#else

int sse2BlendArgb (const juce::uint8*, juce::uint8*, int, int) noexcept { return 0; }
int sse2BlendColour (juce::uint32, juce::uint8*, int, int) noexcept { return 0; }
int sse2ColourFromSamples (const juce::uint8*, const float*, const float*, const float*, juce::PixelARGB*, int, int) noexcept { return 0; }
const Set* sse2Set() { return nullptr; }

#endif
}
