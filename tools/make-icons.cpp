// Draws Zub's application icon, the head with its face on a red balloon, at
// every size the icon theme asks for, from the same drawing as the program's
// pictures (never a bitmap scaled up). Usage:
//   zub-make-icons <output folder> <icon name> <size>...
// writes <folder>/<size>x<size>/apps/<name>.png for each size and
// <folder>/scalable/apps/<name>.svg.

#include "Artwork.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The head's colour on a first start.
const QColor headColor(255, 0, 0);
// How much of the icon's width the head fills, leaving the theme's margin.
constexpr double headShare = 0.94;
// The eyebrows as the head shows them over fifteen notes: a cheerful look.
constexpr double browDegrees = 10;
// The eyebrows turn about their inner ends, either side of the face's middle.
constexpr QPointF browPivot(110, 40);
constexpr double mirroredBrowPivotX = -90;
// The picture the scalable icon carries for the glass, in pixels per unit.
constexpr double scalableGlassDensity = 4;

// The glass's grey level on a ramp black -> colour (at the tint level) -> white.
int tintChannel(int level, int colour)
{
    if (level <= artwork::tintGrey)
        return int(std::lround(colour * double(level) / artwork::tintGrey));
    return int(std::lround(colour + (255 - colour) * double(level - artwork::tintGrey) / (255 - artwork::tintGrey)));
}

// The head's balloon `density` pixels per unit large, tinted with the head's colour.
QImage balloon(double density)
{
    int w = int(std::ceil(artwork::headWidth * density));
    int h = int(std::ceil(artwork::headHeight * density));
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            artwork::GlassSample s = artwork::glassAt((x + 0.5) / density, (y + 0.5) / density, artwork::headWidth, artwork::headHeight, density);
            image.setPixel(x, y, qRgba(tintChannel(s.grey, headColor.red()), tintChannel(s.grey, headColor.green()), tintChannel(s.grey, headColor.blue()), s.alpha));
        }
    }
    return image;
}

// One eyebrow in head units, as the head view places it: turned about its
// pivot, the picture upside down because the view's y axis runs down.
void paintEyebrow(QPainter& p, bool mirrored)
{
    p.save();
    if (mirrored) {
        p.scale(-1, 1);
        p.translate(mirroredBrowPivotX, browPivot.y());
    } else {
        p.translate(browPivot);
    }
    p.rotate(browDegrees);
    p.translate(0, artwork::mayuHeight);
    p.scale(1, -1);
    artwork::paintBrow(p);
    p.restore();
}

// The face and eyebrows over a balloon already drawn, the painter in head units.
void paintFeatures(QPainter& p)
{
    artwork::paintFace(p);
    paintEyebrow(p, false);
    paintEyebrow(p, true);
}

// The painter's units become head units, the head centred in a square `side` wide.
void placeHead(QPainter& p, double side)
{
    double scale = side * headShare / artwork::headWidth;
    p.translate((side - artwork::headWidth * scale) / 2, (side - artwork::headHeight * scale) / 2);
    p.scale(scale, scale);
}

QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    double scale = size * headShare / artwork::headWidth;
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    placeHead(p, size);
    QImage glass = balloon(scale);
    p.drawImage(QRectF(0, 0, glass.width() / scale, glass.height() / scale), glass);
    paintFeatures(p);
    return image;
}

bool writeSvg(const std::filesystem::path& path)
{
    constexpr int side = 256;
    QSvgGenerator svg;
    svg.setFileName(QString::fromStdString(path.string()));
    svg.setSize(QSize(side, side));
    svg.setViewBox(QRect(0, 0, side, side));
    svg.setTitle("Zub");
    QPainter p;
    if (!p.begin(&svg))
        return false;
    placeHead(p, side);
    QImage glass = balloon(scalableGlassDensity);
    p.drawImage(QRectF(0, 0, artwork::headWidth, artwork::headHeight), glass);
    paintFeatures(p);
    return p.end();
}

bool writePng(const QImage& image, const std::filesystem::path& path)
{
    QImageWriter writer(QString::fromStdString(path.string()), "png");
    if (writer.write(image.convertToFormat(QImage::Format_ARGB32)))
        return true;
    std::fprintf(stderr, "zub-make-icons: cannot write %s: %s\n", path.c_str(), writer.errorString().toLocal8Bit().constData());
    return false;
}

}

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: zub-make-icons <output folder> <icon name> <size>...\n");
        return 2;
    }
    // The scalable icon's writer needs a font database even for no text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::filesystem::path out = argv[1];
    std::string name = argv[2];
    for (int i = 3; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        if (size <= 0 || size > 4096) {
            std::fprintf(stderr, "zub-make-icons: not a size: %s\n", argv[i]);
            return 2;
        }
        std::string dirName = std::to_string(size) + "x" + std::to_string(size);
        std::filesystem::path dir = out / dirName / "apps";
        std::filesystem::create_directories(dir);
        if (!writePng(drawIcon(size), dir / (name + ".png")))
            return 1;
    }
    std::filesystem::path scalable = out / "scalable" / "apps";
    std::filesystem::create_directories(scalable);
    if (!writeSvg(scalable / (name + ".svg"))) {
        std::fprintf(stderr, "zub-make-icons: cannot write the scalable icon in %s\n", scalable.c_str());
        return 1;
    }
    return 0;
}
