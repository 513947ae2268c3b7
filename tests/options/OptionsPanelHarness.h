#pragma once

#include "options/OptionsPanel.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"

#include "support/MessagePump.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

namespace tonefold::test
{
/** A panel whose every page is a stack of untitled cards of one tall row each, tall enough to
    scroll, so the tests can see where the view goes. */
class TallPagePanel final : public OptionsPanel
{
public:
    int cardCount = 6;

protected:
    void layoutPageContents (CardBuilder& builder) override
    {
        for (int i = 0; i < cardCount; ++i)
        {
            builder.beginCard ({});
            builder.nextRow (200);
            builder.endCard();
        }
    }
};

/** A panel whose current page is laid out by a function the test gives. */
class ScriptedPagePanel final : public OptionsPanel
{
public:
    std::function<void (OptionsPanel&, CardBuilder&)> pageLayout;

protected:
    void layoutPageContents (CardBuilder& builder) override
    {
        if (pageLayout != nullptr)
            pageLayout (*this, builder);
    }
};

/** Types text into a text editor key by key, as the keyboard would, and lets its change
    notifications arrive. */
inline void typeInto (juce::TextEditor& editor, const juce::String& text)
{
    for (auto character : text)
        editor.keyPressed (juce::KeyPress (character, {}, character));
}

inline void pressKey (juce::TextEditor& editor, int keyCode)
{
    editor.keyPressed (juce::KeyPress (keyCode));
}

/** Lets pending messages (text-editor notifications, button clicks, change broadcasts) arrive. */
inline void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

/** Scrolls the page so that the bottom of a component of the content sits at the bottom of the
    view. */
inline void scrollToShow (OptionsPanel& panel, const juce::Component& component)
{
    panel.viewport.setViewPosition (0, component.getBottom() + 16 - panel.viewport.getViewHeight());
}

/** Applies a theme for its lifetime and the dark one afterwards. */
struct ThemeScope
{
    explicit ThemeScope (int mode)
    {
        applyTheme (mode, AccentPaint());
        loadEmbeddedFonts();
    }

    ~ThemeScope() { applyTheme (0, AccentPaint()); }
};

/** A theme, the embedded fonts and the shared look and feel (made in that order, so it takes the
    theme's colours) on a panel of a given size. */
template <typename Panel = OptionsPanel>
struct PanelSetUp
{
    explicit PanelSetUp (int width = 820, int height = 640, int mode = 0)
        : theme (mode)
    {
        panel.setLookAndFeel (&lookAndFeel);
        panel.setSize (width, height);
    }

    ~PanelSetUp()
    {
        panel.setLookAndFeel (nullptr);
    }

    ThemeScope theme;
    TonefoldLookAndFeel lookAndFeel;
    Panel panel;
};
/** Watches the repaints of a page's switches: a setter repaints a switch when its state changes
    and leaves it alone otherwise. Install it, then lay the page out (installing shows the
    switches; the layout hides the ones it does not place). */
class SwitchRepaintWatch
{
public:
    explicit SwitchRepaintWatch (std::vector<ToggleSwitch*> switchesToWatch)
        : switches (std::move (switchesToWatch))
    {
        for (auto* toggle : switches)
            counters.push_back (&RepaintCounter::installOn (*toggle));
    }

    /** Runs a call and checks each switch that stayed on screen in place. A switch the call shows,
        hides or moves is repainted for that alone and is not judged. */
    void expectRepaintsOnlyOnChange (const std::function<void()>& call)
    {
        struct Before
        {
            bool on, visible;
            juce::Rectangle<int> bounds;
        };

        std::vector<Before> before;

        for (size_t i = 0; i < switches.size(); ++i)
        {
            before.push_back ({ switches[i]->isOn(), switches[i]->isVisible(), switches[i]->getBounds() });
            counters[i]->take();
        }

        call();

        for (size_t i = 0; i < switches.size(); ++i)
        {
            const auto& toggle = *switches[i];
            const auto repaints = counters[i]->take();

            if (! before[i].visible || ! toggle.isVisible() || before[i].bounds != toggle.getBounds())
                continue;

            SCOPED_TRACE ("switch " + std::to_string (i));

            if (toggle.isOn() != before[i].on)
                EXPECT_GT (repaints, 0);
            else
                EXPECT_EQ (repaints, 0);
        }
    }

private:
    std::vector<ToggleSwitch*> switches;
    std::vector<RepaintCounter*> counters;
};
} // namespace tonefold::test
