#pragma once

// Notices for the user: a desktop notification through the freedesktop
// notification service on the session bus where one runs, otherwise a small
// window of ours, always on top, that the user closes. Each notice replaces
// the one before, in the service and in the window alike.

#include "platform/internal/BackendOnly.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QWidget;

namespace platform::desktop {

class DesktopNotice {
public:
    DesktopNotice();
    ~DesktopNotice();
    DesktopNotice(const DesktopNotice&) = delete;
    DesktopNotice& operator=(const DesktopNotice&) = delete;

    void show(const std::string& title, const std::string& message);

private:
    bool notifyThroughService(const std::string& title, const std::string& message);
    void showWindow(const std::string& title, const std::string& message);

    std::uint32_t m_lastId = 0;
    std::unique_ptr<QWidget> m_window;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
};

}
