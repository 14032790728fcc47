/*
 * Sorts each X event by type before Qt handles it, and keeps back those Qt need not see. The watch
 * methods only store ids and callbacks, and until one is set its kind of event passes through
 * without a callback. The window table decides whose structure and expose events are acted on. On
 * the way through, input and property events also leave behind the latest server time and the last
 * few pointer places for others to read.
 */
#include "X11EventFilter.h"

#include <QByteArray>

#include <algorithm>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

namespace platform::desktop {

void X11EventFilter::watchActiveWindow(std::uint32_t root, std::uint32_t activeWindowAtom, std::function<void()> changed)
{
    m_root = root;
    m_activeWindowAtom = activeWindowAtom;
    m_activeWindowChanged = std::move(changed);
}

void X11EventFilter::watchCompositor(std::uint8_t xfixesFirstEvent, std::uint32_t selection,
    std::function<void(bool)> changed)
{
    m_xfixesFirstEvent = xfixesFirstEvent;
    m_compositorSelection = selection;
    m_compositorChanged = std::move(changed);
}

void X11EventFilter::watchPointerMotion(std::uint8_t xinputOpcode, std::function<void()> moved)
{
    m_xinputOpcode = xinputOpcode;
    m_pointerMoved = std::move(moved);
}

// Keeps the oldest place first. When full, the entries at 1 to 7 move down to 0 to 6, the count
// drops from 8 to 7, and the new place goes in at index 7.
void X11EventFilter::notePointer(double x, double y)
{
    if (m_recentPointerCount == recentPointerCount) {
        std::copy(m_recentPointer.begin() + 1, m_recentPointer.end(), m_recentPointer.begin());
        --m_recentPointerCount;
    }
    m_recentPointer[m_recentPointerCount++] = {x, y};
}

// The window must have been added before, or the callback is dropped. Adding it again replaces its
// whole entry, and this callback with it.
void X11EventFilter::watchPlacement(std::uint32_t window, std::function<void()> placed)
{
    if (auto it = m_windows.find(window); it != m_windows.end())
        it->second.placed = std::move(placed);
}

void X11EventFilter::noteTime(std::uint32_t time)
{
    // Server time is milliseconds in 32 bits and wraps; later is what lies
    // less than half the range ahead.
    if (time != 0 && std::int32_t(time - m_latestTime) > 0)
        m_latestTime = time;
}

// Returning true ends the event here; false hands it on to Qt.
bool X11EventFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event another client sent, so 0x96 counts as 0x16, a ConfigureNotify.
    // XFixes gets its event numbers from the server at run time, so it cannot be a case below.
    // Without the callback check, the initial base of 0 would match X errors, whose type is 0.
    if (m_compositorChanged && (event->response_type & ~0x80) == m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection != m_compositorSelection)
            return false; // Qt's own, for the clipboard
        m_compositorChanged(notify->owner != XCB_WINDOW_NONE);
        return true;
    }
    switch (event->response_type & ~0x80) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        // Laid out alike up to the time.
        noteTime(reinterpret_cast<const xcb_key_press_event_t*>(event)->time);
        return false;
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        auto it = m_windows.find(configure->window);
        if (it == m_windows.end())
            return false;
        // Runs before Qt has handled the event. The callback must not remove its own window, as
        // that would destroy the function being run.
        if (it->second.placed) {
            it->second.placed();
            return false;
        }
        ++m_dropped;
        return true;
    }
    case XCB_MAP_NOTIFY: {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        auto it = m_windows.find(map->window);
        // Whoever selects substructure events on a parent gets a MapNotify too, with the parent as
        // its event window. Only the window's own report counts.
        if (it == m_windows.end() || map->event != map->window)
            return false;
        if (it->second.placed)
            it->second.placed();
        return false;
    }
    case XCB_EXPOSE: {
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        if (auto it = m_windows.find(expose->window); it != m_windows.end() && it->second.exposed)
            return it->second.exposed(expose->x, expose->y, expose->width, expose->height);
        return false;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // Taken before the window and atom are compared, since a property change on any window
        // carries a usable time.
        noteTime(property->time);
        if (m_activeWindowChanged && property->window == m_root && property->atom == m_activeWindowAtom)
            m_activeWindowChanged();
        return false;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY: {
        // The three share the layout with the keys' events up to the time,
        // and with each other up to the root position.
        const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
        noteTime(button->time);
        notePointer(button->root_x, button->root_y);
        return false;
    }
    case XCB_GE_GENERIC: {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        // The opcode stays 0 until pointer motion is watched, and 0 must match no extension.
        if (generic->extension == m_xinputOpcode && m_xinputOpcode != 0)
            // Every XInput 2 device event has its time at the same place.
            noteTime(reinterpret_cast<const xcb_input_raw_motion_event_t*>(event)->time);
        if (m_xinputOpcode && generic->extension == m_xinputOpcode
            && (generic->event_type == XCB_INPUT_BUTTON_PRESS || generic->event_type == XCB_INPUT_BUTTON_RELEASE
                || generic->event_type == XCB_INPUT_MOTION)) {
            // Button and motion events share the layout; the root position
            // is in 16.16 fixed point.
            const auto* device = reinterpret_cast<const xcb_input_button_press_event_t*>(event);
            constexpr double fixedOne = 65536.0;
            // Dividing as double keeps the fraction: 98304 becomes 1.5 pixels.
            notePointer(device->root_x / fixedOne, device->root_y / fixedOne);
            return false;
        }
        // Raw motion carries no root position, so no place is noted; the callback learns only that
        // the pointer moved.
        if (!m_pointerMoved || generic->extension != m_xinputOpcode || generic->event_type != XCB_INPUT_RAW_MOTION)
            return false;
        m_pointerMoved();
        // Selected by us alone, on the root: nothing in Qt waits for it.
        return true;
    }
    default:
        return false;
    }
}

}
