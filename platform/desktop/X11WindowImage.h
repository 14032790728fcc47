#pragma once

// A window's picture: its image drawn through its transform, kept in a room
// of steady size while the window bounces between tilts, and drawn onto the
// X window.

#include "platform/internal/BackendOnly.h"
#include "TransformedImage.h"
#include "X11Connection.h"

#include "platform/AffineTransform.h"

#include <QImage>
#include <QSize>
#include <QTimer>

#include <cstdint>
#include <functional>

class QWidget;

namespace platform::desktop {

class X11WindowImage {
public:
    // `settled` is called when an upright image has stayed a while in the
    // room of its tilts: rendering it again without keeping the size then
    // shows it exactly as large as it is.
    explicit X11WindowImage(std::function<void()> settled);

    // Whether the image or transform changed: if so, a rendering is due.
    bool setSource(QImage);
    // Maps offsets from the frame's top-left corner on the screen (y down) to
    // window coordinates (top-left origin, y down).
    bool setRelativeTransform(const AffineTransform&);
    const AffineTransform& relativeTransform() const { return m_relative; }
    QSize sourceSize() const { return m_source.size(); }

    // Answers whether a rendering was already due.
    bool markRenderDue();
    // Answers whether one was due, and clears it.
    bool takeRenderDue();
    bool isRenderDue() const { return m_renderDue; }

    // Draws the image through the transform. Keeping the size, a new image
    // of the same source size is at least as large as the one it replaces.
    void render(bool keepSize);
    const TransformedImage& shown() const { return m_shown; }
    // Whether the shown image is the upright one in its room.
    bool showsUpright() const { return m_shown.image.cacheKey() == m_upright.image.cacheKey(); }
    // How often the image was drawn through a turning transform.
    int turnedRenderings() const { return m_turnedRenderings; }

    // Takes a new X window of `depth` bits. Windows of 24 and 32 bits are
    // drawn onto directly (Qt then never paints them nor knows their size).
    void attach(X11Connection&, std::uint32_t window, std::uint8_t depth);
    void detach(X11Connection&);
    bool drawsItself() const { return m_drawsItself; }
    // `pixels`, made of the shown image (flattened or not), as the X
    // window's background, which is `windowSize` large.
    void drawOnto(X11Connection&, std::uint32_t window, const QImage& pixels, bool flattened, QSize windowSize);
    // Whether the window's background shows the shown image, flattened or
    // not: drawn once, the server repaints the window itself wherever it is
    // uncovered.
    bool isOnWindow(bool flattened, QSize windowSize) const;
    // Qt's paint of the other windows.
    static void paint(QWidget&, const QImage& pixels);

private:
    TransformedImage uprightWithin(const TransformedImage& upright, QSize keep);

    QImage m_source;
    AffineTransform m_relative;
    TransformedImage m_shown;
    // The upright image as shown: in the middle of clear room as large as
    // the tilts before it, so that a note bouncing between tilts and its
    // upright image keeps its X window's size (a new size has Qt repaint
    // the window). Made once per source image and size.
    struct Upright {
        qint64 sourceKey = 0;
        QImage image;
        QPoint shift;
    };
    Upright m_upright;
    // The source size the shown image's size was kept for: a new one (an
    // edited note) starts afresh.
    QSize m_keptFor;
    // An upright image left in its room for a while is shown as it is again:
    // a note at rest is exactly as large as its image.
    QTimer m_settleTimer;
    bool m_renderDue = false;
    int m_turnedRenderings = 0;
    bool m_drawsItself = false;
    std::uint32_t m_drawContext = 0;
    // What the window's background was last made of.
    qint64 m_backgroundKey = 0;
    bool m_backgroundFlattened = false;
    QSize m_backgroundSize;
    std::uint8_t m_depth = 0;
};

}
