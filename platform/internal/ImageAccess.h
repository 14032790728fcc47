#pragma once

// Qt behind the platform's images and drawing, for the backends and the
// platform's own sources. Never included by the core.

#include "platform/internal/BackendOnly.h"
#include "platform/Graphics.h"
#include "platform/Image.h"

#include <QImage>
#include <QPainter>

namespace platform {

// The pixels of an image, ARGB32_Premultiplied with row 0 at the top; a null
// QImage for an invalid image.
const QImage& qImageOf(const Image&);
// An image over these pixels (converted to ARGB32_Premultiplied).
Image imageFromQImage(QImage);

// The painter of the current graphics context, or null when there is none
// or it cannot paint.
QPainter* currentQPainter();
QPainter* qPainterOf(GraphicsContext&);

QPainter::CompositionMode compositionModeFor(CompositingOperation);

}
