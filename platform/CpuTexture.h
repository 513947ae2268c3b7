#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A picture held in memory where a graphics card would hold a texture: B8G8R8A8 pixels, top row
    first, rows packed (the row pitch is width * 4 bytes). */
struct CpuTexture
{
    int width = 0, height = 0;
    std::vector<juce::uint8> pixels;

    int rowPitch() const noexcept { return width * 4; }
    juce::uint8* row (int y) noexcept { return pixels.data() + (size_t) y * (size_t) rowPitch(); }
    const juce::uint8* row (int y) const noexcept { return pixels.data() + (size_t) y * (size_t) rowPitch(); }

    /** The pixel at (x, y) as 0xAARRGGBB. */
    juce::uint32 pixelAt (int x, int y) const noexcept
    {
        const auto* p = row (y) + x * 4;
        return ((juce::uint32) p[3] << 24) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[1] << 8) | p[0];
    }
};
