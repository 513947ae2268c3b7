#include "engine/Metronome.h"
#include "instruments/MidiFilePlayer.h"
#include "ui/EmbeddedFonts.h"
#include "ui/StatusBar.h"
#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"

#include "support/ChildRoutines.h"
#include "support/MessagePump.h"
#include "support/OpenMenus.h"
#include "support/PrivateDisplay.h"
#include "support/RealPointer.h"
#include "support/ScreenPixels.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
int failed (int step, const juce::String& what)
{
    std::cout << "step " << step << ": " << what << std::endl;
    return step;
}

/** A window like the editor's bottom edge: a plain canvas colour with the status bar below it,
    at the foot of the screen as in a window that fills it. */
struct BarWindow final : public juce::Component
{
    BarWindow()
    {
        loadEmbeddedFonts();
        applyTheme (0, AccentPaint());
        setLookAndFeel (&lookAndFeel);
        bar.setMetronome (&metronome);
        bar.setMidiFilePlayer (&player);
        addAndMakeVisible (bar);
        setOpaque (true);
        setBounds (0, 800 - 300, 1000, 300);
        addToDesktop (0);
        setVisible (true);
    }

    ~BarWindow() override
    {
        removeFromDesktop();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (canvasColour); }
    void resized() override                  { bar.setBounds (getLocalBounds().removeFromBottom (40)); }

    const juce::Colour canvasColour { 0xff2a6f4c };
    TonefoldLookAndFeel lookAndFeel;
    Metronome metronome;
    MidiFilePlayer player;
    StatusBar bar;
};

/** Opens the record format menu with a click on its chevron; the menu window, or null. */
juce::Component* openRecordFormatMenu (StatusBar& bar)
{
    auto& control = bar.getRecordControl();
    const auto chevron = control.getScreenBounds().withTrimmedLeft (control.getWidth() - 13).getCentre();

    if (! runMessagesUntil ([&] { return control.isShowing(); }, 5000) || ! RealPointer::clickAt (chevron))
        return nullptr;

    juce::Component* menu = nullptr;
    runMessagesUntil ([&] { return (menu = openMenuWindow()) != nullptr && menu->isShowing(); }, 5000);
    return menu;
}

/** The record format menu at the foot of the screen opens above the status bar, whole: its last
    line (the hint) lies clear of the bar. Returns 0, or the step that failed. */
const ChildRoutine recordFormatMenuClearOfTheBar ("record-format-menu-clear-of-the-bar", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;
    BarWindow window;

    auto* menu = openRecordFormatMenu (window.bar);

    if (menu == nullptr)
        return failed (1, "no menu opened");

    const auto shown = menu->getScreenBounds();
    const auto barTop = window.bar.getScreenY();
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    if (shown.getBottom() > barTop)
        return failed (2, "the menu reaches " + juce::String (shown.getBottom() - barTop) + " px into the status bar");

    if (! screen.contains (shown))
        return failed (3, "the menu " + shown.toString() + " leaves the screen " + screen.toString());

    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    runMessagesUntil ([] { return openMenuWindow() == nullptr; }, 5000);
    return 0;
});

/** The user picks an item of the record format menu: while what was picked runs, the screen where
    the menu was shows the window below again, not a picture of the menu. Returns 0, or the step
    that failed. */
const ChildRoutine menuGoneBeforeItsCommand ("menu-gone-before-its-command", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;
    BarWindow window;

    auto* menu = openRecordFormatMenu (window.bar);

    if (menu == nullptr)
        return failed (1, "no menu opened");

    const auto area = menu->getScreenBounds();
    // Above the bar, where the menu covered the plain canvas colour.
    const auto overCanvas = area.getIntersection (window.getScreenBounds().withTrimmedBottom (40));

    int chosen = -1;
    float menuLeft = 1.0f;

    const auto shareNotShowingTheCanvas = [&]
    {
        const auto picture = grabScreen (overCanvas);
        int other = 0;

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (picture.getPixelAt (x, y) != window.canvasColour)
                    ++other;

        return picture.isValid() ? (float) other / (float) (picture.getWidth() * picture.getHeight()) : 1.0f;
    };

    // The command holds the message thread, as a long one would, while the screen is watched: a
    // compositing manager draws the window below again in its own time, and without one nothing
    // but this program's own drawing before the command can.
    window.bar.onRecordFormatChanged = [&] (int format)
    {
        chosen = format;
        const auto deadline = juce::Time::getMillisecondCounter() + 3000;

        while ((menuLeft = shareNotShowingTheCanvas()) > 0.01f && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (20);
    };

    // "MIDI performance (mid)", the third item, two thirds of the way down the menu (the second is
    // disabled outside the application).
    const juce::Point<int> midi (area.getCentreX(), area.getY() + area.getHeight() * 74 / 113);

    if (! RealPointer::pickAt (midi))
        return failed (2, "xdotool failed");

    if (! runMessagesUntil ([&] { return chosen >= 0; }, 5000))
        return failed (3, "nothing was picked");

    if (menuLeft > 0.01f)
        return failed (4, juce::String (juce::roundToInt (menuLeft * 100.0f)) + " % of the menu's place still shows something else than the window below");

    return 0;
});
} // namespace

TEST (StatusBarMenuOnScreenTest, TheRecordFormatMenuOpensClearOfTheBar)
{
    juce::String output;
    EXPECT_EQ (runChildRoutineOnPrivateDisplay ("record-format-menu-clear-of-the-bar", { false, false }, output), 0) << output;
}

TEST (StatusBarMenuOnScreenTest, APickedItemsMenuIsOffTheScreenBeforeItsCommandRunsWithOrWithoutACompositingManager)
{
    for (const auto compositor : { false, true })
    {
        SCOPED_TRACE (compositor ? "with a compositing manager" : "without one");
        juce::String output;
        EXPECT_EQ (runChildRoutineOnPrivateDisplay ("menu-gone-before-its-command", { compositor, false }, output), 0) << output;
    }
}
