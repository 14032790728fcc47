#include "X11Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace platform::desktop {

namespace {

// Qt gives a monitor's size divided by its scale, rounded; of the pixel
// counts that round to it, the one at or just below the size times the scale
// (1280 at 2 is 640: 1280, not 1279; 2560 at 1.5 is given as 1707: 2560,
// not 2561).
int pixelLength(int logical, double scale)
{
    if (scale == 1)
        return logical;
    int pixels = int(std::floor(logical * scale + 1e-6));
    if (std::lround(pixels / scale) != logical)
        ++pixels;
    return std::max(1, pixels);
}

// Monitors whose pixel edges lie this close are taken to touch (the rounding
// above may miss by one).
constexpr int touchSlack = 2;

bool overlap(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

// Half-open: a point on the edge between two monitors belongs to the right
// or lower one.
bool holds(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

double distanceSquared(const QRectF& r, QPointF p)
{
    const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return dx * dx + dy * dy;
}

template <typename Inside, typename Distance>
const Monitor& pick(const std::vector<Monitor>& monitors, Inside inside, Distance distance)
{
    for (const Monitor& m : monitors)
        if (inside(m))
            return m;
    const Monitor* best = &monitors.front();
    for (const Monitor& m : monitors)
        if (distance(m) < distance(*best))
            best = &m;
    return *best;
}

// Lays the monitors out in points: one that touches another on its left (or
// above) starts where that one ends in points.
void layOutPoints(std::vector<Monitor>& monitors)
{
    for (Monitor& m : monitors)
        m.points = QRectF(m.pixels.x() / m.scale, m.pixels.y() / m.scale, m.pixels.width() / m.scale,
            m.pixels.height() / m.scale);
    std::vector<Monitor*> byLeft, byTop;
    for (Monitor& m : monitors) {
        byLeft.push_back(&m);
        byTop.push_back(&m);
    }
    std::sort(byLeft.begin(), byLeft.end(), [](auto* a, auto* b) { return a->pixels.x() < b->pixels.x(); });
    std::sort(byTop.begin(), byTop.end(), [](auto* a, auto* b) { return a->pixels.y() < b->pixels.y(); });
    for (Monitor* m : byLeft)
        for (Monitor* left : byLeft)
            if (left != m && left->pixels.x() + left->pixels.width() == m->pixels.x()
                && overlap(left->pixels.y(), left->pixels.bottom() + 1, m->pixels.y(), m->pixels.bottom() + 1))
                m->points.moveLeft(left->points.right());
    for (Monitor* m : byTop)
        for (Monitor* above : byTop)
            if (above != m && above->pixels.y() + above->pixels.height() == m->pixels.y()
                && overlap(above->pixels.x(), above->pixels.right() + 1, m->pixels.x(), m->pixels.right() + 1))
                m->points.moveTop(above->points.bottom());
}

// Closes the gaps the rounding of Qt's sizes leaves between touching monitors.
void snapEdges(std::vector<Monitor>& monitors)
{
    for (Monitor& m : monitors) {
        for (const Monitor& other : monitors) {
            if (&other == &m)
                continue;
            const int right = m.pixels.x() + m.pixels.width();
            if (right != other.pixels.x() && std::abs(right - other.pixels.x()) <= touchSlack)
                m.pixels.setWidth(other.pixels.x() - m.pixels.x());
            const int bottom = m.pixels.y() + m.pixels.height();
            if (bottom != other.pixels.y() && std::abs(bottom - other.pixels.y()) <= touchSlack)
                m.pixels.setHeight(other.pixels.y() - m.pixels.y());
        }
    }
}

}

X11Screens::X11Screens()
{
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &m_context, [this](QScreen* s) {
        m_numbers.erase(s);
        noteChange();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &m_context, [this](QScreen* s) {
        watchScreen(s);
        noteChange();
    });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &m_context, [this](QScreen*) { noteChange(); });
    for (QScreen* s : QGuiApplication::screens())
        watchScreen(s);
}

X11Screens::~X11Screens() = default;

void X11Screens::watch(Changed changed)
{
    m_changed = std::move(changed);
    m_reportedMain = mainPlacement();
}

void X11Screens::onChange(std::function<void()> changed) { m_scalesChanged = std::move(changed); }

void X11Screens::watchScreen(QScreen* screen)
{
    QObject::connect(screen, &QScreen::geometryChanged, &m_context, [this](const QRect&) { noteChange(); });
    // A new Xft.dpi arrives as a new logical DPI, and with it a new scale.
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, &m_context, [this](qreal) { noteChange(); });
    // A panel that takes room changes what screens() says, and nothing else.
    QObject::connect(screen, &QScreen::availableGeometryChanged, &m_context, [this](const QRect&) { m_screensKnown = false; });
}

void X11Screens::noteChange()
{
    m_stale = true;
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
    m_stale = true;
    if (m_scalesChanged)
        m_scalesChanged();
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

void X11Screens::refresh() const
{
    m_stale = false;
    m_monitors.clear();
    QScreen* primary = QGuiApplication::primaryScreen();
    auto add = [&](QScreen* s) {
        Monitor m;
        m.screen = s;
        m.scale = s->devicePixelRatio() > 0 ? s->devicePixelRatio() : 1;
        const QRect g = s->geometry();
        m.logical = g;
        m.pixels = QRect(g.x(), g.y(), pixelLength(g.width(), m.scale), pixelLength(g.height(), m.scale));
        m_monitors.push_back(m);
    };
    if (primary)
        add(primary);
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary)
            add(s);
    if (m_monitors.empty()) {
        Monitor none;
        none.pixels = none.logical.toRect();
        m_monitors.push_back(none);
    }
    snapEdges(m_monitors);
    layOutPoints(m_monitors);
}

const std::vector<Monitor>& X11Screens::monitors() const
{
    // Qt tells of new monitors only once the loop runs; one asked for that
    // Qt knows nothing of yet would keep a stale layout.
    if (m_stale || m_monitors.size() != std::size_t(std::max<qsizetype>(1, QGuiApplication::screens().size())))
        refresh();
    return m_monitors;
}

MainScreenPlacement X11Screens::mainPlacement() const
{
    const QRectF p = monitors().front().points;
    return {float(p.x()), float(p.y()), float(p.width()), float(p.height())};
}

void X11Screens::startTurn()
{
    m_stale = true;
    m_screensKnown = false;
}

std::vector<Screen> X11Screens::screens()
{
    if (m_screensKnown && !m_stale)
        return m_screens;
    std::vector<Screen> out;
    if (!QGuiApplication::primaryScreen())
        return out;
    const MainScreenPlacement main = mainPlacement();
    for (const Monitor& m : monitors()) {
        const QRect a = m.screen->availableGeometry();
        // The available area in pixels, then in this monitor's points.
        const QPointF topLeft = m.pointsFromPixels(m.pixels.topLeft() + (a.topLeft() - m.logical.topLeft()) * m.scale);
        const QSizeF size = QSizeF(pixelLength(a.width(), m.scale), pixelLength(a.height(), m.scale)) / m.scale;
        // A monitor's own width in points may be fractional (2560 pixels at
        // 1.5 are 1706.67 points); the whole area then reaches its edge.
        const QSizeF fits = a.size() == m.logical.size().toSize() ? m.points.size() : size;
        out.push_back({numberOf(m.screen),
            systemRectFromX(main, float(m.points.x()), float(m.points.y()), float(m.points.width()),
                float(m.points.height())),
            systemRectFromX(main, float(topLeft.x()), float(topLeft.y()), float(fits.width()), float(fits.height()))});
    }
    m_screens = out;
    m_screensKnown = true;
    return out;
}

Monitor X11Screens::monitorFor(const QRectF& points) const
{
    const std::vector<Monitor>& all = monitors();
    const Monitor* best = nullptr;
    double bestArea = 0;
    for (const Monitor& m : all) {
        const QRectF common = m.points.intersected(points);
        const double area = common.width() * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = &m;
        }
    }
    if (best)
        return *best;
    const QPointF centre = points.center();
    return pick(
        all, [&](const Monitor& m) { return holds(m.points, centre); },
        [&](const Monitor& m) { return distanceSquared(m.points, centre); });
}

Monitor X11Screens::monitorAtPixel(QPointF pixel) const
{
    return pick(
        monitors(), [&](const Monitor& m) { return holds(QRectF(m.pixels), pixel); },
        [&](const Monitor& m) { return distanceSquared(QRectF(m.pixels), pixel); });
}

double X11Screens::finestScale() const
{
    double finest = 1;
    for (const Monitor& m : monitors())
        finest = std::max(finest, m.scale);
    return finest;
}

QPointF X11Screens::pixelsFromLogical(QPointF logical) const
{
    // Qt's logical rectangles lie each inside its monitor's pixels and never
    // overlap; Qt maps a pixel through the monitor that holds it.
    const Monitor& m = pick(
        monitors(), [&](const Monitor& m) { return holds(m.logical, logical); },
        [&](const Monitor& m) { return distanceSquared(m.logical, logical); });
    return m.pixels.topLeft() + (logical - m.logical.topLeft()) * m.scale;
}

QPointF X11Screens::logicalFromPixels(QPointF pixel) const
{
    const Monitor& m = monitorAtPixel(pixel);
    return m.logical.topLeft() + (pixel - QPointF(m.pixels.topLeft())) / m.scale;
}

QRect X11Screens::logicalFromPixels(const QRect& pixels) const
{
    const QPointF topLeft = logicalFromPixels(QPointF(pixels.topLeft()));
    return QRectF(topLeft, QSizeF(pixels.size()) / monitorAtPixel(pixels.topLeft()).scale).toAlignedRect();
}

QPointF X11Screens::pointsFromPixels(QPointF pixel) const { return monitorAtPixel(pixel).pointsFromPixels(pixel); }

Point X11Screens::systemPointFromPixels(QPointF pixel) const
{
    const QPointF p = pointsFromPixels(pixel);
    return systemPointFromX(mainPlacement(), float(p.x()), float(p.y()));
}

}
