#include "X11ManagedWindow.h"

#include "X11Backend.h"

#include "platform/Log.h"

namespace platform::desktop {

namespace {

const LogCategory logFocus("focus");

// A manager that activates a window does so within a few frames; one that
// has not in this time refused (focus-stealing prevention, or a compositor
// that does not give XWayland the keyboard).
constexpr int keyboardWaitMs = 500;
// A manager that keeps moving the window elsewhere (clamping it onto the
// screen, say) is not fought for ever.
constexpr int maxCorrections = 3;
// The picture's copy: placed exactly, stacked by us, never focused.
constexpr Qt::WindowFlags copyFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
    | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint;

}

X11ManagedWindow::X11ManagedWindow(
    X11Backend& backend, std::function<bool()> hasKeyboard, X11WindowInput& input, NoteWidget::Painter paint)
    : m_backend(backend)
    , m_hasKeyboard(std::move(hasKeyboard))
    , m_copy(std::make_unique<NoteWidget>(input, std::move(paint), copyFlags))
{
    m_keyboardCheck.setSingleShot(true);
    m_keyboardCheck.setInterval(keyboardWaitMs);
    QObject::connect(&m_keyboardCheck, &QTimer::timeout, [this] { checkKeyboard(); });
    // Tools that look windows up by name find the editor, not this.
    m_copy->setWindowTitle(QStringLiteral("Zub editor picture"));
}

X11ManagedWindow::~X11ManagedWindow()
{
    m_backend.setEntryFrame(0);
    // It may be inside one of its own mouse handlers.
    m_copy->hide();
    m_copy->detach();
    m_backend.retire(std::move(m_copy));
}

std::uint32_t X11ManagedWindow::copyId() const { return std::uint32_t(m_copy->winId()); }

void X11ManagedWindow::showCopy(const QRect& geometry)
{
    m_copy->setGeometry(m_backend.screenList().logicalFromPixels(geometry));
    m_copy->show();
    placeCopy(geometry);
    m_backend.x11().raiseWindow(copyId());
}

void X11ManagedWindow::placeCopy(const QRect& geometry)
{
    // Qt's logical units may fall between pixels: the exact place is ours.
    m_backend.x11().setWindowGeometry(copyId(), geometry.x(), geometry.y(), geometry.width(), geometry.height());
}

void X11ManagedWindow::hideCopy() { m_copy->hide(); }

void X11ManagedWindow::moveCopy(const QRect& geometry)
{
    // Qt paints it, so Qt must know its size; it moves rarely.
    if (!m_copy->isVisible())
        return;
    const QRect logical = m_backend.screenList().logicalFromPixels(geometry);
    if (m_copy->geometry() != logical)
        m_copy->setGeometry(logical);
    placeCopy(geometry);
}

void X11ManagedWindow::repaintCopy()
{
    if (m_copy->isVisible())
        m_copy->update();
}

void X11ManagedWindow::prepareMapping(std::uint32_t window)
{
    m_corrections = 0;
    m_lastMiss = {};
    m_backend.x11().setEntryWindowHints(window);
}

void X11ManagedWindow::noteStructureEvent(std::uint32_t window)
{
    m_placementDue = true;
    if (m_activationDue) {
        m_activationDue = false;
        activate(window);
    }
}

bool X11ManagedWindow::takePlacementDue()
{
    const bool due = m_placementDue;
    m_placementDue = false;
    return due;
}

bool X11ManagedWindow::correctPlacement(std::uint32_t window, QPoint wanted)
{
    int x = 0, y = 0;
    if (!m_backend.x11().rootPosition(window, x, y))
        return false;
    const QPoint miss = QPoint(x, y) - wanted;
    if (miss.isNull() || m_corrections >= maxCorrections)
        return false;
    ++m_corrections;
    // A first miss may be a place the manager chose before it read our
    // request: asked again as it was. The same miss twice is the manager's
    // way with requests (a frame it adds, say): taken off from now on.
    if (miss == m_lastMiss)
        m_managerShift += miss;
    m_lastMiss = miss;
    return true;
}

void X11ManagedWindow::raise(std::uint32_t window)
{
    X11Connection& x11 = m_backend.x11();
    x11.raiseWindow(window);
    m_backend.ourStackChanged();
    const std::uint32_t frame = x11.topLevelAncestor(window);
    m_backend.setEntryFrame(frame);
    if (!frame)
        return;
    bool aboveFrame = false;
    // Bottom to top: each goes directly below the frame, above the one before.
    for (const std::uint32_t child : x11.rootChildren()) {
        if (child == frame)
            aboveFrame = true;
        else if (aboveFrame && m_backend.eventFilter().isOurWindow(child))
            x11.restackWindow(child, frame, false);
    }
    if (m_copy->isVisible())
        x11.raiseWindow(copyId());
}

void X11ManagedWindow::takeKeyboard(std::uint32_t window, bool mapped)
{
    X11Connection& x11 = m_backend.x11();
    m_windowManager = x11.windowManagerRunning();
    if (!m_windowManager) {
        // Nobody else hands out the focus: take it.
        x11.setInputFocus(window);
    } else if (mapped) {
        activate(window);
    } else {
        // A manager asked before it maps the window may ignore the request:
        // asked when the window shows.
        m_activationDue = true;
    }
    m_keyboardCheck.start();
}

void X11ManagedWindow::activate(std::uint32_t window)
{
    X11Connection& x11 = m_backend.x11();
    // No press or key of ours yet (a note asked for from the command line):
    // a user time of 0 would ask managers never to focus the window.
    if (const std::uint32_t clicked = m_backend.lastUserTime())
        x11.setUserTime(window, clicked);
    // The request carries the server's latest time we know of, as Qt's own
    // do: the click's own time can be older than what the compositor has
    // counted since as the user's latest input, and requests from before
    // that are refused (mutter 43: by a few tens of milliseconds, about one
    // edit in two).
    x11.requestActivation(window, m_backend.eventFilter().latestServerTime());
}

void X11ManagedWindow::withdrawn()
{
    m_backend.setEntryFrame(0);
    m_activationDue = false;
    m_keyboardCheck.stop();
}

void X11ManagedWindow::checkKeyboard()
{
    if (m_hasKeyboard())
        return;
    // The keys go wherever the desktop sends them; typing on blindly could
    // put them into another program. The editor stays open: a click into
    // it asks the manager again, as for any window.
    logWarning(logFocus,
        m_windowManager ? "the window manager did not give the text editor the keyboard; click into it to type"
                        : "the text editor did not get the keyboard focus; click into it to type");
}

}
