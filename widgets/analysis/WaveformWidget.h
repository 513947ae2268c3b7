#pragma once

#include "canvas/VizWidget.h"
#include "engine/AnalysisTap.h"
#include "widgets/analysis/WaveformGlow.h"
#include "widgets/analysis/WaveformLane.h"

#include <JuceHeader.h>

#include <memory>
#include <vector>

/** A scrolling history of the analysis tap: one pixel column per step, each the range of one
    slice of the audio, for one or two channels stacked as lanes; columns in the accent, by their
    three-band content or by peak level through a colour map, and the lanes' envelopes glow.

    Every tap frame lands in exactly one column: a tick that writes columns reads what arrived
    since the last reading through the widget's own cursor and splits it among them; a tick that
    writes none leaves the frames for the next one. Message thread only. */
class WaveformWidget final : public VizWidget
{
public:
    /** The tap is not owned: the processor outlives every widget. */
    explicit WaveformWidget (AnalysisTap* tapToRead);
    ~WaveformWidget() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void tick() override;
    void setColourMap (int index) override;
    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;

    /** One column per pixel of the width (at least one), all empty, writing from the start. */
    void clearHistory();

    /** The ring entry shown at a column from the left (the oldest at 0). */
    int entryAt (int column) const noexcept     { return columns > 0 ? (column + writePos) % columns : 0; }

    AnalysisTap* const tap;
    float speed = 1.0f;         // columns per frame
    int colorMode = 1;          // 0 accent, 1 multi-band, 2..6 colour maps 1..5
    bool showFlags[2] { true, true };   // background panel, lane centre lines
    int source1 = 1;            // AnalysisChannel of the first lane
    int source2 = 0;            // 0 none, else the AnalysisChannel of the second lane
    WaveformLane lane1, lane2;
    int columns = 0;
    int writePos = 0;
    float stepCarry = 0.0f;
    double splitRate = 0.0;
    std::vector<float> left, right;
    AnalysisTap::Cursor cursor;
    juce::int64 columnsWritten = 0;     // since the history was last cleared
    int historyGeneration = 0;          // counts the clears
    WaveformGlow glow;

    bool& showBg = showFlags[0];
    bool& showGuides = showFlags[1];

private:
    /** Adds the lanes' envelopes over the columns first..last (x = column) as closed subpaths. */
    void addEnvelopes (juce::Path& path, int first, int last) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformWidget)
};

/** The factory's builder: a waveform history reading the processor's analysis tap. */
std::unique_ptr<VizWidget> makeWaveformWidget (AnalysisTap* tap);
