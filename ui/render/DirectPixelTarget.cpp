/*
 * Opens the software renderer's image for direct writing and blends cached premultiplied pixels
 * into it. The constructor tests the renderer's state step by step and sets scale, origin, pixel
 * data and clip only once the tests have passed. Until then data stays null, which isValid reports
 * and which makes visitRows do nothing.
 */
#include "ui/render/DirectPixelTarget.h"

#include "ui/render/SoftwareImageBlend.h"

namespace
{
    using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
    using RectangleClip = juce::RenderingHelpers::ClipRegions<SoftwareState>::RectangleListRegion;
}

DirectPixelTarget::DirectPixelTarget (juce::Graphics& g)
{
    auto* renderer = SoftwareImageBlend::rendererStateOf (g);

    if (renderer == nullptr)
        return;

    auto& state = *renderer;
    const auto* rectangles = dynamic_cast<const RectangleClip*> (state.clip.get());
    const auto format = state.image.getFormat();

    // Inside a transparency layer the image is the layer's own, composited when the layer ends.
    if (rectangles == nullptr || (format != juce::Image::ARGB && format != juce::Image::RGB))
        return;

    const auto t = state.transform.getTransformWith ({});

    // With no shear and one positive scale, a factor and an offset describe the whole mapping,
    // which is all that toPhysical applies.
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 != t.mat11 || ! (t.mat00 > 0.0f))
        return;

    scale = t.mat00;
    origin = { t.getTranslationX(), t.getTranslationY() };
    data = std::make_unique<juce::Image::BitmapData> (state.image, juce::Image::BitmapData::readWrite);
    clip = rectangles->clip;
    // visitRows does no bounds check of its own, so the clip given out by getClip is cut to the
    // image here.
    clip.clipTo (juce::Rectangle<int> (data->width, data->height));
}

DirectPixelTarget::~DirectPixelTarget() = default;

juce::Rectangle<float> DirectPixelTarget::toPhysical (juce::Rectangle<float> logical) const noexcept
{
    return { logical.getX() * scale + origin.x, logical.getY() * scale + origin.y,
             logical.getWidth() * scale, logical.getHeight() * scale };
}

void DirectPixelTarget::blendPremultiplied (const juce::uint8* pixels, int lineStride, juce::Rectangle<int> area,
                                            const juce::RectangleList<int>& clipTo) const
{
    visitRows (area, clipTo, [&] (juce::uint8* destination, int x, int y, int count, int pixelStride)
    {
        // For an area at (10, 5), target pixel (12, 6) reads from pixels + lineStride + 8.
        SoftwareImageBlend::blendRow (pixels + (y - area.getY()) * lineStride + (x - area.getX()) * 4, destination, count, pixelStride);
    });
}

