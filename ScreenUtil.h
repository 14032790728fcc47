#pragma once

#include "platform/Geometry.h"
#include "platform/Screen.h"

#include <optional>

// Which screen the mouse is on, and where a dragged window goes so that the
// point grabbed stays under the mouse. Nothing is cached: screens come and go.
class ScreenUtil {
public:
    static bool mouseIsInScreen(const platform::Screen&);
    // The first screen holding the mouse; the last screen when none does
    // (the mouse on a right or top edge line, or in a gap); none without screens.
    static std::optional<platform::Screen> screenWhereMouseIs();
    // A rectangle of r's size moved by whole units so that p (relative to r's
    // origin) lies under the mouse; kept below the main screen's menu bar.
    static platform::Rect alignPointToMouseInRect(platform::Point p, platform::Rect r);
};
