#include "X11NativeWindow.h"

#include "AlphaShape.h"
#include "EventTranslator.h"
#include "X11Backend.h"

#include "platform/Application.h"
#include "platform/Coordinates.h"
#include "platform/Window.h"
#include "platform/internal/ImageAccess.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <xcb/xproto.h>

#include <cmath>
#include <cstring>

namespace platform::desktop {

namespace {

// Windows that never take the keyboard: placed exactly anywhere, never raised
// or focused by a window manager (override-redirect).
constexpr Qt::WindowFlags unmanagedFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
    | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint;
// A window that can become key (the text editor's) is placed and stacked like
// the others, but takes the focus when made key. A window manager would stack
// its frame below our unmanaged windows, so it stays unmanaged too; it hears
// of losing the focus when the window manager gives it to another program.
constexpr Qt::WindowFlags keyCapableFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
    | Qt::NoDropShadowWindowHint;

// Without a compositor a half-transparent pixel shows its colour over black:
// only the mostly opaque ones are shown.
constexpr int boundingAlphaWithoutCompositor = 128;
// Every pixel that shows anything takes clicks; the others let them through.
constexpr int inputAlpha = 1;
// A wheel notch is 120 eighths of a degree: one line.
constexpr double wheelNotch = 120.0;
// How long an upright note stays in the room of its tilts: longer than the
// gap between a landing's tilts, short next to the user's next move.
constexpr int settleMilliseconds = 400;

void post(const Event& e)
{
    if (Application::exists())
        Application::shared().postEvent(e);
}

}

// --- NoteWidget -------------------------------------------------------------

NoteWidget::NoteWidget(X11NativeWindow* owner, Qt::WindowFlags flags)
    : QWidget(nullptr, flags)
    , m_owner(owner)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
    if (flags & Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setFocusPolicy(Qt::NoFocus);
    } else {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
    }
}

void NoteWidget::paintEvent(QPaintEvent*)
{
    if (m_owner)
        m_owner->paint(*this);
}

void NoteWidget::mousePressEvent(QMouseEvent* e)
{
    m_pressPosted = true;
    if (m_owner)
        m_owner->postMouse(*e, 1);
}

void NoteWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (m_pressPosted)
        return;
    m_pressPosted = true;
    if (m_owner)
        m_owner->postMouse(*e, 2);
}

void NoteWidget::mouseReleaseEvent(QMouseEvent* e)
{
    m_pressPosted = false;
    if (m_owner)
        m_owner->postMouse(*e, 1);
}

void NoteWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (m_owner)
        m_owner->postMouse(*e, 1);
}

void NoteWidget::keyPressEvent(QKeyEvent* e)
{
    if (m_owner)
        m_owner->postKey(*e);
}

void NoteWidget::keyReleaseEvent(QKeyEvent* e)
{
    if (m_owner)
        m_owner->postKey(*e);
}

void NoteWidget::inputMethodEvent(QInputMethodEvent* e)
{
    if (m_owner && !e->commitString().isEmpty())
        m_owner->postTextInput(e->commitString().toStdString());
    e->accept();
}

QVariant NoteWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The editor draws its own caret; input methods only need to know that
    // text can be entered here.
    if (query == Qt::ImEnabled)
        return true;
    return QWidget::inputMethodQuery(query);
}

void NoteWidget::wheelEvent(QWheelEvent* e)
{
    if (m_owner)
        m_owner->postScroll(*e);
}

void NoteWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && m_owner)
        m_owner->activationChanged(isActiveWindow());
    QWidget::changeEvent(e);
}

void NoteWidget::contextMenuEvent(QContextMenuEvent* e)
{
    // The right button press itself is the platform's menu event.
    e->accept();
}

// --- X11NativeWindow --------------------------------------------------------

X11NativeWindow::X11NativeWindow(X11Backend& backend, Window& owner)
    : m_backend(backend)
    , m_owner(owner)
    , m_number(owner.windowNumber())
{
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(settleMilliseconds);
    QObject::connect(&m_settleTimer, &QTimer::timeout, [this] { settle(); });
}

X11NativeWindow::~X11NativeWindow()
{
    if (m_renderPending)
        m_backend.cancelRender(*this);
    retireWidget();
}

std::uint32_t X11NativeWindow::nativeId() const { return m_widget ? std::uint32_t(m_widget->winId()) : 0; }

Point X11NativeWindow::frameTopLeftInServer() const
{
    return serverPointFromSystem(m_backend.screenList().mainPlacement(), {m_frame.minX(), m_frame.maxY()});
}

QRect X11NativeWindow::wantedGeometry() const
{
    const Point topLeft = xTopLeftFromSystem(m_backend.screenList().mainPlacement(), m_frame);
    const int x = int(std::lround(topLeft.x)) + m_shown.offset.x();
    const int y = int(std::lround(topLeft.y)) + m_shown.offset.y();
    if (!m_shown.image.isNull())
        return {x, y, m_shown.image.width(), m_shown.image.height()};
    // Nothing drawn yet: as large as the frame, and fully transparent.
    return {QPoint(x, y), untransformedSize()};
}

void X11NativeWindow::ensureWidget()
{
    if (m_widget)
        return;
    // Asked here, not at construction: the owner's own override is not in
    // force while its base class is being built.
    if (!m_keyCapable)
        m_keyCapable = m_owner.canBecomeKeyWindow();
    if (m_widget)
        return;
    m_widget = std::make_unique<NoteWidget>(this, m_keyCapable ? keyCapableFlags : unmanagedFlags);
    m_widget->setWindowTitle(QString::fromStdString(m_title));
    m_nativeGeometry = wantedGeometry();
    m_widget->setGeometry(m_nativeGeometry);
    const std::uint32_t id = std::uint32_t(m_widget->winId());
    m_eventMask = m_backend.x11().eventMask(id);
    m_backend.eventFilter().addWindow(id, m_eventMask & ~std::uint32_t(XCB_EVENT_MASK_STRUCTURE_NOTIFY),
        [this](int x, int y, int width, int height) {
            if (!m_widget)
                return false;
            if (m_drawsItself) {
                drawOntoWindow(y, height);
                return true;
            }
            m_widget->update(x, y, width, height);
            return false;
        });
    m_depth = m_backend.x11().windowDepth(id);
    m_drawsItself = m_depth == 32 || m_depth == 24;
    if (m_drawsItself)
        m_drawContext = m_backend.x11().createContext(id);
    m_backend.x11().setSticky(id, m_sticky);
    m_backend.x11().setShadowHint(id, m_shadow);
    m_appliedShapeKey = 0; // a new X window has no shapes yet
    m_hasBoundingShape = false;
    updateShape();
}

void X11NativeWindow::hideWidget()
{
    if (!m_widget->isVisible())
        return;
    // Qt must see this unmapping and the next mapping.
    m_backend.eventFilter().setShown(nativeId(), false);
    m_backend.x11().setEventMask(nativeId(), m_eventMask);
    m_widget->hide();
}

void X11NativeWindow::retireWidget()
{
    if (!m_widget)
        return;
    hideWidget();
    m_backend.eventFilter().removeWindow(nativeId());
    m_backend.x11().freeContext(m_drawContext);
    m_drawContext = 0;
    m_drawsItself = false;
    m_widget->detachOwner();
    m_backend.retire(std::move(m_widget));
    m_visible = false;
}

bool X11NativeWindow::updateGeometry()
{
    if (!m_widget)
        return false;
    const QRect wanted = wantedGeometry();
    if (wanted == m_nativeGeometry)
        return false;
    const bool resized = wanted.size() != m_nativeGeometry.size();
    m_nativeGeometry = wanted;
    X11Connection& x11 = m_backend.x11();
    if (!x11.available()) {
        m_widget->setGeometry(wanted);
        return resized;
    }
    // A move is one request to the server and nothing else. Qt is told about
    // sizes only when it paints the window: for its backing store.
    if (resized) {
        if (!m_drawsItself)
            m_widget->setGeometry(wanted);
        x11.setWindowGeometry(nativeId(), wanted.x(), wanted.y(), wanted.width(), wanted.height());
    } else {
        x11.moveWindow(nativeId(), wanted.x(), wanted.y());
    }
    return resized;
}

namespace {

void computeShapes(const QImage& image, bool compositor, std::vector<ShapeRect>& input,
    std::vector<ShapeRect>& bounding, QImage& flattened)
{
    input = shapeFromAlpha(image, inputAlpha);
    if (compositor) {
        bounding.clear();
        flattened = QImage();
    } else {
        bounding = shapeFromAlpha(image, boundingAlphaWithoutCompositor);
        flattened = opaqueInsideShape(image, boundingAlphaWithoutCompositor);
    }
}

}

void X11NativeWindow::updateShape()
{
    if (!m_widget || !m_backend.x11().available())
        return;
    // FIXME: a compositor that starts or stops while the program runs is
    // noticed only at each window's next new image; watching the selection
    // owner (XFixes) would reshape every window at once.
    const bool compositor = m_backend.compositorRunning();
    const qint64 key = m_shown.image.cacheKey();
    if (key == m_appliedShapeKey && compositor == m_appliedWithCompositor)
        return;
    std::vector<ShapeRect> turnedInput, turnedBounding;
    const std::vector<ShapeRect>* input = &turnedInput;
    const std::vector<ShapeRect>* bounding = &turnedBounding;
    if (key == m_upright.image.cacheKey()) {
        Shapes& upright = m_uprightShapes;
        if (upright.imageKey != key || upright.compositor != compositor) {
            computeShapes(m_shown.image, compositor, upright.input, upright.bounding, upright.flattened);
            upright.imageKey = key;
            upright.compositor = compositor;
        }
        input = &upright.input;
        bounding = &upright.bounding;
        m_flattened = upright.flattened;
    } else {
        computeShapes(m_shown.image, compositor, turnedInput, turnedBounding, m_flattened);
    }
    X11Connection& x11 = m_backend.x11();
    const std::uint32_t id = nativeId();
    x11.setInputShape(id, *input);
    // Even an unchanged bounding shape exposes the whole window again.
    if (!compositor)
        x11.setBoundingShape(id, *bounding);
    else if (m_hasBoundingShape)
        x11.clearBoundingShape(id);
    m_hasBoundingShape = !compositor;
    m_appliedShapeKey = key;
    m_appliedWithCompositor = compositor;
}

QSize X11NativeWindow::untransformedSize() const
{
    return {std::max(1, int(std::ceil(m_frame.size.width))), std::max(1, int(std::ceil(m_frame.size.height)))};
}

void X11NativeWindow::scheduleRender()
{
    if (m_renderPending)
        return;
    m_renderPending = true;
    m_backend.scheduleRender(*this);
}

void X11NativeWindow::renderIfPending()
{
    if (!m_renderPending)
        return;
    m_renderPending = false;
    rerender();
}

void X11NativeWindow::rerender()
{
    const QSize keep = m_keepSize && m_source.size() == m_keptFor ? m_shown.image.size() : QSize();
    m_keptFor = m_source.size();
    m_shown = transformImage(m_source, m_relative, keep);
    if (isPureTranslation(m_relative) && !m_shown.image.isNull()) {
        m_shown = uprightWithin(m_shown, keep);
        if (m_shown.image.size() != m_source.size())
            m_settleTimer.start();
    } else {
        m_settleTimer.stop();
    }
    if (!isPureTranslation(m_relative) && !m_source.isNull())
        ++m_turnedRenderings;
    if (!m_widget)
        return;
    updateShape();
    updateGeometry();
    if (!m_drawsItself)
        m_widget->update();
    else if (m_visible)
        drawOntoWindow(); // a hidden window keeps no pixels: drawn at its Expose
}

void X11NativeWindow::drawOntoWindow(int top, int rows)
{
    // Qt's repaint of a translucent window clears its backing store, draws
    // into it and sends it all, and a new size costs it a new backing store;
    // bouncing notes change images and sizes often, and their images are
    // ready to send as they are.
    QImage image = m_flattened.isNull() ? m_shown.image : m_flattened;
    if (image.size() != m_nativeGeometry.size()) {
        // Nothing drawn yet: the window is clear.
        image = QImage(m_nativeGeometry.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (rows < 0)
        rows = image.height();
    top = std::clamp(top, 0, image.height());
    rows = std::min(rows, image.height() - top);
    m_backend.x11().putImage(nativeId(), m_drawContext, m_depth, image.width(), top, rows, image.constBits(),
        image.bytesPerLine());
}

void X11NativeWindow::settle()
{
    if (m_renderPending || m_closed)
        return;
    m_keepSize = false;
    rerender();
    m_keepSize = true;
}

TransformedImage X11NativeWindow::uprightWithin(const TransformedImage& upright, QSize keep)
{
    const QSize size = upright.image.size().expandedTo(keep);
    if (m_upright.sourceKey != m_source.cacheKey() || m_upright.image.size() != size) {
        m_upright.sourceKey = m_source.cacheKey();
        if (size == upright.image.size()) {
            m_upright.image = upright.image;
            m_upright.shift = {};
        } else {
            // Centred as a turned image grows.
            m_upright.shift = {(size.width() - upright.image.width()) / 2, (size.height() - upright.image.height()) / 2};
            QImage room(size, QImage::Format_ARGB32_Premultiplied);
            room.fill(Qt::transparent);
            const QImage source = upright.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < source.height(); ++y)
                std::memcpy(room.scanLine(y + m_upright.shift.y()) + std::size_t(m_upright.shift.x()) * 4,
                    source.constScanLine(y), std::size_t(source.width()) * 4);
            m_upright.image = room;
        }
    }
    return {m_upright.image, upright.offset - m_upright.shift};
}

void X11NativeWindow::paint(QWidget& widget)
{
    QPainter painter(&widget);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QImage& image = m_flattened.isNull() ? m_shown.image : m_flattened;
    // The image mostly covers the window exactly: no clearing under it.
    if (image.isNull() || image.size() != widget.size())
        painter.fillRect(widget.rect(), Qt::transparent);
    if (!image.isNull())
        painter.drawImage(0, 0, image);
}

void X11NativeWindow::setFrame(const Rect& frame)
{
    m_frame = frame;
    // A pending image may come with another offset; its rendering places
    // the window.
    if (!m_renderPending)
        updateGeometry();
}

void X11NativeWindow::setTransform(const AffineTransform& t)
{
    const Point topLeft = frameTopLeftInServer();
    const AffineTransform relative = t.translated(topLeft.x, topLeft.y);
    // Moving a window hands us its moved transform; that shows the same
    // pixels and must not cost a new rendering.
    if (sameRelativeTransform(relative, m_relative))
        return;
    m_relative = relative;
    scheduleRender();
}

void X11NativeWindow::setImage(const Image& image)
{
    QImage next = qImageOf(image);
    // The head is redisplayed at every fall, mostly unchanged.
    if (next == m_source)
        return;
    m_source = std::move(next);
    scheduleRender();
}

void X11NativeWindow::orderFront()
{
    if (m_closed)
        return;
    ensureWidget();
    renderIfPending();
    if (!m_visible)
        showWidget();
    if (m_backend.x11().available())
        m_backend.x11().raiseWindow(nativeId());
    else
        m_widget->raise();
}

void X11NativeWindow::showWidget()
{
    m_backend.eventFilter().setShown(nativeId(), true);
    m_widget->show();
    m_visible = true;
    placeAfterMapping();
}

void X11NativeWindow::placeAfterMapping()
{
    // Qt may map the window where it last placed it; we moved it since.
    m_backend.x11().setWindowGeometry(nativeId(), m_nativeGeometry.x(), m_nativeGeometry.y(),
        m_nativeGeometry.width(), m_nativeGeometry.height());
}

void X11NativeWindow::orderOut()
{
    if (m_widget && m_visible)
        hideWidget();
    m_visible = false;
}

void X11NativeWindow::orderRelativeTo(bool above, NativeWindow& other)
{
    if (m_closed)
        return;
    auto& sibling = static_cast<X11NativeWindow&>(other);
    if (sibling.m_closed || &sibling == this) {
        orderFront();
        return;
    }
    ensureWidget();
    sibling.ensureWidget();
    renderIfPending();
    const bool wasVisible = m_visible;
    if (!m_visible)
        showWidget();
    if (!m_backend.x11().available()) {
        if (above || !wasVisible)
            m_widget->raise();
        return;
    }
    m_backend.x11().restackWindow(nativeId(), sibling.nativeId(), above);
}

void X11NativeWindow::setTitle(const std::string& title)
{
    m_title = title;
    if (m_widget)
        m_widget->setWindowTitle(QString::fromStdString(title));
}

void X11NativeWindow::setSticky(bool sticky)
{
    m_sticky = sticky;
    if (m_widget)
        m_backend.x11().setSticky(nativeId(), sticky);
}

void X11NativeWindow::setHasShadow(bool shadow)
{
    m_shadow = shadow;
    if (m_widget)
        m_backend.x11().setShadowHint(nativeId(), shadow);
}

void X11NativeWindow::makeKey()
{
    if (m_closed)
        return;
    if (!m_keyCapable) {
        // Made before anyone asked whether it takes the keyboard.
        m_keyCapable = true;
        retireWidget();
    }
    orderFront();
    m_widget->activateWindow();
    m_widget->setFocus(Qt::ActiveWindowFocusReason);
    // Qt leaves the focus of unmanaged windows to the window manager, which
    // does not know them: take it.
    m_backend.x11().setInputFocus(nativeId());
}

void X11NativeWindow::close()
{
    m_closed = true;
    retireWidget();
}

void X11NativeWindow::activationChanged(bool active)
{
    if (active) {
        m_wasActive = true;
        return;
    }
    if (!m_wasActive)
        return;
    m_wasActive = false;
    m_owner.nativeDidResignKey();
}

Point X11NativeWindow::locationInWindow(double globalX, double globalY) const
{
    const MainScreenPlacement main = m_backend.screenList().mainPlacement();
    const Point topLeft = frameTopLeftInServer();
    // Through the transform: a click on a tilted image lands where that
    // pixel of the window is.
    const Point offset = {float(globalX - main.x) - topLeft.x, float(globalY - main.y) - topLeft.y};
    const Point w = m_relative.apply(offset);
    return {w.x, m_frame.size.height - w.y};
}

Event X11NativeWindow::baseEvent(EventType type, double globalX, double globalY) const
{
    Event e;
    e.type = type;
    e.windowNumber = m_number;
    e.locationOnScreen = m_backend.screenList().systemPointFromGlobal(globalX, globalY);
    e.locationInWindow = locationInWindow(globalX, globalY);
    e.timestamp = m_backend.qtEventLoop().now();
    return e;
}

void X11NativeWindow::postMouse(QMouseEvent& qe, int clickCount)
{
    const auto type = mouseEventType(qe);
    if (!type)
        return;
    const bool isPress = qe.type() != QEvent::MouseMove;
    if (isPress)
        m_backend.currentKeyModifiers(); // refreshes Caps Lock
    if (*type == EventType::LeftMouseDown || *type == EventType::RightMouseDown)
        m_backend.pressedInOurWindow();
    const QPointF global = qe.globalPosition();
    m_backend.notePointerAt(global.x(), global.y());
    Event e = baseEvent(*type, global.x(), global.y());
    e.clickCount = clickCount;
    e.modifierFlags = modifierFlagsFromQt(qe.modifiers(), m_backend.capsLock());
    qe.accept();
    // The event may close and destroy this window: touch nothing after it.
    post(e);
}

void X11NativeWindow::postKey(QKeyEvent& qe)
{
    m_backend.noteXModifierMask(qe.nativeModifiers());
    Event e = keyEvent(qe, m_backend.capsLock());
    e.windowNumber = m_number;
    e.timestamp = m_backend.qtEventLoop().now();
    e.locationOnScreen = m_backend.mouseLocation();
    qe.accept();
    post(e);
}

void X11NativeWindow::postTextInput(const std::string& text)
{
    Event e;
    e.type = EventType::TextInput;
    e.windowNumber = m_number;
    e.characters = text;
    e.timestamp = m_backend.qtEventLoop().now();
    post(e);
}

void X11NativeWindow::postScroll(QWheelEvent& qe)
{
    const QPointF global = qe.globalPosition();
    Event e = baseEvent(EventType::ScrollWheel, global.x(), global.y());
    e.deltaX = float(qe.angleDelta().x() / wheelNotch);
    e.deltaY = float(qe.angleDelta().y() / wheelNotch);
    e.modifierFlags = modifierFlagsFromQt(qe.modifiers(), m_backend.capsLock());
    qe.accept();
    post(e);
}

}
