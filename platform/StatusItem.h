#pragma once

#include "Image.h"

#include <string>

namespace platform {

class Menu;

// The application's icon in the desktop's system tray, carrying its menu.
// Linux has no global menu bar, so this is where the application menu lives
// whenever a tray exists; where none exists `setVisible(true)` shows nothing
// and callers must offer the menu some other way.
class StatusItem {
public:
    StatusItem();
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // Whether the desktop currently has a tray to put an icon in.
    static bool isSystemTrayAvailable();

    // The menu is not owned; it must outlive the item or be unset first.
    Menu* menu() const { return m_menu; }
    void setMenu(Menu*);
    const Image& image() const { return m_image; }
    void setImage(Image);
    const std::string& toolTip() const { return m_toolTip; }
    void setToolTip(std::string);

    // Asks for the icon, or takes it away; answers whether it is in a tray
    // now. Where none exists yet a backend may show it once one appears.
    bool setVisible(bool);
    bool isVisible() const { return m_visible; }

private:
    void changed();

    Menu* m_menu = nullptr;
    Image m_image;
    std::string m_toolTip;
    bool m_requested = false;
    bool m_visible = false;
};

}
