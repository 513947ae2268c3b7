/*
 * Lays a mask over a single-channel target row by row, with the layer's alpha multiplied into a
 * table of 256 levels beforehand.
 */
#include "ui/render/MaskLayer.h"

#include "ui/render/PixelKernels.h"

#include <array>

void MaskLayer::composite (const juce::Image::BitmapData& mask, juce::Point<int> maskOrigin, juce::Image::BitmapData& target,
                           juce::Rectangle<int> area, juce::uint32 layerAlpha)
{
    // The layer's alpha at every mask level.
    std::array<juce::uint8, 256> atLevel;

    // Adding 127 rounds: alpha 128 at level 100 gives 12927 / 255 = 50.
    for (juce::uint32 level = 0; level < 256; ++level)
        atLevel[level] = (juce::uint8) ((layerAlpha * level + 127) / 255);

    jassert (mask.pixelStride == 1 && target.pixelStride == 1);
    const auto& kernels = PixelKernels::best();

    // Nothing is clipped here, so area has to lie inside both images.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        kernels.compositeMaskRow (mask.getPixelPointer (area.getX() - maskOrigin.x, y - maskOrigin.y), target.getPixelPointer (area.getX(), y),
                                  area.getWidth(), layerAlpha, atLevel.data());
}
