#include "TransformedImage.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace platform::desktop {

namespace {

// Below a thousandth of a pixel or of a unit scale, two transforms draw the same.
constexpr float linearTolerance = 1e-5f;
constexpr float translationTolerance = 1e-3f;
// Room around a turned image for the antialiased edge.
constexpr int marginPixels = 1;

bool near(float a, float b, float tolerance) { return std::abs(a - b) <= tolerance; }

}

bool isPureTranslation(const AffineTransform& t)
{
    return near(t.a, 1, linearTolerance) && near(t.b, 0, linearTolerance) && near(t.c, 0, linearTolerance)
        && near(t.d, 1, linearTolerance);
}

bool sameRelativeTransform(const AffineTransform& x, const AffineTransform& y)
{
    return near(x.a, y.a, linearTolerance) && near(x.b, y.b, linearTolerance) && near(x.c, y.c, linearTolerance)
        && near(x.d, y.d, linearTolerance) && near(x.tx, y.tx, translationTolerance)
        && near(x.ty, y.ty, translationTolerance);
}

TransformedImage transformImage(const QImage& source, const AffineTransform& relative)
{
    if (source.isNull() || !relative.isInvertible())
        return {};
    if (isPureTranslation(relative)) {
        // Window point w shows at w - (tx, ty).
        return {source, QPoint(int(std::lround(-relative.tx)), int(std::lround(-relative.ty)))};
    }
    const AffineTransform inverse = relative.inverted();
    const QTransform toScreen(inverse.a, inverse.b, inverse.c, inverse.d, inverse.tx, inverse.ty);
    const QRectF bounds = toScreen.mapRect(QRectF(0, 0, source.width(), source.height()));
    const int left = int(std::floor(bounds.left())) - marginPixels;
    const int top = int(std::floor(bounds.top())) - marginPixels;
    const int right = int(std::ceil(bounds.right())) + marginPixels;
    const int bottom = int(std::ceil(bounds.bottom())) + marginPixels;

    QImage out(std::max(1, right - left), std::max(1, bottom - top), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(toScreen * QTransform::fromTranslate(-left, -top));
    painter.drawImage(0, 0, source);
    painter.end();
    return {out, QPoint(left, top)};
}

}
