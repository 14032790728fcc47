// Draws Zub's pictures: the balloon glass, the face, the eyebrow and the two
// about-button images. Usage: zub-make-artwork <output folder>. Everything is
// computed from numbers here (no fonts, no files read), so every run writes
// the same bytes.

#include "Artwork.h"

#include <QImageWriter>

#include <cstdio>
#include <string>

namespace {

bool save(const QImage& image, const std::string& folder, const char* name, const char* format)
{
    std::string path = folder + "/" + name;
    QImageWriter writer(QString::fromStdString(path), format);
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
        std::fprintf(stderr, "zub-make-artwork: cannot write %s: %s\n", path.c_str(), writer.errorString().toLocal8Bit().constData());
        return false;
    }
    return true;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zub-make-artwork <output folder>\n");
        return 2;
    }
    std::string out = argv[1];
    bool ok = save(artwork::drawGlass(), out, "balloonGlass.tif", "tiff")
        && save(artwork::drawHead(), out, "head.png", "png")
        && save(artwork::drawMayu(), out, "mayu.png", "png")
        && save(artwork::drawAboutButton(), out, "bttn1.png", "png")
        && save(artwork::drawCloseButton(), out, "bttn2.png", "png");
    return ok ? 0 : 1;
}
