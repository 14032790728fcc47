#pragma once

// The current drawing context. Views draw through it in drawRect; images
// become it in lockFocus. (Extended by the graphics work: paths, colours,
// image drawing.)

#include "AffineTransform.h"
#include "Color.h"
#include "Geometry.h"

#include <memory>

namespace platform {

class GraphicsContext {
public:
    static GraphicsContext* currentContext();

    void saveGraphicsState();
    void restoreGraphicsState();
    void translate(float x, float y);
    void scale(float sx, float sy);
    void rotateByRadians(float radians);
    void concat(const AffineTransform&);
    void clipToRect(Rect);
    void fillRect(Rect, Color);
    // Whether the current coordinates have y downwards (inside a flipped view).
    bool isFlipped() const;
    void setFlipped(bool);

    struct Impl;
    explicit GraphicsContext(std::unique_ptr<Impl>);
    ~GraphicsContext();
    Impl& impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

}
