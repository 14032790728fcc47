/*
 * Builds menus out of items, runs an item's action, and hands a menu to the application's backend
 * to be shown. A menu owns its items, and addItem makes each point back to it. An action can thus
 * reach the menu, and its delegate, from the item it is given.
 */
#include "Menu.h"

#include "Application.h"
#include "Backend.h"

namespace platform {

MenuItem::MenuItem(std::string title, std::function<void(MenuItem&)> action, std::string keyEquivalent)
    : m_title(std::move(title))
    , m_action(std::move(action))
    , m_keyEquivalent(std::move(keyEquivalent))
{
}

std::unique_ptr<MenuItem> MenuItem::separatorItem()
{
    auto item = std::make_unique<MenuItem>(std::string(), nullptr);
    item->m_separator = true;
    item->m_enabled = false;
    return item;
}

void MenuItem::perform()
{
    // A separator does nothing even if it was enabled and given an action later.
    if (m_separator || !m_enabled || !m_action)
        return;
    m_action(*this);
}

Menu::Menu(std::string title)
    : m_title(std::move(title))
{
}

Menu::~Menu() = default;

MenuItem& Menu::addItem(std::unique_ptr<MenuItem> item)
{
    // Must precede the move, which leaves item null.
    item->m_menu = this;
    m_items.push_back(std::move(item));
    return *m_items.back();
}

MenuItem* Menu::itemWithTag(int tag) const
{
    // The first match wins. Tags start at 0, so asking for 0 finds the first untagged item,
    // separators included.
    for (const auto& item : m_items) {
        if (item->tag() == tag)
            return item.get();
    }
    return nullptr;
}

void Menu::popUpAtMouse()
{
    // Without an application there is no screen to show it on.
    if (!Application::exists())
        return;
    Application& app = Application::shared();
    app.backend().popUpMenu(*this, app.mouseLocation());
}

}
