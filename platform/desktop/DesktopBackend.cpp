#include "DesktopBackend.h"

#include "X11Backend.h"

#include <QApplication>

#include <cstdlib>

namespace platform {

std::unique_ptr<QApplication> createDesktopQApplication(int& argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The scale variables stay as the user set them: Qt computes each
    // monitor's scale from them and from Xft.dpi, and X11Screens maps our
    // points to pixels with it. Qt 6's rounding policy (pass through) keeps
    // fractional scales fractional.
    // Through shared memory every repaint of a window waits for the server,
    // and every new window size maps a new segment; our images are a few
    // hundred kilobytes at most and are sent faster in the connection itself
    // (about a third less CPU and ten more ticks a second for 30 falling notes).
    setenv("QT_XCB_NO_MITSHM", "1", 0);
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName("Zub");
    // Names the desktop entry, so docks and notifications show our icon and name.
    QApplication::setDesktopFileName(ZUB_APP_ID);
    return app;
}

std::unique_ptr<Backend> createDesktopBackend(int& argc, char** argv)
{
    if (QApplication::instance())
        return std::make_unique<desktop::X11Backend>(nullptr);
    return std::make_unique<desktop::X11Backend>(createDesktopQApplication(argc, argv));
}

}
