#include "PopUpMenu.h"

#include "QtMenuBuilder.h"

#include "platform/Menu.h"

namespace platform::desktop {

void PopUpMenu::popUp(Menu& menu, int globalX, int globalY)
{
    // One QMenu, rebuilt each time: nothing is left behind for Qt's deferred
    // deletion, which our own run loop never reaches.
    m_menu.hide();
    m_menu.setTitle(QString::fromStdString(menu.title()));
    fillQMenu(m_menu, menu);
    m_menu.popup(QPoint(globalX, globalY));
}

}
