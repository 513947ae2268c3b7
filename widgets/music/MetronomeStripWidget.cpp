#include "widgets/music/MetronomeStripWidget.h"

MetronomeStripWidget::MetronomeStripWidget (Metronome& metronome) : bar (metronome)
{
    // From the start the bar draws in the widget font chain, not the interface font.
    bar.setFontName (getFontName());
    addAndMakeVisible (bar);
}

MetronomeStripWidget::~MetronomeStripWidget() = default;

int MetronomeStripWidget::insetForHeight (int height)
{
    const auto m = height / 12;
    return m < 3 ? 2 : m;
}

void MetronomeStripWidget::fontChanged()
{
    bar.setFontName (getFontName());
}

void MetronomeStripWidget::paint (juce::Graphics&) {}

void MetronomeStripWidget::resized()
{
    const auto m = insetForHeight (getHeight());
    bar.setBounds (m, m, juce::jmax (getWidth() - 2 * m, 0), juce::jmax (getHeight() - 2 * m, 0));
}
