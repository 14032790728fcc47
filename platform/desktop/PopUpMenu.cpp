#include "PopUpMenu.h"

#include "platform/Menu.h"
#include "platform/internal/ImageAccess.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>

namespace platform::desktop {

void PopUpMenu::popUp(Menu& menu, int globalX, int globalY)
{
    // One QMenu, rebuilt each time: nothing is left behind for Qt's deferred
    // deletion, which our own run loop never reaches.
    m_menu.hide();
    m_menu.clear();
    m_menu.setTitle(QString::fromStdString(menu.title()));
    for (const auto& item : menu.items()) {
        if (item->isSeparator()) {
            m_menu.addSeparator();
            continue;
        }
        QAction* action = m_menu.addAction(QString::fromStdString(item->title()));
        if (const auto& image = item->image(); image && image->isValid())
            action->setIcon(QIcon(QPixmap::fromImage(qImageOf(*image))));
        action->setEnabled(item->isEnabled());
        if (item->isChecked()) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        MenuItem* target = item.get();
        QObject::connect(action, &QAction::triggered, action, [target] { target->perform(); });
    }
    m_menu.popup(QPoint(globalX, globalY));
}

}
