#pragma once

// The application menu's icon in the system tray (QSystemTrayIcon), with its
// menu filled from a platform Menu each time it opens.

#include "platform/internal/BackendOnly.h"
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

namespace platform {
class StatusItem;
}

namespace platform::desktop {

class DesktopStatusItem {
public:
    DesktopStatusItem();
    ~DesktopStatusItem();

    static bool isSystemTrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }
    // Shows the icon for `item`, or brings it up to date; answers whether it
    // is in a tray.
    bool show(StatusItem& item);
    void remove(StatusItem& item);
    // Hears each time the user opens the menu: the user turned to us.
    void setOpened(std::function<void()> opened) { m_opened = std::move(opened); }

private:
    void fillMenu();

    QSystemTrayIcon m_icon;
    QMenu m_menu;
    StatusItem* m_item = nullptr;
    std::function<void()> m_opened;
    QObject m_context;
};

}
