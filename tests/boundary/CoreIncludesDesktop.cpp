// Compiled as the core is, this must not build: the core may not reach into
// the desktop backend.
#include "platform/desktop/DesktopBackend.h"
