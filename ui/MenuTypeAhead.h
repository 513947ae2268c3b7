#pragma once

#include <JuceHeader.h>

/** Keys typed while a menu closes. Picking an item with the pointer leaves the keyboard focus with
    the menu's own window until the chosen command runs, a moment later; the framework drops what
    is typed there, and when the menu's window goes the focus returns to the control that opened
    it. So a name typed straight after "Save as new..." lost its first letters, or they played
    notes. From the moment an item is picked the window the menu was opened from takes the focus
    and holds every key; once the command has run the keys go to the text field it focused, in
    the order typed, and are dropped otherwise, as keys typed at a closing menu always were.

    Message thread only. */
class MenuTypeAhead final : private juce::KeyListener
{
public:
    explicit MenuTypeAhead (juce::Component& menuOwner);
    ~MenuTypeAhead() override;

    /** The user picked an item; the menu is still on screen. */
    void itemPicked();

    /** The chosen command has run (or the menu closed with nothing picked). */
    void commandRan();

    bool isHoldingKeys() const noexcept   { return holding; }
    int getNumHeldKeys() const noexcept   { return held.size(); }

    /** A popup menu item callback that tells the type-ahead when its item is picked. */
    static juce::PopupMenu::CustomCallback* createPickCallback (std::weak_ptr<MenuTypeAhead>);

private:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;

    void stopHolding();

    juce::Component::SafePointer<juce::Component> owner, window, focusBefore;
    juce::Array<juce::KeyPress> held;
    bool holding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuTypeAhead)
};
