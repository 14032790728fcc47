#include "X11WindowImage.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::desktop {

namespace {
// How long an upright note stays in the room of its tilts: longer than the
// gap between a landing's tilts, short next to the user's next move.
constexpr int settleMilliseconds = 400;
// A turned image that outgrows its window gets room for a tilt this much
// larger: a landing note tilts again at every bounce, each tilt a little off
// the last, and every new size of an X window is a resize to the server (and
// a new pixmap to bind for a compositor).
constexpr double spareTilt = 0.1;

double tiltOf(const AffineTransform& t) { return std::atan2(double(t.b), double(t.a)); }
}

X11WindowImage::X11WindowImage(std::function<void()> settled)
{
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(settleMilliseconds);
    QObject::connect(&m_settleTimer, &QTimer::timeout, std::move(settled));
}

bool X11WindowImage::setSource(QImage image)
{
    // The head is redisplayed at every fall, mostly unchanged.
    if (image == m_source)
        return false;
    m_source = std::move(image);
    return true;
}

bool X11WindowImage::setRelativeTransform(const AffineTransform& relative)
{
    // Moving a window hands us its moved transform; that shows the same
    // pixels and must not cost a new rendering.
    if (sameRelativeTransform(relative, m_relative))
        return false;
    m_relative = relative;
    return true;
}

bool X11WindowImage::markRenderDue()
{
    const bool was = m_renderDue;
    m_renderDue = true;
    return was;
}

bool X11WindowImage::takeRenderDue()
{
    const bool was = m_renderDue;
    m_renderDue = false;
    return was;
}

void X11WindowImage::render(bool keepSize)
{
    QSize keep = keepSize && m_source.size() == m_keptFor ? m_shown.image.size() : QSize();
    m_keptFor = m_source.size();
    const bool upright = isPureTranslation(m_relative);
    if (!upright && !m_source.isNull()) {
        const double tilt = std::abs(tiltOf(m_relative));
        const QSize needed = largestTurnedSize(m_source.size(), tilt);
        if (needed.width() > keep.width() || needed.height() > keep.height())
            keep = keep.expandedTo(needed).expandedTo(largestTurnedSize(m_source.size(), tilt + spareTilt));
    }
    // The upright image is kept for the next time the note stands upright;
    // a turned one is drawn over by the next tilt.
    QImage previous = showsUpright() ? QImage() : std::move(m_shown.image);
    m_shown = transformImage(m_source, m_relative, keep, std::move(previous));
    if (upright && !m_shown.image.isNull()) {
        m_shown = uprightWithin(m_shown, keep);
        if (m_shown.image.size() != m_source.size())
            m_settleTimer.start();
    } else {
        m_settleTimer.stop();
    }
    if (!upright && !m_source.isNull())
        ++m_turnedRenderings;
}

TransformedImage X11WindowImage::uprightWithin(const TransformedImage& upright, QSize keep)
{
    const QSize size = upright.image.size().expandedTo(keep);
    if (m_upright.sourceKey != m_source.cacheKey() || m_upright.image.size() != size) {
        m_upright.sourceKey = m_source.cacheKey();
        if (size == upright.image.size()) {
            m_upright.image = upright.image;
            m_upright.shift = {};
        } else {
            // Centred as a turned image grows.
            m_upright.shift = {(size.width() - upright.image.width()) / 2, (size.height() - upright.image.height()) / 2};
            QImage room(size, QImage::Format_ARGB32_Premultiplied);
            room.fill(Qt::transparent);
            const QImage source = upright.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < source.height(); ++y)
                std::memcpy(room.scanLine(y + m_upright.shift.y()) + std::size_t(m_upright.shift.x()) * 4,
                    source.constScanLine(y), std::size_t(source.width()) * 4);
            m_upright.image = room;
        }
    }
    return {m_upright.image, upright.offset - m_upright.shift};
}

void X11WindowImage::attach(X11Connection& x11, std::uint32_t window, std::uint8_t depth)
{
    m_depth = depth;
    m_drawsItself = m_depth == 32 || m_depth == 24;
    if (m_drawsItself)
        m_drawContext = x11.createContext(window);
}

void X11WindowImage::detach(X11Connection& x11)
{
    x11.freeContext(m_drawContext);
    m_drawContext = 0;
    m_backgroundKey = 0;
    m_backgroundSize = {};
    m_drawsItself = false;
}

void X11WindowImage::drawOnto(X11Connection& x11, std::uint32_t window, const QImage& pixels, bool flattened,
    QSize windowSize)
{
    // Qt's repaint of a translucent window clears its backing store, draws
    // into it and sends it all, and a new size costs it a new backing store;
    // bouncing notes change images and sizes often, and their images are
    // ready to send as they are.
    QImage image = pixels;
    m_backgroundKey = m_shown.image.cacheKey();
    m_backgroundFlattened = flattened;
    m_backgroundSize = windowSize;
    if (image.size() != windowSize) {
        // Nothing drawn yet: the window is clear, as clear pixels sent would
        // make it, without sending any (every note restored at launch is
        // mapped before it is drawn).
        x11.setClearBackground(window);
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    x11.setBackgroundImage(window, m_drawContext, m_depth, image.width(), image.height(), image.constBits(),
        image.bytesPerLine());
}

bool X11WindowImage::isOnWindow(bool flattened, QSize windowSize) const
{
    return m_backgroundKey == m_shown.image.cacheKey() && m_backgroundFlattened == flattened
        && m_backgroundSize == windowSize;
}

void X11WindowImage::paint(QWidget& widget, const QImage& pixels)
{
    // The image's pixels are the window's: pixel on pixel at the scale Qt
    // paints this window at.
    QImage image = pixels;
    if (!image.isNull())
        image.setDevicePixelRatio(widget.devicePixelRatioF());
    QPainter painter(&widget);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The image mostly covers the window exactly: no clearing under it.
    if (image.isNull() || image.deviceIndependentSize() != QSizeF(widget.size()))
        painter.fillRect(widget.rect(), Qt::transparent);
    if (!image.isNull())
        painter.drawImage(0, 0, image);
}

}
