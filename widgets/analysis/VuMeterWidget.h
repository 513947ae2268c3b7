#pragma once

#include "analysis/VuBallistics.h"
#include "canvas/VizWidget.h"
#include "ui/glow/BarGlow.h"
#include "ui/render/FrameworkRules.h"

#include <JuceHeader.h>

#include <memory>
#include <vector>

class AnalysisTap;

/** The level of the analysis tap as one or two vertical bars: the RMS of the latest 50 ms with
    VU-like ballistics, a held peak line and a clip dot on a -60..0 dB scale, filled in the accent
    or a colour-map gradient with a tinted glow. "Stereo" shows left and right side by side.
    Message thread only; the tap is read without a lock. */
class VuMeterWidget final : public VizWidget
{
public:
    /** The tap is not owned: the processor outlives every widget. */
    explicit VuMeterWidget (AnalysisTap* tapToRead);
    ~VuMeterWidget() override;

    void tick() override;
    void paint (juce::Graphics&) override;
    void setColourMap (int index) override;
    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;

    /** The frames one tick reads at a rate: 50 ms, within 64..32768. */
    static int framesPerRead (double sampleRate) noexcept;

    /** The label of the single bar of a channel: "L", "R", "M", else "S". */
    static juce::String channelLabel (int channel);

    AnalysisTap* const tap;
    int channel = 0;            // 0 stereo, else an AnalysisChannel
    bool fast = true;
    int colorMap = 0;           // 0 accent, 1..5 colour maps
    bool showFlags[2] { true, true };   // bar wells; guides (stored, nothing drawn)
    VuBallistics meterA;        // left, or the single bar
    VuBallistics meterB;        // right, stereo only
    std::vector<float> left, right;
    BarGlow glowA { 5, 1.0f }, glowB { 5, 1.0f };
    FrameworkRules::VerticalGradient gradientRows;  // the bars' colours row by row, kept from paint to paint

    bool& showBg = showFlags[0];
    bool& showGuides = showFlags[1];

private:
    void paintBar (juce::Graphics&, juce::Rectangle<float> bar, const VuBallistics& meter, BarGlow& glow,
                   const juce::String& label);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeterWidget)
};

/** The factory's builder: a VU meter reading the processor's analysis tap. */
std::unique_ptr<VizWidget> makeVuMeterWidget (AnalysisTap* tap);
