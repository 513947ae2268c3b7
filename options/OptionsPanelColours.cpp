#include "options/OptionsPanel.h"

#include "options/ColourCallOut.h"
#include "options/SavedColours.h"
#include "ui/ThemePalette.h"

namespace
{
// Alpha of a swatch's outline, which keeps light swatches visible on light wells.
constexpr juce::uint8 swatchOutlineAlpha = 0x73;

// The menu item id of "Remove from saved".
constexpr int removeFromSavedResult = 1;
} // namespace

void OptionsPanel::openColourSelector()
{
    auto selector = makeColourSelector (juce::Colour (accentColour));
    selector->addChangeListener (this);
    selector->addComponentListener (this);
    colourSelector = selector.get();
    watchedSelector = selector.get();

    // The call-out owns the selector and deletes it when it is dismissed.
    juce::CallOutBox::launchAsynchronously (std::move (selector), addSwatchBounds, &content);
}

void OptionsPanel::saveSelectorColour()
{
    if (! rememberSavedColour (savedColours, accentColour, accentPresets))
        return;

    if (onSavedColoursChanged != nullptr)
        onSavedColoursChanged (savedColours);

    resized();
    repaint();
}

void OptionsPanel::removeSavedColour (juce::Component::SafePointer<OptionsPanel> panel, int menuResult, int index)
{
    if (menuResult != removeFromSavedResult || panel == nullptr)
        return;

    if (! removeSavedColourAt (panel->savedColours, index))
        return;

    if (panel->onSavedColoursChanged != nullptr)
        panel->onSavedColoursChanged (panel->savedColours);

    // The callback may have deleted the panel.
    if (panel != nullptr)
    {
        panel->resized();
        panel->repaint();
    }
}

void OptionsPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A device opened, closed or changed, or MIDI inputs came or went.
    if (deviceManager != nullptr && source == deviceManager)
    {
        rebuildDeviceLists();
        rebuildMidiInputList();
        refresh();
        return;
    }

    if (auto* selector = dynamic_cast<juce::ColourSelector*> (source))
    {
        // The accent is always opaque, whatever the selector holds.
        accentColour = selector->getCurrentColour().withAlpha ((juce::uint8) 0xFF).getARGB();
        repaint();

        if (onAccentColourChanged != nullptr)
            onAccentColourChanged (accentColour);
    }
}

void OptionsPanel::componentBeingDeleted (juce::Component& component)
{
    // Called from the selector's base destructor, so only its address can identify it.
    if (&component != watchedSelector)
        return;

    watchedSelector = nullptr;
    saveSelectorColour();
}

void OptionsPanel::drawSwatch (juce::Graphics& g, juce::Rectangle<float> bounds, juce::uint32 colour,
                               bool selected, bool outlined, float cornerRadius)
{
    g.setColour (juce::Colour (colour));
    g.fillRoundedRectangle (bounds, cornerRadius);

    if (outlined)
    {
        g.setColour (withAlpha (ThemePalette::scrollbarThumb, swatchOutlineAlpha));
        g.drawRoundedRectangle (bounds, cornerRadius, 1.0f);
    }

    if (selected)
        drawSwatchSelection (g, bounds, cornerRadius, juce::Colour (colour));
}

void OptionsPanel::drawSwatchSelection (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius,
                                        juce::Colour colour)
{
    const auto grown = [bounds] (float by)
    {
        return juce::Rectangle<float> (bounds.getX() - by, bounds.getY() - by,
                                       juce::jmax (0.0f, bounds.getWidth() + 2.0f * by),
                                       juce::jmax (0.0f, bounds.getHeight() + 2.0f * by));
    };

    g.setColour (ThemePalette::wellBackground);
    g.drawRoundedRectangle (grown (1.5f), cornerRadius + 1.0f, 2.0f);
    g.setColour (colour);
    g.drawRoundedRectangle (grown (3.0f), cornerRadius + 2.0f, 2.0f);
}
