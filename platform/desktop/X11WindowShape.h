#pragma once

// A window's shapes: which of its pixels take clicks (the rest let them
// through to what lies below) and, without a compositor, which it shows at
// all, with the image flattened to what such a window can show.

#include "platform/internal/BackendOnly.h"
#include "X11Connection.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace platform::desktop {

class X11WindowShape {
public:
    // A new X window has no shapes yet.
    void forget();
    // Gives the window the shapes of `shown` unless it has them already.
    // `upright` says that `shown` is the window's upright image, whose shapes
    // are kept: a note's tilt ends in a reset to it, and the reset then costs
    // no new scan of the alpha channel.
    void apply(X11Connection&, std::uint32_t window, const QImage& shown, bool upright, bool compositor);
    // What is painted of `shown`: without a compositor, what is opaque
    // inside the bounding shape (see opaqueInsideShape), made anew at each
    // call; with one, `shown`. Kept by no one: once on the X window the
    // server holds the pixels, and a copy per note was a third of the
    // program's memory.
    QImage pixelsOf(const QImage& shown) const;
    // Whether pixelsOf flattens (the shapes applied last were for a screen
    // without a compositor).
    bool flattens() const { return !m_appliedWithCompositor; }

private:
    struct Shapes {
        qint64 imageKey = 0;
        bool compositor = false;
        std::vector<ShapeRect> input, bounding;
    };

    Shapes m_upright;
    // The image and compositor state whose shapes the X window has.
    qint64 m_appliedKey = 0;
    bool m_appliedWithCompositor = false;
    bool m_hasBoundingShape = false;
};

}
