#pragma once

#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"

#include "support/Gallery.h"

#include <JuceHeader.h>

namespace tonefold::test
{
/** Renders a widget's settings page 300 pixels wide at twice the size, on the inspector's panel
    colour and in the application's look and feel for the current theme, into the gallery. */
inline void saveSettingsPageGallery (juce::Component& page, const juce::String& name)
{
    TonefoldLookAndFeel lookAndFeel;
    page.setLookAndFeel (&lookAndFeel);
    page.setSize (300, page.getHeight());

    juce::Image image (juce::Image::ARGB, 600, juce::jmax (1, page.getHeight() * 2), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (ThemePalette::panelBackground);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        page.paintEntireComponent (g, false);
    }

    page.setLookAndFeel (nullptr);
    saveGalleryPng (image, name);
}
} // namespace tonefold::test
