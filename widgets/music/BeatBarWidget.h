#pragma once

#include "canvas/VizWidget.h"
#include "engine/Metronome.h"
#include "ui/glow/GlowPainter.h"
#include "widgets/music/BeatBarLayout.h"

/** The beats of the bar as a row of blocks (or dots), one per beat of the metre in effect: the
    current beat lights up while the metronome runs and dims over the beat. Below the blocks it can
    show one tick per subdivision, and below those the position as bar.beat and the tempo. It only
    displays: no pointer handling, nothing changed in the metronome.

    Reads the processor's metronome (which outlives it) at every frame tick without locks; a stale
    value shows for at most one frame. Message thread only. */
class BeatBarWidget final : public VizWidget
{
public:
    enum Style
    {
        blocks = 0,
        dots = 1
    };

    explicit BeatBarWidget (Metronome& metronome);
    ~BeatBarWidget() override;

    /** Repaints every frame while the metronome runs, else only when it starts, stops or counts
        a beat. */
    void tick() override;

    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;

    /** "Look": Style (Blocks, Dots), Show BPM, Show bar. */
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;

    void paint (juce::Graphics&) override;

    void setStyle (int style);
    void setShowBpm (bool show);
    void setShowBar (bool show);

    int getStyle() const noexcept      { return beatBarStyle; }
    bool getShowBpm() const noexcept   { return beatBarShowBpm; }
    bool getShowBar() const noexcept   { return beatBarShowBar; }

    /** The layout for the current size and metronome state. */
    BeatBarLayout currentLayout() const;

    /** The lit block's fill: the base colour with its brightness scaled by 1 - 0.35 x phase
        (capped at 1), same hue, saturation and alpha. */
    static juce::Colour litColour (juce::Colour base, float phase);

    /** The base colour of block i: the beat highlight for the first beat, green for the others. */
    static juce::Colour baseColour (int index);

    /** The font of the text line: the widget's font, else the application's widget font when one
        is chosen, else the embedded mono, weight 500. */
    juce::Font textFont (float height) const;

    const GlowPainter& getGlowPainter() const noexcept { return glow; }

private:
    Metronome& metronome;
    int beatBarStyle = blocks;
    bool beatBarShowBpm = true;
    bool beatBarShowBar = true;
    int seenBeatCount = 0;
    bool seenRunning = false;
    GlowPainter glow { 5 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatBarWidget)
};

/** How the widget factory builds the beat bar. */
std::unique_ptr<VizWidget> makeBeatBarWidget (Metronome& metronome);
