#include "DesktopNotice.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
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
// How long the service shows a notice, in milliseconds: a failure to save
// stays until the user closes it.
constexpr int noticeTimeout = 0;
// A bus that does not answer must not hold the program up.
constexpr int busTimeout = 2000;
constexpr int windowMargin = 24;
constexpr int windowWidth = 380;

}

DesktopNotice::DesktopNotice() = default;

DesktopNotice::~DesktopNotice() = default;

void DesktopNotice::show(const std::string& title, const std::string& message)
{
    if (notifyThroughService(title, message)) {
        if (m_window)
            m_window->hide();
        return;
    }
    showWindow(title, message);
}

bool DesktopNotice::notifyThroughService(const std::string& title, const std::string& message)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(notificationService))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(notificationService, notificationPath, notificationService, "Notify");
    call << QString("Zub") << m_lastId << QString("dialog-warning") << QString::fromStdString(title)
         << QString::fromStdString(message) << QStringList() << QVariantMap() << noticeTimeout;
    QDBusReply<std::uint32_t> reply = bus.call(call, QDBus::Block, busTimeout);
    if (!reply.isValid()) {
        logWarningOnce(logNotice, "service", "the notification service did not take a notice: " + reply.error().message().toStdString());
        return false;
    }
    m_lastId = reply.value();
    return true;
}

void DesktopNotice::showWindow(const std::string& title, const std::string& message)
{
    if (!m_window) {
        m_window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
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
    m_window->adjustSize();
    // Top right of the main screen, where notifications usually appear.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        m_window->move(area.right() - m_window->width() - windowMargin, area.top() + windowMargin);
    }
    m_window->show();
    m_window->raise();
}

}
