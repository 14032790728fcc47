#pragma once

// Drops the ConfigureNotify events of our own unmanaged windows before Qt
// sees them. Qt answers each one with a blocking round trip to the server;
// with windows moving fifty times a second that alone costs a quarter of a
// core. We place those windows ourselves and know where they are.

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <unordered_set>

namespace platform::desktop {

class ConfigureNotifyFilter final : public QAbstractNativeEventFilter {
public:
    void add(std::uint32_t window) { m_windows.insert(window); }
    void remove(std::uint32_t window) { m_windows.erase(window); }
    std::size_t droppedCount() const { return m_dropped; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::unordered_set<std::uint32_t> m_windows;
    std::size_t m_dropped = 0;
};

}
