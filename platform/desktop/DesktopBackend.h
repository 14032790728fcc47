#pragma once

// The desktop backend: Qt 6 Widgets on an X server. In a Wayland session the
// program runs through XWayland, since it needs exact window placement,
// stacking and shapes that only X gives to a client.

#include "platform/internal/BackendOnly.h"
#include "platform/Backend.h"

#include <memory>

class QApplication;

namespace platform {

// The one way Qt is set up for the desktop backend, in the program and in the
// desktop tests alike: the xcb platform whatever QT_QPA_PLATFORM says (desktops
// set it for their native toolkit session), one unit to one X pixel, images
// sent through the connection rather than shared memory, and the program's
// name and desktop entry.
std::unique_ptr<QApplication> createDesktopQApplication(int& argc, char** argv);

// The backend over a Qt application made by createDesktopQApplication (with
// the program's arguments). When the process has a QApplication already, the
// backend uses that one and leaves it alive; it must have been made the same way.
std::unique_ptr<Backend> createDesktopBackend(int& argc, char** argv);

}
