#pragma once

#include "AffineTransform.h"

#include <cstdint>

// The window server's per-window state beside the window system: a transform
// through which the window's image is shown, and two words of tags.
//
// Window-server space: origin at the top-left of the main screen, x to the
// right, y downwards. A window's transform maps that space to the window's own
// top-left-origin, y-down coordinates; untransformed it is the translation by
// minus the window's top-left corner.
namespace platform::windowserver {

using ConnectionID = int;
using Error = int;

inline constexpr Error noError = 0;
inline constexpr Error illegalArgument = 1001;

// On Linux: shown on every workspace and kept out of taskbar and pager.
inline constexpr std::uint32_t stickyTag = 0x800;

ConnectionID defaultConnection();
Error getWindowTransform(ConnectionID, int windowNumber, AffineTransform* out);
Error setWindowTransform(ConnectionID, int windowNumber, AffineTransform);
// `tags` points to two words; `tagSize` is 32.
Error getWindowTags(ConnectionID, int windowNumber, std::uint32_t* tags, int tagSize);
Error setWindowTags(ConnectionID, int windowNumber, const std::uint32_t* tags, int tagSize);

}
