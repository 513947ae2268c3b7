#include "editor/EditorHarness.h"

#include "diagnostics/BackendClient.h"
#include "options/OptionsPages.h"
#include "ui/EmbeddedFonts.h"

#include "support/ChildRoutines.h"
#include "support/MessagePump.h"
#include "support/PrivateDisplay.h"
#include "support/RealPointer.h"
#include "support/ScreenPixels.h"
#include "support/StalledWindowManager.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** Says which step failed, for the test's output, and gives its number as the routine's result. */
int failed (int step, const juce::String& what)
{
    std::cout << "step " << step << ": " << what << std::endl;
    return step;
}

juce::String describe (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + "," + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + "x"
         + juce::String (r.getHeight());
}

/** Waits until the options window is on the screen (with the frame the window manager gave it,
    when there is one) and has stopped moving; its place on the screen then (its content's
    bounds), or an empty rectangle. */
juce::Rectangle<int> settledPlace (TonefoldEditor& editor, bool framed = true)
{
    juce::Rectangle<int> last;
    auto stableSince = juce::Time::getMillisecondCounter();

    const auto settled = runMessagesUntil ([&]
    {
        auto* window = editor.optionsWindow.get();
        auto* peer = window != nullptr ? window->getPeer() : nullptr;

        if (peer == nullptr || ! window->isShowing())
            return false;

        const auto now = window->getScreenBounds();

        if (now != last)
        {
            last = now;
            stableSince = juce::Time::getMillisecondCounter();
            return false;
        }

        // The framework learns the frame only when it moves the window itself: one the window
        // manager framed after that stays unknown to it, and the window counts as placed once it
        // has stayed where it is for longer.
        const auto restedMs = juce::Time::getMillisecondCounter() - stableSince;
        return restedMs > (framed && ! peer->getFrameSizeIfPresent() ? 3000u : 500u);
    }, 30000);   // a loaded machine's window manager may take long to place the window

    return settled ? last : juce::Rectangle<int>();
}

/** The application's options window under a window manager, as the user opens it again and again,
    moves it, and starts the application again: always the one size and place, and at the first
    size nothing falls off. Returns 0, or the step that failed. */
const ChildRoutine optionsWindowKeepsItsPlace ("options-window-keeps-its-place", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;

    EditorHarness harness (juce::AudioProcessor::wrapperType_Standalone);
    harness.skipFactoryLayouts();
    harness.openEditor().openOptionsWindow();

    const auto first = settledPlace (*harness.editor);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    if (first.getWidth() != 820 || first.getHeight() != 700)
        return failed (1, "opened at " + describe (first));

    if (std::abs (first.getCentreX() - screen.getCentreX()) > 2 || std::abs (first.getCentreY() - screen.getCentreY()) > 40)
        return failed (2, "opened at " + describe (first) + ", not in the middle of " + describe (screen));

    // At that size the footer keeps "Report a bug...".
    auto& panel = harness.editor->optionsPanel;

    if (! panel.footerReportBugButton.isVisible() || ! panel.getLocalBounds().contains (panel.footerReportBugButton.getBounds()))
        return failed (3, "\"Report a bug...\" is not in the footer");

    for (int opening = 0; opening < 3; ++opening)
    {
        harness.editor->closeOptionsWindow();
        harness.editor->openOptionsWindow();

        if (const auto again = settledPlace (*harness.editor); again != first)
            return failed (5, "opened again at " + describe (again) + " instead of " + describe (first));
    }

    // The user drags it aside and makes it larger.
    harness.editor->optionsWindow->setBounds (120, 60, 900, 720);
    const auto moved = settledPlace (*harness.editor);
    harness.editor->closeOptionsWindow();
    harness.editor->openOptionsWindow();

    if (const auto again = settledPlace (*harness.editor); again != moved)
        return failed (6, "opened again at " + describe (again) + " instead of " + describe (moved));

    // Quit and start again: the same place.
    harness.closeEditor();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    harness.processor = std::make_unique<TonefoldProcessor> (harness.folder.get());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    harness.openEditor().openOptionsWindow();

    if (const auto again = settledPlace (*harness.editor); again != moved)
        return failed (7, "after a restart at " + describe (again) + " instead of " + describe (moved));

    harness.closeEditor();
    return 0;
});

/** Where the user left the options window, and its hints losing that place before the window
    manager maps it, as they do when the framework learns the window's bounds first and writes
    the size limits alone (a race a loaded machine loses now and then): the window manager places
    it by its own policy (openbox centres it in the free space), and the window goes back to where
    the user left it. Returns 0, or the step that failed. */
const ChildRoutine optionsWindowTakesItsPlaceBack ("options-window-takes-its-place-back", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;

    const juce::Rectangle<int> left (120, 60, 900, 720);
    EditorHarness harness (juce::AudioProcessor::wrapperType_Standalone);
    harness.skipFactoryLayouts();
    harness.processor->prefs.optionsWindowBounds = left;
    harness.openEditor();

    {
        StalledWindowManager manager;

        if (! manager.isStalled())
            return failed (1, "the window manager could not be held");

        harness.editor->openOptionsWindow();

        if (! clearPlaceFromHints ((unsigned long) (juce::pointer_sized_uint) harness.editor->optionsWindow->getPeer()->getNativeHandle()))
            return failed (2, "the window's hints could not be rewritten");
    }

    if (const auto place = settledPlace (*harness.editor); place != left)
        return failed (3, "settled at " + describe (place) + " instead of " + describe (left));

    harness.closeEditor();
    return 0;
});

/** The plug-in's options window, the user clicking "Check for updates" (which this build cannot
    do) and then "Report a bug..." without a server to send to: the notice shows over the options
    window, and the report says at once that it cannot be sent. Returns 0, or the step that failed. */
const ChildRoutine optionsWindowAnswersWhereTheUserLooks ("options-window-answers-where-the-user-looks", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;

    const auto previousBackend = BackendClient::settings();
    BackendClient::setSettings ({});

    EditorHarness harness (juce::AudioProcessor::wrapperType_VST3);
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();
    editor.setSize (1000, 620);
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor.setTopLeftPosition (20, 20);
    editor.setVisible (true);

    editor.openOptionsWindow();

    if (settledPlace (editor, false).isEmpty())
        return failed (1, "the options window did not show");

    auto& panel = editor.optionsPanel;
    const auto check = panel.checkForUpdatesButton.getScreenBounds().getCentre();

    if (! RealPointer::clickAt (check))
        return failed (2, "xdotool failed");

    const auto notAvailable = juce::String ("Update checks are not available in this build.");
    const auto inOptions = runMessagesUntil ([&] { return editor.optionsNotices.getToast().isVisible(); }, 5000);

    if (! inOptions || editor.optionsNotices.getToast().getText() != notAvailable)
        return failed (3, "no notice over the options window (the editor's says \"" + editor.recordOverlay.getToast().getText() + "\")");

    const auto toast = editor.optionsNotices.getToast().getScreenBounds();

    if (! editor.optionsWindow->getScreenBounds().contains (toast) || editor.recordOverlay.getToast().isVisible())
        return failed (4, "the notice at " + describe (toast) + " is not over the options window " + describe (editor.optionsWindow->getScreenBounds()));

    if (! RealPointer::clickAt (panel.footerReportBugButton.getScreenBounds().getCentre()))
        return failed (5, "xdotool failed");

    auto& report = editor.bugReportDialog;

    if (! runMessagesUntil ([&] { return report.isShowing(); }, 5000))
        return failed (6, "the report did not open");

    if (report.getStatusText() != "Bug reports are not set up in this build: no server address is configured." || ! report.isStatusError())
        return failed (7, "before anything is typed the report says \"" + report.getStatusText() + "\"");

    BackendClient::setSettings (previousBackend);
    editor.removeFromDesktop();
    harness.closeEditor();
    return 0;
});
/** The options window's gradient editor, the user double-clicking a colour stop: the colour
    picker shows whole, nothing of the page drawn over it. Returns 0, or the step that failed. */
const ChildRoutine gradientColourPickerShowsWhole ("gradient-colour-picker-shows-whole", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;

    EditorHarness harness (juce::AudioProcessor::wrapperType_Standalone);
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();
    editor.openOptionsWindow();

    if (settledPlace (editor, false).isEmpty())
        return failed (1, "the options window did not show");

    auto& panel = editor.optionsPanel;
    auto& content = *panel.viewport.getViewedComponent();
    panel.selectPage (OptionsPageId::interface);
    panel.styleControl.setSelectedIndex (1, true);   // gradient

    if (panel.gradientTileBounds.empty())
        return failed (2, "no gradient tiles");

    // The last tile makes a new gradient.
    panel.viewport.setViewPosition (0, juce::jmax (0, panel.gradientTileBounds.back().getY() - 120));
    runMessagesUntil ([] { return false; }, 200);

    if (! RealPointer::clickAt (content.localPointToGlobal (panel.gradientTileBounds.back().getCentre())))
        return failed (3, "xdotool failed");

    auto& gradient = panel.gradientEditor;

    if (! runMessagesUntil ([&] { return gradient.isShowing() && ! gradient.getHandleBounds().empty(); }, 5000))
        return failed (4, "the gradient editor did not open");

    panel.viewport.setViewPosition (0, juce::jmax (0, gradient.getY() - 60));
    runMessagesUntil ([] { return false; }, 200);

    if (! RealPointer::clickAt (gradient.localPointToGlobal (gradient.getHandleBounds().front().getCentre()), 2))
        return failed (5, "xdotool failed");

    juce::ColourSelector* picker = nullptr;

    if (! runMessagesUntil ([&] { return (picker = gradient.getOpenSelector()) != nullptr && picker->isShowing(); }, 5000))
        return failed (6, "no colour picker opened");

    // What the screen shows where the picker is must be the picker itself.
    const auto area = picker->getScreenBounds();
    const auto own = picker->createComponentSnapshot (picker->getLocalBounds(), true, 1.0f);
    int differing = 0;

    const auto compare = [&]
    {
        const auto shown = grabScreen (area);

        if (shown.getWidth() != own.getWidth() || shown.getHeight() != own.getHeight())
            return false;

        differing = 0;

        for (int y = 0; y < shown.getHeight(); ++y)
        {
            for (int x = 0; x < shown.getWidth(); ++x)
            {
                const auto a = shown.getPixelAt (x, y);
                const auto b = own.getPixelAt (x, y);

                if (std::abs (a.getRed() - b.getRed()) > 12 || std::abs (a.getGreen() - b.getGreen()) > 12
                    || std::abs (a.getBlue() - b.getBlue()) > 12)
                    ++differing;
            }
        }

        return differing * 50 < shown.getWidth() * shown.getHeight();   // all but 2 %
    };

    if (! runMessagesUntil (compare, 3000))
        return failed (7, juce::String (differing) + " of the picker's pixels at " + describe (area) + " show something else");

    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    runMessagesUntil ([&] { return gradient.getOpenSelector() == nullptr; }, 5000);
    harness.closeEditor();
    return 0;
});
} // namespace

TEST (EditorOptionsWindowOnScreenTest, ItOpensAtOneSizeAndPlaceAlsoAfterARestart)
{
    juce::String output;
    EXPECT_EQ (runChildRoutineOnPrivateDisplay ("options-window-keeps-its-place", { false, true }, output), 0) << output;
}

TEST (EditorOptionsWindowOnScreenTest, PlacedElsewhereByTheWindowManagerItGoesBackWhereTheUserLeftIt)
{
    juce::String output;
    EXPECT_EQ (runChildRoutineOnPrivateDisplay ("options-window-takes-its-place-back", { false, true }, output), 0) << output;
}

TEST (EditorOptionsWindowOnScreenTest, ANoticeOrAReportAskedForThereAnswersThere)
{
    juce::String output;
    EXPECT_EQ (runChildRoutineOnPrivateDisplay ("options-window-answers-where-the-user-looks", { false, false }, output), 0)
        << output;
}

TEST (EditorOptionsWindowOnScreenTest, TheGradientColourPickerShowsWhole)
{
    juce::String output;
    EXPECT_EQ (runChildRoutineOnPrivateDisplay ("gradient-colour-picker-shows-whole", { false, false }, output), 0) << output;
}
