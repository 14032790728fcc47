#include "QtMenuBuilder.h"

#include "platform/Menu.h"
#include "platform/internal/ImageAccess.h"

#include <QAction>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <cmath>

namespace platform::desktop {

namespace {

// Qt enlarges an icon smaller than the menu's icon size at a scale above 1
// (a 12-point swatch drawn at 24 pixels shown at 32): one as large as that
// size, the image in its middle on whole pixels, is shown as it is.
QIcon iconFor(const Image& image, int side)
{
    const QImage& pixels = qImageOf(image);
    const QSizeF points = pixels.deviceIndependentSize();
    if (points.width() >= side && points.height() >= side)
        return QIcon(QPixmap::fromImage(pixels));
    const double scale = pixels.devicePixelRatio();
    QImage canvas(int(std::lround(side * scale)), int(std::lround(side * scale)), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // Pixel on pixel: the canvas takes its ratio only once drawn into.
    QImage raw = pixels;
    raw.setDevicePixelRatio(1);
    QPainter painter(&canvas);
    painter.drawImage(QPoint((canvas.width() - raw.width()) / 2, (canvas.height() - raw.height()) / 2), raw);
    painter.end();
    canvas.setDevicePixelRatio(scale);
    return QIcon(QPixmap::fromImage(canvas));
}

}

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
            action->setIcon(iconFor(*image, target.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &target)));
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
