#include "ScreenUtil.h"

#include "platform/Application.h"

#include <cmath>
#include <vector>

namespace {

// Room for the menu bar and a little more: a dragged window's bottom edge
// never goes closer than this to the top of the main screen.
constexpr float menuBarHeight = 22;
constexpr float menuBarMargin = 5;

}

bool ScreenUtil::mouseIsInScreen(const platform::Screen& screen)
{
    return platform::pointInRect(platform::Application::shared().mouseLocation(), screen.frame);
}

std::optional<platform::Screen> ScreenUtil::screenWhereMouseIs()
{
    return screenHoldingPoint(platform::Application::shared().screens(), platform::Application::shared().mouseLocation());
}

std::optional<platform::Screen> ScreenUtil::screenHoldingPoint(const std::vector<platform::Screen>& screens,
                                                               platform::Point p)
{
    for (const platform::Screen& s : screens) {
        if (platform::pointInRect(p, s.frame))
            return s;
    }
    if (screens.empty())
        return std::nullopt;
    return screens.back();
}

namespace {

bool isOver(const platform::Screen& s, float x)
{
    return s.frame.origin.x <= x && x < s.frame.origin.x + s.frame.size.width;
}

}

float ScreenUtil::groundBottom(const std::vector<platform::Screen>& screens, platform::Point mouse, float centreX)
{
    std::optional<platform::Screen> underMouse = screenHoldingPoint(screens, mouse);
    if (!underMouse)
        return 0;
    if (isOver(*underMouse, centreX))
        return underMouse->frame.origin.y;
    std::optional<float> highest;
    for (const platform::Screen& s : screens) {
        if (isOver(s, centreX) && (!highest || s.frame.origin.y > *highest))
            highest = s.frame.origin.y;
    }
    return highest.value_or(underMouse->frame.origin.y);
}

platform::Rect ScreenUtil::alignPointToMouseInRect(platform::Point p, platform::Rect r)
{
    std::optional<platform::Screen> s = screenWhereMouseIs();
    platform::Point m = platform::Application::shared().mouseLocation();

    // Whole units only; the fraction left over is measured again next time.
    float dx = std::trunc(m.x - (p.x + r.origin.x));
    float dy = std::trunc(m.y - (p.y + r.origin.y));
    platform::Point origin{r.origin.x + dx, r.origin.y + dy};

    std::vector<platform::Screen> screens = platform::Application::shared().screens();
    if (s && !screens.empty() && *s == screens.front()) {
        const platform::Rect& main = screens.front().frame;
        float cap = (main.origin.y + main.size.height) - menuBarHeight - menuBarMargin;
        if (origin.y > cap)
            origin.y = cap;
    }
    return {origin, r.size};
}
