#pragma once

#include "canvas/VizWidget.h"
#include "ui/MetronomeBar.h"

/** The metronome as a canvas widget: one MetronomeBar, inset from the widget's edges, drawn in
    the widget font. The bar polls the metronome on its own timer, so the widget has no tick, no
    settings page and no saved keys of its own. Message thread only. */
class MetronomeStripWidget final : public VizWidget
{
public:
    explicit MetronomeStripWidget (Metronome& metronome);
    ~MetronomeStripWidget() override;

    /** The bar's inset on every side for a widget of that height: height / 12, at least 2
        once that falls below 3. */
    static int insetForHeight (int height);

    MetronomeBar& getBar() noexcept { return bar; }

    void fontChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    MetronomeBar bar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeStripWidget)
};
