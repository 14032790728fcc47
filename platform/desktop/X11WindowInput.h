#pragma once

// A window's input: Qt's mouse, key, text and wheel events as platform
// events posted to the application, and the window losing the keyboard.

#include "platform/internal/BackendOnly.h"
#include "platform/Event.h"

#include <QPointF>

#include <functional>
#include <string>

#include <QInputMethodEvent>
#include <QList>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace platform {
class Window;
}

namespace platform::desktop {

class X11Backend;

class X11WindowInput {
public:
    // Where a point in X coordinates (points, see X11Screens) lies in the
    // window (platform window coordinates, through the window's transform).
    using Locator = std::function<Point(double globalX, double globalY)>;

    X11WindowInput(X11Backend&, Window& owner, Locator);

    // Each of these may close and destroy the window as its last step.
    void postMouse(QMouseEvent&, int clickCount);
    void postKey(QKeyEvent&);
    void postTextInput(const std::string&);
    // An input method's uncommitted text with Qt's description of its looks.
    void postMarkedText(const QString& text, const QList<QInputMethodEvent::Attribute>&);
    void postScroll(QWheelEvent&);
    void activationChanged(bool active);
    // Runs at every press of a mouse button in the window, before the press
    // is posted.
    void setPressHook(std::function<void()> hook) { m_pressHook = std::move(hook); }

private:
    // At a place in X pixels.
    Event baseEvent(EventType, QPointF pixel) const;

    X11Backend& m_backend;
    Window& m_owner;
    int m_number;
    Locator m_locate;
    bool m_wasActive = false;
    std::function<void()> m_pressHook;
};

}
