#pragma once

// Bitmaps with alpha and drawing into them: file formats, colourising,
// slices and compositing.

#include "Color.h"
#include "Geometry.h"

#include <filesystem>
#include <memory>
#include <string>

namespace platform {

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

// An image of a given size in screen units, one pixel per unit, premultiplied
// ARGB inside. Copies share pixels until one of them is drawn into.
// Image coordinates have their origin at the bottom-left corner, y upwards.
class Image {
public:
    Image();
    // A fully transparent image; fractional sizes round up to whole pixels.
    explicit Image(Size);
    // Decodes TIFF, PNG or any other format the image plugins read; invalid
    // when the bytes are not an image.
    explicit Image(const Data&);
    ~Image();
    Image(const Image&);
    Image& operator=(const Image&);

    // Invalid when the file is missing or not an image.
    static Image imageWithContentsOfFile(const std::filesystem::path&);
    // The resource of that name in whatever image type is found: tif, tiff,
    // png. Invalid when there is none.
    static Image imageNamed(const std::string& name);

    bool isValid() const;
    Size size() const;
    int pixelsWide() const;
    int pixelsHigh() const;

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
    // user space is the image's own: origin bottom-left, y upwards.
    void lockFocus();
    void unlockFocus();

    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    void detach();
    std::shared_ptr<Impl> m_impl;
};

}
