#pragma once

#include <JuceHeader.h>

#include <vector>

namespace tonefold::test
{
/** The folder the picture tests write into: "gallery" in the build folder. */
juce::File galleryFolder();

/** Writes image as a PNG named name into the gallery folder; false (with a test failure) when it
    cannot be written. */
bool saveGalleryPng (const juce::Image& image, const juce::String& name);

/** Renders component at the given scale and saves it into the gallery; returns the picture. */
juce::Image saveGallerySnapshot (juce::Component& component, const juce::String& name, float scale = 2.0f);

/** Paints components one under the other (10 px apart, 10 px margin) on a background colour, in
    one picture width + 20 wide, at the given scale. */
juce::Image stackedComponentsImage (const std::vector<juce::Component*>& parts, int width, juce::Colour background,
                                    float scale = 1.5f);
} // namespace tonefold::test
