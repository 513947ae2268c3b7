#pragma once

#include "canvas/SettingsStack.h"
#include "support/PaintAtScale.h"
#include "ui/ThemePalette.h"
#include "ui/ToggleSwitch.h"
#include "ui/WidgetPaintStyle.h"

#include <JuceHeader.h>

#include <gtest/gtest.h>

#include <functional>

namespace tonefold::test
{
/** Paints a component into a new ARGB image of its size at scale 1. */
inline juce::Image renderComponent (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

/** The brightness (largest of red, green and blue) of one pixel. */
inline int brightnessAt (const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt (x, y);
    return juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
}

/** The largest brightness inside an area of the image. */
inline int brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax (best, brightnessAt (image, x, y));

    return best;
}

/** Whether two images have the same size and the same pixels. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** A widget's paint at a display scale with its corner at a logical position, clipped to its
    bounds as a window's repaint of it is. */
inline juce::Image paintAt (float scale, juce::Point<int> corner, juce::Rectangle<int> widgetSize,
                            const std::function<void (juce::Graphics&)>& paint)
{
    const auto size = (widgetSize + corner).getBottomRight().toFloat() * scale + juce::Point<float> (3.0f, 3.0f);
    juce::Image target (juce::Image::ARGB, (int) size.x, (int) size.y, true, juce::SoftwareImageType());
    juce::LowLevelGraphicsSoftwareRenderer context (target);
    juce::Graphics g (context);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setOrigin (corner);
    g.reduceClipRegion (widgetSize);
    paint (g);
    return target;
}

/** The page a widget builds, as a SettingsStack. */
inline SettingsStack& asStack (const std::unique_ptr<juce::Component>& page)
{
    auto* stack = dynamic_cast<SettingsStack*> (page.get());
    EXPECT_NE (stack, nullptr);
    return *stack;
}

/** The captions of the page's rows, section titles included, in order. */
inline juce::StringArray rowCaptions (const SettingsStack& stack)
{
    juce::StringArray captions;

    for (int i = 0; i < stack.getNumRows(); ++i)
    {
        const auto* row = stack.getRow (i);
        captions.add (row->isSection ? row->title : row->label->getText());
    }

    return captions;
}

/** The index of the row with this caption, or -1. */
inline int findRow (const SettingsStack& stack, const juce::String& caption)
{
    return rowCaptions (stack).indexOf (caption);
}

inline juce::ComboBox* choiceOf (const SettingsStack& stack, const juce::String& caption)
{
    const auto row = findRow (stack, caption);
    return row < 0 ? nullptr : dynamic_cast<juce::ComboBox*> (stack.getRow (row)->control);
}

inline juce::Slider* sliderOf (const SettingsStack& stack, const juce::String& caption)
{
    const auto row = findRow (stack, caption);
    return row < 0 ? nullptr : dynamic_cast<juce::Slider*> (stack.getRow (row)->control);
}

inline ToggleSwitch* toggleOf (const SettingsStack& stack, const juce::String& caption)
{
    const auto row = findRow (stack, caption);
    return row < 0 ? nullptr : dynamic_cast<ToggleSwitch*> (stack.getRow (row)->control);
}

/** Picks item index of a choice row as a user would. */
inline void choose (const SettingsStack& stack, const juce::String& caption, int index)
{
    auto* box = choiceOf (stack, caption);
    ASSERT_NE (box, nullptr) << caption;
    box->setSelectedId (index + 1, juce::sendNotificationSync);
}

/** The item texts of a choice row. */
inline juce::StringArray itemsOf (const SettingsStack& stack, const juce::String& caption)
{
    juce::StringArray items;

    if (auto* box = choiceOf (stack, caption))
        for (int i = 0; i < box->getNumItems(); ++i)
            items.add (box->getItemText (i));

    return items;
}

/** The attribute names of an element, in order. */
inline juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;

    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));

    return names;
}

/** Resets the theme and the glow switches around a test. */
class AnalysisWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override      { reset(); }
    void TearDown() override   { reset(); }

    static void reset()
    {
        applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
        WidgetPaintStyle::clear();
        appGlowEnabled = true;
        appGlowAmount = 1.0f;
    }
};
} // namespace tonefold::test
