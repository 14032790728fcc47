#pragma once

// The monitors as Qt reads them from RandR, in the system's coordinates.

#include "platform/internal/BackendOnly.h"
#include "platform/Coordinates.h"
#include "platform/Screen.h"

#include <QObject>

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

private:
    int numberOf(QScreen*);

    // Numbers stay with a monitor while it is connected.
    std::map<QScreen*, int> m_numbers;
    int m_lastNumber = 0;
    QObject m_context;
};

}
