#include "ui/MenuModel.h"

#include "platform/DesktopWindowStacking.h"
#include "ui/MenuTypeAhead.h"

namespace
{
    const MenuModel::Item* findIn (const std::vector<MenuModel::Item>& items,
                                   const std::function<bool (const MenuModel::Item&)>& matches)
    {
        for (const auto& item : items)
        {
            if (matches (item))
                return &item;

            if (item.isSubMenu())
                if (auto* found = findIn (item.subItems, matches))
                    return found;
        }

        return nullptr;
    }

    juce::PopupMenu buildPopup (const std::vector<MenuModel::Item>& items)
    {
        juce::PopupMenu popup;

        for (const auto& item : items)
        {
            switch (item.kind)
            {
                case MenuModel::Item::Kind::separator:
                    popup.addSeparator();
                    break;

                case MenuModel::Item::Kind::header:
                    popup.addSectionHeader (item.text);
                    break;

                case MenuModel::Item::Kind::subMenu:
                    popup.addSubMenu (item.text, buildPopup (item.subItems), item.enabled, nullptr, item.ticked);
                    break;

                case MenuModel::Item::Kind::action:
                    popup.addItem (item.id, item.text, item.enabled, item.ticked);
                    break;
            }
        }

        return popup;
    }
}

MenuModel& MenuModel::addItem (int id, const juce::String& text, bool enabled, bool ticked)
{
    // 0 is what a dismissed menu returns, so an item with it could never be told apart.
    jassert (id != 0);

    Item item;
    item.kind = Item::Kind::action;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    item.ticked = ticked;
    items.push_back (std::move (item));
    return *this;
}

MenuModel& MenuModel::addSeparator()
{
    Item item;
    item.kind = Item::Kind::separator;
    items.push_back (std::move (item));
    return *this;
}

MenuModel& MenuModel::addHeader (const juce::String& text)
{
    Item item;
    item.kind = Item::Kind::header;
    item.text = text;
    items.push_back (std::move (item));
    return *this;
}

MenuModel& MenuModel::addSubMenu (const juce::String& text, const MenuModel& subMenu, bool enabled, bool ticked)
{
    Item item;
    item.kind = Item::Kind::subMenu;
    item.text = text;
    item.enabled = enabled;
    item.ticked = ticked;
    item.subItems = subMenu.items;
    items.push_back (std::move (item));
    return *this;
}

const MenuModel::Item* MenuModel::findItem (int id) const
{
    return findIn (items, [id] (const Item& item) { return item.isAction() && item.id == id; });
}

const MenuModel::Item* MenuModel::findItemByText (const juce::String& text) const
{
    return findIn (items, [&text] (const Item& item) { return ! item.isSeparator() && item.text == text; });
}

juce::StringArray MenuModel::getTexts() const
{
    juce::StringArray texts;

    for (const auto& item : items)
        texts.add (item.isSeparator() ? juce::String ("---") : item.text);

    return texts;
}

juce::PopupMenu MenuModel::toPopupMenu() const
{
    return buildPopup (items);
}

namespace
{
/** By the time the result of a menu is handled the framework has closed the menu's window, but
    the display server learns of it only when the program is back in its event loop, and only
    then asks for what the menu covered to be drawn again. Without a compositing manager a command
    that took a while left a picture of the menu behind. Here the server is told at once and the
    uncovered parts of this program's windows are drawn before the command runs. */
void clearFinishedMenus()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
            DesktopWindowStacking::redrawUncoveredParts (*window);
}
} // namespace

std::function<void (int)> guardedMenuHandler (juce::Component& owner, std::function<void (int)> onResult)
{
    return [safeOwner = juce::Component::SafePointer<juce::Component> (&owner),
            handler = std::move (onResult)] (int result)
    {
        // The menu leaves the screen before what was chosen runs, however long that takes.
        clearFinishedMenus();

        if (safeOwner != nullptr && handler != nullptr)
            handler (result);
    };
}

void showMenuAsync (const MenuModel& menu, juce::Component& owner, std::function<void (int)> onResult)
{
    showMenuAsync (menu, owner, std::move (onResult), juce::PopupMenu::Options().withTargetComponent (owner));
}

void showMenuAsync (const MenuModel& menu, juce::Component& owner, std::function<void (int)> onResult,
                    const juce::PopupMenu::Options& options)
{
    auto popup = menu.toPopupMenu();
    popup.setLookAndFeel (&owner.getLookAndFeel());

    // Keys typed as the menu closes go to what the chosen command opens.
    auto typeAhead = std::make_shared<MenuTypeAhead> (owner);

    for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
        if (auto& item = it.getItem(); item.itemID != 0 && item.subMenu == nullptr && item.customCallback == nullptr)
            item.customCallback = MenuTypeAhead::createPickCallback (typeAhead);

    auto handler = guardedMenuHandler (owner, std::move (onResult));
    popup.showMenuAsync (options, [handler = std::move (handler), typeAhead] (int result)
    {
        handler (result);
        typeAhead->commandRan();
    });
}
