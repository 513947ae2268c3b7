#include "theory/ActiveChordDefinitions.h"
#include "ui/AccentPaint.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"
#include "widgets/music/AlternatesPopover.h"
#include "widgets/music/ChordNameWidget.h"

#include "support/ChildRoutines.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/PrivateDisplay.h"
#include "support/ScreenPixels.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** A plain white window: whatever a see-through part of a window above it lets through. */
struct WhiteWindow final : public juce::Component
{
    explicit WhiteWindow (juce::Rectangle<int> area)
    {
        setOpaque (true);
        setBounds (area);
        addToDesktop (0);
        setVisible (true);
    }

    ~WhiteWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
};

/** The call-out box on the desktop that holds an alternate-readings card, when one shows. */
juce::CallOutBox* shownCallOut()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            for (auto* child : box->getChildren())
                if (dynamic_cast<AlternatesPopover*> (child) != nullptr && box->isShowing())
                    return box;

    return nullptr;
}

/** A press on a chord name in a white window opens the readings card in a window of its own;
    what the screen shows there is the card and, round it, the white window: no black frame.
    Returns 0, or the step that failed. */
const ChildRoutine popoverShowsOnlyItsCard ("chord-popover-shows-only-its-card", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;
    loadEmbeddedFonts();
    setAppNoteNaming (0);
    setActiveChordDefinitions ({});
    applyTheme (0, AccentPaint());

    WhiteWindow below ({ 0, 0, 1280, 800 });

    TonefoldLookAndFeel lookAndFeel;
    ChordNameWidget widget;
    widget.setLookAndFeel (&lookAndFeel);
    widget.onChordLabelRequest = [] (const VizWidget::ChordLabelRequest&) {};   // as on a canvas
    // Inside the white window, as on the editor's canvas: the widget's own window would show
    // black where it is clear when no compositing manager runs.
    widget.setBounds (300, 200, 400, 200);
    below.addAndMakeVisible (widget);

    const std::vector<int> c6 { 60, 64, 67, 69 };
    widget.chordChanged (buildChordSnapshot (c6, c6, 0));
    widget.createComponentSnapshot (widget.getLocalBounds(), true, 1.0f); // places the label

    const auto centre = widget.getLabelBounds().getCentre();
    widget.mouseDown (mouseEventAt (widget, (float) centre.x, (float) centre.y));

    juce::CallOutBox* box = nullptr;

    if (! runMessagesUntil ([&box] { return (box = shownCallOut()) != nullptr; }, 5000))
        return 1;

    // The card is all the box holds.
    auto* card = box->getChildComponent (0);

    if (box->getScreenBounds() != card->getScreenBounds())
    {
        std::cout << "box " << box->getScreenBounds().toString() << ", card " << card->getScreenBounds().toString() << std::endl;
        return 2;
    }

    // Give the window server the painted frames, then read the screen round the box.
    const auto area = box->getScreenBounds().expanded (24);
    int black = 0;

    const auto readBlack = [&]
    {
        const auto picture = grabScreen (area);
        black = 0;

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (const auto c = picture.getPixelAt (x, y); c.getRed() <= 6 && c.getGreen() <= 6 && c.getBlue() <= 6)
                    ++black;

        return picture.isValid();
    };

    // Painting is asynchronous: the first frames may still be on their way.
    runMessagesUntil ([&] { return readBlack() && black == 0; }, 3000);

    if (black != 0)
    {
        std::cout << black << " black pixels round the card at " << area.toString() << std::endl;
        return 3;
    }

    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    runMessagesUntil ([] { return shownCallOut() == nullptr; }, 5000);
    below.removeChildComponent (&widget);
    widget.setLookAndFeel (nullptr);
    return 0;
});
} // namespace

TEST (ChordNamePopoverOnScreenTest, TheReadingsCardShowsNoFrameRoundItselfWithOrWithoutACompositingManager)
{
    // Without a compositing manager a window cannot be see-through: whatever it leaves clear the
    // display server shows black. A desktop session without one is still common (a bare window
    // manager, a remote X session).
    const struct
    {
        PrivateDisplay::Managers managers;
        const char* name;
    } displays[] { { { true, false }, "a compositing manager" },
                   { { false, false }, "no compositing manager and no window manager" },
                   { { false, true }, "a window manager without a compositing manager" } };

    for (const auto& display : displays)
    {
        SCOPED_TRACE (display.name);
        juce::String output;
        EXPECT_EQ (runChildRoutineOnPrivateDisplay ("chord-popover-shows-only-its-card", display.managers, output), 0) << output;
    }
}
