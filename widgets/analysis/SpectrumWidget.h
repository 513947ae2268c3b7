#pragma once

#include "analysis/LevelRange.h"
#include "analysis/SpectrumAnalyser.h"
#include "canvas/VizWidget.h"
#include "ui/glow/GlowHalo.h"
#include "widgets/analysis/SpectrumFillLayer.h"

#include <JuceHeader.h>

#include <array>
#include <memory>
#include <vector>

class AnalysisTap;

/** The live frequency spectrum of the analysis tap's mono mix: coloured bars, a glowing smoothed
    curve with a per-column fill, or both, on a log, mel or linear axis from 20 Hz to half the
    sample rate (at most 20 kHz) and a fixed -90..0 dB level axis, with an optional tilt, a fading
    peak line, the loudest note and a highlight that brightens bins by their level.

    Message thread only: tick reads the tap without a lock (a frame may mix two audio blocks) and
    allocates nothing once the FFT size and the widget size are settled; the drawing caches
    rebuild only when what they were computed for changes. */
class SpectrumWidget final : public VizWidget
{
public:
    /** The tap is not owned: the processor outlives every widget. The clocks time the analyser's
        frames and the highlight's frames; empty ones use the framework's counters. */
    explicit SpectrumWidget (AnalysisTap* tapToRead,
                             SpectrumAnalyser::Clock analyserClock = {},
                             LevelRange::Clock highlightClock = {});
    ~SpectrumWidget() override;

    //==============================================================================
    void tick() override;
    void paint (juce::Graphics&) override;
    void setColourMap (int index) override;
    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;

    //==============================================================================
    /** The x offset of a frequency inside a plot w wide, on the widget's scale (0 and any unknown
        value log, 1 mel, 2 linear) from 20 Hz to half the rate (at most 20 kHz, at least 21). */
    float frequencyToX (double frequency, double sampleRate, float plotWidth) const noexcept;

    /** The tilt at a frequency in dB: slope dB per octave pivoting at 1 kHz. */
    float slopeGain (double frequency) const noexcept;

    /** The peak-line path and the curve path: quadratic segments through the midpoints. */
    static void buildSmoothPath (const std::vector<juce::Point<float>>& points, juce::Path& path);

    /** Refreshes one colour per plot column for the colour map, when the count or map changed. */
    void updateBarColours (int columnCount);

    /** The "FFT size" row's index for the current settings: 0 Auto, else 1 + the order's position
        in 10..14. */
    int fftSizeChoiceIndex() const noexcept;

    /** The "Smoothing" slider's position for the current fall rate. */
    float smoothingValue() const noexcept;

    /** Sets the fall rate (at least 0.01) and the peak's own fall from it. */
    void setFallRate (float dbPerFrame) noexcept;

    /** Whether the highlight takes part in this frame. */
    bool isHighlightActive() const noexcept    { return highlight.mode != 0 && highlight.amount > 0.0001f; }

    //==============================================================================
    AnalysisTap* const tap;
    SpectrumAnalyser analyser;

    bool autoFft = true;
    int scale = 0;              // 0 log, 1 mel, 2 linear; others draw as log
    int shape = 1;              // 0 bars, 1 filled curve, 2 bars and an unfilled curve
    bool showNote = true;
    bool peakHold = true;
    float slope = 0.0f;         // dB per octave around 1 kHz
    int colorMap = 1;           // 0 accent, 1..5 colour maps
    bool showFlags[2] { true, true };   // background plate, guides
    LevelRange highlight;
    std::vector<float> highlightValues; // 0..1 per bin, 0.5 neutral; empty while the highlight is off
    std::vector<float> left, right, mid;

    // Drawing caches.
    std::vector<float> xPositions, slopeGains;
    int cachedBinCount = 0;
    int cachedScale = -1;
    double cachedSampleRate = 0.0;
    float cachedWidth = 0.0f;
    float cachedSlope = 0.0f;
    std::vector<juce::Colour> barColours;
    int cachedColourCount = 0;
    int cachedColourMap = -1;
    juce::Image fillImage;          // one row of the fill's colours, one pixel per plot column
    SpectrumFillLayer fillLayer;

    bool& showBg = showFlags[0];
    bool& showGuides = showFlags[1];

private:
    // Paint's working storage, kept so that a frame reuses the last one's capacity.
    std::vector<juce::Point<float>> curvePoints, peakPoints;
    std::vector<float> pointHighlights;
    juce::Path curvePath, fillPath, peakPath;
    GlowHalo curveHalo;

    /** What the backdrop picture was drawn for. */
    struct BackdropKey
    {
        int width = 0, height = 0;
        juce::uint64 scaleAndPhase = 0;
        double sampleRate = 0.0;
        int axisScale = -1;
        bool background = false, guides = false;
        std::array<juce::uint32, 3> colours {};
        juce::Font font;

        bool operator== (const BackdropKey& other) const noexcept;
    };

    juce::Image backdrop;       // the plate, the guides and their labels
    BackdropKey backdropKey;

    /** Each bin's column and slope gain, worked out again when the plot or the spectrum changed. */
    void placeBins (int count, double sampleRate, float plotWidth);

    /** The curve's and the peaks' points, and the highlight at each. */
    void gatherPoints (int count, double sampleRate, float plotWidth, float plotHeight, float bottom, bool highlightActive);

    void paintBackdrop (juce::Graphics&, float plotWidth, float bottom, double sampleRate);
    void paintGuides (juce::Graphics&, float plotWidth, float bottom, double sampleRate);
    void paintBars (juce::Graphics&, float plotWidth, float plotHeight, float bottom, int columnCount);
    void paintCurve (juce::Graphics&, float plotWidth, float bottom, int columnCount);

    /** The one-row picture of the fill's colours, a pixel a plot column. */
    void updateFillColours (int columnCount, float fillAlpha);
    void paintNote (juce::Graphics&, float plotWidth, float plotHeight, double sampleRate);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumWidget)
};

/** The factory's builder: a spectrum reading the processor's analysis tap. */
std::unique_ptr<VizWidget> makeSpectrumWidget (AnalysisTap* tap);
