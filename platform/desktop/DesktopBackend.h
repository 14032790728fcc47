#pragma once

// The desktop backend: Qt 6 Widgets on an X server. In a Wayland session the
// program runs through XWayland, since it needs exact window placement,
// stacking and shapes that only X gives to a client.

#include "platform/internal/BackendOnly.h"
#include "platform/Backend.h"

#include <memory>

namespace platform {

// Makes the Qt application (with the program's arguments) on the xcb
// platform and the backend over it. QT_QPA_PLATFORM is ignored, since
// desktops set it for their native toolkit session. When the process has a
// QApplication already, the backend uses that one and leaves it alive; it
// must be on xcb too.
std::unique_ptr<Backend> createDesktopBackend(int& argc, char** argv);

}
