#pragma once

// The one way a platform Menu becomes the items of a QMenu, shared by the
// context menus and the tray icon's menu so that both show the same icons,
// check marks and disabled items.

#include "platform/internal/BackendOnly.h"

class QMenu;

namespace platform {
class Menu;
}

namespace platform::desktop {

// Replaces the actions of `target` with one for each item of `menu`; a
// triggered action performs its item, which must outlive the QMenu's use.
void fillQMenu(QMenu& target, const Menu& menu);

}
