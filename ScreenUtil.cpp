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
    std::vector<platform::Screen> screens = platform::Application::shared().screens();
    for (const platform::Screen& s : screens) {
        if (mouseIsInScreen(s))
            return s;
    }
    if (screens.empty())
        return std::nullopt;
    return screens.back();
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
