#include "editor/TonefoldEditor.h"

#include "editor/SharedLookAndFeel.h"
#include "log/Log.h"
#include "platform/DesktopWindowStacking.h"
#include "ui/KioskFullScreen.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr int transparencyRefusedToastMs = 6000;

juce::String boundsText (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
         + juce::String (r.getHeight());
}
} // namespace

//==============================================================================
void TonefoldEditor::setFocusMode (bool on)
{
    // Focus mode hides the edit bar: the edit ends, and what was edited is saved now rather than
    // half a second later.
    if (on && canvas != nullptr && canvas->isInEditMode())
    {
        canvas->setEditMode (false);
        pendingLayoutSaveAt = 0;
        canvas->saveWorkingLayout();
    }

    focusMode = on;
    applyFocusMode();
    takeKeyboardFocus();
}

void TonefoldEditor::applyFocusMode()
{
    const auto kiosk = isKioskFullScreen (getTopLevelComponent());

    if (focusMode == focusApplied && kiosk == fullScreenApplied)
        return;

    fullScreenApplied = kiosk;
    focusApplied = focusMode;

    fullScreenButton.setVisible (isStandaloneEditor() && ! focusMode);
    focusButton.setVisible (true);

    setControlsVisible (! focusMode);
    resized();
}

void TonefoldEditor::setControlsVisible (bool show)
{
    for (auto* control : std::initializer_list<juce::Component*> { &sourceSwitch, &layoutButton, &editButton, &settingsButton })
        control->setVisible (show);

    saveLayoutButton.setVisible (show && activePresetDirty);
    editBar.setVisible (show && canvas != nullptr && canvas->isInEditMode());

    if (show)
    {
        updateInstrumentButton();
        resized();
        return;
    }

    for (auto* control : std::initializer_list<juce::Component*> { &instrumentKindSwitch, &volumeSlider, &instrumentButton,
                                                                   &pluginButton, &openPluginButton, &scanButton, &midiInButton,
                                                                   &audioButton, &midiFileButton, &ejectButton, &moreButton,
                                                                   &inspector })
        control->setVisible (false);

    if (canvas != nullptr)
        canvas->setEditMode (false);
}

void TonefoldEditor::toggleFullScreen()
{
    // The next frame tick's applyFocusMode sees the new kiosk state and lays the controls out.
    toggleKioskFullScreen (getTopLevelComponent());
    takeKeyboardFocus();
}

bool TonefoldEditor::isFullScreenSize() const
{
    return isStandaloneEditor() && isKioskFullScreen (getTopLevelComponent());
}

juce::Point<int> TonefoldEditor::recordedWindowSize() const
{
    // The sizes full screen passes through are the screen's, never the user's: trackUserResize
    // leaves the tracked size at the window's own.
    if (isFullScreenSize() && trackedWidth > 0 && trackedHeight > 0)
        return { trackedWidth, trackedHeight };

    return {};
}

//==============================================================================
bool TonefoldEditor::setTransparentBackground (bool on)
{
    if (! isStandaloneEditor())
        return false;

    if (on == transparentBackground)
        return true;

    auto* window = findParentWindow();

    if (window == nullptr)
        return false;

    // A window video take records this window's native peer, which the switch replaces.
    if (processor.isVideoTakeActive())
    {
        logLine ("Transparent background change refused: a video take is running and is bound to the current window handle.");
        return false;
    }

    // Without a compositing manager the see-through window is drawn black over everything the
    // backdrop would show, so the opaque canvas stays, and the user is told why.
    if (on && ! DesktopWindowStacking::canShowTranslucentWindows())
    {
        refuseTransparentBackground ("no compositing manager is running");
        return false;
    }

    const auto suppressedBefore = sizeSaveSuppressed;
    sizeSaveSuppressed = true;   // the rebuild's passing sizes are not the user's

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto hadFocus = focused == this || isParentOf (focused);

    applyWindowTransparency (*window, on);

    // A backdrop in front of the window would hide the whole program behind its checkerboard.
    const auto refused = on && ! canvasBackdrop->isBehindTarget();

    if (refused)
        applyWindowTransparency (*window, false);

    if (hadFocus)
        takeKeyboardFocus();

    if (refused)
    {
        sizeSaveSuppressed = suppressedBefore;
        refuseTransparentBackground ("its backdrop could not be placed behind the window");
        return false;
    }

    // The new peer came up above the windows that float over it and the options window.
    if (optionsWindow != nullptr && optionsWindow->isVisible())
        DesktopWindowStacking::raise (*optionsWindow);

    if (recordOverlay.isOnDesktop() && recordOverlay.isVisible())
        DesktopWindowStacking::raise (recordOverlay);

    if (floatingControls != nullptr && floatingControls->isVisible())
        DesktopWindowStacking::raise (*floatingControls);

    // A live output publishes the old peer; the frame timer starts it again on the new one.
    if (processor.isLiveOutputRunning())
    {
        processor.stopLiveOutput();
        liveOutputAlphaMode = -1;
        logLine (juce::String (LiveOutput::backendName) + ": restarting after a transparency change (peer recreated).");
    }

    repaint();
    logLine (juce::String ("Transparent background ") + (on ? "ON" : "OFF"));

    sizeSaveSuppressed = suppressedBefore;
    return true;
}

bool TonefoldEditor::transparentBackgroundAvailable() const
{
    return isStandaloneEditor() && DesktopWindowStacking::canShowTranslucentWindows();
}

void TonefoldEditor::applyWindowTransparency (juce::DocumentWindow& window, bool on)
{
    transparentBackground = on;
    const auto boundsBefore = window.getBounds();

    setOpaque (! on);
    window.setDropShadowEnabled (! on);   // re-creates the native peer
    window.setBackgroundColour (on ? juce::Colour() : ThemePalette::canvasBackground);

    if (window.getBounds() != boundsBefore)
    {
        logLine ("Window bounds changed across the transparency peer recreate (" + boundsText (window.getBounds()) + " vs "
                 + boundsText (boundsBefore) + ") -- restoring.");
        window.setBounds (boundsBefore);
    }

    if (on)
    {
        if (canvasBackdrop == nullptr)
            canvasBackdrop = std::make_unique<CanvasBackdrop>();

        canvasBackdrop->setColour (currentBackdropColour());
        canvasBackdrop->setTarget (&window);
    }
    else
    {
        canvasBackdrop.reset();
    }
}

void TonefoldEditor::refuseTransparentBackground (const juce::String& reason)
{
    logLine ("Transparent background refused: " + reason + ".");
    noticeLayer().showWarning ("Transparent background is off: " + reason, transparencyRefusedToastMs);
}

//==============================================================================
AccentPaint TonefoldEditor::currentAccentPaint() const
{
    AccentPaint fallback;
    fallback.colour = processor.accentColour;
    return parseAccentPaint (processor.accentPaint, fallback);
}

juce::uint32 TonefoldEditor::currentBackdropColour() const
{
    if (processor.canvasBgColour != 0)
        return processor.canvasBgColour;

    const auto editing = canvas != nullptr && canvas->isInEditMode();
    return (editing ? ThemePalette::canvasEditBackground : ThemePalette::canvasBackground).getARGB();
}
