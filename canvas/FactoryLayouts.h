#pragma once

#include <JuceHeader.h>

#include <memory>
#include <vector>

/** The layouts built into the program, copied once into the user's presets folder, and the widget
    set a canvas gets when there is nothing else to open. */
namespace FactoryLayouts
{
struct Layout
{
    const char* name;
    const char* xml;   // a layout document as the program once wrote it (older "glow" attribute)
};

/** "Wide Layout", "Meter Layout", "Mobile Layout", "Teaching Layout", in that order. */
const std::vector<Layout>& all();

/** The preset a first start makes the default. */
inline constexpr const char* defaultPresetName = "Wide Layout";

/** The layout as stored as a preset: parsed, without the window position, the backdrop picture,
    the source and plug-in modes, the former global style attributes and any "Audio" child.
    Null when the text does not parse. */
std::unique_ptr<juce::XmlElement> presetElement (const Layout& layout);

struct DefaultWidget
{
    const char* type;
    float gx, gy, gw, gh;
};

/** The default widget set in grid cells, back to front; it fills a 12 x 8 grid. */
const std::vector<DefaultWidget>& defaultWidgets();
} // namespace FactoryLayouts
