/*
 * Leads tests from platform objects down to their X11 counterparts and lets them wait for the
 * server. The casts are unchecked, so they hold only for an application made over the desktop
 * backend. The waiting is done by settle, which runAndSettle calls after its shell command has
 * ended.
 */
#include "DesktopTestSupport.h"

#include "platform/RunLoop.h"
#include "platform/Window.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <thread>

namespace desktoptest {

namespace {
// Long enough for another client's requests (xdotool's) to reach us and for
// our answers to them to be drawn; the rounds below repeat it.
constexpr auto settleStep = std::chrono::milliseconds(15);
// With the step above, one settle sleeps for at least 60 ms.
constexpr int settleRounds = 4;
}

platform::desktop::X11Backend& backendOf(platform::Application& app)
{
    return static_cast<platform::desktop::X11Backend&>(app.backend());
}

platform::desktop::X11NativeWindow& nativeOf(platform::Window& w)
{
    return static_cast<platform::desktop::X11NativeWindow&>(w.native());
}

std::uint32_t xWindowOf(platform::Window& w) { return nativeOf(w).nativeId(); }

void settle(platform::Application& app)
{
    platform::RunLoop& loop = app.mainRunLoop();
    xcb_connection_t* qtConnection = backendOf(app).x11().connection();
    for (int i = 0; i < settleRounds; ++i) {
        loop.runOnce(platform::RunLoopMode::Default, loop.now());
        backendOf(app).x11().flush();
        // The server answers requests in order, so this reply means it has handled the earlier
        // ones on this connection. The focus it reports is dropped; xcb leaves freeing the reply
        // to the caller.
        std::free(xcb_get_input_focus_reply(qtConnection, xcb_get_input_focus(qtConnection), nullptr));
        std::this_thread::sleep_for(settleStep);
    }
    loop.runOnce(platform::RunLoopMode::Default, loop.now());
    backendOf(app).x11().flush();
    std::free(xcb_get_input_focus_reply(qtConnection, xcb_get_input_focus(qtConnection), nullptr));
}

void runAndSettle(platform::Application& app, const char* command)
{
    backendOf(app).x11().flush();
    if (std::system(command) != 0)
        std::fprintf(stderr, "command failed: %s\n", command);
    settle(app);
}

XServerTruth& truth()
{
    static XServerTruth t;
    return t;
}

}
