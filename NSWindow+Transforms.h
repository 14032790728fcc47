#pragma once

#include "platform/Geometry.h"

namespace platform {
class Window;
}

// Tilts a window's image about one of its points through the window server's
// transform, and straightens it again. The frame and content never change.
class Transforms {
public:
    // A point in the window's coordinates (bottom-left origin, y up), in
    // window-server space (top-left of the main screen, y down).
    static platform::Point windowToScreenCoordinates(const platform::Window&, platform::Point p);
    // Turns the image by `angle` radians about `about`, on top of any tilt it
    // has; a positive angle turns clockwise on the screen.
    static void rotateAbout(platform::Window&, double angle, platform::Point about);
    // Shows the window plainly at its frame again.
    static void reset(platform::Window&);
};
