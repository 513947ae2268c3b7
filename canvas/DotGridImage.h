#pragma once

#include <JuceHeader.h>

/** The dot grid the canvas shows in edit mode, drawn once into an image at the context's physical
    pixel scale and copied from there on every paint, so that a widget repainting each frame does
    not cost a fresh ellipse per grid point beneath it. The image is drawn again whenever the size,
    the spacing, either colour or the pixel scale differs from the last draw (a resize, a grid
    change, a theme change, a move to a display of another scale). Message thread only. */
class DotGridImage final
{
public:
    /** The grid over (0, 0, width, height): a shade dot and a smaller dot over it at every
        multiple of step inside the area, from the cached image. */
    void draw (juce::Graphics& g, int width, int height, int step, juce::Colour shade, juce::Colour dot);

    /** Frees the image; the next draw makes it again. */
    void release();

    /** How many times the image was drawn. */
    int getRenderCount() const noexcept              { return renderCount; }
    const juce::Image& getImage() const noexcept     { return image; }

    /** The drawing itself, straight into a context. */
    static void paintDots (juce::Graphics& g, int width, int height, int step, juce::Colour shade, juce::Colour dot);

private:
    juce::Image image;
    int keyWidth = 0, keyHeight = 0, keyStep = 0;
    juce::Colour keyShade, keyDot;
    float keyScale = 0.0f;
    int renderCount = 0;
};
