#include "X11Backend.h"

#include "EventTranslator.h"
#include "X11NativeWindow.h"

#include "platform/Application.h"
#include "platform/Coordinates.h"
#include "platform/Image.h"
#include "platform/Workspace.h"

#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QUrl>

#include <xcb/xproto.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::desktop {

namespace {
// Without XFixes: how long a look at the compositor selection stays good.
// Shapes change at landings and edits, several times a second at most;
// compositors come and go far more rarely.
constexpr double compositorRecheckSeconds = 1.0;
// A warp (XWarpPointer, by us or another program) makes no raw motion: the
// pointer's place is asked again this often however still it seems.
constexpr double pointerRecheckSeconds = 1.0;
}

X11Backend::X11Backend(std::unique_ptr<QApplication> app)
    : m_app(std::move(app))
    , m_pacer(m_x11)
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Pictures made ahead of drawing (balloons, swatches, the tray icon) are
    // made fine enough for every monitor.
    Image::setDefaultScale(float(m_screens.finestScale()));
    m_screens.onChange([this] {
        Image::setDefaultScale(float(m_screens.finestScale()));
        for (X11NativeWindow* window : std::vector<X11NativeWindow*>(m_windows))
            window->monitorsChanged();
    });
    QCoreApplication::instance()->installNativeEventFilter(&m_eventFilter);
    m_eventFilter.watchActiveWindow(m_x11.root(), m_x11.atomNamed("_NET_ACTIVE_WINDOW"), [this] { activeWindowChanged(); });
    // Qt asks to hear of the pointer crossing into the root, which nothing
    // of ours needs: notes falling past a still pointer sent one at nearly
    // every tick, waking Qt's reader and then us.
    m_x11.setEventMask(m_x11.root(), m_x11.eventMask(m_x11.root()) & ~X11Connection::crossingEvents);
    // Opening the tray's menu turns to us as a press in a window does.
    m_statusItem.setOpened([this] { userTurnedToUs(); });
    m_screens.watch([](Point systemShift, Point serverShift) {
        if (Application::exists())
            Application::shared().screensChanged(systemShift, serverShift);
    });
    if (const std::uint8_t xfixes = m_x11.watchCompositorSelection()) {
        m_compositorWatched = true;
        m_compositor = m_x11.compositorRunning();
        m_eventFilter.watchCompositor(xfixes, m_x11.compositorSelection(), [this](bool running) { compositorChanged(running); });
    }
    if (const std::uint8_t xinput = m_x11.selectRawPointerMotion()) {
        m_motionReported = true;
        m_eventFilter.watchPointerMotion(xinput, [this] { m_mouseKnown = false; });
    }
    m_eventLoop.setBeforeWaiting([this] {
        renderPendingWindows();
        deleteRetiredWidgets();
        if (!m_motionReported)
            m_mouseKnown = false;
        if (m_noticeRaiseDue)
            raiseNotice();
        m_pacer.endTurn();
        // Our raw requests sit in the connection's buffer until flushed; one
        // flush per turn of the loop sends all of a tick's moves at once.
        m_x11.flush();
        // Qt hears of new monitors while the loop waits.
        m_screens.startTurn();
    });
    // Qt's own state says only whether one of our windows has the focus,
    // which is the editor's alone and given by us.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &m_context, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_active = true;
    });
}

X11Backend::~X11Backend()
{
    QCoreApplication::instance()->removeNativeEventFilter(&m_eventFilter);
    m_retired.clear();
}

std::unique_ptr<NativeWindow> X11Backend::createNativeWindow(Window& owner)
{
    return std::make_unique<X11NativeWindow>(*this, owner);
}

Point X11Backend::mouseLocation()
{
    const double now = m_eventLoop.now();
    if (!m_mouseKnown || now - m_mouseAskedAt > pointerRecheckSeconds) {
        // In pixels: Qt's QCursor::pos() rounds to whole logical units, a
        // pixel and a half apart at scale 1.5.
        int x = 0, y = 0;
        if (m_x11.pointerPosition(x, y)) {
            m_mouse = QPointF(x, y);
        } else {
            const QPoint p = QCursor::pos();
            m_mouse = m_screens.pixelsFromLogical(p);
        }
        m_mouseKnown = true;
        m_mouseAskedAt = now;
    }
    return m_screens.systemPointFromPixels(m_mouse);
}

QPointF X11Backend::pointerPixelFor(QPointF logical) const
{
    const auto& recent = m_eventFilter.recentPointerPixels();
    // Qt rounds to whole units, halves away from zero or not: within half a
    // unit and a little more.
    constexpr double within = 0.5 + 1e-6;
    for (std::size_t i = m_eventFilter.recentPointerPixelCount(); i-- > 0;) {
        const QPointF pixel(recent[i].x, recent[i].y);
        const QPointF seen = m_screens.logicalFromPixels(pixel);
        if (std::abs(seen.x() - logical.x()) <= within && std::abs(seen.y() - logical.y()) <= within)
            return pixel;
    }
    return m_screens.pixelsFromLogical(logical);
}

void X11Backend::notePointerAt(QPointF pixel)
{
    m_mouse = pixel;
    m_mouseKnown = true;
}

void X11Backend::noteXModifierMask(std::uint32_t mask) { m_capsLock = capsLockInXMask(mask); }

std::uint32_t X11Backend::currentKeyModifiers()
{
    const std::uint16_t mask = m_x11.pointerModifierMask();
    noteXModifierMask(mask);
    return modifierFlagsFromX(mask);
}

bool X11Backend::compositorRunning()
{
    if (m_compositorWatched)
        return m_compositor;
    const double now = m_eventLoop.now();
    if (m_compositorCheckedAt < 0 || now - m_compositorCheckedAt > compositorRecheckSeconds) {
        m_compositor = m_x11.compositorRunning();
        m_compositorCheckedAt = now;
    }
    return m_compositor;
}

void X11Backend::compositorChanged(bool running)
{
    if (running == m_compositor)
        return;
    m_compositor = running;
    // Every window at once, shown or not: a window waiting for its next
    // image would show black corners (or lose its soft edges) until then.
    for (X11NativeWindow* window : std::vector<X11NativeWindow*>(m_windows))
        window->compositorChanged();
}

void X11Backend::addWindow(X11NativeWindow& window) { m_windows.push_back(&window); }

void X11Backend::removeWindow(X11NativeWindow& window) { std::erase(m_windows, &window); }

void X11Backend::popUpMenu(Menu& menu, Point location)
{
    const Point x = xPointFromSystem(m_screens.mainPlacement(), location);
    const QPointF points(x.x, x.y);
    const QPointF pixel = m_screens.monitorFor(QRectF(points, QSizeF(1, 1))).pixelsFromPoints(points);
    const QPointF logical = m_screens.logicalFromPixels(pixel);
    m_popUp.popUp(menu, int(std::lround(logical.x())), int(std::lround(logical.y())));
}

std::string X11Backend::clipboardString() { return QGuiApplication::clipboard()->text().toStdString(); }

void X11Backend::setClipboardString(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::string X11Backend::primarySelectionString()
{
    return QGuiApplication::clipboard()->text(QClipboard::Selection).toStdString();
}

void X11Backend::setPrimarySelectionString(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Selection);
}

double X11Backend::caretFlashTime()
{
    // Qt's hint is in milliseconds and may be 0 (no blinking) or negative.
    return std::max(0, QGuiApplication::styleHints()->cursorFlashTime()) / 1000.0;
}

bool X11Backend::openURL(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

void X11Backend::showNotice(const Notice& notice)
{
    QRect keepClear;
    if (!notice.keepClear.isEmpty()) {
        const Point topLeft = xTopLeftFromSystem(m_screens.mainPlacement(), notice.keepClear);
        // Qt places its windows in its own pixels, the X server's divided by the scale.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double scale = screen ? screen->devicePixelRatio() : 1.0;
        keepClear = QRectF(topLeft.x / scale, topLeft.y / scale, notice.keepClear.size.width / scale,
            notice.keepClear.size.height / scale).toAlignedRect();
    }
    m_notice.show(notice.title, notice.message, notice.allClear, keepClear);
    raiseNotice();
}

void X11Backend::raiseNotice()
{
    m_noticeRaiseDue = false;
    if (const std::uint32_t window = m_notice.windowShown())
        m_x11.raiseWindow(window);
}

void X11Backend::activeWindowChanged()
{
    // Without a window manager that names an active window nothing changes:
    // there is no other program's window to yield to.
    const std::uint32_t active = m_x11.activeWindow();
    if (!active || m_eventFilter.isOurWindow(active))
        return;
    m_active = false;
    const std::uint32_t frame = m_x11.topLevelAncestor(active);
    if (frame && !m_eventFilter.isOurWindow(frame) && Application::exists())
        Application::shared().otherApplicationActivated(frame);
}

void X11Backend::pressedInOurWindow() { userTurnedToUs(); }

void X11Backend::userTurnedToUs()
{
    if (m_active)
        return;
    m_active = true;
    if (Application::exists())
        Application::shared().activated();
}

const X11Backend::NoteWindowTraits& X11Backend::noteWindowTraits(std::uint32_t window, bool keyCapable)
{
    std::optional<NoteWindowTraits>& known = m_noteWindowTraits[keyCapable ? 1 : 0];
    if (!known)
        known = NoteWindowTraits{m_x11.eventMask(window), m_x11.pointerSelection(window), m_x11.windowDepth(window)};
    return *known;
}

void X11Backend::retire(std::unique_ptr<NoteWidget> widget) { m_retired.push_back(std::move(widget)); }

void X11Backend::deleteRetiredWidgets() { m_retired.clear(); }

void X11Backend::scheduleRender(X11NativeWindow& window) { m_pendingRenders.push_back(&window); }

void X11Backend::cancelRender(X11NativeWindow& window)
{
    std::erase(m_pendingRenders, &window);
    std::replace(m_finishing.begin(), m_finishing.end(), &window, static_cast<X11NativeWindow*>(nullptr));
}

void X11Backend::renderPendingWindows()
{
    // Oldest first, so that windows left for later turns are the next
    // drawn. A window whose drawing waits schedules itself again.
    m_finishing = std::exchange(m_pendingRenders, {});
    const bool handledWindows = !m_finishing.empty();
    const bool mayDraw = m_pacer.startBatch();
    for (X11NativeWindow*& window : m_finishing) {
        if (!window)
            continue;
        X11NativeWindow* finishing = std::exchange(window, nullptr);
        finishing->finishTurn(mayDraw && !m_pacer.batchSpent());
    }
    m_finishing.clear();
    m_pacer.endBatch(handledWindows, !m_pendingRenders.empty());
}

}
