#pragma once

// Reaching the desktop backend's side of platform windows from tests.

#include "XServerTruth.h"

#include "platform/Application.h"
#include "platform/desktop/X11Backend.h"
#include "platform/desktop/X11NativeWindow.h"

#include <cstdint>

namespace desktoptest {

platform::desktop::X11Backend& backendOf(platform::Application&);
platform::desktop::X11NativeWindow& nativeOf(platform::Window&);
// The window's X id, creating its X window if it has none yet.
std::uint32_t xWindowOf(platform::Window&);

// Turns the run loop until everything asked of the X server so far has been
// carried out and its answers (expose, focus) have been handled.
void settle(platform::Application&);

// Runs a shell command (xdotool, mostly), then lets its effects arrive.
void runAndSettle(platform::Application&, const char* command);

XServerTruth& truth();

}
