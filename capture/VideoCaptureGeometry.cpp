/*
 * Works out a take's sizes in one pass: even window, inset cut from the top, optional downscale,
 * then evened again because scaling can give odd sides.
 */
#include "capture/VideoCaptureGeometry.h"

#include <algorithm>

namespace
{
// H.264 in 4:2:0 and the alpha codecs want even sides.
int evenBelow (int value)
{
    return value <= 0 ? 0 : value - (value % 2);
}
} // namespace

bool VideoCaptureGeometry::isLargeEnough() const noexcept
{
    return cropWidth >= 2 && cropHeight >= 2 && outputWidth >= 2 && outputHeight >= 2;
}

VideoCaptureGeometry VideoCaptureGeometry::compute (int windowWidth, int windowHeight, int dpi, int topInset, int targetHeight)
{
    VideoCaptureGeometry g;
    g.windowWidth = evenBelow (windowWidth);
    g.windowHeight = evenBelow (windowHeight);

    if (topInset >= 1)
    {
        const auto scale = dpi > 0 ? dpi / 96.0 : 1.0;
        auto inset = (int) (topInset * scale + 0.5);
        // At least 2 rows stay below the inset; the outer max turns the -2 of an empty window into
        // 0.
        inset = std::max (0, std::min (inset, g.windowHeight - 2));
        g.cropTop = evenBelow (inset);
    }

    g.cropWidth = g.windowWidth;
    g.cropHeight = g.windowHeight - g.cropTop;
    g.outputWidth = g.cropWidth;
    g.outputHeight = g.cropHeight;

    const auto shorter = std::min (g.cropWidth, g.cropHeight);

    if (targetHeight > 0 && shorter > targetHeight)
    {
        // Scales down only, by the shorter side. A 1280 x 756 crop with target 720 gives 1219 x
        // 720, evened below to 1218 x 720.
        g.outputWidth = (int) ((double) g.cropWidth * targetHeight / shorter + 0.5);
        g.outputHeight = (int) ((double) g.cropHeight * targetHeight / shorter + 0.5);
    }

    g.cropWidth = evenBelow (g.cropWidth);
    g.cropHeight = evenBelow (g.cropHeight);
    g.outputWidth = evenBelow (g.outputWidth);
    g.outputHeight = evenBelow (g.outputHeight);
    return g;
}
