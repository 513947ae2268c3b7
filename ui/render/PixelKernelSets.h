#pragma once

#include "ui/render/PixelKernels.h"

/** What the kernel files share: the plain loops from a pixel on (the vector versions finish
    their rows with them) and each width's set, nullptr where this build has none. */
namespace PixelKernels
{
    void plainBlendArgb (const juce::uint8* source, juce::uint8* destination, int from, int width) noexcept;
    void plainBlendColour (juce::uint32 colour, juce::uint8* destination, int from, int width) noexcept;
    void plainCompositeMask (const juce::uint8* mask, juce::uint8* destination, int from, int width, const juce::uint8* alphaAtLevel) noexcept;
    void plainAddSaturated (const juce::uint8* source, juce::uint8* destination, int from, int width) noexcept;
    void plainColourFromSamples (const juce::uint8* alphas, const float* reds, const float* greens, const float* blues,
                                 juce::PixelARGB* out, int from, int width) noexcept;
    void plainHaloColumn (float* column, int from, int to, const HaloColumn& segment) noexcept;
    void plainBoxColumns (juce::uint8* pixels, int width, int height, int stride, int boxRadius, BoxScratch& scratch);
    void plainTranspose (const juce::uint8* source, int sourceStride, juce::uint8* destination, int destinationStride,
                         int fromColumn, int width, int height) noexcept;
    void plainBlendGlowCells (juce::uint32* cells, juce::uint8* pixels, int from, int width, juce::uint32 colour, bool consume) noexcept;
    void plainBlendCoverage (const juce::uint8* coverage, juce::uint8* pixels, int from, int width, juce::uint32 colour) noexcept;
    void plainHaloPixels (float* column, int from, int to, const juce::uint32* opacities, int lastStep, float stepsPerSquarePixel,
                          juce::uint32 colour, juce::uint8* pixels, int stride) noexcept;
    void plainAddLayerToCells (const juce::uint8* coverage, juce::uint32* cells, int from, int width) noexcept;
    void plainBlendTinted (const juce::uint8* levels, juce::uint32 colour, juce::uint8* destination, int from, int width) noexcept;
    juce::uint32 plainTint (juce::uint32 colour, juce::uint32 level) noexcept;
    void plainMeasureShapes (const ShapeLanes& shapes, float x, float y, float* distances, float* along) noexcept;

    const Set* sse2Set();
    const Set* avx2Set();

    /** A set's haloColumns through its one-column loop, column by column. (The AVX2 set has a
        loop of its own, into which its column loop is inlined.) */
    template <void (*measureColumn) (float*, int, int, const HaloColumn&)>
    void haloColumnsThrough (float* columns, size_t stride, int firstColumn, int count, float ax, int from, int to,
                             const HaloColumn& segment)
    {
        auto column = segment;

        for (int k = 0; k < count; ++k)
        {
            column.wx = (float) (firstColumn + k) + 0.5f - ax;
            measureColumn (columns + (size_t) k * stride, from, to, column);
        }
    }

    /** The SSE2 loops, for the AVX2 set's rows that are too short for it; each returns how many
        pixels it did. */
    int sse2BlendArgb (const juce::uint8* source, juce::uint8* destination, int from, int width) noexcept;
    int sse2BlendColour (juce::uint32 colour, juce::uint8* destination, int from, int width) noexcept;
    int sse2ColourFromSamples (const juce::uint8* alphas, const float* reds, const float* greens, const float* blues,
                               juce::PixelARGB* out, int from, int width) noexcept;
}
