#include "ConfigureNotifyFilter.h"

#include <QByteArray>

#include <xcb/xcb.h>

namespace platform::desktop {

bool ConfigureNotifyFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_windows.empty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_CONFIGURE_NOTIFY)
        return false;
    const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
    if (!m_windows.count(configure->window))
        return false;
    ++m_dropped;
    return true;
}

}
