#pragma once

// A window's image as the window server shows it through a transform.

#include "platform/internal/BackendOnly.h"
#include "platform/AffineTransform.h"

#include <QImage>
#include <QPoint>
#include <QSize>

namespace platform::desktop {

struct TransformedImage {
    // The pixels to show; null when there is nothing to show.
    QImage image;
    // Where the image's top-left pixel goes, relative to the window frame's
    // top-left corner on the screen (X pixels, y down).
    QPoint offset;
};

// Whether `relative` only shifts (no turn, no scale): then the image shows
// unchanged, moved by the returned offset.
bool isPureTranslation(const AffineTransform& relative);

// `relative` maps screen offsets from the frame's top-left corner (y down) to
// the window's own top-left, y-down coordinates. The result covers the whole
// turned image plus a pixel of margin, so no tilt is ever clipped. A turned
// image is at least `atLeast` large, centred on its own bounds, so that a
// window bouncing from tilt to tilt keeps its size (a new size costs Qt a
// new backing store).
// `reuse`, an earlier turned image that nothing else holds, is drawn into
// when it has the size, instead of new pixels.
TransformedImage transformImage(const QImage& source, const AffineTransform& relative, QSize atLeast = {},
    QImage reuse = {});

// The ways of sampling the source's pixels: the same pixels from each, the
// second with AVX2 where the processor has it.
enum class Resampling { Portable, Avx2 };
bool resamplingAvailable(Resampling);
// transformImage with the given way, which must be available.
TransformedImage transformImageWith(Resampling, const QImage& source, const AffineTransform& relative,
    QSize atLeast = {}, QImage reuse = {});

// The largest image transformImage makes of a source of `size` turned by
// `angle` radians (either way), wherever the turn leaves it on the pixel grid.
QSize largestTurnedSize(QSize size, double angle);

// Whether two relative transforms show the image at the same pixels: moving a
// window recomputes its transform in single precision, which may differ in the
// last bits from the one the image was rendered for.
bool sameRelativeTransform(const AffineTransform&, const AffineTransform&);

}
