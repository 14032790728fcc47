#include "DesktopStatusItem.h"

#include "QtMenuBuilder.h"

#include "platform/Menu.h"
#include "platform/StatusItem.h"
#include "platform/internal/ImageAccess.h"

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace platform::desktop {

DesktopStatusItem::DesktopStatusItem()
{
    m_icon.setContextMenu(&m_menu);
    // Check marks and the items themselves may have changed since the last
    // time: the menu is filled afresh whenever it opens.
    QObject::connect(&m_menu, &QMenu::aboutToShow, &m_context, [this] {
        fillMenu();
        if (m_opened)
            m_opened();
    });
    // A plain click on the icon opens the same menu; trays differ in which
    // button they give the context menu.
    QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_context, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_item && !m_menu.isVisible())
            m_menu.popup(QCursor::pos());
    });
}

DesktopStatusItem::~DesktopStatusItem()
{
    m_icon.hide();
    m_icon.setContextMenu(nullptr);
}

bool DesktopStatusItem::show(StatusItem& item)
{
    // Shown also without a tray: Qt embeds the icon as soon as one appears,
    // as it does when the panel starts after us at login.
    m_item = &item;
    if (item.image().isValid())
        m_icon.setIcon(QIcon(QPixmap::fromImage(qImageOf(item.image()))));
    m_icon.setToolTip(QString::fromStdString(item.toolTip()));
    fillMenu();
    m_icon.show();
    return isSystemTrayAvailable();
}

void DesktopStatusItem::remove(StatusItem& item)
{
    if (m_item != &item)
        return;
    m_icon.hide();
    m_menu.clear();
    m_item = nullptr;
}

void DesktopStatusItem::fillMenu()
{
    Menu* menu = m_item ? m_item->menu() : nullptr;
    if (menu)
        fillQMenu(m_menu, *menu);
    else
        m_menu.clear();
}

}
