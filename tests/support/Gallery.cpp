#include "support/Gallery.h"

#include <gtest/gtest.h>

namespace tonefold::test
{
juce::File galleryFolder()
{
    // The test executables live in the "tests" folder of the build folder.
    const auto binaryDir = juce::SystemStats::getEnvironmentVariable ("TONEFOLD_BINARY_DIR", {});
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
} // namespace tonefold::test
