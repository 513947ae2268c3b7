#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <typeinfo>

namespace tonefold::test
{
/** The framework's pop-up menu window on the desktop, if one is open. */
inline juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i))
            if (juce::String (typeid (*c).name()).contains ("MenuWindow") && c->isVisible())
                return c;

    return nullptr;
}

/** Sends key presses straight to an open menu window, as a user at the keyboard would. */
inline void pressKeys (juce::Component& menu, std::initializer_list<int> keys)
{
    for (auto key : keys)
        menu.keyPressed (juce::KeyPress (key));
}
} // namespace tonefold::test
