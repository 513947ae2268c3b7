/*
 * Renders components into images and saves them as PNG files for people to look at. Write errors
 * are reported as non-fatal test failures, so the running test goes on.
 */
#include "support/Gallery.h"

#include <gtest/gtest.h>

namespace tonefold::test
{
juce::File galleryFolder()
{
    // The test executables live in the "tests" folder of the build folder.
    const auto binaryDir = juce::SystemStats::getEnvironmentVariable ("TONEFOLD_BINARY_DIR", {});
    // The environment variable wins; otherwise build/tests/program leads up two levels to build.
    const auto base = binaryDir.isNotEmpty()
        ? juce::File (binaryDir)
        : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
    return base.getChildFile ("gallery");
}

bool saveGalleryPng (const juce::Image& image, const juce::String& name)
{
    const auto file = galleryFolder().getChildFile (name);
    if (! file.getParentDirectory().createDirectory())
    {
        ADD_FAILURE() << "cannot create " << file.getParentDirectory().getFullPathName();
        return false;
    }

    // FileOutputStream appends to an existing file, so an old picture must go first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
        return false;
    }

    return true;
}

juce::Image saveGallerySnapshot (juce::Component& component, const juce::String& name, float scale)
{
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    saveGalleryPng (image, name);
    return image;
}

juce::Image stackedComponentsImage (const std::vector<juce::Component*>& parts, int width, juce::Colour background,
                                    float scale)
{
    auto height = 0;

    for (auto* c : parts)
        height += c->getHeight() + 10;

    // For parts 40 and 60 high, height is 50 + 70 = 120 and the picture 130 units high: the parts
    // cover 10 to 50 and 60 to 120, leaving 10 below. At scale 1.5 that makes 195 pixels.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) (width + 20) * scale),
                       juce::roundToInt ((float) (height + 10) * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (background);

    auto y = 10;

    for (auto* c : parts)
    {
        // setOrigin adds to the current origin, so each part's shift must be undone before the
        // next.
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (10, y);
        c->paintEntireComponent (g, false);
        y += c->getHeight() + 10;
    }

    return image;
}
} // namespace tonefold::test
