/*
 * Checks a texture device that works in plain memory: turning premultiplied colour into straight
 * colour, the size limits, copying a box out of a picture, and the shader build with its failure
 * hook. Pixels lie in memory as blue, green, red, alpha, and pixelAt gives them back as one
 * 0xAARRGGBB number. The conversion is tested with chosen values and then over each pair of alpha
 * and colour, against a floating-point division.
 */
#include "platform/CpuTextureDevice.h"

#include <gtest/gtest.h>

namespace
{
// Stores the lowest byte first, so 0x80402010 becomes the bytes 10 20 40 80, with alpha last.
CpuTexture onePixel (juce::uint32 argb)
{
    CpuTexture t;
    t.width = t.height = 1;
    t.pixels = { (juce::uint8) argb, (juce::uint8) (argb >> 8), (juce::uint8) (argb >> 16), (juce::uint8) (argb >> 24) };
    return t;
}
} // namespace

TEST (CpuTextureDeviceTest, UnpremultiplyDividesByAlphaAndClamps)
{
    struct Case
    {
        juce::uint32 premultiplied, straight;
    };

    // For 0x80402010 the alpha is 128, so red is 64 x 255 / 128 = 127.5, rounded to 0x80; green 32
    // gives 0x40 and blue 16 gives 0x20. Alpha itself passes through.
    const Case cases[] = {
        { 0x00000000u, 0x00000000u },
        { 0x00ffffffu, 0x00000000u }, // nothing covered: colour goes, alpha stays 0
        { 0x00102030u, 0x00000000u },
        { 0xff336699u, 0xff336699u }, // opaque: unchanged
        { 0xff000000u, 0xff000000u },
        { 0x80402010u, 0x80804020u },
        { 0x80808080u, 0x80ffffffu },
        { 0x01010001u, 0x01ff00ffu },
        { 0x64c8c8c8u, 0x64ffffffu }, // colour above alpha: clamped to full
        { 0x64ff0032u, 0x64ff0080u },
        { 0xc0603000u, 0xc0804000u },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((juce::int64) c.premultiplied));
        const auto source = onePixel (c.premultiplied);
        // Starts with unrelated bytes, so a pixel the conversion skips, such as one with alpha 0,
        // would show.
        auto target = onePixel (0x12345678u);
        CpuTextureDevice::unpremultiply (source, target);
        EXPECT_EQ (target.pixelAt (0, 0), c.straight);
    }
}

TEST (CpuTextureDeviceTest, UnpremultiplyMatchesRoundedDivisionForEveryAlphaAndColour)
{
    CpuTexture source, target;
    source.width = target.width = 256;
    source.height = target.height = 256;
    source.pixels.resize (256 * 256 * 4);
    target.pixels.resize (256 * 256 * 4);

    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
        {
            // The row is the alpha and the column the colour, so one 256 x 256 picture holds all
            // pairs.
            auto* p = source.row (a) + c * 4;
            p[0] = p[1] = p[2] = (juce::uint8) c;
            p[3] = (juce::uint8) a;
        }

    CpuTextureDevice::unpremultiply (source, target);

    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
        {
            // Alpha 0 is handled apart because it cannot be divided by. Colour above alpha is
            // clamped: 200 at alpha 100 would be 510 and becomes 255.
            const auto expected = a == 0 ? 0 : juce::jmin (255, juce::roundToInt (c * 255.0 / a));
            const auto* p = target.row (a) + c * 4;
            // Colour may differ by one step, which leaves room for another way of rounding; alpha
            // has to be exact.
            ASSERT_NEAR (p[0], expected, 1) << "a " << a << " c " << c;
            ASSERT_EQ (p[3], a);
        }
}

TEST (CpuTextureDeviceTest, TexturesStayWithinTheDeviceLimits)
{
    CpuTextureDevice device;

    struct Case
    {
        int width, height;
        bool made;
    };

    // The limit itself is allowed, and one side beyond it is enough for a refusal.
    const Case cases[] = {
        { 1, 1, true },
        { 1280, 720, true },
        { CpuTextureDevice::maxTextureSize, 1, true },
        { 0, 10, false },
        { 10, -1, false },
        { CpuTextureDevice::maxTextureSize + 1, 2, false },
        { 2, CpuTextureDevice::maxTextureSize + 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        const auto texture = device.createTexture (c.width, c.height);
        ASSERT_EQ (texture != nullptr, c.made);

        if (texture != nullptr)
        {
            EXPECT_EQ (texture->pixels.size(), (size_t) c.width * (size_t) c.height * 4);
            // The last pixel shows that the storage reaches the far corner and that a new texture
            // starts out as zeros.
            EXPECT_EQ (texture->pixelAt (c.width - 1, c.height - 1), 0u);
        }
    }
}

TEST (CpuTextureDeviceTest, CopyRegionTakesTheBoxAndStopsAtTheTarget)
{
    // A 5 x 4 picture whose pixel (x, y) holds 0xff00yyxx.
    std::vector<juce::uint32> picture (5 * 4);

    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            picture[(size_t) (y * 5 + x)] = 0xff000000u | (juce::uint32) (y << 8) | (juce::uint32) x;

    const auto* bytes = reinterpret_cast<const juce::uint8*> (picture.data());

    CpuTextureDevice device;
    auto target = device.createTexture (3, 2);
    // The box runs from (1, 1) up to but not including (5, 4), which is 4 x 3. The target holds 3
    // x 2, so the last column and row are dropped and target (2, 1) shows picture (3, 2).
    CpuTextureDevice::copyRegion (bytes, 5 * 4, 1, 1, 5, 4, *target);
    EXPECT_EQ (target->pixelAt (0, 0), 0xff000101u);
    EXPECT_EQ (target->pixelAt (2, 0), 0xff000103u);
    EXPECT_EQ (target->pixelAt (2, 1), 0xff000203u);

    // A box smaller than the target leaves the rest as it was.
    auto partial = device.createTexture (3, 2);
    CpuTextureDevice::copyRegion (bytes, 5 * 4, 0, 3, 2, 4, *partial);
    EXPECT_EQ (partial->pixelAt (1, 0), 0xff000301u);
    EXPECT_EQ (partial->pixelAt (2, 0), 0u);
    EXPECT_EQ (partial->pixelAt (0, 1), 0u);

    // An empty box copies nothing.
    CpuTextureDevice::copyRegion (bytes, 5 * 4, 2, 2, 2, 4, *partial);
    // This box is not empty; the missing source alone makes it copy nothing.
    CpuTextureDevice::copyRegion (nullptr, 5 * 4, 0, 0, 2, 2, *partial);
    EXPECT_EQ (partial->pixelAt (0, 1), 0u);
}

TEST (CpuTextureDeviceTest, TheShaderBuildSucceedsUnlessTheHookFailsAStep)
{
    using Step = CpuTextureDevice::ShaderStep;
    CpuTextureDevice device;
    // Filled beforehand, to show that a successful step clears the message.
    juce::String message ("stale");

    for (auto step : { Step::compileVertex, Step::compilePixel, Step::createVertex, Step::createPixel })
    {
        EXPECT_TRUE (device.buildShaderStep (step, message));
        EXPECT_TRUE (message.isEmpty());
    }

    // The hook returns true to make a step fail. It writes a text for each step, but only
    // compilePixel is refused.
    device.shaderStepFails = [] (Step step, juce::String& text)
    {
        text = "bad " + juce::String (CpuTextureDevice::entryPointOf (step));
        return step == Step::compilePixel;
    };

    EXPECT_TRUE (device.buildShaderStep (Step::compileVertex, message));
    EXPECT_FALSE (device.buildShaderStep (Step::compilePixel, message));
    EXPECT_EQ (message, "bad psMain");
    EXPECT_STREQ (CpuTextureDevice::entryPointOf (Step::createVertex), "vsMain");
}
