#pragma once

// The desktop backend: Qt 6 Widgets on an X server. In a Wayland session the
// program runs through XWayland, since it needs exact window placement,
// stacking and shapes that only X gives to a client.

#include "platform/Backend.h"

#include <memory>

namespace platform {

// Makes the Qt application (with the program's arguments) and the backend
// over it. ZUB_QPA_PLATFORM names another Qt platform instead of xcb (tests
// use "offscreen"); QT_QPA_PLATFORM is ignored, since desktops set it for
// their native toolkit session. When the process has a QApplication already,
// the backend uses that one and leaves it alive.
std::unique_ptr<Backend> createDesktopBackend(int& argc, char** argv);

}
