/*
 * Makes zero-filled pixel buffers, copies clipped regions into them and divides colour by alpha in
 * integer arithmetic. createTexture hands ownership to the caller; copyRegion and unpremultiply
 * write into textures whose pixels are already allocated. unpremultiply does not check that the
 * shader steps succeeded, so that order is up to the caller.
 */
#include "platform/CpuTextureDevice.h"

#include <array>
#include <cstring>
#include <new>

namespace
{
/** For each alpha a, 255 / a in 16.16 fixed point: c * table[a] >> 16 is round (c * 255 / a). */
const std::array<juce::uint32, 256>& straightScales()
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};

        // Starts at 1: entry 0 stays 0, which turns rgb to 0 at zero alpha without a division.
        for (juce::uint32 a = 1; a < 256; ++a)
            t[a] = (255u * 65536u + a / 2) / a;

        return t;
    }();

    return table;
}
} // namespace

const char* CpuTextureDevice::entryPointOf (ShaderStep step)
{
    return step == ShaderStep::compileVertex || step == ShaderStep::createVertex ? "vsMain" : "psMain";
}

std::unique_ptr<CpuTexture> CpuTextureDevice::createTexture (int width, int height)
{
    if (width < 1 || height < 1 || width > maxTextureSize || height > maxTextureSize)
        return nullptr;

    // Both allocations can throw; unwinding frees a texture whose pixels failed.
    try
    {
        auto texture = std::make_unique<CpuTexture>();
        texture->width = width;
        texture->height = height;
        texture->pixels.assign ((size_t) width * (size_t) height * 4, 0);
        return texture;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void CpuTextureDevice::copyRegion (const juce::uint8* pixels, int rowPitch, int left, int top, int right, int bottom,
                                   CpuTexture& target)
{
    const auto columns = juce::jmin (right - left, target.width);
    const auto rows = juce::jmin (bottom - top, target.height);

    // Must precede the casts to size_t below, where a negative count would become huge.
    if (pixels == nullptr || columns <= 0 || rows <= 0)
        return;

    for (int y = 0; y < rows; ++y)
        std::memcpy (target.row (y), pixels + (size_t) (top + y) * (size_t) rowPitch + (size_t) left * 4, (size_t) columns * 4);
}

bool CpuTextureDevice::buildShaderStep (ShaderStep step, juce::String& message)
{
    // Drops text left from an earlier step, since the hook may write none.
    message.clear();
    return shaderStepFails == nullptr || ! shaderStepFails (step, message);
}

void CpuTextureDevice::unpremultiply (const CpuTexture& source, CpuTexture& target)
{
    const auto& scales = straightScales();
    const auto width = juce::jmin (source.width, target.width);
    const auto height = juce::jmin (source.height, target.height);

    for (int y = 0; y < height; ++y)
    {
        const auto* in = source.row (y);
        auto* out = target.row (y);

        for (int x = 0; x < width; ++x, in += 4, out += 4)
        {
            const auto scale = scales[in[3]];

            // With c = 64 and a = 128 the scale is 130560, giving 128 (127.5 rounded). Colour
            // above alpha exceeds 255, so it is clamped before the cast can wrap it. Even 255 at
            // alpha 1 fits in 32 bits.
            for (int c = 0; c < 3; ++c)
                out[c] = (juce::uint8) juce::jmin (255u, (in[c] * scale + 32768u) >> 16);

            out[3] = in[3];
        }
    }
}
