#pragma once

// Bitmaps with alpha and drawing into them: file formats, colourising,
// slices and compositing.

#include "Color.h"
#include "Geometry.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QImage;

namespace platform {

class Image;
Image imageFromQImage(QImage);
Image imageWithEachRepresentation(const Image&, QImage (*)(const QImage&));

// How a drawn image combines with what is already there (Porter-Duff).
enum class CompositingOperation {
    Clear,
    Copy,
    SourceOver,
    SourceIn,
    SourceOut,
    SourceAtop,
    DestinationOver,
    DestinationIn,
    DestinationOut,
    DestinationAtop,
    Xor,
    PlusLighter,
};

// An image of a given size in screen units (points), premultiplied ARGB
// inside, with one bitmap (representation) per scale: a bitmap of scale s has
// s pixels per point. Drawing picks the representation nearest at or above
// the scale of the place drawn into. Copies share pixels until one of them is
// drawn into. Image coordinates have their origin at the bottom-left corner,
// y upwards.
class Image {
public:
    Image();
    // A fully transparent image at the default scale; fractional sizes round
    // up to whole pixels.
    explicit Image(Size);
    // The same at `scale` pixels per point.
    Image(Size, float scale);
    // Decodes TIFF, PNG or any other format the image plugins read; invalid
    // when the bytes are not an image.
    explicit Image(const Data&);
    ~Image();
    Image(const Image&);
    Image& operator=(const Image&);

    // Invalid when the file is missing or not an image. A file beside it
    // named with @2x (or @3x) before the extension, as in head@2x.png, is
    // that scale's representation.
    static Image imageWithContentsOfFile(const std::filesystem::path&);
    // The resource of that name in whatever image type is found: tif, tiff,
    // png. Invalid when there is none.
    static Image imageNamed(const std::string& name);

    // The scale of new images made with a size alone: the finest scale of the
    // screens, so that pictures made ahead of drawing them are sharp on
    // every screen. 1 until a backend sets it.
    static float defaultScale();
    static void setDefaultScale(float);

    bool isValid() const;
    Size size() const;
    // The first representation: the one drawn into, and the one the pixel
    // calls and encodings below are about.
    float scale() const;
    int pixelsWide() const;
    int pixelsHigh() const;
    // Every representation's scale, finest last.
    std::vector<float> representationScales() const;

    // Pixel at (x, y) counted from the bottom-left corner, un-premultiplied.
    // Outside the image: clear.
    Color colorAtXY(int x, int y) const;
    void setColorAtXY(Color, int x, int y);

    // Encodings with alpha intact. Empty when the image is invalid.
    Data TIFFRepresentation() const;
    Data PNGRepresentation() const;
    // The format follows the extension (.tif/.tiff or .png).
    bool writeToFile(const std::filesystem::path&) const;

    // Recolours by grey level, keeping alpha: black maps to `black`, the level
    // `midPoint` to `mid`, white to `white`, levels between blend linearly.
    // Levels are compared on the 8-bit grid, so the stored level nearest to
    // midPoint maps exactly onto `mid`.
    void colorizeByMappingGrayToColorBlackMappingWhiteMapping(float midPoint, Color mid, Color black, Color white);

    // Draws into the current graphics context (nothing without one).
    // Upright on the device whatever the current transform, with the image's
    // bottom-left corner where `point` lands.
    void compositeToPointOperation(Point point, CompositingOperation op) const;
    // The region `fromRect` (image coordinates; empty means all) in current
    // user space, its bottom-left at `point` and its y axis along user y: in
    // a flipped view the region shows mirrored top to bottom.
    void drawAtPointFromRectOperationFraction(Point point, Rect fromRect, CompositingOperation op, float fraction) const;
    // The region `fromRect` (empty means all) stretched onto `inRect`, in
    // user space as drawAtPoint... does.
    void drawInRectFromRectOperationFraction(Rect inRect, Rect fromRect, CompositingOperation op, float fraction) const;

    // Makes the image the current graphics context until unlockFocus. Inside,
    // user space is the image's own in points: origin bottom-left, y upwards.
    // Other representations than the first are dropped: they would no longer
    // show the same picture.
    void lockFocus();
    void unlockFocus();

    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    friend Image imageFromQImage(QImage);
    friend Image imageWithEachRepresentation(const Image&, QImage (*)(const QImage&));
    void detach();
    std::shared_ptr<Impl> m_impl;
};

}
