/*
 * Composites premultiplied ARGB images straight into the pixels of a software-rendered target.
 * blend fetches the renderer's current state through rendererStateOf, checks that the clip,
 * formats and placement allow a plain pixel copy, and hands the visible part of each row to
 * blendRow. blendRow works in up to three stages, from eight pixels at a time down to one, with
 * the same arithmetic in each. A false from blend means that no pixel was touched, so a caller
 * such as draw can still go through the framework.
 */
#include "ui/SoftwareImageBlend.h"

#include <cmath>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

#if defined (__GNUC__) && defined (__x86_64__)
 #include <immintrin.h>
 // These compilers can build a single function for AVX2 while the rest keeps the baseline
 // instruction set, so the choice has to be made at run time with processorHasAvx2.
 #define TONEFOLD_BLEND_AVX2 1
#endif

namespace
{
    using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
    using RectangleClip = juce::RenderingHelpers::ClipRegions<SoftwareState>::RectangleListRegion;

    /** The renderer's current state, which its own interface keeps to itself. */
    struct RendererAccess final : juce::LowLevelGraphicsSoftwareRenderer
    {
        static SoftwareState& stateOf (juce::LowLevelGraphicsSoftwareRenderer& renderer)
        {
            // The member pointer is named through the derived class, which has access to the
            // protected stack, and then applied to the plain renderer; no RendererAccess object is
            // needed.
            return *(renderer.*(&RendererAccess::stack));
        }
    };

   #if TONEFOLD_BLEND_AVX2
    /** Eight ARGB pixels at a time of blendRow's arithmetic, for processors that have AVX2;
        returns how many pixels it blended. */
    __attribute__ ((target ("avx2"))) int blendRowAvx2 (const juce::uint8* src, juce::uint8* dest, int width)
    {
        const auto zero = _mm256_setzero_si256();
        const auto full = _mm256_set1_epi16 (256);
        const auto alphaBytes = _mm256_set1_epi32 ((int) 0xFF000000u);
        int i = 0;

        // Stops at the last full group of eight and leaves the rest to the caller: of 21 pixels
        // this handles 16, the SSE2 loop 4 and the scalar loop 1.
        for (; i + 8 <= width; i += 8)
        {
            const auto s = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (src + i * 4));

            if (_mm256_testz_si256 (s, s))
                continue;

            auto* out = reinterpret_cast<__m256i*> (dest + i * 4);

            // With all eight alphas at 255 the mask has its 32 bits set, which reads as -1 in an
            // int.
            if (_mm256_movemask_epi8 (_mm256_cmpeq_epi32 (_mm256_and_si256 (s, alphaBytes), alphaBytes)) == -1)
            {
                _mm256_storeu_si256 (out, s);
                continue;
            }

            // Unpacking and packing both work within each 128-bit half, so the order comes back.
            const auto d = _mm256_loadu_si256 (out);
            const auto a = _mm256_srli_epi32 (s, 24);
            // The alpha is copied into both 16-bit halves of its pixel, and the unpacking below
            // doubles that again, so each of the four channels gets its own factor 256 - alpha.
            const auto inverse = _mm256_sub_epi16 (full, _mm256_or_si256 (a, _mm256_slli_epi32 (a, 16)));
            // The largest product, 255 x 256 = 65280, still fits an unsigned 16-bit lane, so the
            // low half of the multiplication is the whole result.
            const auto low = _mm256_adds_epu16 (_mm256_unpacklo_epi8 (s, zero),
                                                _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (d, zero), _mm256_unpacklo_epi32 (inverse, inverse)), 8));
            const auto high = _mm256_adds_epu16 (_mm256_unpackhi_epi8 (s, zero),
                                                 _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (d, zero), _mm256_unpackhi_epi32 (inverse, inverse)), 8));
            // Packing saturates to 0..255, which matches the clamp in the scalar loop.
            _mm256_storeu_si256 (out, _mm256_packus_epi16 (low, high));
        }

        return i;
    }
   #endif
}

// The stages share i, each going on where the one before stopped. The source has four bytes a
// pixel with alpha in the last; destinations with another stride go through the scalar loop alone.
void SoftwareImageBlend::blendRow (const juce::uint8* src, juce::uint8* dest, int width, int destStride)
{
    int i = 0;

   #if TONEFOLD_BLEND_AVX2
    if (destStride == 4 && processorHasAvx2())
        i = blendRowAvx2 (src, dest, width);
   #endif

   #if defined (__SSE2__)
    if (destStride == 4)
    {
        const auto zero = _mm_setzero_si128();
        const auto full = _mm_set1_epi16 (256);
        const auto alphaBytes = _mm_set1_epi32 ((int) 0xFF000000u);

        // After the AVX2 stage fewer than eight pixels remain, so this runs at most once; without
        // that stage it does the bulk of the row.
        for (; i + 4 <= width; i += 4)
        {
            const auto s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i * 4));

            if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (s, zero)) == 0xFFFF)
                continue;

            auto* out = reinterpret_cast<__m128i*> (dest + i * 4);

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
    }
   #endif

    // A three-byte target takes the colour channels alone; the source alpha still weighs the blend
    // but is not stored.
    const auto channels = juce::jmin (4, destStride);

    for (; i < width; ++i)
    {
        const auto* s = src + i * 4;
        const auto sa = (unsigned) s[3];

        // The colour is tested too, because a premultiplied pixel with alpha 0 and some colour
        // still adds light to the destination.
        if (sa == 0 && (s[0] | s[1] | s[2]) == 0)
            continue;

        auto* d = dest + i * destStride;

        // With s = 50, alpha 128 and d = 200 this gives 50 + (200 x 128 >> 8) = 150. The factor
        // counts from 256 so that alpha 0 keeps d exactly. The clamp matters for a source whose
        // colour exceeds its alpha.
        for (int c = 0; c < channels; ++c)
            d[c] = (juce::uint8) juce::jmin (255u, (unsigned) s[c] + (((unsigned) d[c] * (256u - sa)) >> 8));
    }
}

juce::RenderingHelpers::SoftwareRendererSavedState* SoftwareImageBlend::rendererStateOf (juce::Graphics& g)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    return renderer != nullptr ? &RendererAccess::stateOf (*renderer) : nullptr;
}

// The part has to lie inside the image, since its edges are not checked here. Every return of
// false comes before the first write, or a fallback would blend the image twice.
bool SoftwareImageBlend::blend (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> part,
                                const juce::AffineTransform& placement)
{
    auto* renderer = rendererStateOf (g);

    if (renderer == nullptr)
        return false;

    auto& state = *renderer;

    // Without a clip there is nothing to draw into, so the job counts as done and no fallback is
    // needed.
    if (state.clip == nullptr)
        return true;

    const auto* clip = dynamic_cast<const RectangleClip*> (state.clip.get());
    const auto targetFormat = state.image.getFormat();

    // blendRow has no opacity factor, so an image drawn at less than full opacity is left to the
    // framework.
    if (clip == nullptr || state.fillType.colour.getAlpha() != 255 || image.getFormat() != juce::Image::ARGB
        || (targetFormat != juce::Image::ARGB && targetFormat != juce::Image::RGB))
        return false;

    // The framework blits without resampling under the same conditions.
    const auto t = state.transform.getTransformWith (placement);

    if (! (std::abs (t.mat01) < 0.002f && std::abs (t.mat10) < 0.002f
           && std::abs (t.mat00 - 1.0f) < 0.002f && std::abs (t.mat11 - 1.0f) < 0.002f))
        return false;

    auto tx = (int) (t.getTranslationX() * 256.0f);
    auto ty = (int) (t.getTranslationY() * 256.0f);

    // The translation is in 256ths of a pixel, and the mask 224 finds fractions of 32/256 or more.
    // 10.1 becomes 2585, fraction 25, and passes; 10.5 and 9.95 (fraction 243) are refused unless
    // the quality is low.
    if (state.interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return false;

    // Adding 128 before the shift rounds to the nearest pixel: 2585 gives 10, 2688 gives 11.
    const juce::Rectangle<int> placed ((tx + 128) >> 8, (ty + 128) >> 8, part.getWidth(), part.getHeight());
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target (state.image, juce::Image::BitmapData::readWrite);

    if (source.pixelStride != 4)
        return false;

    for (const auto& rectangle : clip->clip)
    {
        // Cutting to the bitmap's size as well keeps the row pointers inside the target.
        const auto area = rectangle.getIntersection (placed).getIntersection ({ target.width, target.height });

        // The source position is the part's corner plus the distance clipped away: placed at x =
        // 10 and clipped from 14, the row starts 4 pixels into the part.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            blendRow (source.getPixelPointer (part.getX() + area.getX() - placed.getX(), part.getY() + y - placed.getY()),
                      target.getPixelPointer (area.getX(), y), area.getWidth(), target.pixelStride);
    }

    return true;
}

bool SoftwareImageBlend::processorHasAvx2()
{
   #if TONEFOLD_BLEND_AVX2
    // The static is initialised once, even with several threads, so later calls cost a plain read.
    static const bool supported = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();

    return supported;
   #else
    return false;
   #endif
}

void SoftwareImageBlend::draw (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& placement)
{
    if (! blend (g, image, image.getBounds(), placement))
        g.drawImageTransformed (image, placement);
}
