#include "X11Screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform::desktop {

X11Screens::X11Screens()
{
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &m_context, [this](QScreen* s) { m_numbers.erase(s); });
}

X11Screens::~X11Screens() = default;

int X11Screens::numberOf(QScreen* screen)
{
    auto [it, inserted] = m_numbers.try_emplace(screen, 0);
    if (inserted)
        it->second = ++m_lastNumber;
    return it->second;
}

MainScreenPlacement X11Screens::mainPlacement() const
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    const QRect g = primary->geometry();
    return {float(g.x()), float(g.y()), float(g.width()), float(g.height())};
}

std::vector<Screen> X11Screens::screens()
{
    std::vector<Screen> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return out;
    const MainScreenPlacement main = mainPlacement();
    auto add = [&](QScreen* s) {
        const QRect g = s->geometry();
        const QRect a = s->availableGeometry();
        out.push_back({numberOf(s), systemRectFromX(main, g.x(), g.y(), g.width(), g.height()),
            systemRectFromX(main, a.x(), a.y(), a.width(), a.height())});
    };
    add(primary);
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary)
            add(s);
    return out;
}

Point X11Screens::systemPointFromGlobal(double x, double y) const
{
    return systemPointFromX(mainPlacement(), float(x), float(y));
}

}
