#pragma once

#include <cstdint>

namespace platform {

// How a window stands among other programs' windows. A normal window goes
// behind the window of another program that becomes active; a floating one
// stays in front of it.
enum class WindowLevel { Normal = 0, Floating = 3 };

// Another program's top-level window as the backend names it (on X: the
// window manager's frame, a child of the root).
using ForeignWindowID = std::uint64_t;

}
