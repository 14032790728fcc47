#pragma once

#include "Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Menu;
class Window;

class MenuItem {
public:
    // The key equivalent is only shown beside the title (the editor's menu
    // names its shortcuts); the keys themselves are handled by the editor.
    MenuItem(std::string title, std::function<void(MenuItem&)> action, std::string keyEquivalent = {});

    const std::string& title() const { return m_title; }
    const std::string& keyEquivalent() const { return m_keyEquivalent; }
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }
    const std::optional<Image>& image() const { return m_image; }
    void setImage(Image i) { m_image = std::move(i); }
    // Target and action in one: what choosing the item does.
    void setAction(std::function<void(MenuItem&)> a) { m_action = std::move(a); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool e) { m_enabled = e; }
    bool isChecked() const { return m_checked; }
    void setChecked(bool c) { m_checked = c; }
    bool isSeparator() const { return m_separator; }
    static std::unique_ptr<MenuItem> separatorItem();

    Menu* menu() const { return m_menu; }
    // Runs the action, as choosing the item does.
    void perform();

private:
    friend class Menu;
    std::string m_title;
    std::function<void(MenuItem&)> m_action;
    std::string m_keyEquivalent;
    std::optional<Image> m_image;
    Menu* m_menu = nullptr;
    int m_tag = 0;
    bool m_enabled = true;
    bool m_checked = false;
    bool m_separator = false;
};

// A list of items. Its delegate is the window a context menu was opened for:
// the opener sets it, the chosen item's action reads it.
class Menu {
public:
    explicit Menu(std::string title = {});
    ~Menu();

    MenuItem& addItem(std::unique_ptr<MenuItem>);
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return m_items; }
    MenuItem* itemWithTag(int tag) const;
    int numberOfItems() const { return int(m_items.size()); }

    Window* delegate() const { return m_delegate; }
    void setDelegate(Window* w) { m_delegate = w; }
    const std::string& title() const { return m_title; }

    // Shows the menu at the mouse without blocking (desktop: a real popup).
    void popUpAtMouse();

private:
    std::string m_title;
    std::vector<std::unique_ptr<MenuItem>> m_items;
    Window* m_delegate = nullptr;
};

}
