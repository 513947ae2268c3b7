#include "editor/OptionsWindow.h"

namespace
{
// Room kept below the window for the task bar and the window's own frame.
constexpr int displayMarginPx = 48;

constexpr int lowestMinimumHeight = 480;
constexpr int highestMinimumHeight = 700;

// How much of the remembered top edge must lie on a display for the place to be kept: enough of
// the title bar to take hold of the window.
constexpr int visibleTitleWidth = 120;
constexpr int visibleTitleHeight = 32;
} // namespace

OptionsWindow::OptionsWindow (juce::Colour background)
    : juce::DocumentWindow ("Options", background, juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (true);
}

OptionsWindow::~OptionsWindow()
{
    // The owner's reset may be what is deleting this window; never call back into it from here.
    onClose = nullptr;

    // The shared look and feel lives on; the window must not be left pointing at it while its
    // base classes tear down the title bar and the content.
    setLookAndFeel (nullptr);
}

void OptionsWindow::closeButtonPressed()
{
    // The callback usually deletes this window, so it runs from a copy, not from the member.
    if (auto callback = onClose)
        callback();
}

int OptionsWindow::minimumHeightFor (int displayUserAreaHeight)
{
    if (displayUserAreaHeight <= 0)
        return highestMinimumHeight;

    return juce::jlimit (lowestMinimumHeight, highestMinimumHeight, displayUserAreaHeight - displayMarginPx);
}

juce::Rectangle<int> OptionsWindow::placementFor (juce::Rectangle<int> remembered,
                                                  const juce::Array<juce::Rectangle<int>>& displayUserAreas,
                                                  juce::Rectangle<int> mainUserArea)
{
    if (! remembered.isEmpty())
    {
        const auto title = remembered.withHeight (visibleTitleHeight);

        for (const auto& area : displayUserAreas)
        {
            const auto shown = title.getIntersection (area);

            if (shown.getWidth() >= visibleTitleWidth && shown.getHeight() == visibleTitleHeight)
            {
                // Within the limits, and no larger than the screen it opens on.
                const auto minHeight = minimumHeightFor (area.getHeight());
                const auto widest = juce::jlimit (minWidth, maxWidth, area.getWidth());
                const auto tallest = juce::jlimit (minHeight, maxHeight, area.getHeight() - displayMarginPx);
                return remembered.withSize (juce::jlimit (minWidth, widest, remembered.getWidth()),
                                            juce::jlimit (minHeight, tallest, remembered.getHeight()));
            }
        }
    }

    // The smallest height: on a low display it keeps the footer on the screen, and anywhere else
    // a lower initial height would only be raised to it by the window manager once shown.
    const auto size = juce::Rectangle<int> (initialWidth, minimumHeightFor (mainUserArea.getHeight()));

    if (mainUserArea.isEmpty())
        return size;

    return size.withCentre (mainUserArea.getCentre());
}

juce::Rectangle<int> OptionsWindow::boundsToRemember() const
{
    return getBounds();
}

void OptionsWindow::showAt (juce::Rectangle<int> place)
{
    intendedPlace = place;
    shownAtMs = juce::Time::getMillisecondCounter();
    frameKnownAtMs = 0;
    setBounds (place);
    addToDesktop();
    setVisible (true);
    startTimer (20);
}

void OptionsWindow::timerCallback()
{
    auto* peer = getPeer();

    if (peer == nullptr)
    {
        stopTimer();
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();

    if (now - shownAtMs > (juce::uint32) longestWatchMs)
    {
        stopTimer();
        return;
    }

    const auto frame = peer->getFrameSizeIfPresent();

    if (! frame || ! isShowing())
        return;

    if (frameKnownAtMs == 0)
        frameKnownAtMs = now;

    // The window manager put the window elsewhere as it framed it: where the content should be,
    // so that the frame moved the content, or where its own policy puts new windows, as it does
    // when the window's hints carry no place as it maps it (the framework rewrites them with the
    // size limits alone whenever it learns the window's bounds, which may come first). The
    // window moves back once, and the window's frame now being known, it lands there.
    if (getBounds().getPosition() != intendedPlace.getPosition())
    {
        setTopLeftPosition (intendedPlace.getPosition());
        stopTimer();
        return;
    }

    if (now - frameKnownAtMs > (juce::uint32) placeWatchMs)
        stopTimer();
}
