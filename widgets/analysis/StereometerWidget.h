#pragma once

#include "analysis/BandSplitFilters.h"
#include "canvas/VizWidget.h"
#include "ui/glow/GlowPainter.h"

#include <JuceHeader.h>

#include <memory>
#include <vector>

class AnalysisTap;

/** The stereo image of the analysis tap: the latest 50 ms of left/right pairs as dots or lines,
    as a Lissajous figure turned by 45 degrees or as a polar half or full disc (angle = pan,
    radius = level), with the left/right correlation as text or as a bar. Message thread only;
    the tap is read without a lock. */
class StereometerWidget final : public VizWidget
{
public:
    /** The tap is not owned: the processor outlives every widget. */
    explicit StereometerWidget (AnalysisTap* tapToRead);
    ~StereometerWidget() override;

    void paint (juce::Graphics&) override;
    void tick() override;
    void setColourMap (int index) override;
    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;

    /** The pairs one tick reads at a rate: 50 ms, within 64..32768. */
    static int pairsPerRead (double sampleRate) noexcept;

    /** The gain the figure is drawn with: the chosen one in "Linear" and "Lissajous", else
        automatic from the smoothed level (1..24). */
    float displayGain() const noexcept;

    /** Where a pair lands for the current mode and polarity, around (cx, cy) with radius rad. */
    juce::Point<float> pointOf (float l, float r, float cx, float cy, float rad, float gain) const noexcept;

    /** The drawing centre and radius for a plot of pw by ph inset 6 px. */
    struct Geometry
    {
        float cx = 0.0f, cy = 0.0f, radius = 0.0f;
    };

    Geometry geometry (float plotWidth, float plotHeight) const noexcept;

    bool isPolar() const noexcept               { return mode == 2 || mode == 3; }

    /** Strokes the guide shapes and axes for the geometry straight into g; paint blends a
        picture of them, drawn by this once for each size, mode and look. */
    void drawGuides (juce::Graphics& g, const Geometry& geo);

    AnalysisTap* const tap;
    int mode = 3;               // 0 Lissajous, 1 correlation text, 2 linear polar, 3 scaled polar
    int style = 0;              // 0 dots, 1 lines
    int dotMode = 1;            // 0 static, 1 multiband, 2..6 colour maps 1..5, 7 RGB
    bool showFlags[2] { true, true };   // background panel, guide shapes and axes
    bool corrBar = true;
    bool unipolar = false;
    int gain = 0;               // 0 auto, 1..4 = x1, x2, x4, x8
    float correlation = 0.0f;
    float level = 0.0f;
    BandSplitFilters split;
    double splitRate = 0.0;
    std::vector<juce::Colour> pointColours;
    std::vector<float> left, right;
    GlowPainter glow { 5 };

    bool& showBg = showFlags[0];
    bool& showGuides = showFlags[1];

private:
    juce::Path scratchPath;

    /** What the guides' picture was drawn for. */
    struct GuidesKey
    {
        juce::Rectangle<int> area;
        juce::uint64 scaleAndPhase = 0;
        float cx = 0.0f, cy = 0.0f, radius = 0.0f;
        bool polar = false, unipolar = false;
        juce::uint32 colour = 0;

        bool operator== (const GuidesKey&) const noexcept;
    };

    juce::Image guidesPicture;
    GuidesKey guidesKey;

    void paintGuides (juce::Graphics&, const Geometry&);
    void paintPoints (juce::Graphics&, const Geometry&);
    void paintCorrelationBar (juce::Graphics&, juce::Rectangle<float> bar);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereometerWidget)
};

/** The factory's builder: a stereometer reading the processor's analysis tap. */
std::unique_ptr<VizWidget> makeStereometerWidget (AnalysisTap* tap);
