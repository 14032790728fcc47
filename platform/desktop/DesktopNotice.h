#pragma once

// Notices for the user: a desktop notification through the freedesktop
// notification service on the session bus where one runs, otherwise a small
// window of ours that the user closes. Each notice replaces the one before,
// in the service and in the window alike; an all-clear goes by itself.
//
// Our notes bypass the window manager, and a managed window would lie below
// them whatever it asks; so the window bypasses it too, and the backend keeps
// it above our other windows (windowShown).

#include "platform/internal/BackendOnly.h"

#include <QObject>
#include <QRect>
#include <QTimer>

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

    // `keepClear` in Qt's screen coordinates, empty for nowhere.
    void show(const std::string& title, const std::string& message, bool allClear, const QRect& keepClear);
    // The X window of the notice while it shows, else 0.
    std::uint32_t windowShown() const;

    // Where in `area` a notice of `size` goes: a corner clear of `keepClear`,
    // the top right where none is (or all are).
    static QPoint placeFor(const QRect& area, QSize size, const QRect& keepClear);

private:
    bool notifyThroughService(const std::string& title, const std::string& message, bool allClear);
    void showWindow(const std::string& title, const std::string& message, bool allClear, const QRect& keepClear);

    std::uint32_t m_lastId = 0;
    std::unique_ptr<QWidget> m_window;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QTimer m_closeTimer;
};

}
