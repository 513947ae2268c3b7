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

    const Set* sse2Set();
    const Set* avx2Set();

    /** The SSE2 loops, for the AVX2 set's rows that are too short for it; each returns how many
        pixels it did. */
    int sse2BlendArgb (const juce::uint8* source, juce::uint8* destination, int from, int width) noexcept;
    int sse2BlendColour (juce::uint32 colour, juce::uint8* destination, int from, int width) noexcept;
    int sse2ColourFromSamples (const juce::uint8* alphas, const float* reds, const float* greens, const float* blues,
                               juce::PixelARGB* out, int from, int width) noexcept;
}
