#include "ui/ShutdownScreen.h"

#include "platform/ForegroundProcess.h"
#include "platform/SessionEnd.h"
#include "ui/EmbeddedFonts.h"

namespace
{
    ShutdownScreen::Panel* currentPanel = nullptr;
}

ShutdownScreen::Panel::Panel()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

ShutdownScreen::Panel::~Panel()
{
    if (currentPanel == this)
        currentPanel = nullptr;

    removeFromDesktop();
}

void ShutdownScreen::Panel::paint (juce::Graphics& g)
{
    // Fixed colours: the theme may already be gone while the program shuts down.
    g.fillAll (juce::Colour (0xFF1A1A1Eu));
    g.setColour (juce::Colour (0xFF8A8A93u));
    // The plain interface font, as the look and feel installs it.
    g.setFont (uiFont (15.0f, 400));
    g.drawText ("Shutting down...", getLocalBounds(), juce::Justification::centred, false);
}

void ShutdownScreen::show (juce::Rectangle<int> screenArea)
{
    // Without a display (the session ended with it) there is nothing to cover.
    if (screenArea.getWidth() < 1 || screenArea.getHeight() < 1 || currentPanel != nullptr
        || SessionEnd::isDisplayLost() || ! isThisProcessInForeground())
        return;

    currentPanel = new Panel();
    auto& panel = *currentPanel;
    panel.setAlwaysOnTop (true);
    panel.setBounds (screenArea);
    panel.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                        | juce::ComponentPeer::windowIgnoresKeyPresses);
    panel.setVisible (true);
    panel.toFront (false);

    if (auto* peer = panel.getPeer())
        peer->performAnyPendingRepaintsNow();
}

ShutdownScreen::Panel* ShutdownScreen::getPanel()
{
    return currentPanel;
}

void ShutdownScreen::removeForTesting()
{
    delete currentPanel;
}
