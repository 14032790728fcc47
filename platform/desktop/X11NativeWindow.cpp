#include "X11NativeWindow.h"

#include "X11Backend.h"

#include "platform/Coordinates.h"
#include "platform/Window.h"
#include "platform/internal/ImageAccess.h"

#include <QWindow>

#include <xcb/xinput.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::desktop {

namespace {

// Windows that never take the keyboard: placed exactly anywhere, never raised
// or focused by a window manager (override-redirect).
constexpr Qt::WindowFlags unmanagedFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
    | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint;
// A window that can become key (the text editor's) is managed: compositors
// give the keyboard only to windows they manage. Without a frame, above the
// other managed windows and out of taskbar and pager (X11ManagedWindow); a
// utility window, which managers place where asked and never tile. It hears
// of losing the focus when the manager gives it to another program.
constexpr Qt::WindowFlags keyCapableFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint
    | Qt::WindowStaysOnTopHint;

// Our unmanaged windows are placed and named by us alone: what the server
// tells of their structure and properties is only ever our own doing.
constexpr std::uint32_t structureEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
constexpr std::uint32_t propertyEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;

// Pixels of room a window off the root keeps before its rendering waits: a
// rounded transform is never a pixel off.
constexpr double offRootMargin = 2;

// The root starts at (0, 0) whatever the monitors: left of it or above it
// nothing is ever shown.
bool offRoot(double right, double bottom)
{
    return right < -offRootMargin || bottom < -offRootMargin;
}

bool offRoot(const QRect& r)
{
    return offRoot(r.x() + r.width(), r.y() + r.height());
}

}

X11NativeWindow::X11NativeWindow(X11Backend& backend, Window& owner)
    : m_backend(backend)
    , m_owner(owner)
    , m_input(backend, owner, [this](double x, double y) { return locationInWindow(x, y); })
    , m_image([this] { settle(); })
{
    m_scale = m_imageScale = backend.screenList().monitors().front().scale;
    m_backend.addWindow(*this);
}

X11NativeWindow::~X11NativeWindow()
{
    m_backend.removeWindow(*this);
    if (m_queued)
        m_backend.cancelRender(*this);
    retireWidget();
}

std::uint32_t X11NativeWindow::nativeId() const { return m_windowId; }

QPoint X11NativeWindow::imageOffset() const
{
    const TransformedImage& shown = m_image.shown();
    return shown.image.isNull() ? QPoint() : shown.offset;
}

QSize X11NativeWindow::untransformedSize() const
{
    // As Image rounds its pixels.
    constexpr double tolerance = 1e-3;
    auto pixels = [&](float points) { return std::max(1, int(std::ceil(points * m_imageScale - tolerance))); };
    return {pixels(m_frame.size.width), pixels(m_frame.size.height)};
}

QRectF X11NativeWindow::frameInPoints() const
{
    const Point topLeft = xTopLeftFromSystem(m_backend.screenList().mainPlacement(), m_frame);
    return {topLeft.x, topLeft.y, m_frame.size.width, m_frame.size.height};
}

QPointF X11NativeWindow::frameTopLeftInPixels() const
{
    const QRectF frame = frameInPoints();
    return m_backend.screenList().monitorFor(frame).pixelsFromPoints(frame.topLeft());
}

QRect X11NativeWindow::logicalGeometry(const QRect& pixels) const
{
    return m_backend.screenList().logicalFromPixels(pixels);
}

Point X11NativeWindow::frameTopLeftInServer() const
{
    return serverPointFromSystem(m_backend.screenList().mainPlacement(), {m_frame.minX(), m_frame.maxY()});
}

QRect X11NativeWindow::wantedGeometry() const
{
    const TransformedImage& shown = m_image.shown();
    // The frame's top-left corner lands on the pixel nearest to where its
    // monitor's scale takes it (halves away from zero); the image is placed
    // from there in whole pixels.
    const QPointF pixel = frameTopLeftInPixels();
    const int x = int(std::lround(pixel.x())) + shown.offset.x();
    const int y = int(std::lround(pixel.y())) + shown.offset.y();
    if (!shown.image.isNull())
        return {x, y, shown.image.width(), shown.image.height()};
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
    m_widget = std::make_unique<NoteWidget>(m_input, [this](QWidget& w) { X11WindowImage::paint(w, shownPixels()); },
        m_keyCapable ? keyCapableFlags : unmanagedFlags);
    m_widget->setWindowTitle(QString::fromStdString(m_title));
    if (m_keyCapable)
        m_managed = std::make_unique<X11ManagedWindow>(m_backend, [this] { return hasKeyboard(); }, m_input,
            [this](QWidget& w) { X11WindowImage::paint(w, shownPixels()); });
    m_nativeGeometry = wantedGeometry();
    m_widget->setGeometry(logicalGeometry(m_nativeGeometry));
    X11Connection& x11 = m_backend.x11();
    const std::uint32_t id = std::uint32_t(m_widget->winId());
    m_windowId = id;
    const X11Backend::NoteWindowTraits& traits = m_backend.noteWindowTraits(id, m_keyCapable);
    m_eventMask = traits.eventMask;
    m_image.attach(x11, id, traits.depth);
    // Qt sets a dozen properties on a window it maps and names; each would
    // come back as an event to read and hand on. A window that draws itself
    // hears of nothing of its own from here on (see showWidget).
    if (!m_managed) {
        if (mapsPastQt()) {
            quieten();
            // Qt gives a window its cursor when it shows it.
            m_widget->windowHandle()->setCursor(m_widget->cursor());
        } else {
            x11.setEventMask(id, m_eventMask & ~propertyEvents);
        }
        PointerSelection pointer = traits.pointerEvents;
        pointer.remove(XCB_INPUT_ENTER);
        pointer.remove(XCB_INPUT_LEAVE);
        x11.selectPointerEvents(id, pointer);
    }
    m_backend.eventFilter().addWindow(id,
        [this](int x, int y, int width, int height) {
            if (!m_widget)
                return false;
            if (m_image.drawsItself()) {
                // Mapped after its last rendering, or never drawn.
                if (!isDrawnOnWindow())
                    drawOntoWindow();
                return true;
            }
            m_widget->update(x, y, width, height);
            return false;
        });
    if (m_managed) {
        // A click into the editor that never got the keyboard asks for it
        // again, now with the click's time.
        m_input.setPressHook([this] {
            if (m_managed && m_visible && m_owner.isKeyWindow() && !hasKeyboard())
                m_managed->takeKeyboard(nativeId(), true);
        });
        m_backend.eventFilter().watchPlacement(id, [this, id] {
            m_managed->noteStructureEvent(id);
            queueForTurnEnd();
        });
    }
    x11.setSticky(id, m_sticky);
    x11.setShadowHint(id, m_shadow);
    m_shape.forget();
    updateShape();
}

std::uint32_t X11NativeWindow::quietEventMask() const
{
    std::uint32_t mask = m_eventMask & ~(propertyEvents | structureEvents | X11Connection::crossingEvents);
    // Its background shows a window that draws itself wherever it is
    // uncovered, and is set before each mapping: an expose asks nothing of
    // us, and hearing of it wakes two threads.
    if (m_image.drawsItself())
        mask &= ~std::uint32_t(XCB_EVENT_MASK_EXPOSURE);
    return mask;
}

void X11NativeWindow::quieten()
{
    if (m_quiet)
        return;
    m_quiet = true;
    m_backend.x11().setEventMask(nativeId(), quietEventMask());
}

void X11NativeWindow::hideWidget()
{
    // Qt never heard of the mapping: nor does it of the unmapping.
    if (m_mappedPastQt) {
        m_mappedPastQt = false;
        m_backend.x11().unmapWindow(nativeId());
        return;
    }
    if (!m_widget->isVisible())
        return;
    // Qt must see this unmapping, and the next mapping of a window Qt paints.
    m_backend.x11().setEventMask(nativeId(), m_eventMask);
    m_quiet = false;
    m_widget->hide();
    if (m_managed)
        m_managed->hideCopy();
}

void X11NativeWindow::retireWidget()
{
    if (!m_widget)
        return;
    hideWidget();
    m_quiet = false;
    m_backend.eventFilter().removeWindow(nativeId());
    m_image.detach(m_backend.x11());
    m_widget->detach();
    m_backend.retire(std::move(m_widget));
    m_windowId = 0;
    m_managed.reset();
    m_visible = false;
    m_mapDue = false;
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
    // A move is one request to the server and nothing else. Qt is told about
    // sizes only when it paints the window: for its backing store.
    const QPoint at = requestedTopLeft();
    if (resized) {
        if (!m_image.drawsItself())
            m_widget->setGeometry(logicalGeometry(wanted));
        x11.setWindowGeometry(nativeId(), at.x(), at.y(), wanted.width(), wanted.height());
    } else {
        x11.moveWindow(nativeId(), at.x(), at.y());
    }
    if (m_managed)
        m_managed->moveCopy(wanted);
    return resized;
}

void X11NativeWindow::updateShape()
{
    if (!m_widget)
        return;
    const bool compositor = m_backend.compositorRunning();
    m_shape.apply(m_backend.x11(), nativeId(), m_image.shown().image, m_image.showsUpright(), compositor);
}

void X11NativeWindow::drawOntoWindow()
{
    m_image.drawOnto(m_backend.x11(), nativeId(), shownPixels(), m_shape.flattens(), m_nativeGeometry.size());
}

void X11NativeWindow::scheduleRender()
{
    m_image.markRenderDue();
    queueForTurnEnd();
}

void X11NativeWindow::queueForTurnEnd()
{
    if (m_queued)
        return;
    m_queued = true;
    m_backend.scheduleRender(*this);
}

void X11NativeWindow::scheduleMove()
{
    m_moveDue = true;
    queueForTurnEnd();
}

bool X11NativeWindow::liesOffRoot() const
{
    if (!offRoot(wantedGeometry()))
        return false;
    // In pixels: the image's and its transform's.
    const QSize size = m_image.sourceSize();
    const AffineTransform toScreen = m_image.relativeTransform().inverted();
    const QPointF topLeft = frameTopLeftInPixels();
    const float w = float(size.width()), h = float(size.height());
    double right = -1e30, bottom = -1e30;
    for (const Point corner : {Point{0, 0}, Point{w, 0}, Point{0, h}, Point{w, h}}) {
        const Point p = toScreen.apply(corner);
        right = std::max(right, topLeft.x() + p.x);
        bottom = std::max(bottom, topLeft.y() + p.y);
    }
    return offRoot(right, bottom);
}

void X11NativeWindow::renderIfPending()
{
    if (!m_image.isRenderDue())
        return;
    // The upper notes of a tall stack bounce out of sight above the screens,
    // a thousand tilts a tick: what no monitor shows is drawn once a move
    // brings it near.
    if (m_widget && liesOffRoot()) {
        m_renderDeferred = true;
        updateGeometry();
        return;
    }
    m_renderDeferred = false;
    m_image.takeRenderDue();
    rerender(!std::exchange(m_settleDue, false));
}

void X11NativeWindow::finishTurn(bool mayDraw)
{
    m_queued = false;
    if (m_mapDue) {
        m_mapDue = false;
        if (m_visible && m_widget)
            showWidget();
    }
    if (!mayDraw && (m_image.isRenderDue() || m_moveDue)) {
        queueForTurnEnd();
    } else {
        renderIfPending();
        if (std::exchange(m_moveDue, false))
            updateGeometry();
    }
    if (m_managed && m_managed->takePlacementDue() && m_visible && m_widget) {
        if (m_managed->correctPlacement(nativeId(), m_nativeGeometry.topLeft()))
            placeAfterMapping();
        // Mapped or moved, it may have a new frame or been restacked.
        m_managed->raise(nativeId());
    }
}

bool X11NativeWindow::hasKeyboard() const { return m_widget && m_widget->isActiveWindow(); }

QPoint X11NativeWindow::requestedTopLeft() const
{
    return m_managed ? m_managed->requestFor(m_nativeGeometry.topLeft()) : m_nativeGeometry.topLeft();
}

void X11NativeWindow::rerender(bool keepSize)
{
    m_image.render(keepSize);
    if (!m_widget)
        return;
    updateShape();
    updateGeometry();
    if (!m_image.drawsItself())
        m_widget->update();
    else if (m_visible)
        drawOntoWindow(); // a hidden window keeps no pixels: drawn at its Expose
    if (m_managed)
        m_managed->repaintCopy();
}

void X11NativeWindow::compositorChanged()
{
    if (!m_widget || m_closed)
        return;
    updateShape();
    if (!m_image.drawsItself())
        m_widget->update();
    else if (m_visible)
        drawOntoWindow();
}

void X11NativeWindow::settle()
{
    if (m_image.isRenderDue() || m_closed)
        return;
    // A thousand notes come to rest together: drawn at the turn's end, as
    // the server keeps up.
    m_settleDue = true;
    scheduleRender();
}

void X11NativeWindow::setFrame(const Rect& frame)
{
    m_frame = frame;
    const double scale = m_backend.screenList().monitorFor(frameInPoints()).scale;
    if (scale != m_scale) {
        // Arrived on a monitor of another scale: drawn anew for it at the
        // next turn of the loop (after a drag, at its end).
        m_scale = scale;
        m_owner.setViewsNeedDisplay();
    }
    // Moved at the end of the turn, as the server keeps up: a thousand
    // falling windows are a long while's work for it.
    if (m_renderDeferred) {
        if (liesOffRoot()) {
            scheduleMove();
            return;
        }
        m_renderDeferred = false;
        queueForTurnEnd();
        return;
    }
    // A pending image may come with another offset; its rendering places
    // the window.
    if (!m_image.isRenderDue())
        scheduleMove();
}

void X11NativeWindow::setTransform(const AffineTransform& t)
{
    const Point topLeft = frameTopLeftInServer();
    m_pointTransform = t.translated(topLeft.x, topLeft.y);
    updatePixelTransform();
}

void X11NativeWindow::updatePixelTransform()
{
    // Offsets and window coordinates both in pixels of the image's scale:
    // the turn stays, the shift grows with the scale.
    AffineTransform pixels = m_pointTransform;
    pixels.tx = float(pixels.tx * m_imageScale);
    pixels.ty = float(pixels.ty * m_imageScale);
    if (m_image.setRelativeTransform(pixels))
        scheduleRender();
}

void X11NativeWindow::setImage(const Image& image)
{
    const bool changed = m_image.setSource(qImageOf(image));
    if (image.isValid() && image.scale() != m_imageScale) {
        m_imageScale = image.scale();
        updatePixelTransform();
    }
    if (changed)
        scheduleRender();
}

void X11NativeWindow::orderFront()
{
    if (m_closed)
        return;
    ensureWidget();
    renderIfPending();
    if (!m_visible && m_managed) {
        // Shown and hidden again in one turn (as at launch), a managed
        // window might be mapped by its manager after it was withdrawn.
        m_visible = true;
        m_mapDue = true;
        queueForTurnEnd();
        return;
    }
    if (!m_visible)
        showWidget();
    m_backend.ourStackChanged();
    if (m_managed)
        m_managed->raise(nativeId());
    else if (const std::uint32_t editor = m_backend.entryFrame())
        m_backend.x11().restackWindow(nativeId(), editor, false);
    else
        m_backend.x11().raiseWindow(nativeId());
}

void X11NativeWindow::showWidget()
{
    // Mapped where it is now, not where the last turn left it.
    if (std::exchange(m_moveDue, false))
        updateGeometry();
    if (m_managed) {
        m_managed->prepareMapping(nativeId());
        // Qt tells the manager where the window goes (WM_NORMAL_HINTS) from
        // the geometry it knows, which our own moves left behind; a manager
        // may place the window there before it reads our request.
        m_widget->setGeometry(logicalGeometry(QRect(requestedTopLeft(), m_nativeGeometry.size())));
    }
    // Rendered while hidden: its background still shows the rendering before.
    if (m_image.drawsItself() && !isDrawnOnWindow())
        drawOntoWindow();
    if (mapsPastQt()) {
        // Mapped with its background set, a window that draws itself needs
        // nothing of Qt's show(): that paints the whole window into a backing
        // store of its own and sends it too, waits twice for the server (a
        // sync and the window's _NET_WM_STATE read back) and flushes four
        // times, a fifth of a launch's CPU with a thousand notes. Mapped here
        // with the quiet mask selected, the server sends nothing back; Qt
        // keeps the widget hidden in its own eyes and hands on its input all
        // the same.
        quieten();
        m_backend.x11().mapWindow(nativeId());
        m_mappedPastQt = true;
    } else {
        m_widget->show();
        // The server has mapped the window when it reads this, and Qt hears
        // of that; a moved window's ConfigureNotify, though, would cost Qt a
        // blocking round trip, and a thousand of them queued at once a scan
        // of the queue for each one.
        if (!m_managed)
            quieten();
    }
    m_backend.ourStackChanged();
    m_visible = true;
    placeAfterMapping();
    if (m_managed)
        m_managed->showCopy(m_nativeGeometry);
}

void X11NativeWindow::placeAfterMapping()
{
    // Qt may map the window where it last placed it; we moved it since.
    const QPoint at = requestedTopLeft();
    m_backend.x11().setWindowGeometry(nativeId(), at.x(), at.y(), m_nativeGeometry.width(), m_nativeGeometry.height());
}

void X11NativeWindow::orderOut()
{
    if (m_widget && m_visible)
        hideWidget();
    if (m_managed)
        m_managed->withdrawn();
    m_visible = false;
    m_mapDue = false;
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
    if (!m_visible)
        showWidget();
    m_backend.x11().restackWindow(nativeId(), sibling.nativeId(), above);
    m_backend.ourStackChanged();
}

void X11NativeWindow::orderBelowForeign(ForeignWindowID foreign)
{
    // A window the window manager frames (one that takes the keyboard) is
    // its to stack; ours are children of the root, as the frame is.
    if (m_closed || !m_visible || !m_widget || m_keyCapable)
        return;
    m_backend.x11().restackWindow(nativeId(), std::uint32_t(foreign), false);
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
    ensureWidget();
    const bool mapped = m_visible && !m_mapDue;
    orderFront();
    if (m_mapDue) {
        m_mapDue = false;
        showWidget();
        m_managed->raise(nativeId());
    }
    m_widget->setFocus(Qt::ActiveWindowFocusReason);
    m_managed->takeKeyboard(nativeId(), mapped);
    // Now, not at the end of this turn of the loop: the caller may be busy a
    // while, and keys typed meanwhile must already come to this window.
    m_backend.x11().flush();
}

void X11NativeWindow::close()
{
    m_closed = true;
    retireWidget();
}

Point X11NativeWindow::locationInWindow(double pointX, double pointY) const
{
    const MainScreenPlacement main = m_backend.screenList().mainPlacement();
    const Point topLeft = frameTopLeftInServer();
    // Through the transform: a click on a tilted image lands where that
    // pixel of the window is.
    const Point offset = {float(pointX - main.x) - topLeft.x, float(pointY - main.y) - topLeft.y};
    const Point w = m_pointTransform.apply(offset);
    return {w.x, m_frame.size.height - w.y};
}

void X11NativeWindow::setTextInputRect(const Rect& r)
{
    m_textInputRect = r;
    if (m_widget)
        m_widget->setTextInputRect(textInputRectInWidget());
}

QRect X11NativeWindow::textInputRectInWidget() const
{
    // The widget lives in Qt's logical units, which are our points; the
    // image's offset is in pixels of the scale it was drawn at.
    const QPoint offset = imageOffset();
    const double left = offset.x() / m_imageScale + m_textInputRect.origin.x;
    const double top = offset.y() / m_imageScale + m_frame.size.height - m_textInputRect.maxY();
    return QRect(int(std::lround(left)), int(std::lround(top)),
        std::max(1, int(std::lround(m_textInputRect.size.width))), std::max(1, int(std::lround(m_textInputRect.size.height))));
}

}
