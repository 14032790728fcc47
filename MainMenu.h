#pragma once

#include "platform/Image.h"
#include "platform/Menu.h"
#include "platform/StatusItem.h"

#include <memory>

class AppController;

// The application menu, what a menu bar holds on other desktops: a new note,
// bringing back the last flung note, sounds on or off, random or last-chosen
// colours for new notes, remembering where the stacks stand, notes kept in
// front of other programs' windows, starting at login, the web site, the
// about text and quitting. Linux has no global menu bar, so it lives in a
// tray icon where the desktop has a tray; where none shows it, a right-click
// on the head's about button opens it.
class MainMenu {
public:
    // Item tags, so callers and tests find items without matching titles.
    enum Tag {
        NewNoteTag = 1,
        BringBackTag,
        SoundsTag,
        RandomColorsTag,
        RememberLayoutTag,
        StartAtLoginTag,
        WebsiteTag,
        AboutTag,
        QuitTag,
        KeepOnTopTag,
    };

    explicit MainMenu(AppController&);
    ~MainMenu();
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    // The menu with its check marks brought up to date.
    platform::Menu& menu();
    // Puts the menu into the tray when there is one; answers whether it is there.
    bool showInTray(const platform::Image& icon);
    bool isInTray() const { return m_statusItem && m_statusItem->isVisible(); }

    // The check marks, and whether a flung note can be brought back.
    void updateItems();

    void toggleSounds();
    void toggleRandomColors();
    void toggleRememberLayout();
    void toggleStartAtLogin();
    void toggleKeepOnTop();

private:
    platform::MenuItem& addItem(const char* title, Tag, std::function<void()> action);

    AppController& m_controller;
    platform::Menu m_menu;
    std::unique_ptr<platform::StatusItem> m_statusItem;
};
