#pragma once

// The monitors as Qt reads them from RandR, in the system's coordinates, and
// the mapping between points and X pixels on each.
//
// Each monitor has the scale Qt gives it (QT_SCALE_FACTOR,
// QT_SCREEN_SCALE_FACTORS, Xft.dpi, QT_ENABLE_HIGHDPI_SCALING). Points are its
// X pixels divided by its scale, and the monitors are laid out in points
// edge to edge as they touch in pixels, so that two monitors of different
// scales meet without a gap or an overlap in points. Qt's own logical
// coordinates do not: Qt keeps each monitor's top-left corner in pixels.
// "X coordinates" of Coordinates.h are this layout in points; every point in
// it maps to pixels through the monitor it lies on (or the nearest one).

#include "platform/internal/BackendOnly.h"
#include "platform/Coordinates.h"
#include "platform/Screen.h"

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <functional>
#include <map>
#include <vector>

class QScreen;

namespace platform::desktop {

struct Monitor {
    QScreen* screen = nullptr;
    // In X pixels.
    QRect pixels;
    // In points, top-left origin (the X coordinates of Coordinates.h).
    QRectF points;
    // Qt's logical rectangle of the monitor.
    QRectF logical;
    double scale = 1;

    // Through this monitor's mapping, also for points beside it.
    QPointF pixelsFromPoints(QPointF p) const { return pixels.topLeft() + (p - points.topLeft()) * scale; }
    QPointF pointsFromPixels(QPointF x) const { return points.topLeft() + (x - QPointF(pixels.topLeft())) / scale; }
};

class X11Screens {
public:
    X11Screens();
    ~X11Screens();

    // Read anew once per turn of the loop: monitors come and go while the
    // program runs, and Qt hears of that only while the loop runs. A falling
    // stack asks at every step of every window. Element 0 is the primary
    // monitor.
    std::vector<Screen> screens();
    // A new turn of the loop begins: what Qt says may have changed.
    void startTurn();
    // The primary monitor in X coordinates (points); all conversions of
    // Coordinates.h go through it.
    MainScreenPlacement mainPlacement() const;

    // Element 0 is the primary monitor; never empty (one monitor of scale 1
    // when Qt knows none).
    const std::vector<Monitor>& monitors() const;
    // The monitor holding the largest part of a rectangle in X coordinates
    // (points), else the one nearest to its centre.
    Monitor monitorFor(const QRectF& points) const;
    // The monitor holding an X pixel, else the nearest.
    Monitor monitorAtPixel(QPointF pixel) const;
    // The finest scale of all monitors.
    double finestScale() const;

    // Qt's logical global coordinates (mouse events, QCursor) to X pixels.
    QPointF pixelsFromLogical(QPointF logical) const;
    // X pixels to Qt's logical global coordinates (menus, Qt's own idea of
    // a window's geometry).
    QPointF logicalFromPixels(QPointF pixel) const;
    QRect logicalFromPixels(const QRect& pixels) const;
    // X pixels to X coordinates (points) and to system coordinates.
    QPointF pointsFromPixels(QPointF pixel) const;
    Point systemPointFromPixels(QPointF pixel) const;

    // Called once per turn of the loop after the monitors or their scales
    // changed, before the watcher below.
    void onChange(std::function<void()>);

    // Hears once per turn of the loop that monitors were added, removed,
    // moved or resized (Qt reads RandR), with how far a fixed place on the
    // desktop moved in system and in window-server coordinates: both follow
    // the main screen.
    using Changed = std::function<void(Point systemShift, Point serverShift)>;
    void watch(Changed);

private:
    int numberOf(QScreen*);
    void refresh() const;
    void watchScreen(QScreen*);
    void noteChange();
    void reportChange();

    // Numbers stay with a monitor while it is connected.
    std::map<QScreen*, int> m_numbers;
    int m_lastNumber = 0;
    mutable std::vector<Monitor> m_monitors;
    mutable bool m_stale = true;
    std::vector<Screen> m_screens;
    bool m_screensKnown = false;
    std::function<void()> m_scalesChanged;
    Changed m_changed;
    MainScreenPlacement m_reportedMain;
    bool m_changePending = false;
    QObject m_context;
};

}
