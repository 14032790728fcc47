#include "NSWindow+Transforms.h"

#include "platform/Application.h"
#include "platform/Window.h"
#include "platform/WindowServer.h"

namespace {

// Window-server space hangs from the top-left of the main screen, whatever
// screen the window is on; with no screen at all it starts at y = 0.
float mainScreenTop()
{
    std::vector<platform::Screen> screens = platform::Application::shared().screens();
    if (screens.empty())
        return 0;
    const platform::Rect& m = screens.front().frame;
    return m.origin.y + m.size.height;
}

}

platform::Point Transforms::windowToScreenCoordinates(const platform::Window& window, platform::Point p)
{
    // The frame is global already: converting through the window's own screen
    // would add that screen's origin twice and pivot tilts far off the window.
    platform::Rect f = window.frame();
    return {f.origin.x + p.x, mainScreenTop() - (p.y + f.origin.y)};
}

void Transforms::rotateAbout(platform::Window& window, double angle, platform::Point about)
{
    namespace ws = platform::windowserver;
    platform::Point q = windowToScreenCoordinates(window, about);
    ws::ConnectionID connection = ws::defaultConnection();
    platform::AffineTransform t;
    ws::getWindowTransform(connection, window.windowNumber(), &t);
    // Window-server y points down, so turning by -angle there is clockwise
    // on the screen for a positive angle.
    float phi = -float(angle);
    t = t.translated(q.x, q.y).rotated(phi).translated(-q.x, -q.y);
    ws::setWindowTransform(ws::defaultConnection(), window.windowNumber(), t);
}

void Transforms::reset(platform::Window& window)
{
    namespace ws = platform::windowserver;
    platform::Point q = windowToScreenCoordinates(window, {0, window.frame().size.height});
    ws::setWindowTransform(ws::defaultConnection(), window.windowNumber(),
                           platform::AffineTransform::makeTranslation(-q.x, -q.y));
}
