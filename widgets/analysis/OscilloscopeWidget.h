#pragma once

#include "analysis/BandSplitFilters.h"
#include "canvas/VizWidget.h"
#include "widgets/analysis/OscilloscopeGlow.h"

#include <JuceHeader.h>

#include <memory>
#include <tuple>
#include <vector>

class AnalysisTap;

/** The mid channel of the analysis tap as a trace over a chosen time window, optionally started
    at a rising zero crossing: in the accent, in a colour map with a vertical gradient and a tinted
    glow, or sample by sample in the three-band colours ("Multi-band"). Message thread only; the
    tap is read without a lock. */
class OscilloscopeWidget final : public VizWidget
{
public:
    /** The tap is not owned: the processor outlives every widget. */
    explicit OscilloscopeWidget (AnalysisTap* tapToRead);
    ~OscilloscopeWidget() override;

    void paint (juce::Graphics&) override;
    void tick() override;
    void setColourMap (int index) override;
    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;

    /** The window in samples for a length in ms at a rate: within 64..16384. */
    static int windowSamples (float milliseconds, double sampleRate) noexcept;

    /** The first drawn sample: the latest rising zero crossing searched back from the start of the
        latest window when the trigger is on, else (or without one) the latest window's start. */
    int traceStart (int windowLength) const noexcept;

    AnalysisTap* const tap;
    float timeMs = 20.0f;
    int window = 0;             // samples, set by tick
    bool trigger = true;
    int colorMode = 0;          // 0 accent, 1 multi-band, 2..6 colour maps 1..5
    bool showFlags[2] { true, true };   // background panel, centre line
    BandSplitFilters split;
    double splitRate = 0.0;
    std::vector<juce::Colour> sampleColours;
    std::vector<float> left, right, mid;
    OscilloscopeGlow glow;

    bool& showBg = showFlags[0];
    bool& showGuides = showFlags[1];

private:
    juce::Path trace;

    // The glow's colours, which the painter samples every few pixels: kept, with the samples
    // asked for, from frame to frame while the colour map, the theme's colours and the trace's
    // centre and span stay as they were made for.
    GlowPainter::ShapeSource glowColours;
    std::tuple<int, float, float, juce::uint32, juce::uint32, juce::uint32> glowColoursMadeFor { -2, 0.0f, 0.0f, 0u, 0u, 0u };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscilloscopeWidget)
};

/** The factory's builder: an oscilloscope reading the processor's analysis tap. */
std::unique_ptr<VizWidget> makeOscilloscopeWidget (AnalysisTap* tap);
