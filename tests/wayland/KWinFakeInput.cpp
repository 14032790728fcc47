// Input through KWin's fake-input Wayland protocol, the way a keyboard and a
// mouse reach the compositor: KWin routes it to whichever client it has
// given the focus, XWayland or another. (xdotool's events start inside the
// X server and skip that decision.)
//
//   zub_kwin_fake_input      then, one a line on stdin:
//       click X Y | type TEXT | key Return
//
// Answers each line with "ok" or "failed" on stdout. X and Y are in the
// compositor's logical pixels; TEXT holds lower-case letters, digits and
// spaces. Needs WAYLAND_DISPLAY and KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 in
// KWin's environment.

#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

namespace {

// Linux input event codes (linux/input-event-codes.h).
constexpr std::uint32_t leftButton = 0x110;
constexpr std::uint32_t keyReturn = 28;
constexpr std::uint32_t keySpace = 57;
constexpr std::uint32_t released = 0, pressed = 1;
// Key codes of a to z on a QWERTY keyboard, and of 1 to 9, 0.
constexpr std::uint32_t letterCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31,
    20, 22, 47, 17, 45, 21, 44};
constexpr std::uint32_t digitCodes[10] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// Between events, as a hand would leave them: the compositor and XWayland
// see a press and its release as separate moments.
constexpr auto eventGap = std::chrono::milliseconds(30);

struct Globals {
    org_kde_kwin_fake_input* fakeInput = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        globals->fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) { }

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

std::optional<std::uint32_t> keyCodeOf(char c)
{
    if (c >= 'a' && c <= 'z')
        return letterCodes[c - 'a'];
    if (c >= '0' && c <= '9')
        return digitCodes[c - '0'];
    if (c == ' ')
        return keySpace;
    return std::nullopt;
}

class Input {
public:
    Input(wl_display* display, org_kde_kwin_fake_input* fake)
        : m_display(display)
        , m_fake(fake)
    {
    }
    void flush()
    {
        wl_display_roundtrip(m_display);
        std::this_thread::sleep_for(eventGap);
    }
    void key(std::uint32_t code)
    {
        org_kde_kwin_fake_input_keyboard_key(m_fake, code, pressed);
        flush();
        org_kde_kwin_fake_input_keyboard_key(m_fake, code, released);
        flush();
    }
    void click(double x, double y)
    {
        org_kde_kwin_fake_input_pointer_motion_absolute(m_fake, wl_fixed_from_double(x), wl_fixed_from_double(y));
        flush();
        org_kde_kwin_fake_input_button(m_fake, leftButton, pressed);
        flush();
        org_kde_kwin_fake_input_button(m_fake, leftButton, released);
        flush();
    }

private:
    wl_display* m_display;
    org_kde_kwin_fake_input* m_fake;
};

bool run(Input& input, const std::string& line)
{
    if (line.rfind("click ", 0) == 0) {
        double x = 0, y = 0;
        if (std::sscanf(line.c_str() + 6, "%lf %lf", &x, &y) != 2)
            return false;
        input.click(x, y);
        return true;
    }
    if (line.rfind("type ", 0) == 0) {
        for (const char c : line.substr(5)) {
            const auto code = keyCodeOf(c);
            if (!code) {
                std::fprintf(stderr, "zub_kwin_fake_input: cannot type '%c'\n", c);
                return false;
            }
            input.key(*code);
        }
        return true;
    }
    if (line == "key Return") {
        input.key(keyReturn);
        return true;
    }
    std::fprintf(stderr, "zub_kwin_fake_input: not understood: %s\n", line.c_str());
    return false;
}

}

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "zub_kwin_fake_input: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.fakeInput) {
        std::fprintf(stderr, "zub_kwin_fake_input: the compositor offers no org_kde_kwin_fake_input (version 4)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(globals.fakeInput, "Zub tests", "drives the program under test");
    Input input(display, globals.fakeInput);
    input.flush();
    std::string line;
    while (std::getline(std::cin, line))
        std::cout << (run(input, line) ? "ok" : "failed") << std::endl;
    org_kde_kwin_fake_input_destroy(globals.fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
