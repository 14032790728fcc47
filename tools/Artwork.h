// Zub's drawn pictures as code: the balloon glass, the face, the eyebrow and
// the about-button images. The resource generator writes them as files; the
// icon generator paints the head from the same drawing at any size.
#pragma once

#include <QImage>

class QPainter;

namespace artwork {

constexpr int glassWidth = 69;
constexpr int glassHeight = 44;
constexpr int headWidth = 200;
constexpr int headHeight = 150;
constexpr int mayuWidth = 100;
constexpr int mayuHeight = 30;
constexpr int buttonWidth = 50;
constexpr int buttonHeight = 20;

// The grey the balloon's colour replaces, as stored: 0.95 on the 8-bit grid.
constexpr int tintGrey = 242;

struct GlassSample {
    int grey = 0;
    int alpha = 0;
};

// The glass of a balloon `width` x `height` units large at the point (x, y),
// the middle of a pixel `1 / pixelsPerUnit` units wide: gloss, rim and
// shading keep their size in units, the edge fades over the same few pixels
// at every size. A balloon larger than the glass picture looks as the
// picture does stretched by its grid.
GlassSample glassAt(double x, double y, double width, double height, double pixelsPerUnit);

// Each picture at `scale` pixels per unit: at 2 twice as many pixels each
// way, drawn afresh rather than enlarged.
QImage drawGlass(int scale = 1);
QImage drawHead(int scale = 1);
QImage drawMayu(int scale = 1);
QImage drawAboutButton(int scale = 1);
QImage drawCloseButton(int scale = 1);

// The face in the head's coordinates (y down, 200 x 150), without eyebrows.
void paintFace(QPainter& p);
// One eyebrow in its 100 x 30 region, as stored in the eyebrow picture.
void paintBrow(QPainter& p);

}
