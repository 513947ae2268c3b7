#pragma once

#include <JuceHeader.h>
#include <benchmark/benchmark.h>

namespace benchsupport
{
/** The display scales every drawing benchmark reports a row for, in percent: an ordinary
    display, a 2x one, and a fractional one such as desktops and plug-in hosts hand out. */
inline void atDisplayScales (benchmark::internal::Benchmark* b)
{
    b->ArgName ("scale%")->Arg (100)->Arg (200)->Arg (150);
}

/** The display scale of a row made by atDisplayScales. */
inline float displayScaleOf (const benchmark::State& state, size_t argument = 0)
{
    return (float) state.range (argument) / 100.0f;
}

/** A software-rendered window of a display scale in which a component sits at an odd logical
    position, as a widget on the canvas does: at 150 % its corner falls on half a physical pixel,
    so a picture kept in logical pixels would have to be resampled there. */
class ScaledWindow final
{
public:
    static constexpr int left = 7, top = 5;

    ScaledWindow (juce::Component& componentToPaint, float displayScale)
        : component (componentToPaint), scale (displayScale)
    {
    }

    /** Paints the component whole, as its window would (into a window of the component's
        current size). Never inlined, so that a profiler can count the instructions of each paint. */
    [[gnu::noinline]] void paint (bool ignoreAlphaLevel = false)
    {
        const auto width = juce::roundToInt ((float) (component.getWidth() + 2 * left) * scale);
        const auto height = juce::roundToInt ((float) (component.getHeight() + 2 * top) * scale);

        if (image.getWidth() != width || image.getHeight() != height)
            image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::translation ((float) left, (float) top).scaled (scale));
        component.paintEntireComponent (g, ignoreAlphaLevel);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }

    juce::Component& component;
    const float scale;
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE (ScaledWindow)
};
} // namespace benchsupport
