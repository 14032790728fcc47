#pragma once

// Window shapes from an image's alpha channel.

#include "X11Connection.h"

#include <vector>

class QImage;

namespace platform::desktop {

// The pixels whose alpha is at least `minimumAlpha` (1..255), as rectangles
// in Y-X banded order: rows with the same runs are merged into one band.
std::vector<ShapeRect> shapeFromAlpha(const QImage&, int minimumAlpha);

}
