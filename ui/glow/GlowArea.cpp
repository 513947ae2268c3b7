#include "ui/glow/GlowArea.h"

#include "ui/glow/GlowPainter.h"
#include "ui/WidgetPaintStyle.h"

#include <cmath>

juce::Rectangle<int> glowAreaAround (juce::Rectangle<float> shapeBounds, int style, float radius,
                                     int fadeRadius, juce::Rectangle<int> bounds)
{
    int widest = 1;

    for (const auto& layer : glowFactors (style))
        widest = juce::jmax (widest, glowLayerRadius (layer.radius, radius));

    // A blurred layer fades out within one and a half radii of its shape; two pixels more cover
    // the rounding of every step.
    const auto reach = std::ceil (1.5f * (float) widest) + 2.0f + (float) juce::jmax (0, fadeRadius);

    if (! std::isfinite (reach) || reach > (float) (bounds.getWidth() + bounds.getHeight()))
        return bounds;

    return shapeBounds.expanded (reach).getSmallestIntegerContainer().getIntersection (bounds);
}
