#pragma once

#include "analysis/LoudnessMeter.h"
#include "canvas/VizWidget.h"
#include "engine/AnalysisTap.h"
#include "ui/glow/BarGlow.h"

#include <JuceHeader.h>

#include <memory>
#include <vector>

/** One loudness figure of the analysis tap as a large number with a caption, the held sample
    peak and a bar on a -60..0 scale: momentary or short-term loudness in LUFS, or a plain RMS
    level over 300 ms or 1 s. Every tap frame is measured exactly once: each tick reads what the
    tap received since the last one through its own cursor. Message thread only. */
class LoudnessWidget final : public VizWidget
{
public:
    /** The tap is not owned: the processor outlives every widget. */
    explicit LoudnessWidget (AnalysisTap* tapToRead);
    ~LoudnessWidget() override;

    void paint (juce::Graphics&) override;
    void tick() override;
    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;

    /** The figure of the current mode (LoudnessMeter::noValue without signal). */
    double displayedValue() const noexcept      { return meter.valueForMode (mode); }

    /** The caption line: the mode's caption, three blanks, "peak" and the held peak. */
    juce::String captionLine() const;

    /** A figure with one decimal, or "-∞" at or below the no-value level. */
    static juce::String figureText (double value);

    AnalysisTap* const tap;
    LoudnessMeter meter;
    int mode = 0;               // 0 LUFS momentary, 1 LUFS short-term, 2 RMS fast, 3 RMS slow
    bool showFlags[2] { true, true };   // background; guides (stored, nothing drawn)
    double preparedRate = 0.0;
    std::vector<float> left, right;
    AnalysisTap::Cursor cursor;
    BarGlow glow { 5, 2.0f };

    bool& showBg = showFlags[0];
    bool& showGuides = showFlags[1];

private:
    juce::Path shape;   // the bar, kept so that a frame reuses the last one's storage

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessWidget)
};

/** The factory's builder: a loudness meter reading the processor's analysis tap. */
std::unique_ptr<VizWidget> makeLoudnessWidget (AnalysisTap* tap);
