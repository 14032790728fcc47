#include "TransformedImage.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::desktop {

namespace {

// Below a thousandth of a pixel or of a unit scale, two transforms draw the same.
constexpr float linearTolerance = 1e-5f;
constexpr float translationTolerance = 1e-3f;
// Room around a turned image for the antialiased edge.
constexpr int marginPixels = 1;
// Sub-pixel weights in 256ths.
constexpr std::uint32_t weightOne = 256;

bool near(float a, float b, float tolerance) { return std::abs(a - b) <= tolerance; }

// The source's pixels, with clear ones all around it.
class ClearBordered {
public:
    explicit ClearBordered(const QImage& image)
        : m_bits(image.constBits())
        , m_stride(image.bytesPerLine())
        , m_width(image.width())
        , m_height(image.height())
    {
    }
    bool outside(double u, double v) const { return u <= -1 || v <= -1 || u >= m_width || v >= m_height; }
    // Whether all four pixels around (u, v) are the source's own.
    bool wellInside(double u, double v) const { return u >= 0 && v >= 0 && u < m_width - 1 && v < m_height - 1; }
    QRgb atInside(int x, int y) const { return reinterpret_cast<const QRgb*>(m_bits + std::ptrdiff_t(y) * m_stride)[x]; }
    QRgb at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return 0;
        return reinterpret_cast<const QRgb*>(m_bits + std::ptrdiff_t(y) * m_stride)[x];
    }

private:
    const uchar* m_bits;
    qsizetype m_stride;
    int m_width, m_height;
};

// Between two premultiplied pixels by `f` 256ths, two channels at a time.
QRgb lerp(QRgb p, QRgb q, std::uint32_t f)
{
    constexpr std::uint32_t pairMask = 0x00FF00FFu;
    const std::uint32_t g = weightOne - f;
    const std::uint32_t redBlue = (((p & pairMask) * g + (q & pairMask) * f) >> 8) & pairMask;
    const std::uint32_t alphaGreen = ((((p >> 8) & pairMask) * g + ((q >> 8) & pairMask) * f) >> 8) & pairMask;
    return redBlue | (alphaGreen << 8);
}

QRgb bilinear(QRgb p00, QRgb p10, QRgb p01, QRgb p11, std::uint32_t fx, std::uint32_t fy)
{
    return lerp(lerp(p00, p10, fx), lerp(p01, p11, fx), fy);
}

// Every output pixel samples the source where the transform takes its
// centre, with clear pixels around the source, so the edges come out
// antialiased. Drawn here rather than by QPainter, which hands transformed
// drawings to its thread pool: for images this small, waking the pool costs
// more than the drawing.
void drawTurned(const QImage& image, const AffineTransform& toWindow, int left, int top, QImage& out)
{
    const ClearBordered source(image);
    const int width = out.width();
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const double py = top + y + 0.5;
        const double px0 = left + 0.5;
        double u = toWindow.a * px0 + toWindow.c * py + toWindow.tx - 0.5;
        double v = toWindow.b * px0 + toWindow.d * py + toWindow.ty - 0.5;
        for (int x = 0; x < width; ++x, u += toWindow.a, v += toWindow.b) {
            if (source.wellInside(u, v)) {
                const int x0 = int(u), y0 = int(v);
                const auto fx = std::uint32_t((u - x0) * weightOne), fy = std::uint32_t((v - y0) * weightOne);
                row[x] = bilinear(source.atInside(x0, y0), source.atInside(x0 + 1, y0), source.atInside(x0, y0 + 1),
                    source.atInside(x0 + 1, y0 + 1), fx, fy);
                continue;
            }
            if (source.outside(u, v)) {
                row[x] = 0;
                continue;
            }
            // Past the test above, u and v exceed -1: truncation floors them.
            const int x0 = int(u + 1) - 1, y0 = int(v + 1) - 1;
            const auto fx = std::uint32_t((u - x0) * weightOne), fy = std::uint32_t((v - y0) * weightOne);
            row[x] = bilinear(source.at(x0, y0), source.at(x0 + 1, y0), source.at(x0, y0 + 1),
                source.at(x0 + 1, y0 + 1), fx, fy);
        }
    }
}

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

TransformedImage transformImage(const QImage& source, const AffineTransform& relative, QSize atLeast)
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
    int left = int(std::floor(bounds.left())) - marginPixels;
    int top = int(std::floor(bounds.top())) - marginPixels;
    int right = int(std::ceil(bounds.right())) + marginPixels;
    int bottom = int(std::ceil(bounds.bottom())) + marginPixels;
    if (const int grow = atLeast.width() - (right - left); grow > 0) {
        left -= grow / 2;
        right += grow - grow / 2;
    }
    if (const int grow = atLeast.height() - (bottom - top); grow > 0) {
        top -= grow / 2;
        bottom += grow - grow / 2;
    }

    QImage out(std::max(1, right - left), std::max(1, bottom - top), QImage::Format_ARGB32_Premultiplied);
    drawTurned(source.convertToFormat(QImage::Format_ARGB32_Premultiplied), relative, left, top, out);
    return {out, QPoint(left, top)};
}

}
