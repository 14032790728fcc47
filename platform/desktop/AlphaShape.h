#pragma once

// Window shapes from an image's alpha channel.

#include "platform/internal/BackendOnly.h"
#include "X11Connection.h"

#include <vector>

class QImage;

namespace platform::desktop {

// How the rows of a band of several become one: the columns that pass in
// every row (a shape that shows nothing it should not), or in any row (one
// that takes every click it should).
enum class BandRule { Within, Covering };

// The pixels whose alpha is at least `minimumAlpha` (1..255), as rectangles
// in Y-X banded order: rows with the same runs are merged into one band. With
// `bandRows` above 1 the rows are taken that many at a time and joined by
// `rule`: a turned image then needs a rectangle per band of rows, not per
// row, and the X server's cost of a shaped window grows with its rectangles.
std::vector<ShapeRect> shapeFromAlpha(const QImage&, int minimumAlpha, int bandRows = 1,
    BandRule rule = BandRule::Within);

// The image as a window without a compositor shows it: the X server ignores
// alpha, so a half-covered edge pixel would show its premultiplied, darkened
// colour. Pixels of at least `minimumAlpha` become opaque in their own
// colour; the others, which the bounding shape cuts away, clear.
QImage opaqueInsideShape(const QImage&, int minimumAlpha);
// The same into `out`, over its own pixels where they fit and nothing else
// holds them.
void opaqueInsideShape(const QImage&, int minimumAlpha, QImage& out);

}
