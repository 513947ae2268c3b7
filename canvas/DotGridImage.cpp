/*
 * Draws a grid of two-tone dots through a cached image. The draw call compares its arguments and
 * the context's pixel scale with the stored keys, renders afresh on a mismatch and then copies the
 * image at logical size. Releasing drops the image but leaves the keys, so the validity test is
 * what forces the next render.
 */
#include "canvas/DotGridImage.h"

#include <cmath>

void DotGridImage::paintDots (juce::Graphics& g, int width, int height, int step, juce::Colour shade, juce::Colour dot)
{
    constexpr float shadeDiameter = 3.3f, dotDiameter = 1.9f;
    const auto clip = g.getClipBounds();

    for (int y = step; y < height; y += step)
    {
        // Whole rows are culled with one step of margin, since a dot reaches beyond its centre;
        // columns are not culled.
        if (y < clip.getY() - step || y > clip.getBottom() + step)
            continue;

        for (int x = step; x < width; x += step)
        {
            const auto cx = (float) x, cy = (float) y;
            g.setColour (shade);
            g.fillEllipse (cx - shadeDiameter / 2.0f, cy - shadeDiameter / 2.0f, shadeDiameter, shadeDiameter);
            g.setColour (dot);
            g.fillEllipse (cx - dotDiameter / 2.0f, cy - dotDiameter / 2.0f, dotDiameter, dotDiameter);
        }
    }
}

void DotGridImage::draw (juce::Graphics& g, int width, int height, int step, juce::Colour shade, juce::Colour dot)
{
    if (width <= 0 || height <= 0 || step <= 0)
        return;

    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

    if (! image.isValid() || width != keyWidth || height != keyHeight || step != keyStep || shade != keyShade
        || dot != keyDot || ! juce::approximatelyEqual (scale, keyScale))
    {
        keyWidth = width;
        keyHeight = height;
        keyStep = step;
        keyShade = shade;
        keyDot = dot;
        keyScale = scale;

        // Rounded up so a fractional scale cuts nothing off: 101 px at 1.25 is 126.25, giving 127
        // pixels.
        image = juce::Image (juce::Image::ARGB, juce::roundToInt (std::ceil ((float) width * scale)),
                             juce::roundToInt (std::ceil ((float) height * scale)), true, juce::SoftwareImageType());
        juce::Graphics imageGraphics (image);
        imageGraphics.addTransform (juce::AffineTransform::scale (scale));
        paintDots (imageGraphics, width, height, step, shade, dot);
        ++renderCount;
    }

    // At scale 1 no resampling transform is needed.
    if (juce::approximatelyEqual (scale, 1.0f))
        g.drawImageAt (image, 0, 0);
    else
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}

void DotGridImage::release()
{
    image = {};
}
