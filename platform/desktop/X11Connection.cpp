/*
 * Sends X requests over the connection Qt already holds, to place, stack, shape and paint windows
 * and to set or read their properties. The constructor borrows that connection and works out the
 * root window, the screen number and whether Shape is present; the other methods build on those
 * values, and several give up early when the root is 0. Requests that change something sit in
 * xcb's buffer until flush(), a wait for some reply or a full buffer sends them. Queries block for
 * their reply, free it with std::free and fall back to 0, false or an empty result when none
 * comes. Atoms go through one cache, so a method that names a new atom also waits once.
 */
#include "X11Connection.h"

#include <QGuiApplication>

#include <xcb/shape.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace platform::desktop {

// The header spells the mask in plain numbers; this ties them to xcb's constants at compile time.
static_assert(X11Connection::crossingEvents == (XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW));

namespace {

// The value EWMH gives _NET_WM_DESKTOP for a window shown on every desktop.
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

// Narrows to the protocol's 16-bit fields: x and y have to lie in -32768..32767, width and height
// in 0..65535. The casts do not clamp, so a width of 65537 would arrive as 1.
std::vector<xcb_rectangle_t> toXcb(const std::vector<ShapeRect>& rects)
{
    std::vector<xcb_rectangle_t> out;
    out.reserve(rects.size());
    for (const ShapeRect& r : rects)
        out.push_back({std::int16_t(r.x), std::int16_t(r.y), std::uint16_t(r.width), std::uint16_t(r.height)});
    return out;
}

}

// Needs a live QGuiApplication, so it has to run after Qt has started. The connection stays Qt's:
// nothing here closes it, and this object is of no use once Qt has let it go.
X11Connection::X11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    m_connection = x11 ? x11->connection() : nullptr;
    if (!m_connection)
        throw std::runtime_error("the desktop backend needs Qt on an X server (the xcb platform)");
    int screen = 0;
    // DISPLAY can name a screen after the dot: ":0.1" gives screen 1, ":0" screen 0. Without the
    // variable, screen 0 is taken.
    if (const char* display = std::getenv("DISPLAY")) {
        char* host = nullptr;
        int displayNumber = 0;
        // Unlike most C calls, xcb_parse_display returns 0 for failure.
        if (xcb_parse_display(display, &host, &displayNumber, &screen) == 0)
            screen = 0;
        std::free(host);
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Steps from screen 0 to the wanted one, one step for screen 1. If the server has fewer
    // screens, rem runs down to 0 and m_root keeps its 0, which the methods that need the root
    // test for.
    for (int i = 0; it.rem && i < screen; ++i)
        xcb_screen_next(&it);
    if (it.rem)
        m_root = it.data->root;
    m_screenNumber = screen;
    // Extension data belongs to xcb's cache for the connection, so here and below it is read but
    // not freed, unlike a reply.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(m_connection, &xcb_shape_id);
    m_hasShape = shape && shape->present;
    m_sharedImages = std::make_unique<X11SharedImages>(m_connection);
}

// Looks the name up in the list of pairs already asked for and goes to the server only on a miss.
// A linear search does for so few names.
std::uint32_t X11Connection::atom(const char* name)
{
    // A handful of names, each interned once: the only round trips besides
    // the two that say so in the header.
    for (const auto& [n, a] : m_atoms)
        if (n == name)
            return a;
    std::uint32_t value = XCB_ATOM_NONE;
    // The 0 is only_if_exists: the server creates an atom nobody has used yet, rather than
    // answering with none.
    auto cookie = xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name);
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr)) {
        value = reply->atom;
        std::free(reply);
    }
    m_atoms.emplace_back(name, value);
    return value;
}

void X11Connection::moveWindow(std::uint32_t window, int x, int y)
{
    if (!window)
        return;
    // The values follow the order of the mask's bits, lowest first: x, then y. A negative position
    // survives the cast: -5 becomes 0xFFFFFFFB, whose low 16 bits the server reads as -5 again.
    const std::uint32_t values[] = {std::uint32_t(x), std::uint32_t(y)};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
}

void X11Connection::setWindowGeometry(std::uint32_t window, int x, int y, int width, int height)
{
    if (!window)
        return;
    // Same order rule as in moveWindow, with width and height after x and y. Both sizes have to be
    // at least 1; the server refuses a zero size with an error.
    const std::uint32_t values[] = {std::uint32_t(x), std::uint32_t(y), std::uint32_t(width), std::uint32_t(height)};
    xcb_configure_window(m_connection, window,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
}

void X11Connection::raiseWindow(std::uint32_t window)
{
    if (!window)
        return;
    // With no sibling given, "above" means the top of the whole stack.
    const std::uint32_t values[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
}

void X11Connection::mapWindow(std::uint32_t window)
{
    if (window)
        xcb_map_window(m_connection, window);
}

void X11Connection::unmapWindow(std::uint32_t window)
{
    if (window)
        xcb_unmap_window(m_connection, window);
}

void X11Connection::restackWindow(std::uint32_t window, std::uint32_t sibling, bool above)
{
    // The server answers a window stacked against itself, or against one that is not its sibling,
    // with an error. Only the first case can be told here without asking.
    if (!window || !sibling || window == sibling)
        return;
    // The sibling's mask bit is lower than the stack mode's, so it comes first.
    const std::uint32_t values[] = {sibling, std::uint32_t(above ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW)};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
}

void X11Connection::setBoundingShape(std::uint32_t window, const std::vector<ShapeRect>& rects)
{
    if (!window || !m_hasShape)
        return;
    // YX_BANDED is a promise about the caller's list: sorted by y, then x, with rectangles of one
    // band sharing y and height and not overlapping. (0,0,10,5), (20,0,10,5), (0,5,30,5) keeps it;
    // swapping the first two breaks it, and the server may then refuse the request. An empty list
    // is a valid shape that shows nothing.
    const auto xr = toXcb(rects);
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0,
        std::uint32_t(xr.size()), xr.data());
}

void X11Connection::clearBoundingShape(std::uint32_t window)
{
    if (!window || !m_hasShape)
        return;
    // A mask of no pixmap drops the shape altogether, which an empty rectangle list would not do.
    xcb_shape_mask(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_PIXMAP_NONE);
}

void X11Connection::setInputShape(std::uint32_t window, const std::vector<ShapeRect>& rects)
{
    if (!window || !m_hasShape)
        return;
    // The same order of rectangles is required as for the bounding shape. An empty list lets the
    // pointer through the whole window to whatever lies below.
    const auto xr = toXcb(rects);
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0,
        std::uint32_t(xr.size()), xr.data());
}

void X11Connection::changeAtomListProperty(std::uint32_t window, std::uint32_t property, const std::vector<std::uint32_t>& atoms)
{
    // Replaces the whole list, so atoms that are to stay have to be in it. An empty list leaves
    // the property in place with no entries.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
        std::uint32_t(atoms.size()), atoms.data());
}

void X11Connection::setSticky(std::uint32_t window, bool sticky)
{
    if (!window)
        return;
    // The first call can wait for the server once per name; later calls find all five in the cache
    // and only queue requests.
    const std::uint32_t state = atom("_NET_WM_STATE");
    const std::uint32_t stickyAtom = atom("_NET_WM_STATE_STICKY");
    const std::uint32_t skipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
    const std::uint32_t skipPager = atom("_NET_WM_STATE_SKIP_PAGER");
    const std::uint32_t desktop = atom("_NET_WM_DESKTOP");
    if (sticky) {
        // This overwrites the full state: on a window that went through setEntryWindowHints,
        // _NET_WM_STATE_ABOVE would be gone afterwards. The same holds for the empty list below.
        changeAtomListProperty(window, state, {stickyAtom, skipTaskbar, skipPager});
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    } else {
        changeAtomListProperty(window, state, {});
        // Deleted rather than set to some number, so that the window claims no desktop at all.
        xcb_delete_property(m_connection, window, desktop);
    }
}

void X11Connection::setShadowHint(std::uint32_t window, bool shadow)
{
    if (!window)
        return;
    const std::uint32_t value = shadow ? 1 : 0;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_COMPTON_SHADOW"), XCB_ATOM_CARDINAL, 32, 1, &value);
}

std::uint32_t X11Connection::compositorSelection()
{
    // Each screen has its own selection: screen 0 gives _NET_WM_CM_S0, screen 1 _NET_WM_CM_S1.
    const std::string name = "_NET_WM_CM_S" + std::to_string(m_screenNumber);
    return atom(name.c_str());
}

// The selection events are asked for on the root, so they arrive there through Qt's event stream.
// Any step that fails ends in 0.
std::uint8_t X11Connection::watchCompositorSelection()
{
    if (!m_root)
        return 0;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return 0;
    // Qt has announced its XFixes version on this connection already; the
    // server keeps the highest one asked for.
    auto versionCookie = xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION);
    xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(m_connection, versionCookie, nullptr);
    if (!version)
        return 0;
    std::free(version);
    // An owner can go in three ways: another one takes over or it gives the selection up, its
    // window is destroyed, or its client disconnects. A crashed compositor shows up only through
    // the last two.
    const std::uint32_t mask = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
        | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;
    // The checked form lets the wait below tell success from refusal; otherwise the error would
    // turn up later among Qt's events.
    auto cookie = xcb_xfixes_select_selection_input_checked(m_connection, m_root, compositorSelection(), mask);
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
        std::free(error);
        return 0;
    }
    // The server hands out event numbers when it loads extensions, so an event's type has to be
    // compared with this base, not with a constant.
    return extension->first_event;
}

bool X11Connection::compositorRunning()
{
    // The atom is resolved before the query goes out, so the first use may take two round trips.
    auto cookie = xcb_get_selection_owner(m_connection, compositorSelection());
    bool owned = false;
    if (xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(m_connection, cookie, nullptr)) {
        owned = reply->owner != XCB_WINDOW_NONE;
        std::free(reply);
    }
    return owned;
}

std::uint16_t X11Connection::pointerModifierMask()
{
    if (!m_root)
        return 0;
    auto cookie = xcb_query_pointer(m_connection, m_root);
    std::uint16_t mask = 0;
    if (xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(m_connection, cookie, nullptr)) {
        // The server's mask carries the pressed buttons next to the modifiers: Shift with button 1
        // held reads 0x101. Test single bits instead of comparing the whole value.
        mask = reply->mask;
        std::free(reply);
    }
    return mask;
}

// Waits for the server. On failure x and y keep what the caller had in them.
bool X11Connection::pointerPosition(int& x, int& y)
{
    if (!m_root)
        return false;
    auto cookie = xcb_query_pointer(m_connection, m_root);
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(m_connection, cookie, nullptr);
    if (!reply)
        return false;
    x = reply->root_x;
    y = reply->root_y;
    std::free(reply);
    return true;
}

std::uint8_t X11Connection::selectRawPointerMotion()
{
    if (!m_root)
        return 0;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (!extension || !extension->present)
        return 0;
    // Qt announced its XInput version on this connection already; asking for
    // the same one keeps the server from refusing a second, different one.
    auto versionCookie = xcb_input_xi_query_version(m_connection, 2, 2);
    xcb_generic_error_t* error = nullptr;
    xcb_input_xi_query_version_reply_t* version = xcb_input_xi_query_version_reply(m_connection, versionCookie, &error);
    std::free(error);
    if (!version)
        return 0;
    // Before 2.1 raw events went to the grabbing client only: a menu or
    // another program's grab would hide moves.
    const bool recentEnough = version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1);
    std::free(version);
    if (!recentEnough)
        return 0;
    // The request reads the mask words straight after the header. The header is two 16-bit fields,
    // 4 bytes, so `bits` follows without padding; the 1 in it counts 32-bit mask words, not bytes.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask = {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    auto selectCookie = xcb_input_xi_select_events_checked(m_connection, m_root, 1, &mask.head);
    if (xcb_generic_error_t* selectError = xcb_request_check(m_connection, selectCookie)) {
        std::free(selectError);
        return 0;
    }
    // XInput 2 events come as generic events that share one type, so the opcode is what tells them
    // from those of other extensions.
    return extension->major_opcode;
}

void X11Connection::setInputFocus(std::uint32_t window)
{
    if (!window)
        return;
    // If the window goes away, the focus falls back to following the pointer. The window has to be
    // viewable by then, or the server refuses; map it first.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
}

bool X11Connection::windowManagerRunning()
{
    if (!m_root)
        return false;
    const std::uint32_t check = atom("_NET_SUPPORTING_WM_CHECK");
    // Reads one 32-bit word of the property; the last argument of the request counts in such
    // words. A missing property still gets a reply, with format 0, hence the check before the
    // value is read.
    auto windowProperty = [this, check](std::uint32_t window) {
        std::uint32_t value = 0;
        auto cookie = xcb_get_property(m_connection, 0, window, check, XCB_ATOM_WINDOW, 0, 1);
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr)) {
            if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
                value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            std::free(reply);
        }
        return value;
    };
    // A manager that died leaves the root's property behind, naming a
    // window that is gone (or someone else's).
    const std::uint32_t child = windowProperty(m_root);
    // If the root names W and W names W, a manager runs. If W is gone, the second query gets no
    // reply, yields 0 and the comparison fails.
    return child && windowProperty(child) == child;
}

void X11Connection::requestActivation(std::uint32_t window, std::uint32_t userTime)
{
    if (!window || !m_root)
        return;
    constexpr std::uint32_t fromApplication = 1;
    // Zeroed, so that the data words not set below go out as 0.
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = fromApplication;
    message.data.data32[1] = userTime;
    message.data.data32[2] = XCB_WINDOW_NONE;
    // The message names our window but is sent to the root: with these two masks it reaches the
    // client that manages the root's children, the window manager.
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
}

void X11Connection::setUserTime(std::uint32_t window, std::uint32_t userTime)
{
    if (!window)
        return;
    // Qt keeps the time on a window of its own, named on ours, which is where
    // managers then read it.
    std::uint32_t target = window;
    // Without that property, or without a reply, the target stays the window itself.
    auto cookie = xcb_get_property(m_connection, 0, window, atom("_NET_WM_USER_TIME_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr)) {
        if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            target = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, target, atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32,
        1, &userTime);
}

void X11Connection::setEntryWindowHints(std::uint32_t window)
{
    if (!window)
        return;
    // Replaces the state list just as setSticky does, so whichever of the two runs last decides
    // it.
    changeAtomListProperty(window, atom("_NET_WM_STATE"),
        {atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER"), atom("_NET_WM_STATE_ABOVE")});
    // flags, functions, decorations, input mode, status: decorations given, none.
    constexpr std::uint32_t decorationsGiven = 1u << 1;
    const std::uint32_t motif[5] = {decorationsGiven, 0, 0, 0, 0};
    const std::uint32_t motifAtom = atom("_MOTIF_WM_HINTS");
    // The atom appears twice because this property's type is named like the property itself.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, motifAtom, motifAtom, 32, 5, motif);
}

std::vector<std::uint32_t> X11Connection::rootChildren()
{
    std::vector<std::uint32_t> children;
    if (!m_root)
        return children;
    if (xcb_query_tree_reply_t* reply = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr)) {
        const xcb_window_t* list = xcb_query_tree_children(reply);
        // The list points into the reply, so it is copied before the reply is freed. It is a
        // snapshot: a window in it may be gone by the time it is used.
        children.assign(list, list + xcb_query_tree_children_length(reply));
        std::free(reply);
    }
    return children;
}

bool X11Connection::rootPosition(std::uint32_t window, int& x, int& y)
{
    if (!window || !m_root)
        return false;
    // Translates the window's own (0, 0), so the answer is right for a window nested in a frame
    // too, where its own x and y would be relative to the frame.
    auto cookie = xcb_translate_coordinates(m_connection, window, m_root, 0, 0);
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(m_connection, cookie, nullptr);
    if (!reply)
        return false;
    // Written only on success; a window that is gone leaves the caller's values alone.
    x = reply->dst_x;
    y = reply->dst_y;
    std::free(reply);
    return true;
}

std::uint32_t X11Connection::createContext(std::uint32_t window)
{
    if (!window)
        return 0;
    // The id is made on the client side, so the context can be used in later requests without
    // waiting for the server to confirm it.
    const std::uint32_t context = xcb_generate_id(m_connection);
    // On by default, these make area copies with the context send events back, which would land in
    // Qt's queue. The context works on drawables of the window's root and depth, so also on the
    // pixmap in setBackgroundImage.
    const std::uint32_t noExposures = 0;
    xcb_create_gc(m_connection, context, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return context;
}

void X11Connection::freeContext(std::uint32_t context)
{
    if (context)
        xcb_free_gc(m_connection, context);
}

std::uint8_t X11Connection::windowDepth(std::uint32_t window)
{
    if (!window)
        return 0;
    std::uint8_t depth = 0;
    if (xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr)) {
        depth = reply->depth;
        std::free(reply);
    }
    return depth;
}

void X11Connection::setClearBackground(std::uint32_t window)
{
    if (!window)
        return;
    const std::uint32_t pixel = 0;
    // A background pixel also replaces a background pixmap set earlier. Changing the background
    // repaints nothing by itself, hence the clear.
    xcb_change_window_attributes(m_connection, window, XCB_CW_BACK_PIXEL, &pixel);
    // Width and height 0 reach to the window's far edges, so this covers all of it. The first 0
    // asks for no expose events.
    xcb_clear_area(m_connection, 0, window, 0, 0, 0, 0);
}

void X11Connection::setBackgroundImage(std::uint32_t window, std::uint32_t context, std::uint8_t depth, int width,
    int height, const unsigned char* bits, std::ptrdiff_t bytesPerLine)
{
    // Rows have to be packed without a gap, 4 bytes a pixel: a width of 100 takes exactly 400
    // bytes a line, and any other stride is turned away unsent.
    if (!window || !context || width <= 0 || height <= 0 || bytesPerLine != std::ptrdiff_t(width) * 4)
        return;
    // Drawn onto the window itself, every move that uncovers a part of it
    // (or of a window below a shaped one) came back as an expose to answer
    // with its pixels again: a falling stack sent its images many times
    // over. The window holds on to the pixmap; ours goes at once.
    const std::uint32_t pixmap = xcb_generate_id(m_connection);
    xcb_create_pixmap(m_connection, depth, pixmap, window, std::uint16_t(width), std::uint16_t(height));
    // The pixmap is filled before it becomes the background: a server may copy it at that moment,
    // and later drawing into it need not show. It needs the window's depth for the same reason the
    // context does.
    putImage(pixmap, context, depth, width, 0, height, bits, bytesPerLine);
    xcb_change_window_attributes(m_connection, window, XCB_CW_BACK_PIXMAP, &pixmap);
    // Frees only our name for it; the server keeps the pixels as long as the window refers to
    // them.
    xcb_free_pixmap(m_connection, pixmap);
    xcb_clear_area(m_connection, 0, window, 0, 0, 0, 0);
}

void X11Connection::putImage(std::uint32_t drawable, std::uint32_t context, std::uint8_t depth, int width, int top,
    int rows, const unsigned char* bits, std::ptrdiff_t bytesPerLine)
{
    // The shared-memory path comes first; true means the image is dealt with, false sends it
    // through the connection below.
    if (m_sharedImages->put(drawable, context, depth, width, top, rows, bits, bytesPerLine))
        return;
    // Without BIG-REQUESTS a request holds a quarter of a megabyte; a tall
    // note's image goes in bands of rows. The header takes 24 bytes.
    constexpr std::size_t headerBytes = 24;
    // The limit is counted in 4-byte units. With 65535 units that is 262140 bytes, less 24 for the
    // header 262116; at a width of 400, 1600 bytes a line, 163 rows fit.
    const std::size_t maxBytes = std::size_t(xcb_get_maximum_request_length(m_connection)) * 4 - headerBytes;
    // At least one row, or a line longer than the limit would give a step of 0 and the loop would
    // not end.
    const int bandRows = std::max(1, int(maxBytes / std::size_t(bytesPerLine)));
    // 400 rows from top 0 in bands of 163 go out as rows 0-162, 163-325 and 326-399. `bits` points
    // at row 0 of the image, not at `top`, so y serves as both the source row and the target row.
    for (int y = top; y < top + rows; y += bandRows) {
        const int band = std::min(bandRows, top + rows - y);
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, context, std::uint16_t(width),
            std::uint16_t(band), 0, std::int16_t(y), 0, depth, std::uint32_t(band * bytesPerLine),
            bits + std::ptrdiff_t(y) * bytesPerLine);
    }
}

void X11Connection::flush()
{
    // Sends what is queued without waiting for it to be carried out. Qt's own pending requests
    // share the buffer and go along.
    xcb_flush(m_connection);
}

std::uint32_t X11Connection::activeWindow()
{
    if (!m_root)
        return 0;
    std::uint32_t window = 0;
    auto cookie = xcb_get_property(m_connection, 0, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr)) {
        // Without the property, or with it empty, the answer stays 0: no active window known.
        if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            window = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
    }
    return window;
}

std::uint32_t X11Connection::topLevelAncestor(std::uint32_t window)
{
    // Frames nest a few levels deep at most (mutter, KWin); a cap keeps a
    // broken tree from holding us.
    constexpr int deepestFrame = 16;
    // For a client C in a frame F on the root, the first pass finds parent F and climbs, the
    // second finds F's parent is the root and returns F. Running into the cap gives 0, like a
    // window that is gone.
    for (int depth = 0; window && depth < deepestFrame; ++depth) {
        auto cookie = xcb_query_tree(m_connection, window);
        xcb_query_tree_reply_t* reply = xcb_query_tree_reply(m_connection, cookie, nullptr);
        if (!reply)
            return 0;
        const std::uint32_t parent = reply->parent;
        const std::uint32_t root = reply->root;
        std::free(reply);
        if (parent == root || parent == XCB_WINDOW_NONE)
            return window;
        window = parent;
    }
    return 0;
}

std::uint32_t X11Connection::eventMask(std::uint32_t window)
{
    if (!window)
        return 0;
    std::uint32_t mask = 0;
    auto cookie = xcb_get_window_attributes(m_connection, window);
    if (xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(m_connection, cookie, nullptr)) {
        // Only this connection's selection, not other clients'. Qt shares the connection, so what
        // Qt selected is in here.
        mask = reply->your_event_mask;
        std::free(reply);
    }
    return mask;
}

void X11Connection::setEventMask(std::uint32_t window, std::uint32_t mask)
{
    if (!window)
        return;
    // Replaces this connection's whole mask, Qt's events included. To drop some, start from
    // eventMask() and clear bits, as in mask & ~crossingEvents; a mask built from nothing would
    // cut Qt off from the rest.
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
}

PointerSelection X11Connection::pointerSelection(std::uint32_t window)
{
    PointerSelection selection;
    if (!window)
        return selection;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (!extension || !extension->present)
        return selection;
    auto cookie = xcb_input_xi_get_selected_events(m_connection, window);
    if (auto* reply = xcb_input_xi_get_selected_events_reply(m_connection, cookie, nullptr)) {
        // Qt selects once, for every device.
        auto it = xcb_input_xi_get_selected_events_masks_iterator(reply);
        // Takes the first entry only. mask_len counts 32-bit words, and they are copied out since
        // they live in the reply.
        if (it.rem) {
            const std::uint32_t* bits = xcb_input_event_mask_mask(it.data);
            selection.device = it.data->deviceid;
            selection.mask.assign(bits, bits + it.data->mask_len);
        }
        std::free(reply);
    }
    return selection;
}

void X11Connection::selectPointerEvents(std::uint32_t window, const PointerSelection& selection)
{
    // An empty mask means nothing was read, so there is nothing to write back.
    // PointerSelection::remove clears bits but keeps the words, so a selection with its last event
    // removed still goes out and switches the events off.
    if (!window || selection.mask.empty())
        return;
    // The request takes the device's header and its mask words in one run.
    std::vector<std::uint32_t> words(1 + selection.mask.size());
    auto* head = reinterpret_cast<xcb_input_event_mask_t*>(words.data());
    head->deviceid = selection.device;
    head->mask_len = std::uint16_t(selection.mask.size());
    std::copy(selection.mask.begin(), selection.mask.end(), words.begin() + 1);
    // Replaces the earlier selection for that device on this window, so it should come from
    // pointerSelection() with only the unwanted events removed.
    xcb_input_xi_select_events(m_connection, window, 1, head);
}

}
