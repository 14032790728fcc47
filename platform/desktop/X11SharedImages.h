#pragma once

// Images for the X server through memory it maps from us (MIT-SHM): a
// request then names where the pixels lie instead of carrying them, so a
// tick's images go out with its moves in one write and nothing is copied
// through the socket on either side.

#include "platform/internal/BackendOnly.h"

#include <cstddef>
#include <cstdint>

struct xcb_connection_t;

namespace platform::desktop {

class X11SharedImages {
public:
    explicit X11SharedImages(xcb_connection_t*);
    ~X11SharedImages();
    X11SharedImages(const X11SharedImages&) = delete;
    X11SharedImages& operator=(const X11SharedImages&) = delete;

    // Rows [top, top + rows) of an image onto a drawable at the same rows.
    // False when the image did not go: the server cannot map our memory (a
    // display on another machine, no MIT-SHM) or the image is larger than
    // half the memory; the caller sends it in requests of its own.
    bool put(std::uint32_t drawable, std::uint32_t context, std::uint8_t depth, int width, int top, int rows,
        const unsigned char* bits, std::ptrdiff_t bytesPerLine);

private:
    // Waits for the server, once: maps the memory and has the server map it.
    bool share();
    // The other half of the memory, once the server has read what it held.
    void switchHalves();

    enum class State { Untried, Shared, Unavailable };
    xcb_connection_t* m_connection;
    State m_state = State::Untried;
    std::uint32_t m_segment = 0;
    unsigned char* m_memory = nullptr;
    // The half written into, and the next free byte in it.
    int m_half = 0;
    std::size_t m_used = 0;
    // Per half: a request sent after its last image, whose reply says the
    // server has read them all (0: none outstanding).
    unsigned int m_fence[2] = {0, 0};
};

}
