#include "ui/SoftwareBlend.h"

#include <cmath>

#if defined (__SSE2__)
 #include <emmintrin.h>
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
            return *(renderer.*(&RendererAccess::stack));
        }
    };

    /** One row of premultiplied source pixels over the destination's, with the framework's own
        arithmetic (each byte: source + destination x (256 - source alpha) / 256, at most 255), so
        that the result is the same as its untransformed image fill. The destination is ARGB or
        RGB (destStride bytes a pixel, blue first). */
    void blendRow (const juce::uint8* src, juce::uint8* dest, int width, int destStride)
    {
        int i = 0;

       #if defined (__SSE2__)
        if (destStride == 4)
        {
            const auto zero = _mm_setzero_si128();
            const auto full = _mm_set1_epi16 (256);

            for (; i + 4 <= width; i += 4)
            {
                const auto s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i * 4));

                if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (s, zero)) == 0xFFFF)
                    continue;

                auto* out = reinterpret_cast<__m128i*> (dest + i * 4);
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

        const auto channels = juce::jmin (4, destStride);

        for (; i < width; ++i)
        {
            const auto* s = src + i * 4;
            const auto sa = (unsigned) s[3];

            if (sa == 0 && (s[0] | s[1] | s[2]) == 0)
                continue;

            auto* d = dest + i * destStride;

            for (int c = 0; c < channels; ++c)
                d[c] = (juce::uint8) juce::jmin (255u, (unsigned) s[c] + (((unsigned) d[c] * (256u - sa)) >> 8));
        }
    }
}

bool blendIntoSoftwareTarget (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> part,
                              const juce::AffineTransform& placement)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

    if (renderer == nullptr)
        return false;

    auto& state = RendererAccess::stateOf (*renderer);

    if (state.clip == nullptr)
        return true;

    const auto* clip = dynamic_cast<const RectangleClip*> (state.clip.get());
    const auto targetFormat = state.image.getFormat();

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

    if (state.interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return false;

    const juce::Rectangle<int> placed ((tx + 128) >> 8, (ty + 128) >> 8, part.getWidth(), part.getHeight());
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target (state.image, juce::Image::BitmapData::readWrite);

    if (source.pixelStride != 4)
        return false;

    for (const auto& rectangle : clip->clip)
    {
        const auto area = rectangle.getIntersection (placed).getIntersection ({ target.width, target.height });

        for (int y = area.getY(); y < area.getBottom(); ++y)
            blendRow (source.getPixelPointer (part.getX() + area.getX() - placed.getX(), part.getY() + y - placed.getY()),
                      target.getPixelPointer (area.getX(), y), area.getWidth(), target.pixelStride);
    }

    return true;
}
