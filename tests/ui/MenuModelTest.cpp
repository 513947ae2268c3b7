/*
 * Checks a menu described as plain data, its conversion to a juce::PopupMenu and the delivery of
 * the user's choice. One sample menu feeds the tests: it is queried directly, converted and
 * flattened for comparison, and finally opened for real. The last two tests cover lifetime, since
 * a result may arrive after the component that asked for it is gone. Opening a menu is
 * asynchronous, so that test must pump messages before each check.
 */
#include "ui/MenuModel.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
    // The six top-level entries cover a header, a disabled and a ticked action, a separator, a
    // filled submenu and a disabled empty one. The tests below depend on this order and on the
    // ids, so a change here means changing their expected lists too.
    MenuModel sampleMenu()
    {
        MenuModel sizes;
        sizes.addItem (21, "Small").addItem (22, "Large", true, true);

        MenuModel menu;
        menu.addHeader ("LAYOUTS")
            .addItem (1, "Save changes", false)
            .addItem (2, "Set as default", true, true)
            .addSeparator()
            .addSubMenu ("Size", sizes)
            .addSubMenu ("Empty", MenuModel(), false);
        return menu;
    }

    /** One item of a framework menu, flattened for comparison. */
    struct Seen
    {
        int id;
        juce::String text;
        bool enabled, ticked, separator, header, hasSubMenu;

        bool operator== (const Seen&) const = default;
    };

    // The iterator walks one level only, so a submenu shows up as a single entry with hasSubMenu
    // set. Its own items need a second call on the submenu.
    std::vector<Seen> itemsOf (const juce::PopupMenu& popup)
    {
        std::vector<Seen> seen;

        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        {
            const auto& item = it.getItem();
            seen.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSeparator,
                              item.isSectionHeader, item.subMenu != nullptr });
        }

        return seen;
    }

    // Lets GoogleTest print readable values when a comparison fails. It must stay in the same
    // namespace as Seen, because that is where argument-dependent lookup finds it.
    std::ostream& operator<< (std::ostream& os, const Seen& s)
    {
        return os << s.id << " '" << s.text << "' e" << s.enabled << " t" << s.ticked << " s" << s.separator
                  << " h" << s.header << " m" << s.hasSubMenu;
    }
}

TEST (MenuModelTest, ItemsAreKeptAsDataInOrder)
{
    const auto menu = sampleMenu();
    ASSERT_EQ (menu.size(), 6);
    EXPECT_FALSE (menu.isEmpty());
    EXPECT_TRUE (MenuModel().isEmpty());

    EXPECT_EQ (menu.getTexts(), juce::StringArray ({ "LAYOUTS", "Save changes", "Set as default", "---", "Size", "Empty" }));

    const auto& items = menu.getItems();
    EXPECT_TRUE (items[0].isHeader());
    EXPECT_TRUE (items[1].isAction());
    EXPECT_FALSE (items[1].enabled);
    EXPECT_FALSE (items[1].ticked);
    EXPECT_TRUE (items[2].ticked);
    EXPECT_TRUE (items[3].isSeparator());
    EXPECT_TRUE (items[4].isSubMenu());
    ASSERT_EQ (items[4].subItems.size(), 2u);
    EXPECT_EQ (items[4].subItems[1].text, "Large");
    EXPECT_TRUE (items[4].subItems[1].ticked);
    EXPECT_FALSE (items[5].enabled);
    EXPECT_TRUE (items[5].subItems.empty());
}

TEST (MenuModelTest, ItemsAreFoundByIdAndTextAlsoInSubmenus)
{
    const auto menu = sampleMenu();

    ASSERT_NE (menu.findItem (22), nullptr);
    EXPECT_EQ (menu.findItem (22)->text, "Large");
    EXPECT_EQ (menu.findItem (2)->text, "Set as default");
    EXPECT_EQ (menu.findItem (99), nullptr);
    EXPECT_EQ (menu.findItem (0), nullptr); // headers, separators and submenus carry no id

    ASSERT_NE (menu.findItemByText ("Small"), nullptr);
    EXPECT_EQ (menu.findItemByText ("Small")->id, 21);
    EXPECT_TRUE (menu.findItemByText ("Size")->isSubMenu());
    EXPECT_TRUE (menu.findItemByText ("LAYOUTS")->isHeader());
    // getTexts() lists a separator as "---", but that is only how it is shown there and not a text
    // that can be searched for. The next line shows that the search respects case.
    EXPECT_EQ (menu.findItemByText ("---"), nullptr);
    EXPECT_EQ (menu.findItemByText ("small"), nullptr);
}

TEST (MenuModelTest, TheFrameworkMenuHasTheSameItems)
{
    // The model is a temporary that is destroyed at the end of this statement, so the framework
    // menu has to hold its own copies of the texts and submenus.
    const auto popup = sampleMenu().toPopupMenu();

    const std::vector<Seen> expected {
        { 0, "LAYOUTS", true, false, false, true, false },
        { 1, "Save changes", false, false, false, false, false },
        { 2, "Set as default", true, true, false, false, false },
        { 0, "", true, false, true, false, false },
        { 0, "Size", true, false, false, false, true },
        { 0, "Empty", false, false, false, false, true },
    };

    const auto seen = itemsOf (popup);
    ASSERT_EQ (seen.size(), expected.size());

    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ (seen[i], expected[i]) << "item " << i;

    juce::PopupMenu::MenuItemIterator it (popup);

    // The iterator stands before the first entry until next() is called, so five calls reach the
    // fifth entry, "Size".
    for (int i = 0; i < 5; ++i)
        it.next();

    const auto sub = itemsOf (*it.getItem().subMenu);
    ASSERT_EQ (sub.size(), 2u);
    EXPECT_EQ (sub[0], (Seen { 21, "Small", true, false, false, false, false }));
    EXPECT_EQ (sub[1], (Seen { 22, "Large", true, true, false, false, false }));
}

TEST (MenuModelTest, TheHandlerRunsOnlyWhileItsOwnerLives)
{
    std::vector<int> results;
    auto owner = std::make_unique<juce::Component>();
    const auto handler = guardedMenuHandler (*owner, [&] (int id) { results.push_back (id); });

    handler (3);
    // Id 0 means the menu was dismissed without a choice, and the handler must hear of that as
    // well.
    handler (0);
    EXPECT_EQ (results, (std::vector<int> { 3, 0 }));

    owner.reset();
    handler (4);
    EXPECT_EQ (results, (std::vector<int> { 3, 0 }));

    juce::Component other;
    guardedMenuHandler (other, {}) (5); // an empty handler is never called
}

TEST (MenuModelTest, AShownMenuReportsItsDismissalOnlyToALivingOwner)
{
    // The menu opens inside a parent component rather than as a window of its own, so the test
    // needs no window manager.
    juce::Component parent;
    parent.setBounds (0, 0, 400, 300);

    auto owner = std::make_unique<juce::Component>();
    owner->setBounds (10, 10, 80, 20);
    parent.addAndMakeVisible (*owner);

    const auto options = juce::PopupMenu::Options().withTargetComponent (*owner).withParentComponent (&parent);
    // The owner is already one child of the parent, so a count above 1 means that the menu has
    // been added beside it.
    auto menuIsOpen = [&parent] { return parent.getNumChildComponents() > 1; };

    std::vector<int> results;
    showMenuAsync (sampleMenu(), *owner, [&] (int id) { results.push_back (id); }, options);
    ASSERT_TRUE (tonefold::test::runMessagesUntil (menuIsOpen, 5000));
    // Returns true only if a menu was open. The result 0 comes later through the message queue,
    // hence the wait that follows.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return ! results.empty(); }, 5000));
    EXPECT_EQ (results, (std::vector<int> { 0 }));

    // Removes the 0 from the first round, which would otherwise look like a call after the owner's
    // death.
    results.clear();
    showMenuAsync (sampleMenu(), *owner, [&] (int id) { results.push_back (id); }, options);
    ASSERT_TRUE (tonefold::test::runMessagesUntil (menuIsOpen, 5000));
    owner.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (tonefold::test::runMessagesUntil ([&] { return ! menuIsOpen(); }, 5000));
    // Runs the queue a little longer, so that a callback still on its way would reach results
    // before the check.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (results.empty());
}
