/*
 * Fits the editor's window to the wanted size, the aspect ratio and the screen, and tells the
 * user's resizes from the program's own. On the standalone application's first attachment the
 * wanted size is cut to the display, the shared look is installed, and configuration is tried at
 * once and again from a queued message. That message also arms the resize tracker, so size changes
 * made while opening are not stored as layout changes. In a plug-in the window steps do nothing,
 * and a resize only changes the editor's own bounds. Most functions share desiredWidth and
 * desiredHeight, aspectRatio, and the tracked size.
 */
#include "editor/TonefoldEditor.h"

#include "editor/SharedLookAndFeel.h"
#include "editor/WindowSizing.h"
#include "log/Log.h"
#include "processor/StandaloneHooks.h"
#include "ui/ApproxEqual.h"

namespace
{
// The aspect lock keeps at least this much of the window on screen: enough title bar to grab,
// and enough of the other edges to see.
constexpr int lockOnScreenTop = 28, lockOnScreenOtherEdges = 60;
// Leaves the constrainer with practically no upper limit; keeping the window within the screen is
// left to clampWindowToDisplay().
constexpr int lockMaxSize = 100000;

juce::String boundsText (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
         + juce::String (r.getHeight());
}

juce::String fourDecimals (double value)
{
    return juce::String (value, 4);
}

/** The user area of the display that holds most of area, else of the main display; empty when
    there is no display. */
juce::Rectangle<int> userAreaFor (juce::Rectangle<int> area, bool useArea)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    // When no display is found for the rectangle, control falls through to the main display rather
    // than returning an empty area.
    if (useArea)
        if (auto* display = displays.getDisplayForRect (area))
            return display->userArea;

    if (auto* main = displays.getPrimaryDisplay())
        return main->userArea;

    return {};
}
} // namespace

//==============================================================================
void TonefoldEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();

    // The hierarchy can change many times in an editor's life, but the window is set up only once
    // per editor.
    if (! isStandaloneEditor() || windowAttached)
        return;

    if (auto* window = findParentWindow())
        attachToWindow (*window);
}

void TonefoldEditor::attachToWindow (juce::DocumentWindow& window)
{
    // Set before any other step, so that a hierarchy change caused by the work below cannot start
    // a second attachment.
    windowAttached = true;

    // The title names the loaded file after an em dash, which only the desktop's UTF-8 name keeps.
    windowTitle = std::make_unique<Utf8WindowTitle> (window);

    const auto border = window.getContentComponentBorder();
    // Must run before the wanted bounds are built, because it may reduce desiredWidth and
    // desiredHeight, which the next statement reads.
    const auto clamped = clampWantedSizeToDisplay (userAreaFor (window.getBounds(), true), border);
    const auto wanted = juce::Rectangle<int> (window.getX(), window.getY(),
                                              desiredWidth + border.getLeftAndRight(),
                                              desiredHeight + border.getTopAndBottom());

    if (wanted != window.getBounds())
        window.setBounds (wanted);

    // A window as large as the screen fits only where the screen begins.
    if (clamped)
        clampWindowToDisplay();

    auto& shared = getSharedLookAndFeel();

    if (&window.getLookAndFeel() != &shared)
        window.setLookAndFeel (&shared);

    auto& desktop = juce::Desktop::getInstance();
    desktop.setDefaultLookAndFeel (&shared);

    // Components already on the desktop are told of the new default, since they would not
    // otherwise know to refresh. Counting down with a null check tolerates a component that
    // disappears during the loop.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* component = desktop.getComponent (i))
            component->sendLookAndFeelChange();

    // The queued messages below run after this function has returned, when the window or the
    // editor may already be gone; these pointers then read as null.
    juce::Component::SafePointer<juce::Component> windowPointer (&window);
    juce::Component::SafePointer<juce::Component> editorPointer (this);

    if (hideOptionsButtonHook != nullptr)
    {
        // Everything is checked again inside the message, the hook included, because any of it may
        // have changed since the message was queued.
        juce::MessageManager::callAsync ([windowPointer, editorPointer]
        {
            auto* editor = getEditorFromSafePointer (editorPointer);

            if (windowPointer == nullptr || editor == nullptr || hideOptionsButtonHook == nullptr)
                return;

            editor->optionsButtonHidden = hideOptionsButtonHook (windowPointer.getComponent());

            // The hook may have changed the window's children: ask again for a living editor.
            if (auto* stillThere = getEditorFromSafePointer (editorPointer))
                stillThere->takeKeyboardFocus();
        });
    }

    // Works at once if the window already has a size. Otherwise it returns without effect and the
    // queued call below tries again; after a success that second call does nothing.
    configureWindow();

    juce::MessageManager::callAsync ([editorPointer]
    {
        if (auto* editor = getEditorFromSafePointer (editorPointer))
        {
            // Configuration comes before arming, so the size it sets becomes the tracker's
            // starting point instead of counting as a user's resize.
            editor->configureWindow();
            editor->armResizeTracker();
        }
    });
}

// Cuts the wanted editor size to what the user area leaves after the window's borders, and returns
// true only if it changed. With a 1366x728 area and borders taking 2 across and 32 down, a wanted
// 1920x1080 becomes 1364x696, provided the minimums are smaller. On a screen too small for the
// minimum size the minimum wins, as the inner jmax keeps the upper limit from falling below the
// lower one.
bool TonefoldEditor::clampWantedSizeToDisplay (juce::Rectangle<int> userArea, juce::BorderSize<int> chrome)
{
    if (userArea.isEmpty())
        return false;

    // A saved size the screen cannot hold (a bigger display's, or one written in full screen)
    // would put the window's bottom edge, and the status bar with it, off the screen.
    const auto width = juce::jlimit (windowsizing::minEditorWidth,
                                     juce::jmax (windowsizing::minEditorWidth, userArea.getWidth() - chrome.getLeftAndRight()),
                                     desiredWidth);
    const auto height = juce::jlimit (windowsizing::minEditorHeight,
                                      juce::jmax (windowsizing::minEditorHeight, userArea.getHeight() - chrome.getTopAndBottom()),
                                      desiredHeight);

    if (width == desiredWidth && height == desiredHeight)
        return false;

    logLine ("Window size " + juce::String (desiredWidth) + "x" + juce::String (desiredHeight)
             + " does not fit the screen's user area " + boundsText (userArea) + " -- opening at " + juce::String (width)
             + "x" + juce::String (height) + ".");
    desiredWidth = width;
    desiredHeight = height;
    return true;
}

void TonefoldEditor::configureWindow()
{
    if (windowConfigured)
        return;

    auto* window = findParentWindow();

    // windowConfigured stays false here, so a later call can still do the work.
    if (window == nullptr || window->getWidth() <= 0 || window->getHeight() <= 0)
        return;

    const auto boundsBefore = window->getBounds();
    const auto chromeBefore = windowChromeHeight();

    // The lock goes in first so that the resize below already passes through its constrainer. No
    // resize is asked of it, since the wanted size is applied next.
    applyAspectLock (aspectRatio, false);

    if (desiredWidth != getWidth() || desiredHeight != getHeight())
        resizeHostWindow (desiredWidth, desiredHeight, false);

    trackedWidth = getWidth();
    trackedHeight = getHeight();
    windowConfigured = true;

    logLine ("Window configure: window " + boundsText (boundsBefore) + " -> " + boundsText (window->getBounds())
             + ", editor " + juce::String (getWidth()) + "x" + juce::String (getHeight()) + ", titleBar "
             + juce::String (chromeBefore) + " -> " + juce::String (windowChromeHeight()) + ", sideBorder "
             + juce::String (windowChromeWidth()) + ", ratio " + fourDecimals (aspectRatio) + ", desired "
             + juce::String (desiredWidth) + "x" + juce::String (desiredHeight) + ".");
}

void TonefoldEditor::armResizeTracker()
{
    if (sizeSettled)
        return;

    // The size at this moment is the baseline: only a change away from it can mark the layout as
    // changed.
    trackedWidth = getWidth();
    trackedHeight = getHeight();
    sizeSettled = true;
}

//==============================================================================
void TonefoldEditor::resizeHostWindow (int width, int height, bool centre)
{
    auto* window = isStandaloneEditor() ? findParentWindow() : nullptr;

    if (window == nullptr)
    {
        // The plug-in's host (or a window still to come) follows the editor's own size.
        setBounds (getX(), getY(), juce::jmax (0, width), juce::jmax (0, height));
        return;
    }

    // Taken before the resize, as centring needs the old middle. With an old left edge of 100 and
    // a width of 800, a new width of 1000 gives 100 + 400 - 500 = 0.
    const auto old = window->getScreenBounds();
    const juce::Rectangle<int> wanted (window->getX(), window->getY(), juce::jmax (0, width + windowChromeWidth()),
                                       juce::jmax (0, height + windowChromeHeight()));

    // The window's constrainer may alter the requested size, which is why the centring below reads
    // the width and height back from the window.
    window->setBoundsConstrained (wanted);

    if (centre)
        window->setTopLeftPosition (old.getX() + old.getWidth() / 2 - window->getWidth() / 2,
                                    old.getY() + old.getHeight() / 2 - window->getHeight() / 2);

    clampWindowToDisplay();
}

void TonefoldEditor::resizeHostWindowWithinLimits (int width, int height)
{
    const auto size = windowsizing::clampSizeIntoLimits (width, height, currentDisplayArea());
    resizeHostWindow (size.x, size.y, false);
}

void TonefoldEditor::clampWindowToDisplay()
{
    if (! isStandaloneEditor())
        return;

    auto* top = getTopLevelComponent();

    if (top == nullptr)
        return;

    const auto bounds = top->getScreenBounds();
    const auto area = userAreaFor (bounds, true);

    if (area.isEmpty())
        return;

    const auto position = windowsizing::positionInsideArea (bounds, area);

    // The correction is applied as an offset to the component's own position, so a window already
    // inside the area is not moved.
    if (position != bounds.getPosition())
        top->setTopLeftPosition (top->getX() + position.x - bounds.getX(), top->getY() + position.y - bounds.getY());
}

windowsize::Limits TonefoldEditor::currentDisplayArea() const
{
    // While the editor is not showing, its screen bounds say nothing useful, so the main display
    // decides.
    return windowsizing::editorSizeLimits (userAreaFor (getScreenBounds(), isShowing()));
}

int TonefoldEditor::windowChromeWidth() const
{
    // Measured as the difference between window and editor, so it is only right once the editor
    // has been laid out inside the window.
    if (auto* window = findParentWindow())
        return juce::jmax (0, window->getWidth() - getWidth());

    return 0;
}

//==============================================================================
void TonefoldEditor::applyAspectLock (double ratio, bool resizeNow)
{
    // Stored even when no window exists or the lock is deferred, because configureWindow() later
    // applies the ratio from here.
    aspectRatio = ratio;

    auto* window = isStandaloneEditor() ? findParentWindow() : nullptr;

    if (window == nullptr)
        return;

    // A ratio that is not finite (a damaged layout) means free, as everywhere else.
    const auto locked = windowsize::isLockedRatio (ratio);

    if (locked && (window->getWidth() <= 0 || window->getHeight() <= 0))
    {
        logLine ("Aspect lock " + fourDecimals (ratio) + " deferred: window is " + boundsText (window->getBounds()) + ".");
        return;
    }

    if (! locked)
    {
        if (aspectLockInstalled)
        {
            // Gives the window back the constrainer it had before the first lock.
            window->setConstrainer (savedWindowConstrainer);
            aspectLockInstalled = false;
        }

        return;
    }

    // Saved only on the first installation. Changing from one ratio to another would otherwise
    // save aspectConstrainer itself, and unlocking would then leave the lock in place.
    if (! aspectLockInstalled)
    {
        savedWindowConstrainer = window->getConstrainer();
        aspectLockInstalled = true;
    }

    // Has to be read before the new ratio is set; it only keeps the log from repeating the same
    // ratio.
    const auto unchanged = approxEqual (aspectConstrainer.getFixedAspectRatio(), ratio);

    aspectConstrainer.chromeHeight = windowChromeHeight();
    aspectConstrainer.chromeWidth = windowChromeWidth();
    aspectConstrainer.setSizeLimits (windowsizing::minEditorWidth, windowsizing::minEditorHeight, lockMaxSize, lockMaxSize);
    aspectConstrainer.setMinimumOnscreenAmounts (lockOnScreenTop, lockOnScreenOtherEdges, lockOnScreenOtherEdges,
                                                 lockOnScreenOtherEdges);
    aspectConstrainer.setFixedAspectRatio (ratio);
    window->setConstrainer (&aspectConstrainer);

    if (! unchanged)
        logLine ("Aspect lock " + fourDecimals (ratio) + " installed: window " + boundsText (window->getBounds())
                 + ", editor " + juce::String (getWidth()) + "x" + juce::String (getHeight()) + ", topBorder "
                 + juce::String (aspectConstrainer.chromeHeight) + ", sideBorder "
                 + juce::String (aspectConstrainer.chromeWidth) + ".");

    if (resizeNow)
    {
        // The width is kept and the height follows from it and the ratio.
        const auto height = windowsizing::lockedWindowHeight (window->getWidth(), aspectConstrainer.chromeWidth,
                                                              aspectConstrainer.chromeHeight, ratio);
        window->setBoundsConstrained (window->getBounds().withHeight (height));
        clampWindowToDisplay();
    }
}

//==============================================================================
void TonefoldEditor::trackUserResize()
{
    if (! constructed || (getWidth() == trackedWidth && getHeight() == trackedHeight))
        return;

    // Full screen: neither a change of the layout nor a size to keep.
    if (isFullScreenSize())
        return;

    // A tracked size of 0x0 means none has been recorded yet, so the first real size is taken as
    // the baseline and not saved.
    const auto firstSize = trackedWidth == 0 && trackedHeight == 0;
    // Recorded even if the change is not saved below, so the same size is not reported again. Full
    // screen returns before this point: going from 1000x600 to full screen and back to 1000x600
    // therefore counts as no change.
    trackedWidth = getWidth();
    trackedHeight = getHeight();

    if (firstSize)
        return;

    if (sizeSettled && ! sizeSaveSuppressed)
    {
        markLayoutDirty (true);
        scheduleLayoutSave();
        return;
    }

    logLine ("Resize NOT persisted (" + juce::String (getWidth()) + "x" + juce::String (getHeight()) + "): settled="
             + juce::String (sizeSettled ? 1 : 0) + " suppressed=" + juce::String (sizeSaveSuppressed ? 1 : 0) + ".");
}
