#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

/** The canvas's backdrop picture, decoded once per path and drawn once per canvas size, fit, dim
    and pixel scale into an image at device resolution, so that a paint only copies that image.
    A file that the backdrop check refuses, or that no decoder reads, counts as a load failure and
    is not tried again until the path changes. The check and the decode run on a thread of the
    cache's own, so a large picture never holds up painting; until it arrives there is nothing
    to draw. Message thread only. */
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

    /** pictureArrived runs on the message thread whenever a decode has finished (with a
        picture or without), so that the owner can paint again. */
    explicit BackdropImageCache (std::function<void()> pictureArrived = {});
    ~BackdropImageCache();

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

    /** True from a new path until its decode has finished. */
    bool isLoading() const noexcept                        { return loading; }

    /** Where a picture of this size lands in the area for fit (the tiled fit draws it at its own
        size from the area's corner). */
    static juce::Rectangle<float> placePicture (int pictureWidth, int pictureHeight, juce::Rectangle<float> area, int fit);

    /** The alpha of the dimming black: 255 from 1 on, else dim x 255 rounded; 0 for no dim. */
    static juce::uint8 dimAlpha (float dim) noexcept;

private:
    class Decoder;

    void load (const juce::String& path);
    void pictureDecoded (int generation, const juce::Image& picture, const juce::String& refusal);
    void render (juce::Rectangle<int> canvasArea, int fit, float dim, float scale);

    juce::String cachedPath;
    juce::Image loadedPicture, scaledPicture;
    juce::Rectangle<int> keyArea;
    int keyFit = 0;
    float keyDim = 0.0f, keyScale = 0.0f;
    int loadCount = 0;
    int generation = 0;
    bool loading = false;
    std::function<void()> onPictureArrived;
    std::shared_ptr<Decoder> decoder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackdropImageCache)
};
