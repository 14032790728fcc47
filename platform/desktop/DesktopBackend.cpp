#include "DesktopBackend.h"

#include "X11Backend.h"

#include <QApplication>

#include <cstdlib>

namespace platform {

std::unique_ptr<QApplication> createDesktopQApplication(int& argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // One unit is one X pixel: raw moves and shapes are in pixels, and a
    // scaled Qt would disagree with them.
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    unsetenv("QT_SCALE_FACTOR");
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
