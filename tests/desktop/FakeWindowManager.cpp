/*
 * Takes the manager's role on the X server by selecting redirection on the root, then answers the
 * redirected requests itself. The constructor sets m_running only after the selection has
 * succeeded, and pump() does nothing without it. No thread runs here: requests wait on the
 * connection until a test calls pump(), so a window that asked to be mapped stays hidden until
 * then.
 */
#include "FakeWindowManager.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace desktoptest {

FakeWindowManager::FakeWindowManager(int shiftX, int shiftY)
    : m_shiftX(shiftX)
    , m_shiftY(shiftY)
{
    int screen = 0;
    m_connection = xcb_connect(nullptr, &screen);
    // xcb_connect returns a connection object even on failure, so the error has to be asked for,
    // and the destructor disconnects in either case.
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Only one client may redirect the root's children: the manager.
    if (xcb_generic_error_t* error
        = xcb_request_check(m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask))) {
        // An error means the server refused the selection; m_running stays false, which is what
        // running() reports.
        std::free(error);
        return;
    }
    m_check = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_check, m_root, -100, -100, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Root and check window both name the check window, which is how clients tell a live manager
    // from a leftover property.
    for (const std::uint32_t window : {m_root, m_check})
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_SUPPORTING_WM_CHECK"),
            XCB_ATOM_WINDOW, 32, 1, &m_check);
    m_activeWindowAtom = atom("_NET_ACTIVE_WINDOW");
    xcb_flush(m_connection);
    m_running = true;
}

FakeWindowManager::~FakeWindowManager()
{
    if (m_running) {
        xcb_delete_property(m_connection, m_root, atom("_NET_SUPPORTING_WM_CHECK"));
        xcb_destroy_window(m_connection, m_check);
    }
    xcb_disconnect(m_connection);
}

std::uint32_t FakeWindowManager::atom(const char* name)
{
    auto* r = xcb_intern_atom_reply(m_connection,
        xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const std::uint32_t value = r ? r->atom : 0;
    std::free(r);
    return value;
}

void FakeWindowManager::pump()
{
    if (!m_running)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit marks events sent by another client, as activation messages are: 161 & ~0x80
        // is 33, XCB_CLIENT_MESSAGE.
        switch (event->response_type & ~0x80) {
        case XCB_MAP_REQUEST:
            xcb_map_window(m_connection, reinterpret_cast<xcb_map_request_event_t*>(event)->window);
            break;
        case XCB_CONFIGURE_REQUEST: {
            const auto* request = reinterpret_cast<xcb_configure_request_event_t*>(event);
            std::uint16_t mask = 0;
            std::vector<std::uint32_t> values;
            // The server reads values in ascending bit order, so the calls below must keep theirs.
            // A request for x and width alone gives mask 1 | 4 = 5 and two values.
            auto add = [&](std::uint16_t bit, std::uint32_t value) {
                if (request->value_mask & bit) {
                    mask |= bit;
                    values.push_back(value);
                }
            };
            add(XCB_CONFIG_WINDOW_X, std::uint32_t(request->x + m_shiftX));
            add(XCB_CONFIG_WINDOW_Y, std::uint32_t(request->y + m_shiftY));
            add(XCB_CONFIG_WINDOW_WIDTH, request->width);
            add(XCB_CONFIG_WINDOW_HEIGHT, request->height);
            add(XCB_CONFIG_WINDOW_SIBLING, request->sibling);
            add(XCB_CONFIG_WINDOW_STACK_MODE, request->stack_mode);
            xcb_configure_window(m_connection, request->window, mask, values.data());
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == m_activeWindowAtom)
                m_activations.push_back({message->window, message->data.data32[0], message->data.data32[1]});
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    // Polling does not send anything, so the answers queued above need this flush.
    xcb_flush(m_connection);
}

}
