#include "editor/EditorHarness.h"

#include "options/OptionsPages.h"

#include "support/ChildRoutines.h"
#include "support/MessagePump.h"
#include "support/PrivateDisplay.h"
#include "support/RealPointer.h"
#include "support/TestDocumentWindow.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** Draws tooltips as the framework does and notes the text of the last one drawn. */
struct TipReader final : public juce::LookAndFeel_V4
{
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override
    {
        drawn = text;
        juce::LookAndFeel_V4::drawTooltip (g, text, width, height);
    }

    juce::String drawn;
};

/** The editor of the wrapper named by the argument in a window, the pointer resting on its
    buttons and on a button of the options window: each time the tip of what it rests on shows
    in a window of its own. Returns 0, or the step that failed (the output says which). */
const ChildRoutine tooltipsOnRealWindows ("tooltips-on-real-windows", [] (const juce::String& wrapper)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;

    const auto standalone = wrapper == "standalone";
    EditorHarness harness (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                      : juce::AudioProcessor::wrapperType_VST3);
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();
    editor.setSize (1000, 620);

    TestDocumentWindow window (false, { 20, 20 });
    window.show (editor);

    TipReader reader;
    auto& tips = *editor.tooltips;
    tips.setLookAndFeel (&reader);

    int step = 0;

    const auto restOn = [&] (juce::Component& target, const juce::String& expected)
    {
        ++step;
        reader.drawn = {};

        if (! runMessagesUntil ([&] { return target.isShowing(); }, 5000))
        {
            std::cout << "step " << step << ": the target is not on the screen" << std::endl;
            return false;
        }

        if (! RealPointer::moveTo (target.getScreenBounds().getCentre()))
        {
            std::cout << "step " << step << ": xdotool failed" << std::endl;
            return false;
        }

        const auto shown = runMessagesUntil ([&]
        {
            if (! tips.isOnDesktop() || ! tips.isVisible())
                return false;

            // What the window shows is what it paints.
            tips.createComponentSnapshot (tips.getLocalBounds());
            return reader.drawn == expected;
        }, 10000);

        if (! shown)
            std::cout << "step " << step << ": expected \"" << expected << "\", shown: " << (tips.isVisible() ? "\"" + reader.drawn + "\"" : "nothing")
                      << std::endl;

        return shown;
    };

    auto& statusBar = editor.statusBar;

    if (! restOn (statusBar.getRecordControl(), juce::String::fromUTF8 ("Start / stop recording \xe2\x80\x94 click the \xe2\x96\xbe to pick a format")))
        return step;

    if (! restOn (statusBar.getGrabButton(), juce::String::fromUTF8 ("Audio only \xe2\x80\x94 click to save the last N seconds, or drag it into your DAW")))
        return step;

    // The options are a window of their own.
    editor.openOptionsWindow();
    editor.optionsPanel.selectPage (OptionsPageId::devices);

    if (! restOn (editor.optionsPanel.resetStuckNotesButton, "Release every note the app thinks is still sounding"))
        return step;

    tips.setLookAndFeel (nullptr);
    editor.closeOptionsWindow();
    harness.closeEditor();
    return 0;
});
} // namespace

TEST (EditorTooltipsTest, TheTipOfAButtonShowsWhenThePointerRestsOnIt)
{
    for (const auto* wrapper : { "standalone", "plugin" })
    {
        SCOPED_TRACE (wrapper);
        juce::String output;
        EXPECT_EQ (runChildRoutineOnPrivateDisplay ("tooltips-on-real-windows", { false, false }, output, 120000, wrapper), 0)
            << output;
    }
}
