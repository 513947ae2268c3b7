/*
 * Runs and draws a two-state switch. Code changes it through setOn, which ignores an unchanged
 * value and can stay silent, while a click flips it and notifies the listener if one is set. Both
 * store the new state before calling onChange.
 */
#include "ui/ToggleSwitch.h"

#include "ui/ThemePalette.h"

void ToggleSwitch::setOn (bool shouldBeOn, bool notify)
{
    if (on == shouldBeOn)
        return;

    on = shouldBeOn;
    repaint();

    if (notify && onChange)
        onChange (on);
}

void ToggleSwitch::mouseUp (const juce::MouseEvent& event)
{
    // Releasing outside the switch cancels the click.
    if (event.x < 0 || event.y < 0 || event.x >= getWidth() || event.y >= getHeight())
        return;

    on = ! on;
    repaint();

    if (onChange)
        onChange (on);
}

void ToggleSwitch::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto w = juce::jmin (38.0f, W);
    const auto h = juce::jmin (21.0f, H);
    const auto y0 = (H - h) / 2.0f;

    g.setColour (on ? ThemePalette::accent : ThemePalette::toggleTrackOff);
    g.fillRoundedRectangle (0.0f, y0, w, h, h / 2.0f);

    // The knob keeps 2 pixels from the track's edge: at 38 by 21 it is 17 wide and sits at 19 when
    // on, 2 when off.
    const auto d = h - 4.0f;
    const auto knobX = on ? w - d - 2.0f : 2.0f;
    g.setColour (juce::Colours::white);
    g.fillEllipse (knobX, y0 + 2.0f, d, d);

    if (! on)
    {
        g.setColour (ThemePalette::outline);
        g.drawEllipse (knobX, y0 + 2.0f, d, d, 1.0f);
    }
}
