#pragma once

#include "platform/Geometry.h"
#include "platform/Screen.h"

#include <cstddef>
#include <optional>
#include <vector>

// Which screen the mouse is on, and where a dragged window goes so that the
// point grabbed stays under the mouse. Nothing is cached: screens come and go.
class ScreenUtil {
public:
    static bool mouseIsInScreen(const platform::Screen&);
    // The first screen holding the mouse; the last screen when none does
    // (the mouse on a right or top edge line, or in a gap); none without screens.
    static std::optional<platform::Screen> screenWhereMouseIs();
    // The same rule for any point and list of screens.
    static std::optional<platform::Screen> screenHoldingPoint(const std::vector<platform::Screen>&, platform::Point);
    // The height on which a stack whose lowest window has its horizontal
    // centre at `centreX` comes to rest: the bottom of the screen under the
    // mouse when the centre is over that screen, else the bottom of a screen
    // the centre is over (the highest one where screens are stacked), else
    // the mouse's screen after all. A stack never rests in mid-air beside a
    // taller or lower monitor. 0 without screens.
    static float groundBottom(const std::vector<platform::Screen>&, platform::Point mouse, float centreX);
    // A rectangle of r's size moved by whole units so that p (relative to r's
    // origin) lies under the mouse; kept below the main screen's menu bar.
    static platform::Rect alignPointToMouseInRect(platform::Point p, platform::Rect r);
    // The screen a stack whose lowest window has this frame stands on, as an
    // index into `frames`: of the screens above or below it, the one nearest
    // its bottom edge (on a tie the one holding more of its width); the
    // nearest screen of all when none is. Null only without screens.
    static std::optional<std::size_t> screenOfStack(const std::vector<platform::Rect>& frames, platform::Rect bottom);
    // The screens' frames, element 0 the main screen.
    static std::vector<platform::Rect> screenFrames();
};
