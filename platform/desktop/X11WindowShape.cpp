#include "X11WindowShape.h"

#include "AlphaShape.h"

namespace platform::desktop {

namespace {

// Without a compositor a half-transparent pixel shows its colour over black:
// only the mostly opaque ones are shown.
constexpr int boundingAlphaWithoutCompositor = 128;
// Every pixel that shows anything takes clicks; the others let them through.
constexpr int inputAlpha = 1;
// A turned note's edges cross a new row every few pixels, so a shape of its
// rows is a rectangle per row, and the X server clips, exposes and paints
// every window around it rectangle by rectangle at every move. Shapes of
// turned images go by bands of this many rows: steps of a few pixels along
// edges that are jagged anyway without a compositor, and a few rectangles
// instead of a hundred. The upright image keeps its exact rounded corners.
constexpr int turnedBandRows = 4;

void computeShapes(const QImage& image, bool upright, bool compositor, std::vector<ShapeRect>& input,
    std::vector<ShapeRect>& bounding)
{
    const int bandRows = upright ? 1 : turnedBandRows;
    input = shapeFromAlpha(image, inputAlpha, bandRows, BandRule::Covering);
    if (compositor)
        bounding.clear();
    else
        bounding = shapeFromAlpha(image, boundingAlphaWithoutCompositor, bandRows, BandRule::Within);
}

}

QImage X11WindowShape::pixelsOf(const QImage& shown) const
{
    if (!flattens())
        return shown;
    // Flattened pixels go to the server and are dropped at once: the next
    // flattening, for whichever window, goes over them where no one holds
    // them any more (a landing flattens every tilt of every note).
    static QImage last;
    opaqueInsideShape(shown, boundingAlphaWithoutCompositor, last);
    return last;
}

void X11WindowShape::forget()
{
    m_appliedKey = 0;
    m_hasBoundingShape = false;
}

void X11WindowShape::apply(X11Connection& x11, std::uint32_t window, const QImage& shown, bool upright,
    bool compositor)
{
    const qint64 key = shown.cacheKey();
    if (key == m_appliedKey && compositor == m_appliedWithCompositor)
        return;
    std::vector<ShapeRect> turnedInput, turnedBounding;
    const std::vector<ShapeRect>* input = &turnedInput;
    const std::vector<ShapeRect>* bounding = &turnedBounding;
    if (upright) {
        if (m_upright.imageKey != key || m_upright.compositor != compositor) {
            computeShapes(shown, true, compositor, m_upright.input, m_upright.bounding);
            m_upright.imageKey = key;
            m_upright.compositor = compositor;
        }
        input = &m_upright.input;
        bounding = &m_upright.bounding;
    } else {
        computeShapes(shown, false, compositor, turnedInput, turnedBounding);
    }
    x11.setInputShape(window, *input);
    // Even an unchanged bounding shape exposes the whole window again.
    if (!compositor)
        x11.setBoundingShape(window, *bounding);
    else if (m_hasBoundingShape)
        x11.clearBoundingShape(window);
    m_hasBoundingShape = !compositor;
    m_appliedKey = key;
    m_appliedWithCompositor = compositor;
}

}
