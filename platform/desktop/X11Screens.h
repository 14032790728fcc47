#pragma once

// The monitors as Qt reads them from RandR, in the system's coordinates.

#include "platform/internal/BackendOnly.h"
#include "platform/Coordinates.h"
#include "platform/Screen.h"

#include <QObject>

#include <functional>
#include <map>
#include <vector>

class QScreen;

namespace platform::desktop {

class X11Screens {
public:
    X11Screens();
    ~X11Screens();

    // Read anew on every call: monitors come and go while the program runs.
    // Element 0 is the primary monitor.
    std::vector<Screen> screens();
    // The primary monitor in X coordinates; all conversions go through it.
    MainScreenPlacement mainPlacement() const;

    Point systemPointFromGlobal(double x, double y) const;

    // Hears once per turn of the loop that monitors were added, removed,
    // moved or resized (Qt reads RandR), with how far a fixed place on the
    // desktop moved in system and in window-server coordinates: both follow
    // the main screen.
    using Changed = std::function<void(Point systemShift, Point serverShift)>;
    void watch(Changed);

private:
    int numberOf(QScreen*);
    void watchScreen(QScreen*);
    void noteChange();
    void reportChange();

    // Numbers stay with a monitor while it is connected.
    std::map<QScreen*, int> m_numbers;
    int m_lastNumber = 0;
    Changed m_changed;
    MainScreenPlacement m_reportedMain;
    bool m_changePending = false;
    QObject m_context;
};

}
