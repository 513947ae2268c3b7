#pragma once

#include <JuceHeader.h>

/** The canvas's backdrop picture, decoded once per path and drawn once per canvas size, fit, dim
    and pixel scale into an image at device resolution, so that a paint only copies that image.
    A file that the backdrop check refuses, or that no decoder reads, counts as a load failure and
    is not tried again until the path changes. Message thread only. */
class BackdropImageCache final
{
public:
    enum Fit
    {
        fill = 0,      // covers the canvas, centred and cropped
        fitInside = 1, // the whole picture, centred, bars left free
        stretch = 2,   // the canvas exactly, the picture's shape lost
        tile = 3       // repeated from the canvas's top-left corner at its own size
    };

    BackdropImageCache() = default;

    /** Brings the cache up to date for the picture at path (empty: none) on a canvas of this size
        (only its width and height matter) at this physical pixel scale; fit as above, dim 0..1 the
        black laid over the drawn picture. */
    void update (const juce::String& path, juce::Rectangle<int> canvasArea, int fit, float dim, float scale);

    /** The pre-scaled picture (canvas size x scale), or a null image when there is nothing to draw. */
    const juce::Image& getScaledPicture() const noexcept   { return scaledPicture; }

    /** The decoded picture, or a null image. */
    const juce::Image& getLoadedPicture() const noexcept   { return loadedPicture; }

    /** How many times a file was read, for the tests of the once-per-path rule. */
    int getLoadCount() const noexcept                      { return loadCount; }

    /** Where a picture of this size lands in the area for fit (the tiled fit draws it at its own
        size from the area's corner). */
    static juce::Rectangle<float> placePicture (int pictureWidth, int pictureHeight, juce::Rectangle<float> area, int fit);

    /** The alpha of the dimming black: 255 from 1 on, else dim x 255 rounded; 0 for no dim. */
    static juce::uint8 dimAlpha (float dim) noexcept;

private:
    void load (const juce::String& path);
    void render (juce::Rectangle<int> canvasArea, int fit, float dim, float scale);

    juce::String cachedPath;
    juce::Image loadedPicture, scaledPicture;
    juce::Rectangle<int> keyArea;
    int keyFit = 0;
    float keyDim = 0.0f, keyScale = 0.0f;
    int loadCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackdropImageCache)
};
