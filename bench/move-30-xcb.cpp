// The floor under bench/move-30-windows.cpp: thirty plain windows of the same
// size, place and colours, moved the same way every 20 ms, by a client that
// does nothing but send the moves (one flush per tick) through bare xcb. What
// the X server and the compositor spend here they spend on any thirty moving
// windows; the rest of their share in the program's benchmark is the
// program's.
//
//   move-30-xcb [SECONDS]   (run by bench/move-30-windows.sh)
//
// The windows have 32-bit visuals with alpha where the screen has one, as the
// program's notes, and are override-redirect, as they are.

#include "ProcessCpu.h"

#include <xcb/xcb.h>

#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int windowCount = 30;
constexpr long tickNanoseconds = 20'000'000;
constexpr int width = 200, height = 40;

double seconds(const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; }

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return seconds(t);
}


const xcb_visualtype_t* argbVisual(const xcb_screen_t* screen)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        if (depths.data->depth != 32)
            continue;
        for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
                return v.data;
    }
    return nullptr;
}

struct Placed {
    xcb_window_t id;
    int x, y;
};

}

int main(int argc, char** argv)
{
    const double duration = argc > 1 ? std::atof(argv[1]) : 10;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "move-30-xcb: no X server\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_visualtype_t* argb = argbVisual(screen);
    const std::uint8_t depth = argb ? 32 : screen->root_depth;
    const xcb_visualid_t visual = argb ? argb->visual_id : screen->root_visual;
    xcb_colormap_t colormap = screen->default_colormap;
    if (argb) {
        colormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
    }
    // As bench/move-30-windows.cpp places them: two rows of fifteen, 40
    // pixels apart, the first 20 pixels below the top.
    std::vector<Placed> windows;
    for (int i = 0; i < windowCount; ++i) {
        const int x = 40 * (i % 15), y = 20 + 300 * (i / 15);
        const auto green = std::uint32_t((0.3 + 0.02 * i) * 255);
        const std::uint32_t pixel = 0xFF000000u | (229u << 16) | (green << 8) | 51u;
        const std::uint32_t values[] = {pixel, 0, 1, colormap};
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, depth, w, screen->root, std::int16_t(x), std::int16_t(y), width, height, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP, values);
        xcb_map_window(c, w);
        windows.push_back({w, x, y});
    }
    xcb_flush(c);
    // Let the windows appear before measuring.
    timespec settle{0, 500'000'000};
    nanosleep(&settle, nullptr);
    // A round trip: the server has made and mapped them all.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const char* server = std::getenv("ZUB_XVFB_PID");
    const char* compositor = std::getenv("ZUB_COMPOSITOR_PID");
    const double server0 = bench::otherProcessCpuSeconds(server), compositor0 = bench::otherProcessCpuSeconds(compositor);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    const double start = seconds(next);
    int ticks = 0;
    while (seconds(next) - start < duration) {
        ++ticks;
        // Down and up again over a second, one pixel right a tick.
        const int dy = (ticks / 25) % 2 ? -8 : 8;
        for (Placed& w : windows) {
            w.x += 1;
            w.y += dy;
            const std::uint32_t at[] = {std::uint32_t(w.x), std::uint32_t(w.y)};
            xcb_configure_window(c, w.id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
        }
        xcb_flush(c);
        next.tv_nsec += tickNanoseconds;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    const double wall = now() - start;
    std::printf("windows moved: %d every %ld ms for %.1f s (bare xcb, depth %d)\n", windowCount,
        tickNanoseconds / 1'000'000, wall, depth);
    std::printf("ticks: %d (%.1f per second)\n", ticks, ticks / wall);
    if (server0 >= 0) {
        const double used = bench::otherProcessCpuSeconds(server) - server0;
        std::printf("X server CPU: %.2f s = %.1f %% of one core\n", used, 100 * used / wall);
    }
    if (compositor0 >= 0) {
        const double used = bench::otherProcessCpuSeconds(compositor) - compositor0;
        std::printf("compositor CPU: %.2f s = %.1f %% of one core\n", used, 100 * used / wall);
    }
    xcb_disconnect(c);
    return 0;
}
