#include "X11Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace platform::desktop {

X11Screens::X11Screens()
{
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &m_context, [this](QScreen* s) { m_numbers.erase(s); });
}

X11Screens::~X11Screens() = default;

void X11Screens::watch(Changed changed)
{
    m_changed = std::move(changed);
    m_reportedMain = mainPlacement();
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &m_context, [this](QScreen* s) {
        watchScreen(s);
        noteChange();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &m_context, [this](QScreen*) { noteChange(); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &m_context, [this](QScreen*) { noteChange(); });
    for (QScreen* s : QGuiApplication::screens())
        watchScreen(s);
}

void X11Screens::watchScreen(QScreen* screen)
{
    QObject::connect(screen, &QScreen::geometryChanged, &m_context, [this](const QRect&) { noteChange(); });
}

void X11Screens::noteChange()
{
    // One change of the monitors comes as several signals: reported once,
    // when Qt has them all.
    if (m_changePending)
        return;
    m_changePending = true;
    QTimer::singleShot(0, &m_context, [this] { reportChange(); });
}

void X11Screens::reportChange()
{
    m_changePending = false;
    const MainScreenPlacement before = m_reportedMain;
    const MainScreenPlacement now = mainPlacement();
    m_reportedMain = now;
    const Point systemShift{before.x - now.x, (now.y + now.height) - (before.y + before.height)};
    const Point serverShift{before.x - now.x, before.y - now.y};
    if (m_changed)
        m_changed(systemShift, serverShift);
}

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
