#pragma once

// A window manager of the test's own, on a connection of its own, for
// behaviour no real manager shows on demand: it maps what asks to be mapped,
// moves every window it is asked to move by a fixed shift (as a manager that
// adds a frame might), records activation requests, and never hands out the
// focus. Only where no other manager runs (the bare Xvfb session).

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace desktoptest {

class FakeWindowManager {
public:
    FakeWindowManager(int shiftX, int shiftY);
    ~FakeWindowManager();
    FakeWindowManager(const FakeWindowManager&) = delete;
    FakeWindowManager& operator=(const FakeWindowManager&) = delete;

    // False when another window manager holds the root already.
    bool running() const { return m_running; }
    // Handles whatever requests arrived.
    void pump();

    struct Activation {
        std::uint32_t window = 0;
        std::uint32_t source = 0;
        std::uint32_t time = 0;
    };
    const std::vector<Activation>& activations() const { return m_activations; }

private:
    std::uint32_t atom(const char* name);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_check = 0;
    std::uint32_t m_activeWindowAtom = 0;
    int m_shiftX, m_shiftY;
    bool m_running = false;
    std::vector<Activation> m_activations;
};

}
