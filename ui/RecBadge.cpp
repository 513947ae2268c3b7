/*
 * Shows a notice that fades and hides itself: show refills the tick count and restarts the timer,
 * timerCallback runs the count down, and paint turns what is left into opacity.
 */
#include "ui/RecBadge.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

RecBadge::RecBadge()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

RecBadge::~RecBadge()
{
    stopTimer();
}

void RecBadge::show (bool isActive)
{
    active = isActive;
    ticksLeft = shownTicks;
    setVisible (true);
    repaint();
    startTimer (tickMs);
}

float RecBadge::brightness() const noexcept
{
    // The clamp holds this at 1 until 30 ticks remain; at 15 it is 0.5, which gives the dot an
    // alpha of 0.85 * 0.5 * 255, about 108.
    return juce::jlimit (0.0f, 1.0f, (float) ticksLeft / (float) fadeTicks);
}

void RecBadge::timerCallback()
{
    if (--ticksLeft <= 0)
    {
        ticksLeft = 0;
        stopTimer();
        setVisible (false);
        return;
    }

    // Before the fade the brightness stays at 1, so a repaint would draw the same picture.
    if (ticksLeft <= fadeTicks)
        repaint();
}

void RecBadge::paint (juce::Graphics& g)
{
    const auto b = brightness();
    const auto h = (float) getHeight();

    const auto dotAlpha = (juce::uint8) juce::roundToInt (0.85f * b * 255.0f);
    g.setColour (withAlpha (active ? ThemePalette::accent : ThemePalette::textMuted, dotAlpha));
    g.fillEllipse (0.0f, h * 0.5f - 4.5f, 9.0f, 9.0f);

    const auto textAlpha = (juce::uint8) juce::roundToInt (0.8f * b * 255.0f);
    g.setColour (withAlpha (ThemePalette::textPrimary, textAlpha));
    g.setFont (uiMonoFont (11.0f, 600));
    g.drawText (active ? "REC" : "STOPPED", 15, 0, juce::jmax (0, getWidth() - 15), getHeight(),
                juce::Justification::centredLeft, false);
}
