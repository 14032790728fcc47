#include "X11SharedImages.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform::desktop {

namespace {

// Two halves: one is written into while the server may still be reading the
// other. A half holds more than a landing tick of thirty notes at scale 1
// sends; a tick that sends more waits once for the server in the middle.
constexpr std::size_t halfBytes = std::size_t(2) << 20;
// Every image starts on a cache line.
constexpr std::size_t alignment = 64;

std::size_t aligned(std::size_t bytes) { return (bytes + alignment - 1) / alignment * alignment; }

// Memory goes to the server as a file descriptor passed over the socket,
// which only a local socket carries.
bool onLocalSocket(xcb_connection_t* connection)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    return address.ss_family == AF_UNIX;
}

void waitFor(xcb_connection_t* connection, unsigned int fence)
{
    xcb_get_input_focus_cookie_t cookie{fence};
    std::free(xcb_get_input_focus_reply(connection, cookie, nullptr));
}

}

X11SharedImages::X11SharedImages(xcb_connection_t* connection)
    : m_connection(connection)
{
}

X11SharedImages::~X11SharedImages()
{
    // The server keeps a mapping of its own until it reads the detach.
    for (unsigned int fence : m_fence)
        if (fence)
            xcb_discard_reply(m_connection, fence);
    if (m_state == State::Shared)
        xcb_shm_detach(m_connection, m_segment);
    if (m_memory)
        munmap(m_memory, 2 * halfBytes);
}

bool X11SharedImages::share()
{
    m_state = State::Unavailable;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_shm_id);
    if (!extension || !extension->present || !onLocalSocket(m_connection))
        return false;
    xcb_shm_query_version_reply_t* version
        = xcb_shm_query_version_reply(m_connection, xcb_shm_query_version(m_connection), nullptr);
    // Passing the memory as a descriptor came with version 1.2.
    const bool passesDescriptors
        = version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
    std::free(version);
    if (!passesDescriptors)
        return false;
    const int fd = memfd_create("zub-images", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void* memory = MAP_FAILED;
    if (ftruncate(fd, off_t(2 * halfBytes)) == 0)
        memory = mmap(nullptr, 2 * halfBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    m_memory = static_cast<unsigned char*>(memory);
    m_segment = xcb_generate_id(m_connection);
    // The descriptor is the connection's now: it closes it once sent.
    const xcb_void_cookie_t cookie = xcb_shm_attach_fd_checked(m_connection, m_segment, fd, 1);
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
        std::free(error);
        munmap(m_memory, 2 * halfBytes);
        m_memory = nullptr;
        return false;
    }
    m_state = State::Shared;
    return true;
}

void X11SharedImages::switchHalves()
{
    // Its reply says the server has read every image of the half.
    m_fence[m_half] = xcb_get_input_focus(m_connection).sequence;
    m_half = 1 - m_half;
    m_used = 0;
    // Mostly long answered: the server has had a whole half to read since.
    if (m_fence[m_half])
        waitFor(m_connection, std::exchange(m_fence[m_half], 0u));
}

bool X11SharedImages::put(std::uint32_t drawable, std::uint32_t context, std::uint8_t depth, int width, int top,
    int rows, const unsigned char* bits, std::ptrdiff_t bytesPerLine)
{
    if (m_state == State::Unavailable || (m_state == State::Untried && !share()))
        return false;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(rows);
    if (bytes > halfBytes || bytesPerLine != std::ptrdiff_t(width) * 4)
        return false;
    if (m_used + bytes > halfBytes)
        switchHalves();
    const std::size_t offset = std::size_t(m_half) * halfBytes + m_used;
    std::memcpy(m_memory + offset, bits + std::ptrdiff_t(top) * bytesPerLine, bytes);
    m_used += aligned(bytes);
    xcb_shm_put_image(m_connection, drawable, context, std::uint16_t(width), std::uint16_t(rows), 0, 0,
        std::uint16_t(width), std::uint16_t(rows), 0, std::int16_t(top), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
        m_segment, std::uint32_t(offset));
    return true;
}

}
