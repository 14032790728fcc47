#pragma once

// Looks at X events before Qt does.
//
// It drops the ConfigureNotify events of our own windows: Qt answers each one
// with a blocking round trip to the server, and with windows moving fifty
// times a second that alone costs a quarter of a core. We place those windows
// ourselves and know where they are.
//
// It also reports when the window manager activates another window
// (_NET_ACTIVE_WINDOW on the root changes): our windows never take the focus,
// so Qt cannot tell when the user turned to another program.

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <unordered_set>

namespace platform::desktop {

class X11EventFilter final : public QAbstractNativeEventFilter {
public:
    void addWindow(std::uint32_t window) { m_windows.insert(window); }
    void removeWindow(std::uint32_t window) { m_windows.erase(window); }
    std::size_t droppedCount() const { return m_dropped; }

    void watchActiveWindow(std::uint32_t root, std::uint32_t activeWindowAtom, std::function<void()> changed);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::unordered_set<std::uint32_t> m_windows;
    std::size_t m_dropped = 0;
    std::uint32_t m_root = 0;
    std::uint32_t m_activeWindowAtom = 0;
    std::function<void()> m_activeWindowChanged;
};

}
