#pragma once

#include "platform/CpuTexture.h"

#include <functional>
#include <memory>

/** The graphics device of the texture-sharing output, on the CPU: it makes textures, copies a
    region of a picture into one and turns premultiplied pixels into straight ones.

    Turning pixels straight is a program that is built in four steps before it can run, as a
    graphics card's shaders are (compile the vertex and the pixel stage, then create each). On the
    CPU the steps have nothing to do and succeed, unless a test makes one fail through
    shaderStepFails, so that the output's fallback to premultiplied pixels can be driven.

    Threads: any, one caller at a time. */
class CpuTextureDevice final
{
public:
    CpuTextureDevice() = default;

    /** The largest texture side, as graphics devices limit it. */
    static constexpr int maxTextureSize = 16384;

    enum class ShaderStep
    {
        compileVertex,
        compilePixel,
        createVertex,
        createPixel
    };

    /** The entry point of the program's stage that a step works on: "vsMain" or "psMain". */
    static const char* entryPointOf (ShaderStep step);

    /** A new transparent texture; none when a side is below 1 or above maxTextureSize, or when
        memory runs out. */
    std::unique_ptr<CpuTexture> createTexture (int width, int height);

    /** Copies the region [left, right) x [top, bottom) of a picture (B8G8R8A8, rowPitch bytes per
        row) into target at (0, 0). The region must lie inside the picture; what does not fit into
        the target is left out. */
    static void copyRegion (const juce::uint8* pixels, int rowPitch, int left, int top, int right, int bottom,
                            CpuTexture& target);

    /** One step of building the straight-alpha program. False when it fails, with the compiler's
        message (which may be empty). */
    bool buildShaderStep (ShaderStep step, juce::String& message);

    /** Straight alpha from premultiplied: rgb = min (rgb / a, 1) where a > 0 and 0 where a = 0;
        alpha passes unchanged. Over the size the two textures share. */
    static void unpremultiply (const CpuTexture& source, CpuTexture& target);

    /** For tests: returns true to make the step fail, with the compiler message to report. */
    std::function<bool (ShaderStep, juce::String& message)> shaderStepFails;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CpuTextureDevice)
};
