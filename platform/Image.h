#pragma once

// Bitmaps with alpha and drawing into them. (Extended by the graphics work:
// file formats, colourising, slices, compositing.)

#include "Color.h"
#include "Geometry.h"

#include <memory>

namespace platform {

// An image of a given size in screen units, one pixel per unit, premultiplied
// ARGB inside. Copies share pixels until one of them is drawn into.
class Image {
public:
    Image();
    explicit Image(Size);
    ~Image();
    Image(const Image&);
    Image& operator=(const Image&);

    bool isValid() const;
    Size size() const;
    int pixelsWide() const;
    int pixelsHigh() const;

    // Pixel at (x, y) counted from the bottom-left corner, un-premultiplied.
    Color colorAtXY(int x, int y) const;

    // Makes the image the current graphics context until unlockFocus.
    void lockFocus();
    void unlockFocus();

    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    void detach();
    std::shared_ptr<Impl> m_impl;
};

}
