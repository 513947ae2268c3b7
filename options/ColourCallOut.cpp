/*
 * Builds a ready-to-show colour selector and hands its ownership to the caller, who adds listeners
 * and places it.
 */
#include "options/ColourCallOut.h"

#include "ui/ThemePalette.h"

namespace
{
constexpr int selectorWidth = 280;
constexpr int selectorHeight = 300;
} // namespace

std::unique_ptr<juce::ColourSelector> makeColourSelector (juce::Colour current)
{
    auto selector = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourspace
                                                            | juce::ColourSelector::showSliders);
    selector->setCurrentColour (current, juce::dontSendNotification);
    // The size must be set here, since a JUCE call-out takes its own size from its content.
    selector->setSize (selectorWidth, selectorHeight);
    selector->setColour (juce::ColourSelector::backgroundColourId, ThemePalette::panelBackground);
    selector->setColour (juce::ColourSelector::labelTextColourId, ThemePalette::textPrimary);
    return selector;
}
