#include "ui/Toast.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
    juce::Font toastFont()    { return uiFont (13.0f, 500); }
    juce::ComponentAnimator& animator()  { return juce::Desktop::getInstance().getAnimator(); }
}

Toast::Toast()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

Toast::~Toast()
{
    stopTimer();
    animator().cancelAnimation (this, false);
}

void Toast::show (const juce::String& newText, int durationMs)
{
    text = newText;
    animator().cancelAnimation (this, false);
    setAlpha (1.0f);
    setVisible (true);
    toFront (false);

    if (auto* parent = getParentComponent())
        parent->resized();

    repaint();
    startTimer (juce::jmax (1, durationMs));
}

int Toast::preferredWidth() const
{
    return textWidth (toastFont(), text) + 58;
}

bool Toast::isFading() const
{
    return animator().isAnimating (const_cast<Toast*> (this));
}

bool Toast::isShowingOnScreen() const
{
    if (auto* parent = getParentComponent())
        return parent->isShowing();

    auto* peer = getPeer();
    return peer != nullptr && ! peer->isMinimised();
}

void Toast::timerCallback()
{
    stopTimer();

    if (isVisible() && isShowingOnScreen())
        animator().fadeOut (this, fadeMs);

    setVisible (false);
}

void Toast::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> panel (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));

    g.setColour (ThemePalette::panelBackground);
    g.fillRoundedRectangle (panel, 11.0f);
    g.setColour (ThemePalette::panelBorder);
    g.drawRoundedRectangle (panel, 11.0f, 1.0f);

    const auto mid = h / 2.0f;
    juce::Path tick;
    tick.startNewSubPath (16.0f, mid + 0.5f);
    tick.lineTo (19.5f, mid + 4.0f);
    tick.lineTo (25.5f, mid - 4.5f);
    g.setColour (juce::Colour (0xFF3DDC8Au));
    g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (ThemePalette::textPrimary);
    g.setFont (toastFont());
    g.drawText (text, 34, 0, getWidth() - 42, getHeight(), juce::Justification::centredLeft, false);
}
