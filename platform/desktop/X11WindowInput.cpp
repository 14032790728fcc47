/*
 * Turns Qt's input for one window into platform events and hands them to the shared Application.
 * Mouse and wheel positions go from Qt's global coordinates to an X pixel, then to points, and
 * from there to system and window coordinates. Key and text events skip that path. The backend
 * holds the state shared between these calls, such as Caps Lock, the time of the last user input
 * and the pointer's place, so it is updated before the event is built from it. Loss of the
 * keyboard goes straight to the owning window instead.
 */
#include "X11WindowInput.h"

#include "EventTranslator.h"
#include "X11Backend.h"

#include "platform/Application.h"
#include "platform/Window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace platform::desktop {

namespace {

// A wheel notch is 120 eighths of a degree: one line.
constexpr double wheelNotch = 120.0;

void post(const Event& e)
{
    // Input that arrives while no Application exists is dropped.
    if (Application::exists())
        Application::shared().postEvent(e);
}

}

X11WindowInput::X11WindowInput(X11Backend& backend, Window& owner, Locator locate)
    : m_backend(backend)
    , m_owner(owner)
    , m_number(owner.windowNumber())
    , m_locate(std::move(locate))
{
}

Event X11WindowInput::baseEvent(EventType type, QPointF pixel) const
{
    // Both locations come from the same point, so they agree. With a monitor of scale 2 whose
    // pixels and points both start at 0, pixel 300 becomes point 150.
    const X11Screens& screens = m_backend.screenList();
    const QPointF points = screens.pointsFromPixels(pixel);
    Event e;
    e.type = type;
    e.windowNumber = m_number;
    e.locationOnScreen = systemPointFromX(screens.mainPlacement(), float(points.x()), float(points.y()));
    e.locationInWindow = m_locate(points.x(), points.y());
    e.timestamp = m_backend.qtEventLoop().now();
    return e;
}

void X11WindowInput::postMouse(QMouseEvent& qe, int clickCount)
{
    const auto type = mouseEventType(qe);
    if (!type)
        return;
    // True for double clicks and releases as well: everything but a move.
    const bool isPress = qe.type() != QEvent::MouseMove;
    if (isPress) {
        m_backend.currentKeyModifiers(); // refreshes Caps Lock
        // The release too: compositors count it as the user's latest input,
        // and refuse activations asked for with an earlier time.
        m_backend.noteUserTime(std::uint32_t(qe.timestamp()));
    }
    // The hook runs before baseEvent calls the locator, so the event's place in the window is
    // worked out after whatever the hook did.
    if (*type == EventType::LeftMouseDown || *type == EventType::RightMouseDown || *type == EventType::OtherMouseDown) {
        m_backend.pressedInOurWindow();
        if (m_pressHook)
            m_pressHook();
    }
    const QPointF pixel = m_backend.pointerPixelFor(qe.globalPosition());
    m_backend.notePointerAt(pixel);
    Event e = baseEvent(*type, pixel);
    e.clickCount = clickCount;
    if (*type == EventType::OtherMouseDown || *type == EventType::OtherMouseUp)
        e.buttonNumber = otherButtonNumber(qe.button());
    e.modifierFlags = modifierFlagsFromQt(qe.modifiers(), m_backend.capsLock());
    qe.accept();
    // The event may close and destroy this window: touch nothing after it.
    post(e);
}

void X11WindowInput::postKey(QKeyEvent& qe)
{
    m_backend.noteXModifierMask(qe.nativeModifiers());
    if (qe.type() == QEvent::KeyPress)
        m_backend.noteUserTime(std::uint32_t(qe.timestamp()));
    Event e = keyEvent(qe, m_backend.capsLock());
    e.windowNumber = m_number;
    e.timestamp = m_backend.qtEventLoop().now();
    e.locationOnScreen = m_backend.mouseLocation();
    qe.accept();
    post(e);
}

void X11WindowInput::postTextInput(const std::string& text)
{
    Event e;
    e.type = EventType::TextInput;
    e.windowNumber = m_number;
    e.characters = text;
    e.timestamp = m_backend.qtEventLoop().now();
    post(e);
}

void X11WindowInput::postMarkedText(const QString& text, const QList<QInputMethodEvent::Attribute>& attributes)
{
    Event e;
    e.type = EventType::MarkedText;
    e.windowNumber = m_number;
    e.characters = text.toStdString();
    e.timestamp = m_backend.qtEventLoop().now();
    // Counted in UTF-16 units, not in the bytes of characters: a precomposed é is 1 here and two
    // bytes there. Set first because the next call reads it.
    e.markedCaret = std::size_t(text.size());
    e.markedSegments = markedSegmentsFromQt(text, attributes, e.markedCaret);
    post(e);
}

void X11WindowInput::postScroll(QWheelEvent& qe)
{
    Event e = baseEvent(EventType::ScrollWheel, m_backend.pointerPixelFor(qe.globalPosition()));
    // Partial notches are kept: an angle of 60 gives 0.5 lines.
    e.deltaX = float(qe.angleDelta().x() / wheelNotch);
    e.deltaY = float(qe.angleDelta().y() / wheelNotch);
    e.modifierFlags = modifierFlagsFromQt(qe.modifiers(), m_backend.capsLock());
    qe.accept();
    post(e);
}

void X11WindowInput::activationChanged(bool active)
{
    if (active) {
        m_wasActive = true;
        return;
    }
    // Only a change from active to inactive is reported, so repeated calls with false do nothing.
    if (!m_wasActive)
        return;
    // Cleared before the call, as the owner may destroy this object during it.
    m_wasActive = false;
    m_owner.nativeDidResignKey();
}

}
