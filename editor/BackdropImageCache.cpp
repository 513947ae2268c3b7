#include "editor/BackdropImageCache.h"

#include "canvas/BackdropPicture.h"
#include "log/Log.h"
#include "ui/ApproxEqual.h"

void BackdropImageCache::update (const juce::String& path, juce::Rectangle<int> canvasArea, int fit, float dim, float scale)
{
    if (path.isEmpty())
    {
        cachedPath.clear();
        loadedPicture = {};
        scaledPicture = {};
        keyArea = {};
        return;
    }

    if (path != cachedPath)
    {
        cachedPath = path;
        scaledPicture = {};
        load (path);
    }

    if (! loadedPicture.isValid() || canvasArea.getWidth() <= 0 || canvasArea.getHeight() <= 0)
    {
        scaledPicture = {};
        return;
    }

    if (scaledPicture.isValid() && keyArea == canvasArea && keyFit == fit && approxEqual (keyDim, dim)
        && approxEqual (keyScale, scale))
        return;

    keyArea = canvasArea;
    keyFit = fit;
    keyDim = dim;
    keyScale = scale;
    render (canvasArea, fit, dim, scale);
}

void BackdropImageCache::load (const juce::String& path)
{
    loadedPicture = {};
    ++loadCount;

    // The path comes from settings and layouts: only a checked, bounded local picture reaches a decoder.
    const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    const auto refusal = file == juce::File() ? juce::String ("not an absolute path")
                                              : backdroppicture::pictureRefusal (file);

    if (refusal.isNotEmpty())
    {
        logLine ("Backdrop picture not loaded (" + refusal + ").");
        return;
    }

    loadedPicture = juce::ImageFileFormat::loadFrom (file);

    if (! loadedPicture.isValid())
        logLine ("Backdrop picture not loaded (no decoder read it).");
}

juce::Rectangle<float> BackdropImageCache::placePicture (int pictureWidth, int pictureHeight, juce::Rectangle<float> area, int fit)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return {};

    const juce::Rectangle<float> picture (0.0f, 0.0f, (float) pictureWidth, (float) pictureHeight);

    if (fit == tile)
        return picture + area.getPosition();

    const auto flags = fit == stretch     ? juce::RectanglePlacement::stretchToFit
                     : fit == fitInside   ? juce::RectanglePlacement::centred
                                          : juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination;

    return juce::RectanglePlacement (flags).appliedTo (picture, area);
}

juce::uint8 BackdropImageCache::dimAlpha (float dim) noexcept
{
    if (! (dim > 0.0f))
        return 0;

    if (dim >= 1.0f)
        return 255;

    return (juce::uint8) juce::roundToInt (dim * 255.0f);
}

void BackdropImageCache::render (juce::Rectangle<int> canvasArea, int fit, float dim, float scale)
{
    const auto width = juce::jmax (1, juce::roundToInt ((float) canvasArea.getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt ((float) canvasArea.getHeight() * scale));

    scaledPicture = juce::Image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (scaledPicture);
    const auto whole = scaledPicture.getBounds().toFloat();
    juce::Rectangle<float> covered;

    if (fit == tile)
    {
        g.setTiledImageFill (loadedPicture, 0, 0, 1.0f);
        g.fillAll();
        covered = whole;
    }
    else
    {
        covered = placePicture (loadedPicture.getWidth(), loadedPicture.getHeight(), whole, fit);

        if (! covered.isEmpty())
            g.drawImage (loadedPicture, covered, juce::RectanglePlacement::stretchToFit);

        covered = covered.getIntersection (whole);
    }

    if (const auto alpha = dimAlpha (dim); alpha > 0 && ! covered.isEmpty())
    {
        g.setColour (juce::Colours::black.withAlpha (alpha));
        g.fillRect (covered);
    }
}
