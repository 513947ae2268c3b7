#include "ui/render/BoxBlur.h"

#include "ui/render/PixelKernels.h"

#include <cmath>
#include <vector>

namespace
{
    constexpr int passes = 3;

    int boxRadiusFor (float radius)
    {
        const auto sigma = radius / 2.0;
        const auto ideal = std::sqrt (12.0 * sigma * sigma / passes + 1.0);
        return juce::jmax (1, (int) std::lround ((ideal - 1.0) / 2.0));
    }
}

int BoxBlur::reach (float radius)
{
    return radius < 0.5f ? 0 : passes * boxRadiusFor (radius);
}

void BoxBlur::gaussian (juce::Image& image, float radius)
{
    if (radius < 0.5f)
        return;

    const auto boxRadius = boxRadiusFor (radius);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    jassert (data.pixelStride == 1);

    const auto width = data.width, height = data.height;

    if (width < 1 || height < 1)
        return;

    // Kept from call to call: blurs run on the message thread, many a frame.
    thread_local PixelKernels::BoxScratch scratch;
    thread_local std::vector<juce::uint8> turned;
    turned.resize ((size_t) width * (size_t) height);

    const auto& kernels = PixelKernels::best();
    auto* pixels = data.getLinePointer (0);

    // Each pass along the rows and then down the columns; a pass along the rows is one down the
    // columns of the picture turned on its side, where a register holds many columns at once.
    for (int pass = 0; pass < passes; ++pass)
    {
        kernels.transpose (pixels, data.lineStride, turned.data(), height, width, height);
        kernels.boxColumns (turned.data(), height, width, height, boxRadius, scratch);
        kernels.transpose (turned.data(), height, pixels, data.lineStride, height, width);
        kernels.boxColumns (pixels, width, height, data.lineStride, boxRadius, scratch);
    }
}
