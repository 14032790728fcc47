#include "ScreenUtil.h"

#include "platform/Application.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

namespace {

// How far a coordinate lies outside a screen's span; 0 inside. The far
// edge belongs to the next screen, as for points in rectangles: a stack
// standing on a screen's top edge line stands on the screen above it.
float distanceOutside(float v, float from, float to)
{
    constexpr float edgeLine = 1;
    return v < from ? from - v : (v >= to ? v - to + edgeLine : 0);
}

}

std::optional<std::size_t> ScreenUtil::screenOfStack(const std::vector<platform::Rect>& frames, platform::Rect bottom)
{
    std::optional<std::size_t> best;
    float bestDistance = std::numeric_limits<float>::infinity();
    float bestOverlap = 0;
    // Screens the stack overlaps sideways come first: among them the one
    // nearest the point where the stack meets the ground, then the one
    // holding more of its width. Failing those, the nearest of all.
    for (int pass = 0; pass < 2 && !best; ++pass) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const platform::Rect& s = frames[i];
            float overlap = std::min(bottom.maxX(), s.maxX()) - std::max(bottom.minX(), s.minX());
            if (pass == 0 && !(overlap > 0))
                continue;
            float dy = distanceOutside(bottom.minY(), s.minY(), s.maxY());
            float dx = distanceOutside(bottom.midX(), s.minX(), s.maxX());
            float distance = pass == 0 ? dy : std::hypot(dx, dy);
            if (distance < bestDistance || (distance == bestDistance && overlap > bestOverlap)) {
                best = i;
                bestDistance = distance;
                bestOverlap = overlap;
            }
        }
    }
    return best;
}

std::vector<platform::Rect> ScreenUtil::screenFrames()
{
    std::vector<platform::Rect> frames;
    for (const platform::Screen& s : platform::Application::shared().screens())
        frames.push_back(s.frame);
    return frames;
}
