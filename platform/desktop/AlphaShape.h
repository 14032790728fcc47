#pragma once

// Window shapes from an image's alpha channel.

#include "platform/internal/BackendOnly.h"
#include "X11Connection.h"

#include <vector>

class QImage;

namespace platform::desktop {

// The pixels whose alpha is at least `minimumAlpha` (1..255), as rectangles
// in Y-X banded order: rows with the same runs are merged into one band.
std::vector<ShapeRect> shapeFromAlpha(const QImage&, int minimumAlpha);

// The image as a window without a compositor shows it: the X server ignores
// alpha, so a half-covered edge pixel would show its premultiplied, darkened
// colour. Pixels of at least `minimumAlpha` become opaque in their own
// colour; the others, which the bounding shape cuts away, clear.
QImage opaqueInsideShape(const QImage&, int minimumAlpha);

}
