// What KWin shows in an area of the screen, as the compositor draws it (an
// X client of XWayland cannot read the screen: the root holds no picture),
// through KWin's ScreenShot2 D-Bus interface. KWin must run with
// KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1.
//
//   zub_kwin_screenshot X Y WIDTH HEIGHT OUT.png

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QVariantMap>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: zub_kwin_screenshot X Y WIDTH HEIGHT OUT.png\n");
        return 2;
    }
    int fds[2];
    if (pipe(fds) != 0)
        return 1;
    QDBusInterface screenshot("org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
        QDBusConnection::sessionBus());
    QDBusReply<QVariantMap> reply = screenshot.call("CaptureArea", std::atoi(argv[1]), std::atoi(argv[2]),
        unsigned(std::atoi(argv[3])), unsigned(std::atoi(argv[4])), QVariantMap(),
        QVariant::fromValue(QDBusUnixFileDescriptor(fds[1])));
    close(fds[1]);
    if (!reply.isValid()) {
        std::fprintf(stderr, "zub_kwin_screenshot: %s\n", qPrintable(reply.error().message()));
        close(fds[0]);
        return 1;
    }
    // KWin writes the pixels after it answers.
    QByteArray pixels;
    char buffer[65536];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        pixels.append(buffer, n);
    close(fds[0]);
    const QVariantMap result = reply.value();
    const int width = result.value("width").toInt();
    const int height = result.value("height").toInt();
    const int stride = result.value("stride").toInt();
    const auto format = QImage::Format(result.value("format").toInt());
    if (width <= 0 || height <= 0 || pixels.size() < qsizetype(stride) * height) {
        std::fprintf(stderr, "zub_kwin_screenshot: got %lld bytes for %dx%d\n", (long long)pixels.size(), width, height);
        return 1;
    }
    const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride, format);
    return image.save(QString::fromLocal8Bit(argv[5])) ? 0 : 1;
}
