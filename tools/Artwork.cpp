#include "Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace artwork {

namespace {

constexpr int glassBorder = 10;
constexpr double glassCornerRadius = 9.5;

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

double smoothstep(double edge0, double edge1, double x)
{
    double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// Distance from a point inside a rounded rectangle to its edge (negative outside).
double insideDistance(double px, double py, double w, double h, double r)
{
    double qx = std::abs(px - w / 2) - (w / 2 - r);
    double qy = std::abs(py - h / 2) - (h / 2 - r);
    double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
    return -outside;
}

}

GlassSample glassAt(double x, double y, double width, double height, double pixelsPerUnit)
{
    double d = insideDistance(x, y, width, height, glassCornerRadius);
    double alpha = smoothstep(-0.6, 1.6, d * pixelsPerUnit);
    if (alpha <= 0)
        return {};
    double fromTop = y;
    double fromBottom = height - y;
    double grey = tintGrey;
    // Gloss: a bright band under the top rim with a soft lower edge,
    // gone by the grid line so the middle stays the plain colour.
    if (fromTop < glassBorder) {
        double band = 1 - smoothstep(2.0, glassBorder - 0.5, fromTop);
        double rimFade = smoothstep(0.6, 2.0, d);
        grey += (255 - grey) * 0.78 * band * rimFade;
    }
    // A fine specular line just inside the upper rim.
    if (fromTop < glassBorder * 0.6) {
        double line = std::exp(-std::pow((d - 1.6) / 0.7, 2));
        grey += (255 - grey) * 0.8 * line;
    }
    // Rounded body: shade toward the lower border.
    if (fromBottom < glassBorder) {
        double shade = std::pow(1 - fromBottom / glassBorder, 1.8);
        grey *= 1 - 0.26 * shade;
    }
    // Rim shading, weaker on top where the light comes from.
    double rimStrength = fromTop < glassBorder ? 0.12 : 0.34;
    double rim = 1 - smoothstep(0.0, 3.2, d);
    grey *= 1 - rimStrength * rim;
    // A faint reflected light along the very bottom.
    if (fromBottom < 4) {
        double glow = std::exp(-std::pow((d - 2.2) / 0.8, 2)) * 0.25;
        grey += (255 - grey) * glow;
    }
    return {std::clamp(int(std::lround(grey)), 0, 255), std::clamp(int(std::lround(alpha * 255)), 0, 255)};
}

// The glass: grey 242 wherever the colour should show unchanged. The top
// border carries the gloss (toward white), the rim and the bottom border the
// shading (toward black); the edge fades out over two pixels. The middle
// rows and columns stay uniform so that stretching them shows no seams.
QImage drawGlass(int scale)
{
    QImage image(glassWidth * scale, glassHeight * scale, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            GlassSample s = glassAt((x + 0.5) / scale, (y + 0.5) / scale, glassWidth, glassHeight, scale);
            image.setPixel(x, y, s.alpha ? qRgba(s.grey, s.grey, s.grey, s.alpha) : qRgba(0, 0, 0, 0));
        }
    }
    return image;
}

namespace {

void drawEye(QPainter& p, QPointF centre, double rx, double ry, QPointF look)
{
    // White with a soft shadow under the lid.
    QRadialGradient white(centre + QPointF(0, -ry * 0.3), ry * 1.2);
    white.setColorAt(0, QColor(255, 255, 255));
    white.setColorAt(0.75, QColor(246, 246, 250));
    white.setColorAt(1, QColor(214, 216, 228));
    p.setPen(QPen(QColor(40, 28, 30, 230), 2.2));
    p.setBrush(white);
    p.drawEllipse(centre, rx, ry);
    QPointF pupil = centre + look;
    QRadialGradient iris(pupil, ry * 0.55);
    iris.setColorAt(0, QColor(70, 46, 32));
    iris.setColorAt(1, QColor(30, 20, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(iris);
    p.drawEllipse(pupil, rx * 0.55, ry * 0.55);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawEllipse(pupil + QPointF(-rx * 0.2, -ry * 0.22), rx * 0.18, ry * 0.17);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(pupil + QPointF(rx * 0.2, ry * 0.18), rx * 0.08, ry * 0.08);
}

}

// The face on a transparent ground, in the head view's flipped coordinates
// (y down). No eyebrows: those are the mayu picture, drawn over it. The
// about button sits at y 128-148, so the face keeps above it.
void paintFace(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);

    drawEye(p, QPointF(62, 84), 17, 19, QPointF(3, 3));
    drawEye(p, QPointF(138, 84), 17, 19, QPointF(-3, 3));

    // Rosy cheeks, faint enough to sit on any balloon colour.
    for (double x : {38.0, 162.0}) {
        QRadialGradient cheek(QPointF(x, 106), 14);
        cheek.setColorAt(0, QColor(255, 150, 160, 80));
        cheek.setColorAt(1, QColor(255, 140, 150, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(cheek);
        p.drawEllipse(QPointF(x, 106), 16, 10);
    }

    // A small open smile.
    QPainterPath mouth;
    mouth.moveTo(84, 106);
    mouth.cubicTo(90, 104.5, 110, 104.5, 116, 106);
    mouth.cubicTo(114, 118, 106, 122, 100, 122);
    mouth.cubicTo(94, 122, 86, 118, 84, 106);
    mouth.closeSubpath();
    p.setPen(QPen(QColor(50, 22, 24), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(92, 30, 36));
    p.drawPath(mouth);
    p.save();
    p.setClipPath(mouth, Qt::IntersectClip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 110, 120));
    p.drawEllipse(QPointF(100, 123), 9, 6);
    p.restore();
}

QImage drawHead(int scale)
{
    QImage image(headWidth * scale, headHeight * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(scale, scale);
    paintFace(p);
    return image;
}

// One eyebrow in its 100 x 30 region. The head draws the region with its y
// axis down the view, so the picture's bottom rows end up on top: the brow
// sits along the bottom of this picture, its inner end at the left.
void paintBrow(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath brow;
    // Shown upside down, the brow's arch must bulge toward the picture's
    // bottom edge to read as an arch on the face.
    brow.moveTo(6, 21);
    brow.cubicTo(18, 27.5, 36, 28, 50, 24.5);
    brow.cubicTo(38, 22, 20, 21.5, 7, 15.5);
    brow.cubicTo(4.5, 14.5, 3.5, 19, 6, 21);
    brow.closeSubpath();
    QLinearGradient shade(0, 14, 0, 30);
    shade.setColorAt(0, QColor(34, 20, 16));
    shade.setColorAt(1, QColor(72, 44, 30));
    p.setPen(QPen(QColor(28, 16, 12, 200), 1));
    p.setBrush(shade);
    p.drawPath(brow);
}

QImage drawMayu(int scale)
{
    QImage image(mayuWidth * scale, mayuHeight * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(scale, scale);
    paintBrow(p);
    return image;
}

namespace {

void drawButtonBase(QPainter& p, bool pressed)
{
    QRectF pill(1, 2, buttonWidth - 2, buttonHeight - 4);
    QLinearGradient fill(0, pill.top(), 0, pill.bottom());
    fill.setColorAt(0, QColor(255, 255, 255, pressed ? 200 : 150));
    fill.setColorAt(1, QColor(255, 255, 255, pressed ? 120 : 60));
    p.setPen(QPen(QColor(255, 255, 255, 210), 1));
    p.setBrush(fill);
    p.drawRoundedRect(pill, 8, 8);
}

// Both buttons are the pill with a ring in one ink; `drawMark` adds what
// tells them apart inside the ring.
template <typename DrawMark>
QImage drawRingButton(int scale, bool pressed, DrawMark drawMark)
{
    QImage image(buttonWidth * scale, buttonHeight * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    drawButtonBase(p, pressed);
    const QColor ink(60, 40, 44, 230);
    p.setPen(QPen(ink, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(25, 10), 5.5, 5.5);
    drawMark(p, ink);
    return image;
}

}

// About closed: a small "i" in the ring.
QImage drawAboutButton(int scale)
{
    return drawRingButton(scale, false, [](QPainter& p, const QColor& ink) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(25, 7.3), 0.95, 0.95);
        p.drawRoundedRect(QRectF(24.2, 9.0, 1.6, 4.4), 0.6, 0.6);
    });
}

// About open: a small cross to close it.
QImage drawCloseButton(int scale)
{
    return drawRingButton(scale, true, [](QPainter& p, const QColor& ink) {
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(22.6, 7.6), QPointF(27.4, 12.4));
        p.drawLine(QPointF(27.4, 7.6), QPointF(22.6, 12.4));
    });
}

}
