#pragma once

// A platform Menu shown as a Qt context menu.

#include "platform/Geometry.h"

#include <QMenu>

namespace platform {
class Menu;
}

namespace platform::desktop {

class PopUpMenu {
public:
    // Fills the one QMenu anew from `menu` and shows it at `globalX/Y` (X
    // pixels) without waiting; a chosen item's action runs later, from the
    // event loop. Items must live until the menu closes.
    void popUp(Menu& menu, int globalX, int globalY);
    bool isVisible() const { return m_menu.isVisible(); }

private:
    QMenu m_menu;
};

}
