/*
 * Asks the X server directly what it holds, and plays other programs towards it, over a connection
 * of its own. Queries send one request, wait for its reply and turn a missing reply into an empty
 * value, zero, false or nullopt, so a window that has vanished gives no exception. Methods that
 * change something end in sync(), so the server has handled the change before the caller looks at
 * it from any connection. The constructor picks the root window and its colour masks, on which the
 * later calls rest.
 */
#include "XServerTruth.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace desktoptest {

namespace {
// xcb allocates replies with malloc and leaves them to the caller, hence free as the deleter.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Takes ownership of a raw reply. The calls below pass nullptr for the error, so a failed request
// shows up only as a null pointer, which each caller must test before reading.
template<typename T>
Reply<T> reply(T* r)
{
    return Reply<T>(r, &std::free);
}
}

XServerTruth::XServerTruth()
{
    // Filled in by xcb_connect with the screen number from DISPLAY; the loop below steps that many
    // screens along.
    int screen = 0;
    m_connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(m_connection))
        throw std::runtime_error("no X server");
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
    m_rootVisual = it.data->root_visual;
    m_depth = it.data->root_depth;
    // The masks hang on the visual, not on the screen, so the root's visual is looked up by id
    // among all depths. They are kept in the order red, green, blue, which screenPixel() needs to
    // build its result.
    for (auto depths = xcb_screen_allowed_depths_iterator(it.data); depths.rem; xcb_depth_next(&depths))
        for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == m_rootVisual)
                m_rootMasks = {v.data->red_mask, v.data->green_mask, v.data->blue_mask};
}

// Closing the connection also makes the server destroy the windows created through it.
XServerTruth::~XServerTruth() { xcb_disconnect(m_connection); }

// The 0 after the connection asks the server to create the atom if nobody has yet, so a result of
// 0 means the request failed, not that the name is unknown.
std::uint32_t XServerTruth::atom(const char* name)
{
    auto r = reply(xcb_intern_atom_reply(m_connection,
        xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : 0;
}

// Viewable is stricter than mapped: a mapped window inside an unmapped parent gives false.
bool XServerTruth::isViewable(std::uint32_t window)
{
    auto r = reply(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XServerTruth::overrideRedirect(std::uint32_t window)
{
    auto r = reply(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return r && r->override_redirect;
}

std::optional<XRect> XServerTruth::geometry(std::uint32_t window)
{
    auto g = reply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!g)
        return std::nullopt;
    // The geometry reply places a window relative to its parent, which may be a window manager's
    // frame. Translating the window's own origin to the root gives screen coordinates: at 5,25 in
    // a frame at 100,200, without borders, it yields 105,225.
    auto t = reply(xcb_translate_coordinates_reply(m_connection,
        xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!t)
        return std::nullopt;
    return XRect{t->dst_x, t->dst_y, g->width, g->height};
}

// The server lists children in stacking order, lowest first, and includes unmapped ones. They are
// copied because the array lies inside the reply, freed on return.
std::vector<std::uint32_t> XServerTruth::rootChildrenBottomToTop()
{
    std::vector<std::uint32_t> out;
    auto r = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!r)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(r.get());
    out.assign(children, children + xcb_query_tree_children_length(r.get()));
    return out;
}

std::string XServerTruth::name(std::uint32_t window)
{
    // The UTF-8 name wins; the older WM_NAME is read only if that one is absent, empty or of
    // another type. The length 1024 counts units of four bytes, so a name is cut at 4096 bytes.
    for (auto [property, type] : {std::pair{atom("_NET_WM_NAME"), atom("UTF8_STRING")},
             std::pair{std::uint32_t(XCB_ATOM_WM_NAME), std::uint32_t(XCB_ATOM_STRING)}}) {
        auto r = reply(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, window, property, type, 0, 1024), nullptr));
        if (r && r->value_len > 0)
            return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                std::size_t(xcb_get_property_value_length(r.get())));
    }
    return {};
}

std::vector<std::string> XServerTruth::atomListProperty(std::uint32_t window, const char* property)
{
    std::vector<std::string> out;
    auto r = reply(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, window, atom(property), XCB_ATOM_ATOM, 0, 64), nullptr));
    if (!r || r->format != 32)
        return out;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
    // The value length is in bytes and an atom takes four, so 12 bytes are three atoms. A property
    // of another type comes back with no value, which leaves the list empty.
    for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i) {
        auto n = reply(xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atoms[i]), nullptr));
        if (n)
            out.emplace_back(xcb_get_atom_name_name(n.get()), std::size_t(xcb_get_atom_name_name_length(n.get())));
    }
    return out;
}

std::optional<std::uint32_t> XServerTruth::cardinalProperty(std::uint32_t window, const char* property)
{
    auto r = reply(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, window, atom(property), XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || r->format != 32 || r->value_len < 1)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
}

std::uint32_t XServerTruth::inputFocus()
{
    auto r = reply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return r ? r->focus : 0;
}

// The rectangles are relative to the window, not the screen. An empty list can mean an empty shape
// as well as a failed request.
std::vector<XRect> XServerTruth::shape(std::uint32_t window, int kind)
{
    std::vector<XRect> out;
    auto r = reply(xcb_shape_get_rectangles_reply(m_connection,
        xcb_shape_get_rectangles(m_connection, window, xcb_shape_kind_t(kind)), nullptr));
    if (!r)
        return out;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r.get()); ++i)
        out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    return out;
}

std::vector<XRect> XServerTruth::inputShape(std::uint32_t window) { return shape(window, XCB_SHAPE_SK_INPUT); }
std::vector<XRect> XServerTruth::boundingShape(std::uint32_t window) { return shape(window, XCB_SHAPE_SK_BOUNDING); }

std::uint32_t XServerTruth::screenPixel(int x, int y)
{
    auto r = reply(xcb_get_image_reply(m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, std::int16_t(x), std::int16_t(y), 1, 1, ~0u),
        nullptr));
    const int length = r ? xcb_get_image_data_length(r.get()) : 0;
    if (length <= 0)
        return 0;
    // One pixel in the root's own format (16 bits on a 16-bit screen), each
    // channel widened to 8 bits.
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(r.get()), std::size_t(std::min(length, 4)));
    std::uint32_t rgb = 0;
    for (const std::uint32_t mask : m_rootMasks) {
        // Example with 16 bits, masks F800, 07E0 and 001F, pixel 8410: red is 16 of 31, 16 * 255 /
        // 31 = 131; green is 32 of 63, giving 129; blue again 131. The result is 838183 in hex.
        // With 8-bit channels top is 255 and the value stays as it is.
        const int shift = __builtin_ctz(mask);
        const std::uint32_t top = mask >> shift;
        rgb = rgb << 8 | ((pixel & mask) >> shift) * 255 / top;
    }
    return rgb;
}

std::uint32_t XServerTruth::createForeignWindow(int x, int y, int width, int height)
{
    const std::uint32_t window = xcb_generate_id(m_connection);
    // The values must stand in the order of their mask bits, background pixel before event mask.
    const std::uint32_t values[] = {0x808080, XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, std::int16_t(x), std::int16_t(y),
        std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_rootVisual,
        XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char title[] = "another program";
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
        sizeof title - 1, title);
    xcb_map_window(m_connection, window);
    sync();
    return window;
}

// Climbs from parent to parent until the next one is the root. A window whose tree can't be read
// is returned as it is, and so is the root itself, which has no parent.
std::uint32_t XServerTruth::topLevelOf(std::uint32_t window)
{
    for (;;) {
        auto tree = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree || tree->parent == m_root || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
}

void XServerTruth::destroyWindow(std::uint32_t window)
{
    xcb_destroy_window(m_connection, window);
    sync();
}

void XServerTruth::focus(std::uint32_t window)
{
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync();
}

// Only writes the property on the root, as a window manager would; the input focus stays where it
// is, see focus().
void XServerTruth::announceActiveWindow(std::uint32_t window)
{
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
        &window);
    sync();
}

std::uint32_t XServerTruth::announceWindowManager()
{
    const std::uint32_t check = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, check, m_root, -100, -100, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // The root names the check window and the check window names itself, so a client can tell a
    // living window manager from a property left behind by a dead one. The window is never mapped.
    // The caller keeps its id for withdrawWindowManager().
    for (const std::uint32_t window : {m_root, check})
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_SUPPORTING_WM_CHECK"),
            XCB_ATOM_WINDOW, 32, 1, &check);
    sync();
    return check;
}

void XServerTruth::withdrawWindowManager(std::uint32_t check)
{
    // The property goes first, so the root never points to a destroyed window. The sync in
    // destroyWindow() covers both requests.
    xcb_delete_property(m_connection, m_root, atom("_NET_SUPPORTING_WM_CHECK"));
    destroyWindow(check);
}

std::uint32_t XServerTruth::cursorSerialAt(int x, int y)
{
    // XFixes answers only a client that said which version it speaks.
    auto version = reply(xcb_xfixes_query_version_reply(m_connection,
        xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    (void)version;
    // With no source window and the root as destination, x and y are absolute. The pointer really
    // moves and stays there; the image asked for next is that of the cursor shown at the new
    // place.
    xcb_warp_pointer(m_connection, XCB_NONE, m_root, 0, 0, 0, 0, std::int16_t(x), std::int16_t(y));
    auto r = reply(xcb_xfixes_get_cursor_image_reply(m_connection, xcb_xfixes_get_cursor_image(m_connection), nullptr));
    return r ? r->cursor_serial : 0;
}

// The server handles a connection's requests in order, so once this reply is here, all earlier
// ones have been processed. The focus itself is of no interest; the request merely has a small
// reply.
void XServerTruth::sync()
{
    auto r = reply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    (void)r;
}

}
