/*
 * Shows a notice through the notification service on the session bus, or in a window of its own
 * when that fails. The service is tried afresh for each notice, so the route can change from one
 * to the next; when it takes a notice, a window left from an earlier one is hidden. The window is
 * built on first need, then only hidden, refilled and placed again. A timer hides it after an
 * all-clear.
 */
#include "DesktopNotice.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWidget>

namespace platform::desktop {

namespace {

const LogCategory logNotice("notice");

constexpr const char* notificationService = "org.freedesktop.Notifications";
constexpr const char* notificationPath = "/org/freedesktop/Notifications";
// How long an all-clear shows, in milliseconds: long enough to be read in
// passing. 0 asks the service to keep a notice until the user closes it.
constexpr int allClearTimeout = 6000;
constexpr int untilClosed = 0;
// A bus that does not answer must not hold the program up.
constexpr int busTimeout = 2000;
constexpr int windowMargin = 24;
constexpr int windowWidth = 380;
// Placed and stacked by us; never takes the keyboard from the editor.
constexpr Qt::WindowFlags windowFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
    | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

}

DesktopNotice::DesktopNotice()
{
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(allClearTimeout);
    QObject::connect(&m_closeTimer, &QTimer::timeout, [this] {
        if (m_window)
            m_window->hide();
    });
}

// Defined here because deleting m_window needs the complete QWidget, which the header only
// declares.
DesktopNotice::~DesktopNotice() = default;

void DesktopNotice::show(const std::string& title, const std::string& message, bool allClear, const QRect& keepClear)
{
    // The timer of an earlier all-clear may still be running and would hide the next notice, even
    // one meant to stay.
    m_closeTimer.stop();
    if (notifyThroughService(title, message, allClear)) {
        if (m_window)
            m_window->hide();
        return;
    }
    showWindow(title, message, allClear, keepClear);
}

std::uint32_t DesktopNotice::windowShown() const
{
    // Asked only of a visible window, since winId() would create a native window where there is
    // none.
    return m_window && m_window->isVisible() ? std::uint32_t(m_window->winId()) : 0;
}

QPoint DesktopNotice::placeFor(const QRect& area, QSize size, const QRect& keepClear)
{
    const int left = area.left() + windowMargin;
    // QRect::right() is the last column inside, hence the + 1. In an area from 0 to 1919 a notice
    // 380 wide gets its left edge at 1920 - 24 - 380 = 1516.
    const int right = area.right() + 1 - windowMargin - size.width();
    const int top = area.top() + windowMargin;
    const int bottom = area.bottom() + 1 - windowMargin - size.height();
    // Top right first, where notifications usually appear.
    for (const QPoint corner : {QPoint(right, top), QPoint(right, bottom), QPoint(left, top), QPoint(left, bottom)}) {
        // A null keepClear intersects nothing, so the top right is taken.
        if (!QRect(corner, size).intersects(keepClear))
            return corner;
    }
    return {right, top};
}

bool DesktopNotice::notifyThroughService(const std::string& title, const std::string& message, bool allClear)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Only a service already running counts; one the bus could start on demand does not, and the
    // notice goes to the window.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(notificationService))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(notificationService, notificationPath, notificationService, "Notify");
    // The types and order of these arguments form the call's signature, so m_lastId must stay an
    // unsigned 32-bit number and the timeouts signed ints. An id of 0 asks for a new notice, an
    // earlier one for its replacement.
    call << QString("Zub") << m_lastId << QString(allClear ? "dialog-information" : "dialog-warning")
         << QString::fromStdString(title) << QString::fromStdString(message) << QStringList() << QVariantMap()
         << (allClear ? allClearTimeout : untilClosed);
    // Blocks the caller for up to busTimeout; a timeout gives an invalid reply and so leads to the
    // window.
    QDBusReply<std::uint32_t> reply = bus.call(call, QDBus::Block, busTimeout);
    if (!reply.isValid()) {
        logWarningOnce(logNotice, "service", "the notification service did not take a notice: " + reply.error().message().toStdString());
        return false;
    }
    m_lastId = reply.value();
    return true;
}

void DesktopNotice::showWindow(const std::string& title, const std::string& message, bool allClear, const QRect& keepClear)
{
    if (!m_window) {
        // Without a manager's frame, its own border sets it off from what lies below.
        auto* frame = new QFrame(nullptr, windowFlags);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setAutoFillBackground(true);
        // m_window owns the frame, and the labels, button and layouts go with it as its children.
        // m_title and m_message are therefore plain pointers, set exactly when m_window is.
        m_window.reset(frame);
        m_window->setObjectName("ZubNotice");
        auto* layout = new QVBoxLayout(m_window.get());
        m_title = new QLabel(m_window.get());
        QFont bold = m_title->font();
        bold.setBold(true);
        m_title->setFont(bold);
        m_message = new QLabel(m_window.get());
        m_message->setWordWrap(true);
        m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* buttons = new QHBoxLayout;
        auto* close = new QPushButton("OK", m_window.get());
        QObject::connect(close, &QPushButton::clicked, m_window.get(), &QWidget::hide);
        buttons->addStretch();
        buttons->addWidget(close);
        layout->addWidget(m_title);
        layout->addWidget(m_message);
        layout->addLayout(buttons);
        m_window->setFixedWidth(windowWidth);
    }
    m_window->setWindowTitle(QString::fromStdString(title));
    m_title->setText(QString::fromStdString(title));
    m_message->setText(QString::fromStdString(message));
    // Comes after the texts and before placeFor(), which needs the final size: the width is fixed,
    // so a longer message makes the window taller.
    m_window->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_window->move(placeFor(screen->availableGeometry(), m_window->size(), keepClear));
    m_window->show();
    m_window->raise();
    // Other notices leave the timer as show() stopped it and stay until closed or replaced.
    if (allClear)
        m_closeTimer.start();
}

}
