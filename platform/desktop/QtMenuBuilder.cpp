#include "QtMenuBuilder.h"

#include "platform/Menu.h"
#include "platform/internal/ImageAccess.h"

#include <QAction>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace platform::desktop {

void fillQMenu(QMenu& target, const Menu& menu)
{
    // Actions are deleted at once by clear(): Qt's deferred deletion is never
    // reached from our own run loop.
    target.clear();
    for (const auto& item : menu.items()) {
        if (item->isSeparator()) {
            target.addSeparator();
            continue;
        }
        QString title = QString::fromStdString(item->title());
        // Qt shows what follows a tab as the item's shortcut, right-aligned.
        if (!item->keyEquivalent().empty())
            title += QLatin1Char('\t') + QString::fromStdString(item->keyEquivalent());
        QAction* action = target.addAction(title);
        if (const auto& image = item->image(); image && image->isValid())
            action->setIcon(QIcon(QPixmap::fromImage(qImageOf(*image))));
        action->setEnabled(item->isEnabled());
        if (item->isChecked()) {
            action->setCheckable(true);
            action->setChecked(true);
            // Qt's styles show a checked item's picture in a faint frame
            // instead of a tick, easily missed: its title goes bold as well.
            if (!action->icon().isNull()) {
                QFont font = action->font();
                font.setBold(true);
                action->setFont(font);
            }
        }
        MenuItem* itemToPerform = item.get();
        QObject::connect(action, &QAction::triggered, action, [itemToPerform] { itemToPerform->perform(); });
    }
}

}
