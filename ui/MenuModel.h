#pragma once

#include <JuceHeader.h>

#include <functional>
#include <vector>

/** A pop-up menu as plain data (items with ids, texts, enabled and ticked flags, separators,
    section headers and submenus), so that every menu of the program is built by a function that
    tests can read without showing anything. showMenuAsync turns it into a juce::PopupMenu. */
class MenuModel final
{
public:
    struct Item
    {
        enum class Kind
        {
            action,
            separator,
            header,
            subMenu
        };

        Kind kind = Kind::action;
        int id = 0;                 // the result of choosing it; never 0, which means "dismissed"
        juce::String text;
        bool enabled = true;
        bool ticked = false;
        std::vector<Item> subItems; // a submenu's items

        bool isAction() const noexcept      { return kind == Kind::action; }
        bool isSeparator() const noexcept   { return kind == Kind::separator; }
        bool isHeader() const noexcept      { return kind == Kind::header; }
        bool isSubMenu() const noexcept     { return kind == Kind::subMenu; }
    };

    MenuModel() = default;

    /** id must not be 0. */
    MenuModel& addItem (int id, const juce::String& text, bool enabled = true, bool ticked = false);
    MenuModel& addSeparator();
    MenuModel& addHeader (const juce::String& text);
    MenuModel& addSubMenu (const juce::String& text, const MenuModel& subMenu, bool enabled = true, bool ticked = false);

    const std::vector<Item>& getItems() const noexcept   { return items; }
    bool isEmpty() const noexcept                         { return items.empty(); }
    int size() const noexcept                             { return (int) items.size(); }

    /** The first action item with the id, searching submenus depth first; null when none. */
    const Item* findItem (int id) const;

    /** The first item of any kind with exactly that text, searching submenus depth first. */
    const Item* findItemByText (const juce::String& text) const;

    /** The texts of the top-level items in order, separators as "---". */
    juce::StringArray getTexts() const;

    juce::PopupMenu toPopupMenu() const;

private:
    std::vector<Item> items;

    JUCE_LEAK_DETECTOR (MenuModel)
};

/** The callback showMenuAsync gives the framework: it calls onResult (the chosen id, 0 when the
    menu was dismissed) only while owner still exists, and never when onResult is empty. */
std::function<void (int)> guardedMenuHandler (juce::Component& owner, std::function<void (int)> onResult);

/** Shows the menu below owner (or where options place it) in owner's look and feel, and calls
    onResult through guardedMenuHandler once it closes. Message thread. */
void showMenuAsync (const MenuModel& menu, juce::Component& owner, std::function<void (int)> onResult);
void showMenuAsync (const MenuModel& menu, juce::Component& owner, std::function<void (int)> onResult,
                    const juce::PopupMenu::Options& options);
