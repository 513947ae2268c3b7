/*
 * Carries keystrokes across the gap between picking a menu item and the end of its command.
 * itemPicked moves the focus to the owner's window and listens there, keyPressed queues what
 * arrives, and commandRan replays the queue through the peer of the focused text field. The
 * holding flag ties these together: it is set while the listener is attached, and stopHolding
 * clears both.
 */
#include "ui/MenuTypeAhead.h"

#include "ui/WindowFocusMemory.h"

namespace
{
bool takesText (juce::Component* component)
{
    // The cast of a null component gives null, so nothing focused counts as no text field.
    auto* input = dynamic_cast<juce::TextInputTarget*> (component);
    return input != nullptr && input->isTextInputActive() && component->isShowing();
}

struct PickCallback final : public juce::PopupMenu::CustomCallback
{
    explicit PickCallback (std::weak_ptr<MenuTypeAhead> t) : typeAhead (std::move (t)) {}

    bool menuItemTriggered() override
    {
        // The menu item may outlive the type-ahead, so the callback holds it weakly.
        if (auto shared = typeAhead.lock())
            shared->itemPicked();

        // True lets the menu go on and deliver its result.
        return true;
    }

    std::weak_ptr<MenuTypeAhead> typeAhead;
};
} // namespace

MenuTypeAhead::MenuTypeAhead (juce::Component& menuOwner) : owner (&menuOwner)
{
}

MenuTypeAhead::~MenuTypeAhead()
{
    stopHolding();
}

juce::PopupMenu::CustomCallback* MenuTypeAhead::createPickCallback (std::weak_ptr<MenuTypeAhead> typeAhead)
{
    return new PickCallback (std::move (typeAhead));
}

void MenuTypeAhead::itemPicked()
{
    // A second pick while holding would overwrite focusBefore with a later state.
    if (holding || owner == nullptr)
        return;

    auto* top = owner->getTopLevelComponent();

    if (top == nullptr || ! top->isShowing() || ! top->getWantsKeyboardFocus() || top->getPeer() == nullptr)
        return;

    // Read before grabKeyboardFocus below changes it. When the focus is outside this window, the
    // peer's last focused component stands in.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    focusBefore = top->isParentOf (focused) ? focused : top->getPeer()->getLastFocusedSubcomponent();
    window = top;
    held.clear();
    holding = true;
    top->addKeyListener (this);

    top->grabKeyboardFocus();
    WindowFocusMemory::rememberFocusIn (*top);
}

void MenuTypeAhead::commandRan()
{
    if (! holding)
        return;

    auto* top = window.getComponent();
    // Copied because stopHolding empties the queue. The listener must be gone before the replay,
    // or keyPressed would catch the same keys again.
    const auto keys = held;
    stopHolding();

    if (top == nullptr)
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == top)
    {
        // The command took no focus: it goes back where it was before the menu.
        if (auto* before = focusBefore.getComponent(); before != nullptr && before != top && before->isShowing())
        {
            before->grabKeyboardFocus();
            WindowFocusMemory::rememberFocusIn (*top);
        }

        return;
    }

    for (const auto& key : keys)
    {
        // A key that closed the field (Return) leaves the rest with nowhere to go.
        auto* target = juce::Component::getCurrentlyFocusedComponent();

        if (! takesText (target))
            break;

        if (auto* peer = target->getPeer())
            peer->handleKeyPress (key);
    }
}

void MenuTypeAhead::stopHolding()
{
    if (auto* top = window.getComponent(); top != nullptr && holding)
        top->removeKeyListener (this);

    holding = false;
    held.clear();
}

bool MenuTypeAhead::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! holding)
        return false;

    held.add (key);
    return true;
}

bool MenuTypeAhead::keyStateChanged (bool, juce::Component*)
{
    // Nothing behind the window plays or acts on a key while it is held.
    return holding;
}
