/*
 * Gives drawing code direct access to the pixels behind a juce::Graphics when the software
 * renderer is drawing with a plain rectangular clip, a uniform scale and a translation. The
 * constructor checks all this and maps the image; in any other case data stays null and
 * blendPremultiplied and visitRows do nothing. toPhysical converts logical coordinates to image
 * pixels, which the other two methods expect. Blending goes row by row, four pixels at a time
 * where SSE2 and the pixel layout allow.
 */
#include "ui/DirectPixelTarget.h"

#include <cmath>
#include <cstring>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
    using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
    using RectangleClip = juce::RenderingHelpers::ClipRegions<SoftwareState>::RectangleListRegion;

    /** The renderer's current state, which its own interface keeps to itself. */
    struct StateAccess final : juce::LowLevelGraphicsSoftwareRenderer
    {
        static SoftwareState& of (juce::LowLevelGraphicsSoftwareRenderer& renderer)
        {
            // The member is named through the derived class, which grants access to it, but the
            // pointer has the base's type and so works on any software renderer. Dereferencing the
            // stack gives its current state.
            return *(renderer.*(&StateAccess::stack));
        }
    };

    // inverseAlpha is 256 - alpha, so the division by 256 is a shift. Alpha 0 gives 256 and leaves
    // dest as it was; alpha 255 gives 1 and dest drops out. Source 128 at alpha 128 over 200 gives
    // 128 + 100 = 228. The limit matters only where a colour byte exceeds its alpha.
    inline juce::uint8 blendByte (unsigned source, unsigned dest, unsigned inverseAlpha) noexcept
    {
        return (juce::uint8) juce::jmin (255u, source + ((dest * inverseAlpha) >> 8));
    }

   #if defined (__SSE2__)
    /** Four premultiplied source pixels (16-bit lanes, two registers) over four destination pixels. */
    inline __m128i blendFour (__m128i sourceLow, __m128i sourceHigh, __m128i dest) noexcept
    {
        const auto zero = _mm_setzero_si128();
        const auto full = _mm_set1_epi16 (256);
        // 0xFF copies lane 3, the alpha, over all four lanes of each pixel.
        const auto inverseLow = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sourceLow, 0xFF), 0xFF));
        const auto inverseHigh = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sourceHigh, 0xFF), 0xFF));
        // 255 * 256 = 65280 still fits an unsigned 16-bit lane, so the low half of the product is
        // the whole product.
        const auto low = _mm_adds_epu16 (sourceLow, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (dest, zero), inverseLow), 8));
        const auto high = _mm_adds_epu16 (sourceHigh, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (dest, zero), inverseHigh), 8));
        return _mm_packus_epi16 (low, high);
    }
   #endif

    void blendPremultipliedRow (const juce::uint8* src, juce::uint8* dest, int width, int destStride) noexcept
    {
        int i = 0;

       #if defined (__SSE2__)
        // Three-byte pixels do not line up with the four-byte source and go through the loop
        // below.
        if (destStride == 4)
        {
            const auto zero = _mm_setzero_si128();

            for (; i + 4 <= width; i += 4)
            {
                const auto s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i * 4));

                // Four wholly zero pixels would leave dest unchanged, so the read and write are
                // saved.
                if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (s, zero)) == 0xFFFF)
                    continue;

                auto* out = reinterpret_cast<__m128i*> (dest + i * 4);
                _mm_storeu_si128 (out, blendFour (_mm_unpacklo_epi8 (s, zero), _mm_unpackhi_epi8 (s, zero), _mm_loadu_si128 (out)));
            }
        }
       #endif

        // An RGB image has three bytes a pixel; a fourth would spill into the next one.
        const auto channels = juce::jmin (4, destStride);

        // Takes up where the vector loop stopped: of 10 pixels, the last 2.
        for (; i < width; ++i)
        {
            const auto* s = src + i * 4;
            const auto inverse = 256u - s[3];

            // Alpha 0 alone is not enough to skip: a pixel with colour but no alpha still adds
            // light.
            if (inverse == 256u && (s[0] | s[1] | s[2]) == 0)
                continue;

            auto* d = dest + i * destStride;

            for (int c = 0; c < channels; ++c)
                d[c] = blendByte (s[c], d[c], inverse);
        }
    }
}

DirectPixelTarget::DirectPixelTarget (juce::Graphics& g)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

    if (renderer == nullptr)
        return;

    auto& state = StateAccess::of (*renderer);
    // A clip held in any other form than a rectangle list gives null here and is turned down
    // below.
    const auto* rectangles = dynamic_cast<const RectangleClip*> (state.clip.get());
    const auto format = state.image.getFormat();

    // Inside a transparency layer the image is the layer's own, composited when the layer ends.
    if (rectangles == nullptr || (format != juce::Image::ARGB && format != juce::Image::RGB))
        return;

    const auto t = state.transform.getTransformWith ({});

    // Rotation, shear, mirroring and unequal scales are turned down, since toPhysical has one
    // factor for both axes.
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 != t.mat11 || ! (t.mat00 > 0.0f))
        return;

    scale = t.mat00;
    origin = { t.getTranslationX(), t.getTranslationY() };
    // Mapped only after every check has passed, because a non-null data is what marks the target
    // as usable.
    data = std::make_unique<juce::Image::BitmapData> (state.image, juce::Image::BitmapData::readWrite);
    clip = rectangles->clip;
    // Trimmed to the image, so rows drawn within clip stay inside the bitmap.
    clip.clipTo (juce::Rectangle<int> (data->width, data->height));
}

DirectPixelTarget::~DirectPixelTarget() = default;

juce::Rectangle<float> DirectPixelTarget::toPhysical (juce::Rectangle<float> logical) const noexcept
{
    // With scale 2 and origin (10, 20), a 30 x 10 rectangle at (5, 5) becomes 60 x 20 at (20, 30).
    return { logical.getX() * scale + origin.x, logical.getY() * scale + origin.y,
             logical.getWidth() * scale, logical.getHeight() * scale };
}

// pixels holds the top left of area, four bytes a pixel with alpha last. clipTo must lie within
// the image, as clip does. For an area at (100, 50) and a part starting at (110, 52), reading
// begins 2 lines and 40 bytes in.
void DirectPixelTarget::blendPremultiplied (const juce::uint8* pixels, int lineStride, juce::Rectangle<int> area,
                                            const juce::RectangleList<int>& clipTo) const
{
    if (data == nullptr)
        return;

    for (const auto& rectangle : clipTo)
    {
        const auto part = rectangle.getIntersection (area);

        for (int y = part.getY(); y < part.getBottom(); ++y)
            blendPremultipliedRow (pixels + (y - area.getY()) * lineStride + (part.getX() - area.getX()) * 4,
                                   data->getPixelPointer (part.getX(), y), part.getWidth(), data->pixelStride);
    }
}

// The writer may be called several times for one y, once for each clip rectangle that crosses it,
// so it must work from the x and width it is given.
void DirectPixelTarget::visitRows (juce::Rectangle<int> area, const juce::RectangleList<int>& clipTo, const RowWriter& write) const
{
    if (data == nullptr)
        return;

    for (const auto& rectangle : clipTo)
    {
        const auto part = rectangle.getIntersection (area);

        for (int y = part.getY(); y < part.getBottom(); ++y)
            write (data->getPixelPointer (part.getX(), y), part.getX(), y, part.getWidth(), data->pixelStride);
    }
}
