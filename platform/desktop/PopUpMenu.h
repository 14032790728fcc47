#pragma once

// A platform Menu shown as a Qt context menu.

#include "platform/internal/BackendOnly.h"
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
    //
    // Not QMenu::exec: its nested loop would pause our timers but still run
    // the socket and signal notifiers, so a command request or the end of the
    // session would be handled from inside the menu. Notes go on falling
    // under an open menu instead; the choice goes to the window the menu was
    // opened on, and to none once that window is gone.
    void popUp(Menu& menu, int globalX, int globalY);
    bool isVisible() const { return m_menu.isVisible(); }

private:
    QMenu m_menu;
};

}
