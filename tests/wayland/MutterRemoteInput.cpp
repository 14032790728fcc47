// Input through mutter's remote-desktop D-Bus interface, the way a keyboard
// and a mouse reach the compositor: mutter routes it to whichever client it
// has given the focus, XWayland or another. (xdotool's events start inside
// the X server and skip that decision.)
//
//   zub_mutter_input      then, one a line on stdin:
//       click X Y | type TEXT | key Return
//
// Answers each line with "ok" or "failed" on stdout. X and Y are in the
// compositor's logical pixels; TEXT holds lower-case letters, digits and
// spaces. One session serves every line, as one keyboard and mouse would:
// mutter counts a session's end as user input, newer than the click before
// it, and would rightly refuse the focus to a window opened for that click.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {

const char* const service = "org.gnome.Mutter.RemoteDesktop";
const char* const sessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
// Linux input event code of the left button.
constexpr int leftButton = 0x110;
constexpr unsigned keysymReturn = 0xff0d;
constexpr unsigned keysymShift = 0xffe1;
// Further than any screen: the pointer stops at the top-left corner, from
// where relative moves reach any point (absolute ones need a screen cast).
constexpr double toTheCorner = -100000;
constexpr auto eventGap = std::chrono::milliseconds(30);

bool ok(const QDBusMessage& reply, const char* what)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return true;
    std::fprintf(stderr, "zub_mutter_input: %s: %s\n", what, qPrintable(reply.errorMessage()));
    return false;
}

class Session {
public:
    explicit Session(const QString& path)
        : m_session(service, path, sessionInterface, QDBusConnection::sessionBus())
    {
    }
    bool call(const char* method, const QVariant& a = {}, const QVariant& b = {})
    {
        QList<QVariant> args;
        for (const QVariant& v : {a, b})
            if (v.isValid())
                args << v;
        const bool done = ok(m_session.callWithArgumentList(QDBus::Block, method, args), method);
        std::this_thread::sleep_for(eventGap);
        return done;
    }
    bool key(unsigned keysym)
    {
        return call("NotifyKeyboardKeysym", keysym, true) && call("NotifyKeyboardKeysym", keysym, false);
    }
    bool click(double x, double y)
    {
        return call("NotifyPointerMotionRelative", toTheCorner, toTheCorner) && call("NotifyPointerMotionRelative", x, y)
            && call("NotifyPointerButton", leftButton, true) && call("NotifyPointerButton", leftButton, false);
    }

private:
    QDBusInterface m_session;
};

bool typeText(Session& session, const std::string& text)
{
    for (const char c : text) {
        const bool typable = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
        if (!typable) {
            std::fprintf(stderr, "zub_mutter_input: cannot type '%c'\n", c);
            return false;
        }
        // Keysyms of Latin letters, digits and space are their codes.
        if (!session.key(unsigned(static_cast<unsigned char>(c))))
            return false;
    }
    return true;
}

bool run(Session& session, const std::string& line)
{
    if (line.rfind("click ", 0) == 0) {
        double x = 0, y = 0;
        return std::sscanf(line.c_str() + 6, "%lf %lf", &x, &y) == 2 && session.click(x, y);
    }
    if (line.rfind("type ", 0) == 0)
        return typeText(session, line.substr(5));
    if (line == "key Return")
        return session.key(keysymReturn);
    std::fprintf(stderr, "zub_mutter_input: not understood: %s\n", line.c_str());
    return false;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusInterface desktop(service, "/org/gnome/Mutter/RemoteDesktop", service, QDBusConnection::sessionBus());
    QDBusReply<QDBusObjectPath> created = desktop.call("CreateSession");
    if (!created.isValid()) {
        std::fprintf(stderr, "zub_mutter_input: CreateSession: %s\n", qPrintable(created.error().message()));
        return 1;
    }
    Session session(created.value().path());
    if (!session.call("Start"))
        return 1;
    // The first key of a new session can be lost.
    session.key(keysymShift);
    std::string line;
    while (std::getline(std::cin, line))
        std::cout << (run(session, line) ? "ok" : "failed") << std::endl;
    session.call("Stop");
    return 0;
}
