#pragma once

// The one place where the X server's coordinates meet the system's.
//
// X: origin at the top-left of the root window, y downwards, in points: each
// monitor's pixels divided by its scale, the monitors laid edge to edge as
// they touch in pixels (the desktop backend's X11Screens maps these to the
// X server's pixels). At scale 1 they are the X server's pixels.
// System: origin at the bottom-left of the main screen (the primary RandR
// monitor, element 0 of Application::screens()), y upwards.
// Window-server space: origin at the top-left of the main screen, y downwards.
//
// With the main screen at X rectangle (mx, my, mw, mh):
//   system point   (x, y)  = (X.x - mx, (my + mh) - X.y)
//   system rect    (x, y, w, h) = (X.x - mx, (my + mh) - (X.y + h), w, h)
//   server point   (x, y)  = (X.x - mx, X.y - my)
//   server from system: (x, mh - y)

#include "Geometry.h"

namespace platform {

struct MainScreenPlacement {
    float x = 0, y = 0, width = 0, height = 0; // the main screen in X coordinates
};

inline Point systemPointFromX(const MainScreenPlacement& m, float xx, float xy) { return {xx - m.x, (m.y + m.height) - xy}; }
inline Point xPointFromSystem(const MainScreenPlacement& m, Point p) { return {p.x + m.x, (m.y + m.height) - p.y}; }
inline Rect systemRectFromX(const MainScreenPlacement& m, float xx, float xy, float w, float h)
{
    return makeRect(xx - m.x, (m.y + m.height) - (xy + h), w, h);
}
// The top-left corner of a system rectangle, in X coordinates.
inline Point xTopLeftFromSystem(const MainScreenPlacement& m, const Rect& r) { return {r.minX() + m.x, (m.y + m.height) - r.maxY()}; }
inline Point serverPointFromSystem(const MainScreenPlacement& m, Point p) { return {p.x, m.height - p.y}; }

}
