#pragma once

// Qt behind the platform's images and drawing, for the backends and the
// platform's own sources. Never included by the core.

#include "platform/internal/BackendOnly.h"
#include "platform/Graphics.h"
#include "platform/Image.h"

#include <QImage>
#include <QPainter>

namespace platform {

// The pixels of an image's first representation, ARGB32_Premultiplied with
// row 0 at the top, its device-pixel ratio the representation's scale; a null
// QImage for an invalid image.
const QImage& qImageOf(const Image&);
// The representation nearest at or above `scale` (else the finest).
const QImage& qImageForScale(const Image&, float scale);
// An image over these pixels (converted to ARGB32_Premultiplied), at the
// QImage's device-pixel ratio.
Image imageFromQImage(QImage);

// The image with `change` applied to each of its representations.
Image imageWithEachRepresentation(const Image&, QImage (*change)(const QImage&));

// The device scale of the current graphics context: pixels per point.
float currentDeviceScale();

// The painter of the current graphics context, or null when there is none
// or it cannot paint.
QPainter* currentQPainter();
QPainter* qPainterOf(GraphicsContext&);

QPainter::CompositionMode compositionModeFor(CompositingOperation);

}
