// Stands in for a desktop's notification service on the session bus: owns
// org.freedesktop.Notifications, answers Notify with a new id, and writes one
// line a notice to stdout: "<replaces_id> <id> <summary>\t<body>\t<expire_timeout>".

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include <cstdio>

namespace {

// Qt's event loop hands each D-Bus call on the service path to one handler, which logs and answers
// Notify, answers GetCapabilities, and leaves the rest to Qt. The object is registered before the
// name, so a client that sees the name owned can already reach the object behind it.
constexpr const char* serviceName = "org.freedesktop.Notifications";
constexpr const char* servicePath = "/org/freedesktop/Notifications";

class NotificationService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != serviceName)
            return false;
        if (message.member() == "Notify") {
            const QList<QVariant> args = message.arguments();
            // Counting up before use makes the first id 1. A notice that names a replaces_id gets
            // a fresh id too.
            const uint id = ++m_lastId;
            // QList::value answers an invalid QVariant past the end, so a short call prints zeros
            // and empty text.
            std::printf("%u %u %s\t%s\t%d\n", args.value(1).toUInt(), id, qPrintable(args.value(3).toString()),
                        qPrintable(args.value(4).toString()), args.value(7).toInt());
            // A piped stdout is buffered, so the flush gets the line out before the caller has its
            // reply.
            std::fflush(stdout);
            connection.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        if (message.member() == "GetCapabilities") {
            connection.send(message.createReply(QStringList{"body"}));
            return true;
        }
        return false;
    }

private:
    uint m_lastId = 0;
};

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    NotificationService service;
    if (!bus.registerVirtualObject(servicePath, &service) || !bus.registerService(serviceName)) {
        std::fprintf(stderr, "notification peer: cannot take %s on the session bus\n", serviceName);
        return 1;
    }
    return app.exec();
}
