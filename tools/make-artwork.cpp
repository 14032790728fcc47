// Draws Zub's pictures: the balloon glass, the face, the eyebrow and the two
// about-button images. Usage: zub-make-artwork <output folder>. Everything is
// computed from numbers here (no fonts, no files read), so every run writes
// the same bytes. Each picture is written at 1x (name.png, its size in units)
// and at 2x (name@2x.png), drawn afresh at each scale rather than enlarged.

#include "Artwork.h"

#include <QImageWriter>

#include <cstdio>
#include <string>

namespace {

bool save(const QImage& image, const std::string& folder, const std::string& name, const char* format)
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
    struct Picture {
        const char* name;
        const char* extension;
        const char* format;
        QImage (*draw)(int scale);
    };
    const Picture pictures[] = {
        {"balloonGlass", ".tif", "tiff", artwork::drawGlass},
        {"head", ".png", "png", artwork::drawHead},
        {"mayu", ".png", "png", artwork::drawMayu},
        {"bttn1", ".png", "png", artwork::drawAboutButton},
        {"bttn2", ".png", "png", artwork::drawCloseButton},
    };
    for (const Picture& picture : pictures) {
        for (int scale : {1, 2}) {
            const std::string suffix = scale == 1 ? "" : "@" + std::to_string(scale) + "x";
            if (!save(picture.draw(scale), out, picture.name + suffix + picture.extension, picture.format))
                return 1;
        }
    }
    return 0;
}
