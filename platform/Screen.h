#pragma once

#include "Geometry.h"

namespace platform {

// One monitor, in the system's coordinates. `number` identifies the monitor
// for as long as it is connected.
struct Screen {
    int number = 0;
    Rect frame;
    Rect visibleFrame;
    friend bool operator==(const Screen&, const Screen&) = default;
};

}
